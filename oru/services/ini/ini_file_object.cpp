/*
 * Wraps an IniDocument behind the MIniFile calls. Every parse, lookup, change and format takes
 * mutex_, and Load reads the file whole before handing the bytes to LoadMemory. Each call returns
 * 0 on success and a result code otherwise.
 */
#include "oru/services/ini/ini_file_object.h"

#include <string>

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "oru/core/number_text.h"
#include "oru/core/text_util.h"
#include "platform/whole_file.h"

namespace vk2::oru {

int32_t IniFileObject::Load(const char16_t* path) {
  if (!path || !*path) return kErrMissingArg;
  std::string text;
  // Any read failure, a missing file included, gives kErrCannotRead.
  if (ReadWholeFile(Utf8(path), &text)) return kErrCannotRead;
  return LoadMemory(text.data(), text.size());
}

int32_t IniFileObject::LoadMemory(const void* data, uint64_t size) {
  // A null pointer is accepted only with size 0; whatever the text holds, the call returns 0.
  if (!data && size) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  document_.Parse(std::string_view(static_cast<const char*>(data), size));
  return 0;
}

int32_t IniFileObject::Save(const char16_t* path) {
  if (!path || !*path) return kErrMissingArg;
  std::string text;
  {
    std::lock_guard lock(mutex_);
    // Formatted under the lock, then written after the lock is released, so the disk write does
    // not block other calls.
    text = document_.Format();
  }
  // A script's document: one already there keeps its permissions.
  return WriteFileAtomic(Utf8(path), text, DocumentModes(0600)) ? kErrCannotWrite : kOk;
}

int32_t IniFileObject::SaveToMemory(NarrowString* text) {
  if (!text) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  std::string s = document_.Format();
  *text = NarrowString(std::string_view(s));
  return 0;
}

int32_t IniFileObject::ReadString(const char* section, const char* key, NarrowString* value) {
  if (!section || !key) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  std::optional<std::string_view> v = document_.Get(section, key);
  if (!v) return kErrNotFound;
  // value may be null, to test only that the key exists.
  if (value) *value = NarrowString(*v);
  return 0;
}

int32_t IniFileObject::ReadInt(const char* section, const char* key, int32_t* value) {
  if (!section || !key) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  std::optional<std::string_view> v = document_.Get(section, key);
  if (!v) return kErrNotFound;
  int32_t i;
  // Text that ParseInt32Text rejects gives kErrBadData and leaves *value untouched.
  if (!ParseInt32Text(*v, &i)) return kErrBadData;
  if (value) *value = i;
  return 0;
}

int32_t IniFileObject::WriteString(const char* section, const char* key, const char* value) {
  if (!section || !key) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  // A null value is stored as an empty string; a refusal by Set is returned as kErrMissingArg.
  return document_.Set(section, key, value ? value : "") ? 0 : kErrMissingArg;
}

int32_t IniFileObject::WriteInt(const char* section, const char* key, int32_t value) {
  // Stored as decimal text: -5 becomes "-5".
  return WriteString(section, key, std::to_string(value).c_str());
}

int32_t IniFileObject::Remove(const char* section, const char* key) {
  if (!section) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  // A null key removes the whole section.
  bool removed = key ? document_.RemoveKey(section, key) : document_.RemoveSection(section);
  return removed ? 0 : kErrNotFound;
}

}  // namespace vk2::oru
