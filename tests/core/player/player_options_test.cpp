// Options, settings, play information, module settings and control objects of a player.
#include "tests/core/player/fakes/fake_control_objects.h"
#include "tests/core/player/player_harness.h"
#include "tests/support/list_filled_in_batches.h"

namespace vk2::test {
namespace {

using ::testing::ElementsAre;

// Each call wraps the harness's shared preference tree in a new memory store, so a value written
// through one section is read back through another and by the player, which was given the same
// tree.
RefPtr<MPreferenceStore> Section(PlayerHarness& h, const char16_t* path) {
  auto store = MakeMemoryPreferences(h.preferences);
  store->OpenSection(path, 1);
  return store;
}

// A seconds value of -1.0 keeps the time that method already has. On a new player crossfade starts
// at 5.0 and seamless at 0.0, and in the third sequence the 3.0 set for crossfade comes back after
// a detour through seamless. Methods 7 and -1 are refused with -21 and leave normal with 5.0 in
// force.
TEST(PlayerOptions, PlaybackMethodRemembersATimePerMethod) {
  struct Step {
    int32_t method;
    double seconds;
    int32_t result;
    int32_t method_after;
    double time_after;
  };
  // Each sequence runs on a new player.
  const std::vector<std::vector<Step>> sequences = {
      {{kPlaybackSeamless, -1.0, 0, kPlaybackSeamless, 0.0}},
      {{kPlaybackCrossfade, -1.0, 0, kPlaybackCrossfade, 5.0}},
      {{kPlaybackCrossfade, 3.0, 0, kPlaybackCrossfade, 3.0},
       {kPlaybackSeamless, -1.0, 0, kPlaybackSeamless, 0.0},
       {kPlaybackCrossfade, -1.0, 0, kPlaybackCrossfade, 3.0}},
      {{kPlaybackNormal, 7.0, 0, kPlaybackNormal, 7.0}},
      {{7, 1.0, -21, kPlaybackNormal, 5.0}, {-1, 1.0, -21, kPlaybackNormal, 5.0}},
  };
  // A new harness for each sequence, so times remembered by one sequence cannot carry into the
  // next.
  for (const auto& steps : sequences) {
    PlayerHarness h;
    for (const Step& s : steps) {
      EXPECT_EQ(h.player->SetPlaybackMethod(s.method, s.seconds), s.result) << s.method;
      // Values no answer can give, so a getter that writes nothing fails the checks below.
      int32_t method = -1;
      double seconds = -2.0;
      ASSERT_EQ(h.player->GetPlaybackMethod(&method, &seconds), 0);
      EXPECT_EQ(method, s.method_after);
      EXPECT_EQ(seconds, s.time_after);
    }
  }
}

// Method names are matched without regard to case, as SEAMLESS shows. Fade yields the normal
// method, whose time in force is 5.0 though no normal time is stored.
TEST(PlayerOptions, LoadedSettingsReachTheMediaSystem) {
  struct Case {
    const char16_t* method;
    int32_t expected;
    double time;
  };
  for (const Case& c :
       {Case{u"crossfade", kPlaybackCrossfade, 2.5}, Case{u"SEAMLESS", kPlaybackSeamless, 0.75},
        Case{u"Fade", kPlaybackNormal, 5.0}}) {
    PlayerHarness h;
    // The values go under the child section named player, matching the name the harness creates
    // the player with, while LoadSettings is handed the parent section.
    auto mine = Section(h, u"/velkora/gui/player/player");
    mine->SetDouble(u"Volume", 0.4);
    mine->SetDouble(u"SeamlessTransitionTime", 0.75);
    mine->SetDouble(u"CrossfadeTransitionTime", 2.5);
    mine->SetString(u"PlaybackMethod", c.method);
    ASSERT_EQ(h.player->LoadSettings(Section(h, u"/velkora/gui/player").Get()), 0);
    double volume = 0.0;
    h.player->GetVolume(&volume);
    EXPECT_EQ(volume, 0.4);
    // What the user hears, not only what the player reports.
    EXPECT_EQ(h.media->Volume(), 0.4);
    // After loading, the media system must run the loaded method with that method's own stored
    // time, not only report it.
    EXPECT_EQ(h.media->MethodInForce(), c.expected);
    EXPECT_EQ(h.media->TimeInForce(), c.time);
  }
}

// Out-of-range volumes are clamped into 0.0 to 1.0 both when loaded and when set, while NaN is
// refused with -21.
TEST(PlayerOptions, VolumeIsKeptWithinRangeAndAnnouncedOnChange) {
  PlayerHarness h;
  auto mine = Section(h, u"/p/player");
  mine->SetDouble(u"Volume", 3.0);
  ASSERT_EQ(h.player->LoadSettings(Section(h, u"/p").Get()), 0);
  EXPECT_EQ(h.media->Volume(), 1.0);
  EXPECT_EQ(h.player->SetVolume(1.0), 0);
  EXPECT_EQ(h.player->SetVolume(-0.5), 0);
  EXPECT_EQ(h.media->Volume(), 0.0);
  EXPECT_EQ(h.player->SetVolume(std::nan("")), -21);
  // Only the change from 1.0 to 0.0 is announced: loading, setting 1.0 again and the refused NaN
  // add no VolumeChanged event.
  EXPECT_THAT(h.SettledCodes(), ElementsAre(kPlayerVolumeChanged));
}

TEST(PlayerOptions, SettingsAreSavedAndSavedAgainAtShutdown) {
  PlayerHarness h;
  auto base = Section(h, u"/velkora/gui/player");
  ASSERT_EQ(h.player->LoadSettings(base.Get()), 0);
  h.player->SetVolume(0.25);
  h.player->SetPlaybackMethod(kPlaybackCrossfade, 4.0);
  ASSERT_EQ(h.player->Shutdown(), 0);
  // A new section opened after Shutdown shows what the shutdown save left in the shared tree; the
  // method is stored by its name, Crossfade.
  auto mine = Section(h, u"/velkora/gui/player/player");
  double volume = 0.0;
  double crossfade = 0.0;
  TString method;
  EXPECT_EQ(mine->GetDouble(u"Volume", &volume), 0);
  EXPECT_EQ(mine->GetDouble(u"CrossfadeTransitionTime", &crossfade), 0);
  EXPECT_EQ(mine->GetString(u"PlaybackMethod", &method), 0);
  EXPECT_EQ(volume, 0.25);
  EXPECT_EQ(crossfade, 4.0);
  EXPECT_EQ(method, u"Crossfade");
}

// A volume or playback method set is in the store at once, not only at shutdown: the store
// saves itself soon after, so a player that is killed keeps them.
TEST(PlayerOptions, OptionsReachTheStoreAsTheyChange) {
  PlayerHarness h;
  auto base = Section(h, u"/velkora/gui/player");
  ASSERT_EQ(h.player->LoadSettings(base.Get()), 0);
  auto mine = Section(h, u"/velkora/gui/player/player");
  double volume = 0.0;
  h.player->SetVolume(0.3);
  // Read right after SetVolume with no Barrier, so the store holds the value by the time the
  // setter returns.
  EXPECT_EQ(mine->GetDouble(u"Volume", &volume), 0);
  EXPECT_EQ(volume, 0.3);
  h.player->SetPlaybackMethod(kPlaybackSeamless, 0.5);
  double seamless = 0.0;
  TString method;
  EXPECT_EQ(mine->GetDouble(u"SeamlessTransitionTime", &seamless), 0);
  EXPECT_EQ(seamless, 0.5);
  EXPECT_EQ(mine->GetString(u"PlaybackMethod", &method), 0);
  EXPECT_EQ(method, u"Seamless");
  // A method refused changes nothing stored.
  EXPECT_LT(h.player->SetPlaybackMethod(7, 1.0), 0);
  EXPECT_EQ(mine->GetString(u"PlaybackMethod", &method), 0);
  EXPECT_EQ(method, u"Seamless");
}

// Turning shuffle on reshuffles once. Setting it on again neither reshuffles nor announces, and
// turning it off announces without reshuffling, hence two ShuffleChanged events.
TEST(PlayerOptions, ShuffleReshufflesOnceAndRepeatKeepsTwoBits) {
  PlayerHarness h;
  h.UsePlaylist();
  EXPECT_EQ(h.player->SetShuffle(1), 0);
  EXPECT_EQ(h.player->SetShuffle(1), 0);
  EXPECT_EQ(h.playlist->Reshuffles(), 1);
  EXPECT_EQ(h.player->SetShuffle(0), 0);
  EXPECT_EQ(h.playlist->Reshuffles(), 1);
  // Only the two low bits of the repeat value are kept: 6 is binary 110, which leaves 10, the
  // value of kRepeatOne that the check expects.
  EXPECT_EQ(h.player->SetRepeat(6), 0);
  uint32_t repeat = 0;
  h.player->GetRepeat(&repeat);
  EXPECT_EQ(repeat, kRepeatOne);
  EXPECT_THAT(h.SettledCodes(),
              ElementsAre(kPlayerShuffleChanged, kPlayerShuffleChanged, kPlayerRepeatChanged));
}

TEST(PlayerInformation, StateWordCarriesStateShuffleAndRepeat) {
  PlayerHarness h({100.0, 50.0, 30.0});
  h.UsePlaylist();
  PlayerInfo info;
  // A fourth argument of 1 leaves the player playing, as the kMediaPlaying part of the state word
  // below shows.
  ASSERT_EQ(h.player->SeekToUID(h.ids[1], -1.0, 0, 1, 0), 0);
  h.player->SetShuffle(1);
  h.player->SetRepeat(kRepeatAll);
  // Past the item's verified length the time reported stops at it.
  h.media->SetStreamTimes(70.0, 50.0);
  ASSERT_EQ(h.player->GetInfo(&info), 0);
  // The state word joins the media state, the shuffle flag and the repeat mode shifted up by
  // kPlayerRepeatShift.
  EXPECT_EQ(info.state, kMediaPlaying | kPlayerShuffleFlag | (kRepeatAll << kPlayerRepeatShift));
  EXPECT_EQ(info.currentId, h.ids[1]);
  EXPECT_EQ(info.index, 1u);
  EXPECT_EQ(info.count, 3u);
  EXPECT_EQ(info.time, 50.0);
  // The fake playlist's urls count from 1, so the item at index 1 is 2.wav.
  EXPECT_EQ(info.item.url, u"file:///2.wav");
}

// The harness's player over a list of `files` items that another thread fills in batches.
ListFilledInBatches* UseListFilledInBatches(PlayerHarness& h, uint32_t files) {
  // Assigning the new list drops the harness's reference to the fake playlist it built. The ids
  // are taken from the new list before the player is handed it.
  auto* list = new ListFilledInBatches;
  h.playlist = RefPtr<FakePlaylist>(list);
  h.ids = list->AddFiles(files);
  h.UsePlaylist();
  return list;
}

TEST(PlayerInformation, ReadsTheListUnderOneHoldWhileItIsFilledInBatches) {
  PlayerHarness h;
  ListFilledInBatches* list = UseListFilledInBatches(h, 3);
  ASSERT_EQ(h.player->SeekToUID(h.ids[2], -1.0, 0, 1, 0), 0);
  // The flag spans only the GetInfo call, so batchesLetIn counts the batches let in during that
  // one reading.
  list->armed = true;
  PlayerInfo info;
  ASSERT_EQ(h.player->GetInfo(&info), 0);
  list->armed = false;
  // One wait for another thread's batch per reading, whatever the reading asks of the list.
  EXPECT_EQ(list->batchesLetIn, 1);
  EXPECT_EQ(info.currentId, h.ids[2]);
  // Count and index both include the one batch, which went in ahead of the current item, so both
  // were read from the same state of the list.
  EXPECT_EQ(info.count, 3 + ListFilledInBatches::kBatch);
  EXPECT_EQ(info.index, 2 + ListFilledInBatches::kBatch);
  EXPECT_EQ(info.item.url, u"file:///3.wav");
}

TEST(PlayerInformation, ProgressIsReadUnderOneHoldWhileTheListIsFilledInBatches) {
  PlayerHarness h;
  ListFilledInBatches* list = UseListFilledInBatches(h, 4);
  // Stopped on the third item: the media system reads the current item from the list too.
  ASSERT_EQ(h.player->SeekToUID(h.ids[2], -1.0, 0, 0, 0), 0);
  h.media->SetStreamTimes(30.0, 60.0);
  list->armed = true;
  double fraction = 0.0;
  ASSERT_EQ(h.player->GetPlayProgress(&fraction), 0);
  list->armed = false;
  EXPECT_EQ(list->batchesLetIn, 1);
  // The place in the list and the count after that one batch.
  const double kBatch = ListFilledInBatches::kBatch;
  // Halfway through the third item (30 of 60 s) the place is 0.5 + 2 items plus the batch ahead of
  // it, over 4 items plus the batch.
  EXPECT_DOUBLE_EQ(fraction, (0.5 + 2 + kBatch) / (4 + kBatch));
  // The playlist lock taken for the reading has been given back.
  EXPECT_EQ(list->LockDepth(), 0);
}

TEST(PlayerInformation, InsertedAudioIsReportedByItsProperties) {
  // Without the two properties the item falls back to the title inserted audio and an unknown
  // length of -1. With them, the title and the 12 s length, marked verified, are reported.
  for (bool titled : {false, true}) {
    PlayerHarness h;
    h.UsePlaylist();
    if (titled) {
      h.media->SetTextProperty(u"insertedaudiotitle", u"Station jingle");
      h.media->SetNumberProperty(u"insertedaudiolength", 12.0);
    }
    h.media->PlayInsertedAudio();
    PlayerInfo info;
    ASSERT_EQ(h.player->GetInfo(&info), 0);
    EXPECT_EQ(info.currentId, kInsertedAudioId);
    EXPECT_EQ(info.index, 0u);
    EXPECT_EQ(info.item.title, titled ? u"Station jingle" : u"inserted audio");
    EXPECT_EQ(info.item.GetDurationType(), titled ? kDurationVerified : kDurationUnknown);
    EXPECT_EQ(info.item.duration, titled ? 12.0f : -1.0f);
  }
}

TEST(PlayerInformation, ProgressThroughThePlaylist) {
  PlayerHarness h({100.0, 50.0, 50.0});
  double fraction = 0.0;
  // Code maps an error entry to the number the registry gave it, so expected codes are looked up
  // rather than fixed.
  EXPECT_EQ(h.player->GetPlayProgress(&fraction), h.Code(PlayerError::kNoPlaylist));
  h.UsePlaylist();
  ASSERT_EQ(h.player->SeekToUID(h.ids[1], -1.0, 0, 1, 0), 0);
  h.media->SetStreamTimes(25.0, 50.0);
  ASSERT_EQ(h.player->GetPlayProgress(&fraction), 0);
  // Lengths 100, 50 and 50 total 200. Being 25 s into the second item means 100 + 25 = 125 played.
  EXPECT_DOUBLE_EQ(fraction, 125.0 / 200.0);
  EXPECT_EQ(h.playlist->LockDepth(), 0);
  h.playlist->RemoveAll();
  EXPECT_EQ(h.player->GetPlayProgress(&fraction), h.Code(PlayerError::kPlaylistEmpty));
  // The early return let go of the playlist's lock.
  EXPECT_EQ(h.playlist->LockDepth(), 0);
}

TEST(PlayerInformation, ProgressWithUnknownLengthsUsesThePlaceInTheList) {
  PlayerHarness h({-1.0, -1.0, -1.0, -1.0});
  h.UsePlaylist();
  ASSERT_EQ(h.player->SeekToUID(h.ids[2], -1.0, 0, 1, 0), 0);
  h.media->SetStreamTimes(30.0, 60.0);
  double fraction = 0.0;
  ASSERT_EQ(h.player->GetPlayProgress(&fraction), 0);
  // With no lengths known, 30 of 60 s through the item at index 2 counts as 2.5 items of 4.
  EXPECT_DOUBLE_EQ(fraction, 2.5 / 4.0);
}

// Play(0) with the stream reporting 42 s writes that length into the playlist item, whose length
// was unknown, and marks its scan complete.
TEST(PlayerInformation, AStartingItemIsFilledInFromItsChain) {
  PlayerHarness h({-1.0, -1.0});
  h.UsePlaylist();
  h.media->SetStreamTimes(0.0, 42.0);
  ASSERT_EQ(h.player->Play(0), 0);
  ItemInfo item;
  ASSERT_EQ(h.playlist->GetUIDInfo(h.ids[0], &item), 0);
  EXPECT_EQ(item.duration, 42.0f);
  EXPECT_EQ(item.GetScan(), kScanComplete);
}

TEST(PlayerModules, ModuleSettingsAreWrittenThroughToThePlayersSection) {
  ControlLog log;
  FakeCatalogue catalogue(&log);
  PlayerEnvironment environment;
  environment.catalogue = &catalogue;
  PlayerHarness h({-1.0}, environment);
  ASSERT_EQ(h.player->LoadSettings(Section(h, u"/velkora/gui/player").Get()), 0);
  // The number is written into the section below the player's own, at
  // /velkora/gui/player/player/Fake Module, as the read through that path further down checks.
  EXPECT_EQ(h.player->SetModuleNumber(u"Fake Module", u"gain", 0.5), 0);
  // A later instance (the cached one expired) reads the stored value.
  double gain = 0.0;
  EXPECT_EQ(h.player->GetModuleNumber(u"Fake Module", u"gain", &gain), 0);
  EXPECT_EQ(gain, 0.5);
  double stored = 0.0;
  EXPECT_EQ(Section(h, u"/velkora/gui/player/player/Fake Module")->GetDouble(u"gain", &stored), 0);
  EXPECT_EQ(stored, 0.5);
  // A module the catalogue does not know is refused with kErrNotFound.
  EXPECT_EQ(h.player->SetModuleNumber(u"Other", u"gain", 0.5), kErrNotFound);
  std::vector<TString> names;
  EXPECT_EQ(h.player->ListModules(&names), 0);
  EXPECT_THAT(names, ElementsAre(TString(u"Fake Module")));
  EXPECT_EQ(h.player->AddRemoveModuleListListener(nullptr, 1), 0);
  // The catalogue's first call asked for an instance under the player's name.
  EXPECT_EQ(log.Lines().front(), "catalogue.Instance(player)");
}

// With no catalogue in the environment, the list of modules is empty and a module number is not
// found.
TEST(PlayerModules, WithoutAManagerThereAreNoModules) {
  PlayerHarness h;
  std::vector<TString> names;
  EXPECT_EQ(h.player->ListModules(&names), 0);
  EXPECT_TRUE(names.empty());
  double gain = 0.0;
  EXPECT_EQ(h.player->GetModuleNumber(u"Fake Module", u"gain", &gain), kErrNotFound);
}

TEST(PlayerModules, ControlObjectsAreMadeLoadedReplacedAndDetached) {
  ControlLog log;
  PlayerEnvironment environment;
  // Two control classes. The log names each object control<class>#<n>, with n counting every
  // object made across both loads.
  environment.classes = RefPtr<MClassEnumerator>(new FakeControlClasses(&log, 2));
  PlayerHarness h({-1.0}, environment);
  auto base = Section(h, u"/velkora/gui/player");
  ASSERT_EQ(h.player->LoadSettings(base.Get()), 0);
  RefPtr<MControlObject> control;
  EXPECT_EQ(h.player->QueryControlObjects(kIID_MControlObject, control.PutVoid()), 0);
  EXPECT_NE(control.Get(), nullptr);
  void* none = nullptr;
  // Only the control object interface is served this way; asking for MPlayer through it gives
  // kErrNotFound.
  EXPECT_EQ(h.player->QueryControlObjects(kIID_MPlayer, &none), kErrNotFound);
  RefPtr<MPlayerEvents> broadcast;
  ASSERT_EQ(h.player->QueryInterface(kIID_MPlayerEvents, broadcast.PutVoid()), 0);
  // The Attach(7) lines in the log show that the broadcast reached both control objects.
  EXPECT_EQ(broadcast->Broadcast(7), 8);
  // Loading again replaces both objects; the replaced ones are detached.
  ASSERT_EQ(h.player->LoadSettings(base.Get()), 0);
  control = nullptr;
  broadcast = nullptr;
  h.player->Shutdown();
  // The replaced objects 0 and 1 are detached only after their replacements 2 and 3 are
  // initialised, and shutdown detaches the last pair.
  EXPECT_THAT(log.Lines(), ElementsAre("control0#0.Init(section)", "control1#1.Init(section)",
                                       "control0#0.Attach(7)", "control1#1.Attach(7)",
                                       "control0#2.Init(section)", "control1#3.Init(section)",
                                       "control0#0.Detach", "control1#1.Detach",
                                       "control0#2.Detach", "control1#3.Detach"));
}

TEST(PlayerModules, PropertiesAndFilterMessagesGoToTheMediaSystem) {
  PlayerHarness h;
  EXPECT_EQ(h.player->SendFilterMessage(u"EqualizerReloadSettings", 0), 0);
  RefPtr<MModuleProperties> props;
  ASSERT_EQ(h.player->QueryInterface(kIID_MModuleProperties, props.PutVoid()), 0);
  EXPECT_EQ(props->SetString(u"device", u"null"), 0);
  // Only the last two calls are checked, since the media system may have been called before, such
  // as while the player was made.
  const auto calls = h.media->Calls();
  EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()),
              ElementsAre("FilterMessage(EqualizerReloadSettings,0)", "SetString(device,null)"));
  // The properties face belongs to the player.
  RefPtr<MPlayer> back;
  EXPECT_EQ(props->QueryInterface(kIID_MPlayer, back.PutVoid()), 0);
  EXPECT_EQ(back.Get(), h.player.Get());
}

}  // namespace
}  // namespace vk2::test
