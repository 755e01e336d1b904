// The runtime's enumeration service: listings of interface packages and one stored description
// per package, kept across runs, so that a package read once can be listed again without
// opening it.
//
// Contract (the service is the runtime's; its only user is the interface enumerator):
// - The descriptions are one XML document of the runtime, shared by every service object and
//   stored in the user's configuration folder ("packages.xml"). A description is an element
//   that its user fills (`interfacecount` and `interface` children); the service keeps its own
//   attributes on it (`path`, `stamp`) and never reads the user's part except to tell whether
//   the description is complete: it is when `interfacecount` holds a whole number >= 0.
// - A description is current when it is complete and the package has not been written since
//   it was handed out for reading (the stamp is the size, inode and last-write time of the
//   package file, or of a folder package's "index.mml").
// - A walk (slots 3 and 4) hands out entries through slot 6, each with the package's path,
//   flags and description (the node, with one reference). A package handed out to be read
//   (kEnumEntryToRead) has already lost its description: it is complete again only once its
//   reader has filled it, so a reading that fails leaves nothing stale behind.
// - The document is written when a user asks (slot 8), when a folder is forgotten, and at the
//   runtime's shutdown when it changed since.
// - Each service object has one walk at a time; a new walk ends the previous one. Users that
//   walk from several threads serialise their walks.
// - A stored document that cannot be read is reported on the console at the error level, kept
//   aside as "packages.xml.bad" and replaced by an empty one: every package is then read again.
#pragma once

#include <cstdint>

#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/preference_store.h"
#include "interfaces/runtime/xml_document.h"
#include "interfaces/unknown.h"

namespace vk2 {

// Listing options (slot 4). Bits 0 and 1 are reserved and clear.
inline constexpr uint32_t kEnumListFolders = 0x4;      // folder packages are listed too
inline constexpr uint32_t kEnumListFoldersOnly = 0x8;  // with kEnumListFolders: no plain files

// Entry flags (slot 6).
inline constexpr uint32_t kEnumEntryDescribed = 0x4;  // comes with a current description
inline constexpr uint32_t kEnumEntryToRead = 0x8;     // not described, or written since
inline constexpr uint32_t kEnumEntryPackage = 0x10;   // every entry: an interface package

// Forget options (slot 5).
inline constexpr uint32_t kEnumForgetBelow = 0x1;  // the folder's sub-folders too

// The file extensions of interface packages, without the dot, in the order scans list them;
// a folder listed without a pattern gives the files with one of them.
inline constexpr const char16_t* kPackageExtensions[] = {u"daf",     u"zip", u"vgf",
                                                         u"package", u"vif", u"velkorainterface"};
// The document that makes a folder an interface package.
inline constexpr char16_t kPackageIndexName[] = u"index.mml";

struct EnumerationEntry {
  TString path;
  uint32_t flags = 0;
  RefPtr<MXmlNode> description;
};

class MEnumerationService : public MUnknown {
 public:
  // Slot 3: starts a walk over the packages described so far, in the order they were first
  // described. Descriptions of packages that are gone are dropped. `section` names the user
  // (the GUI's preference section; may be null): every user shares the one store. The number
  // of entries.
  virtual int32_t BeginKnown(MPreferenceStore* section) = 0;
  // Slot 4: starts a walk over a listing. `location` is a folder, or a folder, '/' and a
  // pattern of '*' and '?' matched without regard to ASCII case. Plain files match the
  // pattern (a folder alone: the package extensions); with kEnumListFolders, sub-folders that
  // hold "index.mml" and match the pattern. Files first, each group sorted by name. Every
  // listed package gets a description node, made empty when new. The number of entries, or
  // kErrMissingArg for an empty location.
  virtual int32_t BeginListing(const char16_t* location, uint32_t options) = 0;
  // Slot 5: drops the descriptions of the packages in `folder` (with kEnumForgetBelow, in its
  // sub-folders too) and stores the result. The number dropped.
  virtual int32_t Forget(const char16_t* folder, uint32_t options) = 0;
  // Slot 6: the walk's next entry; false at its end (the entry is then untouched).
  virtual bool Next(EnumerationEntry* entry) = 0;
  // Slot 7: the description of the package at `path`; kErrNotFound (and null) when it has none.
  virtual int32_t GetDescription(const char16_t* path, MXmlNode** description) = 0;
  // Slot 8: stores the descriptions when they changed since they were read or last stored.
  // kOk, or kErrCannotWrite (the runtime tries again at its shutdown).
  virtual int32_t Save() = 0;

 protected:
  ~MEnumerationService() = default;
};

}  // namespace vk2
