// Merging of commands still waiting in the queue when the player thread takes the next one.
#include <deque>
#include <optional>
#include <vector>

#include "core/player/player_command_queue.h"

namespace vk2 {
namespace {

// A seek in the current item is built as GoToItem with target 0 and a position. Records that carry
// no position keep the default of -1.0.
PlayerCommand Cmd(uint32_t kind, uintptr_t target = 0, double position = -1.0) {
  PlayerCommand c;
  c.command = kind;
  c.target = target;
  c.position = position;
  return c;
}

// Each case gives the queued records, the command, target and steps expected of the survivor, how
// many records fold into it, and how many stay queued.
struct MergeCase {
  const char* name;
  std::vector<PlayerCommand> queued;
  // The survivor.
  uint32_t command;
  uintptr_t target;
  int32_t steps;
  size_t merged;
  size_t left;  // records left in the queue
};

class CommandMergeTest : public ::testing::TestWithParam<MergeCase> {};

// TakeMerged takes the front record as the survivor, folds the mergeable records that follow it
// into the survivor, and leaves the rest in the queue. The waiters here are null.
TEST_P(CommandMergeTest, MergesWaitingRecords) {
  const MergeCase& c = GetParam();
  std::deque<QueuedCommand> queue;
  for (auto& record : c.queued)
    queue.push_back(QueuedCommand{record, nullptr});
  CommandBatch batch = TakeMerged(queue);
  EXPECT_EQ(batch.survivor.record.command, c.command);
  EXPECT_EQ(batch.survivor.record.target, c.target);
  EXPECT_EQ(batch.survivor.record.steps, c.steps);
  EXPECT_EQ(batch.merged.size(), c.merged);
  EXPECT_EQ(queue.size(), c.left);
}

// Traces: five Nexts give GoToItem with steps 5 and four merged. Next, Next, Previous give +1+1-1
// = 1. Previous then Next give 0, yet still become GoToItem. In Next, GoToItem 7, Next, the jump
// resets to target 7 and the final Next adds 1. A Play, a seek, a Stop or a second SetPlaylist
// ends the run, and those records stay queued.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandMergeTest,
    ::testing::Values(MergeCase{"LoneNextStaysNext", {Cmd(kCommandNext)}, kCommandNext, 0, 0, 0, 0},
                      MergeCase{"FiveNextsAreOneMoveByFive",
                                {Cmd(kCommandNext), Cmd(kCommandNext), Cmd(kCommandNext),
                                 Cmd(kCommandNext), Cmd(kCommandNext)},
                                kCommandGoToItem,
                                0,
                                5,
                                4,
                                0},
                      MergeCase{"NextNextPreviousIsOne",
                                {Cmd(kCommandNext), Cmd(kCommandNext), Cmd(kCommandPrevious)},
                                kCommandGoToItem,
                                0,
                                1,
                                2,
                                0},
                      MergeCase{"PreviousThenNextCancelOut",
                                {Cmd(kCommandPrevious), Cmd(kCommandNext)},
                                kCommandGoToItem,
                                0,
                                0,
                                1,
                                0},
                      MergeCase{"JumpReplacesSteps",
                                {Cmd(kCommandNext), Cmd(kCommandGoToItem, 7), Cmd(kCommandNext)},
                                kCommandGoToItem,
                                7,
                                1,
                                2,
                                0},
                      MergeCase{"IndexJumpReplacesSteps",
                                {Cmd(kCommandNext), Cmd(kCommandGoToIndex, 3)},
                                kCommandGoToIndex,
                                3,
                                0,
                                1,
                                0},
                      MergeCase{"PlayEndsTheRun",
                                {Cmd(kCommandNext), Cmd(kCommandPlay), Cmd(kCommandNext)},
                                kCommandNext,
                                0,
                                0,
                                0,
                                2},
                      MergeCase{"StepsDoNotSwallowSeeksInTheItem",
                                {Cmd(kCommandNext), Cmd(kCommandGoToItem, 0, 10.0)},
                                kCommandNext,
                                0,
                                0,
                                0,
                                1},
                      MergeCase{"LastSeekInTheItemWins",
                                {Cmd(kCommandGoToItem, 0, 10.0), Cmd(kCommandGoToItem, 0, 20.0),
                                 Cmd(kCommandGoToItem, 0, 30.0), Cmd(kCommandStop)},
                                kCommandGoToItem,
                                0,
                                0,
                                2,
                                1},
                      MergeCase{"PlaylistChangesAreNeverMerged",
                                {Cmd(kCommandSetPlaylist, 1), Cmd(kCommandSetPlaylist, 2)},
                                kCommandSetPlaylist,
                                1,
                                0,
                                0,
                                1}),
    [](const auto& info) { return info.param.name; });

// The survivor keeps the last seek's position of 30.0. Since the survivor itself has a position,
// nothing held needs clearing.
TEST(CommandMerge, SeekSurvivorKeepsItsPositionAndMergedOnesClearNone) {
  std::deque<QueuedCommand> queue;
  queue.push_back({Cmd(kCommandGoToItem, 0, 10.0), nullptr});
  queue.push_back({Cmd(kCommandGoToItem, 0, 30.0), nullptr});
  CommandBatch batch = TakeMerged(queue);
  EXPECT_EQ(batch.survivor.record.position, 30.0);
  EXPECT_FALSE(batch.clearHeldPosition);
}

// The later jump to item 9 carries no position, so it replaces the merged GoToIndex and its 42.0.
// clearHeldPosition is set so the position that seek showed is cleared.
TEST(CommandMerge, AJumpWithoutPositionClearsThePositionAMergedSeekShowed) {
  std::deque<QueuedCommand> queue;
  queue.push_back({Cmd(kCommandGoToIndex, 1, 42.0), nullptr});
  queue.push_back({Cmd(kCommandGoToItem, 9), nullptr});
  CommandBatch batch = TakeMerged(queue);
  EXPECT_EQ(batch.survivor.record.target, 9u);
  EXPECT_TRUE(batch.clearHeldPosition);
}

TEST(CommandMerge, MergedWaitersHearTheSurvivorsFailureOrThatTheyWereMerged) {
  for (int32_t survivorResult : {0, -42}) {
    std::deque<QueuedCommand> queue;
    // The front record has no waiter and becomes the survivor. The two waiting records are merged
    // into it.
    auto first = std::make_shared<PlayerCompletion>();
    auto second = std::make_shared<PlayerCompletion>();
    queue.push_back({Cmd(kCommandNext), nullptr});
    queue.push_back({Cmd(kCommandNext), first});
    queue.push_back({Cmd(kCommandNext), second});
    CommandBatch batch = TakeMerged(queue);
    // CompleteMerged sets every merged completion before returning, so Wait(0) can read the result
    // at once. A negative survivor result is passed on as is; otherwise each waiter gets
    // kPlayerCommandMerged.
    CompleteMerged(batch, survivorResult);
    const int32_t expected = survivorResult < 0 ? survivorResult : kPlayerCommandMerged;
    EXPECT_EQ(first->Wait(0), expected);
    EXPECT_EQ(second->Wait(0), expected);
  }
}

TEST(CommandQueue, StopHandsBackWhatWasQueuedAndRefusesMore) {
  PlayerCommandQueue queue;
  ASSERT_TRUE(queue.Push({Cmd(kCommandPlay), nullptr}));
  ASSERT_TRUE(queue.Push({Cmd(kCommandStop), nullptr}));
  // Stop hands back every queued record in push order. After that, Push is refused and Take
  // returns nothing.
  auto left = queue.Stop();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1].record.command, kCommandStop);
  EXPECT_FALSE(queue.Push({Cmd(kCommandPlay), nullptr}));
  EXPECT_FALSE(queue.Take().has_value());
}

