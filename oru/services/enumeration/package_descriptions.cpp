/*
 * Keeps the package descriptions in one XML document that is loaded lazily: the first call to Top
 * or Save runs LoadOnce, which starts from an empty store, then reads the file and moves a damaged
 * one aside. Known and List turn package nodes into walk entries through Hand, which compares each
 * node's stamp attribute with the file's PackageStamp now and empties and restamps those that
 * differ. Save writes only when Text differs from stored_. lock_ is recursive because locked
 * methods call others that lock again, as Save calls LoadOnce, Read and Text.
 */
#include "oru/services/enumeration/package_descriptions.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "foundation/util/result.h"
#include "interfaces/runtime/console.h"
#include "oru/core/text_util.h"
#include "platform/registry/file_stamp.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"

namespace vk2::oru {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kTopName[] = u"packages";
constexpr char16_t kPackageName[] = u"package";
constexpr char16_t kPathAttribute[] = u"path";
constexpr char16_t kStampAttribute[] = u"stamp";
constexpr char16_t kCountAttribute[] = u"interfacecount";

TString Attribute(MXmlNode* node, const char16_t* name) {
  TString value;
  return node->GetAttribute(name, &value) == kOk ? value : TString();
}

// Filled by a reading that ended: the count is a whole number.
bool Complete(MXmlNode* node) {
  int32_t count = 0;
  return node->GetAttributeInt(kCountAttribute, &count) == kOk && count >= 0;
}

// What the describing user wrote goes; the store's own attributes stay.
void Empty(MXmlNode* node) {
  node->RemoveAttribute(kCountAttribute);
  // Walks backwards so that removing a child does not shift the children still to visit.
  for (int32_t i = node->GetChildCount(nullptr, kXmlAnyNode) - 1; i >= 0; --i) {
    RefPtr<MXmlNode> child;
    if (node->GetChild(nullptr, static_cast<uint32_t>(i), kXmlAnyNode, child.Put()) == kOk) {
      node->RemoveChild(child.Get());
    }
  }
}

// A file name matching a listing's pattern; no pattern: a package extension.
bool NameMatches(const TString& name, const TString& pattern) {
  if (!pattern.IsEmpty()) return WildcardCompare(name.c_str(), pattern.c_str(), false) == 0;
  const std::u16string_view text = name.view();
  // Only the part after the last dot counts: "a.b.pkg" gives "pkg", and a name with no dot is
  // never a package.
  const size_t dot = text.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  const TString extension(text.substr(dot + 1));
  for (const char16_t* known : kPackageExtensions) {
    if (extension.Equals(TString(known), false)) return true;
  }
  return false;
}

}  // namespace

std::string PackageStamp(const TString& path) {
  if (path.IsEmpty()) return {};
  std::error_code error;
  fs::path probe(Utf8(path));
  // A folder package is stamped by its index file alone, so other files in the folder do not
  // change its stamp.
  if (fs::is_directory(probe, error)) probe /= Utf8(TString(kPackageIndexName));
  if (!fs::is_regular_file(probe, error)) return {};
  const std::optional<FileStamp> stamp = StampOf(probe.string());
  if (!stamp) return {};
  // Size, inode and nanosecond write time joined by colons, e.g. "1200:77:5"; a change to any of
  // the three changes the stamp.
  return std::to_string(stamp->size) + ":" + std::to_string(stamp->inode) + ":" +
         std::to_string(stamp->modifiedNs);
}

PackageDescriptions::PackageDescriptions(std::string file, Reporter report)
    : file_(std::move(file)), report_(std::move(report)) {}

void PackageDescriptions::SetReporter(Reporter report) {
  std::lock_guard hold(lock_);
  report_ = std::move(report);
}

void PackageDescriptions::Report(int32_t level, const std::string& text) {
  // LoadOnce and Save call this with lock_ held, so the reporter runs under it.
  if (report_) {
    report_(level, text);
  } else {
    std::fprintf(stderr, "velkora2: %s\n", text.c_str());
  }
}

