// A kept playlist of 1,000,000 entries against one of 100,000: saving (a snapshot of the
// playlist written as XPL into a file, as the player keeps it), loading (the file read, then added
// to a watched playlist in batches), a PLS playlist file of as many entries loaded the same way,
// and, in the playlist list shown on a GUI loop, removing every tenth entry as a selection and
// clearing the list (each timed from the user's command until the list view shows the result).
// "per_entry_ratio" is the cost per entry at 1,000,000 over the cost per entry at 100,000, measured
// in the same run: near 1 when the work is linear in the entries. Reading the kept playlist's text
// into records is also timed alone, and restoring it from its file into a playlist (in batches as
// the player does, and in one hold of the lock for comparison) while another thread keeps asking
// for the playlist's lock reports the longest that thread waited ("longest_wait_ms"); so does a
// PLS file loaded as an add-files job loads it, its batches forwarded into a watched target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/playlist_items.h"
#include "core/loaders/format_loader.h"
#include "core/playlist/playlist_control.h"
#include "gui/bridge/playlist_file.h"
#include "gui/main/batch_forwarder.h"
#include "gui/playlist_view/playlist_list_control.h"
#include "oru/gui/backend/headless_backend.h"
#include "oru/gui/listview/list_view_part.h"
#include "oru/gui/loop/gui_loop.h"
#include "platform/file_stream.h"
#include "tests/core/formats/documents.h"
#include "tests/support/temp_folder.h"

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
  test::TempFolder folder;
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(kXplFormat, test::RuntimeDocuments());
  // As the player keeps its list: written through the atomic writer into a file.
  const auto start = Clock::now();
  if (!gui::WritePlaylistFile(loader.Get(), playlist.Get(), Utf16(folder / "kept.xpl"), 1, 0))
    std::abort();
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

