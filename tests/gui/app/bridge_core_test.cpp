// The player bridge over the media core of the runtime: the default playlist and player made at
// start, the default playlist file restored at the next start when the preferences ask for it,
// status texts from the core's events, and lookups without a core.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "component/module/runtime_loader.h"
#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "gui/bridge/status_listener.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/preference_store.h"
#include "platform/file_stream.h"
#include "tests/support/audio_compare.h"
#include "tests/support/event_record.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/tools.h"

namespace vk2::gui {
namespace {

TArray<TString> Utf16Tokens(std::initializer_list<const char*> texts) {
  TArray<TString> tokens;
  for (const char* text : texts)
    tokens.Append(Utf16(text));
  return tokens;
}

class StatusTexts final : public MStatusListener {
 public:
  void OnStatus(const StatusRecord& record, bool) override {
    texts_.Add(Utf8(record.text));
    if (record.subKind != kStatusCurrent) return;
    std::lock_guard lock(mutex_);
    resting_ = Utf8(record.text).c_str();
  }
  // The resting line, as a status bar that comes later is told it.
  std::string Resting() {
    std::lock_guard lock(mutex_);
    return resting_;
  }
  bool WaitFor(const std::string& text) {
    return texts_.WaitFor(
        [&](const std::vector<std::string>& texts) {
          return std::find(texts.begin(), texts.end(), text) != texts.end();
        },
        std::chrono::seconds(30));
  }
  // Waits for a text that holds every one of `parts`.
  bool WaitForOneWith(const std::vector<std::string>& parts) {
    return texts_.WaitFor(
        [&](const std::vector<std::string>& texts) {
          return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
              return text.find(part) != std::string::npos;
            });
          });
        },
        std::chrono::seconds(30));
  }

 private:
  test::EventRecord<std::string> texts_;
  std::mutex mutex_;
  std::string resting_;  // under mutex_
};

// A bare status interface for the bridge to post to.
class StatusList final : public ComObject<StatusList, Face<MListenerList, kIID_MListenerList>> {
 public:
  int32_t AddRemoveListener(MStatusListener*, int32_t) override { return kOk; }
  int32_t Broadcast(const StatusRecord& record) override {
    listener.OnStatus(record, false);
    return kOk;
  }
  int32_t Post(const TString& text, uint32_t level) override {
    StatusRecord record;
    record.subKind = level;
    record.text = text;
    return Broadcast(record);
  }
  StatusTexts listener;
};

class BridgeCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadRuntime()); }
  void TearDown() override {
    status_ = nullptr;
    UnloadRuntime();
  }

  void SetSavePlaylist(bool save) {
    RefPtr<MPreferenceStore> prefs =
        CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
    ASSERT_TRUE(prefs);
    ASSERT_GE(prefs->OpenSection(u"Velkora/PlaylistServer", 1), 0);
    ASSERT_GE(prefs->SetBool(u"saveplaylist", save), 0);
  }

  std::unique_ptr<StatusListener> MakeBridge() { return MakeBridgeIn(Utf16(folder_.Path())); }
  std::unique_ptr<StatusListener> MakeBridgeIn(const TString& folder) {
    BridgeServices services;
    services.status = [this]() -> MListenerList* {
      if (onStatus_) onStatus_();
      return status_.Get();
    };
    services.log = [this](int32_t level, const TString& text) {
      log_.push_back(std::to_string(level) + " " + Utf8(text).c_str());
    };
    return std::make_unique<StatusListener>(folder, std::move(services));
  }

  static std::vector<std::string> Urls(StatusListener& bridge) {
    RefPtr<MPlaylist> playlist = bridge.FindPlaylist(u"");
    std::vector<std::string> urls;
    if (!playlist) return urls;
    TArray<ItemInfo> items;
    uint32_t revision = 0;
    playlist->GetCurrentItems(&items, &revision);
    for (ItemInfo& item : items) {
      playlist->GetUIDInfo(item.id, &item);
      urls.push_back(Utf8(item.url).c_str());
    }
    return urls;
  }

  // A kept list of `urls`, written by the player's own writer.
  void WriteKeptList(const std::vector<std::string>& urls) {
    RefPtr<MPlaylistLoader> xpl =
        CreateRuntimeObject<MPlaylistLoader>(kXplLoaderClass, kIID_MPlaylistLoader);
    ASSERT_TRUE(xpl);
    ItemInfoArray items;
    for (const std::string& url : urls) {
      ItemInfo item;
      item.SetUrl(Utf16(url));
      items.Append(std::move(item));
    }
    FileStream stream;
    ASSERT_TRUE(stream.Open(Utf16(folder_ / "Velkora.xpl"), kOpenWrite | kOpenCreateAlways));
    ASSERT_GE(xpl->Write(&stream, items, 1, 0), 0);
  }
  // The URLs the kept file holds; none when it cannot be read.
  std::vector<std::string> KeptUrls() {
    RefPtr<MPlaylistLoader> xpl =
        CreateRuntimeObject<MPlaylistLoader>(kXplLoaderClass, kIID_MPlaylistLoader);
    FileStream stream;
    ItemInfoArray items;
    std::vector<std::string> urls;
    if (!stream.Open(Utf16(folder_ / "Velkora.xpl"), kOpenRead | kOpenExisting)) return urls;
    if (xpl->Read(&stream, &items) < 0) return urls;
    for (const ItemInfo& item : items)
      urls.push_back(Utf8(item.url).c_str());
    return urls;
  }

  // Runs on every request for the status interface (the start makes one just before the kept
  // list's restore begins).
  std::function<void()> onStatus_;
  test::RuntimeSandbox sandbox_{{VK2_TEST_ORU_SO, VK2_TEST_CORE_SO, VK2_TEST_TESSEL_SO}};
  test::TempFolder folder_;
  RefPtr<StatusList> status_{new StatusList};
  std::vector<std::string> log_;
};

TEST_F(BridgeCoreTest, TheDefaultPlaylistIsSavedAtStopAndRestoredAtTheNextStart) {
  SetSavePlaylist(true);
  folder_.Write("one.mp3", {});
  folder_.Write("two.ogg", {});
  const std::string root = "file://" + folder_.Path();
  {
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
    ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
    EXPECT_TRUE(Urls(*bridge).empty());
    RefPtr<MPlayer> player;
    ASSERT_EQ(bridge->GetPlayer(&player, u""), kOk);
    ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "one.mp3")), 1);
    ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "two.ogg")), 1);
    bridge->StopCore();
    EXPECT_EQ(bridge->Core(), nullptr);
  }
  ASSERT_TRUE(std::filesystem::exists(folder_ / "Velkora.xpl"));
  // Nothing but the file itself is left behind.
  EXPECT_EQ(folder_.List(), (std::vector<std::string>{"Velkora.xpl", "one.mp3", "two.ogg"}));
  {
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
    ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
    EXPECT_EQ(Urls(*bridge), (std::vector<std::string>{root + "/one.mp3", root + "/two.ogg"}));
  }
}

TEST_F(BridgeCoreTest, AnXplWithEntriesRelativeToItsFolderReadsBack) {
  SetSavePlaylist(true);
  std::filesystem::create_directory(folder_ / "music");
  folder_.Write("music/a.mp3", {});
  // What the XPL writer writes with relative entries, made by the core's own writer.
  {
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
    ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
    ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "music/a.mp3")), 1);
    RefPtr<MPlaylistLoader> xpl =
        CreateRuntimeObject<MPlaylistLoader>(kXplLoaderClass, kIID_MPlaylistLoader);
    FileStream stream;
    ASSERT_TRUE(stream.Open(Utf16(folder_ / "Velkora.xpl"), kOpenWrite | kOpenCreateAlways));
    ASSERT_GE(xpl->WritePlaylist(&stream, bridge->FindPlaylist(u"").Get(), 1, 1), 0);
    stream.Close();
    SetSavePlaylist(false);  // so the stop keeps that file
    bridge->StopCore();
  }
  std::ifstream in(folder_ / "Velkora.xpl");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(text.find(folder_.Path()), std::string::npos) << text;  // relative indeed
  SetSavePlaylist(true);
  auto bridge = MakeBridge();
  ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
  ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
  EXPECT_EQ(Urls(*bridge), (std::vector<std::string>{"file://" + folder_.Path() + "/music/a.mp3"}));
}

