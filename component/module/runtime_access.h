// The one way every deliverable reaches the component runtime's MCreateInstance. Production
// code reaches the bound runtime; a test installs a hook that serves classes of its own.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/util/guid.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/unknown.h"

namespace vk2 {

class RuntimeHook {
 public:
  // Answers as MCreateInstance does: 0 and one reference in `*out`, else a failure.
  virtual int32_t CreateInstance(const Guid& classId, const Guid& iid, void** out,
                                 MUnknown* outer) = 0;

 protected:
  ~RuntimeHook() = default;
};

// Installs `hook` for this deliverable (null: the bound runtime again); returns the one it
// replaces.
RuntimeHook* SetRuntimeHook(RuntimeHook* hook);

// MCreateInstance of the hook, else of the bound runtime: 0 and one reference in `*out`, else
// a failure and a null `*out` (-1 while no runtime is bound).
int32_t RuntimeCreateInstance(const Guid& classId, const Guid& iid, void** out,
                              MUnknown* outer = nullptr);

// Typed form: the object, or null.
template <class T>
RefPtr<T> CreateRuntimeObject(const Guid& classId, const Guid& iid, MUnknown* outer = nullptr) {
  void* p = nullptr;
  if (RuntimeCreateInstance(classId, iid, &p, outer) != 0 || !p) return nullptr;
  return RefPtr<T>::Adopt(static_cast<T*>(p));
}

// A maker of such objects, for the service tables that hand out runtime objects on demand.
template <class T>
std::function<RefPtr<T>()> RuntimeObjectMaker(const Guid& classId, const Guid& iid) {
  return [classId, iid] { return CreateRuntimeObject<T>(classId, iid); };
}

}  // namespace vk2
