// The audio device list functions of `players`: the audio system's registered modules by kind,
// and the default endpoint.
#include "component/module/runtime_loader.h"
#include "component/script/script_args.h"
#include "core/script/container_functions.h"
#include "core/script/handler_frame.h"
#include "foundation/util/guid_text.h"
#include "interfaces/audio/audio_module.h"
#include "interfaces/audio/audio_system.h"
#include "interfaces/audio/module_properties.h"
#include "interfaces/audio/stream_reader.h"
#include "interfaces/ids.h"
#include "interfaces/script/script_data_entity.h"

namespace vk2 {
namespace {

// Each value doubles as the handler tag given at registration, and ListHandler uses it to index
// its "No ... found" messages, so the order here must match that array: decoders are filters,
// output devices are endpoints, then streams, then DSPs.
enum class ModuleKind : uintptr_t { kDecoder, kOutputDevice, kStreamReader, kDspFilter };

// A new audio system object is made on each call, and it may be null, so every caller checks it
// before use.
RefPtr<MAudioSystem> NewAudioSystem() {
  return CreateRuntimeObject<MAudioSystem>(kAudioSystemClass, kIID_MAudioSystem);
}

// classId is the id the audio system reports alongside the module; it becomes the factoryID text
// and is what SetDefaultEndpoint is given.
struct ModuleEntry {
  TString name;
  TString description;
  Guid classId;
};

// False when the module lacks MModuleInfo or when either string cannot be read. Because of the
// short-circuit, the description is not read if the name fails, and the entry may be left partly
// filled.
bool ReadModuleInfo(MUnknown* module, ModuleEntry* entry) {
  RefPtr<MModuleInfo> info;
  if (module->QueryInterface(kIID_MModuleInfo, info.PutVoid(), 1, 0) < 0 || !info) return false;
  return info->GetString(u"modulename", &entry->name) >= 0 &&
         info->GetString(u"moduledescription", &entry->description) >= 0;
}

// Every module of the kind that tells its name and description, in the audio system's order.
std::vector<ModuleEntry> ListModules(MAudioSystem* system, ModuleKind kind) {
  std::vector<ModuleEntry> entries;
  // These start null and are passed back to every Next call. Whatever the last call left in them
  // is released once, after the loop.
  MAudioModule* module = nullptr;
  MStreamReader* reader = nullptr;
  Guid classId{};
  for (;;) {
    int32_t r;
    MUnknown* current;
    switch (kind) {
      case ModuleKind::kDecoder:
        r = system->NextDecoder(&module, &classId);
        current = module;
        break;
      case ModuleKind::kOutputDevice:
        r = system->NextOutputDevice(&module, &classId);
        current = module;
        break;
      case ModuleKind::kStreamReader:
        r = system->NextStreamReader(&reader, &classId);
        current = reader;
        break;
      case ModuleKind::kDspFilter:
      // Any tag outside the first three falls to DSP filters.
      default:
        r = system->NextDspFilter(&module, &classId);
        current = module;
        break;
    }
    // The walk ends at the first failing result or null module. A module that only lacks its info
    // is skipped rather than ending the list.
    if (r < 0 || !current) break;
    ModuleEntry entry;
    entry.classId = classId;
    if (ReadModuleInfo(current, &entry)) entries.push_back(entry);
  }
  if (module) module->Release();
  if (reader) reader->Release();
  return entries;
}

// "{...}" without its braces: upper-case hexadecimal groups.
TString FactoryIdText(const Guid& id) {
  TString text = FormatGuidText(id);
  // The length guard keeps a bare "{}" as it is. A 38-character "{8-4-4-4-12}" form becomes Mid(1,
  // 36), the 36 characters inside the braces.
  if (text.Length() > 2 && text[0] == u'{')
    text = text.Mid(1, static_cast<int32_t>(text.Length()) - 2);
  return text;
}

// Takes no arguments. A missing audio system and an empty list both report the same "No ... found"
// message for the tag's kind.
int32_t ListHandler(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  const auto kind = static_cast<ModuleKind>(call.handlerTag);
  RefPtr<MAudioSystem> system = NewAudioSystem();
  std::vector<ModuleEntry> entries;
  if (system) entries = ListModules(system.Get(), kind);
  if (entries.empty()) {
    constexpr const char16_t* kEmpty[] = {u"No filters found", u"No endpoints found",
                                          u"No streams found", u"No DSPs found"};
    return ReportFailure(call, TString(kEmpty[call.handlerTag]));
  }
  // The result array is emptied only once there is something to list, and the items are then
  // appended in the audio system's order.
  if (ScriptDataEntity* result = AsDataEntity(call.result)) result->SetArraySize(0);
  for (const ModuleEntry& entry : entries) {
    RefPtr<MScriptObject> item = NewDataItem();
    // An item that cannot be made is left out, and the remaining modules are still listed.
    if (!item) continue;
    AppendText(item.Get(), u"name", entry.name);
    AppendText(item.Get(), u"description", entry.description);
    AppendText(item.Get(), u"factoryID", FactoryIdText(entry.classId));
    if (ScriptDataEntity* result = AsDataEntity(call.result)) result->Append(item.Get());
  }
  return kHandlerDone;
}

int32_t SelectDefaultEndpoint(HandlerCall& call) {
  TString name;
  // Takes exactly one string, the endpoint's name, compared without regard to case. The first
  // module whose name matches is chosen.
  if (!HasRequiredArgs(call, u"W") || UnpackScriptArgs(call, u"W", &name) < 0) {
    return kHandlerBadArguments;
  }
  RefPtr<MAudioSystem> system = NewAudioSystem();
  if (system) {
    for (const ModuleEntry& entry : ListModules(system.Get(), ModuleKind::kOutputDevice)) {
      if (!entry.name.Equals(name, false)) continue;
      // A failed SetDefaultEndpoint stops the search and ends in the same "Endpoint not found"
      // failure as no match.
      if (system->SetDefaultEndpoint(entry.classId) < 0) break;
      SetResultText(call, TString(u"set"));
      return kHandlerDone;
    }
  }
  return ReportFailure(call, TString(u"Endpoint not found"));
}

int32_t QueryDefaultEndpoint(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  RefPtr<MAudioSystem> system = NewAudioSystem();
  MAudioModule* endpoint = nullptr;
  ModuleEntry entry;
  const bool found = system && system->CreateDefaultEndpoint(&endpoint) >= 0 && endpoint &&
                     ReadModuleInfo(endpoint, &entry);
  // The endpoint is released whether or not its info could be read, since the audio system handed
  // it over once created.
  if (endpoint) endpoint->Release();
  if (!found) return ReportFailure(call, TString(u"Default endpoint is invalid"));
  SetResultText(call, entry.name);
  return kHandlerDone;
}

}  // namespace

void RegisterDeviceListFunctions(MScriptObject* script) {
  auto add = [&](const char16_t* name, const char16_t* help, ScriptHandler handler,
                 ModuleKind kind) {
    // The kind travels as the handler tag. Only ListHandler reads it; the two default-endpoint
    // handlers ignore theirs.
    AddScriptFunction(script, name, help, handler, nullptr, static_cast<uintptr_t>(kind));
  };
  add(u"GetEndpointList", u"Get a list of all available endpoints (audio output devices)",
      &ListHandler, ModuleKind::kOutputDevice);
  add(u"QueryDefaultEndpoint",
      u"Returns the name of the default endpoint (audio output device used by players by "
      u"default)",
      &QueryDefaultEndpoint, ModuleKind::kOutputDevice);
  add(u"SelectDefaultEndpoint",
      u"Specify the name of the default endpoint (audio output device used by players by "
      u"default)",
      &SelectDefaultEndpoint, ModuleKind::kOutputDevice);
  add(u"GetStreamList", u"Get a list of all available streams (audio data input devices)",
      &ListHandler, ModuleKind::kStreamReader);
  add(u"GetFilterList", u"Get a list of all available filters (audio decoding devices)",
      &ListHandler, ModuleKind::kDecoder);
  add(u"GetDSPList", u"Get a list of all available DSPs (audio processing devices)", &ListHandler,
      ModuleKind::kDspFilter);
}

}  // namespace vk2
