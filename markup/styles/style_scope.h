// What image styles, shapes and hit styles are read against: the interface definition that
// answers names (styles, shapes, fonts), the named values the attribute parsers resolve, the
// document's current language, and how deep includes and shape references are nested.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/markup/interface_definition.h"
#include "markup/dom/element.h"
#include "markup/parse/collections.h"
#include "markup/report/error_sink.h"

namespace vk2::markup {

class InterfaceDefinition;

// Styles that include or name each other nest at most this deep; deeper ones are reported as
// circular and left out.
inline constexpr int32_t kMaxStyleNesting = 16;

// One read of a style, with all it includes or names, takes at most this many steps: a child
// element of a group looked at, or an include or shape name followed. A group included or named
// again in the same read is read once and costs nothing more, so a style a person sees is small
// stays within it whatever the depth of its includes. No group draws more than this many
// primitives either: includes that fan out (a group including another many times over, each
// including the next many times) would otherwise grow without bound in time and memory. Past
// either the read stops and says so once.
inline constexpr int32_t kMaxStyleSteps = 1 << 10;

class ImageStyleGroup;
class ShapeGroup;

// What one read of a style shares with everything it includes or names.
class StyleRead {
 public:
  StyleRead();
  ~StyleRead();
  StyleRead(const StyleRead&) = delete;
  StyleRead& operator=(const StyleRead&) = delete;

  // Counts `steps`; false once the read has spent kMaxStyleSteps, reported once on `at`.
  bool Spend(size_t steps, const Element* at);
  // False (the read stops, reported once on `at`) when a group would draw `primitives`, more
  // than kMaxStyleSteps.
  bool Draws(size_t primitives, const Element* at);
  bool Spent() const { return spent_; }
  // False (reported as circular) when `record` is already being read further out.
  bool Enter(const Element& record, const Element* reportOn, std::u16string_view name);
  void Leave() { open_.pop_back(); }

  // The group of that kind this read loaded under `name` at nesting `depth` into `*group`
  // (false when there is none): what Remember keeps is handed out again instead of being read
  // once more.
  bool Loaded(std::u16string_view name, int32_t depth, RefPtr<ImageStyleGroup>* group) const;
  bool Loaded(std::u16string_view name, int32_t depth, RefPtr<ShapeGroup>* group) const;
  void Remember(std::u16string_view name, int32_t depth, const RefPtr<ImageStyleGroup>& group);
  void Remember(std::u16string_view name, int32_t depth, const RefPtr<ShapeGroup>& group);

 private:
  void Stop(const Element* at);

  size_t steps_ = 0;
  bool spent_ = false;
  std::vector<Element> open_;
  // By nesting depth and name without regard to ASCII case: a group read deeper may leave out
  // what lies past kMaxStyleNesting, so it is only the same group at the same depth.
  std::unordered_map<std::u16string, RefPtr<ImageStyleGroup>> imageStyles_;
  std::unordered_map<std::u16string, RefPtr<ShapeGroup>> shapes_;
};

struct StyleScope {
  MInterfaceDefinition* definition = nullptr;
  NamedCollections* collections = nullptr;
  TString language;
  int32_t depth = 0;
  // Set by whatever starts a read (LoadStyleGroup, FindStyleGroup, a group's own Load).
  StyleRead* read = nullptr;

  // The scope of an interface definition (both its name lookups and its named values).
  static StyleScope Of(InterfaceDefinition* definition);
  MResourceFile* Package() const { return collections ? collections->Package() : nullptr; }
  StyleScope Nested() const {
    StyleScope inner = *this;
    ++inner.depth;
    return inner;
  }
  // This scope within `fallback` when it belongs to no read yet.
  StyleScope Within(StyleRead* fallback) const {
    StyleScope inner = *this;
    if (!inner.read) inner.read = fallback;
    return inner;
  }
  // Counts steps against the read (see StyleRead::Spend); true outside a read.
  bool Spend(size_t steps, const Element* at) const { return !read || read->Spend(steps, at); }
  // See StyleRead::Draws; true outside a read.
  bool Draws(size_t primitives, const Element* at) const {
    return !read || read->Draws(primitives, at);
  }
};

// False when the child's `language` list (split at commas and blanks) names no language equal
// to `language` (ignoring case); true without a `language` attribute.
bool LanguageAllows(const Element& child, const TString& language);

// Reported on `element` when includes or shape references nest deeper than kMaxStyleNesting.
void ReportCircularStyle(const Element* element, std::u16string_view name);

// Outside a definition's read no sink collects reports; while this lives, one does, and what it
// collected goes to the console as one message when it ends.
class ConsoleReportScope {
 public:
  ConsoleReportScope() = default;
  ~ConsoleReportScope();
  ConsoleReportScope(const ConsoleReportScope&) = delete;
  ConsoleReportScope& operator=(const ConsoleReportScope&) = delete;

