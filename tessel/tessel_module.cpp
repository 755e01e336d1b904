// tessel: the script and markup module. Its class table, and the module-wide state made at the
// first use of the script engine and taken apart at the last detach.
#include <array>
#include <cstddef>
#include <utility>

#include "component/module/module_glue.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "markup/controls/widget_kinds.h"
#include "markup/controls/widget_type.h"
#include "markup/module/markup_factory.h"
#include "script/runtime/runtime_console.h"
#include "script/runtime/script_module.h"
#include "script/runtime/tessel_factory.h"

namespace {

using vk2::Guid;
using vk2::MUnknown;

int32_t CreateMain(const Guid& iid, void** out, MUnknown* outer) {
  if (!out) return vk2::kErrOutOfMemory;
  // The markup classes; the loader needs the script engine made first.
  if (iid == vk2::kIID_MInterfaceLoader) vk2::ScriptModule::Engine();
  int32_t result = 0;
  if (vk2::markup::CreateMarkupInstance(iid, out, &result)) return result;
  return vk2::CreateModuleInstance(iid, outer, out);
}

// The class object's CreateInstance of the widget kind at `kIndex` of the kind table.
template <size_t kIndex>
int32_t CreateWidgetType(const Guid& iid, void** out, MUnknown* /*outer*/) {
  return vk2::markup::CreateWidgetTypeInstance(*vk2::markup::WidgetKinds()[kIndex].classId, iid,
                                               out);
}

template <size_t... kIndex>
std::array<vk2::ModuleClass, 1 + sizeof...(kIndex)> ClassTable(std::index_sequence<kIndex...>) {
  return {{{vk2::kMmlModuleClass, u"DUV", &CreateMain},
           {*vk2::markup::WidgetKinds()[kIndex].classId, nullptr, &CreateWidgetType<kIndex>}...}};
}

// Registered in this order: the main class, then the widget kinds in their table's order; only
// the main class carries a name.
const auto kClasses = ClassTable(std::make_index_sequence<vk2::markup::kWidgetKindCount>());

bool OnFirstAttach() {
  vk2::ScriptModuleConfig config;
  config.makeConsole = &vk2::MakeRuntimeConsole;
  vk2::ScriptModule::Configure(config);
  return true;
}

// The timer thread is joined first, then the global objects, the engine and the shared bases
// go (ScriptModule::Shutdown keeps that order).
void OnLastDetach() {
  vk2::ScriptModule::Shutdown();
}

const vk2::ModuleDefinition kModule{kClasses, {}, &OnFirstAttach, &OnLastDetach};

}  // namespace

VK2_MODULE_ENTRY_POINTS(kModule)
