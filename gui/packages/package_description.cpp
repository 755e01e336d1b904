/*
 * Reads and writes the XML description the enumeration service keeps for a package. It holds an
 * interfacecount attribute and one interface child per record, with the record's fields as
 * attributes and its window pairs as frame and remote children. LoadPackage clears the node,
 * describes each definition and sets the count. LoadDescription turns the node back into records
 * through ReadDescription, and RemoveDescribedInterface drops one entry.
 */
#include "gui/packages/package_description.h"

#include <utility>

#include "foundation/text/number_parse.h"
#include "foundation/util/ref_ptr.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr char16_t kCount[] = u"interfacecount";
constexpr char16_t kInterface[] = u"interface";

// Absent and empty read alike: both take the default.
TString Attribute(MXmlNode* node, const char16_t* name) {
  TString value;
  return node->GetAttribute(name, &value) == kOk ? value : TString();
}

void AddPairs(MXmlNode* parent, const char16_t* tag, const std::vector<WindowPair>& pairs) {
  for (const WindowPair& pair : pairs) {
    RefPtr<MXmlNode> child;
    // A child that cannot be added is skipped, and the other pairs are still written.
    if (parent->AddChild(tag, nullptr, kXmlElement, child.Put()) != kOk) continue;
    child->SetAttribute(u"name", pair.name.c_str());
    child->SetAttribute(u"window", pair.window.c_str());
  }
}

std::vector<WindowPair> ReadPairs(MXmlNode* parent, const char16_t* tag) {
  std::vector<WindowPair> pairs;
  const int32_t count = parent->GetChildCount(tag, kXmlElement);
  for (int32_t i = 0; i < count; ++i) {
    RefPtr<MXmlNode> child;
    if (parent->GetChild(tag, static_cast<uint32_t>(i), kXmlElement, child.Put()) != kOk) continue;
    // Pairs are kept in stored order and with empty names, just as AddPairs wrote them.
    pairs.push_back(WindowPair{Attribute(child.Get(), u"name"), Attribute(child.Get(), u"window")});
  }
  return pairs;
}

}  // namespace

void ClearDescription(MXmlNode* description) {
  description->RemoveAttribute(kCount);
  // Every element child goes, whatever its tag. Walking from the last index down keeps the indices
  // still to visit in place as children are removed. Attributes other than the count stay.
  for (int32_t i = description->GetChildCount(nullptr, kXmlElement) - 1; i >= 0; --i) {
    RefPtr<MXmlNode> child;
    if (description->GetChild(nullptr, static_cast<uint32_t>(i), kXmlElement, child.Put()) == kOk) {
      description->RemoveChild(child.Get());
    }
  }
}

void DescribeInterface(MXmlNode* description, const InterfaceRecord& record) {
  RefPtr<MXmlNode> node;
  if (description->AddChild(kInterface, nullptr, kXmlElement, node.Put()) != kOk) return;
  const std::pair<const char16_t*, const TString*> fields[] = {
      {u"author", &record.author},
      {u"url_title", &record.urlTitle},
      {u"url", &record.url},
      {u"cosmetic_name", &record.cosmeticName},
      {u"unique_name", &record.uniqueName},
      {u"path", &record.path},
      {u"version", &record.version},
  };
  // Written as a decimal number, which ReadDescription parses back with base 10.
  node->SetAttribute(u"MML_Version", TString::Format(u"%u", record.mmlVersion).c_str());
  for (const auto& [name, value] : fields)
    node->SetAttribute(name, value->c_str());
  AddPairs(node.Get(), u"frame", record.frames);
  AddPairs(node.Get(), u"remote", record.remotes);
}

void SetDescribedCount(MXmlNode* description, uint32_t count) {
  description->SetAttribute(kCount, TString::Format(u"%u", count).c_str());
}

std::vector<InterfaceRecord> ReadDescription(MXmlNode* description, const TString& packagePath,
                                             const DescriptionDefaults& defaults) {
  std::vector<InterfaceRecord> records;
  int32_t stated = 0;
  // A missing, unreadable or negative count reads as 0, so a description without interfacecount
  // lists no interfaces.
  if (description->GetAttributeInt(kCount, &stated) != kOk || stated < 0) stated = 0;
  // A count beyond the elements present names nothing more: never walk further than those.
  const int32_t present = description->GetChildCount(kInterface, kXmlElement);
  // For example, a stated 5 with 3 interface children reads 3, and a stated 2 with 3 children
  // reads only the first 2.
  const int32_t count = stated < present ? stated : present;
  const auto field = [&](MXmlNode* node, const char16_t* name, const char16_t* key) {
    TString value = Attribute(node, name);
    // Without a defaults callback, an empty field stays empty.
    return value.IsEmpty() && defaults ? defaults(key) : value;
  };
  for (int32_t i = 0; i < count; ++i) {
    RefPtr<MXmlNode> node;
    if (description->GetChild(kInterface, static_cast<uint32_t>(i), kXmlElement, node.Put()) !=
        kOk) {
      continue;
    }
    InterfaceRecord record;
    record.path = Attribute(node.Get(), u"path");
    // An interface entry without a path belongs to the package being described.
    if (record.path.IsEmpty()) record.path = packagePath;
    record.author = field(node.Get(), u"author", u"default_skin/author");
    record.urlTitle = field(node.Get(), u"url_title", u"default_skin/url_title");
    record.url = field(node.Get(), u"url", u"default_skin/url");
    record.cosmeticName = field(node.Get(), u"cosmetic_name", u"default_skin/cosmetic_name");
    record.uniqueName = field(node.Get(), u"unique_name", u"default_skin/unique_name");
    record.version = field(node.Get(), u"version", u"default_skin/version");
    const TString mml = Attribute(node.Get(), u"MML_Version");
    ReadUnsigned32(mml.c_str(), 10, &record.mmlVersion);
    record.frames = ReadPairs(node.Get(), u"frame");
    record.remotes = ReadPairs(node.Get(), u"remote");
    records.push_back(std::move(record));
  }
  return records;
}

bool RemoveDescribedInterface(MXmlNode* description, const TString& uniqueName) {
  const int32_t count = description->GetChildCount(kInterface, kXmlElement);
  for (int32_t i = 0; i < count; ++i) {
    RefPtr<MXmlNode> node;
    if (description->GetChild(kInterface, static_cast<uint32_t>(i), kXmlElement, node.Put()) !=
        kOk) {
      continue;
    }
    if (Attribute(node.Get(), u"unique_name").Equals(uniqueName, false)) {
      // Only the first matching entry is removed. interfacecount is left unchanged, and
      // ReadDescription's clamp to the children present bounds later reads.
      return description->RemoveChild(node.Get()) == kOk;
    }
  }
  return false;
}

}  // namespace vk2
