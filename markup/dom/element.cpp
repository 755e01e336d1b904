/*
 * Implements Element's queries as thin calls on the held MXmlNode. Every method answers a neutral
 * value (empty text, 0, -1, none or an empty list) when the element is none, so callers can chain
 * lookups without checks. Child searches ask the node by index until it has no more, and
 * ChildrenAtTextPositions and FindDescendant build on that one-pass style.
 */
#include "markup/dom/element.h"

#include <algorithm>
#include <climits>

#include "markup/parse/scalar_parsers.h"

namespace vk2::markup {

bool Element::SameAs(const Element& other) const {
  // Two none elements are never the same.
  return node_ && other.node_ && node_->IsSameNode(other.node_.Get());
}

TString Element::Tag() const {
  TString name;
  if (node_) node_->GetName(&name);
  return name;
}

int32_t Element::FirstLine() const {
  return node_ ? node_->GetLine() : 0;
}

int32_t Element::LastLine() const {
  return node_ ? node_->GetLastLine() : 0;
}

int32_t Element::TextPosition() const {
  if (!node_) return -1;
  int32_t position = node_->GetTextPosition();
  // Every negative position the node gives is folded into -1.
  return position < 0 ? -1 : position;
}

bool Element::HasAttribute(const char16_t* name) const {
  // The value is not fetched; a zero return from GetAttribute alone means present.
  return node_ && node_->GetAttribute(name, nullptr) == 0;
}

TString Element::Attribute(const char16_t* name, const char16_t* fallback) const {
  TString value;
  if (node_ && node_->GetAttribute(name, &value) == 0) return value;
  return TString(fallback);
}

int32_t Element::AttributeLine(const char16_t* name) const {
  return node_ ? node_->GetAttributeLine(name) : 0;
}

double Element::AttributeNumber(const char16_t* name, double fallback) const {
  if (!HasAttribute(name)) return fallback;
  double value = 0;
  // An attribute that is present but unreadable as a number gives the fallback, the same as a
  // missing one.
  return ParseMarkupNumber(Attribute(name).view(), &value) > 0 ? value : fallback;
}

bool Element::AttributeBool(const char16_t* name, bool fallback) const {
  if (!HasAttribute(name)) return fallback;
  bool value = false;
  return ParseBoolText(Attribute(name).view(), &value) > 0 ? value : fallback;
}

TString Element::Text() const {
  TString text;
  if (node_) node_->GetText(&text);
  return text;
}

Element Element::Parent() const {
  MXmlNode* parent = nullptr;
  if (!node_ || node_->GetParent(&parent) != 0) return Element();
  auto held = RefPtr<MXmlNode>::Adopt(parent);
  // A parent that is not an element, such as the document node, reads as none.
  if (held->GetType() != kXmlElement) return Element();
  return Element(std::move(held));
}

int32_t Element::ChildCount(const char16_t* tag) const {
  return node_ ? node_->GetChildCount(tag, kXmlElement) : 0;
}

Element Element::Child(const char16_t* tag, int32_t index) const {
  MXmlNode* child = nullptr;
  if (!node_ || index < 0 ||
      node_->GetChild(tag, static_cast<uint32_t>(index), kXmlElement, &child) != 0)
    return Element();
  return Element(RefPtr<MXmlNode>::Adopt(child));
}

std::vector<Element> Element::Children(const char16_t* tag) const {
  std::vector<Element> children;
  // Indices are asked in turn until the first missing one, so the list keeps document order.
  for (int32_t i = 0;; ++i) {
    Element child = Child(tag, i);
    if (!child) break;
    children.push_back(std::move(child));
  }
  return children;
}

std::vector<std::pair<Element, int32_t>> Element::ChildrenAtTextPositions(
    const char16_t* tag) const {
  std::vector<std::pair<Element, int32_t>> found;
  if (!node_) return found;
  int64_t units = 0;
  for (uint32_t i = 0;; ++i) {
    MXmlNode* raw = nullptr;
    // Every node kind is walked, so text between elements is counted. With "ab<x/>cde<x/>" the two
    // x elements get positions 2 and 5.
    if (node_->GetChild(nullptr, i, kXmlAnyNode, &raw) != 0 || !raw) break;
    Element child(RefPtr<MXmlNode>::Adopt(raw));
    const int32_t type = raw->GetType();
    if (type == kXmlText || type == kXmlCData) {
      units += child.Text().Length();
    } else if (type == kXmlElement && child.Tag() == tag) {
      // The running total is int64 and clamped to INT32_MAX, so very long text cannot wrap the
      // position.
      found.emplace_back(std::move(child),
                         static_cast<int32_t>(std::min<int64_t>(units, INT32_MAX)));
    }
  }
  return found;
}

Element Element::FindDescendant(const char16_t* tag, const char16_t* attribute,
                                std::u16string_view value, const Element* skip) const {
  Element found;
  WalkDescendants([&](const Element& child, size_t depth) {
    if (child.Tag() == tag && child.HasAttribute(attribute) &&
        child.Attribute(attribute).Equals(TString(value), false)) {
      found = child;
      return Walk::kStop;
    }
    // The skipped child itself is a candidate; only what lies below it was searched.
    return skip && depth == 1 && child.SameAs(*skip) ? Walk::kPassOver : Walk::kDescend;
  });
  return found;
}

}  // namespace vk2::markup
