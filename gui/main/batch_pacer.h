// Pacing a long run of additions to a playlist that other threads read meanwhile (the window
// painting its rows, the player answering what it plays): after each batch the list stays free
// for half as long as the batch held it (a third of the time at least), at most 100 ms. The
// reads a window makes for one frame, one hold after another, then fit between two batches
// instead of each waiting for a batch of its own, on a busy machine as on a quiet one (both
// times grow alike); the run still moves on when a batch is slowed down.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vk2::gui {

// Records per addition of a paced run: one addition of them holds a list of a million entries
// for a short while even on a busy machine.
inline constexpr uint32_t kPacedBatch = 4096;

class BatchPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // The longest pause after a batch.
  static constexpr auto kLongestPause = std::chrono::milliseconds(100);

  // Call just before each batch.
  void BatchStarts() { started_ = Clock::now(); }
  // Call after a batch that more batches follow: waits for the pause it earned.
  void PauseAfterBatch() {
    const Clock::duration pause = PauseFor(Clock::now() - started_);
    if (pause > Clock::duration::zero()) std::this_thread::sleep_for(pause);
  }
  // The pause after a batch that took `held`.
  static Clock::duration PauseFor(Clock::duration held) {
    return std::clamp<Clock::duration>(held / 2, Clock::duration::zero(), kLongestPause);
  }

 private:
  Clock::time_point started_ = Clock::now();
};

}  // namespace vk2::gui
