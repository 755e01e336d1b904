// Folding one process's changes into the preference tree another process saved meanwhile, so
// that processes sharing the file keep each other's values.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vk2::oru {

struct PrefSection;
struct PrefValue;

// One noted change with what it left: the section by its names from the top, and the value as
// it stands (none when it was removed). Edits stand on their own, so a save can apply them away
// from the tree they were taken from.
struct PrefEdit {
  std::vector<std::string> sectionPath;
  std::string name;
  std::shared_ptr<const PrefValue> value;  // null: removed
};
using PrefEdits = std::vector<PrefEdit>;

// Makes `to` carry each edit: the value set in its section (made when missing), or removed.
void ApplyEdits(const PrefEdits& edits, PrefSection* to);

// The values this process set, changed or removed since it last read the file, by section and
// case-folded name. Sections are never removed, so the section pointers stay valid.
class PrefChanges {
 public:
  void Note(const PrefSection* section, std::string_view name);
  bool Empty() const { return changed_.empty(); }
  void Clear() { changed_.clear(); }

  // Makes `onDisk` carry every section of `mine` and, for each noted value, what `mine` holds
  // now: the value when present, no value when it was removed.
  void ApplyTo(const PrefSection& mine, PrefSection* onDisk) const;
  // The noted changes with the values they left now (the sections' lock held).
  PrefEdits Take() const;
  // Notes again the changes of `older` that this one does not note (a save that failed).
  void Restore(const PrefChanges& older);

 private:
  std::map<std::pair<const PrefSection*, std::string>, std::string> changed_;  // -> name as given
};

// Gives `to` every section of `from` that it lacks, with no values.
void AddSections(const PrefSection& from, PrefSection* to);

// Gives `to` the values of `from`, section by section, adding the sections `to` lacks and
// keeping every section object of `to` where it is (store cursors point at them).
void CopyValuesInto(const PrefSection& from, PrefSection* to);

}  // namespace vk2::oru
