// The player functions, the `settings` objects under a player and the device lists of
// `players`, as scripts call them; the player plays into the capture device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "component/object/com_object.h"
#include "interfaces/core/player.h"
#include "tests/core/script/support/script_case.h"
#include "tests/core/script/support/script_harness.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/support/event_record.h"

namespace vk2::test {
namespace {

// A player "default" over a playlist "default" of two short tones.
class PlayerFunctionsTest : public ::testing::Test {
 protected:
  // Starts the harness, writes two 0.4-second tones (440 Hz and 660 Hz) and builds the playlist
  // and player every test here uses. The player takes the playlist on its own thread, so the setup
  // waits up to 5000 ms for the player to report the name "default"; without that wait, the first
  // case of a test could run against a player with no playlist.
  void SetUp() override {
    ASSERT_TRUE(harness_.Start()) << harness_.Error();
    // Kept as a member because OptionsAreReadAndSetAsTexts needs the first item's URL to build the
    // expected GetInfo text.
    a_ = "file://" + harness_.MakeTone("a.wav", 440, 0.4);
    const std::string& a = a_;
    const std::string b = "file://" + harness_.MakeTone("b.wav", 660, 0.4);
    // Items are added in the order a, b, so a gets uid 1 and b gets uid 2. The later cases rely on
    // this: GetInfo reports uid 1 with a_, and SeekTo("0x2") targets b. The whole script answers
    // with SetPlaylist's own result, "set".
    ASSERT_EQ(harness_.Answer("playlists.SetIdleScan(\"none\", 0);"
                              "playlists.AddPlaylist(\"default\"); players.AddPlayer(\"default\");"
                              "playlists.default.AddItems({\"" +
                              a + "\", \"" + b +
                              "\"});"
                              "return (players.default.SetPlaylist(\"default\"));"),
              "set");
    // The player takes the playlist in on its own thread.
    ASSERT_TRUE(
        harness_.WaitForAnswer("return (players.default.GetPlaylistName());", "default", 5000));
  }
  // Each test gets a fresh harness, so no player or playlist state carries over from one test to
  // the next.
  ScriptHarness harness_;
  std::string a_;
};

TEST_F(PlayerFunctionsTest, OptionsAreReadAndSetAsTexts) {
  // This is the state left by the cases before it. Shuffle is false again after Set("true") and
  // one toggle. Repeat is back at "all" after three toggles. The player is stopped on the first
  // item, so cursongindex is 0 and curplaytime is 0.
  const std::string info =
      "{info: {uid: 1, url: " + a_ +
      "}, playstate: {state: stopped, shuffled: false, repeat: all}, cursongid: 0x00000001, "
      "numsongs: 2, cursongindex: 0, curplaytime: 0}";
  // The cases run in order and each one sees the state the earlier ones left, so reordering them
  // changes the expected answers. For example, ToggleRepeat cycles all, one, off and back to all.
  const ScriptCase cases[] = {
      {"return (players.default.GetShuffle());", "false"},
      {"return (players.default.SetShuffle(\"true\"));", "set"},
      {"return (players.default.GetShuffle());", "true"},
      {"return (players.default.ToggleShuffle());", ""},
      {"return (players.default.GetShuffle());", "false"},
      {"return (players.default.SetShuffle());", "!SetShuffle: Invalid Parameters. See Help()"},
      {"return (players.default.SetRepeat(\"ALL\"));", "set"},
      {"return (players.default.GetRepeat());", "all"},
      {"players.default.ToggleRepeat(); return (players.default.GetRepeat());", "one"},
      {"players.default.ToggleRepeat(); return (players.default.GetRepeat());", "off"},
      {"players.default.ToggleRepeat(); return (players.default.GetRepeat());", "all"},
      {"return (players.default.SetRepeat(\"twice\"));",
       "!SetRepeat: twice -- unrecognised repeat format"},
      {"return (players.default.SetVolume(65536));", "set"},
      // The player takes the number as it is and keeps its gain at most 1.
      {"return (players.default.GetVolume());", "1"},
      {"return (players.default.SetVolume(65536.5));",
       "!SetVolume: Invalid Parameters. See Help()"},
      {"return (players.default.SetVolume(-0.1));", "!SetVolume: Invalid Parameters. See Help()"},
      // Not-a-number passes every range test; it is refused as no number at all.
      {"return (players.default.SetVolume(\"nan\"));",
       "!SetVolume: Invalid Parameters. See Help()"},
      {"return (players.default.SetVolume(\"1e999\"));",
       "!SetVolume: Invalid Parameters. See Help()"},
      {"return (players.default.SetVolume(\"0.25\"));", "set"},
      {"return (players.default.GetVolume());", "0.25"},
      {"return (players.default.SetPlaybackMethod(\"normal\", 2));",
       "!SetPlaybackMethod: Invalid Parameters. See Help()"},
      {"return (players.default.SetPlaybackMethod(\"Crossfade\", \"x\"));",
       "!SetPlaybackMethod: Transition time is not a valid floating point value."},
      {"return (players.default.SetPlaybackMethod(\"fast\"));",
       "!SetPlaybackMethod: Invalid playback method. Must be 'normal', 'seamless' or "
       "'crossfade'."},
      {"return (players.default.SetPlaybackMethod(\"CROSSFADE\", 3));", "set"},
      {"return (players.default.GetPlaybackMethod());", "{method: crossfade, transitiontime: 3}"},
      {"return (players.default.SetPlaybackMethod(\"normal\"));", "set"},
      {"return (players.default.GetPlaylistName());", "default"},
      {"return (players.default.SetPlaylist(\"elsewhere\"));",
       "!SetPlaylist: elsewhere -- playlist not found"},
      {"$uid = players.default.GetPlaylist(); return ($uid._Name() | $uid._ObjectName());",
       "defaultScript Playlist Object"},
      {"return (players.default.GetInfo());", info.c_str()},
      // A player without a playlist cannot tell: the player's text is reported.
      {"players.AddPlayer(\"idle\"); return (players.idle.GetInfo());",
       "!GetInfo: no playlist has been selected to play files from"},
      {"return (players.default.Play(1));", "!Play: Invalid Parameters. See Help()"},
      {"return (players.default.SeekToUID(\"26\", 3));",
       "!SeekToUID: Invalid Parameters. See Help()"},
      {"return (players.default.SeekToTime(\"soon\"));",
       "!SeekToTime: Invalid Parameters. See Help()"},
      {"return (players.default.Scan(\"far\"));", "!Scan: Invalid Parameters. See Help()"},
      {"return (players.default.Scan());", "!Scan: Invalid Parameters. See Help()"},
      // Pausing a stopped player is no failure: the answer is just empty.
      {"return (players.default.Pause());", ""},
      {"return (players.default.SendFilterMessage(\"EqualizerReloadSettings\"));", "sent"},
  };
  // CheckCases runs each script in turn and compares its answer with the expected text.
  CheckCases(harness_, cases);
}

TEST_F(PlayerFunctionsTest, TransportCommandsPlayThePlaylistAndEventsFollow) {
  // A callback registered under the empty event name hears every event. It writes "event " plus
  // the event's name ($params[0]) to the console, and the test later checks the order of those
  // lines.
  harness_.Run(
      "players.default.RegisterCallback(\"\", \"console.write(\\\"event \\\" | $params[0]);\");");
  const ScriptCase cases[] = {
      {"return (players.default.Play());", "Playing"},
  };
  CheckCases(harness_, cases);
  // Waits up to 10000 ms for the song to actually start. Without this, GetInfo below could still
  // report "stopped".
  ASSERT_TRUE(harness_.WaitForConsole("event SongStarted", 1, 10000)) << harness_.Console();
  // Each transport command answers with its own word. SeekTo takes a uid as text plus a time, and
  // 0x2 is the second tone.
  const ScriptCase playing[] = {
      {"$i = players.default.GetInfo(); $s = $i[\"playstate\"]; $n = $i[\"info\"];"
       "return ($s[\"state\"] | \" \" | $i[\"cursongid\"] | \" \" | $n[\"uid\"]);",
       "playing 0x00000001 1"},
      {"return (players.default.Pause());", "Paused"},
      {"return (players.default.TogglePause());", "PauseToggled"},
      {"return (players.default.SeekTo(\"0x2\", 0.1));", "Seeked"},
      {"return (players.default.SeekToIndex(0));", "Seeked"},
      {"return (players.default.Next());", "Next"},
      {"return (players.default.Stop());", "Stopped"},
  };
  CheckCases(harness_, playing);
  // The console is read only after "event Stopping" appears, so the Playing, Pausing and Stopping
  // lines can all be present. The checks below compare the position of the first occurrence of
  // each.
  ASSERT_TRUE(harness_.WaitForConsole("event Stopping", 1, 10000)) << harness_.Console();
  const std::string console = harness_.Console();
  const size_t playingAt = console.find("event Playing");
  EXPECT_NE(playingAt, std::string::npos) << console;
  EXPECT_LT(playingAt, console.find("event Pausing")) << console;
  EXPECT_LT(console.find("event Pausing"), console.find("event Stopping")) << console;
}

TEST_F(PlayerFunctionsTest, AFailedPlayCarriesItsTextAndVolumeChangesAreAnnounced) {
  // The single item points at a file that does not exist, so Play fails. The PlayFailed callback
  // prints $params[1], the failure's text, and the VolumeChanged callback prints how many params
  // it received.
  harness_.Run(
      "playlists.default.RemoveAll(); playlists.default.AddItem(\"file:///no/such/file.wav\");"
      "players.default.RegisterCallback(\"PlayFailed\", \"console.write(\\\"failed: \\\" | "
      "$params[1]);\");"
      "players.default.RegisterCallback(\"VolumeChanged\", \"console.write(\\\"volume \\\" | "
      "$params.ArraySize());\");"
      "players.default.Play(); players.default.SetVolume(0.5);");
  // Only the "failed: " prefix is awaited; the text after it is not checked.
  EXPECT_TRUE(harness_.WaitForConsole("failed: ", 1, 10000)) << harness_.Console();
  // VolumeChanged carries no parameter: the params hold only the event's name.
  EXPECT_TRUE(harness_.WaitForConsole("volume 1", 1, 10000)) << harness_.Console();
}

// Every event code the player raises, as a listener of its own hears them.
class CodeRecorder final : public ComObject<CodeRecorder, SilentFace<MPlayerListener>> {
 public:
  // Called for every event of a player this recorder listens to. The code is appended to the
  // record, and the player and text arguments are ignored.
  void OnEvent(MPlayer*, int32_t code, const char16_t*) override { codes.Add(code); }
  EventRecord<int32_t> codes;
};

// An internet stream is announced to the player's listeners as connecting before it fails;
// scripts hear the failure but never the connecting, which is the status bar's to show.
TEST_F(PlayerFunctionsTest, AStreamsConnectingReachesNoScript) {
  // The server answers 404 to every request, so the URL reader gets as far as connecting and then
  // the play fails.
  HttpTestServer server([](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.status = 404;
    return answer;
  });
  RefPtr<MPlayer> player;
  // Find looks up the core's player named "default"; a negative result means it was not found,
  // which fails the test here.
  ASSERT_GE(harness_.Core()->GetPlayerManager()->Find(u"default", &player), 0);
  RefPtr<CodeRecorder> recorder(new CodeRecorder);
  // A last argument of 1 adds the listener, and 0 (below) removes it again.
  ASSERT_EQ(player->AddRemoveListener(recorder.Get(), 1), 0);
  // Two script callbacks are registered: a catch-all that prints every event name, and one for
  // Connecting alone. Neither of them may print anything about connecting.
  harness_.Run("playlists.default.RemoveAll(); playlists.default.AddItem(\"" + server.Url("/live") +
               "\");"
               "players.default.RegisterCallback(\"\", \"console.write(\\\"event \\\" | "
               "$params[0]);\");"
               "players.default.RegisterCallback(\"Connecting\", \"console.write("
               "\\\"heard connecting\\\");\");"
               "players.default.Play();");
  // The wait is longer here (20000 ms) because a network read sits between Play and the failure.
  EXPECT_TRUE(harness_.WaitForConsole("event PlayFailed", 1, 20000)) << harness_.Console();
  // The player did announce the connection, before the failure.
  EXPECT_TRUE(recorder->codes.WaitFor([](const std::vector<int32_t>& codes) {
    return std::find(codes.begin(), codes.end(), kPlayerPlayFailed) != codes.end();
  }));
  const std::vector<int32_t> codes = recorder->codes.All();
  const auto connecting = std::find(codes.begin(), codes.end(), kPlayerConnecting);
  EXPECT_NE(connecting, codes.end());
  // The Connecting code must come before the first PlayFailed in the recorded order.
  EXPECT_LT(connecting, std::find(codes.begin(), codes.end(), kPlayerPlayFailed));
  // The listener is removed before the recorder goes out of scope.
  EXPECT_EQ(player->AddRemoveListener(recorder.Get(), 0), 0);
  const std::string console = harness_.Console();
  EXPECT_EQ(console.find("Connecting"), std::string::npos) << console;
  EXPECT_EQ(console.find("heard connecting"), std::string::npos) << console;
  // This assumes each console.write ends its line. An "event " with nothing after it would mean an
  // event reached scripts without a name, which is how a hidden event could leak through as blank.
  EXPECT_EQ(console.find("event \n"), std::string::npos) << "an event without a name";
}

TEST_F(PlayerFunctionsTest, SettingsReachTheModulesThroughThePlayer) {
  // The cases run in order. Set parses "0x20000" as hex, so the next Get reads 131072. A text that
  // is not a valid value ("abc") is refused with "the item was not found", and a missing argument
  // is refused as invalid parameters.
  const ScriptCase cases[] = {
      {"return (players.default.settings.Children());",
       "{DirectSoundOutput, FileReader, URLReader, waveOutOutput}"},
      {"return (players.default.settings.FileReader.Get(\"readbuffersize\"));", "262144"},
      // A double property reads with six decimals.
      {"return (players.default.settings.FileReader.Get(\"warmuptime\"));", "1.000000"},
      {"return (players.default.settings.FileReader.Get(\"nosuchthing\"));", ""},
      {"return (players.default.settings.FileReader.Set(\"readbuffersize\", \"0x20000\"));", "set"},
      {"return (players.default.settings.FileReader.Get(\"readbuffersize\"));", "131072"},
      {"return (players.default.settings.FileReader.Set(\"readbufferenabled\", \"abc\"));",
       "!Set: the item was not found"},
      {"return (players.default.settings.FileReader.Set(\"x\"));",
       "!Set: Invalid Parameters. See Help()"},
      {"return (players.default.settings.FileReader.Get());",
       "!Get: Invalid Parameters. See Help()"},
  };
  CheckCases(harness_, cases);
  // The value lives on in the player's preferences: a new chain (a new player of the same
  // name) reads it back.
  const ScriptCase renewed[] = {
      {"players.RemovePlayer(\"default\"); players.AddPlayer(\"default\");"
       "return (players.default.settings.FileReader.Get(\"readbuffersize\"));",
       "131072"},
  };
  // Removing and re-adding "default" builds a new chain. It reads 131072 back from the player's
  // preferences instead of the 262144 it started with.
  CheckCases(harness_, renewed);
}

TEST_F(PlayerFunctionsTest, DeviceListsNameTheRegisteredModules) {
  // Each list gives a module's name, description and factory ID. SelectDefaultEndpoint matches
  // names regardless of case, so "WAVEOUTOUTPUT" selects waveOutOutput. An empty DSP list is
  // reported as an error text, not as an empty list.
  const ScriptCase cases[] = {
      {"return (players.GetEndpointList());",
       "{{name: DirectSoundOutput, description: DirectSound Audio Output, factoryID: "
       "94CCB337-B143-4834-A22F-5A100F550F2A}, {name: waveOutOutput, description: Windows WaveOut "
       "Audio Output, factoryID: BE905AEB-B5A3-4EA2-89B0-4F0A0E3BB7AB}}"},
      {"return (players.GetEndpointList(1));", "!GetEndpointList: Invalid Parameters. See Help()"},
      {"return (players.GetStreamList());",
       "{{name: FileReader, description: Disk File Reader, factoryID: "
       "2BF9497E-9238-4B96-B7D7-725ACD6E39DD}, {name: URLReader, description: Internet Stream "
       "Reader, factoryID: 1E6627A0-75F2-4F84-89FD-3135086AF536}}"},
      {"return (players.GetFilterList());",
       "{{name: ACMWAVDecoder, description: Windows ACM WAV Decoder, factoryID: "
       "85D3889F-B76C-4088-9A5F-A86D4CC5BF0B}}"},
      {"return (players.GetDSPList());", "!GetDSPList: No DSPs found"},
      {"return (players.SelectDefaultEndpoint(\"WAVEOUTOUTPUT\"));", "set"},
      {"return (players.QueryDefaultEndpoint());", "waveOutOutput"},
      {"return (players.SelectDefaultEndpoint(\"nowhere\"));",
       "!SelectDefaultEndpoint: Endpoint not found"},
      {"return (players.SelectDefaultEndpoint());",
       "!SelectDefaultEndpoint: Invalid Parameters. See Help()"},
  };
  CheckCases(harness_, cases);
}

}  // namespace
}  // namespace vk2::test
