/*
 * Implements a preference store as a cursor onto one section of a shared PreferenceTree.
 * OpenSection and SetBase move the cursor, and the Prep, Set, Get and listing calls act on the
 * values of the section it stands on. Every tree access takes the tree's mutex. Writes mark the
 * value changed in the tree and, once the lock is released, tell change listeners the section path
 * and name. Values are stored as text, or as text items, with a type tag, so reads parse that text
 * and may convert between related types. Prep calls only create missing values; Set calls
 * overwrite.
 */
#include "oru/services/prefs/preference_store_object.h"

#include <algorithm>

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/error_tables.h"
#include "oru/core/error_table_store.h"
#include "oru/core/number_text.h"
#include "oru/core/text_util.h"

namespace vk2::oru {
namespace {

// Splits on '/' and drops empty parts, so "/a//b/" gives ["a","b"] and "" gives none.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  // Using <= lets the part after the last slash be read. Trace "a/b": pos 0 finds 1 and pushes
  // "a"; pos 2 finds none, takes 3 and pushes "b"; pos 4 ends the loop.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    if (next > pos) parts.push_back(path.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

bool ValidName(const char16_t* name) {
  return name && *name;
}

int32_t Clamp(int32_t v, const PrefValue& value) {
  // Only values carrying a range are clamped; with range 0..10, 15 becomes 10.
  return value.hasRange ? std::clamp(v, value.minimum, value.maximum) : v;
}

}  // namespace

PreferenceStoreObject::PreferenceStoreObject(std::shared_ptr<PreferenceTree> tree,
                                             ErrorTables* errors)
    : tree_(std::move(tree)), errors_(errors) {}

int32_t PreferenceStoreObject::Code(uint32_t entry) const {
  // Maps a table entry to the code returned to callers.
  return errors_->PreferenceCode(entry);
}

PrefSection* PreferenceStoreObject::Current() {
  return current_ ? current_ : &tree_->Root();
}

int32_t PreferenceStoreObject::OpenSection(const char16_t* path, int32_t create) {
  if (!path) return kErrMissingArg;
  std::string text = Utf8(path);
  std::lock_guard lock(tree_->Mutex());
  // A leading '/' or a store without a base starts from the top; otherwise parts are taken
  // relative to the base. For example, base "a" with "b/c" reaches a/b/c.
  PrefSection* section = text.starts_with('/') || !base_ ? &tree_->Root() : base_;
  for (const std::string& part : SplitPath(text)) {
    PrefSection* child = section->FindChild(part);
    if (!child) {
      // On a missing part without create, current_ stays where it was.
      if (!create) return Code(kPrefsSectionMissing);
      child = &section->Child(part);
      // A new section dirties the tree so it gets saved even though no value changed.
      tree_->MarkDirty();
    }
    section = child;
  }
  current_ = section;
  return 0;
}

int32_t PreferenceStoreObject::SetBase(MPreferenceStore* base) {
  if (!base) return kErrMissingArg;
  // Only stores of this runtime can be bases; they share this tree.
  auto* other = static_cast<PreferenceStoreObject*>(base);
  if (other->Tree() != tree_.get()) return kErrFailed;
  std::lock_guard lock(tree_->Mutex());
  // Takes the other store's section as it stands now; later moves of that store do not follow.
  // This store's cursor moves there too.
  base_ = other->Current();
  current_ = base_;
  return 0;
}

int32_t PreferenceStoreObject::Save() {
  std::string error;
  // The error text from the save is discarded.
  return tree_->Save(&error) ? 0 : Code(kPrefsNotSaved);
}

// ---- Writing -------------------------------------------------------------------------------

int32_t PreferenceStoreObject::Store(const char16_t* name, PrefType type, std::string text,
                                     std::vector<std::string> items, bool onlyIfAbsent) {
  if (!ValidName(name)) return Code(kPrefsBadName);
  std::string key = Utf8(name);
  std::string path;
  {
    std::lock_guard lock(tree_->Mutex());
    const int32_t r = StoreLocked(key, type, std::move(text), std::move(items), onlyIfAbsent);
    if (r < 0) return r;
    // The path is read under the lock, but listeners are told after it is released, so they run
    // without the tree's lock held.
    path = SectionPathText(Current());
  }
  tree_->TellChanged(path, key);
  return 0;
}

int32_t PreferenceStoreObject::StoreLocked(const std::string& key, PrefType type, std::string text,
                                           std::vector<std::string> items, bool onlyIfAbsent) {
  PrefSection* section = Current();
  PrefValue* value = section->FindValue(key);
  // An existing value is left untouched and the exists code is returned.
  if (value && onlyIfAbsent) return Code(kPrefsValueExists);
  if (!value) {
    // A new value starts empty and without a range.
    section->values.push_back(PrefValue{key, type, {}, {}, false, 0, 0});
    value = &section->values.back();
  }
  // An int written over a ranged int is clamped before it is stored. For example, with range 1..5,
  // SetInt 9 stores "5".
  if (type == PrefType::kInt && value->type == PrefType::kInt && value->hasRange) {
    int32_t v = 0;
    if (ParseInt32Text(text, &v)) text = std::to_string(Clamp(v, *value));
  }
  // Any non-int type drops the range, while an int write keeps it.
  if (type != PrefType::kInt) value->hasRange = false;
  value->type = type;
  value->text = std::move(text);
  value->items = std::move(items);
  tree_->MarkChanged(section, key);
  return 0;
}

int32_t PreferenceStoreObject::PrepString(const char16_t* name, const char16_t* value) {
  return Store(name, PrefType::kString, Utf8(value), {}, true);
}
int32_t PreferenceStoreObject::PrepBool(const char16_t* name, bool value) {
  // Bools are stored as "true" or "false" text.
  return Store(name, PrefType::kBool, value ? "true" : "false", {}, true);
}
int32_t PreferenceStoreObject::PrepUnsigned(const char16_t* name, uint32_t value) {
  return Store(name, PrefType::kUnsigned, std::to_string(value), {}, true);
}
int32_t PreferenceStoreObject::PrepDouble(const char16_t* name, double value) {
  return Store(name, PrefType::kDouble, FormatDoubleText(value), {}, true);
}

int32_t PreferenceStoreObject::PrepInt(const char16_t* name, int32_t value, int32_t minimum,
                                       int32_t maximum) {
  if (!ValidName(name)) return Code(kPrefsBadName);
  // Reversed bounds are swapped: (1, 10, 1) gives range 1..10.
  if (minimum > maximum) std::swap(minimum, maximum);
  std::string key = Utf8(name);
  std::lock_guard lock(tree_->Mutex());
  PrefSection* section = Current();
  PrefValue* existing = section->FindValue(key);
  if (!existing) {
    // A new value is stored already clamped: 20 with range 0..10 stores "10".
    PrefValue v{key,    PrefType::kInt, std::to_string(std::clamp(value, minimum, maximum)),
                {},     true,           minimum,
                maximum};
    section->values.push_back(std::move(v));
    tree_->MarkChanged(section, key);
    return 0;
  }
  // The range applies from now on, and to the kept value when it is a number.
  int32_t kept = 0;
  // An existing int or string whose text parses as an integer becomes a ranged int clamped into
  // the range; other values are left as they are.
  if (ParseInt32Text(existing->text, &kept) &&
      (existing->type == PrefType::kInt || existing->type == PrefType::kString)) {
    existing->type = PrefType::kInt;
    existing->hasRange = true;
    existing->minimum = minimum;
    existing->maximum = maximum;
    existing->text = std::to_string(std::clamp(kept, minimum, maximum));
    tree_->MarkChanged(section, key);
  }
  // Returns the exists code even when the range was applied to the existing value.
  return Code(kPrefsValueExists);
}

namespace {
std::vector<std::string> DoubleItems(const double* values, uint32_t count) {
  std::vector<std::string> items;
  // A null array gives an empty list whatever count says.
  for (uint32_t i = 0; values && i < count; ++i)
    items.push_back(FormatDoubleText(values[i]));
  return items;
}
std::vector<std::string> GuidItems(const Guid* values, uint32_t count) {
  std::vector<std::string> items;
  for (uint32_t i = 0; values && i < count; ++i)
    items.push_back(FormatGuid(values[i]));
  return items;
}
}  // namespace

int32_t PreferenceStoreObject::PrepDoubleList(const char16_t* name, const double* values,
                                              uint32_t count) {
  return Store(name, PrefType::kDoubleList, {}, DoubleItems(values, count), true);
}
int32_t PreferenceStoreObject::PrepGuidList(const char16_t* name, const Guid* values,
                                            uint32_t count) {
  return Store(name, PrefType::kGuidList, {}, GuidItems(values, count), true);
}

int32_t PreferenceStoreObject::SetString(const char16_t* name, const char16_t* value) {
  return Store(name, PrefType::kString, Utf8(value), {}, false);
}
int32_t PreferenceStoreObject::SetBool(const char16_t* name, bool value) {
  return Store(name, PrefType::kBool, value ? "true" : "false", {}, false);
}
int32_t PreferenceStoreObject::SetInt(const char16_t* name, int32_t value) {
  return Store(name, PrefType::kInt, std::to_string(value), {}, false);
}
int32_t PreferenceStoreObject::SetUnsigned(const char16_t* name, uint32_t value) {
  return Store(name, PrefType::kUnsigned, std::to_string(value), {}, false);
}
int32_t PreferenceStoreObject::SetDouble(const char16_t* name, double value) {
  return Store(name, PrefType::kDouble, FormatDoubleText(value), {}, false);
}
int32_t PreferenceStoreObject::SetDoubleList(const char16_t* name, const double* values,
                                             uint32_t count) {
  return Store(name, PrefType::kDoubleList, {}, DoubleItems(values, count), false);
}
int32_t PreferenceStoreObject::SetGuidList(const char16_t* name, const Guid* values,
                                           uint32_t count) {
  return Store(name, PrefType::kGuidList, {}, GuidItems(values, count), false);
}

// ---- Reading -------------------------------------------------------------------------------

int32_t PreferenceStoreObject::Lookup(const char16_t* name, PrefValue* copy) {
  if (!ValidName(name)) return Code(kPrefsBadName);
  std::lock_guard lock(tree_->Mutex());
  PrefValue* value = Current()->FindValue(Utf8(name));
  if (!value) return Code(kPrefsValueMissing);
  *copy = *value;
  return 0;
}

int32_t PreferenceStoreObject::GetString(const char16_t* name, TString* out) {
  PrefValue v;
  if (int32_t r = Lookup(name, &v); r != 0) return r;
  // Any scalar type reads as a string, since every scalar keeps its text.
  if (v.type == PrefType::kDoubleList || v.type == PrefType::kGuidList) {
    return Code(kPrefsWrongType);
  }
  if (out) *out = Utf16(v.text);
  return 0;
}

int32_t PreferenceStoreObject::GetBool(const char16_t* name, bool* out) {
  PrefValue v;
  if (int32_t r = Lookup(name, &v); r != 0) return r;
  bool b;
  // Accepts bool text or any integer, with nonzero meaning true: "7" reads as true.
  if (!ParseBoolText(v.text, &b)) {
    int32_t i;
    if (!ParseInt32Text(v.text, &i)) return Code(kPrefsWrongType);
    b = i != 0;
  }
  if (out) *out = b;
  return 0;
}

int32_t PreferenceStoreObject::GetInt(const char16_t* name, int32_t* out) {
  PrefValue v;
  if (int32_t r = Lookup(name, &v); r != 0) return r;
  int32_t i;
  // Bool text counts as 1 or 0 only on kBool values, and the result is clamped by any stored
  // range.
  if (!ParseInt32Text(v.text, &i)) {
    bool b;
    if (v.type != PrefType::kBool || !ParseBoolText(v.text, &b)) return Code(kPrefsWrongType);
    i = b ? 1 : 0;
  }
  if (out) *out = Clamp(i, v);
  return 0;
}

int32_t PreferenceStoreObject::GetUnsigned(const char16_t* name, uint32_t* out) {
  PrefValue v;
  if (int32_t r = Lookup(name, &v); r != 0) return r;
  uint32_t u;
  if (!ParseUint32Text(v.text, &u)) return Code(kPrefsWrongType);
  if (out) *out = u;
  return 0;
}

int32_t PreferenceStoreObject::GetDouble(const char16_t* name, double* out) {
  PrefValue v;
  if (int32_t r = Lookup(name, &v); r != 0) return r;
  double d;
  if (!ParseDoubleText(v.text, &d)) return Code(kPrefsWrongType);
  if (out) *out = d;
  return 0;
}

int32_t PreferenceStoreObject::GetDoubleList(const char16_t* name, double* values,
                                             uint32_t capacity, uint32_t* count) {
  PrefValue v;
  if (int32_t r = Lookup(name, &v); r != 0) return r;
  if (v.type != PrefType::kDoubleList) return Code(kPrefsWrongType);
  std::vector<double> parsed;
  for (const std::string& item : v.items) {
    double d;
    // One unparseable item fails the whole read before anything is written out.
    if (!ParseDoubleText(item, &d)) return Code(kPrefsWrongType);
    parsed.push_back(d);
  }
  // Copies up to capacity but reports the full size in count, so a caller can size a buffer and
  // retry.
  for (uint32_t i = 0; values && i < capacity && i < parsed.size(); ++i)
    values[i] = parsed[i];
  if (count) *count = static_cast<uint32_t>(parsed.size());
  return 0;
}

int32_t PreferenceStoreObject::GetGuidList(const char16_t* name, Guid* values, uint32_t capacity,
                                           uint32_t* count) {
  PrefValue v;
  if (int32_t r = Lookup(name, &v); r != 0) return r;
  if (v.type != PrefType::kGuidList) return Code(kPrefsWrongType);
  std::vector<Guid> parsed;
  for (const std::string& item : v.items) {
    Guid g;
    if (!ParseGuid(item, &g)) return Code(kPrefsWrongType);
    parsed.push_back(g);
  }
  for (uint32_t i = 0; values && i < capacity && i < parsed.size(); ++i)
    values[i] = parsed[i];
  if (count) *count = static_cast<uint32_t>(parsed.size());
  return 0;
}

// ---- Listing -------------------------------------------------------------------------------

int32_t PreferenceStoreObject::RemoveValue(const char16_t* name) {
  if (!ValidName(name)) return Code(kPrefsBadName);
  std::string key = Utf8(name);
  std::string path;
  {
    std::lock_guard lock(tree_->Mutex());
    PrefSection* section = Current();
    // A missing value returns the generic not-found code rather than a table code.
    if (!section->RemoveValue(key)) return kErrNotFound;
    // A removal is marked like a write, so it is recorded as a change to that key too.
    tree_->MarkChanged(section, key);
    path = SectionPathText(section);
  }
  tree_->TellChanged(path, key);
  return 0;
}

int32_t PreferenceStoreObject::GetValueName(uint32_t index, TString* name) {
  std::lock_guard lock(tree_->Mutex());
  PrefSection* section = Current();
  // Indices follow the section's value order, so a RemoveValue between calls shifts later indices.
  if (index >= section->values.size()) return kErrNotFound;
  if (name) *name = Utf16(section->values[index].name);
  return 0;
}

int32_t PreferenceStoreObject::GetSectionName(uint32_t index, TString* name) {
  std::lock_guard lock(tree_->Mutex());
  PrefSection* section = Current();
  // Child indices follow the section's children order.
  if (index >= section->children.size()) return kErrNotFound;
  if (name) *name = Utf16(section->children[index]->name);
  return 0;
}

}  // namespace vk2::oru
