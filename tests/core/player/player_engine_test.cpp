// A player over the media core's own media system and playlist, playing the engine's fixture
// streams into a capture device in process: items in order by each playback method.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "core/media/media_system_factory.h"
#include "core/playlist/playlist_control.h"
#include "platform/debug_output.h"
#include "tests/audio/engine/engine_env.h"
#include "tests/core/player/player_harness.h"
#include "tests/support/debug_notes.h"

namespace vk2::test {
namespace {

struct MethodCase {
  const char* name;
  int32_t method;
  double seconds;
  bool wholeItemsHeard;  // crossfades mix the items' ends and starts
};

class PlayerEngineTest : public EngineEnv, public ::testing::WithParamInterface<MethodCase> {
 protected:
  void SetUp() override {
    reader = AddReader("reader");
    AddDecoder("decoder");
    AddDevice(device);
    PlayerEnvironment environment;
    environment.errors = RefPtr<MErrorRegistry>(registry.Errors());
    environment.makeMediaSystem = [] { return CreateMediaSystem(); };
    environment.makePreferences = [this] { return registry.NewPreferences(); };
    ASSERT_EQ(CreatePlayer(u"player", environment, player.Put()), 0);
    ASSERT_EQ(player->AddRemoveListener(events.Get(), 1), 0);
    PlaylistSettings settings;
    settings.errors = RefPtr<MErrorRegistry>(registry.Errors());
    playlist = PlaylistControl::Create(settings);
    ASSERT_TRUE(playlist);
  }
  void TearDown() override {
    // A listener goes out of the player's list before it is freed, whatever the test's end.
    if (player && watch) player->AddRemoveListener(watch.Get(), 0);
    if (player) player->Shutdown();
    player = nullptr;
    if (playlist) playlist->Shutdown();
    playlist = nullptr;
    EngineEnv::TearDown();
  }

  // Items of `seconds` each, a signal of its own; returns their ids.
  std::vector<uint32_t> AddItems(const std::vector<double>& seconds) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < seconds.size(); ++i) {
      SignalSpec spec;
      spec.sampleRate = 44100;
      spec.frames = static_cast<uint32_t>(seconds[i] * spec.sampleRate);
      spec.seed = static_cast<uint32_t>(i + 1);
      specs.push_back(spec);
      const std::u16string name = u"player" + std::u16string(1, u'a' + i) + u".sig";
      AddStream(name, SignalFile(spec));
      ItemInfo item;
      item.SetUrl(TString((u"signal://" + name).c_str()));
      TArray<uint32_t> added;
      EXPECT_EQ(playlist->AddItems(&item, 1, kPlaylistBottom, &added), 0);
      ids.push_back(added[0]);
    }
    return ids;
  }

