// The `player` helper's display texts from templates, and the `prefs` object.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/core/script/support/script_case.h"
#include "tests/core/script/support/script_harness.h"

namespace vk2::test {
namespace {

class HelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.Start()) << harness_.Error();
    ASSERT_EQ(harness_.Answer("playlists.SetIdleScan(\"none\", 0);"
                              "playlists.AddPlaylist(\"default\"); players.AddPlayer(\"default\");"
                              "playlists.default.AddItems({{url: \"/m/song.wav\", title: \"Song\","
                              " author: \"Band\", duration: \"75\", duration_type:"
                              " \"duration_verified\"}, {url: \"/m/other.wav\", duration: \"3600\","
                              " duration_type: \"duration_estimate\"}});"
                              "return (players.default.SetPlaylist(\"default\"));"),
              "set");
    // The player takes the playlist in on its own thread.
    ASSERT_TRUE(
        harness_.WaitForAnswer("return (players.default.GetPlaylistName());", "default", 5000));
  }
  ScriptHarness harness_;
};

TEST_F(HelperTest, TimeTemplatesCountAndWrapTheirUnits) {
  // Total time of the playlist: 3675 s, an estimate.
  const ScriptCase cases[] = {
      {"return (player.GetTotalTimeString(\"default\", \"%(Hours)|%(Minutes)|%(02%Minutes)|"
       "%(02%Seconds)|%(multiplehours)|%(Days)|%(estimate)|%(known)|%(totaltime)\"));",
       "1|61|01|15|0|0|1|1|0"},
      {"return (player.GetTotalTimeString(\"default\", \"%(%02Minutes)x\"));", "x"},
      {"return (player.GetTotalTimeString(\"default\", \"%(3Seconds)|%(03Seconds)\"));",
       "3675|3675"},
      {"return (player.GetTotalTimeString(\"default\", \"%(3%Seconds)\"));", " 15"},
      // Every prefix with every unit, milliseconds of a whole number of seconds among them.
      {"return (player.GetTotalTimeString(\"default\", \"%(Milli)|%(0Milli)|%(3Milli)|"
       "%(03Milli)|%(1Milli)|%(5%Seconds)|%(05%Seconds)|%(0Hours)|%(9Seconds)|%(09Seconds)|"
       "%(Seconds)|%(02%Minutes)|%(2%Minutes)|%(0%Minutes)\"));",
       "0|0|000|000|0|   15|00015|1|     3675|000003675|3675|01| 1|1"},
      // The prefixes are read in the order zero, width, wrap: this names no field.
      {"return (player.GetTotalTimeString(\"default\", \"%(%3Seconds)\"));", ""},
      {"return (player.GetTotalTimeString());", "~1:01:15"},
      {"return (player.GetTotalTimeString(\"nowhere\"));",
       "!GetTotalTimeString: Unable to query playlist - the item was not found"},
      {"return (player.GetTotalTimeString(\"default\", \"%(Hours\"));",
       "!GetTotalTimeString: Unable to form total time display string - format invalid"},
  };
  CheckCases(harness_, cases);
}

TEST_F(HelperTest, TemplateSyntaxAndItsFaults) {
  const ScriptCase cases[] = {
      {"return (player.GetTotalTimeString(\"default\", \"a%{b%}c}d\"));", "a{b}c}d"},
      // Literal text right before a closing brace is dropped unless a tab ends it.
      {"return (player.GetTotalTimeString(\"default\", "
       "\"%?(known){yes}{no}|%?(known){yes\t}{no\t}\"));",
       "|yes"},
      {"return (player.GetTotalTimeString(\"default\", \"%?(infinite){inf\t}{fin\t}\"));", "fin"},
      {"return (player.GetTotalTimeString(\"default\", \"%?  (known) {ok\t}\"));", "ok"},
      {"return (player.GetTotalTimeString(\"default\", \"%x\"));",
       "!GetTotalTimeString: Unable to form total time display string - format invalid"},
      {"return (player.GetTotalTimeString(\"default\", \"%?(known)yes\"));",
       "!GetTotalTimeString: Unable to form total time display string - format invalid"},
      {"return (player.GetTotalTimeString(\"default\", \"%?(known){open\"));",
       "!GetTotalTimeString: Unable to form total time display string - format invalid"},
  };
  CheckCases(harness_, cases);
}

