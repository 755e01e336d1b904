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

#include "component/module/runtime_loader.h"
#include "interfaces/core/core.h"
#include "interfaces/core/playlist_loader.h"
#include "interfaces/ids.h"
#include "platform/environment.h"
#include "tests/core/e2e/pulse_server_pin.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/private_null_sink.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tone_analysis.h"
#include "tests/support/tools.h"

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

struct World {
  World() {
    test::PinPulseServer();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      SetEnv(name, home.Path());
    const char* pitches[] = {"440", "660"};
    for (int i = 0; i < 2; ++i) {
      test::RunTool({"sox", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16",
                     media.File("tone" + std::to_string(i) + ".wav"), "synth", "1", "sine",
                     pitches[i], "vol", "0.5"});
    }
    if (!sink.Loaded() || !LoadRuntime()) return;
    core = CreateRuntimeObject<MCore>(kMediaCoreClass, kIID_MCore);
    if (!core) return;
    core->AddRemoveListener(&stops, 1);
    core->GetPlayerManager()->AddRemove(u"default", 1);
    core->GetPlaylistManager()->AddRemove(u"default", 1);
    core->GetPlayerManager()->Find(u"default", &player);
    core->GetPlaylistManager()->Find(u"default", &playlist);
    auto loader = CreateRuntimeObject<MGenericLoader>(kMediaCoreClass, kIID_GenericLoader);
    if (!player || !playlist || !loader) return;
    loader->AddToPlaylist(playlist.Get(), Utf16(media.Path()), nullptr);
    player->SetPlaylist(playlist.Get());
  }
  ~World() {
    if (core) {
      core->AddRemoveListener(&stops, 0);
      player = nullptr;
      playlist = nullptr;
      core->RemoveAllObjects();
      core = nullptr;
    }
    UnloadRuntime();
  }
  bool ok() const { return player && playlist; }

  test::TempFolder home, media;
  test::PrivateNullSink sink{kRate};
  StopCount stops;
  RefPtr<MCore> core;
  RefPtr<MPlayer> player;
  RefPtr<MPlaylist> playlist;
};

World* g_world = nullptr;

World& TheWorld() {
  if (!g_world) g_world = new World;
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
    const int stops = w.stops.Count();
    w.player->SeekToIndex(0, 0.0, 1, 1, 0);
    if (!w.stops.WaitBeyond(stops)) return state.SkipWithError("the list did not play to its end");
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
