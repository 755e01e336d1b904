/*
 * Tests for the add-files worker and the status listener list. RecordingServices stands in for the
 * worker's services: it logs every call into one shared record, and it fails or misses chosen
 * entries. RecordingListener notes each status the fixture's list posts. Tests either queue jobs
 * and wait for them (through the worker's destructor or WaitForRemoved) or call AddFilesToPlaylist
 * directly, then compare the log and statuses. FakeClock and ScopedClock either hold time still or
 * advance it per load, so progress posts come out the same on every run.
 */
#include "gui/main/add_files_worker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "foundation/util/result.h"
#include "gui/main/file_kinds.h"
#include "gui/script_base/status_listener_list.h"
#include "interfaces/gui/gui_application.h"
#include "platform/fake_clock.h"
#include "tests/support/event_record.h"
#include "tests/support/temp_folder.h"

namespace vk2::gui {
namespace {

// Converts a TString to UTF-8, so log lines and expectations compare as plain std::string values.
std::string S(const TString& s) {
  return Utf8(s).c_str();
}

// Records what a job asked for, in order; entries named in `failing` fail, those in `missing`
// fail as the generic loader answers a name that does not exist.
class RecordingServices final : public AddFilesServices {
 public:
  // Entry names are matched exactly, in UTF-8; a name in both sets answers as missing, since
  // `missing` is checked first.
  std::set<std::string> failing;
  std::set<std::string> missing;
  // Returned by CopyToTarget as is; set to an error code to make the copy step fail.
  int32_t copyResult = kOk;
  bool playedWhileCopying = false;  // the copy says the player was asked to play already
  // Pre-incremented on each call, so a process's first temporary ends in "_tmp1"; the count is
  // shared across jobs and is zero when no job created one.
  std::atomic<int> temporaries{0};
  FakeClock* clock = nullptr;  // advanced by 60 ms per loaded entry when set

  // Derives the temporary name from the target: the third call for "third" gives "third_tmp3". It
  // never fails.
  int32_t CreateTemporaryPlaylist(const TString& playlistName, TString* tempName) override {
    *tempName = Utf16(S(playlistName) + "_tmp" + std::to_string(++temporaries));
    return kOk;
  }
  void RemoveTemporaryPlaylist(const TString& tempName) override { Note("remove " + S(tempName)); }
  // Success answers 2 rather than kOk. The totals the tests expect (2 for one loaded entry, 20 for
  // ten) equal the sum of these answers.
  int32_t LoadEntry(const TString& playlistName, const TString& entry) override {
    // With a clock set, ten loads span 600 ms of fake time.
    if (clock) clock->Advance(60);
    Note("load " + S(entry) + " into " + S(playlistName));
    if (missing.count(S(entry))) return kErrNoInterface;
    if (!failing.count(S(entry))) return 2;
    // kErrBadData has no text in ErrorMessage, so the worker reports it as "unknown error".
    return S(entry) == "unknown" ? kErrBadData : kErrCannotOpen;  // the first has no message
  }
  // The comma operator logs the call and then returns 0.
  int32_t InstallPackage(const TString& path) override { return Note("install " + S(path)), 0; }
  int32_t LoadVisual(const TString& path) override { return Note("visual " + S(path)), 0; }
  // Logs "appending" when the kAddFilesAppend bit is set and "replacing" otherwise, and reports
  // through `played` whether playback already started.
  int32_t CopyToTarget(const TString& tempName, const TString& target, uint32_t flags,
                       bool* played) override {
    const bool append = (flags & kAddFilesAppend) != 0;
    Note("copy " + S(tempName) + " to " + S(target) + (append ? " appending" : " replacing"));
    *played = playedWhileCopying;
    return copyResult;
  }
  int32_t Play(const TString& playerName) override { return Note("play " + S(playerName)), 0; }
  // Only kErrCannotOpen has a message; every other code gets an empty string.
  TString ErrorMessage(int32_t code) override {
    return code == kErrCannotOpen ? u"The file could not be opened" : TString();
  }

