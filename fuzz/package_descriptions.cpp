// The stored package descriptions on arbitrary bytes: the store takes them or refuses them
// with a reason; what it keeps reads back to the same text; every description in it reads as
// interface records, and those records written into a fresh description read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "gui/packages/package_description.h"
#include "oru/services/enumeration/package_descriptions.h"
#include "oru/services/xml/xml_document_object.h"

namespace {

// Packages past this count are not read or rewritten.
constexpr int32_t kMaxPackages = 64;

// Lists match only with equal length and each name and window equal at the same position.
bool SamePairs(const std::vector<vk2::WindowPair>& a, const std::vector<vk2::WindowPair>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].name.Equals(b[i].name, true) || !a[i].window.Equals(b[i].window, true)) return false;
  }
  return true;
}

bool SameRecord(const vk2::InterfaceRecord& a, const vk2::InterfaceRecord& b) {
  return a.path.Equals(b.path, true) && a.cosmeticName.Equals(b.cosmeticName, true) &&
         a.uniqueName.Equals(b.uniqueName, true) && a.version.Equals(b.version, true) &&
         a.author.Equals(b.author, true) && a.urlTitle.Equals(b.urlTitle, true) &&
         a.url.Equals(b.url, true) && a.mmlVersion == b.mmlVersion &&
         SamePairs(a.frames, b.frames) && SamePairs(a.remotes, b.remotes);
}

// Example: u"author" gives "<author>"; this is handed to ReadDescription with each read.
vk2::TString Default(const char16_t* key) {
  return vk2::TString(u"<").ConcatText(key).ConcatText(u">");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Both stores get an empty first argument and a callback that ignores what it is told.
  vk2::oru::PackageDescriptions store("", [](int32_t, const std::string&) {});
  std::string error;
  if (!store.Read(text, &error)) {
    // A refusal has to come with a reason; an empty one aborts.
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string kept = store.Text();
  vk2::oru::PackageDescriptions again("", [](int32_t, const std::string&) {});
  // The kept text has to be stable: a second store reads it and gives the very same text back.
  if (!again.Read(kept, &error) || again.Text() != kept) std::abort();

  auto document = vk2::RefPtr<vk2::oru::XmlDocumentObject>(new vk2::oru::XmlDocumentObject);
  vk2::RefPtr<vk2::MXmlNode> root, top;
  // The kept text is XML whose root holds a "packages" element; a failure at any step aborts.
  if (document->Load(kept.data(), kept.size(), 0) != 0 || document->Root(root.Put()) != 0 ||
      root->GetChild(u"packages", 0, vk2::kXmlElement, top.Put()) != 0) {
    std::abort();
  }
  const int32_t packages = top->GetChildCount(u"package", vk2::kXmlElement);
  // Each package element is read, emptied, rewritten from its records and read back.
  for (int32_t i = 0; i < packages && i < kMaxPackages; ++i) {
    vk2::RefPtr<vk2::MXmlNode> package;
    if (top->GetChild(u"package", static_cast<uint32_t>(i), vk2::kXmlElement, package.Put()) != 0) {
      std::abort();
    }
    vk2::TString path;
    package->GetAttribute(u"path", &path);
    // The store looks packages up by their path.
    if (path.IsEmpty() || !store.Find(path)) std::abort();
    const std::vector<vk2::InterfaceRecord> records =
        vk2::ReadDescription(package.Get(), path, &Default);
    // Cleared first, so that after rewriting the description holds only the records just read.
    vk2::ClearDescription(package.Get());
    for (const vk2::InterfaceRecord& record : records)
      vk2::DescribeInterface(package.Get(), record);
    // The count is written after the records, equal to how many were described.
    vk2::SetDescribedCount(package.Get(), static_cast<uint32_t>(records.size()));
    const std::vector<vk2::InterfaceRecord> back =
        vk2::ReadDescription(package.Get(), path, &Default);
    // The read-back list must match in length and then record by record, in order.
    if (back.size() != records.size()) std::abort();
    for (size_t r = 0; r < records.size(); ++r) {
      if (!SameRecord(records[r], back[r])) std::abort();
    }
  }
  return 0;
}
