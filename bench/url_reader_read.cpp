// The URL reader's cost of delivering a stream, against the network service it reads through.
// A loopback HTTP server sends one body. The reference reads it whole through a bare connection of
// the runtime's network service; the reader delivers it as packets, each of its ways: through the
// ring a download session fills, straight from the connection, and through the disk cache. Each
// reports MB/s, and "reader_share" is the reader's time as a multiple of the bare connection's.
// The reader's Open makes two requests (a one-byte probe, then the stream) against the bare
// read's one, and the server's cost per request is a copy of the body: a share near 2 is that.
// The far-move latency: the reader's SetPosition to a place far from the one it reads plus the
// first packet from there, against a bare connection's open at that offset plus its first read.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/readers/common/reader_results.h"
#include "audio/readers/url/url_reader.h"
#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/audio/module_properties.h"
#include "interfaces/ids.h"
#include "tests/fixtures/audio/test_registry.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

constexpr size_t kBodyBytes = size_t{16} << 20;
constexpr int kMoves = 10;

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The loopback server copies the body for every request it answers. With glibc's sliding mmap
// threshold, whether those copies come from fresh pages or reused ones depends on what else the
// process allocated, which moved the results by a third between builds; a fixed threshold makes
// every copy cost the same.
const bool kFixedMmapThreshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;

struct World {
  World() { (void)kFixedMmapThreshold; }
  test::TestRegistry registry;
  test::TempFolder folder;
  std::string body = test::PatternText(kBodyBytes);
  test::HttpTestServer server{[this](const std::string&, const std::string&) {
    test::HttpAnswer a;
    a.body = body;
    return a;
  }};
  RefPtr<MMediaChain> chain = RefPtr<MMediaChain>::Adopt(registry.System()->CreateChain());
  std::string url = server.Url("/stream.mp3");
};

// Reads the whole body through a bare connection: the seconds it took, or < 0.
double ReadBare(World& w) {
  RefPtr<MNetwork> connection = CreateRuntimeObject<MNetwork>(kNetworkClass, kIID_MNetwork);
  if (!connection) return -1;
  std::vector<uint8_t> buffer(65536);
  const auto start = SteadyClock::now();
  if (connection->Open(w.url.c_str(), kNetworkOpenRead, 0, -1, nullptr) != kNetworkOk) return -1;
  size_t total = 0;
  for (;;) {
    const int64_t n = connection->Read(buffer.data(), buffer.size(), kNetworkReadWait, nullptr);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  const double s = SecondsSince(start);
  connection->Close();
  return total == w.body.size() ? s : -1;
}

class Reader {
 public:
  Reader(World& w, int32_t diskBuffer, int32_t bufferSize) : reader_(new UrlReader()) {
    reader_->SetCacheFolder(w.folder.Path());
    reader_->QueryInterface(kIID_MModuleProperties, props_.PutVoid(), 1, 0);
    props_->SetInteger(u"diskbuffer", diskBuffer);
    props_->SetInteger(u"buffersize", bufferSize);
    props_->SetNumber(u"prebuffer", 0.0);
    reader_->SetChain(w.chain.Get());
    reader_->GetOutput(&output_, 0);
  }
  ~Reader() {
    reader_->StateChange(kChainStopped);
    reader_->Close();
    reader_->SetChain(nullptr);
  }
  bool Open(const std::string& url) {
    if (reader_->Open(Utf16(url).c_str()) != kOk) return false;
    reader_->StateChange(kChainCued);
    reader_->StateChange(kChainPlaying);
    return true;
  }
  // The next packet's byte count, or -1 at the end or on a failure.
  int64_t Next() {
    AudioPacket* raw = nullptr;
    if (output_->GetPacket(&raw) < 0) return -1;
    RefPtr<AudioPacket> packet = RefPtr<AudioPacket>::Adopt(raw);
    return packet->byteCount;
  }
  UrlReader& Get() { return *reader_; }

 private:
  RefPtr<UrlReader> reader_;
  RefPtr<MModuleProperties> props_;
  AudioModuleOutput* output_ = nullptr;
};

// Reads the whole body as the reader's packets: the seconds it took (its Open included, as the
// bare read's includes its open), or < 0.
double ReadThroughReader(World& w, int32_t diskBuffer, int32_t bufferSize) {
  Reader reader(w, diskBuffer, bufferSize);
  const auto start = SteadyClock::now();
  if (!reader.Open(w.url)) return -1;
  size_t total = 0;
  for (;;) {
    const int64_t n = reader.Next();
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  const double s = SecondsSince(start);
  return total == w.body.size() ? s : -1;
}

void Report(benchmark::State& state, double seconds, int iterations) {
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(kBodyBytes) * iterations / seconds / 1e6);
}

void BM_BareConnection(benchmark::State& state) {
  World w;
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    const double s = ReadBare(w);
    if (s < 0) return state.SkipWithError("the bare read failed");
    state.SetIterationTime(s);
    total += s;
    ++n;
  }
  Report(state, total, n);
}
BENCHMARK(BM_BareConnection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Argument: 0 ring, 1 straight from the connection, 2 disk cache.
void BM_UrlReader(benchmark::State& state) {
  World w;
  const int way = static_cast<int>(state.range(0));
  const int32_t diskBuffer = way == 2 ? 1 : 0;
  const int32_t bufferSize = way == 1 ? 0 : 65536;
  double total = 0, bare = 0;
  int n = 0;
  for (auto _ : state) {
    const double s = ReadThroughReader(w, diskBuffer, bufferSize);
    if (s < 0) return state.SkipWithError("the reader did not deliver the body");
    state.SetIterationTime(s);
    total += s;
    ++n;
    state.PauseTiming();
    bare += ReadBare(w);
    state.ResumeTiming();
  }
  Report(state, total, n);
  state.counters["reader_share"] = benchmark::Counter(total / bare);
}
BENCHMARK(BM_UrlReader)
    ->ArgName("way")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Far moves in a stream played from the ring: each reconnects and hands the new connection to
// the download session.
void BM_FarMoveLatency(benchmark::State& state) {
  World w;
  std::mt19937 random(5);
  std::vector<int64_t> offsets(kMoves);
  for (int64_t& o : offsets)
    o = static_cast<int64_t>(random() % (kBodyBytes - 65536));
  double total = 0, bare = 0;
  int moves = 0;
  for (auto _ : state) {
    Reader reader(w, 0, 65536);
    if (!reader.Open(w.url) || reader.Next() <= 0) return state.SkipWithError("no first packet");
    double s = 0;
    for (const int64_t offset : offsets) {
      const auto start = SteadyClock::now();
      if (reader.Get().SetPosition(offset) != kOk || reader.Next() <= 0) {
        return state.SkipWithError("a move failed");
      }
      s += SecondsSince(start);
      ++moves;
      // The reference: a bare connection opened at the offset, and its first bytes.
      RefPtr<MNetwork> connection = CreateRuntimeObject<MNetwork>(kNetworkClass, kIID_MNetwork);
      uint8_t first[kReaderPacketBytes];
      const auto bareStart = SteadyClock::now();
      if (!connection ||
          connection->Open(w.url.c_str(), kNetworkOpenRead, offset, -1, nullptr) != kNetworkOk ||
          connection->Read(first, sizeof(first), kNetworkReadWait, nullptr) <= 0) {
        return state.SkipWithError("the bare open failed");
      }
      bare += SecondsSince(bareStart);
      connection->Close();
    }
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["move_ms"] = benchmark::Counter(total * 1000 / moves);
  state.counters["reader_share"] = benchmark::Counter(total / bare);
}
BENCHMARK(BM_FarMoveLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vk2
