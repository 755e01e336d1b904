// Who hears of an effect control object's changes: native listeners (MEffectChangeCallback) and
// the scripts bound through the object's RegisterChangeCallback and UnregisterChangeCallback
// functions.
#pragma once

#include <cstdint>

#include "component/object/registration_list.h"
#include "component/script/script_binding_table.h"
#include "interfaces/audio/effect_controls.h"
#include "interfaces/script/handler_call.h"
#include "interfaces/script/script_object.h"

namespace vk2 {

class EffectChangeListeners {
 public:
  // Adds RegisterChangeCallback and UnregisterChangeCallback to `script`, with `help` texts of
  // the object's own.
  void AddFunctions(MScriptObject* script, const char16_t* registerHelp,
                    const char16_t* unregisterHelp);

  // As MControlObjectPeer's RegisterCallback: -9 for none, -6 when added twice, -5 when absent.
  int32_t Update(MEffectChangeCallback* callback, bool add);
  // Native listeners in registration order, then the change scripts with `argument` (may be
  // null). Called with no lock of the object held.
  void Notify(MScriptObject* argument);

 private:
  static int32_t RegisterHandler(HandlerCall& call);
  static int32_t UnregisterHandler(HandlerCall& call);

  RegistrationList<MEffectChangeCallback*> callbacks_;
  ScriptBindingTable bindings_;
};

}  // namespace vk2
