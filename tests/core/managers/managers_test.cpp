// The playlist and player managers over the real runtime's preferences, with stand-in
// playlists and players.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "component/module/runtime_loader.h"
#include "core/managers/player_manager.h"
#include "core/managers/playlist_manager.h"
#include "interfaces/ids.h"
#include "tests/core/fakes/recording_player.h"
#include "tests/support/audio_compare.h"
#include "tests/support/fake_playlist.h"
#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

RefPtr<MPreferenceStore> Section(const char16_t* path) {
  auto store = CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  if (!store || store->OpenSection(path, 1) < 0) return nullptr;
  return store;
}

class ManagersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadRuntime()); }
  void TearDown() override { UnloadRuntime(); }

  PlaylistManagerEnvironment PlaylistEnvironment() {
    PlaylistManagerEnvironment environment;
    environment.makePlaylist = [this] {
      RefPtr<FakePlaylist> playlist(new FakePlaylist);
      playlists_.push_back(playlist);
      return RefPtr<MPlaylist>(playlist.Get());
    };
    environment.log = [](const RegistryLine&) {};
    return environment;
  }

  PlayerManagerEnvironment PlayerEnvironment(MPlayerListener* coreListener) {
    PlayerManagerEnvironment environment;
    environment.makePlayer = [this](MPlayerModuleCatalogue*) {
      RefPtr<RecordingPlayer> player(new RecordingPlayer);
      players_.push_back(player);
      return RefPtr<MPlayer>(player.Get());
    };
    environment.coreListener = coreListener;
    environment.log = [](const RegistryLine&) {};
    return environment;
  }

  RuntimeSandbox sandbox_{{VK2_TEST_ORU_SO}};
  // Before the playlists: one still held here writes to it as it goes.
  std::vector<std::string> shutdowns_;
  std::vector<RefPtr<FakePlaylist>> playlists_;
  std::vector<RefPtr<RecordingPlayer>> players_;
};

class Owner final : public ComObject<Owner, SilentFace<MUnknown>> {};

TEST_F(ManagersTest, IdleScanSettingsComeFromPreferencesAndGoBack) {
  const struct {
    const char16_t* stored;  // null: nothing stored
    IdleScanMode mode;
    const char16_t* written;
  } cases[] = {
      {nullptr, IdleScanMode::kQuick, u"quick"},
      {u"THOROUGH", IdleScanMode::kThorough, u"thorough"},
      {u"quick", IdleScanMode::kQuick, u"quick"},
      {u"fast", IdleScanMode::kQuick, u"quick"},
  };
  RefPtr<Owner> owner(new Owner);
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.written).c_str());
    auto section = Section(u"Velkora/PlaylistServer");
    ASSERT_TRUE(section);
    section->RemoveValue(u"IdleScan");
    section->RemoveValue(u"StartIdleScanImmediately");
    if (c.stored) section->SetString(u"IdleScan", c.stored);
    {
      PlaylistManager manager(owner.Get(), PlaylistEnvironment());
      EXPECT_EQ(manager.Mode(), c.mode);
      EXPECT_TRUE(manager.StartsImmediately()) << "the default";
      manager.SetIdleScan(c.mode, 0);
    }
    TString written;
    bool start = true;
    ASSERT_EQ(section->GetString(u"IdleScan", &written), 0);
    ASSERT_EQ(section->GetBool(u"StartIdleScanImmediately", &start), 0);
    EXPECT_EQ(written, TString(c.written));
    EXPECT_FALSE(start);
  }
}

TEST_F(ManagersTest, PlaylistsGetTheIdleScanSettingsAndAreShutDownWhenNobodyHoldsThem) {
  RefPtr<Owner> owner(new Owner);
  PlaylistManager manager(owner.Get(), PlaylistEnvironment());
  manager.SetIdleScan(IdleScanMode::kThorough, 1);
  ASSERT_EQ(manager.AddRemove(u"default", 1), 0);
  TString temporary;
  ASSERT_EQ(manager.MakeTemporaryName(u"job", &temporary), 0);
  ASSERT_EQ(playlists_.size(), 2u);
  EXPECT_EQ(playlists_[0]->IdleScanSettings(), 1);
  EXPECT_EQ(playlists_[0]->IdleMode(), IdleScanMode::kThorough);
  EXPECT_EQ(playlists_[1]->IdleScanSettings(), 0) << "temporary playlists do not scan";

  // Every listed playlist hears a change of the settings.
  manager.SetIdleScan(IdleScanMode::kQuick, 0);
  EXPECT_EQ(playlists_[0]->IdleScanSettings(), 2);
  EXPECT_EQ(playlists_[1]->IdleScanSettings(), 1);

  // The test's reference to "default" stands for a script still using it: it is not shut down
  // under it. The temporary playlist, held only by the registry, is.
  for (const RefPtr<FakePlaylist>& playlist : playlists_)
    playlist->LogShutdownsTo(&shutdowns_);
  playlists_.resize(1);
  ASSERT_EQ(manager.AddRemove(u"default", 0), 0);
  ASSERT_EQ(manager.AddRemove(temporary, 0), 0);
  EXPECT_EQ(shutdowns_, std::vector<std::string>{std::string(Utf8(temporary).c_str())});
}

