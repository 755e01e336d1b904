// What a control's own script methods share: the control they were registered for, and the
// kit's arguments, results and function rows.
#pragma once

#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "interfaces/script/handler_call.h"

namespace vk2::markup {

// The control a method was registered for.
template <class T>
T* ControlOfCall(const HandlerCall& call) {
  return reinterpret_cast<T*>(call.handlerData);
}

}  // namespace vk2::markup
