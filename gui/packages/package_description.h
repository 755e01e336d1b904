// A package's stored description, as the interface enumerator writes and reads it on the node
// the enumeration service keeps for the package: the attribute `interfacecount` and one
// `interface` element per interface definition read, with `frame` and `remote` children.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/text/tstring.h"
#include "gui/packages/interface_record.h"
#include "interfaces/runtime/xml_document.h"

namespace vk2 {

// Removes `interfacecount` and every child element.
void ClearDescription(MXmlNode* description);
// Appends an `interface` element with the record's fields, frames and remotes.
void DescribeInterface(MXmlNode* description, const InterfaceRecord& record);
void SetDescribedCount(MXmlNode* description, uint32_t count);

// The text for a missing field, by language key ("default_skin/author", ...).
using DescriptionDefaults = std::function<TString(const char16_t* key)>;

// The interfaces a description lists: one per index below `interfacecount` (0 when missing or
// not a number) that has an `interface` element. Missing fields take the defaults, a missing
// path `packagePath`; frames and remotes are kept as stored. Identifiers and times are 0.
std::vector<InterfaceRecord> ReadDescription(MXmlNode* description, const TString& packagePath,
                                             const DescriptionDefaults& defaults);

// Deletes the first `interface` element whose `unique_name` equals the name without regard to
// case. True when one went.
bool RemoveDescribedInterface(MXmlNode* description, const TString& uniqueName);

}  // namespace vk2
