// What the media core's benchmarks share: the core as the user interface drives it (runtime,
// class ids, a player "default" and a playlist "default" of two WAVE tones), in private folders,
// playing into a PulseAudio null sink of the benchmark's own, with the benchmark's listener on
// the core. `Listener` is an MCoreListener the benchmark reads.
//
// Needs the modules built beside the runtime (build/lib/velkora2) and a PulseAudio server.
#pragma once

#include <string>

#include "component/module/runtime_loader.h"
#include "interfaces/core/core.h"
#include "interfaces/core/playlist_loader.h"
#include "interfaces/ids.h"
#include "platform/environment.h"
#include "tests/core/e2e/pulse_server_pin.h"
#include "tests/support/private_null_sink.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tools.h"

namespace vk2::bench {

inline constexpr uint32_t kCoreBenchRate = 48000;

// The two tones: each `seconds` long, at `pitches[0]` and `pitches[1]` Hz.
struct CoreBenchTones {
  int seconds;
  const char* pitches[2];
};

template <class Listener>
struct CoreBenchWorld {
  explicit CoreBenchWorld(const CoreBenchTones& tones) {
    test::PinPulseServer();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      SetEnv(name, home.Path());
    for (int i = 0; i < 2; ++i) {
      test::RunTool({"sox", "-n", "-r", std::to_string(kCoreBenchRate), "-c", "2", "-b", "16",
                     media.File("tone" + std::to_string(i) + ".wav"), "synth",
                     std::to_string(tones.seconds), "sine", tones.pitches[i], "vol", "0.5"});
    }
    if (!sink.Loaded() || !LoadRuntime()) return;
    core = CreateRuntimeObject<MCore>(kMediaCoreClass, kIID_MCore);
    if (!core) return;
    core->AddRemoveListener(&listener, 1);
    core->GetPlayerManager()->AddRemove(u"default", 1);
    core->GetPlaylistManager()->AddRemove(u"default", 1);
    core->GetPlayerManager()->Find(u"default", &player);
    core->GetPlaylistManager()->Find(u"default", &playlist);
    auto loader = CreateRuntimeObject<MGenericLoader>(kMediaCoreClass, kIID_GenericLoader);
    if (!player || !playlist || !loader) return;
    loader->AddToPlaylist(playlist.Get(), Utf16(media.Path()), nullptr);
    player->SetPlaylist(playlist.Get());
  }
  ~CoreBenchWorld() {
    if (core) {
      core->AddRemoveListener(&listener, 0);
      player = nullptr;
      playlist = nullptr;
      core->RemoveAllObjects();
      core = nullptr;
    }
    UnloadRuntime();
  }
  bool ok() const { return player && playlist; }

  test::TempFolder home, media;
  test::PrivateNullSink sink{kCoreBenchRate};
  Listener listener;
  RefPtr<MCore> core;
  RefPtr<MPlayer> player;
  RefPtr<MPlaylist> playlist;
};

}  // namespace vk2::bench
