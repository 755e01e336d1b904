/*
 * Builds the script module's process-wide state on first request and takes it apart at shutdown.
 * Engine() makes, under the module lock and only once, the two shared bases (the data base
 * inherits from the object base) with their builtins, the read-only truth values, the engine and
 * its three global native objects. The atomic slots in gShared let other code read these without
 * the lock. Configure must run before the first Engine() for its console and seed to apply.
 * Shutdown stops the timer, removes the globals, releases the engine, then the bases and truth
 * values, then the per-thread caches.
 */
#include "script/runtime/script_module.h"

#include <atomic>
#include <mutex>

#include "component/script/script_factory.h"
#include "platform/clock.h"
#include "script/lang/frame_pool.h"
#include "script/lang/token_cache.h"
#include "script/module_globals.h"
#include "script/native/console_object.h"
#include "script/native/system_object.h"
#include "script/object/builtins.h"
#include "script/object/plain_script_object.h"
#include "script/object/script_data_object.h"
#include "script/runtime/tessel_factory.h"

namespace vk2 {
namespace {

// The shared objects every run reads many times over: constant-initialised, so reading them
// needs no check that a static was made.
struct SharedObjects {
  // Stored last, with release ordering, in Engine(), so a reader whose acquire load sees a
  // non-null engine also sees the bases and truth values stored before it.
  std::atomic<ScriptEngine*> engine{nullptr};
  std::atomic<MScriptObject*> objectBase{nullptr};
  std::atomic<MScriptObject*> dataBase{nullptr};
  std::atomic<MScriptObject*> trueValue{nullptr};
  std::atomic<MScriptObject*> falseValue{nullptr};
};
constinit SharedObjects gShared;

// Guarded by `lock`; `config` is read only when the engine is made, and the three native objects
// hold the module's own references until Shutdown.
struct ModuleState {
  std::mutex lock;
  ScriptModuleConfig config;
  RefPtr<SystemObject> system;
  RefPtr<MathObject> math;
  RefPtr<ConsoleObject> console;
};

ModuleState& State() {
  // A plain static, so that unloading the module frees it (Shutdown has emptied it by then).
  static ModuleState state;
  return state;
}

// Returns an owned reference, which the gShared slot keeps until Shutdown releases it.
MScriptObject* MakeBase(const char16_t* className, MScriptObject* base) {
  RefPtr<ScriptObject> object = ScriptObject::Make();
  object->SetBase(base);
  object->SetVersion(0x10000);
  object->SetClassName(className);
  return object.Detach();
}

// One instance is shared by every run, so it is made read-only.
MScriptObject* MakeTruth(const char16_t* text) {
  RefPtr<ScriptDataObject> value = ScriptDataObject::MakeText(text);
  value->SetReadOnly(true);
  return value.Detach();
}

uint32_t ClockSeed() {
  // Milliseconds of the system clock, so UIDs differ from run to run.
  return static_cast<uint32_t>(SystemClock().NowMs());
}

// Any of the module's native objects.
template <class Native>
void AddGlobalObject(ScriptEngine* engine, Native* object) {
  // Null objects are skipped, so a missing native object is never registered.
  if (!object) return;
  object->Script()->RegisterWithEngine(engine);
  engine->AddGlobal(static_cast<MBaseObject*>(object), nullptr);
}

template <class Native>
void RemoveGlobalObject(ScriptEngine* engine, Native* object) {
  // The global is removed by the name the object reports, and only then is the object unregistered
  // from the engine.
  if (!object) return;
  TString name;
  object->Script()->GetName(&name);
  engine->RemoveGlobal(name);
  object->Script()->UnregisterFromEngine(engine);
}

}  // namespace

MScriptEngine* ModuleEngine() {
  return gShared.engine.load(std::memory_order_acquire);
}

MScriptObject* SharedObjectBase() {
  return gShared.objectBase.load(std::memory_order_acquire);
}

MScriptObject* SharedDataBase() {
  return gShared.dataBase.load(std::memory_order_acquire);
}

MScriptObject* SharedTrueValue() {
  return gShared.trueValue.load(std::memory_order_acquire);
}

MScriptObject* SharedFalseValue() {
  return gShared.falseValue.load(std::memory_order_acquire);
}

void ScriptModule::Configure(const ScriptModuleConfig& config) {
  ModuleState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.config = config;
  SetScriptLimits(config.limits);
}

ScriptEngine* ScriptModule::ExistingEngine() {
  return gShared.engine.load();
}

ScriptEngine* ScriptModule::Engine() {
  ModuleState& state = State();
  // Lock-free fast path; the second load under the lock stops two racing first callers from each
  // making an engine.
  if (ScriptEngine* engine = gShared.engine.load(std::memory_order_acquire)) return engine;
  std::lock_guard<std::mutex> hold(state.lock);
  if (ScriptEngine* engine = gShared.engine.load()) return engine;

  // Inside this module objects are made by its own constructors.
  SetScriptInstanceCreator(&CreateModuleInstance);
  // The shared bases come first, so every object made afterwards (the truth values and the
  // engine's global root among them) starts with its base.
  MScriptObject* objectBase = MakeBase(u"ScriptObject base", nullptr);
  gShared.objectBase.store(objectBase);
  MScriptObject* dataBase = MakeBase(u"ScriptDataEntity base", objectBase);
  gShared.dataBase.store(dataBase);
  AddObjectBuiltins(static_cast<MScriptMemberRegistry*>(objectBase->GetMemberRegistry()));
  AddDataBuiltins(static_cast<MScriptMemberRegistry*>(dataBase->GetMemberRegistry()));
  gShared.trueValue.store(MakeTruth(u"1"));
  gShared.falseValue.store(MakeTruth(u"0"));

  const ScriptModuleConfig& config = state.config;
  std::shared_ptr<ScriptConsole> console =
      config.makeConsole ? config.makeConsole() : config.console;
  RefPtr<ScriptEngine> engine =
      ScriptEngine::Make(console, config.uidSeed ? config.uidSeed : ClockSeed());
  gShared.engine.store(engine.Get(), std::memory_order_release);

  state.system = SystemObject::Make(engine.Get(), config.timerWorker);
  AddGlobalObject(engine.Get(), state.system.Get());
  state.math = MathObject::Make();
  AddGlobalObject(engine.Get(), state.math.Get());
  state.console = ConsoleObject::Make(console);
  AddGlobalObject(engine.Get(), state.console.Get());
  // The reference from Make becomes the one gShared holds; Shutdown's Release drops it, so callers
  // get no reference.
  return engine.Detach();
}

TimerObject* ScriptModule::Timer() {
  ModuleState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.system ? state.system->Timer() : nullptr;
}

void ScriptModule::Shutdown() {
  ModuleState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  ScriptEngine* engine = gShared.engine.load();
  // With no engine made, Shutdown does nothing, so calling it twice is harmless.
  if (!engine) return;
  // No timer script may run while the objects are taken apart.
  if (state.system && state.system->Timer()) state.system->Timer()->Stop();
  RemoveGlobalObject(engine, state.console.Get());
  RemoveGlobalObject(engine, state.system.Get());
  RemoveGlobalObject(engine, state.math.Get());
  state.console = nullptr;
  state.system = nullptr;
  state.math = nullptr;
  engine->ReleaseAllObjects();
  // The slot is emptied before the release, so ModuleEngine() stops handing out the engine first.
  gShared.engine.store(nullptr);
  engine->Release();
  // Each base's children, the builtins among them, are removed before the reference MakeBase
  // handed out is dropped.
  for (auto* slot : {&gShared.objectBase, &gShared.dataBase}) {
    if (MScriptObject* base = slot->exchange(nullptr)) {
      static_cast<MScriptMemberRegistry*>(base->GetMemberRegistry())->RemoveAllChildren();
      base->Release();
    }
  }
  for (auto* slot : {&gShared.trueValue, &gShared.falseValue}) {
    if (MScriptObject* value = slot->exchange(nullptr)) value->Release();
  }
  ClearTokenCache();
  ReleaseThreadCallFrames();
  ReleaseThreadValueBlocks();
  // Undoes the creator set in Engine(), which sets it again if the engine is made anew.
  SetScriptInstanceCreator(nullptr);
}

}  // namespace vk2
