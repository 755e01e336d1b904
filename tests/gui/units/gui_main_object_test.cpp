/*
 * Tests the GUI main object against an in-memory core and a host that shows nothing. The areas
 * covered are window messages answered from the player's state and playlist, listeners told newest
 * first and free to change the list while told, and command-line files loaded through a temporary
 * playlist that is removed once its items reach the default one. MemoryCore keeps its named
 * FakePlaylists under a mutex because loads reach them from a worker thread. Tests learn that a
 * load has finished by waiting on the core's record of removed playlists. The file ends with table
 * checks of path resolution and of the application object outside a launch.
 */
#include "gui/main/gui_main_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/util/result.h"
#include "gui/app/app_paths.h"
#include "gui/app/gui_application_object.h"
#include "tests/gui/support/state_player.h"
#include "tests/support/event_record.h"
#include "tests/support/fake_playlist.h"
#include "tests/support/list_filled_in_batches.h"
#include "tests/support/player_stub.h"

namespace vk2::gui {
namespace {

using test::FakePlaylist;
using test::ListFilledInBatches;
using test::StatePlayer;

// Named playlists held in memory; every entry loaded adds one item with the entry as its URL.
class MemoryCore final : public CoreAccess {
 public:
  std::mutex mutex;  // the playlists, reached from the worker thread
  RefPtr<StatePlayer> player{new StatePlayer()};
  RefPtr<MPlayer> otherPlayer;  // found in place of `player` when set
  std::map<std::string, RefPtr<FakePlaylist>> playlists;
  // Cleared to make FindPlayer answer null for every name, as when no player exists.
  bool havePlayer = true;

  // Every core starts with an empty "default" playlist, which the name-or-default lookups below
  // reach.
  MemoryCore() { playlists["default"] = RefPtr<FakePlaylist>(new FakePlaylist()); }

  RefPtr<MPlayer> FindPlayer(const TString& name) override {
    // Only a name that ObjectNameOrDefault turns into "default" finds a player; any other name, or
    // havePlayer false, gives null.
    if (!havePlayer || ObjectNameOrDefault(name) != TString(u"default")) return nullptr;
    if (otherPlayer) return otherPlayer;
    return RefPtr<MPlayer>(player.Get());
  }
  RefPtr<MPlaylist> FindPlaylist(const TString& name) override {
    std::lock_guard lock(mutex);
    // Keys are the UTF-8 form of the name, and a missing name gives null without creating an
    // entry.
    auto it = playlists.find(Utf8(ObjectNameOrDefault(name)).c_str());
    return it == playlists.end() ? nullptr : RefPtr<MPlaylist>(it->second.Get());
  }
  int32_t AddTemporaryPlaylist(const TString& base, TString* name) override {
    std::lock_guard lock(mutex);
    *name = Utf16(std::string(Utf8(base).c_str()) + "_0000000" + std::to_string(playlists.size()));
    playlists[Utf8(*name).c_str()] = RefPtr<FakePlaylist>(new FakePlaylist());
    return kOk;
  }
  int32_t RemovePlaylist(const TString& name) override {
    {
      std::lock_guard lock(mutex);
      playlists.erase(Utf8(name).c_str());
    }
    // Recorded only after the erase, so a test woken by WaitForRemoved already finds the playlist
    // gone.
    removed_.Add(Utf8(name));
    return kOk;
  }
  int32_t LoadIntoPlaylist(const TString& playlist, const TString& entry) override {
    // The named playlist must exist, since the result is used without a check.
    RefPtr<MPlaylist> target = FindPlaylist(playlist);
    ItemInfo item;
    item.SetUrl(entry);
    // A failed addition answers kErrFailed; otherwise 1, the single item loaded.
    return target->AddItems(&item, 1, kPlaylistBottom, nullptr) < 0 ? kErrFailed : 1;
  }
  TString ErrorMessage(int32_t) override { return {}; }
  // A kept list whose reading outlasts every wait for it.
  bool AwaitRestore(uint32_t) override {
    // Every wait is counted, and while restoreHeld is set each one reports false, so the caller
    // goes on without the kept list.
    ++restoreWaits;
    return !restoreHeld;
  }
  // Counted so a test can check that a replacing addition drops the kept list once per wait and an
  // appending one never does.
  void DropRestore() override { ++restoreDrops; }
  bool restoreHeld = false;
  std::atomic<int> restoreWaits{0};
  std::atomic<int> restoreDrops{0};

  // Blocks through EventRecord::WaitForSize until `count` removals are recorded; the temporary
  // playlist's removal is the sign that a command-line load is done.
  bool WaitForRemoved(int count) { return removed_.WaitForSize(static_cast<size_t>(count)); }

