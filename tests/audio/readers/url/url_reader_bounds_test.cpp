// Streams that never end, trickle or stall: the disk cache stays within its bounds, what
// arrives is delivered at once, a stall is told as such, and Stop and Close end a session
// whatever the server does.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/audio/readers/url/url_reader_env.h"
#include "tests/platform/net/trickle_server.h"

namespace vk2::test {
namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Generous: the production paths do not wait at all, this only absorbs a loaded machine.
constexpr auto kPrompt = Ms(2000);

// An answer announcing ten gigabytes, then the body one byte at a time.
std::string HugeHead() {
  return "HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\nAccept-Ranges: bytes\r\n\r\n"
         "first bytes";
}

class UrlReaderBoundsTest : public UrlReaderEnv {
 protected:
  bool WaitForPrebuffer() {
    const auto end = SteadyClock::now() + Ms(20000);
    while (SteadyClock::now() < end) {
      int32_t v = 0;
      props_->GetInteger(u"inprebuffer", &v);
      if (v) return true;
      std::this_thread::sleep_for(Ms(5));
    }
    return false;
  }
  size_t CacheFiles() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      (void)entry;
      ++n;
    }
    return n;
  }
};

// A trickling server announcing a size far beyond the cache: no cache file, and a Stop (with
// the chain's abort never set) ends the prebuffer wait and the blocked reads at once.
TEST_F(UrlReaderBoundsTest, StopEndsATricklingStreamAtOnce) {
  TrickleServer server(HugeHead(), "abcdefgh", 100, 60000);
  Configure(1, 65536, 0.75);
  ASSERT_EQ(Open(server.Url("http")), 0);
  EXPECT_FALSE(reader_->IsCaching());
  EXPECT_EQ(CacheFiles(), 0u);
  // The start of playing waits for the prebuffer level, which the trickle never reaches; the
  // Stop ends that wait. (A further change to playing after the Stop would start afresh and
  // wait its whole limit: the thread makes none.)
  std::atomic<bool> cued{false};
  std::thread player([&] {
    reader_->StateChange(kChainCued);
    cued = true;
  });
  ASSERT_TRUE(WaitForPrebuffer());
  auto start = SteadyClock::now();
  EXPECT_EQ(reader_->StateChange(kChainStopped), 0);
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
  player.join();
  EXPECT_TRUE(cued);
  EXPECT_LT(SteadyClock::now() - start, kPrompt) << "the prebuffer wait outlived the Stop";

  // Playing again with no prebuffer: the trickle is delivered as it comes, and a Stop from
  // another thread frees the reader waiting for the next byte.
  Configure(1, 65536, 0.0);
  reader_->StateChange(kChainStopped);
  Play();
  // Reads after a Stop are the caller's to make and may still deliver: the puller stops at the
  // first one that ends after the Stop. A read waiting when the Stop comes ends wrong-state; one
  // that began just after it (the Stop fell between two reads) may bring the next byte.
  std::string got;
  std::atomic<bool> gotSome{false};
  std::atomic<bool> stopIssued{false};
  bool deliveredAfterStop = false;
  Packet last;
  std::thread puller([&] {
    for (int i = 0; i < 100000; ++i) {
      Packet p = Next();
      if (p.result < 0) {
        last = p;
        return;
      }
      got += p.bytes;
      if (got.size() >= 3) gotSome = true;
      if (stopIssued) {
        deliveredAfterStop = true;
        return;
      }
    }
  });
  const auto end = SteadyClock::now() + Ms(20000);
  while (!gotSome && SteadyClock::now() < end)
    std::this_thread::sleep_for(Ms(5));
  EXPECT_TRUE(gotSome) << "a trickle is held back";
  start = SteadyClock::now();
  stopIssued = true;
  EXPECT_EQ(reader_->StateChange(kChainStopped), 0);
  puller.join();
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
  if (!deliveredAfterStop) {
    EXPECT_TRUE(IsEntry(last.result, kMsWrongState)) << last.result;
  }
  EXPECT_EQ(got.substr(0, 11), "first bytes");
  start = SteadyClock::now();
  EXPECT_EQ(reader_->Close(), 0);
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
}

