// The media system over the engine's own chains in process: fixture readers and decoders, and
// capture devices whose clock the test drives, so what is heard is checked to the byte.
#include "core/media/media_system_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "interfaces/audio/media_types.h"
#include "interfaces/core/item_info.h"
#include "platform/debug_output.h"
#include "tests/audio/engine/engine_env.h"
#include "tests/core/media/fake_owner.h"
#include "tests/support/debug_notes.h"

namespace vk2::test {
namespace {

using Clock = std::chrono::steady_clock;

class MediaSystemTest : public EngineEnv {
 protected:
  void SetUp() override {
    reader = AddReader("reader");
    decoder = AddDecoder("decoder");
    Register(kCategoryOutputDevices, [this](const Guid& iid, void** out) {
      if (!(iid == kIID_MAudioModule)) return kErrNoInterface;
      *out = static_cast<MAudioModule*>(MakeCaptureEndpoint(DeviceForNewEndpoint()).Detach());
      return kOk;
    });
    media = CreateMediaSystem();
    ASSERT_TRUE(media);
    ASSERT_EQ(media->SetOwner(&owner), 0);
  }
  void TearDown() override {
    if (media) {
      media->Stop();
      media->SetOwner(nullptr);
    }
    media = nullptr;
    EngineEnv::TearDown();
  }

