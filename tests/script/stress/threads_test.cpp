// Two threads run scripts over the same objects while a third changes the object tree and a
// timer worker fires; every script sees whole values and the counts add up.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "component/script/script_binding_table.h"
#include "script/object/plain_script_object.h"
#include "script/object/script_data_object.h"
#include "tests/script/script_fixture.h"

namespace vk2::test {
namespace {

TEST(ScriptThreadsTest, ScriptsOnSharedObjectsFromSeveralThreads) {
  auto console = std::make_shared<RecordingConsole>();
  ScriptModuleConfig config;
  config.console = console;
  config.timerWorker = true;
  ScriptModule::Configure(config);
  ScriptEngine* engine = ScriptModule::Engine();
  RefPtr<ScriptObject> shared = ScriptObject::Make();
  shared->SetName(u"shared");
  shared->RegisterWithEngine(nullptr);
  engine->AddGlobal(static_cast<MScriptMemberRegistry*>(shared.Get()), nullptr);
  // `bump` holds script text, which each worker then calls as `::shared.bump()`. Each call adds
  // one to `n` and appends "x" to `text`.
  ASSERT_EQ(engine->Run(u"::shared.n = 0; ::shared.text = \"\"; ::shared.list = {0};"
                        u"::shared.bump = \"::shared.n++; ::shared.text |= \\\"x\\\";\";",
                        nullptr, nullptr, nullptr, nullptr),
            0);
  // The timer has a 1 ms interval and runs with `shared` as this. With the timer worker on, its
  // script keeps firing while the two workers run.
  ASSERT_EQ(engine->Run(u"::system.timer.SetTimer(\"t\", 1, \"::shared.ticks = 1;\");", nullptr,
                        shared.Get(), nullptr, nullptr),
            0);
  constexpr int kRuns = 300;
  std::atomic<int> failures{0};
  // Each of the two workers makes 300 runs. The list grows by one element per run and is reset to
  // {0} once it passes 50, so it is replaced again and again from both threads.
  auto worker = [&] {
    for (int i = 0; i < kRuns; ++i) {
      RefPtr<MScriptObject> result;
      int32_t status = engine->Run(
          u"::shared.bump(); ::shared.list = ::shared.list | {1};"
          u"$size = ::shared.list.ArraySize();"
          u"if ($size > 50) { ::shared.list = {0}; } return ($size);",
          result.Put(), nullptr, nullptr, nullptr);
      if (status != 0) ++failures;
    }
  };
  std::atomic<bool> stop{false};
  // Another module's thread changes children of the shared object, without the interpreter.
  std::thread tree([&] {
    while (!stop.load()) {
      RefPtr<ScriptObject> child = ScriptObject::Make();
      child->SetName(u"child");
      shared->AddChild(child.Get());
      shared->RemoveChildByName(u"child");
    }
  });
  std::thread a(worker);
  std::thread b(worker);
  a.join();
  b.join();
  // `stop` is set only after both workers have joined, so the tree changes overlap the whole
  // scripted run.
  stop = true;
  tree.join();
  EXPECT_EQ(failures.load(), 0) << console->All();
  RefPtr<MScriptObject> result;
  ASSERT_EQ(engine->Run(u"return ({::shared.n, ::shared.text.IsScalar()});", result.Put(), nullptr,
                        nullptr, nullptr),
            0);
  // `n` must be exactly 2 × 300 = 600, so no two bumps lost an increment, and `text` must still
  // read as one scalar.
  EXPECT_EQ(Canonical(result.Get()), "{600, true}");
  // Teardown order: the global is removed, then the object is unregistered, then the module shuts
  // down. Configuring with an empty config leaves the module at its defaults for later tests.
  engine->RemoveGlobal(u"shared");
  shared->UnregisterFromEngine(nullptr);
  ScriptModule::Shutdown();
  ScriptModule::Configure(ScriptModuleConfig{});
}

TEST(ScriptThreadsTest, BindingsFiredFromAnotherThreadRunUnderTheInterpreterLock) {
  auto console = std::make_shared<RecordingConsole>();
  ScriptModuleConfig config;
  config.console = console;
  // With no timer worker, only the event thread and this thread run scripts on the engine.
  config.timerWorker = false;
  ScriptModule::Configure(config);
  ScriptEngine* engine = ScriptModule::Engine();
  RefPtr<ScriptObject> target = ScriptObject::Make();
  target->SetName(u"target");
  target->RegisterWithEngine(nullptr);
  TString uid;
  target->GetUid(&uid);
  ASSERT_EQ(engine->Run(u"count = 0;", nullptr, target.Get(), nullptr, nullptr), 0);
  ScriptBindingTable table;
  // Passing true adds the binding: key "Tick" is bound to the target's uid with `count++;` as the
  // script.
  table.Update(u"Tick", uid, u"count++;", true, engine);
  // The 200 fires with no argument race the 200 scripts below on the same object. A total below
  // 200 would show a binding increment lost between a read and a write.
  std::thread events([&] {
    for (int i = 0; i < 200; ++i)
      table.Fire(u"Tick", nullptr);
  });
  for (int i = 0; i < 200; ++i) {
    // This reads and rewrites `count` without changing it, so it can only clash with a binding
    // that runs at the same time.
    engine->Run(u"count = count + 0;", nullptr, target.Get(), nullptr, nullptr);
  }
  events.join();
  RefPtr<MScriptObject> result;
  ASSERT_EQ(engine->Run(u"return (count);", result.Put(), target.Get(), nullptr, nullptr), 0);
  EXPECT_EQ(Canonical(result.Get()), "200");
  // The bindings are cleared before the target goes, so nothing refers to it while it is
  // unregistered.
  table.Clear();
  target->UnregisterFromEngine(nullptr);
  ScriptModule::Shutdown();
  ScriptModule::Configure(ScriptModuleConfig{});
}

}  // namespace
}  // namespace vk2::test