// The cache takes a stream only within the size limit and the disk's free space; either
// way the bytes come bit-exact, and no file stays behind the Close.
TEST_F(UrlReaderBoundsTest, CacheKeepsToItsLimitAndTheFreeSpace) {
  const std::string body = PatternText((size_t{1} << 20) + 5000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = body;
    return a;
  });
  struct Case {
    const char* name;
    int32_t limitMb;
    int64_t reserve;
    bool caches;
  };
  const Case cases[] = {{"within both", 2, 0, true},
                        {"over the limit", 1, 0, false},
                        {"disk too full", 512, int64_t{1} << 60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(1, 65536, 0.0);
    ASSERT_EQ(props_->SetInteger(u"disklimit", c.limitMb), 0);
    reader_->SetCacheFreeReserve(c.reserve);
    ASSERT_EQ(Open(server.Url("/a.mp3")), 0);
    EXPECT_EQ(reader_->IsCaching(), c.caches);
    EXPECT_EQ(CacheFiles(), c.caches ? 1u : 0u);
    Play();
    Packet end;
    const std::string all = Next().bytes + Drain(&end);
    EXPECT_TRUE(all == body);
    EXPECT_TRUE(IsEntry(end.result, kMsEndOfData));
    reader_->StateChange(kChainStopped);
    EXPECT_EQ(reader_->Close(), 0);
    EXPECT_EQ(CacheFiles(), 0u);
  }
  EXPECT_EQ(props_->SetInteger(u"disklimit", 0), kReaderOutOfRange);
  int32_t limit = 0;
  EXPECT_EQ(props_->GetInteger(u"disklimit", &limit), 0);
  EXPECT_EQ(limit, 512);
}

// A server that sends a little and then nothing: the prebuffer wait gives up early, what came
// is delivered, and the silence is reported as a stall, not as the end.
TEST_F(UrlReaderBoundsTest, StalledStreamPlaysWhatCameThenSaysItStalled) {
  const std::string body = PatternText(200000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = body;
    a.ranges = false;
    a.stallAfter = 40000;
    return a;
  });
  NetworkTimeouts timeouts;
  timeouts.readMs = 1500;
  reader_->SetTimeouts(timeouts);
  for (int32_t diskBuffer : {0, 1}) {
    SCOPED_TRACE(diskBuffer);
    Configure(diskBuffer, 65536, 0.75);
    ASSERT_EQ(Open(server.Url("/stall.mp3")), 0);
    const auto start = SteadyClock::now();
    Play();
    // The prebuffer wait would last 30 s; a stall ends it within a few.
    EXPECT_LT(SteadyClock::now() - start, Ms(20000));
    std::string got;
    Packet p;
    for (int i = 0; i < 100000; ++i) {
      p = Next();
      if (p.result < 0) break;
      EXPECT_EQ(p.flags & kPacketLast, 0u);
      got += p.bytes;
    }
    EXPECT_TRUE(got == body.substr(0, 40000)) << got.size();
    EXPECT_TRUE(IsSoundIo(p.result, kSoundIoStalled)) << p.result;
    reader_->StateChange(kChainStopped);
    EXPECT_EQ(reader_->Close(), 0);
  }
}

// The chain's format probes read a stream that sent something and then fell silent: a probe's
// read ends a few seconds after the last byte came (as a prebuffer wait would), not after the
// connection's 30 s, and the prebuffer wait that follows does not wait for that silence again.
// What came is then delivered from its start. From the connection and from the disk cache.
TEST_F(UrlReaderBoundsTest, ProbesOfAStreamThatFellSilentDecideOnWhatCame) {
  const std::string body = PatternText(200000);
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "live");
    HttpTestServer server([&](const std::string&, const std::string&) {
      HttpAnswer a;
      a.body = body;
      a.ranges = cached;
      a.sendLength = cached;
      a.stallAfter = 40000;
      return a;
    });
    Configure(1, 65536, 0.75);  // the connection's own read limit: 30 s
    ASSERT_EQ(Open(server.Url("/silent")), 0);
    ASSERT_EQ(reader_->IsCaching(), cached);
    ASSERT_EQ(reader_->StateChange(kChainFormatDetection), 0);
    auto start = SteadyClock::now();
    std::string probed;
    Packet p;
    for (int i = 0; i < 1000; ++i) {
      p = Next();
      if (p.result < 0) break;
      probed += p.bytes;
    }
    EXPECT_TRUE(IsSoundIo(p.result, kSoundIoStalled)) << p.result;
    EXPECT_LT(SteadyClock::now() - start, Ms(15000));
    EXPECT_TRUE(probed == body.substr(0, 40000)) << probed.size();
    ASSERT_EQ(reader_->StateChange(kChainStopped), 0);
    start = SteadyClock::now();
    Play();
    EXPECT_LT(SteadyClock::now() - start, Ms(static_cast<int>(kPrebufferStallMs) - 500));
    // A stream that seeks is moved back by its decoder; one that cannot is replayed.
    if (cached) {
      ASSERT_EQ(reader_->SetPosition(0), 0);
    }
    // All of it at once: the last bytes are not held back until the silence is told.
    start = SteadyClock::now();
    std::string played;
    while (played.size() < 40000) {
      p = Next();
      if (p.result < 0) break;
      played += p.bytes;
    }
    EXPECT_TRUE(played == body.substr(0, 40000)) << played.size();
    EXPECT_LT(SteadyClock::now() - start, Ms(15000));
    reader_->StateChange(kChainStopped);
    EXPECT_EQ(reader_->Close(), 0);
  }
}