  // Items 1, 2, ... of the owner's list, each a signal file of its own.
  void SetItems(const std::vector<SignalSpec>& specs) {
    std::vector<std::u16string> urls;
    for (size_t i = 0; i < specs.size(); ++i) {
      const std::u16string name = u"item" + std::u16string(1, u'1' + i) + u".sig";
      AddStream(name, SignalFile(specs[i]));
      urls.push_back(u"signal://" + name);
    }
    owner.SetItems(urls);
  }
  static SignalSpec Spec(double seconds, uint32_t seed, uint32_t rate = 44100) {
    SignalSpec spec;
    spec.sampleRate = rate;
    spec.frames = static_cast<uint32_t>(seconds * rate);
    spec.seed = seed;
    return spec;
  }
  bool IsMediaEntry(int32_t code, MediaSystemEntry entry) { return IsEntry(code, entry); }
  MediaPlayInfo PlayInfo() {
    MediaPlayInfo info;
    EXPECT_EQ(media->GetPlayInfo(&info), 0);
    return info;
  }
  int32_t CurrentChainId() {
    int32_t id = 0;
    return media->GetInteger(u"currentchainid", &id) == 0 ? id : -1;
  }
  // The device a new chain's endpoint plays into: `device` itself, so that what successive
  // items' chains play is heard as one stream; or, with `devicePerEndpoint`, a device of its
  // own (two chains open at once, as during a switch while playing, must not share a queue: the
  // old device's Close would drop what the new one holds and leave it closed).
  std::shared_ptr<CaptureState> DeviceForNewEndpoint() {
    if (!devicePerEndpoint) return device;
    auto own = std::make_shared<CaptureState>();
    own->clock = device->clock.load();
    std::lock_guard lock(ownDevicesMutex);
    ownDevices.push_back(own);
    return own;
  }
  // What the endpoints' own devices heard, one after the other in the order they were made.
  std::vector<uint8_t> HeardByOwnDevices() {
    std::lock_guard lock(ownDevicesMutex);
    std::vector<uint8_t> heard;
    for (const auto& own : ownDevices) {
      const std::vector<uint8_t> bytes = own->Heard();
      heard.insert(heard.end(), bytes.begin(), bytes.end());
    }
    return heard;
  }
  // Lets the manual clock run in small steps until `done` or the time runs out.
  bool RunDeviceUntil(const std::function<bool()>& done, uint64_t stepUs = 10000,
                      uint32_t limitMs = 20000) {
    const auto until = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Clock::now() < until) {
      if (done()) return true;
      device->Advance(stepUs);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  // Declared first: outlives the media system, whose event thread calls it.
  FakeOwner owner;
  std::shared_ptr<ReaderConfig> reader;
  std::shared_ptr<DecoderConfig> decoder;
  std::shared_ptr<CaptureState> device = std::make_shared<CaptureState>();
  std::atomic<bool> devicePerEndpoint{false};
  std::mutex ownDevicesMutex;
  std::vector<std::shared_ptr<CaptureState>> ownDevices;  // guarded by ownDevicesMutex
  RefPtr<MMediaSystem> media;
};

TEST_F(MediaSystemTest, ItemsPlayInOrderAndTheEndIsReported) {
  // The next item's chain opens its device while the current one still plays out; one shared
  // capture would be stopped by that open.
  devicePerEndpoint = true;
  const std::vector<SignalSpec> specs = {Spec(0.2, 1), Spec(0.3, 2), Spec(0.25, 3)};
  SetItems(specs);
  ASSERT_EQ(media->Play(), 0);
  ASSERT_TRUE(owner.WaitForStream(0))
      << "streams told: " << ::testing::PrintToString(owner.Streams()) << ", state "
      << media->GetState() << ", advances " << owner.Advances() << ", heard "
      << HeardByOwnDevices().size() << " bytes";
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 3, 0}));
  // Each follower is prepared while its predecessor plays out, and the owner's current item
  // moves to it only once it is heard, never forth and back: a Next meanwhile steps from the
  // song that plays.
  EXPECT_EQ(owner.Currents(), (std::vector<uint32_t>{2, 3}));
  // Each item is told as heard once the owner's current item is that one, not when its chain
  // is cued behind the one still heard.
  EXPECT_EQ(owner.ToldNotCurrent(), std::vector<uint32_t>{});
  EXPECT_EQ(media->GetState(), kMediaStopped);
  std::vector<uint8_t> expected;
  for (const SignalSpec& spec : specs) {
    const std::vector<uint8_t> bytes = SignalBytes(spec);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(HeardByOwnDevices(), expected);
}

TEST_F(MediaSystemTest, TransportAnswersByState) {
  device->clock = CaptureState::Clock::kManual;
  SetItems({Spec(5, 1)});
  struct Step {
    const char* what;
    std::function<int32_t()> call;
    int32_t entry;  // -1: success expected
    int32_t state;  // afterwards
  };
  const std::vector<Step> steps = {
      {"pause stopped", [&] { return media->Pause(); }, kMsWrongState, kMediaStopped},
      {"stop stopped", [&] { return media->Stop(); }, kMsAlreadyInState, kMediaStopped},
      {"play", [&] { return media->Play(); }, -1, kMediaPlaying},
      {"play playing", [&] { return media->Play(); }, kMsAlreadyInState, kMediaPlaying},
      {"pause", [&] { return media->Pause(); }, -1, kMediaPaused},
      {"pause paused", [&] { return media->Pause(); }, kMsWrongState, kMediaPaused},
      {"seek paused", [&] { return media->SeekStream(1.0, 0); }, -1, kMediaPaused},
      {"resume", [&] { return media->Play(); }, -1, kMediaPlaying},
      {"stop", [&] { return media->Stop(); }, -1, kMediaStopped},
      {"seek stopped", [&] { return media->SeekStream(1.0, 0); }, kMsWrongState, kMediaStopped},
  };
  for (const Step& step : steps) {
    const int32_t r = step.call();
    if (step.entry < 0) {
      EXPECT_EQ(r, 0) << step.what;
    } else {
      EXPECT_TRUE(IsMediaEntry(r, static_cast<MediaSystemEntry>(step.entry)))
          << step.what << ": " << r;
    }
    EXPECT_EQ(media->GetState(), step.state) << step.what;
  }
  MMediaChain* chain = nullptr;
  EXPECT_EQ(media->GetCurrentChain(&chain, nullptr), kErrNotFound);
}

TEST_F(MediaSystemTest, UnknownPlaybackMethodsAreRefusedAndChangeNothing) {
  ASSERT_EQ(media->SetTransition(kPlaybackCrossfade, 3.0), 0);
  for (int32_t method : {-1, 3, 100}) {
    EXPECT_EQ(media->SetTransition(method, 2.0), kErrOutOfRange) << method;
  }
  EXPECT_EQ(media->SetTransition(kPlaybackSeamless, -2.0), kErrOutOfRange);
  int32_t method = -1;
  double seconds = 0;
  ASSERT_EQ(media->GetTransition(&method, &seconds), 0);
  EXPECT_EQ(method, kPlaybackCrossfade);
  EXPECT_EQ(seconds, 3.0);
  // -1.0 keeps the time in force.
  ASSERT_EQ(media->SetTransition(kPlaybackSeamless, kKeepTransitionTime), 0);
  ASSERT_EQ(media->GetTransition(&method, &seconds), 0);
  EXPECT_EQ(method, kPlaybackSeamless);
  EXPECT_EQ(seconds, 3.0);
}

TEST_F(MediaSystemTest, SwitchingToThePlayingItemRestartsItsChain) {
  device->clock = CaptureState::Clock::kManual;
  devicePerEndpoint = true;
  SetItems({Spec(5, 1), Spec(5, 2)});
  ASSERT_EQ(media->Play(), 0);
  const int32_t first = CurrentChainId();
  ASSERT_GT(first, 0);
  EXPECT_EQ(first % 16, 0);
  ASSERT_EQ(media->SwitchToNewChain(1), 0);
  EXPECT_EQ(CurrentChainId(), first);
  ASSERT_EQ(media->SwitchToNewChain(2), 0);
  const int32_t second = CurrentChainId();
  EXPECT_NE(second, first);
  EXPECT_EQ(second % 16, 0);
  EXPECT_EQ(owner.Streams().back(), 2u);
  EXPECT_EQ(PlayInfo().streamId, 2u);
}

TEST_F(MediaSystemTest, SwitchingWhileStoppedOnlyTellsTheOwner) {
  SetItems({Spec(1, 1), Spec(1, 2)});
  ASSERT_EQ(media->SwitchToNewChain(2), 0);
  EXPECT_EQ(owner.Streams(), std::vector<uint32_t>{2});
  MMediaChain* chain = nullptr;
  EXPECT_EQ(media->GetCurrentChain(&chain, nullptr), kErrNotFound);
  EXPECT_EQ(PlayInfo().streamId, 2u);                   // the owner's current item
  EXPECT_EQ(media->SwitchToNewChain(9), kErrNotFound);  // the owner refuses the id
}

TEST_F(MediaSystemTest, PlayOfAnItemNoReaderTakesFailsAndStaysStopped) {
  owner.SetItems({u"nothing://at.all"});
  const int32_t r = media->Play();
  EXPECT_TRUE(IsMediaEntry(r, kMsNoReader)) << r;
  EXPECT_EQ(media->GetState(), kMediaStopped);
}

TEST_F(MediaSystemTest, SeekFromTheEndCountsBackFromTheTotal) {
  device->clock = CaptureState::Clock::kManual;
  const SignalSpec spec = Spec(200, 1, 8000);
  SetItems({spec});
  ASSERT_EQ(media->Play(), 0);
  ASSERT_EQ(media->SeekStream(-10.0, 0), 0);
  ASSERT_TRUE(RunDeviceUntil([&] { return PlayInfo().streamTime >= 190.0; }));
  EXPECT_LT(PlayInfo().streamTime, 191.0);
  // What is heard from there on is the stream from 190 s.
  const uint64_t before = device->HeardBytes();
  ASSERT_TRUE(RunDeviceUntil([&] { return device->HeardBytes() >= before + 8000; }));
  const std::vector<uint8_t> heard = device->Heard();
  const std::vector<uint8_t> tail(heard.end() - 4000, heard.end());
  const std::vector<uint8_t> source = SignalBytes(spec);
  EXPECT_NE(std::search(source.begin() + 190 * 8000 * SignalFrameBytes(spec), source.end(),
                        tail.begin(), tail.end()),
            source.end());
}

TEST_F(MediaSystemTest, StopDuringAStalledPrebufferReturnsAtOnce) {
  reader->stallAfter = 4096;
  SetItems({Spec(10, 1)});
  auto play = std::async(std::launch::async, [&] { return media->Play(); });
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!reader->stalled && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(reader->stalled);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = Clock::now();
  EXPECT_EQ(media->Stop(), 0);
  ASSERT_EQ(play.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(play.get(), kErrCancelled);
  EXPECT_EQ(media->GetState(), kMediaStopped);
  MMediaChain* chain = nullptr;
  EXPECT_EQ(media->GetCurrentChain(&chain, nullptr), kErrNotFound);
}

// The owner leaves just before letting the media system go (the player at the program's end):
// chain work still running on the event thread must be over by then, or it runs on while the
// program unloads the modules under it.
TEST_F(MediaSystemTest, AnOwnerLeavingWaitsForTheNextItemBeingPrepared) {
  auto slow = AddReader("slow");
  slow->prefix = u"slow://";
  slow->stallAfter = 0;
  slow->release = std::make_shared<Event>(EventReset::kManual);
  AddStream(u"item2.sig", SignalFile(Spec(0.2, 2)));
  SetItems({Spec(0.2, 1)});
  owner.SetItems({u"signal://item1.sig", u"slow://item2.sig"});
  ASSERT_EQ(media->Play(), 0);
  // The first item drains, and its follower's reader stalls while the event thread fills it.
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!slow->stalled && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(slow->stalled);

  std::atomic<bool> released{false};
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    released = true;
    slow->release->Set();
  });
  EXPECT_EQ(media->SetOwner(nullptr), 0);
  EXPECT_TRUE(released);
  releaser.join();
}

