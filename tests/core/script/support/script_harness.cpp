/*
 * Runs script texts against a loaded media runtime and reports what they produced. The constructor
 * points the sandbox's environment at a capture file and a data folder, and it copies an
 * executable into that folder. Start then loads the runtime, creates the engine, console and core,
 * registers the `test` object and publishes five core objects as engine globals. The destructor
 * tears these down and releases every reference before unloading the runtime. Run and its wrappers
 * read back a script's value and only the console entries written after a mark taken before the
 * run. Start must succeed before Run, Answer or the wait methods, because those use the engine and
 * console without checking them.
 */
#include "tests/core/script/support/script_harness.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "component/module/runtime_loader.h"
#include "interfaces/ids.h"
#include "interfaces/script/script_data_entity.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// Answers null both for a null object and for one that lacks the data-entity interface, and
// ScriptValueText prints the latter by its uid.
ScriptDataEntity* DataOf(MScriptObject* object) {
  return object
             ? static_cast<ScriptDataEntity*>(object->InternalQueryInterface(kIID_ScriptDataEntity))
             : nullptr;
}

std::vector<std::string> ModuleFiles() {
  return {VK2_TEST_ORU_SO,      VK2_TEST_TESSEL_SO,     VK2_TEST_CORE_SO,
          VK2_TEST_AUDIOSYS_SO, VK2_TEST_GENERICOUT_SO, VK2_TEST_IO_SO,
          VK2_TEST_WAVE_SO,     VK2_TEST_DSOUND_SO,     VK2_TEST_WAVEOUT_SO};
}

}  // namespace

// Recurses into array members, so nested arrays print as nested braces: an array holding 1 and a
// member named b holding 2 gives "{1, b: 2}". A null member prints "<null>" with no name.
std::string ScriptValueText(MScriptObject* value) {
  if (!value) return "<null>";
  ScriptDataEntity* data = DataOf(value);
  if (!data) {
    TString uid;
    value->GetUid(&uid);
    return Utf8(uid);
  }
  if (!data->IsArray()) {
    TString text;
    data->GetValue(&text);
    return Utf8(text);
  }
  std::string out = "{";
  for (uint32_t i = 0; i < data->ArraySize(); ++i) {
    if (i) out += ", ";
    MScriptObject* member = data->GetAt(i);
    TString name;
    if (member) member->GetName(&name);
    if (!name.IsEmpty()) out += Utf8(name) + ": ";
    out += ScriptValueText(member);
  }
  return out + "}";
}

// Members initialize in declaration order, so captureDir_ already exists when CapturePath and the
// data folder are handed to the sandbox.
ScriptHarness::ScriptHarness(const std::string& sound) : sandbox_(ModuleFiles()) {
  sandbox_.Set("VK2_AUDIO_BACKEND", sound);
  sandbox_.Set("VK2_AUDIO_CAPTURE_FILE", CapturePath());
  sandbox_.Set("VK2_NONINTERACTIVE", "1");
  // The desktop side of file associations lands here, beside the sandbox's own config folder.
  sandbox_.Set("XDG_DATA_HOME", captureDir_.Path());
  std::filesystem::create_directories(captureDir_.Path() + "/bin");
  // copy_file throws when the copy cannot be made, so that failure ends construction and never
  // reaches Start.
  std::filesystem::copy_file("/bin/true", ProgramPath());
}