  // Waits until `count` temporary playlists were removed.
  bool WaitForRemoved(int count) {
    // Each finished job logs exactly one "remove" line as its last call, so a count of 2 means two
    // jobs have ended.
    return log_.WaitFor([count](const std::vector<std::string>& lines) {
      return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
               return line.starts_with("remove ");
             }) >= count;
    });
  }
  std::vector<std::string> Log() { return log_.All(); }

 private:
  void Note(std::string line) { log_.Add(std::move(line)); }

  // Written from the worker's thread and read from the test's thread.
  test::EventRecord<std::string> log_;
};

using Heard = std::pair<uint32_t, std::string>;

class RecordingListener final : public MStatusListener {
 public:
  FakeClock* clock = nullptr;  // each record's time is noted when set

  // The time is noted before the record, so Times() and Statuses() line up by index when a clock
  // is set.
  void OnStatus(const StatusRecord& record, bool) override {
    if (clock) times_.Add(clock->NowMs());
    heard_.Add(Heard(record.subKind, S(record.text)));
  }
  std::vector<Heard> Statuses() { return heard_.All(); }
  std::vector<uint64_t> Times() { return times_.All(); }

 private:
  test::EventRecord<Heard> heard_;
  test::EventRecord<uint64_t> times_;
};

// Builds a TArray of UTF-16 names from UTF-8 literals, in the given order.
TArray<TString> Files(std::initializer_list<std::string> names) {
  TArray<TString> files;
  for (const std::string& n : names)
    files.Append(Utf16(n));
  return files;
}

struct WorkerFixture {
  RecordingServices services;
  // Passing true makes the list quiet, so a listener added to it is not told any earlier current
  // text.
  RefPtr<MListenerList> status{new ListenerList(nullptr, true)};
  RecordingListener listener;
  // Registers with 1 and unregisters with 0 in the destructor, so the list keeps no pointer to a
  // listener that has gone.
  WorkerFixture() { status->AddRemoveListener(&listener, 1); }
  ~WorkerFixture() { status->AddRemoveListener(&listener, 0); }
};

// An empty file list still answers kOk and never creates a temporary playlist.
TEST(AddFilesWorker, EmptyListQueuesNothing) {
  WorkerFixture f;
  {
    AddFilesWorker worker(&f.services, f.status.Get());
    EXPECT_TRUE(worker.IsStarted());
    EXPECT_EQ(worker.QueueFiles(u"default", TArray<TString>(), 0, false), kOk);
  }
  EXPECT_EQ(f.services.temporaries.load(), 0);
}

// The log shows each job runs whole, from its first load to its remove, before the next one
// starts.
TEST(AddFilesWorker, JobsRunInOrderAndQueuedJobsRunBeforeTheWorkerEnds) {
  WorkerFixture f;
  {
    AddFilesWorker worker(&f.services, f.status.Get());
    worker.QueueFiles(u"default", Files({"a.mp3"}), kAddFilesPlayImmediately, false);
    worker.QueueFiles(u"other", Files({"b.mp3", "c.ogg"}), kAddFilesAppend, false);
    worker.QueueFiles(u"ignored", Files({"third", "d.mp3"}), 0, true);  // first file names it
  }  // the destructor waits for all three
  EXPECT_EQ(f.services.Log(), (std::vector<std::string>{
                                  "load a.mp3 into default_tmp1",
                                  "copy default_tmp1 to default replacing",
                                  "play default",
                                  "remove default_tmp1",
                                  "load b.mp3 into other_tmp2",
                                  "load c.ogg into other_tmp2",
                                  "copy other_tmp2 to other appending",
                                  "remove other_tmp2",
                                  "load d.mp3 into third_tmp3",
                                  "copy third_tmp3 to third replacing",
                                  "remove third_tmp3",
                              }));
}