TEST_F(MediaSystemTest, AFollowerRemovedFromTheListWhilePreparedIsNeverHeard) {
  devicePerEndpoint = true;
  auto slow = AddReader("slow");
  slow->prefix = u"slow://";
  slow->stallAfter = 0;
  slow->release = std::make_shared<Event>(EventReset::kManual);
  // Longer than the endpoint's buffer: its end is reached only after its chain plays, which is
  // when the follower is prepared (a shorter one ends while still being cued, and its successor
  // is built at its end instead).
  const SignalSpec first = Spec(1.5, 1);
  const SignalSpec third = Spec(0.2, 3);
  SetItems({first, Spec(0.2, 2), third});
  owner.SetItems({u"signal://item1.sig", u"slow://item2.sig", u"signal://item3.sig"});
  ASSERT_EQ(media->Play(), 0);
  // Item 1 plays out its last buffer while item 2's chain is prepared; item 2 leaves the list
  // meanwhile.
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!slow->stalled && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(slow->stalled);
  owner.Remove(2);
  slow->release->Set();

  ASSERT_TRUE(owner.WaitForStream(0))
      << "streams told: " << ::testing::PrintToString(owner.Streams());
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 3, 0}));
  EXPECT_EQ(owner.Currents(), std::vector<uint32_t>{3});
  EXPECT_EQ(owner.ToldNotCurrent(), std::vector<uint32_t>{});
  std::vector<uint8_t> expected = SignalBytes(first);
  const std::vector<uint8_t> last = SignalBytes(third);
  expected.insert(expected.end(), last.begin(), last.end());
  EXPECT_EQ(HeardByOwnDevices(), expected);
}

