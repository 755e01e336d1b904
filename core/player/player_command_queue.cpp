/*
 * Queues one player's commands and hands them to the consuming thread in merged batches.
 * TakeMerged folds a run of steps and jumps into one survivor, or keeps only the last of a run of
 * relative seeks. CompleteMerged then answers the waiters of the absorbed commands. Each command
 * may carry a PlayerCompletion that its poster waits on. Push and PushStop append under mutex_,
 * and Take blocks until a command arrives or Stop ends the queue and returns what was left in it.
 */
#include "core/player/player_command_queue.h"

#include <chrono>
#include <utility>

#include "platform/wait.h"

namespace vk2 {

void PlayerCompletion::Complete(int32_t value) {
  {
    std::lock_guard lock(mutex);
    // Both fields are set under the mutex before notifying, so a waiter checking the predicate
    // cannot miss the completion.
    result = value;
    completed = true;
  }
  done.notify_all();
}

std::optional<int32_t> PlayerCompletion::Wait(uint32_t timeoutMs) {
  std::unique_lock lock(mutex);
  // kInfinite waits with no deadline; otherwise nullopt means timeoutMs passed first. The
  // predicate returns at once if Complete already ran.
  if (timeoutMs == kInfinite) {
    done.wait(lock, [&] { return completed; });
  } else if (!done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return completed; })) {
    return std::nullopt;
  }
  return result;
}

namespace {

bool IsStepOrJump(const PlayerCommand& c) {
  // A GoToItem with target 0 is a relative seek, so it is left to IsRelativeSeek.
  return c.command == kCommandNext || c.command == kCommandPrevious ||
         (c.command == kCommandGoToItem && c.target != 0) || c.command == kCommandGoToIndex;
}

bool IsRelativeSeek(const PlayerCommand& c) {
  return c.command == kCommandGoToItem && c.target == 0;
}

// A Next or Previous becomes a move from the current item.
void MakeRelativeMove(PlayerCommand& c) {
  // A Previous, for example, becomes GoToItem with target 0, steps -1, position -1.0, exact 1 and
  // play 0.
  const int32_t step = c.command == kCommandNext ? 1 : -1;
  c.command = kCommandGoToItem;
  c.target = 0;
  c.steps = step;
  c.position = -1.0;
  c.exact = 1;
  c.play = 0;
}

}  // namespace

CommandBatch TakeMerged(std::deque<QueuedCommand>& queue) {
  CommandBatch batch{std::move(queue.front()), {}, false, 0};
  queue.pop_front();
  PlayerCommand& acc = batch.survivor.record;
  // A position of -1.0 means none; this records whether any command taken into the batch carried
  // one.
  bool shownPosition = acc.position != -1.0;
  auto drop = [&](QueuedCommand&& replaced) {
    shownPosition = shownPosition || replaced.record.position != -1.0;
    batch.merged.push_back(std::move(replaced));
  };
  if (IsStepOrJump(acc)) {
    while (!queue.empty() && IsStepOrJump(queue.front().record)) {
      QueuedCommand next = std::move(queue.front());
      queue.pop_front();
      // Converted only while the survivor is still a Next or Previous, so that later steps add to
      // its steps.
      if (acc.command == kCommandNext || acc.command == kCommandPrevious) MakeRelativeMove(acc);
      const uint32_t kind = next.record.command;
      if (kind == kCommandNext || kind == kCommandPrevious) {
        // Next, Next, Previous gives one GoToItem with steps 1 + 1 - 1 = 1 and two merged
        // commands.
        acc.steps += kind == kCommandNext ? 1 : -1;
        drop(std::move(next));
      } else {
        // A later jump replaces the survivor outright and the earlier survivor joins merged; acc
        // refers to the survivor's record, so it follows the swap.
        std::swap(batch.survivor, next);
        drop(std::move(next));
      }
    }
  } else if (IsRelativeSeek(acc)) {
    while (!queue.empty() && IsRelativeSeek(queue.front().record)) {
      QueuedCommand next = std::move(queue.front());
      queue.pop_front();
      std::swap(batch.survivor, next);
      drop(std::move(next));
    }
  }
  // The survivor's own position (held when it was posted) replaces what the others showed.
  batch.clearHeldPosition =
      shownPosition && !batch.merged.empty() && batch.survivor.record.position == -1.0;
  return batch;
}

void CompleteMerged(CommandBatch& batch, int32_t result) {
  for (QueuedCommand& c : batch.merged) {
    // Merged waiters get the survivor's failure code, or kPlayerCommandMerged when it succeeded.
    if (c.waiter) c.waiter->Complete(result < 0 ? result : kPlayerCommandMerged);
  }
}

bool PlayerCommandQueue::Push(QueuedCommand command) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || closed_) return false;
    queue_.push_back(std::move(command));
  }
  wake_.notify_one();
  return true;
}

bool PlayerCommandQueue::PushStop(QueuedCommand stop, std::vector<QueuedCommand>* dropped,
                                  bool last) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || closed_) return false;
    // A last Stop closes the queue: waiting commands go to dropped, and later pushes return false.
    if (last) {
      closed_ = true;
      for (QueuedCommand& c : queue_)
        dropped->push_back(std::move(c));
      queue_.clear();
    }
    // When not last, the commands ahead of the Stop stay queued but are marked as preceding it.
    for (QueuedCommand& c : queue_)
      c.beforeStop = true;
    queue_.push_back(std::move(stop));
    // Counted before the caller looks for a switch under way: the thread, which marks its
    // switch before it reads the count, either sees this Stop or is seen switching.
    stopsQueued_.fetch_add(1);
  }
  wake_.notify_one();
  return true;
}

std::optional<CommandBatch> PlayerCommandQueue::Take() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
  if (stopped_) return std::nullopt;
  CommandBatch batch = TakeMerged(queue_);
  // Read under the same lock as the batch, so the count matches the queue the batch came from.
  batch.stopsSeen = stopsQueued_.load();
  return batch;
}

std::vector<QueuedCommand> PlayerCommandQueue::Stop() {
  std::vector<QueuedCommand> left;
  {
    std::lock_guard lock(mutex_);
    // Once set, Take returns nullopt and both pushes are refused; the leftover commands go back to
    // the caller.
    stopped_ = true;
    for (auto& c : queue_)
      left.push_back(std::move(c));
    queue_.clear();
  }
  wake_.notify_all();
  return left;
}

}  // namespace vk2