 private:
  test::EventRecord<std::string> removed_;  // the names of the playlists removed
};

// Reports a fixed executable folder, counts minimize requests and accepts the other calls, except
// that StepVisual says the service is absent.
class QuietHost final : public GuiMainHost {
 public:
  int minimized = 0;
  TString ExecutableFolder() override { return u"/opt/velkora2/bin"; }
  MScriptEngine* ScriptEngine() override { return nullptr; }
  int32_t InstallPackage(const TString&) override { return kOk; }
  int32_t LoadVisual(const TString&) override { return kOk; }
  int32_t StepVisual(bool) override { return kErrNoService; }
  int32_t OpenFilesDialog() override { return kOk; }
  // The comma operator bumps the counter and still answers kOk.
  int32_t MinimizeAllWindows() override { return ++minimized, kOk; }
  int32_t ShellOpen(const TString&) override { return 1; }
};

// Records each event as its code times ten plus its own id, so one vector shows both who heard and
// in what order: kInterfacesChanged heard by id 2 appears as 1282.
class Listener final : public MGuiMainListener {
 public:
  Listener(std::vector<int32_t>* h, int i) : heard(h), id(i) {}
  std::vector<int32_t>* heard;
  int id;
  void OnGuiMainEvent(int32_t code, uintptr_t, uintptr_t) override {
    heard->push_back(code * 10 + id);
  }
};

TEST(GuiMainObject, WindowMessageTable) {
  MemoryCore core;
  QuietHost host;
  RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
  // Three titles go into the default playlist, so the count message answers 3 and, with the player
  // on the third title, the position message answers 2.
  std::vector<uint32_t> ids = core.playlists["default"]->AddTitles({"a", "b", "c"});
  struct Case {
    uint32_t message;
    uint32_t state;
    bool havePlayer;
    intptr_t answer;
    // Without a player the state and position messages still count as handled but answer 0; only
    // the unknown 0x1234 leaves handled at 0.
    int32_t handled;
  } cases[] = {
      {kMessagePlayerState, StatePlayer::kStopped, true, kAnswerStopped, 1},
      {kMessagePlayerState, StatePlayer::kPaused, true, kAnswerPaused, 1},
      {kMessagePlayerState, StatePlayer::kPlaying, true, kAnswerPlaying, 1},
      {kMessagePlayerState, StatePlayer::kStopped, false, 0, 1},
      {kMessagePlaylistCount, 0, true, 3, 1},
      {kMessagePlaylistPosition, 0, true, 2, 1},
      {kMessagePlaylistPosition, 0, false, 0, 1},
      {0x1234, 0, true, 0, 0},
  };
  core.player->currentId = ids[2];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    core.player->state = c.state;
    core.havePlayer = c.havePlayer;
    // Starts at -1 so that a call which never writes `handled` fails the check.
    int32_t handled = -1;
    EXPECT_EQ(main->HandleWindowMessage(c.message, 0, 0, &handled), c.answer);
    EXPECT_EQ(handled, c.handled);
  }
  int32_t handled = 0;
  // Minimize-all goes to the host, whose counter shows the single call.
  EXPECT_EQ(main->HandleWindowMessage(kMessageMinimizeAll, 0, 0, &handled), 0);
  EXPECT_EQ(host.minimized, 1);
  TString folder;
  // The folder is the host's, handed back unchanged.
  main->GetExecutableFolder(&folder);
  EXPECT_EQ(folder, TString(u"/opt/velkora2/bin"));
}

// A player whose reading of what it plays takes a hold of its list, as the real one does.
class ListReadingPlayer final : public test::PlayerStub<ListReadingPlayer> {
 public:
  RefPtr<FakePlaylist> list;
  uint32_t currentId = 0;
  // Hands the caller a reference of its own, as the AddRef shows.
  int32_t GetPlaylist(MPlaylist** out) override {
    *out = list.Get();
    list->AddRef();
    return kOk;
  }
  int32_t GetInfo(PlayerInfo* info) override {
    uint32_t token = 0;
    // The count is read under the list's own Lock and Unlock pair, with Lock's token given back to
    // Unlock, so the hold depth returns to where it was.
    list->Lock(&token);
    *info = PlayerInfo{};
    info->currentId = currentId;
    info->count = static_cast<uint32_t>(list->GetCount());
    list->Unlock(token);
    return kOk;
  }
};

TEST(GuiMainObject, ThePositionIsReadUnderOneHoldWhileTheListIsFilledInBatches) {
  MemoryCore core;
  QuietHost host;
  RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
  auto* list = new ListFilledInBatches;
  core.playlists["default"] = RefPtr<FakePlaylist>(list);
  const std::vector<uint32_t> ids = list->AddFiles(3);
  RefPtr<ListReadingPlayer> player(new ListReadingPlayer);
  player->list = core.playlists["default"];
  player->currentId = ids[2];
  // The core now hands out this player in place of its StatePlayer.
  core.otherPlayer = RefPtr<MPlayer>(player.Get());
  // Armed only around the position query: while armed, the list lets one batch from another thread
  // in when waited on.
  list->armed = true;
  int32_t handled = 0;
  const intptr_t index = main->HandleWindowMessage(kMessagePlaylistPosition, 0, 0, &handled);
  list->armed = false;
  // One wait for another thread's batch, and the index in the list after it.
  EXPECT_EQ(list->batchesLetIn, 1);
  // The third file sits at index 2 before the batch, and the kBatch items land ahead of it, so a
  // position read under a single hold gives 2 + kBatch.
  EXPECT_EQ(index, 2 + ListFilledInBatches::kBatch);
  EXPECT_EQ(handled, 1);
  // Every hold taken during the query was released.
  EXPECT_EQ(list->LockDepth(), 0);
}

TEST(GuiMainObject, ListenersAndStatusList) {
  MemoryCore core;
  QuietHost host;
  RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
  std::vector<int32_t> heard;
  Listener first(&heard, 1);
  Listener second(&heard, 2);
  EXPECT_EQ(main->AddRemoveListener(nullptr, 1), kErrMissingArg);
  // `first` is not registered yet, so removing it is refused like the null listener above.
  EXPECT_EQ(main->AddRemoveListener(&first, 0), kErrMissingArg);
  main->AddRemoveListener(&first, 1);
  main->AddRemoveListener(&second, 1);
  main->NotifyListeners(kInterfacesChanged);
  // Code 128 heard by id 2, then by id 1.
  EXPECT_EQ(heard, (std::vector<int32_t>{1282, 1281}));  // newest first
  EXPECT_EQ(main->AddRemoveListener(&first, 0), kOk);
  // The status list answers through the object.
  void* list = nullptr;
  // The status list comes back with a reference, released right after the check.
  ASSERT_EQ(main->QueryInterface(kIID_MListenerList, &list), kOk);
  EXPECT_EQ(list, static_cast<void*>(main->Status()));
  static_cast<MListenerList*>(list)->Release();
  void* base = nullptr;
  // The base interface is the object itself, and the reference it added is given back by releasing
  // main.
  ASSERT_EQ(main->QueryInterface(kIID_MBaseObject, &base), kOk);
  EXPECT_EQ(base, static_cast<void*>(static_cast<MBaseObject*>(main.Get())));
  main->Release();
  uint32_t flags = 0;
  EXPECT_EQ(*main->GetAddFilesOptions(&flags), kAddFilesPlayImmediately);  // the defaults
}

// Listeners are told outside the list's lock: one may take itself out and add another, and
// another thread may register while one is told.
TEST(GuiMainObject, ListenersMayChangeTheListWhileTheyAreTold) {
  MemoryCore core;
  QuietHost host;
  RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
  std::vector<int32_t> heard;
  Listener added(&heard, 3);
  Listener fromThread(&heard, 4);
  // Runs a lambda when told, letting the test change the listener list from inside a notification.
  class Changer final : public MGuiMainListener {
   public:
    std::function<void()> onEvent;
    void OnGuiMainEvent(int32_t, uintptr_t, uintptr_t) override { onEvent(); }
  } changer;
  Listener oldest(&heard, 1);
  // While told, changer removes itself, adds `added`, and has another thread add `fromThread`,
  // then waits for that thread; if the list's lock were held during telling, that thread would
  // block and the wait would time out.
  changer.onEvent = [&] {
    heard.push_back(2);
    EXPECT_EQ(main->AddRemoveListener(&changer, 0), kOk);
    EXPECT_EQ(main->AddRemoveListener(&added, 1), kOk);
    auto other =
        std::async(std::launch::async, [&] { return main->AddRemoveListener(&fromThread, 1); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(other.get(), kOk);
  };
  main->AddRemoveListener(&oldest, 1);
  main->AddRemoveListener(&changer, 1);
  main->NotifyListeners(kInterfacesChanged);
  // changer, the newest, is heard first as 2 and oldest still as 1281; the two added while telling
  // are not told in this round.
  EXPECT_EQ(heard, (std::vector<int32_t>{2, 1281}));  // the newest first; those added wait
  heard.clear();
  main->NotifyListeners(kInterfacesChanged);
  // Second round: fromThread, added last, is told first, then added, then oldest; changer is gone.
  EXPECT_EQ(heard, (std::vector<int32_t>{1284, 1283, 1281}));
  // Each removal succeeding shows that all three were registered.
  for (Listener* l : {&oldest, &added, &fromThread})
    EXPECT_EQ(main->AddRemoveListener(l, 0), kOk);
}

TEST(GuiMainObject, CommandLineFilesArePlayedFromTheDefaultPlaylist) {
  MemoryCore core;
  QuietHost host;
  RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
  TArray<TString> tokens;
  for (const char* t : {"/usr/bin/velkora2", "-r", "one.mp3", "two.ogg"})
    tokens.Append(Utf16(t));
  // Tokens are read from index 1 on, past the program path; -r puts the two files in place of the
  // default list's content, and the load finishes on another thread.
  EXPECT_EQ(main->ExecuteCommand(&tokens, 1), 1);
  ASSERT_TRUE(core.WaitForRemoved(1));
  EXPECT_EQ(core.playlists["default"]->Urls(), (std::vector<std::string>{"one.mp3", "two.ogg"}));
  // Only "default" is left, so the temporary playlist was removed.
  EXPECT_EQ(core.playlists.size(), 1u);  // the temporary playlist is gone
  // With neither -n nor -i given, the player ends up playing.
  EXPECT_EQ(core.player->state, StatePlayer::kPlaying);
  // A null file list is refused with kErrMissingArg.
  EXPECT_EQ(main->QueueFiles(u"default", nullptr, 0, 0), kErrMissingArg);
}

// A replacing addition stops the player that plays (or holds paused) the list it replaces
// before the list changes, so that the song leaving the list restarts nothing: with -n nothing
// plays, with -i the new list plays once its first items are in, and only then: a second Play at
// the end of the load would open a stream still connecting a second time. Any other addition
// leaves the player alone, and with -i asks it to play once the load is in.
TEST(GuiMainObject, AReplacingAdditionStopsThePlayerOfItsListFirst) {
  using S = StatePlayer::State;
  const std::vector<std::string> one{"one.mp3"};
  const std::vector<std::string> several{"one.mp3", "two.ogg", "three.wav"};
  struct Case {
    const char* how;
    const char* play;
    S before;
    // False binds the player to a separate playlist, which an addition to "default" must leave
    // alone.
    bool playsTheList;
    // The player's calls, in order, as StatePlayer records them.
    std::vector<std::string> diary;
    S after;
    // Several files check that play comes once and is not repeated at the end of the load.
    const std::vector<std::string>* files;
  } cases[] = {
      {"-r", "-n", S::kPlaying, true, {"stop"}, S::kStopped, &one},
      {"-r", "-n", S::kPaused, true, {"stop"}, S::kStopped, &one},
      {"-r", "-n", S::kStopped, true, {}, S::kStopped, &one},
      {"-r", "-n", S::kPlaying, false, {}, S::kPlaying, &one},
      {"-a", "-n", S::kPlaying, true, {}, S::kPlaying, &one},
      {"-r", "-i", S::kPlaying, true, {"stop", "play"}, S::kPlaying, &one},
      {"-r", "-i", S::kPaused, true, {"stop", "play"}, S::kPlaying, &one},
      {"-r", "-i", S::kStopped, true, {"play"}, S::kPlaying, &one},
      {"-r", "-i", S::kPlaying, true, {"stop", "play"}, S::kPlaying, &several},
      {"-r", "-i", S::kStopped, true, {"play"}, S::kPlaying, &several},
      {"-a", "-i", S::kPaused, true, {"play"}, S::kPlaying, &one},
      {"-a", "-i", S::kPlaying, true, {"play"}, S::kPlaying, &one},
      {"-a", "-i", S::kStopped, true, {"play"}, S::kPlaying, &several},
  };
  // Each case builds a fresh core, host and object, so no diary or state carries over.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + c.play + " from " + std::to_string(c.before) +
                 (c.playsTheList ? "" : ", another list playing") + ", " +
                 std::to_string(c.files->size()) + " files");
    MemoryCore core;
    QuietHost host;
    core.player->state = c.before;
    core.player->playlist = c.playsTheList ? RefPtr<MPlaylist>(core.playlists["default"].Get())
                                           : RefPtr<MPlaylist>(new FakePlaylist());
    RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
    TArray<TString> tokens;
    for (const char* t : {"/usr/bin/velkora2", c.how, c.play})
      tokens.Append(Utf16(t));
    for (const std::string& file : *c.files)
      tokens.Append(Utf16(file));
    EXPECT_EQ(main->ExecuteCommand(&tokens, 1), 1);
    // The removal of the temporary playlist marks the end of the load before the checks below.
    ASSERT_TRUE(core.WaitForRemoved(1));
    EXPECT_EQ(core.playlists["default"]->Urls(), *c.files);
    EXPECT_EQ(core.player->diary, c.diary);
    EXPECT_EQ(core.player->state, c.after);
  }
}

// Files given while the kept list is still read, past the wait for it, go in all the same; a
// replacing addition drops the kept list still to come, an appending one leaves it to come
// before them.
TEST(GuiMainObject, FilesGivenPastTheWaitForTheKeptListGoInAndAReplacingOneDropsIt) {
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "appending" : "replacing");
    MemoryCore core;
    // Every AwaitRestore now reports false, so the load runs on past the wait for the kept list.
    core.restoreHeld = true;
    QuietHost host;
    RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
    TArray<TString> tokens;
    for (const char* t : {"/usr/bin/velkora2", append ? "-a" : "-r", "one.mp3", "two.ogg"})
      tokens.Append(Utf16(t));
    EXPECT_EQ(main->ExecuteCommand(&tokens, 1), 1);
    ASSERT_TRUE(core.WaitForRemoved(1));
    EXPECT_EQ(core.playlists["default"]->Urls(), (std::vector<std::string>{"one.mp3", "two.ogg"}));
    EXPECT_GE(core.restoreWaits.load(), 1);
    // A replacing load drops the kept list once for each wait, while an appending one never drops
    // it.
    EXPECT_EQ(core.restoreDrops.load(), append ? 0 : core.restoreWaits.load());
  }
}

