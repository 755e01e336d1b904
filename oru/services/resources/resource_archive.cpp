/*
 * Serves the members of a package (a zip file, a folder, or one member held in memory) through an
 * ArchiveBackend that can be swapped at any time. OpenFile, OpenMemory and LoadFromMemory each
 * build a backend and hand it to Replace, which also resets the once-per-archive size report;
 * Close replaces it with nothing. OpenResource normalizes the name, looks for an exact match and
 * then a case-insensitive one, asks the backend for the bytes and wraps them in a stream with its
 * own read position. Every reader takes its own shared copy of the backend through Backend(), so a
 * concurrent Replace never frees one still in use.
 */
#include "oru/services/resources/resource_archive.h"
#include "component/object/com_object.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "oru/core/runtime.h"
#include "oru/core/text_util.h"
#include "oru/services/resources/member_names.h"

namespace vk2::oru {
namespace {

// A read-only stream over one member's bytes; each stream keeps its own position, so streams over
// the same member read independently.
class ResourceStreamObject final
    : public ComObject<ResourceStreamObject, Face<MResourceStream, kIID_MResourceStream>> {
 public:
  explicit ResourceStreamObject(MemberBytes data) : data_(std::move(data)) {}

  uint64_t Size() override { return data_->size(); }
  const uint8_t* Data() override { return data_->data(); }
  int64_t Read(void* buffer, uint64_t count) override {
    if (!buffer) return kErrMissingArg;
    // position_ never passes the size (Seek refuses that and Read advances by at most what is
    // left), so this cannot wrap; e.g. size 10, position 8, count 5 gives n = 2, and the next Read
    // returns 0.
    uint64_t left = data_->size() - position_;
    uint64_t n = std::min(left, count);
    if (n) std::memcpy(buffer, data_->data() + position_, n);
    position_ += n;
    return static_cast<int64_t>(n);
  }
  int32_t Seek(uint64_t position) override {
    // Seeking exactly to the end is allowed; reads from there return 0.
    if (position > data_->size()) return kErrFailed;
    position_ = position;
    return 0;
  }
  uint64_t Position() override { return position_; }

 private:
  ~ResourceStreamObject() override = default;
  // Shared with every other stream over the same member; never written.
  MemberBytes data_;
  uint64_t position_ = 0;
};

}  // namespace

// Returned as a copy taken under the lock, so the caller keeps the backend alive even if another
// thread replaces it.
std::shared_ptr<ArchiveBackend> ResourceArchiveObject::Backend() {
  std::lock_guard lock(mutex_);
  return backend_;
}

void ResourceArchiveObject::Replace(std::shared_ptr<ArchiveBackend> backend, std::string label) {
  std::lock_guard lock(mutex_);
  backend_ = std::move(backend);
  label_ = std::move(label);
  // A newly opened archive gets its own first refusal message.
  refusalReported_ = false;
}

void ResourceArchiveObject::ReportRefusal(int32_t result, const std::string& member) {
  // Only size refusals are reported here; every other failure is left to the caller's result.
  if (result != kErrRefused && result != kErrBadData) return;
  std::string label;
  {
    std::lock_guard lock(mutex_);
    // Checked and set under the lock so that two threads refused at once still produce a single
    // message.
    if (refusalReported_) return;
    refusalReported_ = true;
    label = label_;
  }
  // The limits are shown in whole MiB, rounded down by the integer division.
  constexpr uint64_t kMiB = 1 << 20;
  const std::string why =
      result == kErrRefused
          ? "its members come to more than " + std::to_string(kMaxArchiveBytes / kMiB) +
                " MiB, the most one package may hand out"
          : "it is larger than " + std::to_string(kMaxArchiveMemberBytes / kMiB) +
                " MiB, the most one member may hold";
  Runtime::Get().Log(kConsoleError, "Package \"" + label + "\": \"" + member +
                                        "\" was not read: " + why +
                                        " (later members refused likewise go unmentioned).\n");
}

int32_t ResourceArchiveObject::GetMemberName(uint32_t index, NarrowString* name) {
  std::shared_ptr<ArchiveBackend> backend = Backend();
  // No open archive, or an index at or past the member count, gives not-found; a null `name` just
  // tests that the index exists.
  if (!backend || index >= backend->Names().size()) return kErrNotFound;
  if (name) *name = NarrowString(backend->Names()[index].c_str());
  return 0;
}

int32_t ResourceArchiveObject::OpenResource(const char* name, MResourceStream** stream) {
  if (!stream) return kErrMissingArg;
  *stream = nullptr;
  if (!name) return kErrMissingArg;
  std::string normal;
  if (!NormalizeMemberName(name, &normal)) return kErrMissingArg;
  std::shared_ptr<ArchiveBackend> backend = Backend();
  if (!backend) return kErrResourceNotFound;
  const std::vector<std::string>& names = backend->Names();
  const std::string* match = nullptr;
  // An exact match wins; the case-insensitive pass runs only when there is none and takes the
  // first match in member order.
  for (const std::string& n : names) {
    if (n == normal) {
      match = &n;
      break;
    }
  }
  // Archives made on systems that ignore case are read the same way here.
  for (size_t i = 0; !match && i < names.size(); ++i) {
    if (EqualsNoCase(names[i], normal)) match = &names[i];
  }
  if (!match) return kErrResourceNotFound;
  MemberBytes data;
  // The backend's error goes back to the caller unchanged, after a possible one-time report.
  if (int32_t r = backend->Open(*match, &data); r != 0) {
    ReportRefusal(r, *match);
    return r;
  }
  auto* object = new (std::nothrow) ResourceStreamObject(std::move(data));
  if (!object) return kErrOutOfMemory;
  // The single reference taken here is the caller's.
  object->AddRef();
  *stream = object;
  return 0;
}

int32_t ResourceArchiveObject::Close() {
  // The label is emptied too, and the next archive may report a refusal again.
  Replace(nullptr, {});
  return 0;
}

bool ResourceArchiveObject::OpenMemory(const void* data, uint64_t size, bool copy) {
  if (!data || size == 0) return false;
  // Left null when not copying; the backend then reads the caller's buffer directly, so that
  // buffer must outlive it.
  std::shared_ptr<std::vector<uint8_t>> owned;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (copy) {
    owned = std::make_shared<std::vector<uint8_t>>(bytes, bytes + size);
    bytes = owned->data();
  }
  // `owned` travels with the backend so the copy lives as long as it does.
  std::shared_ptr<ArchiveBackend> backend = ZipBackend::OpenMemory(bytes, size, owned);
  if (!backend) return false;
  // On failure above, the archive already open stays open.
  Replace(std::move(backend), "(in memory)");
  return true;
}

bool ResourceArchiveObject::OpenFile(const char16_t* path) {
  if (!path || !*path) return false;
  std::string file = Utf8(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  std::shared_ptr<ArchiveBackend> backend;
  // A directory is served as a folder of members; anything else is tried as a zip file.
  if (S_ISDIR(st.st_mode)) {
    backend = FolderBackend::Open(file);
  } else {
    backend = ZipBackend::OpenFile(file);
  }
  if (!backend) return false;
  Replace(std::move(backend), file);
  return true;
}

int32_t ResourceArchiveObject::LoadFromMemory(const void* data, uint64_t size,
                                              const char* memberName, uint32_t) {
  std::string name;
  // Returns 1 or 0 rather than an error code; null data is allowed only with size 0, which makes
  // an empty member.
  if ((!data && size) || !memberName || !NormalizeMemberName(memberName, &name)) return 0;
  if (size > kMaxMemberBytes) return 0;
  auto backend = std::make_shared<MemoryBackend>();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The archive then holds just this one member, replacing whatever was open.
  backend->Add(name, std::vector<uint8_t>(bytes, bytes + size));
  Replace(std::move(backend), "(in memory)");
  return 1;
}

}  // namespace vk2::oru