ScriptHarness::~ScriptHarness() {
  // Globals come off the engine first, then published objects drop their links to the core, then
  // the core's objects are removed. Every reference is released before UnloadRuntime.
  if (engine_) {
    for (const std::u16string& name : globals_)
      engine_->RemoveGlobal(TString(name.c_str()));
  }
  for (auto& object : published_) {
    RefPtr<MPlayerHelper> helper;
    // Each interface is queried separately, so a helper is detached and either container kind has
    // its manager detached.
    if (object->QueryInterface(kIID_PlayerHelperScriptObject, helper.PutVoid(), 1, 0) >= 0) {
      helper->Detach();
    }
    RefPtr<MScriptContainer> container;
    // The || stops at the first container interface that answers, and container holds that one.
    if (object->QueryInterface(kIID_PlaylistsScriptContainer, container.PutVoid(), 1, 0) >= 0 ||
        object->QueryInterface(kIID_PlayersScriptContainer, container.PutVoid(), 1, 0) >= 0) {
      container->DetachManager();
    }
  }
  published_.clear();
  if (self_) self_->UnregisterFromEngine(nullptr);
  self_ = nullptr;
  if (core_) core_->RemoveAllObjects();
  core_ = nullptr;
  console_ = nullptr;
  engine_ = nullptr;
  // started_ is set as soon as the runtime loads, so a Start that failed later still unloads it
  // here.
  if (started_) UnloadRuntime();
}

bool ScriptHarness::Start() {
  if (!LoadRuntime()) {
    error_ = "the runtime did not load";
    return false;
  }
  started_ = true;
  engine_ = CreateRuntimeObject<MScriptEngine>(kMmlModuleClass, kIID_MScriptEngine);
  console_ = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
  core_ = CreateRuntimeObject<MCore>(kMediaCoreClass, kIID_MCore);
  if (!engine_ || !console_ || !core_) {
    error_ = "no script engine, console or media core";
    return false;
  }
  // The mark is taken after the three core objects exist but before `test` and the published
  // objects, so Console() includes anything publishing writes.
  consoleStart_ = ConsoleEnd();
  if (RuntimeCreateInstance(kMmlModuleClass, kIID_MScriptMemberRegistry, self_.PutVoid(), nullptr) <
          0 ||
      !self_) {
    error_ = "no script object";
    return false;
  }
  self_->SetName(u"test");
  self_->RegisterWithEngine(nullptr);
  engine_->AddGlobal(self_.Get(), nullptr);
  globals_.push_back(u"test");
  // The && chain stops at the first failure, which leaves error_ naming that object and the later
  // ones unpublished.
  return Publish(kIID_PlaylistsScriptContainer, u"playlists") &&
         Publish(kIID_PlayersScriptContainer, u"players") &&
         Publish(kIID_PlayerHelperScriptObject, u"player") &&
         Publish(kIID_PrefsScriptObject, u"prefs") && Publish(kIID_FilesScriptObject, u"files");
}

// Answers false before Start, or when `test` gives no member registry.
bool ScriptHarness::AddTestFunction(const char16_t* name, ScriptHandler handler, uintptr_t data) {
  auto* registry =
      self_ ? static_cast<MScriptMemberRegistry*>(self_->GetMemberRegistry()) : nullptr;
  return registry &&
         registry->AddFunction(TString(name), TString(u""), true, handler, self_.Get(), data, 0);
}

bool ScriptHarness::Publish(const Guid& id, const char16_t* name) {
  RefPtr<MUnknown> object = CreateRuntimeObject<MUnknown>(kMediaCoreClass, id);
  if (!object) {
    error_ = "the media core class gave no " + Utf8(TString(name));
    return false;
  }
  const bool isContainer = id == kIID_PlaylistsScriptContainer || id == kIID_PlayersScriptContainer;
  RefPtr<MScriptContainer> container;
  if (isContainer && object->QueryInterface(id, container.PutVoid(), 1, 0) >= 0 && container) {
    container->AttachManager(core_.Get());
  }
  RefPtr<MFilesObject> files;
  if (id == kIID_FilesScriptObject &&
      object->QueryInterface(kIID_FilesScriptObject, files.PutVoid(), 1, 0) >= 0 && files) {
    files->CreateProgIdKeys(ProgramPath().c_str());
  }
  RefPtr<MPlayerHelper> helper;
  if (object->QueryInterface(kIID_PlayerHelperScriptObject, helper.PutVoid(), 1, 0) >= 0 &&
      helper) {
    helper->Attach(core_.Get(), nullptr);
  }
  RefPtr<MScriptObject> script;
  object->QueryInterface(kIID_MScriptObject, script.PutVoid(), 1, 0);
  if (!script || !engine_->AddGlobal(script.Get(), nullptr)) {
    error_ = "could not publish " + Utf8(TString(name));
    return false;
  }
  // An object is recorded only after AddGlobal succeeds, so the destructor detaches and removes
  // only what was published.
  published_.push_back(object);
  globals_.push_back(name);
  return true;
}

