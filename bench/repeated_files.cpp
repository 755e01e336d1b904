// A playlist made of few files repeated against one of distinct files, at 100,000 and 1,000,000
// entries: clearing it, removing every tenth entry as one selection, and moving every tenth entry
// to the top. "per_entry_ratio" is the cost per entry at 1,000,000 over the cost per entry at
// 100,000 (near 1 when the work is linear); "repeated_over_distinct" is the time with 8 files
// repeated over the time with distinct files, both at 1,000,000 (near 1 when entries that share a
// file cost no more than others).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "bench/playlist_items.h"
#include "core/playlist/playlist_control.h"

namespace vk2::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSmall = 100'000;
constexpr uint32_t kLarge = 1'000'000;
constexpr uint32_t kFiles = 8;

RefPtr<PlaylistControl> Filled(uint32_t n, bool repeated) {
  RefPtr<PlaylistControl> playlist = PlaylistControl::Create();
  ItemInfoArray items = MakeItems(n);
  if (repeated) {
    for (uint32_t i = 0; i < n; ++i)
      items[i].SetUrl(TString::Format(u"file:///music/%u.mp3", i % kFiles));
  }
  if (playlist->AddItems(items.Data(), items.Count(), kPlaylistBottom, nullptr) < 0) std::abort();
  return playlist;
}

TArray<uint32_t> EveryTenth(MPlaylist* playlist) {
  TArray<uint32_t> ids;
  playlist->GetCurrentList(&ids, nullptr);
  TArray<uint32_t> tenth;
  for (uint32_t i = 0; i < ids.Count(); i += 10)
    tenth.Append(ids[i]);
  return tenth;
}

enum class Work { kClear, kRemoveTenth, kMoveTenth };

double Ms(uint32_t n, bool repeated, Work work) {
  RefPtr<PlaylistControl> playlist = Filled(n, repeated);
  const TArray<uint32_t> tenth = EveryTenth(playlist.Get());
  const auto start = Clock::now();
  switch (work) {
    case Work::kClear:
      playlist->RemoveAll();
      break;
    case Work::kRemoveTenth:
      playlist->RemoveItems(tenth.Data(), tenth.Count());
      break;
    case Work::kMoveTenth:
      playlist->MoveItems(tenth.Data(), tenth.Count(), kPlaylistTop);
      break;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  playlist->Shutdown();
  return ms;
}

void Report(benchmark::State& state, Work work) {
  double small = 0;
  double large = 0;
  double distinct = 0;
  for (auto _ : state) {
    // The first large list pays for growing the process's heap; it is not the one compared.
    distinct = Ms(kLarge, false, work);
    small = Ms(kSmall, true, work);
    large = Ms(kLarge, true, work);
    distinct = Ms(kLarge, false, work);
    state.SetIterationTime(large / 1000.0);
  }
  state.counters["small_ms"] = small;
  state.counters["large_ms"] = large;
  state.counters["distinct_large_ms"] = distinct;
  state.counters["per_entry_ratio"] = small > 0 ? (large / kLarge) / (small / kSmall) : 0;
  state.counters["repeated_over_distinct"] = distinct > 0 ? large / distinct : 0;
}

void ClearRepeatedFiles(benchmark::State& state) {
  Report(state, Work::kClear);
}
void RemoveTenthOfRepeatedFiles(benchmark::State& state) {
  Report(state, Work::kRemoveTenth);
}
void MoveTenthOfRepeatedFiles(benchmark::State& state) {
  Report(state, Work::kMoveTenth);
}

BENCHMARK(ClearRepeatedFiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveTenthOfRepeatedFiles)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MoveTenthOfRepeatedFiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vk2::bench
