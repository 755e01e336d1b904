/*
 * Supports one read of a style. StyleRead counts steps against kMaxStyleSteps and stops the read
 * once, with a single report. It keeps a stack of records being read to catch cycles; each
 * successful Enter must be matched by one Leave. It also caches loaded groups by depth and name
 * for FindStyleGroup. The remaining helpers filter children by language, send stray reports to the
 * console and fetch a record's element.
 */
#include "markup/styles/style_scope.h"

#include "markup/definition/interface_definition_object.h"
#include "markup/keywords/keyword_tables.h"
#include "markup/parse/identifiers.h"
#include "markup/services/markup_services.h"
#include "markup/shapes/shape_group.h"
#include "markup/styles/image_style_group.h"

namespace vk2::markup {

// The same object serves both for name lookups and for named values. The language is empty without
// a definition.
StyleScope StyleScope::Of(InterfaceDefinition* definition) {
  StyleScope scope;
  scope.definition = definition;
  scope.collections = definition;
  if (definition) scope.language = definition->Language();
  return scope;
}

// An attribute that holds no tokens names no language, so the child is rejected.
bool LanguageAllows(const Element& child, const TString& language) {
  if (!child.HasAttribute(u"language")) return true;
  TArray<TString> languages;
  int32_t count = SplitMarkupTokens(child.Attribute(u"language").view(), &languages);
  for (int32_t i = 0; i < count; ++i) {
    if (languages[static_cast<uint32_t>(i)].Equals(language, false)) return true;
  }
  return false;
}

namespace {

// False for a name beyond ASCII: such a group is read each time it is named.
bool GroupKey(std::u16string_view name, int32_t depth, std::u16string* key) {
  if (!AsciiKey(name, key)) return false;
  key->insert(key->begin(), static_cast<char16_t>(depth));
  return true;
}

// A name beyond ASCII has no key, so it is never found and is read again each time.
template <class Group>
bool Find(const std::unordered_map<std::u16string, RefPtr<Group>>& groups, std::u16string_view name,
          int32_t depth, RefPtr<Group>* group) {
  std::u16string key;
  if (!GroupKey(name, depth, &key)) return false;
  auto found = groups.find(key);
  if (found == groups.end()) return false;
  *group = found->second;
  return true;
}

// insert_or_assign replaces an earlier group kept under the same key.
template <class Group>
void Keep(std::unordered_map<std::u16string, RefPtr<Group>>* groups, std::u16string_view name,
          int32_t depth, const RefPtr<Group>& group) {
  std::u16string key;
  if (GroupKey(name, depth, &key)) groups->insert_or_assign(std::move(key), group);
}

}  // namespace

StyleRead::StyleRead() = default;
StyleRead::~StyleRead() = default;

// Exactly kMaxStyleSteps steps are allowed: 1024 passes and 1025 stops. Once the read is spent,
// calls return false without counting, so the stop is reported only once.
bool StyleRead::Spend(size_t steps, const Element* at) {
  if (spent_) return false;
  steps_ += steps;
  if (steps_ <= static_cast<size_t>(kMaxStyleSteps)) return true;
  Stop(at);
  return false;
}

// Adds nothing to the step count; only this one count is checked against the limit.
bool StyleRead::Draws(size_t primitives, const Element* at) {
  if (spent_) return false;
  if (primitives <= static_cast<size_t>(kMaxStyleSteps)) return true;
  Stop(at);
  return false;
}

void StyleRead::Stop(const Element* at) {
  spent_ = true;
  ReportMmlError(at, TString::Format(u"Styles included or named here take more than %d steps to "
                                     u"read; the rest is left out.",
                                     kMaxStyleSteps));
}

bool StyleRead::Loaded(std::u16string_view name, int32_t depth,
                       RefPtr<ImageStyleGroup>* group) const {
  return Find(imageStyles_, name, depth, group);
}

bool StyleRead::Loaded(std::u16string_view name, int32_t depth, RefPtr<ShapeGroup>* group) const {
  return Find(shapes_, name, depth, group);
}

void StyleRead::Remember(std::u16string_view name, int32_t depth,
                         const RefPtr<ImageStyleGroup>& group) {
  Keep(&imageStyles_, name, depth, group);
}

void StyleRead::Remember(std::u16string_view name, int32_t depth, const RefPtr<ShapeGroup>& group) {
  Keep(&shapes_, name, depth, group);
}

// Records are matched by identity (SameAs), not by name. A record is pushed only on success, so
// Leave belongs only after Enter returns true.
bool StyleRead::Enter(const Element& record, const Element* reportOn, std::u16string_view name) {
  for (const Element& open : open_) {
    if (open.SameAs(record)) {
      ReportCircularStyle(reportOn, name.empty() ? std::u16string_view(u"_unnamed_") : name);
      return false;
    }
  }
  open_.push_back(record);
  return true;
}

void ReportCircularStyle(const Element* element, std::u16string_view name) {
  ReportMmlError(element,
                 TString::Format(u"\"%s\" refers to itself: circular reference.", TString(name)));
}

// Reports made outside a definition's read would go nowhere; they are shown on the console.
ConsoleReportScope::~ConsoleReportScope() {
  // Nothing is written unless the sink is installed and collected some text.
  if (sink_.Installed() && !sink_.Text().IsEmpty())
    WriteConsole(kConsoleError, TString::Format(u"Error loading DUV:\n%s\n", sink_.Text()));
}

Element RecordElement(MMarkupDefinition* record) {
  MXmlNode* node = nullptr;
  // A failed lookup or null node gives an empty Element; Adopt takes over the reference GetElement
  // handed out.
  if (!record || record->GetElement(&node) != 0 || !node) return Element();
  return Element(RefPtr<MXmlNode>::Adopt(node));
}

}  // namespace vk2::markup