TEST_F(MediaSystemTest, NormalSwitchingPreparesTheNextItemSecondsBeforeTheEnd) {
  // Building the next item can take seconds on a busy machine: it starts long before the
  // current item's last packet is pulled (a buffer's length before its end), not then.
  devicePerEndpoint = true;
  device->clock = CaptureState::Clock::kManual;
  auto slow = AddReader("slow");
  slow->prefix = u"slow://";
  slow->stallAfter = 0;
  slow->release = std::make_shared<Event>(EventReset::kManual);
  const SignalSpec first = Spec(8, 1);
  const SignalSpec second = Spec(0.5, 2);
  SetItems({first, second});
  owner.SetItems({u"signal://item1.sig", u"slow://item2.sig"});
  // Every endpoint's own device plays on the test's clock.
  auto advance = [this](uint64_t us) {
    std::lock_guard lock(ownDevicesMutex);
    for (const auto& own : ownDevices)
      own->Advance(us);
  };
  ASSERT_EQ(media->Play(), 0);
  double heardWhenBuilt = -1.0;
  const auto until = Clock::now() + std::chrono::seconds(60);
  // The clock stops at 2.5 s heard, past the preparation's time (1.8 s: the warm-up and the
  // buffer before the end) and long before the last packet is pulled (6.8 s): the build then
  // starts however long a busy machine takes to get to it, and only if it was due.
  while (Clock::now() < until && !slow->stalled) {
    if (PlayInfo().streamTime < 2.5) advance(10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(slow->stalled) << "the next item was not being built before the end";
  heardWhenBuilt = PlayInfo().streamTime;
  // The warm-up (at least 5 s) and the endpoint's buffer before the end.
  EXPECT_LT(heardWhenBuilt, 8.0 - 5.0);
  EXPECT_EQ(owner.Streams(), std::vector<uint32_t>{1}) << "the next item was told before heard";
  slow->release->Set();
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end && !owner.WaitForStream(0, 1)) {
    advance(10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 0}));
  std::vector<uint8_t> expected = SignalBytes(first);
  const std::vector<uint8_t> next = SignalBytes(second);
  expected.insert(expected.end(), next.begin(), next.end());
  EXPECT_EQ(HeardByOwnDevices(), expected);
}

TEST_F(MediaSystemTest, VolumeAndBalanceReachTheChainsAndStayInRange) {
  device->clock = CaptureState::Clock::kManual;
  SetItems({Spec(5, 1)});
  ASSERT_EQ(media->SetVolume(0.5), 0);
  ASSERT_EQ(media->SetBalance(-0.25), 0);
  ASSERT_EQ(media->Play(), 0);
  ASSERT_FALSE(device->Volumes().empty());
  EXPECT_EQ(device->Volumes().back().volume, 0.5);
  EXPECT_EQ(device->Volumes().back().balance, -0.25);
  ASSERT_EQ(media->SetVolume(0.75), 0);
  EXPECT_EQ(device->Volumes().back().volume, 0.75);
  for (double bad : {-0.1, 1.5})
    EXPECT_EQ(media->SetVolume(bad), kErrOutOfRange) << bad;
  EXPECT_EQ(media->SetBalance(1.5), kErrOutOfRange);
  EXPECT_EQ(PlayInfo().volume, 0.75);
  EXPECT_EQ(PlayInfo().balance, -0.25);
}

