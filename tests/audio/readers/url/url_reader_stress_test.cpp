// The puller, the download thread, seeks and property readers at once: every packet still
// holds the bytes its position names. Opens and Closes racing on two threads: every Open ends
// opened or cancelled, and the reader is left closed. Stops, moves and Closes from several
// threads while a session delivers: the bytes stay in place, nothing waits long, nothing stays.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "tests/audio/readers/url/url_reader_env.h"
#include "tests/platform/net/trickle_server.h"

namespace vk2::test {
namespace {

using UrlReaderStressTest = UrlReaderEnv;

TEST_F(UrlReaderStressTest, SeeksBesideTheDownloadKeepEveryByteInPlace) {
  const std::string body = PatternText(300000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = body;
    a.headers = "icy-title: Busy\r\n";
    return a;
  });
  Configure(0, 8192);
  ASSERT_EQ(Open(server.Url("/a")), 0);
  Play();
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      double level = 0;
      props_->GetNumber(u"bufferlevel", &level);
      TString title;
      props_->GetString(u"streamtitle", &title);
      int64_t size = 0;
      reader_->GetSize(&size, nullptr);
    }
  });
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    int64_t position = 0;
    reader_->GetPosition(&position);
    int64_t to = position;
    switch (round % 4) {
      case 0:
        to = std::max<int64_t>(0, position - static_cast<int64_t>(random() % 6000));
        break;
      case 1:
        to = position + static_cast<int64_t>(random() % 12000);
        break;
      case 2:
        to = static_cast<int64_t>(random() % (body.size() - 5000));
        break;
      case 3:
        break;
    }
    to = std::min<int64_t>(to, static_cast<int64_t>(body.size()) - 5000);
    ASSERT_EQ(reader_->SetPosition(to), 0) << round;
    for (int i = 0; i < 3; ++i) {
      const Packet p = Next();
      ASSERT_EQ(p.result, 0);
      ASSERT_TRUE(p.bytes == body.substr(static_cast<size_t>(p.position), p.bytes.size()))
          << round << " at " << p.position;
    }
    if (round % 10 == 9) {
      // Stop and play again: what the ring held still comes next.
      ASSERT_EQ(reader_->StateChange(kChainStopped), 0);
      Play();
    }
  }
  done = true;
  watcher.join();
}

TEST_F(UrlReaderStressTest, ClosesRacingOpensLeaveNothingOpen) {
  const std::string body = PatternText(20000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    // Long enough that some Closes land inside an Open, short enough that some miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    HttpAnswer a;
    a.body = body;
    return a;
  });
  reader_->SetChain(nullptr);
  Configure(0, 8192);
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    const int delayUs = static_cast<int>(random() % 12000);
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      const int32_t r = reader_->Close();
      EXPECT_TRUE(r == 0 || r == kReaderNotOpen) << r;
    });
    const int32_t opened = Open(server.Url("/a"));
    closer.join();
    EXPECT_TRUE(opened == 0 || IsEntry(opened, kMsWrongState)) << opened;
    // A Close that came after the Open found it open; one that came before found nothing.
    const int32_t last = reader_->Close();
    EXPECT_TRUE(last == 0 || last == kReaderNotOpen) << last;
    int64_t total = 0;
    EXPECT_EQ(reader_->GetSize(&total, nullptr), kReaderNotOpen);
  }
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

using SteadyClock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// A Stop never waits for the network: one that did would take the reader's whole wait for its
// download thread, or longer. Half that wait leaves room for a loaded machine, where five busy
// threads and a sanitizer stretch an ended thread's join past two seconds now and then.
constexpr auto kPromptStop = Ms(kSessionWaitLimitMs / 2);

// A body the download session delivers while other threads stop, play, move, read the
// properties and close: every packet holds the bytes its position names, every Stop and Close
// returns promptly, and nothing stays open or on disk.
struct ChurnCase {
  const char* name;
  int32_t diskBuffer;
  int32_t bufferSize;
};

class UrlReaderChurnTest : public UrlReaderEnv, public ::testing::WithParamInterface<ChurnCase> {
 protected:
  size_t FilesInCacheFolder() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      (void)entry;
      ++n;
    }
    return n;
  }
};

