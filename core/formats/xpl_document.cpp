/*
 * Reads XPL text through the runtime's XML document, as the path for what the one-pass scanner
 * leaves alone. ReadXplDocument loads the text and records in the outline the xpl instruction's
 * text and whether a top-level xpl element exists. It then turns each Entry into an XplEntry with
 * ReadEntry and passes it on. Every value is decoded with XmlTextAsWritten, using the Encoding
 * attribute of the element that holds it.
 */
#include "core/formats/xpl_document.h"

#include "core/formats/playlist_io.h"
#include "core/formats/xml_safe_text.h"
#include "foundation/util/ref_ptr.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

RefPtr<MXmlNode> Child(MXmlNode* parent, const char16_t* name, uint32_t index, int32_t type) {
  RefPtr<MXmlNode> child;
  // A failed lookup and a missing child both give null, so callers treat them alike.
  if (parent->GetChild(name, index, type, child.Put()) < 0) return nullptr;
  return child;
}

// The element's encoding attribute, when it has one.
std::optional<TString> EncodingOf(MXmlNode* node) {
  TString encoding;
  // A missing attribute gives no value, which makes XmlTextAsWritten read the pictures form.
  if (node->GetAttribute(u"Encoding", &encoding) < 0) return std::nullopt;
  return encoding;
}

const TString* Pointer(const std::optional<TString>& value) {
  return value ? &*value : nullptr;
}

std::optional<TString> ChildText(MXmlNode* parent, const char16_t* name) {
  RefPtr<MXmlNode> child = Child(parent, name, 0, kXmlElement);
  TString text;
  if (!child || child->GetText(&text) < 0) return std::nullopt;
  // Each child has its own marker, since the writer chooses a form per element.
  return XmlTextAsWritten(text, Pointer(EncodingOf(child.Get())));
}

void ReadEntry(MXmlNode* node, XplEntry* entry) {
  entry->url = ChildText(node, u"URL");
  entry->title = ChildText(node, u"Title");
  entry->author = ChildText(node, u"Author");
  entry->durationType = ChildText(node, u"Duration_Type");
  entry->duration = ChildText(node, u"Duration");
  entry->scan = ChildText(node, u"ScanCompletedness");
  // A negative count from a failed query runs no iterations.
  const int32_t tokens = node->GetChildCount(u"Token", kXmlElement);
  for (int32_t i = 0; i < tokens; ++i) {
    RefPtr<MXmlNode> token = Child(node, u"Token", static_cast<uint32_t>(i), kXmlElement);
    // A token that cannot be fetched is skipped; the rest are still read in order.
    if (!token) continue;
    ItemToken pair;
    token->GetAttribute(u"Name", &pair.name);
    token->GetText(&pair.value);
    const std::optional<TString> encoding = EncodingOf(token.Get());
    // Name and value share the one marker, since the writer puts both in the stronger form of the
    // two.
    pair.name = XmlTextAsWritten(pair.name, Pointer(encoding));
    pair.value = XmlTextAsWritten(pair.value, Pointer(encoding));
    entry->tokens.push_back(std::move(pair));
  }
}

}  // namespace

int32_t ReadXplDocument(MXmlDocument* doc, std::string_view text, XplOutline* outline,
                        const std::function<bool(XplEntry&)>& onEntry) {
  *outline = XplOutline();
  // Text the document refuses is not XML and is reported as unreadable.
  if (doc->Load(text.data(), text.size(), 0) < 0) return kErrPlaylistUnreadable;
  RefPtr<MXmlNode> root;
  if (doc->Root(root.Put()) < 0 || !root) return kErrPlaylistMalformed;
  if (RefPtr<MXmlNode> instruction = Child(root.Get(), u"xpl", 0, kXmlProcessingInstruction)) {
    TString value;
    // Stored only when its text can be read. Otherwise the outline's instruction stays empty, and
    // CheckXplOutline refuses that.
    if (instruction->GetText(&value) >= 0) outline->instruction = std::move(value);
  }
  RefPtr<MXmlNode> list = Child(root.Get(), u"xpl", 0, kXmlElement);
  outline->hasList = list != nullptr;
  // A missing list is not an error here; hasList stays false and CheckXplOutline reports it.
  if (!list) return kOk;
  const int32_t entries = list->GetChildCount(u"Entry", kXmlElement);
  for (int32_t i = 0; i < entries; ++i) {
    RefPtr<MXmlNode> node = Child(list.Get(), u"Entry", static_cast<uint32_t>(i), kXmlElement);
    if (!node) continue;
    XplEntry entry;
    ReadEntry(node.Get(), &entry);
    // A false answer, such as the item array being full, stops reading but still returns kOk; the
    // caller decides what the stop means.
    if (!onEntry(entry)) break;
  }
  return kOk;
}

}  // namespace vk2