TEST_F(MediaSystemTest, ScanChainFillsTheItemRecord) {
  const SignalSpec spec = Spec(1.5, 4);
  SetItems({spec});
  ItemInfo item;
  ASSERT_EQ(owner.GetCurrentItem(&item), 0);
  ASSERT_EQ(media->PrepareScan(&item, 1, 100000), 0);
  ASSERT_EQ(media->PrepareScan(&item, 1, 100000), 0);  // already there: nothing new
  EXPECT_EQ(PlayInfo().streamId, item.id);
  ASSERT_EQ(media->FillItemInfo(&item), 0);
  ASSERT_TRUE(item.Has(kDurationPresent));
  EXPECT_NEAR(item.duration, 1.5, 0.001);
  ASSERT_TRUE(item.Has(kScanPresent));
  EXPECT_TRUE(item.GetScan() == kScanComplete || item.GetScan() == kScanBasic);
  // A record of another item is not filled from this chain.
  ItemInfo other;
  other.id = item.id + 1;
  EXPECT_EQ(media->FillItemInfo(&other), kErrFailed);
  EXPECT_FALSE(other.Has(kDurationPresent));
  ASSERT_EQ(media->DiscardScanChains(), 0);
  int32_t value = 0;
  EXPECT_TRUE(IsMediaEntry(media->GetInteger(u"streamid", &value), kMsWrongState));
}

TEST_F(MediaSystemTest, WithoutOwnerOrChainsNothingIsReadFromNowhere) {
  ASSERT_EQ(media->SetOwner(nullptr), 0);
  const MediaPlayInfo info = PlayInfo();
  EXPECT_EQ(info.streamId, 0u);
  EXPECT_EQ(info.totalTime, -1.0);
  EXPECT_EQ(media->SwitchToNewChain(0), kErrAccessDenied);
  EXPECT_EQ(media->SendFilterMessage(u"EqualizerReloadSettings", 0), 0);
}

TEST_F(MediaSystemTest, ChainIdsDifferAcrossMediaSystems) {
  device->clock = CaptureState::Clock::kManual;
  SetItems({Spec(5, 1)});
  FakeOwner secondOwner;
  secondOwner.SetItems({u"signal://item1.sig"});
  RefPtr<MMediaSystem> second = CreateMediaSystem();
  ASSERT_EQ(second->SetOwner(&secondOwner), 0);
  ASSERT_EQ(media->Play(), 0);
  ASSERT_EQ(second->Play(), 0);
  int32_t other = 0;
  ASSERT_EQ(second->GetInteger(u"currentchainid", &other), 0);
  EXPECT_NE(other, CurrentChainId());
  second->Stop();
  second->SetOwner(nullptr);
}

TEST_F(MediaSystemTest, SeamlessItemsFollowEachOtherAfterExactlyTheGap) {
  device->clock = CaptureState::Clock::kManual;
  // The first item outlasts the endpoint's buffer, so the next one is queued behind it before
  // its end is pulled. It is prepared as soon as the first begins (the first is shorter than the
  // warm-up), and building it must not take longer than the first plays: the clock runs at real
  // time, which leaves a busy machine four seconds for that.
  const std::vector<SignalSpec> specs = {Spec(4.0, 1), Spec(0.4, 2)};
  SetItems(specs);
  ASSERT_EQ(media->SetTransition(kPlaybackSeamless, 0.25), 0);
  ASSERT_EQ(media->Play(), 0);
  ASSERT_TRUE(RunDeviceUntil(
      [&] {
        const std::vector<uint32_t> streams = owner.Streams();
        return !streams.empty() && streams.back() == 0;
      },
      2000));
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 0}));
  std::vector<uint8_t> expected = SignalBytes(specs[0]);
  expected.resize(expected.size() + 11025 * SignalFrameBytes(specs[0]), 0);
  const std::vector<uint8_t> second = SignalBytes(specs[1]);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(device->Heard(), expected);
}