// The kept list is read on a thread of its own; a stop that comes while it is read saves nothing
// over the file (a stop after it may save the list, which holds every entry), and the next start
// reads it whole.
TEST_F(BridgeCoreTest, AStopDuringTheKeptListsReadingLosesNoEntry) {
  constexpr uint32_t kEntries = 20'000;
  SetSavePlaylist(true);
  RefPtr<MPlaylistLoader> xpl =
      CreateRuntimeObject<MPlaylistLoader>(kXplLoaderClass, kIID_MPlaylistLoader);
  ASSERT_TRUE(xpl);
  {
    ItemInfoArray items;
    for (uint32_t i = 0; i < kEntries; ++i) {
      ItemInfo item;
      item.SetUrl(TString::Format(u"file:///music/%u.mp3", i));
      items.Append(std::move(item));
    }
    FileStream stream;
    ASSERT_TRUE(stream.Open(Utf16(folder_ / "Velkora.xpl"), kOpenWrite | kOpenCreateAlways));
    ASSERT_GE(xpl->Write(&stream, items, 1, 0), 0);
  }
  auto entriesInFile = [&] {
    FileStream stream;
    ItemInfoArray items;
    if (!stream.Open(Utf16(folder_ / "Velkora.xpl"), kOpenRead | kOpenExisting)) return 0u;
    return xpl->Read(&stream, &items) < 0 ? 0u : items.Count();
  };
  for (int round = 0; round < 3; ++round) {
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
    bridge->StopCore();
    EXPECT_EQ(entriesInFile(), kEntries) << round;
  }
  auto bridge = MakeBridge();
  ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
  ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
  EXPECT_EQ(Urls(*bridge).size(), kEntries);
  bridge->StopCore();
  EXPECT_EQ(entriesInFile(), kEntries);
}

// Files given at start while the kept list is still read, past any wait for it: an appending
// addition stays after the kept entries, a replacing one (which goes on without them) stands
// alone; either way the list is saved as it stands.
TEST_F(BridgeCoreTest, FilesGivenWhileTheKeptListIsStillReadAreNotLost) {
  const std::vector<std::string> kept = {"file:///music/1.mp3", "file:///music/2.mp3"};
  const std::string given = "file:///given/song.mp3";
  for (bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "appending");
    SetSavePlaylist(true);
    WriteKeptList(kept);
    std::unique_ptr<StatusListener> bridge = MakeBridge();
    // The default playlist's lock, taken as soon as the list exists and before the restore
    // starts, holds the restore in its first addition for as long as the test likes.
    const std::thread::id testThread = std::this_thread::get_id();
    RefPtr<MPlaylist> playlist;
    uint32_t token = 0;
    onStatus_ = [&] {
      if (playlist || std::this_thread::get_id() != testThread) return;
      playlist = bridge->FindPlaylist(u"");
      if (playlist) playlist->Lock(&token);
    };
    ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
    onStatus_ = nullptr;
    ASSERT_TRUE(playlist);
    EXPECT_FALSE(bridge->AwaitRestore(200)) << "the restore was not held";
    if (replacing) {
      bridge->DropRestore();
      ASSERT_GE(playlist->RemoveAll(), 0);
    }
    ItemInfo item;
    item.SetUrl(Utf16(given));
    ASSERT_GE(playlist->AddItems(&item, 1, kPlaylistBottom, nullptr), 0);
    playlist->Unlock(token);
    ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
    std::vector<std::string> expected = kept;
    if (replacing) expected.clear();
    expected.push_back(given);
    EXPECT_EQ(Urls(*bridge), expected);
    bridge->StopCore();
    EXPECT_EQ(KeptUrls(), expected);
  }
}

