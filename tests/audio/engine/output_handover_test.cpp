// Normal switching's hand-over: the endpoint cued for the next item takes the playing device of
// the one before once that one's stream is written to its end, and writes its own sound right
// behind the last bytes; the one before reports its end only once that end is heard. Where it
// cannot (another format, no pairing), each plays out of its own device as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/audio/engine/engine_env.h"

namespace vk2::test {
namespace {

class OutputHandover : public EngineEnv {
 protected:
  void SetUp() override {
    first.frames = 44100;  // one second: the whole of it fits in the leader's buffer
    first.seed = 1;
    AddStream(u"first.sig", SignalFile(first));
    AddReader("R");
    AddDecoder("dec");
    leaderDevice->clock = CaptureState::Clock::kManual;
    followerDevice->clock = CaptureState::Clock::kManual;
  }

  // The follower's stream: longer than its buffer, so it is still being written when cued.
  void SetSecond(const SignalSpec& spec) {
    second = spec;
    AddStream(u"second.sig", SignalFile(second));
  }

  RefPtr<MMediaChain> Build(const char16_t* url, const std::shared_ptr<CaptureState>& device,
                            RecordingCallback* events, uint32_t key) {
    RefPtr<MMediaChain> chain = NewChain();
    RefPtr<AudioEndpoint> endpoint = NewEndpoint(device);
    EXPECT_EQ(chain->SetEndpoint(endpoint.Get()), 0);
    EXPECT_EQ(chain->Open(url, 1000), 0);
    EXPECT_EQ(chain->RegisterCallback(events, key), 0);
    return chain;
  }

  static int32_t Integer(MMediaChain* chain, const char16_t* name) {
    int32_t value = 0;
    EXPECT_EQ(Properties(chain)->GetInteger(name, &value), 0) << Utf8(name).c_str();
    return value;
  }

  static bool Ended(RecordingCallback& events) {
    const std::vector<int32_t> codes = events.Codes();
    return std::find(codes.begin(), codes.end(), kEventStreamEnded) != codes.end();
  }

  // Moves both devices' clocks on until `done` holds, bounded in real time.
  bool PlayUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      leaderDevice->Advance(5000);
      followerDevice->Advance(5000);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }

  // Plays the first item with the second cued behind it (told to take the first's output when
  // `paired`; `taken`: it can), starts the second once the first has ended, as the media system
  // does, and plays it to its end. The first's end must never be reported before its last byte is
  // heard.
  void PlayBoth(bool paired, bool taken, double bufferSeconds = 0) {
    leader = Build(u"signal://first.sig", leaderDevice, &leaderEvents, 16);
    follower = Build(u"signal://second.sig", followerDevice, &followerEvents, 32);
    if (bufferSeconds > 0) {
      ASSERT_EQ(Properties(leader.Get())->SetNumber(u"bufferlength", bufferSeconds), 0);
      ASSERT_EQ(Properties(follower.Get())->SetNumber(u"bufferlength", bufferSeconds), 0);
    }
    if (paired) {
      const int32_t token = Integer(leader.Get(), u"handovertoken");
      ASSERT_NE(token, 0);
      ASSERT_EQ(Properties(follower.Get())->SetInteger(u"handoverfrom", token), 0);
      EXPECT_EQ(Integer(follower.Get(), u"handoverfrom"), token);
    }
    ASSERT_EQ(follower->WaitForBuffer(0.75), 0);
    ASSERT_EQ(leader->Play(0.75), 0);
    if (taken) {
      // With the clocks standing, the whole of the first item waits to be heard: the follower
      // takes the device in whatever time a busy machine gives its thread.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (followerDevice->IsOpen() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ASSERT_FALSE(followerDevice->IsOpen()) << "the follower kept its own device";
    }
    const uint64_t firstBytes = SignalBytes(first).size();
    bool endedEarly = false;
    ASSERT_TRUE(PlayUntil([&] {
      const uint64_t heard = leaderDevice->HeardBytes();
      const bool ended = Ended(leaderEvents);
      if (ended && heard < firstBytes) endedEarly = true;
      return ended;
    }));
    EXPECT_FALSE(endedEarly) << "the first item's end was reported before it was heard";
    ASSERT_EQ(follower->StateChange(kChainPlaying), 0);
    ASSERT_TRUE(PlayUntil([&] { return Ended(followerEvents); }));
  }

  static std::vector<uint8_t> Joined(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<uint8_t> joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
  }

  // Both chains closed, for another round on new devices.
  void Reset() {
    TearDown();
    leader = nullptr;
    follower = nullptr;
    leaderEvents.Clear();
    followerEvents.Clear();
    leaderDevice = std::make_shared<CaptureState>();
    followerDevice = std::make_shared<CaptureState>();
    leaderDevice->clock = CaptureState::Clock::kManual;
    followerDevice->clock = CaptureState::Clock::kManual;
  }

  void TearDown() override {
    if (follower) follower->Close();
    if (leader) leader->Close();
  }