TEST_F(ManagersTest, RemovingEverythingShutsEveryPlaylistDown) {
  RefPtr<Owner> owner(new Owner);
  PlaylistManager manager(owner.Get(), PlaylistEnvironment());
  ASSERT_EQ(manager.AddRemove(u"a", 1), 0);
  ASSERT_EQ(manager.AddRemove(u"b", 1), 0);
  manager.RemoveAll();
  for (const RefPtr<FakePlaylist>& playlist : playlists_)
    EXPECT_EQ(playlist->Shutdowns(), 1);
  std::vector<TString> names;
  ASSERT_EQ(manager.ListNames(&names), 0);
  EXPECT_TRUE(names.empty());
}

// A playlist a script also reaches through a table of its own (as script objects are found by
// number), which takes no reference until the script looks it up.
class FoundAgainPlaylist final : public FakePlaylist {
 public:
  // Runs once, at the next reference taken, after the count has been read.
  std::function<void()> atNextReference;
  uint32_t AddRef() override {
    const uint32_t count = FakePlaylist::AddRef();
    if (auto lookUp = std::exchange(atNextReference, nullptr)) lookUp();
    return count;
  }

 private:
  ~FoundAgainPlaylist() override = default;
};

class RemovalListener final : public MNamedObjectListener {
 public:
  void OnChange(int32_t change, const TString&, const TString&) override {
    if (change == kNamedObjectRemoved && onRemoved) onRemoved();
  }
  std::function<void()> onRemoved;
};

// A script that reaches a playlist while the manager removes it, as the removal is announced or
// just as the manager lets go of it, holds a working playlist; the playlist is shut down once,
// when nobody holds it any more.
TEST_F(ManagersTest, AScriptThatReachesARemovedPlaylistHoldsAWorkingOne) {
  const struct {
    const char* moment;
    bool atAnnouncement;
  } cases[] = {{"as the removal is announced", true}, {"as the manager lets go", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    shutdowns_.clear();
    RefPtr<Owner> owner(new Owner);
    PlaylistManagerEnvironment environment = PlaylistEnvironment();
    FoundAgainPlaylist* made = nullptr;
    environment.makePlaylist = [&made] {
      made = new FoundAgainPlaylist;
      return RefPtr<MPlaylist>(made);
    };
    PlaylistManager manager(owner.Get(), environment);
    ASSERT_EQ(manager.AddRemove(u"songs", 1), 0);
    ASSERT_NE(made, nullptr);
    made->LogShutdownsTo(&shutdowns_);

    RefPtr<MPlaylist> script;
    RemovalListener listener;
    listener.onRemoved = [&] {
      if (c.atAnnouncement) {
        script = RefPtr<MPlaylist>(made);
      } else {
        made->atNextReference = [&] { script = RefPtr<MPlaylist>(made); };
      }
    };
    ASSERT_EQ(manager.AddRemoveListener(&listener, 1), 0);
    ASSERT_EQ(manager.AddRemove(u"songs", 0), 0);
    manager.AddRemoveListener(&listener, 0);
    if (script) {
      EXPECT_TRUE(shutdowns_.empty()) << "shut down under the script";
      ItemInfo item;
      item.url = u"file:///kept.wav";
      item.Set(kUrlPresent);
      EXPECT_EQ(script->AddItems(&item, 1, kPlaylistBottom, nullptr), 0);
      script = nullptr;
    }
    EXPECT_EQ(shutdowns_, std::vector<std::string>{"songs"});
  }
}

class CoreListener final : public ComObject<CoreListener, Face<MPlayerListener>> {
 public:
  void OnEvent(MPlayer*, int32_t code, const char16_t*) override { codes.push_back(code); }
  std::vector<int32_t> codes;
};

TEST_F(ManagersTest, PlayersLoadTheirOptionsWhenAddedAndSaveThemWhenRemoved) {
  RefPtr<Owner> owner(new Owner);
  RefPtr<CoreListener> core(new CoreListener);
  auto section = Section(u"velkora/gui/player");
  ASSERT_TRUE(section);
  section->SetDouble(u"TestVolume", 0.25);
  std::optional<PlayerManager> manager;
  manager.emplace(owner.Get(), PlayerEnvironment(core.Get()));
  ASSERT_EQ(manager->AddRemove(u"default", 1), 0);
  ASSERT_EQ(manager->AddRemove(u"second", 1), 0);
  ASSERT_EQ(players_.size(), 2u);
  RefPtr<RecordingPlayer> first = players_[0], second = players_[1];
  EXPECT_EQ(first->volume, 0.25);
  first->Raise(5, u"x");
  EXPECT_EQ(core->codes, std::vector<int32_t>{5}) << "the core hears its players";

  first->volume = 0.75;
  ASSERT_EQ(manager->AddRemove(u"default", 0), 0);
  EXPECT_EQ(first->diary, (std::vector<std::string>{"load", "save"})) << "held here: no shutdown";
  EXPECT_TRUE(first->listeners.empty()) << "the core stops listening to a removed player";
  double saved = 0;
  ASSERT_EQ(section->GetDouble(u"TestVolume", &saved), 0);
  EXPECT_EQ(saved, 0.75);

  // The manager going saves and shuts down every player it still has.
  manager.reset();
  EXPECT_EQ(second->diary, (std::vector<std::string>{"load", "save", "shutdown"}));
}

}  // namespace
}  // namespace vk2::test