// A server that answers and then sends nothing at all: the chain's first format probe waits the
// connection's read limit once and times out; the probes after it time out at once (before,
// each waited the whole limit again, one after another).
TEST_F(UrlReaderBoundsTest, ProbesOfAStreamThatNeverSentWaitOnceThenTimeOut) {
  constexpr uint32_t kReadLimitMs = 1500;
  HttpTestServer server([](const std::string&, const std::string&) {
    return HeadersThenNothing("Content-Type: audio/mpeg\r\nicy-name: never\r\n");
  });
  NetworkTimeouts timeouts;
  timeouts.readMs = kReadLimitMs;
  reader_->SetTimeouts(timeouts);
  Configure(1, 65536, 0.75);
  ASSERT_EQ(Open(server.Url("/never.mp3")), 0);
  auto probe = [&] {
    EXPECT_EQ(reader_->StateChange(kChainFormatDetection), 0);
    const Packet p = Next();
    EXPECT_EQ(reader_->StateChange(kChainStopped), 0);
    EXPECT_EQ(reader_->SetPosition(0), 0);
    return p;
  };
  auto start = SteadyClock::now();
  Packet p = probe();
  EXPECT_EQ(p.result, kErrTimedOut) << "a server that sent nothing is told as a time-out";
  EXPECT_GE(SteadyClock::now() - start, Ms(kReadLimitMs - 100));
  for (int i = 0; i < 3; ++i) {
    start = SteadyClock::now();
    p = probe();
    EXPECT_EQ(p.result, kErrTimedOut);
    EXPECT_LT(SteadyClock::now() - start, Ms(kReadLimitMs)) << "probe " << i << " waited again";
  }
  reader_->StateChange(kChainStopped);
  EXPECT_EQ(reader_->Close(), 0);
}

// A decoder's look at the end of a stream (a few bytes, then the whole tag) costs one request,
// and bytes the cache holds cost none; every answer holds the bytes at its offset.
TEST_F(UrlReaderBoundsTest, NearbyReadsAtOffsetsShareOneRequest) {
  const std::string body = PatternText(100000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = body;
    return a;
  });
  auto readAt = [&](int64_t offset, uint32_t length) {
    std::string out(length, '\0');
    uint32_t count = 0;
    EXPECT_EQ(reader_->ReadAt(offset, out.data(), length, &count), 0);
    out.resize(count);
    EXPECT_TRUE(out == body.substr(static_cast<size_t>(offset), length)) << offset;
  };
  for (int32_t diskBuffer : {0, 1}) {
    SCOPED_TRACE(diskBuffer);
    Configure(diskBuffer, 65536, 0.0);
    ASSERT_EQ(Open(server.Url("/a.mp3")), 0);
    const size_t opened = server.RequestCount();
    // With the cache, bytes it holds by now cost nothing: at most as many requests then.
    auto expectRequests = [&](size_t extra) {
      if (diskBuffer) {
        EXPECT_LE(server.RequestCount(), opened + extra);
      } else {
        EXPECT_EQ(server.RequestCount(), opened + extra);
      }
    };
    readAt(99872, 3);
    readAt(99872, 128);
    readAt(99990, 10);
    expectRequests(1);
    readAt(50000, 200);  // far from the block: a request of its own
    expectRequests(2);
    if (diskBuffer) {
      Play();
      Packet end;
      EXPECT_EQ((Next().bytes + Drain(&end)).size(), body.size());
      const size_t before = server.RequestCount();
      readAt(20000, 3000);
      EXPECT_EQ(server.RequestCount(), before);
    }
    reader_->StateChange(kChainStopped);
    EXPECT_EQ(reader_->Close(), 0);
  }
}