 private:
  ErrorSinkScope sink_;
};

// The element of a named record (image style or shape), or none.
Element RecordElement(MMarkupDefinition* record);

// A group (image style, shape) read in place from `element`; null when it does not load or is
// being read further out. Reports go to the console when no definition's read collects them.
template <class Group>
RefPtr<Group> LoadStyleGroup(const StyleScope& scope, const Element& element,
                             const Element* reportOn = nullptr, std::u16string_view name = {}) {
  if (!element) return nullptr;
  ConsoleReportScope reports;
  StyleRead read;
  const StyleScope inner = scope.Within(&read);
  if (!inner.read->Enter(element, reportOn ? reportOn : &element, name)) return nullptr;
  RefPtr<Group> group = Group::Make();
  const bool loaded = group && group->Load(inner, element);
  inner.read->Leave();
  if (!loaded) return nullptr;
  return group;
}

// How FindStyleGroup ended.
enum class StyleLookup { kFound, kNotFound, kRefused };

// The group named `name` through `lookup` (the definition's GetImageStyle or GetShape); null
// when there is none, or when it is refused (circular, nested too deep, or the read's steps are
// spent: each reported where it happened).
template <class Group>
RefPtr<Group> FindStyleGroup(const StyleScope& scope, std::u16string_view name,
                             const Element* reportOn,
                             int32_t (MInterfaceDefinition::*lookup)(const char16_t*,
                                                                     MMarkupDefinition**),
                             StyleLookup* how = nullptr) {
  StyleLookup ignored;
  StyleLookup& result = how ? *how : ignored;
  result = StyleLookup::kNotFound;
  if (!scope.definition || name.empty()) return nullptr;
  if (scope.depth > kMaxStyleNesting) {
    ReportCircularStyle(reportOn, name);
    result = StyleLookup::kRefused;
    return nullptr;
  }
  if (!scope.Spend(1, reportOn)) {
    result = StyleLookup::kRefused;
    return nullptr;
  }
  if (RefPtr<Group> known; scope.read && scope.read->Loaded(name, scope.depth, &known)) {
    result = StyleLookup::kFound;
    return known;
  }
  RefPtr<MMarkupDefinition> record;
  if ((scope.definition->*lookup)(TString(name).c_str(), record.Put()) != 0) return nullptr;
  const Element element = RecordElement(record.Get());
  if (!element) return nullptr;
  RefPtr<Group> group = LoadStyleGroup<Group>(scope, element, reportOn, name);
  result = group ? StyleLookup::kFound : StyleLookup::kRefused;
  if (group && scope.read) scope.read->Remember(name, scope.depth, group);
  return group;
}

// The group an `include` child names by its `source`, read one level further in; null when
// there is none (reported as not found) or it is refused (reported where that happened).
template <class Group>
RefPtr<Group> FindIncludedGroup(const StyleScope& scope, const Element& include,
                                int32_t (MInterfaceDefinition::*lookup)(const char16_t*,
                                                                        MMarkupDefinition**)) {
  const TString source = include.Attribute(u"source");
  StyleLookup how;
  RefPtr<Group> included =
      FindStyleGroup<Group>(scope.Nested(), source.view(), &include, lookup, &how);
  if (how == StyleLookup::kNotFound)
    ReportMmlError(&include, TString::Format(u"source=\"%s\"\nNot found.\n", source));
  return included;
}

}  // namespace vk2::markup