double ReadMs(uint32_t n) {
  RefPtr<PlaylistControl> source = FilledPlaylist(n);
  std::string text = SavedText(source.Get());
  source->Shutdown();
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(kXplFormat, test::RuntimeDocuments());
  FileStream stream;
  stream.OpenMemory(reinterpret_cast<uint8_t*>(text.data()), text.size(), true, nullptr, nullptr,
                    u"/music/kept.xpl");
  ItemInfoArray records;
  const auto start = Clock::now();
  if (loader->Read(&stream, &records) != static_cast<int32_t>(n)) std::abort();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Another thread reading a playlist as a window does: every millisecond a frame of six holds of
// the lock, one after another with a millisecond's work (a script's) between them. The longest
// that thread waited for one hold, and the longest and the median frame.
struct FrameTimes {
  double ms = 0;  // the work watched
  double longestWaitMs = 0;
  double longestFrameMs = 0;
  double medianFrameMs = 0;
};

class WindowProbe {
 public:
  explicit WindowProbe(MPlaylist* playlist)
      : thread_([this, playlist] {
          while (!done_.load()) {
            const auto frame = Clock::now();
            for (int read = 0; read < 6; ++read) {
              const auto asked = Clock::now();
              uint32_t token = 0;
              playlist->Lock(&token);
              playlist->Unlock(token);
              longest_ =
                  std::max(longest_,
                           std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
              if (read < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            frames_.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - frame).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~WindowProbe() { Stop(); }

  FrameTimes Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    FrameTimes times;
    times.longestWaitMs = longest_;
    std::sort(frames_.begin(), frames_.end());
    if (!frames_.empty()) {
      times.longestFrameMs = frames_.back();
      times.medianFrameMs = frames_[frames_.size() / 2];
    }
    return times;
  }

 private:
  std::atomic<bool> done_{false};
  double longest_ = 0;
  std::vector<double> frames_;
  std::thread thread_;
};

// The kept playlist of `n` entries read from its file into an empty playlist, in batches as the
// player restores it or (`oneHold`) in one addition under one hold of the lock, while another
// thread reads it as a window does.
FrameTimes RestoreMs(uint32_t n, bool oneHold) {
  test::TempFolder folder;
  const TString path = Utf16(folder / "Velkora.xpl");
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(kXplFormat, test::RuntimeDocuments());
  {
    RefPtr<PlaylistControl> source = FilledPlaylist(n);
    if (!gui::WritePlaylistFile(loader.Get(), source.Get(), path, 1, 0)) std::abort();
    source->Shutdown();
  }
  RefPtr<PlaylistControl> target = PlaylistControl::Create();
  WindowProbe window(target.Get());
  const auto start = Clock::now();
  const bool read = oneHold ? gui::ReadPlaylistFile(loader.Get(), target.Get(), path)
                            : gui::RestorePlaylistFile(loader.Get(), target.Get(), path);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  FrameTimes times = window.Stop();
  times.ms = ms;
  if (!read || target->GetCount() != static_cast<int32_t>(n)) std::abort();
  target->Shutdown();
  return times;
}

// A PLS file of `n` entries loaded as an add-files job loads it: read, added to the job's
// temporary playlist in batches, each batch going on into the target (a watched playlist) as
// it arrives, while another thread reads the target as a window does.
FrameTimes ForwardedLoadMs(uint32_t n) {
  RefPtr<PlaylistControl> filled = FilledPlaylist(n);
  std::string text = SavedText(filled.Get(), kPlsFormat);
  filled->Shutdown();
  RefPtr<PlaylistControl> temporary = PlaylistControl::Create();
  RefPtr<PlaylistControl> target = PlaylistControl::Create();
  Ear ear;
  target->AddRemoveListener(&ear, 1, 1);
  WindowProbe window(target.Get());
  const auto start = Clock::now();
  gui::BatchForwarder forwarder(temporary.Get(), target.Get(), false, {});
  if (!forwarder.Start()) std::abort();
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(kPlsFormat, test::RuntimeDocuments());
  FileStream stream;
  stream.OpenMemory(reinterpret_cast<uint8_t*>(text.data()), text.size(), true, nullptr, nullptr,
                    u"/music/big.pls");
  ItemInfoArray records;
  if (loader->Read(&stream, &records) != static_cast<int32_t>(n)) std::abort();
  for (uint32_t done = 0; done < records.Count(); done += kBatch) {
    const uint32_t count = std::min(kBatch, records.Count() - done);
    temporary->AddItems(records.Data() + done, count, kPlaylistBottom, nullptr);
  }
  if (forwarder.Finish() != static_cast<int32_t>(n)) std::abort();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  FrameTimes times = window.Stop();
  times.ms = ms;
  if (target->GetCount() != static_cast<int32_t>(n)) std::abort();
  target->AddRemoveListener(&ear, 0, 1);
  temporary->Shutdown();
  target->Shutdown();
  return times;
}

void ReportFrames(benchmark::State& state, FrameTimes (*run)(uint32_t)) {
  FrameTimes small;
  FrameTimes large;
  for (auto _ : state) {
    small = run(kSmall);
    large = run(kLarge);
    state.SetIterationTime(large.ms / 1000.0);
  }
  state.counters["small_ms"] = small.ms;
  state.counters["large_ms"] = large.ms;
  state.counters["per_entry_ratio"] = small.ms > 0 ? (large.ms / kLarge) / (small.ms / kSmall) : 0;
  state.counters["longest_wait_ms"] = std::max(small.longestWaitMs, large.longestWaitMs);
  state.counters["longest_frame_ms"] = std::max(small.longestFrameMs, large.longestFrameMs);
  state.counters["median_frame_ms"] = large.medianFrameMs;
}

// A playlist of `n` entries shown by the playlist list in a list view part, on a headless loop.
struct ShownPlaylist {
  explicit ShownPlaylist(uint32_t n)
      : loop(std::make_unique<brint::HeadlessBackend>()), playlist(FilledPlaylist(n)) {
    void* made = nullptr;
    brint::ListViewPart::Create(nullptr, kIID_MPlaylistView, &made);
    view = RefPtr<MPlaylistView>::Adopt(static_cast<MPlaylistView*>(made));
    control =
        std::make_unique<gui::PlaylistListControl>(view.Get(), playlist.Get(), nullptr, &skin);
    control->AddColumns();
  }
  ~ShownPlaylist() {
    control.reset();
    playlist->Shutdown();
    loop.RunPending();
  }
  // Serves the loop until the view shows `rows` rows.
  void TurnUntil(int32_t rows) {
    const auto end = Clock::now() + std::chrono::minutes(10);
    while (view->RowCount() != rows && Clock::now() < end) {
      loop.RunPending();
      std::this_thread::yield();
    }
  }

  brint::GuiLoop loop;
  RefPtr<PlaylistControl> playlist;
  RefPtr<MPlaylistView> view;
  gui::PlaylistSkin skin;
  std::unique_ptr<gui::PlaylistListControl> control;
};

double RemoveTenthMs(uint32_t n) {
  ShownPlaylist shown(n);
  TArray<uint32_t> ids;
  shown.playlist->GetCurrentList(&ids, nullptr);
  std::vector<uint32_t> gone;
  for (uint32_t i = 0; i < ids.Count(); i += 10)
    gone.push_back(ids[i]);
  const auto rows = static_cast<int32_t>(ids.Count() - gone.size());
  const auto start = Clock::now();
  shown.control->RemoveIds(std::move(gone));
  shown.TurnUntil(rows);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ClearMs(uint32_t n) {
  ShownPlaylist shown(n);
  const auto start = Clock::now();
  shown.control->KeyDown('d', kModCtrl);
  shown.TurnUntil(0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
void ReadKeptPlaylist(benchmark::State& state) {
  Report(state, &ReadMs);
}
void RestoreKeptPlaylist(benchmark::State& state) {
  ReportFrames(state, [](uint32_t n) { return RestoreMs(n, false); });
}
void RestoreKeptPlaylistInOneHold(benchmark::State& state) {
  ReportFrames(state, [](uint32_t n) { return RestoreMs(n, true); });
}
void LoadPlsPlaylist(benchmark::State& state) {
  Report(state, [](uint32_t n) { return LoadMs(n, kPlsFormat); });
}
void LoadPlsPlaylistIntoWatchedTarget(benchmark::State& state) {
  ReportFrames(state, &ForwardedLoadMs);
}

void RemoveTenthOfShownList(benchmark::State& state) {
  Report(state, &RemoveTenthMs);
}
void ClearShownList(benchmark::State& state) {
  Report(state, &ClearMs);
}

BENCHMARK(SaveKeptPlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadKeptPlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadKeptPlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RestoreKeptPlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RestoreKeptPlaylistInOneHold)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPlsPlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPlsPlaylistIntoWatchedTarget)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveTenthOfShownList)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ClearShownList)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vk2::bench
