/*
 * Keeps the process's preferences as a tree of named sections and typed values, converting it to
 * and from a `<preferences>` XML document. ReadSection and WriteSection do the recursive
 * conversion, and ParsePreferencesText and FormatPreferencesText wrap them. PreferenceTree loads
 * the file lazily in Root under its recursive mutex, and callers record each edit through
 * MarkChanged. Save snapshots the tree under that mutex, then under a cross-process file lock
 * rereads the file, merges this process's sections and edits into it, writes it atomically and
 * copies the result back. An optional CoalescedAction runs SaveOnItsOwn after changes, and the
 * destructor stops it before the tree goes away.
 */
#include "oru/services/prefs/preference_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

#include "oru/core/number_text.h"
#include "oru/core/text_util.h"
#include "platform/coalesced_action.h"
#include "platform/file_lock.h"
#include "platform/registry/file_stamp.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"

namespace vk2::oru {
namespace {

// Limits ReadSection's recursion: `<preferences>` itself is depth 0, so a section nested 257
// levels below it fails the whole parse.
constexpr int kMaxDepth = 256;
// How long LockFile waits for another process's writer lock before giving up, 20 seconds.
constexpr uint32_t kLockTimeoutMs = 20000;

struct TypeName {
  PrefType type;
  const char* name;
};
// Both directions of the type name search this table: the name is the `type` attribute text,
// matched exactly and with case.
constexpr TypeName kTypeNames[] = {
    {PrefType::kString, "string"},     {PrefType::kBool, "bool"},
    {PrefType::kInt, "int"},           {PrefType::kUnsigned, "unsigned"},
    {PrefType::kDouble, "double"},     {PrefType::kDoubleList, "doublelist"},
    {PrefType::kGuidList, "guidlist"},
};

// List types keep their data in `items`, all others in `text`; reading and writing both branch on
// this.
bool IsList(PrefType t) {
  return t == PrefType::kDoubleList || t == PrefType::kGuidList;
}

// Returns false only for depth; elements with other tags, with no name, or with an unknown value
// type are skipped, not errors.
bool ReadSection(const pugi::xml_node& node, PrefSection* section, int depth, std::string* error) {
  if (depth > kMaxDepth) {
    *error = "sections nested too deeply";
    return false;
  }
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view tag = child.name();
    std::string name = child.attribute("name").value();
    // A nameless section is skipped with everything inside it.
    if (name.empty()) continue;
    if (tag == "section") {
      // Child matches names without regard to case, so two sections named `gui` and `GUI` merge
      // into one.
      if (!ReadSection(child, &section->Child(name), depth + 1, error)) return false;
    } else if (tag == "value") {
      PrefType type;
      // Values of a type this version does not know are dropped, not fatal.
      if (!PrefTypeFromName(child.attribute("type").value(), &type)) continue;
      PrefValue value;
      value.name = name;
      value.type = type;
      // Only `<item>` children count for lists; any other text inside the value is ignored.
      if (IsList(type)) {
        for (pugi::xml_node item : child.children("item"))
          value.items.push_back(item.text().get());
      } else {
        value.text = child.text().get();
      }
      pugi::xml_attribute minimum = child.attribute("min");
      pugi::xml_attribute maximum = child.attribute("max");
      // The range is kept only when both bounds parse and are ordered: min="5" max="3" keeps the
      // value but drops the range.
      if (type == PrefType::kInt && minimum && maximum &&
          ParseInt32Text(minimum.value(), &value.minimum) &&
          ParseInt32Text(maximum.value(), &value.maximum) && value.minimum <= value.maximum) {
        value.hasRange = true;
      }
      // A later duplicate name replaces the earlier value in place, keeping the first one's
      // position.
      if (PrefValue* existing = section->FindValue(name)) {
        *existing = std::move(value);
      } else {
        section->values.push_back(std::move(value));
      }
    }
  }
  return true;
}

// Values are written before child sections; a value with empty text gets no text node and so reads
// back as empty.
void WriteSection(pugi::xml_node node, const PrefSection& section) {
  for (const PrefValue& v : section.values) {
    pugi::xml_node e = node.append_child("value");
    e.append_attribute("name") = v.name.c_str();
    e.append_attribute("type") = PrefTypeName(v.type);
    if (v.type == PrefType::kInt && v.hasRange) {
      e.append_attribute("min") = std::to_string(v.minimum).c_str();
      e.append_attribute("max") = std::to_string(v.maximum).c_str();
    }
    if (IsList(v.type)) {
      for (const std::string& item : v.items) {
        e.append_child("item").append_child(pugi::node_pcdata).set_value(item.c_str());
      }
    } else if (!v.text.empty()) {
      e.append_child(pugi::node_pcdata).set_value(v.text.c_str());
    }
  }
  for (const auto& child : section.children) {
    pugi::xml_node e = node.append_child("section");
    e.append_attribute("name") = child->name.c_str();
    WriteSection(e, *child);
  }
}

}  // namespace

