/*
 * Implements the root object's registrar, error registry and class enumerator calls by forwarding
 * each to the Runtime singleton. Text is converted from UTF-16 to UTF-8 on the way in and back to
 * UTF-16 on the way out. The object keeps no state of its own; the error calls reach the runtime's
 * ErrorTables.
 */
#include "oru/core/root_object.h"

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "oru/core/runtime.h"
#include "oru/core/text_util.h"

namespace vk2::oru {

// ---- MRegistrar ----------------------------------------------------------------------------

int32_t RootObject::RegisterModuleFile(int32_t mode, const char16_t* path, uint32_t) {
  // A null or empty path is refused before conversion; the trailing argument is ignored.
  if (!path || !*path) return kErrMissingArg;
  return Runtime::Get().RegisterModuleFile(mode, Utf8(path));
}

int32_t RootObject::RegisterClass(int32_t mode, const Guid& classId, uintptr_t context,
                                  const char16_t* name) {
  return Runtime::Get().RegisterClass(mode, classId, context, Utf8(name));
}

int32_t RootObject::AddToCategory(int32_t mode, const Guid& category, const Guid& member,
                                  const char16_t* name) {
  return Runtime::Get().AddToCategory(mode, category, member, Utf8(name));
}

int32_t RootObject::SetBatch(int32_t flag) {
  return Runtime::Get().SetBatch(flag);
}
int32_t RootObject::Attach() {
  return Runtime::Get().AttachUser();
}
int32_t RootObject::Detach() {
  return Runtime::Get().DetachUser();
}

// ---- MErrorRegistry ------------------------------------------------------------------------

ErrorTableHandle RootObject::FindTable(const char* name) {
  return Runtime::Get().Errors().FindTable(name);
}

const ErrorRecord* RootObject::GetRecord(int32_t code, ErrorTableHandle table) {
  return Runtime::Get().Errors().GetRecord(code, table);
}

int32_t RootObject::RegisterTable(ErrorRecord* records, uint32_t count, const char* name) {
  return Runtime::Get().Errors().RegisterTable(records, count, name);
}

// ---- MClassEnumerator ----------------------------------------------------------------------

int32_t RootObject::AddRemoveChangeListener(MRegistryChangeListener* listener, int32_t add) {
  return Runtime::Get().AddRemoveChangeListener(listener, add);
}

int32_t RootObject::GetClassModule(const Guid& classId, TString* path) {
  // FindClass returns the record by value, so the conversion below works on that copy.
  std::optional<ClassRecord> record = Runtime::Get().FindClass(classId);
  if (!record) return kErrNotFound;
  // A null path only checks that the class is known.
  if (path) *path = Utf16(record->module);
  return 0;
}

int32_t RootObject::GetClassName(const Guid& classId, TString* name) {
  std::optional<ClassRecord> record = Runtime::Get().FindClass(classId);
  if (!record) return kErrNotFound;
  if (name) *name = Utf16(record->name);
  return 0;
}

int32_t RootObject::CreateInstance(const Guid& classId, const Guid& iid, void** out,
                                   MUnknown* outer) {
  // Goes through the runtime's static creation entry, passing the addresses of the two ids.
  return Runtime::CreateInstanceEntry(&classId, &iid, out, outer);
}

int32_t RootObject::GetCategoryCount(const Guid& category, uint32_t* count) {
  if (!count) return kErrMissingArg;
  *count = static_cast<uint32_t>(Runtime::Get().Members(category).size());
  return 0;
}

int32_t RootObject::GetCategoryEntry(const Guid& category, uint32_t index, Guid* member,
                                     TString* name) {
  // The list is fetched afresh on each call. If the category changes after GetCategoryCount, an
  // index may name another member or be out of range, which gives kErrNotFound.
  std::vector<CategoryMember> members = Runtime::Get().Members(category);
  if (index >= members.size()) return kErrNotFound;
  if (member) *member = members[index].member;
  if (name) *name = Utf16(members[index].name);
  return 0;
}

}  // namespace vk2::oru