// A folder holding index.mml and a .PACKAGE name are installed rather than loaded, so the count
// stays 0. An empty folder is loaded as audio, and a .vvp goes to LoadVisual, which adds 0 to the
// count.
TEST(AddFilesWorker, PackagesAndVisualsAreNotLoadedAsAudio) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder / "skin");
  std::ofstream(folder / "skin/index.mml") << "<mml/>";
  std::filesystem::create_directory(folder / "music");
  WorkerFixture f;
  AddFilesWorker worker(&f.services, f.status.Get());
  std::string skin = folder / "skin";
  int32_t count = worker.AddFilesToPlaylist(
      AddFilesJob{u"default", Files({skin, "blue.PACKAGE"}), kAddFilesPlayImmediately, 0});
  EXPECT_EQ(count, 0);
  // Installed, and the target neither copied into nor played.
  EXPECT_EQ(f.services.Log(), (std::vector<std::string>{"install " + skin, "install blue.PACKAGE",
                                                        "remove default_tmp1"}));
  std::string music = folder / "music";
  count = worker.AddFilesToPlaylist(AddFilesJob{u"", Files({music, "fire.vvp"}), 0, 0});
  EXPECT_EQ(count, 2);
  // The temporary is numbered 2 because the counter is shared across jobs; the empty playlist name
  // gives "_tmp2".
  EXPECT_EQ(f.services.Log()[3], "load " + music + " into _tmp2");
  EXPECT_EQ(f.services.Log()[4], "visual fire.vvp");
}

// Extensions match regardless of case and only at the end of the last path component. "package"
// and "dir.x/vvp" match nothing, and an empty folder is not a package.
TEST(AddFilesWorker, FileKindTable) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder / "plain");
  struct Case {
    std::string path;
    bool package;
    bool visual;
  } cases[] = {
      {"track.VVP", false, true},  {"x.PACKAGE", true, false},
      {"a.mp3", false, false},     {"s.daf", true, false},
      {"s.vif", true, false},      {"s.VelkoraInterface", true, false},
      {"s.zip", true, false},      {"s.vgf", true, false},
      {"package", false, false},   {folder / "plain", false, false},
      {"dir.x/vvp", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsInterfacePackage(Utf16(c.path)), c.package);
    EXPECT_EQ(IsVisualPluginFile(Utf16(c.path)), c.visual);
  }
  EXPECT_EQ(GetPathKind(Utf16(folder.Path()).c_str()), PathKind::kFolder);
  EXPECT_EQ(GetPathKind(Utf16(folder / "none").c_str()), PathKind::kMissing);
}

// Missing entries give "File not found"; failing ones give the loader's message or "unknown
// error". Loading continues past each failure.
TEST(AddFilesWorker, FailingEntriesAreNamedAndSkippedWhileTheOthersAreAdded) {
  // A still clock: no progress is posted between the statuses judged, however slow the run.
  FakeClock clock(1000);
  ScopedClock scoped(clock);
  WorkerFixture f;
  f.services.missing.insert("gone.mp3");
  f.services.failing.insert("bad.mp3");
  f.services.failing.insert("unknown");
  {
    AddFilesWorker worker(&f.services, f.status.Get());
    worker.QueueFiles(u"default", Files({"gone.mp3", "good.mp3", "bad.mp3", "unknown", "last.mp3"}),
                      kAddFilesPlayImmediately, false);
    // Nothing loaded: even a replacing job leaves the playlist as it was, and plays nothing.
    worker.QueueFiles(u"default", Files({"gone.mp3"}), kAddFilesPlayImmediately, false);
    // Waits for both jobs before the destructor, so both are logged before the checks.
    ASSERT_TRUE(f.services.WaitForRemoved(2));
  }
  EXPECT_EQ(f.services.Log(), (std::vector<std::string>{
                                  "load gone.mp3 into default_tmp1",
                                  "load good.mp3 into default_tmp1",
                                  "load bad.mp3 into default_tmp1",
                                  "load unknown into default_tmp1",
                                  "load last.mp3 into default_tmp1",
                                  "copy default_tmp1 to default replacing",
                                  "play default",
                                  "remove default_tmp1",
                                  "load gone.mp3 into default_tmp2",
                                  "remove default_tmp2",
                              }));
  EXPECT_EQ(f.listener.Statuses(),
            (std::vector<Heard>{
                {kStatusError, "File not found: gone.mp3"},
                {kStatusError, "Unable to add bad.mp3 - The file could not be opened"},
                {kStatusError, "Unable to add unknown - unknown error"},
                {kStatusError, "File not found: gone.mp3"},
            }));
}