// In a cached stream a move goes only as far as what has arrived: one beyond it is refused at
// once and the position stays. A read at the end of what has arrived waits for the download,
// and a stop (the chain's abort) or the download's failure ends that wait.
TEST_F(UrlReaderBoundsTest, MoveBeyondTheCacheIsRefusedAndAReadThereWaits) {
  const std::string body = PatternText(200000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = body;
    a.stallAfter = 40000;
    return a;
  });
  NetworkTimeouts timeouts;
  timeouts.readMs = 1500;
  reader_->SetTimeouts(timeouts);
  Configure(1, 65536, 0.0);
  ASSERT_EQ(Open(server.Url("/a.mp3")), 0);
  ASSERT_TRUE(reader_->IsCaching());
  Play();
  int64_t total = 0, available = 0;
  const auto arrived = SteadyClock::now() + Ms(20000);
  while (available < 40000 && SteadyClock::now() < arrived) {
    ASSERT_EQ(reader_->GetSize(&total, &available), 0);
    std::this_thread::sleep_for(Ms(5));
  }
  ASSERT_EQ(available, 40000);
  ASSERT_EQ(reader_->SetPosition(500), 0);
  for (const int64_t beyond : {int64_t{40001}, int64_t{150000}, int64_t{300000}}) {
    SCOPED_TRACE(beyond);
    const auto start = SteadyClock::now();
    EXPECT_EQ(reader_->SetPosition(beyond), kReaderOutOfRange);
    EXPECT_LT(SteadyClock::now() - start, kPrompt);
    int64_t position = -1;
    ASSERT_EQ(reader_->GetPosition(&position), 0);
    EXPECT_EQ(position, 500);
  }
  // The stream goes on where it was.
  const Packet on = Next();
  EXPECT_TRUE(on.bytes == body.substr(500, on.bytes.size()));
  EXPECT_FALSE(on.bytes.empty());
  // At the end of what arrived a read waits; stopped while waiting, it ends at once.
  ASSERT_EQ(reader_->SetPosition(40000), 0);
  chain_->AbortEvent()->Set();
  const auto start = SteadyClock::now();
  EXPECT_TRUE(IsEntry(Next().result, kMsWrongState));
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
  chain_->AbortEvent()->Reset();
  // Not stopped: the download stalls, and the read says so.
  const Packet p = Next();
  EXPECT_TRUE(IsSoundIo(p.result, kSoundIoStalled)) << p.result;
  // Within what arrived, the bytes are there.
  ASSERT_EQ(reader_->SetPosition(1000), 0);
  const Packet back = Next();
  EXPECT_TRUE(back.bytes == body.substr(1000, back.bytes.size()));
  EXPECT_FALSE(back.bytes.empty());
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

// A Stop never waits for the pulling thread, whatever keeps that thread: a reconnect that the
// server accepts and never answers (while a session fills the ring), or a stream read straight
// from a connection that trickles one byte every half second. The chain's abort then frees the
// puller, and the Close after it is prompt.
TEST_F(UrlReaderBoundsTest, StopNeverWaitsForAPullerHeldByTheServer) {
  const std::string body = PatternText(100000);
  HttpTestServer silentReconnect([&](const std::string&, const std::string& request) {
    HttpAnswer a;
    a.body = body;
    a.stall = request.find("Range: bytes=60000-") != std::string::npos;
    return a;
  });
  TrickleServer trickle("HTTP/1.0 200 OK\r\n\r\nfirst", "x", 500, 60000);
  struct Case {
    const char* name;
    std::string url;
    int32_t bufferSize;
    bool reconnect;  // else a plain read
  };
  const Case cases[] = {
      {"reconnect never answered, ring session", silentReconnect.Url("/a"), 8192, true},
      {"trickle read straight from the connection", trickle.Url("http"), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chain_->AbortEvent()->Reset();
    Configure(0, c.bufferSize, 0.0);
    ASSERT_EQ(Open(c.url), 0);
    Play();
    ASSERT_EQ(Next().result, 0);
    std::atomic<bool> held{false};
    int32_t pulled = 0;
    std::thread puller([&] {
      if (c.reconnect) {
        held = true;
        pulled = reader_->SetPosition(60000);
        return;
      }
      for (int i = 0; i < 1000; ++i) {
        held = true;
        const Packet p = Next();
        pulled = p.result;
        if (p.result < 0) return;
      }
    });
    // Until the puller waits on the server.
    const auto end = SteadyClock::now() + Ms(10000);
    while (SteadyClock::now() < end) {
      const auto requests = silentReconnect.Requests();
      if (!c.reconnect && held) break;
      if (c.reconnect && !requests.empty() &&
          requests.back().find("bytes=60000-") != std::string::npos) {
        break;
      }
      std::this_thread::sleep_for(Ms(2));
    }
    std::this_thread::sleep_for(Ms(50));
    auto start = SteadyClock::now();
    EXPECT_EQ(reader_->StateChange(kChainStopped), 0);
    EXPECT_LT(SteadyClock::now() - start, kPrompt);
    EXPECT_FALSE(reader_->IsRingInUse());
    chain_->AbortEvent()->Set();
    puller.join();
    EXPECT_LT(pulled, 0);
    start = SteadyClock::now();
    EXPECT_EQ(reader_->Close(), 0);
    EXPECT_LT(SteadyClock::now() - start, kPrompt);
  }
  chain_->AbortEvent()->Reset();
}

}  // namespace
}  // namespace vk2::test
