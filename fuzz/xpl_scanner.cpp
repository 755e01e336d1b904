// The one-pass XPL scanner against the XML document it stands in for: whatever text the scanner
// reads to its end, the document reads to the same outline and the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "core/formats/xpl_document.h"
#include "core/formats/xpl_scanner.h"
#include "foundation/util/ref_ptr.h"
#include "oru/services/xml/xml_document_object.h"

namespace {

bool SameText(const std::optional<vk2::TString>& a, const std::optional<vk2::TString>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool SameEntry(const vk2::XplEntry& a, const vk2::XplEntry& b) {
  if (!SameText(a.url, b.url) || !SameText(a.title, b.title) || !SameText(a.author, b.author) ||
      !SameText(a.durationType, b.durationType) || !SameText(a.duration, b.duration) ||
      !SameText(a.scan, b.scan) || a.tokens.size() != b.tokens.size()) {
    return false;
  }
  for (size_t i = 0; i < a.tokens.size(); ++i) {
    if (a.tokens[i].name != b.tokens[i].name || a.tokens[i].value != b.tokens[i].value) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<vk2::XplEntry> scanned;
  vk2::XplOutline scannedOutline;
  const bool read = vk2::ScanXplText(text, &scannedOutline, [&](vk2::XplEntry& entry) {
    scanned.push_back(entry);
    return true;
  });
  if (!read) return 0;
  vk2::RefPtr<vk2::MXmlDocument> doc(new vk2::oru::XmlDocumentObject);
  std::vector<vk2::XplEntry> loaded;
  vk2::XplOutline loadedOutline;
  const int32_t r =
      vk2::ReadXplDocument(doc.Get(), text, &loadedOutline, [&](vk2::XplEntry& entry) {
        loaded.push_back(entry);
        return true;
      });
  // The scanner read it: the document must read it too, to the same outline and entries.
  if (r < 0) std::abort();
  if (!SameText(scannedOutline.instruction, loadedOutline.instruction) ||
      scannedOutline.hasList != loadedOutline.hasList || scanned.size() != loaded.size()) {
    std::abort();
  }
  for (size_t i = 0; i < scanned.size(); ++i) {
    if (!SameEntry(scanned[i], loaded[i])) std::abort();
  }
  return 0;
}