// A playlist file named that is a named pipe or a device is refused as what it is, whatever the
// loader's code says.
TEST(AddFilesWorker, ANamedPipeOrADeviceIsRefusedAsNotARegularFile) {
  // A still clock: no progress is posted between the statuses judged.
  FakeClock clock(1000);
  ScopedClock scoped(clock);
  test::TempFolder folder;
  const std::string pipe = folder / "list.m3u";
  // A FIFO, so the path exists but is not a regular file.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  WorkerFixture f;
  // Both paths fail in the loader, yet the status names the file type instead of the loader's
  // message.
  f.services.failing.insert(pipe);
  f.services.failing.insert("/dev/null");
  {
    AddFilesWorker worker(&f.services, f.status.Get());
    worker.QueueFiles(u"default", Files({pipe.c_str(), "/dev/null"}), 0, false);
    ASSERT_TRUE(f.services.WaitForRemoved(1));
  }
  EXPECT_EQ(f.listener.Statuses(),
            (std::vector<Heard>{
                {kStatusError, "Unable to add " + pipe + " - not a regular file"},
                {kStatusError, "Unable to add /dev/null - not a regular file"},
            }));
}

// With play-immediately the player is asked to play once the items are in, whether they replace
// the list or are appended: the player itself resumes from a pause, starts from a stop, or plays
// on. A job aimed at another playlist asks the player of that name. A job whose player was asked
// to play as its first items went in is not asked again: one Play a job.
TEST(AddFilesWorker, PlayImmediatelyAsksThePlayerToPlayAfterTheCopy) {
  struct Case {
    const char* name;
    const char16_t* playlist;
    uint32_t flags;
    std::vector<std::string> tail;  // what follows the load
    // Stays false unless a case sets it; when true, the copy reports playback already started and
    // no "play" line follows.
    bool playedWhileCopying = false;
  } cases[] = {
      {"replace and play, played as the first items went in",
       u"default",
       kAddFilesPlayImmediately,
       {"copy default_tmp1 to default replacing"},
       true},
      {"append and play, played as the first items went in",
       u"default",
       kAddFilesAppend | kAddFilesPlayImmediately,
       {"copy default_tmp1 to default appending"},
       true},
      {"replace and play",
       u"default",
       kAddFilesPlayImmediately,
       {"copy default_tmp1 to default replacing", "play default"}},
      {"append and play",
       u"default",
       kAddFilesAppend | kAddFilesPlayImmediately,
       {"copy default_tmp1 to default appending", "play default"}},
      {"another playlist",
       u"party",
       kAddFilesAppend | kAddFilesPlayImmediately,
       {"copy party_tmp1 to party appending", "play party"}},
      {"replace without play", u"default", 0, {"copy default_tmp1 to default replacing"}},
      {"append without play",
       u"default",
       kAddFilesAppend,
       {"copy default_tmp1 to default appending"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    f.services.playedWhileCopying = c.playedWhileCopying;
    AddFilesWorker worker(&f.services, f.status.Get());
    // One loaded entry answers 2, so the job's total is 2 in every case.
    EXPECT_EQ(worker.AddFilesToPlaylist(AddFilesJob{c.playlist, Files({"a.mp3"}), c.flags, 0}), 2);
    // Every case logs the same load before its tail and the same removal after it.
    std::vector<std::string> expected{"load a.mp3 into " + S(c.playlist) + "_tmp1"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    expected.push_back("remove " + S(c.playlist) + "_tmp1");
    EXPECT_EQ(f.services.Log(), expected);
  }
}

TEST(AddFilesWorker, AFailedCopyIsReportedAndPlaysNothing) {
  // A still clock: no progress is posted between the statuses judged, however slow the run.
  FakeClock clock(1000);
  ScopedClock scoped(clock);
  WorkerFixture f;
  // The copy fails after a successful load, so play is skipped but the temporary is still removed.
  f.services.copyResult = kErrCannotOpen;
  {
    AddFilesWorker worker(&f.services, f.status.Get());
    worker.QueueFiles(u"default", Files({"a.mp3"}), kAddFilesPlayImmediately, false);
    ASSERT_TRUE(f.services.WaitForRemoved(1));
  }
  EXPECT_EQ(f.services.Log(), (std::vector<std::string>{"load a.mp3 into default_tmp1",
                                                        "copy default_tmp1 to default replacing",
                                                        "remove default_tmp1"}));
  const std::vector<Heard> heard = f.listener.Statuses();
  ASSERT_EQ(heard.size(), 1u);
  // A failed copy gets a fixed prefix, followed by the service's text for the code.
  EXPECT_EQ(heard[0].second, "Unable to add files to playlist - The file could not be opened");
}

TEST(AddFilesWorker, ProgressIsPostedAtMostEveryHundredMilliseconds) {
  FakeClock clock(1000);
  ScopedClock scoped(clock);
  WorkerFixture f;
  // Loads and status notes share one clock, so the gaps between posts are measured in fake time.
  f.services.clock = &clock;
  f.listener.clock = &clock;
  AddFilesWorker worker(&f.services, f.status.Get());
  TArray<TString> files;
  for (int i = 0; i < 10; ++i)
    files.Append(Utf16("f" + std::to_string(i) + ".mp3"));
  EXPECT_EQ(worker.AddFilesToPlaylist(AddFilesJob{u"default", files, 0, 0}), 20);
  const std::vector<uint64_t> times = f.listener.Times();
  // Ten loads span 600 ms and each gap must exceed the interval, so four posts fits that span.
  ASSERT_GE(times.size(), 4u);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GT(times[i] - times[i - 1], kProgressIntervalMs);
  }
  // At 60 ms a load, two loads answering 2 each give 4 by 1120 ms, the first point past 100 ms.
  EXPECT_EQ(f.listener.Statuses()[0],
            std::make_pair(uint32_t{kStatusProgress},
                           std::string("Adding files to default playlist... 4")));
}

// Told of every record; removes itself, or another, while being told.
class SelfRemovingListener final : public MStatusListener {
 public:
  MListenerList* list = nullptr;
  MStatusListener* victim = nullptr;
  std::vector<std::string>* order = nullptr;
  std::string name;
  void OnStatus(const StatusRecord& record, bool) override {
    order->push_back(name + ":" + S(record.text));
    // Removal happens while the list is still notifying.
    if (victim) list->AddRemoveListener(victim, 0);
  }
};

TEST(ListenerList, CurrentTextQuietListsAndOrder) {
  std::vector<std::string> order;
  // Runs once with a list that replays the current text to new listeners and once with a quiet
  // list that does not.
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    order.clear();
    RefPtr<MListenerList> list(new ListenerList(nullptr, quiet));
    // Only a kStatusCurrent post becomes the text replayed to new listeners; the progress post
    // after it does not replace it.
    list->Post(u"Playback paused", kStatusCurrent);
    list->Post(u"Loading...", kStatusProgress);  // not the current text
    SelfRemovingListener first, second;
    first.list = second.list = list.Get();
    first.order = second.order = &order;
    first.name = "first";
    second.name = "second";
    list->AddRemoveListener(&first, 1);
    list->AddRemoveListener(&second, 1);
    if (quiet) {
      EXPECT_TRUE(order.empty());
    } else {
      EXPECT_EQ(order,
                (std::vector<std::string>{"first:Playback paused", "second:Playback paused"}));
    }
    order.clear();
    // `second` was added last, so it is told first. Removing `first` during that call means
    // `first` never hears "x".
    second.victim = &first;  // the newest is told first and removes the other
    list->Post(u"x", kStatusProgress);
    EXPECT_EQ(order, std::vector<std::string>{"second:x"});
    // `first` is already gone, so removing it again fails, just as a null listener does.
    EXPECT_EQ(list->AddRemoveListener(&first, 0), kErrMissingArg);
    EXPECT_EQ(list->AddRemoveListener(nullptr, 1), kErrMissingArg);
    // Unregisters the remaining listener before it and the list go out of scope at the end of the
    // loop body.
    EXPECT_EQ(list->AddRemoveListener(&second, 0), kOk);
  }
}

}  // namespace
}  // namespace vk2::gui