uint32_t ScriptHarness::ConsoleEnd() {
  uint32_t newest = 0, count = 0;
  if (console_->GetNewest(&newest, &count) < 0) return 0;
  // One past the newest entry, or 0 when the console gives no answer. For example, a newest index
  // of 41 gives 42, and a mark of 42 then collects entries from 42 on.
  return newest + 1;
}

std::string ScriptHarness::ConsoleFrom(uint32_t first) {
  std::string out;
  const uint32_t end = ConsoleEnd();
  for (uint32_t i = first; i < end; ++i) {
    TString text;
    int32_t level = 0;
    if (console_->GetEntry(&text, i, &level) < 0) continue;
    std::string line = Utf8(text);
    // Every entry ends in '\n', which is what Answer splits on.
    if (line.empty() || line.back() != '\n') line += '\n';
    out += line;
  }
  return out;
}

std::string ScriptHarness::Console() {
  return ConsoleFrom(consoleStart_);
}

ScriptOutcome ScriptHarness::Run(const std::string& script) {
  ScriptOutcome outcome;
  const uint32_t mark = ConsoleEnd();
  RefPtr<MScriptObject> result;
  outcome.status = engine_->Run(Utf16(script), result.Put(), self_.Get(), nullptr, nullptr);
  outcome.value = ScriptValueText(result.Get());
  outcome.console = ConsoleFrom(mark);
  return outcome;
}

std::string ScriptHarness::Answer(const std::string& script) {
  const ScriptOutcome outcome = Run(script);
  // Status 0 means the script ran, and any other status sends Answer to the console for the
  // report.
  if (outcome.status == 0) return outcome.value;
  // The failing function's report: "Name: message", before the script's own error report and
  // after any notice the core wrote meanwhile ("Error: ...", "playlist ... added.").
  size_t start = 0;
  while (start < outcome.console.size()) {
    const size_t end = outcome.console.find('\n', start);
    const std::string line = outcome.console.substr(start, end - start);
    // Takes the first line that does not start with "Error" and contains ": ". From "playlist x
    // added.\nfoo: bad index\nError: ...", the answer is "!foo: bad index".
    if (line.rfind("Error", 0) != 0 && line.find(": ") != std::string::npos) return "!" + line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Falls back to the first console line, or "!" alone when the run wrote nothing.
  return "!" + outcome.console.substr(0, outcome.console.find('\n'));
}

bool ScriptHarness::WaitForAnswer(const std::string& script, const std::string& expected,
                                  uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Each poll reruns the whole script every 20 ms, and the deadline is checked only after a
  // mismatch, so a first-try match returns true even with a zero timeout.
  while (Answer(script) != expected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool ScriptHarness::WaitForConsole(const std::string& text, size_t count, uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::string all = Console();
    size_t found = 0;
    // The search resumes one past each hit, so matches may overlap: "aa" is counted twice in
    // "aaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
      ++found;
    if (found >= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ScriptHarness::MakeTone(const std::string& name, double hz, double seconds) {
  const std::string path = files_ / name;
  // Writes 44.1 kHz, two-channel, 16-bit audio, and the frequency is truncated to whole hertz, so
  // 440.9 becomes 440.
  RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
           std::to_string(seconds), "sine", std::to_string(static_cast<int>(hz)), "vol", "0.5"});
  return path;
}

}  // namespace vk2::test
