/*
 * Records which preference values a process changed and replays them onto another copy of the
 * tree, such as one read back from disk. Changes are keyed by section pointer and case-folded
 * name. Take turns them into self-contained PrefEdits holding the section path and the value as it
 * stands. ApplyEdits writes those edits onto a target tree by path, creating sections as needed.
 */
#include "oru/services/prefs/preference_merge.h"

#include <vector>

#include "oru/core/text_util.h"
#include "oru/services/prefs/preference_tree.h"

namespace vk2::oru {
namespace {

// The names from the top section down to `section` (the top itself has none).
std::vector<std::string_view> SectionPath(const PrefSection* section) {
  std::vector<std::string_view> names;
  // Walks up the parents and inserts at the front, so names run top-down. For example,
  // root→"view"→"grid" gives ["view","grid"]; the root has no parent and adds nothing.
  for (; section && section->parent; section = section->parent)
    names.insert(names.begin(), section->name);
  return names;
}

}  // namespace

void AddSections(const PrefSection& from, PrefSection* to) {
  for (const auto& child : from.children)
    AddSections(*child, &to->Child(child->name));
}

void PrefChanges::Note(const PrefSection* section, std::string_view name) {
  // Noting the same value again under a different case keeps one entry and takes the latest
  // spelling.
  changed_.insert_or_assign({section, LowerAscii(name)}, std::string(name));
}

void PrefChanges::ApplyTo(const PrefSection& mine, PrefSection* onDisk) const {
  // Sections are added first, so sections with no noted values also appear in onDisk.
  AddSections(mine, onDisk);
  ApplyEdits(Take(), onDisk);
}

PrefEdits PrefChanges::Take() const {
  PrefEdits edits;
  edits.reserve(changed_.size());
  for (const auto& [key, name] : changed_) {
    PrefEdit edit;
    for (std::string_view part : SectionPath(key.first))
      edit.sectionPath.emplace_back(part);
    edit.name = name;
    // The value is read at take time, not note time; a value no longer present leaves edit.value
    // null, which means removal.
    if (const PrefValue* now = key.first->FindValue(name))
      edit.value = std::make_shared<const PrefValue>(*now);
    edits.push_back(std::move(edit));
  }
  return edits;
}

void PrefChanges::Restore(const PrefChanges& older) {
  for (const auto& entry : older.changed_)
    changed_.insert(entry);
}

void ApplyEdits(const PrefEdits& edits, PrefSection* to) {
  for (const PrefEdit& edit : edits) {
    PrefSection* target = to;
    for (const std::string& part : edit.sectionPath)
      target = &target->Child(part);
    if (!edit.value) {
      target->RemoveValue(edit.name);
    } else if (PrefValue* there = target->FindValue(edit.name)) {
      *there = *edit.value;
    } else {
      target->values.push_back(*edit.value);
    }
  }
}

void CopyValuesInto(const PrefSection& from, PrefSection* to) {
  // Values are replaced wholesale section by section; sections found only in `to` keep their own
  // values.
  to->values = from.values;
  for (const auto& child : from.children)
    CopyValuesInto(*child, &to->Child(child->name));
}

}  // namespace vk2::oru
