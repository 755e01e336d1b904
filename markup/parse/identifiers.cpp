/*
 * Checks and reads name identifiers, builds lower-case keys for ASCII names, finds named elements
 * by searching outward from an element through its ancestors, and reads GUID texts.
 * ReadIdentifierAttribute and ParseUidAttribute apply these checks to element attributes, and
 * invalid names are reported through ReportMmlError.
 */
#include "markup/parse/identifiers.h"

#include "foundation/util/guid_text.h"
#include "markup/report/error_sink.h"

namespace vk2::markup {
namespace {

bool IsLetterOrUnderscore(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

size_t IdentifierLength(std::u16string_view text) {
  // Only ASCII letters, digits and underscore count, so "_a1" gives 3 and "1a" gives 0.
  if (text.empty() || !IsLetterOrUnderscore(text[0])) return 0;
  size_t i = 1;
  while (i < text.size() && (IsLetterOrUnderscore(text[i]) || IsDigit(text[i])))
    ++i;
  return i;
}

bool IsValidIdentifier(std::u16string_view text) {
  // The empty check is needed because an empty text has an IdentifierLength of 0, equal to its
  // size.
  return !text.empty() && IdentifierLength(text) == text.size();
}

TString ReadIdentifierAttribute(const Element& element, const char16_t* attribute,
                                const char16_t* fallback) {
  if (!element.HasAttribute(attribute)) return TString(fallback ? fallback : u"");
  TString value = element.Attribute(attribute);
  if (IsValidIdentifier(value.view())) return value;
  ReportMmlError(&element, TString::Format(u"\"%s\" is not a valid name identifier.", value));
  return TString(fallback ? fallback : u"");
}

TString ValidIdentifierOrEmpty(const TString& text) {
  return IsValidIdentifier(text.view()) ? text : TString();
}

bool AsciiKey(std::u16string_view name, std::u16string* key) {
  // The key is sized up front; on a non-ASCII character the result is false and the key holds the
  // text lowered only so far.
  key->resize(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c >= 0x80) return false;
    (*key)[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  }
  return true;
}

Element FindNamedElement(const Element& element, const char16_t* tag, const char16_t* attribute,
                         std::u16string_view value) {
  // Each ancestor passes over the subtree it was reached from: that one was searched already.
  Element searched;
  // Example: from a button in a panel in a window, the button's subtree is searched first, then
  // the panel's without the button's, then the window's without the panel's.
  for (Element scope = element; scope; scope = scope.Parent()) {
    if (Element found = scope.FindDescendant(tag, attribute, value, searched ? &searched : nullptr))
      return found;
    searched = scope;
  }
  return Element();
}

bool ParseGuidString(std::u16string_view text, Guid* out) {
  // The registry form without braces: exactly 36 characters.
  if (text.size() != 36 || text.front() == u'{') return false;
  return ParseGuidText(text, out);
}

bool ParseUidAttribute(const Element& element, Guid* out) {
  TString uid = element.Attribute(u"uid");
  if (uid.IsEmpty()) return false;
  return ParseGuidString(uid.view(), out);
}

}  // namespace vk2::markup
