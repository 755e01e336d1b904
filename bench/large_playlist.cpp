// A kept playlist of 1,000,000 entries against one of 100,000: saving (a snapshot of the
// playlist written as XPL) and loading (the file read, then added to a watched playlist in
// batches); and a PLS playlist file of as many entries loaded the same way. "per_entry_ratio" is
// the cost per entry at 1,000,000 over the cost per entry at 100,000, measured in the same run:
// near 1 when the work is linear in the entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "bench/playlist_items.h"
#include "core/loaders/format_loader.h"
#include "core/playlist/playlist_control.h"
#include "platform/file_stream.h"
#include "tests/core/formats/documents.h"

namespace vk2::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSmall = 100'000;
constexpr uint32_t kLarge = 1'000'000;
constexpr uint32_t kBatch = 8192;

// Listens as the list view does: hears every change list.
class Ear final : public MPlaylistListener {
 public:
  int32_t OnChange(const PlaylistChangeList*) override { return 0; }
};

RefPtr<PlaylistControl> FilledPlaylist(uint32_t n) {
  RefPtr<PlaylistControl> playlist = PlaylistControl::Create();
  ItemInfoArray items = MakeItems(n);
  playlist->AddItems(items.Data(), items.Count(), kPlaylistBottom, nullptr);
  return playlist;
}

std::string SavedText(MPlaylist* playlist, const PlaylistFormat& format = kXplFormat) {
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(format, test::RuntimeDocuments());
  FileStream stream;
  stream.OpenBuffer(u"/music/kept.xpl");
  loader->WritePlaylist(&stream, playlist, 1, 0);
  return std::string(stream.Buffer().begin(), stream.Buffer().end());
}

double SaveMs(uint32_t n) {
  RefPtr<PlaylistControl> playlist = FilledPlaylist(n);
  const auto start = Clock::now();
  benchmark::DoNotOptimize(SavedText(playlist.Get()));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  playlist->Shutdown();
  return ms;
}

double LoadMs(uint32_t n, const PlaylistFormat& format) {
  RefPtr<PlaylistControl> source = FilledPlaylist(n);
  const std::string text = SavedText(source.Get(), format);
  source->Shutdown();
  RefPtr<PlaylistControl> target = PlaylistControl::Create();
  Ear ear;
  target->AddRemoveListener(&ear, 1, 1);
  const auto start = Clock::now();
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(format, test::RuntimeDocuments());
  FileStream stream;
  stream.OpenBuffer(u"/music/kept.xpl");
  uint64_t written = 0;
  stream.Write(text.data(), text.size(), &written);
  stream.Seek(0, SeekOrigin::kBegin);
  ItemInfoArray records;
  loader->Read(&stream, &records);
  for (uint32_t done = 0; done < records.Count(); done += kBatch) {
    const uint32_t count = std::min(kBatch, records.Count() - done);
    target->AddItems(records.Data() + done, count, kPlaylistBottom, nullptr);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  target->AddRemoveListener(&ear, 0, 1);
  target->Shutdown();
  return ms;
}

void Report(benchmark::State& state, double (*run)(uint32_t)) {
  double small = 0;
  double large = 0;
  for (auto _ : state) {
    small = run(kSmall);
    large = run(kLarge);
    state.SetIterationTime(large / 1000.0);
  }
  state.counters["small_ms"] = small;
  state.counters["large_ms"] = large;
  state.counters["per_entry_ratio"] = small > 0 ? (large / kLarge) / (small / kSmall) : 0;
}

void SaveKeptPlaylist(benchmark::State& state) {
  Report(state, &SaveMs);
}
void LoadKeptPlaylist(benchmark::State& state) {
  Report(state, [](uint32_t n) { return LoadMs(n, kXplFormat); });
}
void LoadPlsPlaylist(benchmark::State& state) {
  Report(state, [](uint32_t n) { return LoadMs(n, kPlsFormat); });
}

BENCHMARK(SaveKeptPlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadKeptPlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPlsPlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vk2::bench
