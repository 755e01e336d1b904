/*
 * Holds the module-wide style lock and the callback that unregisters a script child when its
 * parent reports a child event.
 */
#include "markup/module/module_objects.h"

#include "foundation/util/ref_ptr.h"
#include "interfaces/ids.h"
#include "interfaces/script/script_object.h"
#include "script/engine/script_engine_object.h"
#include "script/runtime/script_module.h"

namespace vk2::markup {
namespace {

constexpr int32_t kChildEvent = 4;

// Query adopts the reference QueryInterface hands back. A null object or a failed query gives
// null.
template <class T>
RefPtr<T> Query(MUnknown* object, const Guid& iid) {
  void* p = nullptr;
  if (!object || object->QueryInterface(iid, &p, 1, 0) != 0 || !p) return nullptr;
  return RefPtr<T>::Adopt(static_cast<T*>(p));
}

}  // namespace

std::recursive_mutex& StyleLock() {
  // The lock is a function-local static, built on first use. Being recursive, it lets the same
  // thread take it again.
  static std::recursive_mutex lock;
  return lock;
}

int32_t RemoveScriptChildCallback(MUnknown* object, int32_t event, MUnknown* child) {
  // The callback answers 1 on every path and acts only on the child event code.
  if (event != kChildEvent) return 1;
  auto parent = Query<MScriptObject>(object, kIID_MScriptObject);
  auto member = Query<MScriptObject>(child, kIID_MScriptObject);
  if (!parent || !member) return 1;
  if (auto registry =
          Query<MScriptMemberRegistry>(parent->GetMemberRegistry(), kIID_MScriptMemberRegistry))
    registry->RemoveChild(member.Get());
  // Engine unregistration happens only when an engine already exists.
  if (ScriptEngine* engine = ScriptModule::ExistingEngine()) member->UnregisterFromEngine(engine);
  return 1;
}

}  // namespace vk2::markup