TEST_P(UrlReaderChurnTest, StopsSeeksAndClosesFromSeveralThreadsWhileTheSessionDelivers) {
  const ChurnCase c = GetParam();
  const std::string body = PatternText(400000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = body;
    a.headers = "icy-title: Churn\r\n";
    return a;
  });
  Configure(c.diskBuffer, c.bufferSize, 0.0);
  std::mt19937 random(23);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Open(server.Url("/churn.mp3")), 0);
    EXPECT_EQ(reader_->IsCaching(), c.diskBuffer != 0);
    Play();
    std::atomic<bool> done{false};
    std::atomic<int> badPackets{0};
    std::atomic<int> goodPackets{0};
    std::atomic<int64_t> slowestStopMs{0};
    auto noteStop = [&](SteadyClock::time_point start) {
      const int64_t ms = std::chrono::duration_cast<Ms>(SteadyClock::now() - start).count();
      int64_t seen = slowestStopMs.load();
      while (ms > seen && !slowestStopMs.compare_exchange_weak(seen, ms)) {
      }
    };
    const uint32_t seed = static_cast<uint32_t>(random());
    // The puller, which also moves: every packet it gets must hold the right bytes.
    std::thread puller([&] {
      std::mt19937 r(seed);
      while (!done) {
        if (r() % 8 == 0) {
          reader_->SetPosition(static_cast<int64_t>(r() % (body.size() - 10000)));
        }
        const Packet p = Next();
        if (p.result < 0) {
          std::this_thread::sleep_for(Ms(1));
          continue;
        }
        if (p.position < 0 ||
            p.bytes != body.substr(static_cast<size_t>(p.position), p.bytes.size())) {
          ++badPackets;
        } else {
          ++goodPackets;
        }
      }
    });
    // Moves from a second thread, between the puller's packets.
    std::thread mover([&] {
      std::mt19937 r(seed + 1);
      while (!done) {
        int64_t at = 0;
        reader_->GetPosition(&at);
        reader_->SetPosition(std::max<int64_t>(0, at - static_cast<int64_t>(r() % 3000)));
        std::this_thread::sleep_for(Ms(r() % 5));
      }
    });
    // Stops and plays again from two threads.
    auto stopper = [&](uint32_t s) {
      std::mt19937 r(s);
      while (!done) {
        std::this_thread::sleep_for(Ms(r() % 8));
        const auto start = SteadyClock::now();
        EXPECT_EQ(reader_->StateChange(kChainStopped), 0);
        noteStop(start);
        std::this_thread::sleep_for(Ms(r() % 4));
        reader_->StateChange(kChainCued);
        reader_->StateChange(kChainPlaying);
      }
    };
    std::thread stopperA(stopper, seed + 2);
    std::thread stopperB(stopper, seed + 3);
    std::thread watcher([&] {
      while (!done) {
        double level = 0;
        props_->GetNumber(u"bufferlevel", &level);
        TString title;
        props_->GetString(u"streamtitle", &title);
        int32_t waiting = 0;
        props_->GetInteger(u"inprebuffer", &waiting);
        int64_t total = 0, available = 0;
        reader_->GetSize(&total, &available);
        reader_->IsSeekable();
        reader_->IsRingInUse();
        std::this_thread::yield();
      }
    });
    // Let them run until a few packets went through (bounded), then close from another thread
    // while all of them go on.
    const auto until = SteadyClock::now() + Ms(3000);
    while (goodPackets < 20 && SteadyClock::now() < until)
      std::this_thread::sleep_for(Ms(2));
    std::this_thread::sleep_for(Ms(random() % 20));
    int32_t closed = -1;
    std::thread closer([&] {
      const auto start = SteadyClock::now();
      closed = reader_->Close();
      noteStop(start);
    });
    closer.join();
    done = true;
    for (std::thread* t : {&puller, &mover, &stopperA, &stopperB, &watcher})
      t->join();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(badPackets, 0);
    EXPECT_GT(goodPackets, 0);
    EXPECT_LT(slowestStopMs.load(), std::chrono::duration_cast<Ms>(kPromptStop).count());
    // Closed for good: nothing answers, nothing runs, nothing stays on disk.
    int64_t total = 0;
    EXPECT_EQ(reader_->GetSize(&total, nullptr), kReaderNotOpen);
    EXPECT_FALSE(reader_->IsRingInUse());
    EXPECT_EQ(reader_->Close(), kReaderNotOpen);
    EXPECT_EQ(FilesInCacheFolder(), 0u);
    reader_->StateChange(kChainStopped);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, UrlReaderChurnTest,
                         ::testing::Values(ChurnCase{"ring", 0, 8192}, ChurnCase{"direct", 0, 0},
                                           ChurnCase{"cache", 1, 65536}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream that trickles one byte every half second: Stop, from any thread, ends the session
// at once while the puller waits for the next byte, and a Close after it as well.
TEST_F(UrlReaderStressTest, StopsFromSeveralThreadsEndATricklingSessionAtOnce) {
  TrickleServer server("HTTP/1.0 200 OK\r\n\r\nfirst", "x", 500, 60000);
  Configure(0, 65536, 0.0);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Open(server.Url("http")), 0);
    Play();
    std::atomic<bool> pulled{false};
    std::thread puller([&] {
      for (int i = 0; i < 1000; ++i) {
        const Packet p = Next();
        if (p.result < 0) return;
        pulled = true;
      }
    });
    const auto until = SteadyClock::now() + Ms(10000);
    while (!pulled && SteadyClock::now() < until)
      std::this_thread::sleep_for(Ms(2));
    ASSERT_TRUE(pulled);
    std::this_thread::sleep_for(Ms(20));
    std::vector<std::thread> stoppers;
    std::atomic<int64_t> slowest{0};
    for (int i = 0; i < 3; ++i) {
      stoppers.emplace_back([&] {
        const auto start = SteadyClock::now();
        EXPECT_EQ(reader_->StateChange(kChainStopped), 0);
        const int64_t ms = std::chrono::duration_cast<Ms>(SteadyClock::now() - start).count();
        int64_t seen = slowest.load();
        while (ms > seen && !slowest.compare_exchange_weak(seen, ms)) {
        }
      });
    }
    for (std::thread& t : stoppers)
      t.join();
    // The puller's wait ended with the session.
    puller.join();
    EXPECT_LT(slowest.load(), std::chrono::duration_cast<Ms>(kPromptStop).count());
    const auto start = SteadyClock::now();
    EXPECT_EQ(reader_->Close(), 0);
    EXPECT_LT(SteadyClock::now() - start, kPromptStop);
  }
}

}  // namespace
}  // namespace vk2::test