TEST_F(MediaSystemTest, SeamlessSwitchingMovesTheCurrentItemWhenTheNextOneIsHeard) {
  device->clock = CaptureState::Clock::kManual;
  // The first item is shorter than the time a successor is prepared ahead: the second one's
  // chain is built and queued while the first is heard, seconds before its end.
  SetItems({Spec(3.0, 1), Spec(7.0, 2)});
  ASSERT_EQ(media->SetTransition(kPlaybackSeamless, 0.0), 0);
  ASSERT_EQ(media->Play(), 0);
  ASSERT_TRUE(owner.WaitForStream(1));
  // The owner was asked for the second item and stays on the first, so that a Next or Previous
  // meanwhile steps from the song heard. It is asked at 1.3 s, later on a busy machine: the
  // device plays no further than 2 s of the first item meanwhile, so that it cannot end first.
  ASSERT_TRUE(
      RunDeviceUntil([&] { return owner.NextAsks() > 0 || PlayInfo().streamTime >= 2.0; }, 5000));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (owner.NextAsks() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(owner.NextAsks(), 0);
  ASSERT_TRUE(RunDeviceUntil([&] { return PlayInfo().streamTime >= 1.5; }));
  EXPECT_EQ(owner.CurrentId(), 1u);
  EXPECT_TRUE(owner.Currents().empty());
  // It moves as the second item is heard, and never hears of an item that is not its current one.
  ASSERT_TRUE(RunDeviceUntil([&] { return owner.WaitForStream(2, 0); }));
  EXPECT_EQ(owner.CurrentId(), 2u);
  EXPECT_EQ(owner.Currents(), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(owner.ToldNotCurrent().empty());
  EXPECT_EQ(owner.Advances(), 0);
}

// Set once the media system has queued a successor behind the shared output.
std::atomic<bool> gSuccessorCued{false};
void NoteSuccessorCued(const char* text) {
  if (std::strcmp(text, "Successor cued.\n") == 0) gSuccessorCued = true;
}

// A pause once the next item is queued behind the shared output, then play: the current item
// plays on from where it was paused, and the next one follows it as usual.
TEST_F(MediaSystemTest, SeamlessResumeWithTheSuccessorCuedPlaysTheRestOfTheCurrentItem) {
  gSuccessorCued = false;
  struct HookScope {
    DebugOutputHook previous;
    ~HookScope() { SetDebugOutputHook(previous); }
  } hook{SetDebugOutputHook(&NoteSuccessorCued)};
  device->clock = CaptureState::Clock::kManual;
  // The second item's chain is prepared and queued behind the first one about 1.3 s into it.
  const std::vector<SignalSpec> specs = {Spec(3.0, 1), Spec(0.5, 2)};
  SetItems(specs);
  ASSERT_EQ(media->SetTransition(kPlaybackSeamless, 0.0), 0);
  ASSERT_EQ(media->Play(), 0);
  ASSERT_TRUE(owner.WaitForStream(1));
  ASSERT_TRUE(
      RunDeviceUntil([&] { return owner.NextAsks() > 0 || PlayInfo().streamTime >= 2.0; }, 5000));
  // The clock stands while the successor is built: the first item's end is not pulled before
  // the pause, as the successor is there already.
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (!gSuccessorCued && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(gSuccessorCued);
  ASSERT_EQ(owner.CurrentId(), 1u);
  ASSERT_LT(PlayInfo().streamTime, 2.5);
  ASSERT_EQ(media->Pause(), 0);
  ASSERT_EQ(media->Play(), 0);
  ASSERT_TRUE(RunDeviceUntil([&] {
    const std::vector<uint32_t> streams = owner.Streams();
    return !streams.empty() && streams.back() == 0;
  }));
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 0}));
  // All of the first item, then all of the second without a gap.
  std::vector<uint8_t> expected = SignalBytes(specs[0]);
  const std::vector<uint8_t> second = SignalBytes(specs[1]);
  expected.insert(expected.end(), second.begin(), second.end());
  const std::vector<uint8_t> heard = device->Heard();
  EXPECT_EQ(heard.size(), expected.size());
  EXPECT_TRUE(heard == expected);
}