// Only the innermost open conditional decides whether text shows: one nested in a branch not
// taken still shows by its own value. (The playlist's total is 3675 s, an estimate.)
TEST_F(HelperTest, TheInnermostConditionalAloneDecidesWhatShows) {
  const ScriptCase cases[] = {
      {"return (player.GetTotalTimeString(\"default\", \"%?(Infinite){%?(Known){x\t}\t}\"));", "x"},
      {"return (player.GetTotalTimeString(\"default\", \"%?(Infinite){in\t%?(Known){k\t}out\t}"
       "{else\t}\"));",
       "kelse"},
      {"return (player.GetTotalTimeString(\"default\", \"%?(Known){%?(Infinite){a\t}{b\t}c\t}"
       "{d\t}\"));",
       "bc"},
      // Fields and escaped braces follow the same rule as literals.
      {"return (player.GetTotalTimeString(\"default\", \"%?(Infinite){%(Hours)%{%?(Estimate)"
       "{%(02%Minutes)%}\t}%}\t}\"));",
       "01}"},
      // The template first written for the total: its days branch, its estimate mark and its
      // infinite text are lost to dropped literals and unknown fields, and the hours branch,
      // nested in a branch not taken, shows.
      {"return (player.GetTotalTimeString(\"default\", \"%?(Known){%?(Infinite){ %?(Estimate){~}"
       "%?(Days){%(Days) day%?(MultipleDays){s}, %(%Hours):%(%02Minutes)}{%?(Hours){%(Hours):"
       "%(02%Minutes):%(02%Seconds)}{%(Minutes):%(02%Seconds)}} }{infinte}}{unknown}\"));",
       "1:01:15"},
  };
  CheckCases(harness_, cases);
}

// The built-in total-time template over totals of every kind.
TEST_F(HelperTest, TheDefaultTotalNamesUnknownAndInfiniteTotalsAndShowsTheOthersAsTimes) {
  ASSERT_EQ(harness_.Answer(
                "playlists.AddPlaylist(\"short\"); playlists.short.AddItem({url: \"/m/a.wav\","
                " duration: \"75\", duration_type: \"duration_verified\"});"
                "playlists.AddPlaylist(\"seconds\"); playlists.seconds.AddItem({url: "
                "\"/m/b.wav\", duration: \"7.5\", duration_type: \"duration_verified\"});"
                "playlists.AddPlaylist(\"hour\"); playlists.hour.AddItem({url: \"/m/c.wav\","
                " duration: \"3600\", duration_type: \"duration_verified\"});"
                "playlists.AddPlaylist(\"long\"); playlists.long.AddItem({url: \"/m/d.wav\","
                " duration: \"183845\", duration_type: \"duration_verified\"});"
                "playlists.AddPlaylist(\"unscanned\"); playlists.unscanned.AddItem(\"/m/e.wav\");"
                "playlists.AddPlaylist(\"radio\"); playlists.radio.AddItems({{url: "
                "\"http://radio.example/live\", duration_type: \"duration_infinite\"}, {url: "
                "\"/m/f.wav\", duration: \"60\", duration_type: \"duration_verified\"}});"
                "playlists.AddPlaylist(\"empty\"); return (\"ready\");"),
            "ready");
  const ScriptCase cases[] = {
      {"return (player.GetTotalTimeString());", "~1:01:15"},
      {"return (player.GetTotalTimeString(\"short\"));", "01:15"},
      {"return (player.GetTotalTimeString(\"seconds\"));", "00:07"},
      {"return (player.GetTotalTimeString(\"hour\"));", "1:00:00"},
      // Beyond a day the hours go on counting.
      {"return (player.GetTotalTimeString(\"long\"));", "51:04:05"},
      {"return (player.GetTotalTimeString(\"unscanned\"));", "unknown"},
      {"return (player.GetTotalTimeString(\"radio\"));", "infinite"},
      {"return (player.GetTotalTimeString(\"empty\"));", ""},
      {"return (player.GetTotalTimeString(\"long\", \"\"));", "51:04:05"},
      {"return (player.DefaultTotalTimeFormat == \"%?(Infinite){infinite\t}%?(Known){}"
       "{unknown\t}%?(Estimate){~\t}%?(Hours){%(Hours):\t}%?(Seconds){%(02%Minutes):"
       "%(02%Seconds)\t}\");",
       "1"},
  };
  CheckCases(harness_, cases);
}

TEST_F(HelperTest, SongTemplatesDescribeTheCurrentItem) {
  const ScriptCase cases[] = {
      // Stopped on the first item: the default shows author and title.
      {"return (player.GetDisplayString());", "Playing: Band / Song"},
      {"return (player.GetDisplayString(\"%(time)|%(Time)|%(length)|%(Length)|%(index)|"
       "%(Index)|%(number)|%(state)|%(State)|%(filename)|%(path)|%(url)|%(name)|%(method)\"));",
       "<stopped>|<stopped>|01:15|1m15s|0|0|2|stopped|Stopped|song.wav|/m/song.wav|/m/song.wav|"
       "song.wav|playing"},
      {"return (player.GetDisplayString(\"default\", \"%(title) by %(author)\"));", "Song by Band"},
      {"return (player.GetDisplayString(\"nobody\", \"%(title)\"));",
       "!GetDisplayString: Unable to query player - the item was not found"},
      {"return (player.GetDisplayString(\"%(title\"));",
       "!GetDisplayString: Unable to form song display string - format invalid"},
      {"return (player.GetTrackString());", "001"},
      {"return (player.GetTimeString(\"%(02Minutes):%(02%Seconds)\", \"totaltime\"));", "00:00"},
      {"return (player.DefaultTimeFormat != \"\");", "1"},
  };
  CheckCases(harness_, cases);
  // A song with an author but no title: the default's author conditional, nested in the
  // title's branch not taken, still shows by its own value, beside the name.
  ASSERT_EQ(harness_.Answer("playlists.AddPlaylist(\"untitled\"); players.AddPlayer(\"other\");"
                            "playlists.untitled.AddItem({url: \"/m/track.wav\", author: \"Band\"});"
                            "return (players.other.SetPlaylist(\"untitled\"));"),
            "set");
  ASSERT_TRUE(
      harness_.WaitForAnswer("return (players.other.GetPlaylistName());", "untitled", 5000));
  const ScriptCase untitled[] = {
      {"return (player.GetDisplayString(\"other\", player.DefaultDisplayFormat));",
       "Playing: Band / track.wav"},
  };
  CheckCases(harness_, untitled);
}