bool PackageDescriptions::Read(std::string_view text, std::string* error) {
  std::lock_guard hold(lock_);
  // Set first, so that LoadOnce never reads the file after any Read, even one that fails.
  loaded_ = true;
  auto document = RefPtr<XmlDocumentObject>(new XmlDocumentObject);
  // On a refusal the reason goes to the caller and the store is reset to an empty packages
  // element; the moved-from why only takes the inner read's reason.
  const auto refuse = [&](std::string why) {
    *error = std::move(why);
    Read("<packages/>", &why);
    return false;
  };
  if (document->Load(text.data(), text.size(), 0) != kOk) {
    TString why;
    int32_t line = 0;
    document->GetError(&why, &line);
    return refuse("line " + std::to_string(line) + ": " + Utf8(why));
  }
  RefPtr<MXmlNode> root, top;
  // The root must hold exactly one element, and that element must be packages.
  if (document->Root(root.Put()) != kOk || root->GetChildCount(nullptr, kXmlElement) != 1 ||
      root->GetChild(kTopName, 0, kXmlElement, top.Put()) != kOk) {
    return refuse("the document is not a list of packages");
  }
  document_ = document;
  // Taken before the cleanup below, so dropped entries make Changed true and the next Save writes
  // the file without them.
  stored_ = Text();
  // Entries nobody can look up, and later copies of a path, would only grow the file.
  std::set<std::u16string> seen;
  // Collected first and removed after the loop, since removing while walking by index would skip
  // the child after each removed one.
  std::vector<RefPtr<MXmlNode>> dropped;
  const int32_t count = top->GetChildCount(nullptr, kXmlElement);
  for (int32_t i = 0; i < count; ++i) {
    RefPtr<MXmlNode> child;
    if (top->GetChild(nullptr, static_cast<uint32_t>(i), kXmlElement, child.Put()) != kOk) continue;
    TString name;
    child->GetName(&name);
    const TString path = Attribute(child.Get(), kPathAttribute);
    // Kept is the first package element of each path; dropped are other element names, empty paths
    // and every later copy of a path.
    if (!name.Equals(TString(kPackageName), true) || path.IsEmpty() ||
        !seen.insert(std::u16string(path.view())).second) {
      dropped.push_back(child);
    }
  }
  for (const RefPtr<MXmlNode>& child : dropped)
    top->RemoveChild(child.Get());
  return true;
}

std::string PackageDescriptions::Text() {
  std::lock_guard hold(lock_);
  NarrowString text;
  // Empty when there is no document yet or it cannot be serialized.
  if (!document_ || document_->SaveToMemory(&text, kXmlSaveIndent) != kOk) return {};
  return std::string(text.c_str(), text.Length());
}

void PackageDescriptions::LoadOnce() {
  if (loaded_) return;
  std::string ignored;
  // Starts empty, so every early return below leaves a usable document.
  Read("<packages/>", &ignored);
  if (file_.empty()) return;
  std::string text;
  if (std::error_code ec = ReadWholeFile(file_, &text)) {
    // Only a missing file stays silent.
    if (ec != std::errc::no_such_file_or_directory) {
      Report(kConsoleError, "package descriptions " + file_ + " cannot be read (" + ec.message() +
                                "); every package is read again");
    }
    return;
  }
  std::string why;
  if (Read(text, &why)) return;
  std::string aside;
  // Renamed with a .bad suffix, so the next Save writes a fresh file in its place.
  if (std::error_code ec = MoveAside(file_, ".bad", &aside)) {
    // Not saved over: the user may still want what it holds.
    keepOff_ = true;
    Report(kConsoleError, "package descriptions " + file_ + " are damaged (" + why +
                              ") and cannot be moved aside (" + ec.message() +
                              "); every package is read again");
    return;
  }
  Report(kConsoleError, "package descriptions " + file_ + " are damaged (" + why + "); kept as " +
                            aside + ", every package is read again");
}

RefPtr<MXmlNode> PackageDescriptions::Top() {
  // Each call runs LoadOnce first, so every reader of the document sees the file's contents from
  // the first use on.
  LoadOnce();
  RefPtr<MXmlNode> root, top;
  if (document_->Root(root.Put()) != kOk) return nullptr;
  if (root->GetChild(kTopName, 0, kXmlElement, top.Put()) != kOk) return nullptr;
  return top;
}

std::vector<RefPtr<MXmlNode>> PackageDescriptions::Packages() {
  // A snapshot: Known and Forget remove nodes from top while looping over it, which a live index
  // walk would trip over.
  std::vector<RefPtr<MXmlNode>> packages;
  RefPtr<MXmlNode> top = Top();
  if (!top) return packages;
  const int32_t count = top->GetChildCount(kPackageName, kXmlElement);
  for (int32_t i = 0; i < count; ++i) {
    RefPtr<MXmlNode> child;
    if (top->GetChild(kPackageName, static_cast<uint32_t>(i), kXmlElement, child.Put()) == kOk) {
      packages.push_back(std::move(child));
    }
  }
  return packages;
}

// Searches linearly for an equal path attribute. With create, a new package element carrying only
// its path is appended for Hand to stamp. Callers hold lock_.
RefPtr<MXmlNode> PackageDescriptions::NodeFor(const TString& path, bool create) {
  for (RefPtr<MXmlNode>& node : Packages()) {
    if (Attribute(node.Get(), kPathAttribute).Equals(path, true)) return node;
  }
  RefPtr<MXmlNode> top = Top();
  RefPtr<MXmlNode> node;
  if (!create || !top || top->AddChild(kPackageName, nullptr, kXmlElement, node.Put()) != kOk) {
    return nullptr;
  }
  node->SetAttribute(kPathAttribute, path.c_str());
  return node;
}

EnumerationEntry PackageDescriptions::Hand(const TString& path, RefPtr<MXmlNode> node,
                                           const std::string& stamp) {
  EnumerationEntry entry{path, kEnumEntryPackage, node};
  const TString wideStamp = Utf16(stamp);
  // Current only when a reading finished (a whole interfacecount) and the stamp it was read under
  // matches the file's stamp now.
  if (Complete(node.Get()) && Attribute(node.Get(), kStampAttribute).Equals(wideStamp, true)) {
    entry.flags |= kEnumEntryDescribed;
    return entry;
  }
  // Stamped before the reading: a package written while it is read is read again next time.
  Empty(node.Get());
  node->SetAttribute(kStampAttribute, wideStamp.c_str());
  entry.flags |= kEnumEntryToRead;
  return entry;
}