// The owner's list loses the next item after its chain was queued behind the one heard (the
// player reports the change): that item is never heard nor told as heard, and the item after it
// follows the one heard.
TEST_F(MediaSystemTest, ASeamlessSuccessorRemovedAfterItWasCuedIsNeverHeard) {
  DebugNotes notes;
  device->clock = CaptureState::Clock::kManual;
  // The second item's chain is prepared and queued about 1.3 s into the first.
  const std::vector<SignalSpec> specs = {Spec(3.0, 1), Spec(0.5, 2), Spec(0.5, 3)};
  SetItems(specs);
  ASSERT_EQ(media->SetTransition(kPlaybackSeamless, 0.0), 0);
  ASSERT_EQ(media->Play(), 0);
  ASSERT_TRUE(owner.WaitForStream(1));
  ASSERT_TRUE(
      RunDeviceUntil([&] { return owner.NextAsks() > 0 || PlayInfo().streamTime >= 2.0; }, 5000));
  // The clock stands while the successor is built and while the list's change is handled.
  ASSERT_TRUE(DebugNotes::WaitFor("Successor cued.\n"));
  ASSERT_LT(PlayInfo().streamTime, 2.5);
  owner.Remove(2);
  ASSERT_EQ(media->RecheckSuccessors(), 0);
  ASSERT_TRUE(DebugNotes::WaitFor("Successor dropped.\n"));
  ASSERT_TRUE(RunDeviceUntil([&] {
    const std::vector<uint32_t> streams = owner.Streams();
    return !streams.empty() && streams.back() == 0;
  }));
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 3, 0}));
  EXPECT_EQ(owner.Currents(), std::vector<uint32_t>{3});
  EXPECT_TRUE(owner.ToldNotCurrent().empty());
  std::vector<uint8_t> expected = SignalBytes(specs[0]);
  const std::vector<uint8_t> third = SignalBytes(specs[2]);
  expected.insert(expected.end(), third.begin(), third.end());
  const std::vector<uint8_t> heard = device->Heard();
  EXPECT_EQ(heard.size(), expected.size());
  EXPECT_TRUE(heard == expected);
}

// The same, but the list changes once the shared output has gone on to the next item's sound
// (a buffer's length before it is heard). Reported, the output drops what it holds: the removed
// item is not heard (the item before loses what was still queued of its end). Not reported, the
// removed item is refused as it is heard and its sound goes at once. Either way it is not told as
// heard, and playing goes on with the item after it rather than stalling on the item before,
// which never reports its end.
TEST_F(MediaSystemTest, ASeamlessSuccessorRemovedInTheLastBufferIsSkipped) {
  for (const bool reported : {true, false}) {
    SCOPED_TRACE(reported ? "reported" : "not reported");
    DebugNotes notes;
    device->clock = CaptureState::Clock::kManual;
    // One device for both rounds (the shared output keeps its endpoint): each round's sound is
    // what it adds.
    const uint64_t heardBefore = device->HeardBytes();
    const uint64_t writtenBefore = device->WrittenBytes();
    const std::vector<SignalSpec> specs = {Spec(3.0, 1), Spec(4.0, 2), Spec(0.5, 3)};
    SetItems(specs);
    owner.Rewind();
    ASSERT_EQ(media->SetTransition(kPlaybackSeamless, 0.0), 0);
    const int asks = owner.NextAsks();
    ASSERT_EQ(media->Play(), 0);
    ASSERT_TRUE(owner.WaitForStream(1));
    ASSERT_TRUE(RunDeviceUntil(
        [&] { return owner.NextAsks() > asks || PlayInfo().streamTime >= 2.0; }, 5000));
    ASSERT_TRUE(DebugNotes::WaitFor("Successor cued.\n"));
    const uint64_t firstBytes = SignalBytes(specs[0]).size();
    ASSERT_TRUE(
        RunDeviceUntil([&] { return device->WrittenBytes() - writtenBefore > firstBytes; }, 1000));
    ASSERT_LT(device->HeardBytes() - heardBefore, firstBytes);
    owner.Remove(2);
    if (reported) {
      ASSERT_EQ(media->RecheckSuccessors(), 0);
      ASSERT_TRUE(DebugNotes::WaitFor("Successor dropped.\n"));
    }
    ASSERT_TRUE(RunDeviceUntil([&] {
      const std::vector<uint32_t> streams = owner.Streams();
      return !streams.empty() && streams.back() == 0;
    })) << "streams told: "
        << ::testing::PrintToString(owner.Streams());
    EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 3, 0}));
    EXPECT_TRUE(owner.ToldNotCurrent().empty());
    const std::vector<uint8_t> all = device->Heard();
    const std::vector<uint8_t> heard(all.begin() + static_cast<std::ptrdiff_t>(heardBefore),
                                     all.end());
    const std::vector<uint8_t> first = SignalBytes(specs[0]);
    const std::vector<uint8_t> third = SignalBytes(specs[2]);
    ASSERT_GT(heard.size(), third.size());
    EXPECT_TRUE(std::equal(third.rbegin(), third.rend(), heard.rbegin()));
    if (reported) {
      // The first item up to what was queued when the list changed, then the third.
      const size_t firstHeard = heard.size() - third.size();
      ASSERT_LE(firstHeard, first.size());
      EXPECT_GE(firstHeard + device->BufferBytes(), first.size());
      EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(firstHeard),
                             first.begin()));
    }
    EXPECT_EQ(media->GetState(), kMediaStopped);
  }
}

