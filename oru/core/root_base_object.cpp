/*
 * Creates blank base objects that gather parts. Each attached part is created with this object's
 * controlling unknown as its outer and is kept in a part list, which answers interface queries for
 * the object.
 */
#include "oru/core/root_base_object.h"

#include <new>

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "oru/core/runtime.h"

namespace vk2::oru {

int32_t BaseObject::Create(MUnknown* outer, void** out) {
  auto* object = new (std::nothrow) BaseObject(outer);
  if (!object) return kErrOutOfMemory;
  return object->HandOut(kIID_MBaseObject, out);
}

int32_t BaseObject::AttachPart(const Guid& classId, const Guid& iid) {
  void* inner = nullptr;
  int32_t r = Runtime::Get().CreateObject(classId, iid, &inner, Controlling());
  // A zero result with no object is reported as kErrFailed.
  if (r != 0 || !inner) return r != 0 ? r : kErrFailed;
  // The creator's reference passes to the part list.
  auto part = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(inner));
  return parts_.Add(part.Get());
}

int32_t BaseObject::AddPart(MUnknown* part) {
  return parts_.Add(part);
}

int32_t BaseObject::QueryInterfaceAfter(const Guid& iid, void** out, uint32_t addRef,
                                        const void* after) {
  // A null out is refused with kErrMissingArg before the part list is searched.
  if (!out) return kErrMissingArg;
  return parts_.FindAfter(iid, out, addRef, after);
}

}  // namespace vk2::oru