// Both separator styles resolve: '..' steps up, an absolute or drive-letter path replaces the
// base, '.' stays in place, climbing past the root stops at '/', a trailing separator is kept, and
// an empty path gives the base.
TEST(AppPaths, ResolvePathTable) {
  struct Case {
    const char16_t* base;
    const char16_t* path;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\a\\b", u"..\\c", u"C:\\a\\c"},   {u"C:\\a", u"D:\\x", u"D:\\x"},
      {u"C:\\a", u".\\x", u"C:\\a\\x"},       {u"/a/b", u"../c", u"/a/c"},
      {u"/a", u"/etc/x", u"/etc/x"},          {u"/a", u"../../..", u"/"},
      {u"/home/u", u"bin/", u"/home/u/bin/"}, {u"/a", u"", u"/a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePath(c.base, c.path), TString(c.expected))
        << Utf8(TString(c.base)).c_str() << " + " << Utf8(TString(c.path)).c_str();
  }
  // Folder, name and extension are joined with one dot; an empty extension adds no dot, and a
  // folder ending in '/' gets no second one.
  EXPECT_EQ(MakeModulePath(u"/opt/v", u"vk2", u"rez"), TString(u"/opt/v/vk2.rez"));
  EXPECT_EQ(MakeModulePath(u"/opt/v/", u"brint", u""), TString(u"/opt/v/brint"));
}

// Before a launch, Run and Shutdown fail, a line notice is accepted while notice kind 5 is not,
// and of the two interfaces asked for only the window list answers, with no windows open.
TEST(GuiApplicationObject, StateOutsideALaunch) {
  GuiApplication app;
  EXPECT_FALSE(app.IsLaunched());
  EXPECT_EQ(app.Run(), kErrFailed);
  EXPECT_EQ(app.Shutdown(), kErrFailed);  // does nothing before a launch
  EXPECT_EQ(app.Notify(AppNotice{kNoticeLine, u"x"}), kOk);
  EXPECT_EQ(app.Notify(AppNotice{5, u"x"}), kErrFailed);
  EXPECT_EQ(app.Reserved1(), kErrCannotOpen);
  void* out = nullptr;
  EXPECT_EQ(app.QueryInterface(kIID_MGuiApplication, &out), kErrNoInterface);
  ASSERT_EQ(app.QueryInterface(kIID_MAppWindowList, &out), kOk);
  TArray<MWindowElement*> windows;
  EXPECT_EQ(static_cast<MAppWindowList*>(out)->GetOpenWindows(&windows), kOk);
  EXPECT_TRUE(windows.IsEmpty());
  EXPECT_EQ(DefaultDisplayState(), TString(u"\"02908D92-3B57-422C-B14A-31BC8379F04F\","
                                           u"\"VK2_NavigationBar\",\"VK2_PlayBar\","
                                           u"\"VK2_StatusBar\""));
}

}  // namespace
}  // namespace vk2::gui
