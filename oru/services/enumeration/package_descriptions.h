// The runtime's stored package descriptions: one XML document, a `packages` element holding one
// `package` element per package (attributes `path` and `stamp`; the rest belongs to the
// describing user), read from its file on first use and written back atomically when it
// changed. Also the folder listings that hand packages out with their descriptions.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/enumeration_service.h"
#include "oru/services/xml/xml_document_object.h"

namespace vk2::oru {

class PackageDescriptions {
 public:
  // Console lines of the store: level and text.
  using Reporter = std::function<void(int32_t level, const std::string& text)>;

  // `file` empty: kept in memory only.
  PackageDescriptions(std::string file, Reporter report);
  // Replaces the reporter; none: stderr.
  void SetReporter(Reporter report);

  // The entries of a walk over the described packages and over a listing (see
  // MEnumerationService).
  std::vector<EnumerationEntry> Known();
  std::vector<EnumerationEntry> List(const TString& location, uint32_t options);
  // The description of a package, or null.
  RefPtr<MXmlNode> Find(const TString& path);
  // Drops the descriptions in `folder` (and below it); the number dropped.
  int32_t Forget(const TString& folder, bool below);
  // Writes the file when the descriptions changed since read or written.
  int32_t Save();
  bool Changed();

  // Replaces the descriptions with stored text. False, with the reason, when the text is not a
  // description store; the store is then empty. Entries without a path and repeated paths are
  // dropped.
  bool Read(std::string_view text, std::string* error);
  // The document as it is written.
  std::string Text();

 private:
  void LoadOnce();
  void Report(int32_t level, const std::string& text);
  RefPtr<MXmlNode> Top();
  std::vector<RefPtr<MXmlNode>> Packages();
  RefPtr<MXmlNode> NodeFor(const TString& path, bool create);
  // The entry of a package whose current stamp is `stamp`; a description that is not current
  // is emptied and stamped for the reading that follows.
  EnumerationEntry Hand(const TString& path, RefPtr<MXmlNode> node, const std::string& stamp);

  std::recursive_mutex lock_;
  const std::string file_;
  Reporter report_;
  bool loaded_ = false;
  bool keepOff_ = false;  // a damaged file that could not be moved aside is not written over
  RefPtr<XmlDocumentObject> document_;
  std::string stored_;  // the text as last read or written
};

// The stamp of a package: size, inode and last-write time of the file, or of a folder
// package's index; empty when it is not a package (gone, or a folder without an index).
std::string PackageStamp(const TString& path);

}  // namespace vk2::oru