// A kept file the player cannot read is set aside as Velkora.xpl.bad, the person is told, and
// no save writes over it; a list made afterwards is kept in a new file.
TEST_F(BridgeCoreTest, AKeptListThatCannotBeReadIsSetAsideNotSavedOver) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"a list cut off", "<?xpl version=1.0?><xpl><Entry><URL>file:///a.mp3</URL><Title>Hal"},
      {"tags that do not match",
       "<?xpl version=1.0?><xpl><Entry><URL>file:///a.mp3</Title></Entry></xpl>"},
      {"no playlist at all", "not even a playlist"},
  };
  SetSavePlaylist(true);
  folder_.Write("one.mp3", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder_ / "Velkora.xpl");
    std::filesystem::remove(folder_ / "Velkora.xpl.bad");
    std::ofstream(folder_ / "Velkora.xpl", std::ios::binary) << c.text;
    {
      auto bridge = MakeBridge();
      ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
      ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
      EXPECT_TRUE(Urls(*bridge).empty());
      EXPECT_TRUE(status_->listener.WaitForOneWith({"could not be read", folder_ / "Velkora.xpl",
                                                    "kept as " + (folder_ / "Velkora.xpl.bad")}));
      // Told at the start, before the window: it stands on the status bar when the bar comes.
      EXPECT_TRUE(test::WaitUntil(30'000, [&] {
        return status_->listener.Resting().find("kept as " + (folder_ / "Velkora.xpl.bad")) !=
               std::string::npos;
      })) << status_->listener.Resting();
      bridge->StopCore();  // nothing changed: nothing written
    }
    EXPECT_EQ(test::ReadTextFile(folder_ / "Velkora.xpl.bad"), c.text);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "Velkora.xpl"));
    {
      auto bridge = MakeBridge();
      ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
      ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
      ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "one.mp3")), 1);
      bridge->StopCore();
    }
    EXPECT_EQ(test::ReadTextFile(folder_ / "Velkora.xpl.bad"), c.text);
    EXPECT_EQ(KeptUrls(), std::vector<std::string>{"file://" + folder_ / "one.mp3"});
  }
}

// Where the unreadable file cannot even be set aside, it is left as it is: not saved over.
TEST_F(BridgeCoreTest, AnUnreadableKeptListThatCannotBeSetAsideIsLeftAlone) {
  SetSavePlaylist(true);
  folder_.Write("one.mp3", {});
  std::ofstream(folder_ / "Velkora.xpl") << "not even a playlist";
  // Every name it could be set aside under is taken.
  std::ofstream(folder_ / "Velkora.xpl.bad") << "older";
  for (int n = 1; n < 100; ++n)
    std::ofstream(folder_ / ("Velkora.xpl.bad." + std::to_string(n))) << "older";
  auto bridge = MakeBridge();
  ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
  ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
  EXPECT_TRUE(status_->listener.WaitForOneWith({"could not be read", "nor set aside"}));
  ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "one.mp3")), 1);
  bridge->StopCore();
  EXPECT_EQ(test::ReadTextFile(folder_ / "Velkora.xpl"), "not even a playlist");
}