  // Waits until the player has reported the end of playback, moving the device's clock.
  bool WaitForEnd(const std::function<bool()>& hold = {}) {
    return WaitUntil(
        [&] {
          const auto codes = events->Codes();
          return !codes.empty() && codes.back() == kPlayerStopping;
        },
        hold);
  }
  // `hold`, when given, keeps the device's clock still while it answers true.
  // The clock moves stepUs for each millisecond of real time that passed, not for each turn of
  // the loop: a busy machine that stretches the turns would otherwise slow playback down until
  // the time limit ran out. A turn counts for ten milliseconds at most, so a stalled machine
  // does not make the clock leap.
  bool WaitUntil(const std::function<bool()>& done, const std::function<bool()>& hold = {}) {
    using std::chrono::steady_clock;
    const auto until = steady_clock::now() + std::chrono::seconds(60);
    auto last = steady_clock::now();
    while (steady_clock::now() < until) {
      if (done()) return true;
      const auto now = steady_clock::now();
      const int64_t passedUs =
          std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
      last = now;
      const uint64_t advanceUs =
          stepUs * static_cast<uint64_t>(std::clamp<int64_t>(passedUs, 1000, 10000)) / 1000;
      if (!hold || !hold()) device->Advance(advanceUs);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  std::vector<uint32_t> Started() {
    std::lock_guard lock(startedMutex);
    return started;
  }
  // How the player stands, for a failed wait: its events, the starts read and its info.
  std::string Standing() {
    PlayerInfo info;
    const int32_t r = player->GetInfo(&info);
    return "events " + ::testing::PrintToString(events->Codes()) + ", starts read " +
           ::testing::PrintToString(Started()) + ", info " + std::to_string(r) + " state " +
           std::to_string(info.state) + " current " + std::to_string(info.currentId) + ", heard " +
           std::to_string(device->Heard().size()) + " bytes";
  }

  // Stream ids as SongStarted announced them (read from GetInfo on the event thread).
  class StartWatch final : public ComObject<StartWatch, SilentFace<MPlayerListener>> {
   public:
    explicit StartWatch(PlayerEngineTest* test) : test_(test) {}
    void OnEvent(MPlayer* player, int32_t code, const char16_t*) override {
      if (code != kPlayerSongStarted) return;
      PlayerInfo info;
      player->GetInfo(&info);
      std::lock_guard lock(test_->startedMutex);
      test_->started.push_back(info.currentId);
    }

   private:
    PlayerEngineTest* test_;
  };
  std::mutex startedMutex;
  std::vector<uint32_t> started;
  RefPtr<StartWatch> watch;
  // Device time played per millisecond of real time. A crossfade starts on a time notification
  // that the endpoint waits for by the real clock, so that case plays no faster than real time.
  uint64_t stepUs = 50000;

  std::shared_ptr<ReaderConfig> reader;
  std::shared_ptr<CaptureState> device = std::make_shared<CaptureState>();
  std::vector<SignalSpec> specs;
  RefPtr<MPlayer> player;
  RefPtr<PlaylistControl> playlist;
  RefPtr<EventRecorder> events{new EventRecorder};
};

TEST_P(PlayerEngineTest, APlaylistPlaysInOrderByTheMethodChosen) {
  const MethodCase& c = GetParam();
  device->clock = CaptureState::Clock::kManual;
  if (c.method == kPlaybackCrossfade) stepUs = 1000;
  // The capture holds one stream: the normal method's next chain, which would open its device
  // while the last one plays out, waits for the end instead (as on a card without a mixer).
  if (c.method == kPlaybackNormal) device->exclusive = true;
  // Longer than the chains' warm-up, so each successor is prepared while its item plays.
  const auto ids = AddItems({6.0, 6.5, 6.25});
  ASSERT_EQ(player->SetPlaylist(playlist.Get()), 0);
  ASSERT_EQ(player->SetPlaybackMethod(c.method, c.seconds), 0);
  int32_t method = -1;
  double seconds = -1.0;
  ASSERT_EQ(player->GetPlaybackMethod(&method, &seconds), 0);
  EXPECT_EQ(method, c.method);
  ASSERT_EQ(player->Play(0), 0);
  ASSERT_TRUE(WaitForEnd()) << Standing();
  std::vector<int32_t> started;
  for (int32_t code : events->Codes()) {
    if (code == kPlayerSongStarted || code == kPlayerCurrentIdChanged) started.push_back(code);
  }
  EXPECT_EQ(started, (std::vector<int32_t>{4, 11, 4, 11, 4, 11})) << Standing();
  PlayerInfo info;
  ASSERT_EQ(player->GetInfo(&info), 0);
  EXPECT_EQ(info.state & kPlayerStateMask, static_cast<uint32_t>(kMediaStopped));
  EXPECT_EQ(info.currentId, ids.back());
  if (c.wholeItemsHeard) {
    std::vector<uint8_t> expected;
    for (const SignalSpec& spec : specs) {
      const auto bytes = SignalBytes(spec);
      expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(device->Heard(), expected);
  }
}

TEST_P(PlayerEngineTest, NextAndAMethodChangeWhilePlaying) {
  const MethodCase& c = GetParam();
  device->clock = CaptureState::Clock::kManual;
  // Long songs, so that the test reads the current item well before any of them ends; the
  // crossfade's songs play in real time, so they stay short.
  const double length = c.method == kPlaybackCrossfade ? 6.0 : 30.0;
  // A start is noticed as the device plays the song's first samples, by the endpoint's thread on
  // its own schedule, which a busy machine stretches while the clock runs on. Slowly enough here
  // that a song is still heard when its start is read: five times real time, the crossfade's
  // (whose start waits by the real clock) real time.
  stepUs = c.method == kPlaybackCrossfade ? 1000 : 5000;
  const auto ids = AddItems({length, length, 6.0});
  watch = RefPtr<StartWatch>(new StartWatch(this));
  ASSERT_EQ(player->AddRemoveListener(watch.Get(), 1), 0);
  // The watch reads the current id when the event reaches it, which on a busy machine can be
  // a while after the player sent it: the device's clock waits for it, or the next song could
  // begin and be read in its place. The recorder hears each event before the watch.
  const auto watchBehind = [&] {
    const auto codes = events->Codes();
    return Started().size() <
           static_cast<size_t>(std::count(codes.begin(), codes.end(), kPlayerSongStarted));
  };
  ASSERT_EQ(player->SetPlaylist(playlist.Get()), 0);
  ASSERT_EQ(player->Play(0), 0);
  // Nor does the clock run before the first start is read.
  ASSERT_TRUE(WaitUntil([&] { return Started().size() == 1; },
                        [&] { return Started().empty() || watchBehind(); }));
  // The method changes under way; the switches from here on use it.
  ASSERT_EQ(player->SetPlaybackMethod(c.method, c.seconds), 0);
  ASSERT_EQ(player->Next(0), 0);
  PlayerInfo info;
  ASSERT_EQ(player->GetInfo(&info), 0);
  // The successor of the song Next started is prepared as soon as that song begins (here); the
  // current item stays the song heard until the successor is heard.
  EXPECT_EQ(info.currentId, ids[1]);
  ASSERT_TRUE(WaitForEnd(watchBehind)) << Standing();
  if (c.method != kPlaybackCrossfade) {
    EXPECT_EQ(Started(), ids);
  } else {
    // Each start is read as the owner names it, which for the second can be the third song:
    // crossfade playing advances the owner as it prepares a successor.
    const std::vector<uint32_t> started = Started();
    ASSERT_EQ(started.size(), ids.size());
    EXPECT_EQ(started.front(), ids.front());
    EXPECT_EQ(started.back(), ids.back());
  }
}

TEST_P(PlayerEngineTest, StopDuringAStalledPrebufferReturnsWithinASecond) {
  reader->stallAfter = 4096;
  AddItems({6.0});
  ASSERT_EQ(player->SetPlaylist(playlist.Get()), 0);
  ASSERT_EQ(player->SetPlaybackMethod(GetParam().method, GetParam().seconds), 0);
  ASSERT_EQ(player->Play(1), 0);
  ASSERT_TRUE(WaitUntil([&] { return reader->stalled.load(); }));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(player->Stop(0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  PlayerInfo info;
  ASSERT_EQ(player->GetInfo(&info), 0);
  EXPECT_EQ(info.state & kPlayerStateMask, static_cast<uint32_t>(kMediaStopped));
  // The cancelled start is no failure: the Stop reports.
  ASSERT_TRUE(WaitUntil([&] { return !events->Codes().empty(); }));
  EXPECT_THAT(events->Codes(), ::testing::ElementsAre(kPlayerStopping));
}

// Songs taken out of the list while the one before them plays.
using PlayerEngineRemovalTest = PlayerEngineTest;

// The song after the one heard leaves the list once it is queued behind it: it is never heard
// nor announced, the player's information always names a song of the list, and the song after
// it follows.
TEST_P(PlayerEngineRemovalTest, ASongRemovedAfterItWasQueuedIsNeverHeard) {
  DebugNotes notes;
  device->clock = CaptureState::Clock::kManual;
  // The second song is prepared and queued about 1.3 s into the first.
  const auto ids = AddItems({3.0, 0.5, 0.5});
  watch = RefPtr<StartWatch>(new StartWatch(this));
  ASSERT_EQ(player->AddRemoveListener(watch.Get(), 1), 0);
  ASSERT_EQ(player->SetPlaylist(playlist.Get()), 0);
  ASSERT_EQ(player->SetPlaybackMethod(GetParam().method, GetParam().seconds), 0);
  stepUs = 5000;
  bool emptyRecord = false;
  auto infoNamesASong = [&] {
    PlayerInfo info;
    if (player->GetInfo(&info) == 0 && info.currentId != 0 && !info.item.Has(kUrlPresent)) {
      emptyRecord = true;
    }
  };
  const char* const cued = "Successor cued.\n";
  ASSERT_EQ(player->Play(0), 0);
  // The clock stands once the second song is queued, until the change of the list is handled.
  // It stands as well once the device could hold all but a quarter of a second of the first
  // song: on a busy machine the second song can be queued late, and a clock that ran on
  // meanwhile would let its sound into the device before its removal is handled (a removal in
  // the last moment before a song starts, which cuts the end of the song before it).
  const uint64_t firstBytes = SignalBytes(specs[0]).size();
  ASSERT_TRUE(WaitUntil([&] { return DebugNotes::Of(cued) > 0; },
                        [&] {
                          return DebugNotes::Of(cued) > 0 ||
                                 device->HeardBytes() + device->BufferBytes() + firstBytes / 12 >=
                                     firstBytes;
                        }))
      << Standing();
  ASSERT_GE(playlist->RemoveItems(&ids[1], 1), 0);
  ASSERT_TRUE(WaitUntil([] { return DebugNotes::Of("Successor dropped.\n") > 0; },
                        [] { return DebugNotes::Of("Successor dropped.\n") == 0; }))
      << Standing();
  ASSERT_TRUE(WaitForEnd([&] {
    infoNamesASong();
    return false;
  })) << Standing();
  EXPECT_FALSE(emptyRecord);
  EXPECT_EQ(Started(), (std::vector<uint32_t>{ids[0], ids[2]}));
  std::vector<uint8_t> expected = SignalBytes(specs[0]);
  const std::vector<uint8_t> third = SignalBytes(specs[2]);
  expected.insert(expected.end(), third.begin(), third.end());
  const std::vector<uint8_t> heard = device->Heard();
  EXPECT_EQ(heard.size(), expected.size());
  EXPECT_TRUE(heard == expected);
}

INSTANTIATE_TEST_SUITE_P(Methods, PlayerEngineRemovalTest,
                         ::testing::Values(MethodCase{"Seamless", kPlaybackSeamless, 0.0, true}),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Methods, PlayerEngineTest,
                         ::testing::Values(MethodCase{"Normal", kPlaybackNormal, 0.0, true},
                                           MethodCase{"Seamless", kPlaybackSeamless, 0.0, true},
                                           MethodCase{"Crossfade", kPlaybackCrossfade, 0.05,
                                                      false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vk2::test