  // First: they outlive the chains, whose event threads may hold them until the chains go.
  RecordingCallback leaderEvents;
  RecordingCallback followerEvents;
  SignalSpec first;
  SignalSpec second;
  std::shared_ptr<CaptureState> leaderDevice = std::make_shared<CaptureState>();
  std::shared_ptr<CaptureState> followerDevice = std::make_shared<CaptureState>();
  RefPtr<MMediaChain> leader;
  RefPtr<MMediaChain> follower;
};

TEST_F(OutputHandover, TheFollowerIsWrittenRightBehindTheLastBytesOfTheItemBefore) {
  // Longer than either buffer below: a follower whose whole stream is in its buffer before it is
  // heard plays out of its own device.
  SignalSpec spec;
  spec.frames = 44100 * 12;
  spec.seed = 2;
  SetSecond(spec);
  // The default buffer, and one far longer than the first item.
  for (const double bufferSeconds : {0.0, 10.0}) {
    SCOPED_TRACE(bufferSeconds);
    ASSERT_NO_FATAL_FAILURE(PlayBoth(true, true, bufferSeconds));
    // One stream, not a sample apart: the follower's own device was never heard and is closed.
    EXPECT_EQ(leaderDevice->Heard(), Joined(SignalBytes(first), SignalBytes(second)));
    EXPECT_EQ(leaderDevice->Overruns(), 0);
    EXPECT_EQ(followerDevice->HeardBytes(), 0u);
    EXPECT_FALSE(followerDevice->IsOpen());
    // The follower closed the device it took once its own stream was heard to the end.
    EXPECT_FALSE(leaderDevice->IsOpen());
    Reset();
  }
}

TEST_F(OutputHandover, EachItemPlaysOutOfItsOwnDeviceWhereTheOutputCannotBeShared) {
  struct Case {
    const char* what;
    bool paired;
    uint32_t followerRate;
  };
  const Case cases[] = {
      {"not paired", false, 44100},
      {"another sample rate", true, 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignalSpec spec;
    spec.sampleRate = c.followerRate;
    spec.frames = c.followerRate * 2;
    spec.seed = 3;
    SetSecond(spec);
    ASSERT_NO_FATAL_FAILURE(PlayBoth(c.paired, false));
    EXPECT_EQ(leaderDevice->Heard(), SignalBytes(first));
    EXPECT_EQ(followerDevice->Heard(), SignalBytes(second));
    Reset();
  }
}

// The follower's item is dropped after it took the device, while the first item's end still waits
// to be heard (the media system stops its chain): none of the follower's sound is heard, and the
// first item is heard to its last byte and ends.
TEST_F(OutputHandover, AFollowerStoppedAfterTakingTheDeviceIsNeverHeard) {
  SignalSpec spec;
  spec.frames = 44100 * 12;
  spec.seed = 2;
  SetSecond(spec);
  leader = Build(u"signal://first.sig", leaderDevice, &leaderEvents, 16);
  follower = Build(u"signal://second.sig", followerDevice, &followerEvents, 32);
  const int32_t token = Integer(leader.Get(), u"handovertoken");
  ASSERT_EQ(Properties(follower.Get())->SetInteger(u"handoverfrom", token), 0);
  ASSERT_EQ(follower->WaitForBuffer(0.75), 0);
  ASSERT_EQ(leader->Play(0.75), 0);
  // The clocks stand: the whole first item waits to be heard while the follower takes the
  // device and writes behind it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (followerDevice->IsOpen() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_FALSE(followerDevice->IsOpen()) << "the follower kept its own device";
  ASSERT_GT(leaderDevice->WrittenBytes(), SignalBytes(first).size());
  ASSERT_EQ(follower->StateChange(kChainStopped), 0);
  // The leader takes the device back on its own thread (dropping what the follower wrote) while
  // the clocks still stand: the first item is not yet heard to its end, however slow that thread.
  ASSERT_TRUE(leaderDevice->WaitFor([&] {
    const std::vector<std::string> calls = leaderDevice->Calls();
    return std::find(calls.begin(), calls.end(), "Flush") != calls.end();
  })) << "the device was not taken back";
  ASSERT_TRUE(PlayUntil([&] { return Ended(leaderEvents); })) << "the end was never reported";
  // A while longer: nothing more comes.
  for (int i = 0; i < 20; ++i) {
    leaderDevice->Advance(50000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(leaderDevice->Heard(), SignalBytes(first));
  EXPECT_FALSE(leaderDevice->IsOpen());
  EXPECT_EQ(followerDevice->HeardBytes(), 0u);
}

// A stream shorter than its buffer at a low byte rate, with no follower, on a device that keeps
// back a part-filled block until it is drained: that block is more than the end's offer margin,
// so the queue never falls to the margin; the end must still be played out and reported.
TEST_F(OutputHandover, AShortSlowStreamWithNoFollowerIsPlayedOutAndEnds) {
  first.sampleRate = 8000;
  first.channels = 1;
  first.bits = 8;
  first.isSigned = false;
  first.frames = 16000;  // two seconds, 16,000 bytes: three whole blocks and 3,712 bytes
  AddStream(u"first.sig", SignalFile(first));
  leaderDevice->blockBytes = 4096;
  leader = Build(u"signal://first.sig", leaderDevice, &leaderEvents, 16);
  ASSERT_EQ(Properties(leader.Get())->SetNumber(u"bufferlength", 2.0), 0);
  ASSERT_EQ(leader->Play(0.75), 0);
  ASSERT_TRUE(PlayUntil([&] { return Ended(leaderEvents); })) << "the end was never reported";
  EXPECT_EQ(leaderDevice->Heard(), SignalBytes(first));
}

}  // namespace
}  // namespace vk2::test