std::vector<EnumerationEntry> PackageDescriptions::Known() {
  std::lock_guard hold(lock_);
  std::vector<EnumerationEntry> entries;
  RefPtr<MXmlNode> top = Top();
  if (!top) return entries;
  for (RefPtr<MXmlNode>& node : Packages()) {
    const TString path = Attribute(node.Get(), kPathAttribute);
    const std::string stamp = PackageStamp(path);
    // A described file that is gone, or a folder that lost its index, is dropped from the store
    // rather than handed out.
    if (stamp.empty()) {
      top->RemoveChild(node.Get());
      continue;
    }
    entries.push_back(Hand(path, node, stamp));
  }
  return entries;
}

std::vector<EnumerationEntry> PackageDescriptions::List(const TString& location, uint32_t options) {
  std::error_code error;
  fs::path folder(Utf8(location));
  TString pattern;
  if (!fs::is_directory(folder, error)) {
    pattern = Utf16(folder.filename().string());
    folder = folder.parent_path();
  }
  std::vector<std::string> files, folders;
  // The error-code form does not throw; the scan stops at the first failure, including a folder
  // that cannot be opened, leaving an empty or partial listing.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    const TString name = Utf16(path.filename().string());
    std::error_code kind;
    if (it->is_directory(kind)) {
      // Folders are listed only when asked for and only when they hold a package index; with no
      // pattern they need no extension.
      if ((options & kEnumListFolders) &&
          fs::is_regular_file(path / Utf8(TString(kPackageIndexName)), kind) &&
          (pattern.IsEmpty() || NameMatches(name, pattern))) {
        folders.push_back(path.string());
      }
    } else if (!(options & kEnumListFoldersOnly) && it->is_regular_file(kind) &&
               NameMatches(name, pattern)) {
      files.push_back(path.string());
    }
  }
  // Files come first, then folders, each sorted by path; the disk scan above runs before lock_ is
  // taken.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  files.insert(files.end(), folders.begin(), folders.end());
  std::lock_guard hold(lock_);
  std::vector<EnumerationEntry> entries;
  for (const std::string& file : files) {
    const TString path = Utf16(file);
    const std::string stamp = PackageStamp(path);
    RefPtr<MXmlNode> node;
    // Gone since it was listed: not a package any more.
    if (stamp.empty() || !(node = NodeFor(path, true))) continue;
    entries.push_back(Hand(path, std::move(node), stamp));
  }
  return entries;
}

RefPtr<MXmlNode> PackageDescriptions::Find(const TString& path) {
  std::lock_guard hold(lock_);
  // Unlike List, this never adds a node.
  return NodeFor(path, false);
}

int32_t PackageDescriptions::Forget(const TString& folder, bool below) {
  std::lock_guard hold(lock_);
  std::u16string prefix(folder.view());
  if (prefix.empty()) return 0;
  // Trailing slashes are cut and one is added back, so "/a/b//" and "/a/b" both give "/a/b/", and
  // "/a/bc/x" never matches.
  while (!prefix.empty() && prefix.back() == u'/')
    prefix.pop_back();
  prefix += u'/';
  RefPtr<MXmlNode> top = Top();
  int32_t dropped = 0;
  for (RefPtr<MXmlNode>& node : Packages()) {
    const std::u16string path(Attribute(node.Get(), kPathAttribute).view());
    if (path.size() <= prefix.size() || !path.starts_with(prefix)) continue;
    // With prefix "/a/": "/a/x.pkg" is direct and is always dropped; "/a/b/x.pkg" is dropped only
    // when below is set.
    const bool direct = path.find(u'/', prefix.size()) == std::u16string::npos;
    if ((direct || below) && top->RemoveChild(node.Get()) == kOk) ++dropped;
  }
  return dropped;
}

bool PackageDescriptions::Changed() {
  std::lock_guard hold(lock_);
  // Never true before the store has been loaded or read.
  return loaded_ && Text() != stored_;
}

int32_t PackageDescriptions::Save() {
  std::lock_guard hold(lock_);
  // Loads first, so a save on an untouched store compares against the file's own text and writes
  // nothing.
  LoadOnce();
  const std::string text = Text();
  if (text == stored_) return kOk;
  // An in-memory store only records that this text is now saved.
  if (file_.empty()) {
    stored_ = text;
    return kOk;
  }
  // A damaged file that could not be moved aside is never written over.
  if (keepOff_) return kErrCannotWrite;
  std::error_code ec = MakeFolders(ParentFolder(file_));
  if (!ec) ec = WriteFileAtomic(file_, text);
  if (ec) {
    Report(kConsoleError, "package descriptions cannot be saved to " + file_ + ": " + ec.message());
    return kErrCannotWrite;
  }
  // Updated only on success, so a failed save is tried again on the next call.
  stored_ = text;
  return kOk;
}

}  // namespace vk2::oru