TEST_F(HelperTest, LengthsBeyondAnyClockShowAsTheLongestShownTime) {
  // A length a float cannot hold is unreadable; the longest a float holds shows as some 68
  // years (2147483647 s), in every unit, rather than wrapping to nonsense.
  ASSERT_EQ(harness_.Answer("$n = playlists.default.AddItem({url: \"/m/far.wav\", duration: "
                            "\"1e300\"}); return (playlists.default.GetUIDInfo($n));"),
            "{uid: 3, url: /m/far.wav}");
  ASSERT_EQ(harness_.Answer("playlists.AddPlaylist(\"huge\"); players.AddPlayer(\"second\");"
                            "playlists.huge.AddItem({url: \"/m/huge.wav\", duration: \"3e38\","
                            " duration_type: \"duration_verified\"});"
                            "return (players.second.SetPlaylist(\"huge\"));"),
            "set");
  ASSERT_TRUE(harness_.WaitForAnswer("return (players.second.GetPlaylistName());", "huge", 5000));
  const ScriptCase cases[] = {
      {"return (player.GetTotalTimeString(\"huge\", \"%(Days)|%(Hours)|%(02%Minutes)|"
       "%(02%Seconds)|%(02Milli)\"));",
       "24855|596523|14|07|00"},
      {"return (player.GetDisplayString(\"second\", \"%(length)|%(Length)\"));",
       "596523:14:07|596523h14m07s"},
  };
  CheckCases(harness_, cases);
}

TEST(PrefsTest, StringsAreStoredReadAndPreparedBySection) {
  ScriptHarness harness;
  ASSERT_TRUE(harness.Start()) << harness.Error();
  const ScriptCase cases[] = {
      {"return (prefs.GetString(\"NoSuchSection\", \"x\"));",
       "!GetString: preferences branch requested doesn't exist"},
      {"return (prefs.CreateSection(\"Skin/Options\"));", "created"},
      {"return (prefs.GetString(\"Skin/Options\", \"colour\"));", ""},
      {"return (prefs.SetString(\"Skin/Options\", \"colour\", \"blue\"));", "set"},
      {"return (prefs.GetString(\"skin/options\", \"COLOUR\"));", "blue"},
      {"return (prefs.PrepString(\"Skin/Options\", \"size\", \"large\"));", "set"},
      {"return (prefs.PrepString(\"Skin/Options\", \"size\", \"small\"));", ""},
      {"return (prefs.GetString(\"Skin/Options\", \"size\"));", "large"},
      {"return (prefs.SetString(\"Skin/Options\", \"x\"));",
       "!SetString: Invalid Parameters. See Help()"},
      {"return (prefs.SetString());", "!SetString: Invalid Parameters. See Help()"},
      {"return (prefs.Save(1));", "!Save: Invalid Parameters. See Help()"},
      {"return (prefs.Save());", "saved"},
  };
  CheckCases(harness, cases);
}

// Without a configuration folder of the user's own (here one every user may write) the values
// live for the run, and a script asking for them to be saved is told that they were not.
TEST(PrefsTest, ASaveWithAConfigurationFolderOthersCanWriteIsAFailure) {
  ScriptHarness harness;
  const std::string config = harness.Sandbox().Root() + "/config";
  ASSERT_EQ(::chmod(config.c_str(), 0777), 0);
  ASSERT_TRUE(harness.Start()) << harness.Error();
  const ScriptCase cases[] = {
      {"return (prefs.CreateSection(\"Skin/Options\"));", "created"},
      {"return (prefs.SetString(\"Skin/Options\", \"colour\", \"blue\"));", "set"},
      {"return (prefs.GetString(\"Skin/Options\", \"colour\"));", "blue"},
      {"return (prefs.Save());",
       "!Save: unable to save preferences - the preferences could not be saved"},
  };
  CheckCases(harness, cases);
  EXPECT_TRUE(std::filesystem::is_empty(config)) << "nothing written where others can write";
}

}  // namespace
}  // namespace vk2::test