// Turning keeping on keeps the list as it stands at once, not only at its next change: when it
// was off since the start, and when it was off while the list was replaced (the file then held
// the list kept before). Turned off, the file stays as it was last kept, at exit too.
TEST_F(BridgeCoreTest, TurningKeepingOnKeepsTheListAsItStandsAtOnce) {
  SetSavePlaylist(false);
  for (const char* name : {"1.mp3", "2.mp3", "3.mp3", "a.ogg", "b.ogg"})
    folder_.Write(name, {});
  auto bridge = MakeBridge();
  ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
  ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
  const auto replaceWith = [&](const std::vector<std::string>& names) {
    RefPtr<MPlaylist> playlist = bridge->FindPlaylist(u"");
    ASSERT_TRUE(playlist);
    ASSERT_GE(playlist->RemoveAll(), 0);
    for (const std::string& name : names)
      ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / name)), 1);
  };
  const auto urls = [&](const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names)
      out.push_back("file://" + folder_ / name);
    return out;
  };
  const std::vector<std::string> three{"1.mp3", "2.mp3", "3.mp3"};
  const std::vector<std::string> two{"a.ogg", "b.ogg"};
  // Well past the half second a save waits for; only a loaded machine comes near it.
  constexpr int kSaved = 30'000;
  ASSERT_NO_FATAL_FAILURE(replaceWith(three));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Velkora.xpl"));
  SetSavePlaylist(true);
  EXPECT_TRUE(test::WaitUntil(kSaved, [&] { return KeptUrls() == urls(three); }))
      << "the list shown is not kept once keeping is turned on";

  SetSavePlaylist(false);
  ASSERT_NO_FATAL_FAILURE(replaceWith(two));
  SetSavePlaylist(true);
  EXPECT_TRUE(test::WaitUntil(kSaved, [&] { return KeptUrls() == urls(two); }))
      << "the file keeps the list kept before keeping was turned off";

  SetSavePlaylist(false);
  ASSERT_NO_FATAL_FAILURE(replaceWith({"1.mp3"}));
  bridge->StopCore();
  EXPECT_EQ(KeptUrls(), urls(two));
}

// The kept list is the player's own file: a link at its name is replaced, and the file the
// link named is not written.
TEST_F(BridgeCoreTest, TheKeptListReplacesALinkAndLeavesWhatItNamed) {
  SetSavePlaylist(true);
  folder_.Write("one.mp3", {});
  WriteKeptList({"file:///music/1.mp3"});
  std::filesystem::rename(folder_ / "Velkora.xpl", folder_ / "elsewhere.xpl");
  const std::string elsewhere = test::ReadTextFile(folder_ / "elsewhere.xpl");
  std::filesystem::create_symlink(folder_ / "elsewhere.xpl", folder_ / "Velkora.xpl");
  auto bridge = MakeBridge();
  ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
  ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
  ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "one.mp3")), 1);
  bridge->StopCore();
  EXPECT_EQ(test::ReadTextFile(folder_ / "elsewhere.xpl"), elsewhere);
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ / "Velkora.xpl"));
  EXPECT_EQ(KeptUrls(),
            (std::vector<std::string>{"file:///music/1.mp3", "file://" + folder_ / "one.mp3"}));
}

// The kept list is the user's alone, whatever mode an earlier run or the user left it with.
TEST_F(BridgeCoreTest, TheKeptListIsWrittenForTheUserAloneWhateverItsModeWas) {
  SetSavePlaylist(true);
  folder_.Write("one.mp3", {});
  WriteKeptList({"file:///music/1.mp3"});
  ASSERT_EQ(::chmod((folder_ / "Velkora.xpl").c_str(), 0644), 0);
  auto bridge = MakeBridge();
  ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
  ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
  ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "one.mp3")), 1);
  bridge->StopCore();
  ASSERT_EQ(KeptUrls(),
            (std::vector<std::string>{"file:///music/1.mp3", "file://" + folder_ / "one.mp3"}));
  struct stat st {};
  ASSERT_EQ(::stat((folder_ / "Velkora.xpl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(BridgeCoreTest, WithoutSavePlaylistNothingIsReadOrWritten) {
  SetSavePlaylist(false);
  folder_.Write("one.mp3", {});
  // A file from an earlier run is not read.
  std::ofstream(folder_ / "Velkora.xpl") << "not even a playlist";
  auto bridge = MakeBridge();
  ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
  ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
  EXPECT_TRUE(Urls(*bridge).empty());
  ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "one.mp3")), 1);
  bridge->StopCore();
  std::ifstream in(folder_ / "Velkora.xpl");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "not even a playlist");
}