// An ordinary Stop goes after what is queued, in its order, and marks all of it to run before
// it without sound (a later Stop marks the earlier one too). The exit's Stop drops all else,
// Stops and changes of playlist too, nothing posted after it is taken, and the thread still
// gets the Stop itself.
TEST(CommandQueue, AStopKeepsTheOrderAndTheLastDropsAllElseAndRefusesWhatComesAfter) {
  struct Taken {
    uint32_t command;
    bool beforeStop;
    bool operator==(const Taken&) const = default;
  };
  struct Case {
    bool last;
    size_t dropped;
    std::vector<Taken> taken;
  };
  // In the ordinary case the first PushStop goes after Play, SetPlaylist and Stop and marks all
  // three as coming before a Stop. The Pause pushed after it is accepted. The second Stop then
  // marks the first Stop and the Pause, and it is taken last, unmarked. In the last case the three
  // queued records are dropped, and only the Stop is left to take.
  for (const Case& c : {Case{false,
                             0,
                             {{kCommandPlay, true},
                              {kCommandSetPlaylist, true},
                              {kCommandStop, true},
                              {kCommandStop, true},
                              {kCommandPause, true},
                              {kCommandStop, false}}},
                        Case{true, 3, {{kCommandStop, false}}}}) {
    SCOPED_TRACE(c.last ? "last" : "ordinary");
    PlayerCommandQueue queue;
    ASSERT_TRUE(queue.Push({Cmd(kCommandPlay), nullptr}));
    ASSERT_TRUE(queue.Push({Cmd(kCommandSetPlaylist), nullptr}));
    ASSERT_TRUE(queue.Push({Cmd(kCommandStop), nullptr}));
    std::vector<QueuedCommand> dropped;
    ASSERT_TRUE(queue.PushStop({Cmd(kCommandStop), nullptr}, &dropped, c.last));
    EXPECT_EQ(dropped.size(), c.dropped);
    // A Push or ordinary PushStop after the last Stop is refused, and nothing is dropped into
    // more.
    EXPECT_EQ(queue.Push({Cmd(kCommandPause), nullptr}), !c.last);
    std::vector<QueuedCommand> more;
    EXPECT_EQ(queue.PushStop({Cmd(kCommandStop), nullptr}, &more, false), !c.last);
    EXPECT_TRUE(more.empty());
    std::vector<Taken> taken;
    for (size_t i = 0; i < c.taken.size(); ++i) {
      std::optional<CommandBatch> batch = queue.Take();
      ASSERT_TRUE(batch.has_value());
      taken.push_back({batch->survivor.record.command, batch->survivor.beforeStop});
    }
    EXPECT_EQ(taken, c.taken);
    // Once every expected record has been taken, the queue holds nothing for Stop to hand back.
    EXPECT_EQ(queue.Stop().size(), 0u);
  }
}

// A record taken before a Stop was queued learns of it: the count it saw has moved.
TEST(CommandQueue, ARecordTakenBeforeAStopSeesItQueued) {
  PlayerCommandQueue queue;
  ASSERT_TRUE(queue.Push({Cmd(kCommandNext), nullptr}));
  std::optional<CommandBatch> next = queue.Take();
  ASSERT_TRUE(next.has_value());
  EXPECT_FALSE(next->survivor.beforeStop);
  // Right after a Take, the count of queued Stops equals the count that batch saw. Pushing a Stop
  // moves the count, so the running record can notice it, and the Stop's own batch sees the new
  // count.
  EXPECT_EQ(queue.StopsQueued(), next->stopsSeen);
  std::vector<QueuedCommand> dropped;
  ASSERT_TRUE(queue.PushStop({Cmd(kCommandStop), nullptr}, &dropped, false));
  EXPECT_NE(queue.StopsQueued(), next->stopsSeen);
  std::optional<CommandBatch> stop = queue.Take();
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(queue.StopsQueued(), stop->stopsSeen);
}

}  // namespace
}  // namespace vk2