// Normal switching: the next item's endpoint has taken the playing device and written behind the
// first item's end when that item leaves the list. None of it is heard, the first item is heard
// to its end, and the item after the removed one follows.
TEST_F(MediaSystemTest, AFollowerRemovedAfterItTookTheOutputIsNeverHeard) {
  DebugNotes notes;
  devicePerEndpoint = true;
  device->clock = CaptureState::Clock::kManual;
  // The first is longer than the endpoint's buffer and the second too: a follower that has all
  // of its sound in its own device plays from it instead of taking the one before.
  const std::vector<SignalSpec> specs = {Spec(1.5, 1), Spec(3.0, 2), Spec(0.5, 3)};
  SetItems(specs);
  auto advance = [this](uint64_t us) {
    std::lock_guard lock(ownDevicesMutex);
    for (const auto& own : ownDevices)
      own->Advance(us);
  };
  auto runUntil = [&](const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < until) {
      advance(5000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  ASSERT_EQ(media->Play(), 0);
  // The clock stops as soon as the follower writes behind the first item's end.
  ASSERT_TRUE(runUntil([] { return DebugNotes::Of("PlaybackThread->OutputTaken\n") > 0; }));
  owner.Remove(2);
  ASSERT_EQ(media->RecheckSuccessors(), 0);
  ASSERT_TRUE(DebugNotes::WaitFor("Successor dropped.\n"));
  // The first item's endpoint takes its device back while the clock stands.
  ASSERT_TRUE(DebugNotes::WaitFor("PlaybackThread->OutputGivenBack\n"));
  ASSERT_TRUE(runUntil([&] { return owner.WaitForStream(0, 0); }))
      << "streams told: " << ::testing::PrintToString(owner.Streams());
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 3, 0}));
  EXPECT_EQ(owner.Currents(), std::vector<uint32_t>{3});
  EXPECT_TRUE(owner.ToldNotCurrent().empty());
  std::vector<uint8_t> expected = SignalBytes(specs[0]);
  const std::vector<uint8_t> third = SignalBytes(specs[2]);
  expected.insert(expected.end(), third.begin(), third.end());
  const std::vector<uint8_t> heard = HeardByOwnDevices();
  EXPECT_EQ(heard.size(), expected.size());
  EXPECT_TRUE(heard == expected);
}

TEST_F(MediaSystemTest, AFailingCrossfadeSuccessorLeavesTheCurrentItemPlaying) {
  const SignalSpec spec = Spec(1.0, 5);
  AddStream(u"good.sig", SignalFile(spec));
  // The successor cannot be read: its chain fails while the first item still plays.
  owner.SetItems({u"signal://good.sig", u"nothing://at.all"});
  ASSERT_EQ(media->SetTransition(kPlaybackCrossfade, 0.5), 0);
  // The device plays only as the test moves its clock: one that plays at once could end the item
  // (and report the end) before Play has reported the item itself.
  device->clock = CaptureState::Clock::kManual;
  ASSERT_EQ(media->Play(), 0);
  ASSERT_TRUE(RunDeviceUntil([&] {
    const std::vector<uint32_t> streams = owner.Streams();
    return !streams.empty() && streams.back() == 0;
  }));
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(device->Heard(), SignalBytes(spec));
  EXPECT_TRUE(owner.Errors().empty());
  // Advanced once to prepare the successor, once more when the first item ended.
  EXPECT_EQ(owner.Advances(), 2);
}

TEST_F(MediaSystemTest, FileExtensionsComeFromEveryDecoderThatListsThem) {
  AddDecoder("second", {u"*.sg2", u"*.sg3"});
  AddDecoder("silent", {});  // lists no file types
  MediaTypeList list;
  ASSERT_EQ(media->GetFileExtensions(&list), 0);
  std::vector<std::string> patterns;
  for (uint32_t i = 0; i < list.Count(); ++i)
    patterns.push_back(Utf8(list.At(i).pattern).c_str());
  EXPECT_EQ(patterns, (std::vector<std::string>{"*.sig", "*.sg2", "*.sg3"}));
  TString text;
  ASSERT_EQ(media->GetFileExtensionText(&text), 0);
  EXPECT_EQ(std::string(Utf8(text).c_str()), "*.sig*.sg2*.sg3");
}

}  // namespace
}  // namespace vk2::test
