/*
 * Implements the interface definition: the parsed form of one interface element, answering name
 * lookups for the markup it defines. Setup stores the element, parent and load context. The first
 * lookup that needs the document reads it lazily through ReadDefinitions: first the flat
 * definition lists, then the window tree if the lookup needs windows. Each lookup searches here
 * first and then asks the parent definition, so a document's names shadow its parent's. One mutex
 * guards all state, and ForgetDocument drops the document nodes once everything has been read.
 */
#include "markup/definition/interface_definition_object.h"

#include <new>

#include "interfaces/ids.h"
#include "markup/controls/widget_kinds.h"
#include "markup/definition/style_readers.h"
#include "markup/keywords/keyword_tables.h"
#include "markup/parse/identifiers.h"
#include "markup/parse/scalar_parsers.h"
#include "markup/parse/value_parsers.h"
#include "markup/report/error_sink.h"
#include "markup/resources/script_includes.h"
#include "markup/services/markup_services.h"
#include "markup/window/window_factory.h"

namespace vk2::markup {
namespace {

// Windows nested deeper than this are left out (reported), so no document can exhaust the stack.
constexpr int32_t kMaxWindowDepth = 64;

// Every name comparison in this file goes through here, so all lookups match names the same way.
bool SameName(const TString& a, std::u16string_view b) {
  return a.Equals(TString(b), false);
}

template <class List>
auto FindFromHead(const List& list, std::u16string_view name) -> decltype(&list.front()) {
  for (const auto& entry : list) {
    if (SameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool Empty(const char16_t* text) {
  // Null and empty text are treated alike, so lookups answer missing-argument for both.
  return !text || !*text;
}

// Replaces what `*inout` held with `value` (one reference for the caller).
template <class T, class U>
void HandOut(T** inout, U* value) {
  // The new reference is taken before the old one is released. Handing out the very object
  // `*inout` already holds therefore never frees it in between.
  if (value) value->AddRef();
  if (*inout) (*inout)->Release();
  *inout = value;
}

}  // namespace

InterfaceDefinition::InterfaceDefinition() {
  // Built-in kinds come first. FindWindowType keeps the first match, so a windowtype element read
  // later with a built-in's name never overrides that built-in.
  for (const WidgetKind& kind : WidgetKinds())
    windowTypes_.push_back({TString(kind.name), *kind.classId});
}

RefPtr<InterfaceDefinition> InterfaceDefinition::Make() {
  return RefPtr<InterfaceDefinition>(new (std::nothrow) InterfaceDefinition());
}

// Copies the descriptive attributes and the context. No part of the document is parsed here except
// the MML version; definitions wait for a lookup.
void InterfaceDefinition::Setup(const Element& element, MResourceFile* package,
                                MInterfaceDefinition* parent, const TString& resourceName,
                                const LoadContext& context) {
  std::lock_guard lock(mutex_);
  element_ = element;
  package_ = RefPtr<MResourceFile>(package);
  parent_ = RefPtr<MInterfaceDefinition>(parent);
  resourceName_ = resourceName;
  attributes_.cosmeticName = element.Attribute(u"cosmetic_name");
  attributes_.uniqueName = element.Attribute(u"unique_name");
  attributes_.author = element.Attribute(u"author");
  attributes_.url = element.Attribute(u"url");
  attributes_.urlTitle = element.Attribute(u"url_title");
  attributes_.version = element.Attribute(u"version");
  attributes_.mmlVersion = 0;
  ParseIntegerMarkup(element.Attribute(u"MML_version").view(), &attributes_.mmlVersion);
  context_ = context;
  TArray<TString> languages;
  // The language list decides the document's language. An empty list, or one that names the
  // context's language, keeps that language. Otherwise default_language is used, or failing that
  // the first listed language: with de and fr listed, context en and no default_language, the
  // language becomes de.
  int32_t count = SplitMarkupTokens(element.Attribute(u"languages").view(), &languages);
  if (count <= 0) return;
  for (int32_t i = 0; i < count; ++i) {
    if (languages[static_cast<uint32_t>(i)].Equals(context.language, false)) return;
  }
  context_.language = element.Attribute(u"default_language", languages[0].c_str());
}

// Each part is read at most once: the definition lists on the first call, and the window tree on
// the first call without definitionsOnly. Returns false when nothing is left to read, after
// ForgetDocument has cleared the element, or while a read is under way. In that last case a lookup
// made during parsing answers from what has been read so far.
bool InterfaceDefinition::ReadDefinitions(bool definitionsOnly) {
  std::lock_guard lock(mutex_);
  if (reading_ || !element_) return false;
  bool wantDefinitions = !definitionsRead_;
  bool wantWindows = !definitionsOnly && !windowsRead_;
  if (!wantDefinitions && !wantWindows) return false;
  reading_ = true;
  // Gathers the errors reported during the read, so they come out as one console report at the
  // end.
  ErrorSinkScope sink;
  // The read's scripts, the windows' among them, share one expansion of their includes.
  ScriptIncludeScope scripts;
  if (wantDefinitions) {
    // Runs before the window tree, so every window can use the flat definitions.
    ReadDefinitionPasses();
    definitionsRead_ = true;
    // The index holds the document's nodes: it goes with the reading it served.
    colorElements_.clear();
    colorElementsMade_ = false;
  }
  if (wantWindows) {
    ReadWindowTree(element_, 0, &windows_);
    windowsRead_ = true;
  }
  reading_ = false;
  if (sink.Installed() && !sink.Text().IsEmpty()) {
    // The error service's texts are never formats here: the report is an argument.
    WriteConsole(kConsoleError,
                 TString::Format(u"Error loading DUV:\nInterface: \t%s\nResource: \t%s\n%s\n",
                                 attributes_.uniqueName, resourceName_, sink.Text()));
  }
  return true;
}

// Reads one kind of element per pass, in a fixed order whatever the document's order. A definition
// that looks up a name during parsing sees the kinds read in earlier passes and the earlier
// entries of its own kind.
void InterfaceDefinition::ReadDefinitionPasses() {
  for (const Element& child : element_.Children(u"property")) {
    // A property is kept as its element, and only when its name is a valid identifier. GetProperty
    // hands this node out.
    if (!ValidIdentifierOrEmpty(child.Attribute(u"name")).IsEmpty()) properties_.push_back(child);
  }
  for (const Element& child : element_.Children(u"fontstyle"))
    ReadFontStyle(child);
  for (const Element& child : element_.Children(u"rect")) {
    TString name = ReadIdentifierAttribute(child, u"name");
    RectD rect;
    if (!name.IsEmpty() && ParseRectElement(child, &rect, true, package_.Get(), this))
      rects_.push_back({name, rect});
  }
  for (const Element& child : element_.Children(u"point")) {
    TString name = ReadIdentifierAttribute(child, u"name");
    PointD point;
    if (!name.IsEmpty() && ParsePointElement(child, &point, true, package_.Get(), this))
      points_.push_back({name, point});
  }
  for (const Element& child : element_.Children(u"color")) {
    TString name = ReadIdentifierAttribute(child, u"name");
    uint32_t color = 0;
    // A named colour records its list position in an index keyed by AsciiKey. try_emplace keeps
    // the first of equal keys, matching a head-first search. A single name that AsciiKey rejects
    // switches the index off, and lookups then search the list.
    if (!name.IsEmpty() && ParseColor(child.Text().view(), &color, &child, this) > 0) {
      std::u16string key;
      if (AsciiKey(name.view(), &key))
        colorIndex_.try_emplace(std::move(key), colors_.size());
      else
        colorIndexUsable_ = false;
      colors_.push_back({name, color});
    }
  }
  for (const Element& child : element_.Children(u"palette")) {
    TString name = ReadIdentifierAttribute(child, u"name");
    if (name.IsEmpty()) continue;
    // A palette that BuildPalette cannot build comes back null and is skipped.
    if (RefPtr<Palette> palette = BuildPalette(&child, this)) palettes_.push_back({name, palette});
  }
  for (const Element& child : element_.Children(u"windowtype")) {
    TString name = ReadIdentifierAttribute(child, u"name");
    Guid id;
    if (!name.IsEmpty() && ParseUidAttribute(child, &id)) windowTypes_.push_back({name, id});
  }
  for (const Element& child : element_.Children(u"script")) {
    TString name = ReadIdentifierAttribute(child, u"name");
    if (!name.IsEmpty()) scripts_.push_back({name, ParseIncludeOrScript(child)});
  }
}

// A language-specific style wins over a general one of the same name, whatever their order;
// among equals the first stays.
void InterfaceDefinition::ReadFontStyle(const Element& child) {
  // A style for another language is skipped outright. A style with no language attribute counts as
  // general.
  bool hasLanguage = child.HasAttribute(u"language");
  if (hasLanguage && !child.Attribute(u"language").Equals(context_.language, false)) return;
  TString name = child.Attribute(u"name");
  auto existing = fonts_.end();
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
    if (it->first.name.Equals(name, false)) {
      existing = it;
      break;
    }
  }
  // The new style is ignored if one of its name exists and either the new one is general or the
  // existing one is language-specific. Example: a general Title followed by a Title for the
  // current language; the second overwrites the first in place, keeping the first one's position.
  if (existing != fonts_.end() && (!hasLanguage || existing->second)) return;
  FontDefinition definition;
  if (!ParseFontDefinition(&definition, child, package_.Get(), this)) return;
  if (existing != fonts_.end())
    *existing = {std::move(definition), hasLanguage};
  else
    fonts_.push_back({std::move(definition), hasLanguage});
}

// Styles, shapes and hit styles defined inside a window are visible to that window's subtree
// only: each list is cut back to its length before the window once the subtree is read.
void InterfaceDefinition::ReadWindowTree(const Element& element, int32_t depth,
                                         std::vector<RefPtr<WindowDefinition>>* windows) {
  bool root = depth == 0;
  // The interface element is depth 0. Windows down to depth 64 are read; a deeper one is reported
  // and skipped along with its whole subtree.
  if (depth > kMaxWindowDepth) {
    ReportMmlError(&element, TString(u"Windows are nested too deeply; this one is left out."));
    return;
  }
  // The list lengths before this level's definitions are restored afterwards. The root level is
  // never cut back, so the interface's own styles stay visible to every window and to lookups made
  // after the read.
  size_t styles = imageStyles_.size(), shapes = shapes_.size(), hits = hitStyles_.size();
  for (const Element& child : element.Children(u"imagestyle")) {
    if (auto style = ImageStyleDefinition::Read(child)) imageStyles_.push_back(style);
  }
  for (const Element& child : element.Children(u"shape")) {
    if (auto shape = ShapeDefinition::Read(child)) shapes_.push_back(shape);
  }
  for (const Element& child : element.Children(u"hitstyle")) {
    if (auto hit = HitStyleDefinition::Read(child)) hitStyles_.push_back(hit);
  }
  std::vector<RefPtr<WindowDefinition>>* childList = windows;
  if (!root) {
    RefPtr<WindowDefinition> window = WindowDefinition::Read(element, this);
    // A window that fails to read is dropped with its subtree, together with the styles just added
    // for it.
    if (!window) {
      imageStyles_.resize(styles);
      shapes_.resize(shapes);
      hitStyles_.resize(hits);
      return;
    }
    windows->push_back(window);
    // Nested windows go into their parent window's child list, so windows_ holds only the
    // interface's top-level windows.
    childList = &window->Children();
  }
  for (const Element& child : element.Children(u"window"))
    ReadWindowTree(child, depth + 1, childList);
  if (!root) {
    imageStyles_.resize(styles);
    shapes_.resize(shapes);
    hitStyles_.resize(hits);
  }
}

// Reads everything still unread first, because nothing can be read once the element is gone. While
// a read is under way it does nothing. Afterwards every record drops its element, and lookups
// search only the lists already built.
void InterfaceDefinition::ForgetDocument() {
  std::lock_guard lock(mutex_);
  ReadDefinitions();
  if (reading_) return;
  for (auto& style : imageStyles_)
    style->ForgetElement();
  for (auto& shape : shapes_)
    shape->ForgetElement();
  for (auto& hit : hitStyles_)
    hit->ForgetElement();
  for (auto& window : windows_)
    window->ForgetElements();
  element_ = Element();
}

bool InterfaceDefinition::FindWindowType(std::u16string_view name, Guid* out) {
  std::lock_guard lock(mutex_);
  // Built-in and document window types are checked first, then the parent's types by name.
  if (const auto* entry = FindFromHead(windowTypes_, name)) {
    *out = entry->value;
    return true;
  }
  return parent_ && parent_->GetWindowTypeClass(TString(name).c_str(), out) == kOk;
}

RefPtr<WindowDefinition> InterfaceDefinition::FindWindow(std::u16string_view name) {
  std::lock_guard lock(mutex_);
  ReadDefinitions();
  // Only top-level windows are searched, and the first window with the name wins.
  for (const auto& window : windows_) {
    if (SameName(window->Name(), name)) return window;
  }
  return nullptr;
}

template <class List>
int32_t InterfaceDefinition::FindFromTail(const List& list, const char16_t* name,
                                          MMarkupDefinition** inout) {
  // Searches backwards, so the last definition of a name wins. During a window read that is the
  // innermost enclosing window's style, which shadows an outer style of the same name.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (SameName((*it)->Name(), name)) {
      HandOut(inout, static_cast<MMarkupDefinition*>(it->Get()));
      return kOk;
    }
  }
  return kErrNotFound;
}

int32_t InterfaceDefinition::GetImageStyle(const char16_t* name, MMarkupDefinition** inout) {
  if (Empty(name) || !inout) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  // Called while a window is being read, this sees the image styles of that window and its
  // ancestors. After the read it sees only the interface's own styles.
  ReadDefinitions();
  if (FindFromTail(imageStyles_, name, inout) == kOk) return kOk;
  return parent_ ? parent_->GetImageStyle(name, inout) : kErrNotFound;
}

int32_t InterfaceDefinition::GetProperty(const char16_t* name, MXmlNode** inout) {
  if (Empty(name) || !inout) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  // Properties need only the definition passes, so the window tree stays unread. Here the last
  // property of a name wins.
  ReadDefinitions(true);
  for (auto it = properties_.rbegin(); it != properties_.rend(); ++it) {
    if (SameName(it->Attribute(u"name"), name)) {
      HandOut(inout, it->Node());
      return kOk;
    }
  }
  return parent_ ? parent_->GetProperty(name, inout) : kErrNotFound;
}

int32_t InterfaceDefinition::GetShape(const char16_t* name, MMarkupDefinition** inout) {
  if (Empty(name) || !inout) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  ReadDefinitions();
  if (FindFromTail(shapes_, name, inout) == kOk) return kOk;
  return parent_ ? parent_->GetShape(name, inout) : kErrNotFound;
}

int32_t InterfaceDefinition::GetHitStyle(const char16_t* text, MHitStyleDefinition** inout) {
  if (Empty(text) || !inout) return kErrMissingArg;
  uint64_t code = 0;
  // A text that parses as a hit-code list becomes a fresh, unnamed style with that code, without
  // the lock or the document. The local RefPtr's reference ends at return, leaving the caller the
  // one HandOut added.
  if (ParseHitCodeList(text, &code)) {
    RefPtr<HitStyleDefinition> literal = HitStyleDefinition::FromCode(static_cast<uint32_t>(code));
    HandOut(inout, static_cast<MHitStyleDefinition*>(literal.Get()));
    return kOk;
  }
  std::lock_guard lock(mutex_);
  ReadDefinitions();
  for (auto it = hitStyles_.rbegin(); it != hitStyles_.rend(); ++it) {
    if (SameName((*it)->Name(), text)) {
      HandOut(inout, static_cast<MHitStyleDefinition*>(it->Get()));
      return kOk;
    }
  }
  return parent_ ? parent_->GetHitStyle(text, inout) : kErrNotFound;
}

int32_t InterfaceDefinition::GetRect(const char16_t* text, double out[4]) {
  if (Empty(text) || !out) return kErrMissingArg;
  RectD rect;
  // ParseRect returning 0 means the text is no literal rect. Only then is it taken as a name,
  // looked up here and then in the parent. The result comes out as left, top, right, bottom.
  if (ParseRect(text, nullptr, &rect, false, package_.Get(), this) == 0 &&
      !FindNamedRect(text, &rect))
    return kErrNotFound;
  out[0] = rect.left;
  out[1] = rect.top;
  out[2] = rect.right;
  out[3] = rect.bottom;
  return kOk;
}

int32_t InterfaceDefinition::GetPoint(const char16_t* text, double out[2]) {
  if (Empty(text) || !out) return kErrMissingArg;
  PointD point;
  if (ParsePointOrSize(false, text, nullptr, &point, false, package_.Get(), this) == 0 &&
      !FindNamedPoint(text, &point))
    return kErrNotFound;
  out[0] = point.x;
  out[1] = point.y;
  return kOk;
}

int32_t InterfaceDefinition::GetColor(const char16_t* text, uint32_t* out) {
  if (Empty(text) || !out) return kErrMissingArg;
  // A literal colour is tried before a name, so it wins over a named colour spelled the same way.
  if (ParseColor(text, out, nullptr, this) > 0) return kOk;
  return FindNamedColor(text, out) ? kOk : kErrNotFound;
}

int32_t InterfaceDefinition::GetPalette(const char16_t* name, MMarkupPalette** inout) {
  if (Empty(name) || !inout) return kErrMissingArg;
  RefPtr<Palette> palette = FindNamedPalette(name);
  if (!palette) return kErrNotFound;
  HandOut(inout, static_cast<MMarkupPalette*>(palette.Get()));
  return kOk;
}

bool InterfaceDefinition::FindNamedPoint(std::u16string_view name, PointD* out) {
  std::lock_guard lock(mutex_);
  ReadDefinitions(true);
  if (const auto* entry = FindFromHead(points_, name)) {
    *out = entry->value;
    return true;
  }
  double values[2];
  if (!parent_ || parent_->GetPoint(TString(name).c_str(), values) != kOk) return false;
  *out = {values[0], values[1]};
  return true;
}

bool InterfaceDefinition::FindNamedRect(std::u16string_view name, RectD* out) {
  std::lock_guard lock(mutex_);
  ReadDefinitions(true);
  if (const auto* entry = FindFromHead(rects_, name)) {
    *out = entry->value;
    return true;
  }
  double values[4];
  if (!parent_ || parent_->GetRect(TString(name).c_str(), values) != kOk) return false;
  *out = {values[0], values[1], values[2], values[3]};
  return true;
}

bool InterfaceDefinition::FindNamedColor(std::u16string_view name, uint32_t* out) {
  std::lock_guard lock(mutex_);
  ReadDefinitions(true);
  std::u16string key;
  // The index is used only while every colour name had a key and the asked name has one. Otherwise
  // the list is searched from the head. A name the index lacks goes straight to the parent.
  if (colorIndexUsable_ && AsciiKey(name, &key)) {
    if (auto found = colorIndex_.find(key); found != colorIndex_.end()) {
      *out = colors_[found->second].value;
      return true;
    }
  } else if (const auto* entry = FindFromHead(colors_, name)) {
    *out = entry->value;
    return true;
  }
  return parent_ && parent_->GetColor(TString(name).c_str(), out) == kOk;
}

void InterfaceDefinition::MakeColorElementIndex() {
  // Set first, so the walk runs at most once until the definition passes reset it.
  colorElementsMade_ = true;
  // In document order, as a search from the interface element goes.
  std::u16string key;
  // Walks all descendants, not just the children, keeping the first color element of each key. A
  // name without a key empties the index and stops the walk, after which FindColorElement declines
  // every name.
  element_.WalkDescendants([&](const Element& child, size_t) {
    if (child.Tag() != u"color" || !child.HasAttribute(u"name")) return Element::Walk::kDescend;
    if (AsciiKey(child.Attribute(u"name").view(), &key)) {
      colorElements_.try_emplace(key, child);
      return Element::Walk::kDescend;
    }
    colorElementsUsable_ = false;
    colorElements_.clear();
    return Element::Walk::kStop;
  });
}

bool InterfaceDefinition::FindColorElement(const Element& from, std::u16string_view name,
                                           Element* out) {
  std::lock_guard lock(mutex_);
  // Only a colour of the interface itself, while the definitions are read: the first scope with
  // anything in it is then the interface element, which the index covers.
  if (!reading_ || from.ChildCount(nullptr) != 0 || !from.Parent().SameAs(element_)) return false;
  if (!colorElementsMade_) MakeColorElementIndex();
  std::u16string key;
  if (!colorElementsUsable_ || !AsciiKey(name, &key)) return false;
  if (auto found = colorElements_.find(key); found != colorElements_.end()) {
    *out = found->second;
    return true;
  }
  // Not below the interface: the scopes above it, each passing over the one searched before.
  *out = Element();
  // When no scope has the colour, `*out` stays empty and the answer is still true. A miss is told
  // apart from a declined search only by the empty element.
  Element searched = element_;
  for (Element scope = element_.Parent(); scope; scope = scope.Parent()) {
    if (Element found = scope.FindDescendant(u"color", u"name", name, &searched)) {
      *out = found;
      break;
    }
    searched = scope;
  }
  return true;
}

RefPtr<Palette> InterfaceDefinition::FindNamedPalette(std::u16string_view name) {
  std::lock_guard lock(mutex_);
  ReadDefinitions(true);
  if (const auto* entry = FindFromHead(palettes_, name)) return entry->value;
  // The parent's palette is copied into a new one owned here: its 256 entries are copied, and
  // `held` releases the parent's reference on return.
  MMarkupPalette* fromParent = nullptr;
  if (!parent_ || parent_->GetPalette(TString(name).c_str(), &fromParent) != kOk) return nullptr;
  auto held = RefPtr<MMarkupPalette>::Adopt(fromParent);
  std::array<uint32_t, 256> entries;
  std::copy(held->Entries(), held->Entries() + 256, entries.begin());
  return Palette::Make(entries);
}

int32_t InterfaceDefinition::ParseAlignmentValue(const char16_t* text, uint64_t* out) {
  if (!text || !out) return kErrMissingArg;
  return ParseAlignment(text, out) ? kOk : kErrNotFound;
}

int32_t InterfaceDefinition::ParseFillModeValue(const char16_t* text, uint64_t* out) {
  if (!text || !out) return kErrMissingArg;
  return ParseFillModeList(text, out) ? kOk : kErrNotFound;
}

int32_t InterfaceDefinition::ParseBlitModeValue(const char16_t* text, uint64_t* out) {
  if (!text || !out) return kErrMissingArg;
  // Unlike the other parse wrappers, this one passes the package and this definition on to the
  // parser, with kBlitCopyAllChannels as a fixed argument.
  return ParseBlitMode(text, out, nullptr, true, kBlitCopyAllChannels, package_.Get(), this)
             ? kOk
             : kErrNotFound;
}

int32_t InterfaceDefinition::ParseOrientationValue(const char16_t* text, uint64_t* out) {
  if (!text || !out) return kErrMissingArg;
  return ParseOrientation(text, out) ? kOk : kErrNotFound;
}

int32_t InterfaceDefinition::GetFont(const char16_t* name, const FontRecord* base,
                                     FontRecord* out) {
  if (!out) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  // Without a base the document's default font style is the base.
  const FontRecord& from = base ? *base : context_.defaultFont;
  // An empty name answers the base itself, without reading the document.
  if (Empty(name)) {
    *out = from;
    return kOk;
  }
  ReadDefinitions(true);
  // ReadFontStyle keeps at most one style per name, with language precedence already settled. The
  // base passes unchanged to the parent, so without one the parent builds on its own default font.
  for (const auto& [definition, hasLanguage] : fonts_) {
    if (SameName(definition.name, name)) return BuildFontRecord(definition, from, out);
  }
  return parent_ ? parent_->GetFont(name, base, out) : kErrNotFound;
}

int32_t InterfaceDefinition::GetWindowTypeClass(const char16_t* name, Guid* out) {
  if (Empty(name) || !out) return kErrMissingArg;
  // A text that parses as a GUID is taken as the class id itself; only otherwise is it looked up
  // as a type name.
  if (ParseGuidString(name, out)) return kOk;
  std::lock_guard lock(mutex_);
  ReadDefinitions(true);
  return FindWindowType(name, out) ? kOk : kErrNotFound;
}

int32_t InterfaceDefinition::GetScript(const char16_t* name, TString* out) {
  if (Empty(name) || !out) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  ReadDefinitions(true);
  if (const auto* entry = FindFromHead(scripts_, name)) {
    *out = entry->value;
    return kOk;
  }
  return parent_ ? parent_->GetScript(name, out) : kErrNotFound;
}

int32_t InterfaceDefinition::GetParentDefinition(MInterfaceDefinition** inout) {
  // Answers kOk even for a null `inout`. Without a parent, any pointer the caller held is released
  // and cleared.
  if (inout) HandOut(inout, parent_.Get());
  return kOk;
}

// Each getter copies one of the attributes Setup stored, under the lock.
#define VK2_TEXT_GETTER(Method, field)                \
  int32_t InterfaceDefinition::Method(TString* out) { \
    if (!out) return kErrMissingArg;                  \
    std::lock_guard lock(mutex_);                     \
    *out = attributes_.field;                         \
    return kOk;                                       \
  }
VK2_TEXT_GETTER(GetCosmeticName, cosmeticName)
VK2_TEXT_GETTER(GetUniqueName, uniqueName)
VK2_TEXT_GETTER(GetAuthor, author)
VK2_TEXT_GETTER(GetUrlTitle, urlTitle)
VK2_TEXT_GETTER(GetUrl, url)
VK2_TEXT_GETTER(GetVersionText, version)
#undef VK2_TEXT_GETTER

int32_t InterfaceDefinition::GetMmlVersion() {
  std::lock_guard lock(mutex_);
  return attributes_.mmlVersion;
}

int32_t InterfaceDefinition::GetLanguageContext(LoadContext* out) {
  if (!out) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  *out = context_;
  return kOk;
}

int32_t InterfaceDefinition::ListWindowNames(TArray<TString>* out, const Guid& classId) {
  if (!out) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  // Appends to `out` without clearing it. Only top-level windows of `classId` are listed, and the
  // parent is never asked.
  ReadDefinitions();
  for (const auto& window : windows_) {
    if (window->TypeClass() == classId) out->Append(window->Name());
  }
  return kOk;
}

int32_t InterfaceDefinition::CreateWindowByName(const Guid& classId, const char16_t* name,
                                                MWindowElement* parent, MWindowElement** out) {
  if (Empty(name) || !out) return kErrMissingArg;
  RefPtr<WindowDefinition> window;
  {
    std::lock_guard lock(mutex_);
    ReadDefinitions();
    for (const auto& candidate : windows_) {
      if (candidate->TypeClass() == classId && SameName(candidate->Name(), name)) {
        window = candidate;
        break;
      }
    }
  }
  // Unlike CreateWindowEx, this matches the class id as well as the name, and passes both on to
  // the parent.
  if (!window)
    return parent_ ? parent_->CreateWindowByName(classId, name, parent, out) : kErrNotFound;
  WindowCreateRequest request;
  request.typeClass = classId;
  request.windowName = name;
  request.parent = parent;
  // The style comes from the definition; the caller's class id, name and parent fill the rest of
  // the request.
  request.style = window->GetWindowStyle();
  RefPtr<MWindowElement> made;
  const int32_t result = CreateWindowTree(this, window.Get(), request, &made);
  // `*out` is written only on success and is left as it was on failure.
  if (result >= 0) *out = made.Detach();
  return result;
}

int32_t InterfaceDefinition::CreateWindowEx(const WindowCreateRequest* request,
                                            MWindowElement** out) {
  if (!request || Empty(request->windowName) || !out) return kErrMissingArg;
  // The window is found by name only, whatever its type class, and the caller's request passes
  // unchanged.
  RefPtr<WindowDefinition> window = FindWindow(request->windowName);
  if (!window) return parent_ ? parent_->CreateWindowEx(request, out) : kErrNotFound;
  RefPtr<MWindowElement> made;
  const int32_t result = CreateWindowTree(this, window.Get(), *request, &made);
  if (result >= 0) *out = made.Detach();
  return result;
}

int32_t InterfaceDefinition::AggregateWidget(MUnknown* outer, const Guid& classId,
                                             MWindowDefinition* definition, MUnknown** inner) {
  return AggregateMarkupWidget(this, outer, classId, definition, inner);
}

int32_t InterfaceDefinition::GetImageStyleDrawing(const char16_t* name, MImageStyleDrawing** out) {
  if (!name || !out) return kErrMissingArg;
  *out = nullptr;
  MMarkupDefinition* record = nullptr;
  // An empty name answers not found here, not missing-argument. `record` starts null, so
  // GetImageStyle's HandOut releases nothing before giving it a reference.
  if (!*name || GetImageStyle(name, &record) != kOk || !record) return kErrNotFound;
  auto held = RefPtr<MMarkupDefinition>::Adopt(record);
  MXmlNode* node = nullptr;
  if (held->GetElement(&node) != kOk || !node) return kErrNotFound;
  // The style element is parsed afresh into a new drawing on every call. The Element adopts the
  // node reference GetElement handed out.
  RefPtr<MImageStyleDrawing> drawing =
      ReadImageStyleDrawing(Element(RefPtr<MXmlNode>::Adopt(node)), this);
  if (!drawing) return kErrNotFound;
  *out = drawing.Detach();
  return kOk;
}

}  // namespace vk2::markup