// Without a configuration folder of the user's own (none, or one another user could change),
// the list is kept nowhere: not in whichever folder the player was started from.
TEST_F(BridgeCoreTest, WithoutAFolderOfTheUsersOwnTheListIsNotKeptInTheCurrentFolder) {
  SetSavePlaylist(true);
  folder_.Write("one.mp3", {});
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Path());
  {
    auto bridge = MakeBridgeIn(TString());
    ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
    ASSERT_TRUE(bridge->AwaitRestore(kRestoreWaitMs));
    ASSERT_GE(bridge->LoadIntoPlaylist(u"default", Utf16(folder_ / "one.mp3")), 1);
    bridge->StopCore();
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(folder_.List(), (std::vector<std::string>{"one.mp3"}));
}

TEST_F(BridgeCoreTest, TheStartPostsTheVersionAndPlayerEventsBecomeTexts) {
  auto bridge = MakeBridge();
  ASSERT_TRUE(bridge->StartCore(Utf16Tokens({"velkora2"})));
  const std::string version = Utf8(bridge->GetVersionText()).c_str();
  EXPECT_EQ(version.rfind("Velkora 2 ", 0), 0u);
  EXPECT_TRUE(status_->listener.WaitFor(version));
  RefPtr<MPlayer> player;
  ASSERT_EQ(bridge->GetPlayer(&player, u"default"), kOk);
  ASSERT_GE(player->SetVolume(0.25), 0);
  EXPECT_TRUE(status_->listener.WaitFor("(25%)"));
  ASSERT_GE(player->SetRepeat(kRepeatOne), 0);
  EXPECT_TRUE(status_->listener.WaitFor("Repeat one"));
  bridge->StopCore();
}

TEST_F(BridgeCoreTest, ARemoteHostOrNoCoreLeavesLookupsFailingQuietly) {
  auto bridge = MakeBridge();
  EXPECT_FALSE(bridge->StartCore(Utf16Tokens({"velkora2", "-r127.0.0.1:0x1F90"})));
  EXPECT_TRUE(bridge->Remote().set);
  EXPECT_EQ(bridge->Remote().port, 8080u);
  EXPECT_EQ(bridge->Core(), nullptr);
  void* remote = nullptr;
  EXPECT_EQ(RuntimeCreateInstance(kMediaCoreClass, kIID_MRemoteCore, &remote), kErrNoInterface);
  EXPECT_EQ(remote, nullptr);
  RefPtr<MPlayer> player;
  RefPtr<MPlaylist> playlist;
  TString name;
  EXPECT_EQ(bridge->GetPlayer(&player, u""), kErrNoService);
  EXPECT_EQ(bridge->GetPlaylist(&playlist, u""), kErrNoService);
  EXPECT_EQ(bridge->AddTemporaryPlaylist(u"default", &name), kErrNoService);
  EXPECT_EQ(bridge->RemovePlaylist(u"default"), kErrNoService);
  bridge->StopCore();  // nothing to stop

  EXPECT_FALSE(bridge->StartCore(Utf16Tokens({"velkora2", "-rno such host.invalid"})));
  EXPECT_EQ(log_, (std::vector<std::string>{"7 Unable to resolve remote host specified.\n"}));
}

TEST_F(BridgeCoreTest, ASecondStartOverAnExistingDefaultFails) {
  auto first = MakeBridge();
  ASSERT_TRUE(first->StartCore(Utf16Tokens({"velkora2"})));
  auto second = MakeBridge();
  EXPECT_FALSE(second->StartCore(Utf16Tokens({"velkora2"})));
  EXPECT_NE(second->Core(), nullptr);  // named and listening, without its own defaults
  second.reset();
  first.reset();
}

}  // namespace
}  // namespace vk2::gui
