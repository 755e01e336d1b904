// The bounds on a whole run: its steps, its time under the interpreter lock, and the memory
// all values hold together. A run past any of them ends with its error and frees the lock.
#include <malloc.h>

#include <chrono>
#include <future>
#include <string>

#include "interfaces/script/handler_call.h"
#include "platform/clock.h"
#include "script/engine/interpreter_lock.h"
#include "script/engine/run_limits.h"
#include "script/engine/value_memory.h"
#include "script/object/plain_script_object.h"
#include "script/object/script_data_object.h"
#include "tests/script/script_fixture.h"

// gcc names AddressSanitizer with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VK2_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK2_ASAN 1
#endif
#endif
#ifdef VK2_ASAN
// The sanitizer's count of the bytes handed out (its headers do not ship with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#define VK2_ASAN 0
#endif

namespace vk2::test {
namespace {

// What the allocator has handed out and not taken back, in bytes.
int64_t HeapInUse() {
#if VK2_ASAN
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  // Large blocks are mapped on their own and counted apart from the arenas: both are held.
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

ScriptLimits Limits(uint64_t steps, uint32_t ms, uint64_t valueBytes) {
  ScriptLimits limits;
  limits.maxStepsPerRun = steps;
  limits.maxRunMs = ms;
  limits.maxValueBytes = valueBytes;
  return limits;
}

TEST_F(ScriptTest, StepBoundEndsARunAndIsSharedByTheRunsItMakes) {
  SetScriptLimits(Limits(1000, 0, 0));
  struct Case {
    const char* script;
    const char* error;  // null: the script must succeed
  } cases[] = {
      {"while (1) { }", "Script took too many steps"},
      {"for ($i in 1 to 1000) { }", nullptr},
      {"for ($i in 1 to 1001) { }", "Script took too many steps"},
      {"foreach ($x in {1, 2}) { for ($i in 1 to 499) { } }", nullptr},
      {"$a = {1}; foreach ($x in $a) { $a |= {1}; }", "Script took too many steps"},
      // Each call alone is far below the bound; together with their caller they pass it.
      {"f = \"for ($i in 1 to 10) { }\"; for ($j in 1 to 90) { f(); }",
       "Script took too many steps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    if (c.error) {
      EXPECT_EQ(FirstError(c.script, MakeObject("o").Get()), c.error);
    } else {
      // Twice: every top-level run starts with the whole budget.
      EXPECT_EQ(Run(c.script, nullptr), 0) << console_->All();
      EXPECT_EQ(Run(c.script, nullptr), 0) << console_->All();
    }
  }
}

// Moves the test's clock by 100 ms on every call, with the interpreter lock held or given up.
struct ClockStep {
  FakeClock* clock;
  bool releasesLock;
};

int32_t StepClock(HandlerCall& call) {
  auto* step = reinterpret_cast<ClockStep*>(call.handlerData);
  if (step->releasesLock) {
    InterpreterUnlockScope unlocked;
    step->clock->Advance(100);
  } else {
    step->clock->Advance(100);
  }
  return 0;
}

TEST_F(ScriptTest, TimeBoundCountsOnlyTimeSpentHoldingTheLock) {
  SetScriptLimits(Limits(0, 1000, 0));
  ClockStep busy{&clock_, false};
  ClockStep waits{&clock_, true};
  RefPtr<ScriptObject> self = ScriptObject::Make();
  self->SetName(u"self");
  ASSERT_TRUE(self->AddFunction(u"busy", u"", false, StepClock, self.Get(),
                                reinterpret_cast<uintptr_t>(&busy), 0));
  ASSERT_TRUE(self->AddFunction(u"waits", u"", false, StepClock, self.Get(),
                                reinterpret_cast<uintptr_t>(&waits), 0));
  ASSERT_TRUE(self->RegisterWithEngine(nullptr));
  EXPECT_EQ(FirstError("while (1) { busy(); }", self.Get()), "Script ran too long");
  // Five minutes with the lock given up, which other scripts could use meanwhile.
  EXPECT_EQ(Run("for ($i in 1 to 3000) { waits(); }", self.Get()), 0) << console_->All();
  self->UnregisterFromEngine(nullptr);
}

// A runaway loop holds the interpreter only until it has run for the yield bound: from then on
// a script waiting for the lock goes first, and the loop still ends with its error at the run
// bound (the time it spent without the lock not counted).
TEST_F(ScriptTest, RunawayLoopLetsWaitingScriptsGoFirstAndEndsWithItsError) {
  ScriptLimits limits = Limits(0, 5000, 0);
  limits.yieldAfterMs = 100;
  SetScriptLimits(limits);
  RefPtr<MScriptObject> self = MakeObject("looper");
  auto runaway = std::async(std::launch::async, [&] {
    return Run("::console.write(\"looping\"); while (1) { }", self.Get());
  });
  auto sawLine = [&](const std::string& text) {
    return console_->All().find(text) != std::string::npos;
  };
  // Real time only as a way out should the loop never start.
  for (int i = 0; i < 2000 && !sawLine("looping"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(sawLine("looping"));
  std::string value;
  auto second =
      std::async(std::launch::async, [&] { return Run("return (6 * 7);", nullptr, &value); });
  // Below the yield bound the loop keeps the interpreter.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  clock_.Advance(100);
  ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the waiting script stayed behind the runaway loop";
  EXPECT_EQ(second.get(), 0);
  EXPECT_EQ(value, "42");
  EXPECT_EQ(runaway.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // The loop goes on to its run bound. Time moves on until it gets there; moved while the loop
  // waited to take the lock back, it does not count, hence the steps.
  for (int i = 0;
       i < 400 && runaway.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready;
       ++i) {
    clock_.Advance(100);
  }
  if (runaway.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    SetScriptStepLimit(1);  // ends the loop, so the test fails instead of hanging
    FAIL() << "the runaway loop did not end";
  }
  EXPECT_EQ(runaway.get(), -9);
  std::string all = console_->All();
  EXPECT_NE(all.find("\tScript ran too long\nError occured in:"), std::string::npos) << all;
}

// With yielding off, a runaway loop keeps the interpreter until its run bound ends it.
TEST_F(ScriptTest, WithoutYieldingARunawayLoopHoldsTheInterpreterToItsBound) {
  ScriptLimits limits = Limits(0, 5000, 0);
  limits.yieldAfterMs = 0;
  SetScriptLimits(limits);
  RefPtr<MScriptObject> self = MakeObject("looper");
  auto runaway = std::async(std::launch::async, [&] {
    return Run("::console.write(\"looping\"); while (1) { }", self.Get());
  });
  for (int i = 0; i < 2000 && console_->All().find("looping") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string value;
  auto second =
      std::async(std::launch::async, [&] { return Run("return (6 * 7);", nullptr, &value); });
  clock_.Advance(4000);
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  clock_.Advance(1000);
  if (runaway.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    SetScriptStepLimit(1);
    FAIL() << "the runaway loop did not end";
  }
  EXPECT_EQ(runaway.get(), -9);
  EXPECT_EQ(second.get(), 0);
  EXPECT_EQ(value, "42");
}

TEST_F(ScriptTest, ValuesTogetherStopAtTheirMemoryBound) {
  constexpr uint64_t kBound = 1 << 20;
  SetScriptLimits(Limits(0, 0, kBound));
  const char* scripts[] = {
      "$s = \"0123456789\"; while (1) { $s |= $s; }",
      "$s = \"0123456789\"; while (1) { $s = $s | $s; }",
      "$a = \"\"; while (1) { $a |= {\"0123456789\"}; }",
      "$row = {1, 2, 3, 4, 5, 6, 7, 8}; $a = \"\"; while (1) { $a |= {$row}; }",
      "$a = {1}; while (1) { $a = $a | {$a}; }",
      "$a = {1}; while (1) { $a = $a | $a; }",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    int64_t before = ValueMemoryInUse();
    EXPECT_EQ(FirstError(script), "Script values took too much memory");
    // What the run made went with it, and the next script runs.
    EXPECT_LT(ValueMemoryInUse() - before, 64 * 1024);
    EXPECT_EQ(Value("return (1 + 1);"), "2");
  }
}

// One operation that grows a value far past the bound stops as it passes it, not at the run's
// next step once the value has been made whole: the last statement below takes no further step,
// and each doubling in a loop would otherwise reach twice the bound before its check. The array
// is built below the bound first (four items per slot at most: the array, its doubled copy and
// their member slots), and the statement that passes it copies eight times as much.
TEST_F(ScriptTest, AValueGrowingPastTheBoundInOneOperationStopsThere) {
  constexpr uint64_t kBound = 1 << 20;
  SetScriptLimits(Limits(0, 0, kBound));
  const uint64_t itemBytes = sizeof(ScriptDataObject) + sizeof(void*);
  int doublings = 0;
  while ((uint64_t{4} << (doublings + 1)) * itemBytes < kBound)
    ++doublings;
  const std::string build =
      "$a = {1}; for ($i in 1 to " + std::to_string(doublings) + ") { $a = $a | $a; } ";
  struct Case {
    const char* last;
  } cases[] = {
      {"$b = $a | $a | $a | $a | $a | $a | $a | $a;"},
      {"$b = {$a, $a, $a, $a, $a, $a, $a, $a};"},
      {"$b = $a; $b |= $a; $b |= $a; $b |= $a; $b |= $a; $b |= $a; $b |= $a; $b |= $a;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    // Built alone, the array stays below the bound.
    EXPECT_EQ(Value(build + "return (1);"), "1") << console_->All();
    const int64_t before = ValueMemoryInUse();
    EXPECT_EQ(FirstError(build + c.last), "Script values took too much memory");
    EXPECT_LT(ValueMemoryInUse() - before, 64 * 1024);
  }
}

// One array grown without end, step by step or in doublings, stops close above the bound: the
// values never hold more than the bound and what one thread gathers before it counts.
TEST_F(ScriptTest, AGrowingArrayStopsWithinAMarginOfTheMemoryBound) {
  constexpr uint64_t kBound = 16 << 20;
  constexpr int64_t kMargin = 2 * kValueMemorySlack + (kBound >> 6);
  SetScriptLimits(Limits(0, 0, kBound));
  const char* scripts[] = {
      "$a = \"\"; while (1) { $a |= {1}; }",
      "$a = \"\"; $i = 0; while (1) { $a |= {$i, \"x\"}; $i = $i + 1; }",
      "$row = {1, 2, 3, 4, 5, 6, 7, 8}; $a = \"\"; while (1) { $a |= $row; }",
      "$a = {1}; while (1) { $a = $a | $a; }",
      "$a = {\"0123456789\"}; while (1) { $a = $a | {$a}; }",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const int64_t before = ValueMemoryInUse();
    ExchangeValueMemoryPeak();
    EXPECT_EQ(FirstError(script), "Script values took too much memory");
    const int64_t peak = ExchangeValueMemoryPeak();
    EXPECT_GT(peak, static_cast<int64_t>(kBound) - 2 * kValueMemorySlack);
    EXPECT_LT(peak, static_cast<int64_t>(kBound) + kMargin);
    EXPECT_LT(ValueMemoryInUse() - before, 64 * 1024);
  }
}

// The heap the values take, as the allocator counts what it hands out, stays within a small
// factor of what they charge: the bound holds for the memory a process really uses. What the
// values hold is what the heap gives back when they go, so that nothing else the process
// allocated meanwhile is counted against them. The charge counts the bytes the values ask for;
// the C library's allocator adds a header to each block and rounds it up, about a quarter more
// for these small items, so the factor allows half as much again.
TEST_F(ScriptTest, ValueMemoryChargesWhatTheHeapHolds) {
  ReleaseThreadValueBlocks();
  constexpr int kItems = 200'000;
  const int64_t chargedBefore = ValueMemoryInUse();
  int64_t heapWith = 0;
  int64_t charged = 0;
  {
    RefPtr<ScriptDataObject> array = ScriptDataObject::Make();
    for (int i = 0; i < kItems; ++i) {
      RefPtr<ScriptDataObject> item = ScriptDataObject::MakeText(i % 2 ? u"x" : u"0123456789");
      ASSERT_TRUE(array->Append(item.Get()));
    }
    heapWith = HeapInUse();
    charged = ValueMemoryInUse() - chargedBefore;
  }
  ReleaseThreadValueBlocks();
  const int64_t heap = heapWith - HeapInUse();
  RecordProperty("heap_bytes", std::to_string(heap));
  RecordProperty("charged_bytes", std::to_string(charged));
  EXPECT_GT(charged, int64_t{kItems} * static_cast<int64_t>(sizeof(ScriptDataObject)));
  EXPECT_GT(heap, charged / 2) << heap << " given back by the heap, " << charged << " charged";
  EXPECT_LT(heap, charged + charged / 2)
      << heap << " given back by the heap, " << charged << " charged";
}

// Time spent making values counts against the run as it passes, not only at the steps that
// look at the clock: each pass below copies a large array, and a thousand passes between two
// looks would take the run far past its bound. Timed on the run bound's own clock, the real
// one here; the bound on the overrun is generous, a loaded machine's pause included.
TEST_F(ScriptTest, TimeBoundHoldsWhileEveryStepGrowsTheValues) {
  ScopedClock real(SystemClock());
  constexpr uint32_t kRunMs = 200;
  constexpr uint64_t kOverrunMs = 5000;
  SetScriptLimits(Limits(0, kRunMs, 0));
  const std::string big = "$big = {1}; for ($i in 1 to 16) { $big = $big | $big; } ";
  const std::string scripts[] = {
      big + "while (1) { $b = $big | $big; }",
      big + "while (1) { $b = {$big}; }",
      big + "$b = \"\"; while (1) { $b |= $big; $b = \"\"; }",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    const uint64_t start = SystemClock().NowMs();
    EXPECT_EQ(FirstError(script), "Script ran too long");
    const uint64_t took = SystemClock().NowMs() - start;
    EXPECT_GE(took, kRunMs);
    EXPECT_LT(took, kRunMs + kOverrunMs);
  }
}

TEST_F(ScriptTest, ValueMemoryFollowsEveryChangeAndComesBackToItsStart) {
  // Freed items wait in a per-thread cache and count until it lets them go.
  ReleaseThreadValueBlocks();
  const int64_t start = ValueMemoryInUse();
  {
    TString thousand;
    for (int i = 0; i < 100; ++i)
      thousand.Append(u"0123456789");
    RefPtr<ScriptDataObject> text = ScriptDataObject::MakeText(thousand);
    EXPECT_GE(ValueMemoryInUse() - start, 2000);
    int64_t before = ValueMemoryInUse();
    ASSERT_TRUE(text->AppendText(text->Text()));
    EXPECT_GE(ValueMemoryInUse() - before, 2000);

    RefPtr<ScriptDataObject> array = ScriptDataObject::Make();
    before = ValueMemoryInUse();
    ASSERT_TRUE(array->SetArraySize(1000));
    EXPECT_GE(ValueMemoryInUse() - before, 1000 * static_cast<int64_t>(sizeof(void*)));
    ASSERT_TRUE(array->Append(text.Get()));
    RefPtr<ScriptDataObject> copy = ScriptDataObject::Make();
    before = ValueMemoryInUse();
    ASSERT_TRUE(copy->Assign(array.Get(), false));
    EXPECT_GE(ValueMemoryInUse() - before, 1000 * static_cast<int64_t>(sizeof(void*)));
    copy->SetNumber(2.5);
    text->SetTextKnown(u"1", true, 1);
    ASSERT_TRUE(array->SetArraySize(3));
    ASSERT_NE(array->GetMemberOrCreate(u"named", true), nullptr);
    ASSERT_NE(array->AppendNew(), nullptr);
  }
  ReleaseThreadValueBlocks();
  EXPECT_EQ(ValueMemoryInUse(), start);
}

}  // namespace
}  // namespace vk2::test
