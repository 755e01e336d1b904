// What every `velkora` function handler shares: its services from the call, failure reports
// under the function's name, and script objects named by path.
#pragma once

#include <cstdint>
#include <type_traits>

#include "component/script/script_args.h"
#include "component/script/script_errors.h"
#include "component/script/script_report.h"
#include "foundation/util/ref_ptr.h"
#include "gui/script_functions/gui_script_services.h"
#include "interfaces/script/handler_call.h"

namespace vk2::gui {

inline GuiScriptServices& Services(const HandlerCall& call) {
  return *reinterpret_cast<GuiScriptServices*>(call.handlerData);
}

// The object a script path (":velkora.playlists.default") or UID text names, or null.
RefPtr<MScriptObject> FindScriptObject(HandlerCall& call, const TString& path);

}  // namespace vk2::gui