// Any type not in the table is written as "string".
const char* PrefTypeName(PrefType type) {
  for (const auto& t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return "string";
}

bool PrefTypeFromName(std::string_view name, PrefType* type) {
  for (const auto& t : kTypeNames) {
    if (name == t.name) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

// Linear search; with case-insensitive names the first match wins.
PrefSection* PrefSection::FindChild(std::string_view childName) {
  for (auto& c : children) {
    if (EqualsNoCase(c->name, childName)) return c.get();
  }
  return nullptr;
}

// Children are held through unique_ptr, so the returned reference and `parent` pointers stay valid
// as the vector grows.
PrefSection& PrefSection::Child(std::string_view childName) {
  if (PrefSection* found = FindChild(childName)) return *found;
  auto child = std::make_unique<PrefSection>();
  child->name.assign(childName);
  child->parent = this;
  children.push_back(std::move(child));
  return *children.back();
}

PrefValue* PrefSection::FindValue(std::string_view valueName) {
  for (auto& v : values) {
    if (EqualsNoCase(v.name, valueName)) return &v;
  }
  return nullptr;
}

const PrefValue* PrefSection::FindValue(std::string_view valueName) const {
  return const_cast<PrefSection*>(this)->FindValue(valueName);
}

// Removes the first matching value only and reports whether one was found.
bool PrefSection::RemoveValue(std::string_view valueName) {
  auto it = std::find_if(values.begin(), values.end(),
                         [&](const PrefValue& v) { return EqualsNoCase(v.name, valueName); });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

// `root` is emptied first, so it is empty whenever this returns false; the top element's `version`
// attribute is not checked.
bool ParsePreferencesText(std::string_view text, PrefSection* root, std::string* error) {
  root->values.clear();
  root->children.clear();
  pugi::xml_document doc;
  pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    *error = std::string("not well-formed XML at byte ") + std::to_string(result.offset) + ": " +
             result.description();
    return false;
  }
  pugi::xml_node top = doc.document_element();
  if (std::string_view(top.name()) != "preferences") {
    *error = "the document is not a preferences file";
    return false;
  }
  // Cleared again because a depth failure leaves the tree partly filled.
  if (!ReadSection(top, root, 0, error)) {
    root->values.clear();
    root->children.clear();
    return false;
  }
  return true;
}

std::string FormatPreferencesText(const PrefSection& root) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node top = doc.append_child("preferences");
  top.append_attribute("version") = "1";
  WriteSection(top, root);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

// Nothing is read here; Root loads the file on first use.
PreferenceTree::PreferenceTree(std::string path) : path_(std::move(path)) {}

// Stops the saver first, because its callback captures `this`.
PreferenceTree::~PreferenceTree() {
  StopSavingOnItsOwn();
}

// Only the first call takes effect, and a tree without a path never gets a saver. A tree already
// dirty asks for a save at once so earlier changes do not wait for the next one.
void PreferenceTree::SaveChangesWithin(uint32_t delayMs) {
  std::lock_guard lock(mutex_);
  if (saver_ || path_.empty()) return;
  saver_ = std::make_unique<CoalescedAction>("vk2-prefs-save", delayMs, [this] { SaveOnItsOwn(); });
  if (dirty_) saver_->Request();
}

// Afterwards `saver_` is null, so MarkDirty stops requesting saves and SaveChangesWithin can start
// a new saver.
void PreferenceTree::StopSavingOnItsOwn() {
  std::unique_ptr<CoalescedAction> saver;
  {
    std::lock_guard lock(mutex_);
    saver = std::move(saver_);
  }
  // Joined outside the lock: the save under way takes it.
  if (saver) saver->Stop();
}

bool PreferenceTree::SavePending() {
  std::lock_guard lock(mutex_);
  return saver_ && saver_->Pending();
}

void PreferenceTree::SaveOnItsOwn() {
  // Skips the run a coalesced request leaves behind after a Save made elsewhere already wrote
  // everything.
  if (!Dirty()) return;
  // Told once for each cause, not at each change while the disk stays full; and once when
  // saves work again, so that the person knows the settings are safe.
  std::string error;
  if (Save(&error)) {
    if (!lastSaveFailure_.empty()) {
      lastSaveFailure_.clear();
      Report("The settings are saved in " + path_ + " again.");
    }
  } else if (error != lastSaveFailure_) {
    lastSaveFailure_ = error;
    Report(error);
  }
}

// The caller holds mutex_; Request schedules a save within the saver's delay.
void PreferenceTree::MarkDirty() {
  dirty_ = true;
  if (saver_) saver_->Request();
}

bool PreferenceTree::Dirty() {
  std::lock_guard lock(mutex_);
  return dirty_;
}

// Stops at the parentless root, so its name is left out: root → velkora → gui gives "velkora/gui",
// and the root itself gives "".
std::string SectionPathText(const PrefSection* section) {
  std::string path;
  for (; section && section->parent; section = section->parent)
    path = path.empty() ? section->name : section->name + "/" + path;
  return path;
}

void PreferenceTree::SetChangeTeller(ChangeTeller teller) {
  std::lock_guard lock(mutex_);
  changeTeller_ = std::move(teller);
}

// The teller is copied under the lock and called without it, so it may call back into the tree.
void PreferenceTree::TellChanged(const std::string& section, const std::string& name) {
  ChangeTeller teller;
  {
    std::lock_guard lock(mutex_);
    teller = changeTeller_;
  }
  if (teller) teller(section, name);
}

void PreferenceTree::SetReporter(Reporter reporter) {
  std::lock_guard lock(mutex_);
  reporter_ = std::move(reporter);
}

// Same pattern as TellChanged; stderr is used when no reporter is set.
void PreferenceTree::Report(const std::string& line) {
  Reporter reporter;
  {
    std::lock_guard lock(mutex_);
    reporter = reporter_;
  }
  if (reporter) {
    reporter(line);
  } else {
    std::fprintf(stderr, "velkora2: %s\n", line.c_str());
  }
}

void PreferenceTree::MarkChanged(const PrefSection* section, std::string_view name) {
  changes_.Note(section, name);
  MarkDirty();
}

// A missing file is not an error: the tree starts empty. A parse failure counts as unreadable, the
// same as an I/O error.
PreferenceTree::FileState PreferenceTree::ReadFile(PrefSection* into, std::string* error) const {
  into->values.clear();
  into->children.clear();
  std::string text;
  if (std::error_code ec = ReadWholeFile(path_, &text)) {
    if (ec == std::errc::no_such_file_or_directory) return FileState::kMissing;
    *error = ec.message();
    return FileState::kUnreadable;
  }
  return ParsePreferencesText(text, into, error) ? FileState::kRead : FileState::kUnreadable;
}

// The lock file sits beside the preferences as `path_ + ".lock"`; folders are made first so the
// first save can create it.
std::error_code PreferenceTree::LockFile(FileLock* lock) {
  if (std::error_code ec = MakeFolders(ParentFolder(path_))) return ec;
  return lock->Acquire(path_ + ".lock", FileLockMode::kExclusive, kLockTimeoutMs);
}

// Both outcomes are reported. On false the unreadable file stays, and callers must not write over
// it.
bool PreferenceTree::KeepAside(const std::string& why, std::string* error) {
  std::string aside;
  if (std::error_code ec = MoveAside(path_, ".bad", &aside)) {
    *error = "preferences " + path_ + " cannot be read (" + why + ") nor moved aside (" +
             ec.message() + "); they are not saved over";
    Report(*error);
    return false;
  }
  Report("preferences " + path_ + " cannot be read (" + why + "); kept as " + aside);
  return true;
}

PrefSection& PreferenceTree::Root() {
  std::lock_guard lock(mutex_);
  if (loaded_) return root_;
  // Set before reading, so a failed load is not retried on later calls.
  loaded_ = true;
  if (path_.empty()) return root_;
  std::string why;
  // Only an unreadable file takes the writers' lock and is read again, so a file another process
  // replaced meanwhile is read rather than moved aside.
  if (ReadFile(&root_, &why) != FileState::kUnreadable) return root_;
  // Kept for the user now, under the writers' lock, rather than overwritten by a later save.
  FileLock fileLock;
  // Without the lock the file is left untouched and the tree starts empty.
  if (std::error_code ec = LockFile(&fileLock)) {
    Report("preferences " + path_ + " cannot be read (" + why + ") nor locked (" + ec.message() +
           ")");
    return root_;
  }
  if (ReadFile(&root_, &why) == FileState::kUnreadable) {
    std::string ignored;
    KeepAside(why, &ignored);
  }
  return root_;
}

std::string PreferenceTree::SaveFailure(const std::string& cause) const {
  return "The settings could not be saved in " + path_ + " (" + cause +
         "): the file holds them as they were last saved.";
}

bool PreferenceTree::Save(std::string* error) {
  // Held across the whole save so two saves cannot interleave taking and restoring `changes_`.
  std::lock_guard saving(saveMutex_);
  // What this process holds now, taken under the tree's lock; the disk is written without it.
  PrefSection mineNow;
  PrefEdits edits;
  PrefChanges taken;
  {
    std::lock_guard lock(mutex_);
    // mutex_ is recursive, so Root can take it again here.
    PrefSection& mine = Root();
    if (path_.empty()) {
      // No folder of the user's own: the settings are kept for the run only, as the start said.
      // Nothing is ever written, so there are no changes to keep for a later save; but a save
      // asked for did not happen, and its caller is told so.
      changes_.Clear();
      dirty_ = false;
      *error =
          "The settings could not be saved: there is no configuration folder of the user's "
          "own to keep them in, so they are kept for this run only.";
      return false;
    }
    CopyValuesInto(mine, &mineNow);
    edits = changes_.Take();
    // A copy of the change record, so `failed` can hand the changes back through Restore.
    taken = changes_;
    changes_.Clear();
    dirty_ = false;
  }
  // On any failure the taken changes are restored and the tree is marked dirty, so the next save
  // tries them again.
  auto failed = [&](std::string why) {
    *error = std::move(why);
    std::lock_guard lock(mutex_);
    changes_.Restore(taken);
    dirty_ = true;
    return false;
  };
  // Writers in other processes (and writers killed mid-save) are kept apart by the lock.
  FileLock fileLock;
  if (std::error_code ec = LockFile(&fileLock)) {
    return failed(SaveFailure(ec.message()));
  }
  // Runs only under the file lock, so no live writer is mid-write.
  RemoveAbandonedTemporaries(path_);
  // Another process may have saved since this one read: start from what it left.
  PrefSection merged;
  std::string why;
  // A missing file leaves `merged` empty, so the first save writes only this process's values.
  if (ReadFile(&merged, &why) == FileState::kUnreadable) {
    std::string keepError;
    if (!KeepAside(why, &keepError)) return failed(keepError);
    // What this process last read is the best copy of the values left.
    CopyValuesInto(mineNow, &merged);
  }
  // This process's sections are added to the file's copy, then its recorded edits are applied over
  // it, so values saved by another process that this one did not edit are kept.
  AddSections(mineNow, &merged);
  ApplyEdits(edits, &merged);
  if (std::error_code ec = WriteFileAtomic(path_, FormatPreferencesText(merged))) {
    return failed(SaveFailure(ec.message()));
  }
  // Edits made while the file was being written are laid back over the saved values, so the tree
  // does not lose them.
  std::lock_guard lock(mutex_);
  // The tree takes what the file holds now, but for what changed while it was written.
  const PrefEdits since = changes_.Take();
  CopyValuesInto(merged, &root_);
  ApplyEdits(since, &root_);
  return true;
}

}  // namespace vk2::oru
