// The silence between two songs played one after the other with the normal method, measured in
// the sound server's own mix: the media core as the user interface drives it (runtime, class ids,
// a player "default" and a playlist "default" of two one-second WAVE tones) plays into a
// PulseAudio null sink of the benchmark's own whose monitor is recorded. Each figure is the
// longest stretch of silence around the switch, over 10 runs; the files hold none of their own.
//
// Needs the modules built beside the runtime (build/lib/velkora2) and a PulseAudio server.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/core_bench_world.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/tone_analysis.h"

namespace vk2 {
namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;
constexpr int kRuns = 10;
constexpr int kLoud = 500;

class StopCount final : public MCoreListener {
 public:
  void OnCoreEvent(int32_t code, const TString&, MPlayer*) override {
    if (code != kPlayerStopping) return;
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  bool WaitBeyond(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ > count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

using World = bench::CoreBenchWorld<StopCount>;

World* g_world = nullptr;

World& TheWorld() {
  if (!g_world) g_world = new World({1, {"440", "660"}});
  return *g_world;
}

// The longest silence around the switch: from half a second after the first loud frame to half a
// second before the last (a stream's start-up is not the switch); negative when nothing was heard.
double GapSeconds(const std::vector<int16_t>& samples) {
  const size_t frames = samples.size() / kChannels;
  size_t first = frames, last = 0;
  for (size_t i = 0; i < frames; ++i) {
    if (std::abs(int{samples[i * kChannels]}) < kLoud) continue;
    first = std::min(first, i);
    last = i;
  }
  const size_t margin = kRate / 2;
  if (first + 2 * margin >= last) return -1.0;
  return static_cast<double>(
             test::LongestQuietFrames(samples, kChannels, first + margin, last - margin)) /
         kRate;
}

void NormalSwitchGap(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok()) return state.SkipWithError("no media core or no sound server");
  for (auto _ : state) {
    test::MonitorRecorder recorder;
    if (!recorder.Start(w.sink.Name(), kRate, kChannels)) {
      return state.SkipWithError("cannot record the sink");
    }
    const int stops = w.listener.Count();
    w.player->SeekToIndex(0, 0.0, 1, 1, 0);
    if (!w.listener.WaitBeyond(stops))
      return state.SkipWithError("the list did not play to its end");
    const double gap = GapSeconds(recorder.Stop());
    if (gap < 0) return state.SkipWithError("nothing heard");
    state.SetIterationTime(gap);
  }
}

BENCHMARK(NormalSwitchGap)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vk2

// The media core is let go, its players stopped and the runtime unloaded, before the process
// ends: its threads must not outlive the modules.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete vk2::g_world;
  benchmark::Shutdown();
  return 0;
}
