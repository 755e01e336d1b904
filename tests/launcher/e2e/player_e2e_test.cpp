// velkora2 started as a user starts it: a song on the command line is heard, a second start
// hands its file over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "tests/core/e2e/tone_runs.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/monitor_recorder.h"

namespace vk2::test {
namespace {

constexpr double kSongHz = 440;
constexpr double kOtherHz = 660;
// Long enough that the test sees the song playing however slowly the window opens: playing
// starts while the program is still starting, and it answers only once it runs.
constexpr int kSongSeconds = 10;

TEST_F(PlayerE2eTest, ASongOnTheCommandLineOpensTheMainWindowAndIsHeardInTheSink) {
  MakeSong(kSongHz, kSongSeconds, "song.wav");
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  const ProgramRun player = Start({"song.wav"});
  // Playing, then stopped again at the end of the one song.
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  EXPECT_EQ(Message(kPlaylistCountMessage), 1);
  const std::string window = PaintedMainWindow(player.pid);
  EXPECT_FALSE(window.empty()) << "no window, or it stays blank; stderr:\n"
                               << ReadTextFile(player.err);
  if (!window.empty()) Screenshot(window, "player_main_window");
  ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
  const std::vector<ToneRun> runs =
      FindToneRuns(recorder.Stop(), kSinkRate, kSinkChannels, {kSongHz});
  const double heard = SecondsOf(runs);
  EXPECT_GT(heard, kSongSeconds - 1.0) << DescribeRuns(runs);
  Quit(player);
}

// A configuration folder every user may write (an XDG_CONFIG_HOME shared or made carelessly) is
// not used: the player says why, once, keeps its settings and registrations for the run, and
// plays the song; nothing is written where others could read or replace it.
TEST_F(PlayerE2eTest, AConfigurationFolderOthersCanWriteIsNotUsedAndTheSongIsHeard) {
  MakeSong(kSongHz, kSongSeconds, "song.wav");
  const std::string shared = tmp_ / "shared-config";
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  SetEnv("XDG_CONFIG_HOME", shared);
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  const ProgramRun player = Start({"song.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
  const std::vector<ToneRun> runs =
      FindToneRuns(recorder.Stop(), kSinkRate, kSinkChannels, {kSongHz});
  EXPECT_GT(SecondsOf(runs), kSongSeconds - 1.0) << DescribeRuns(runs);
  Quit(player);
  const std::string errors = ReadTextFile(player.err);
  const std::string note = "the configuration folder " + shared + "/velkora2 is not used";
  const size_t first = errors.find(note);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(note, first + 1), std::string::npos) << "said once\n" << errors;
  for (const char* more : {"cannot write the class registry", "no folder for the preferences"})
    EXPECT_EQ(errors.find(more), std::string::npos) << errors;
  // (The sound server's client library keeps its cookie there: not the player's to move.)
  EXPECT_FALSE(std::filesystem::exists(shared + "/velkora2")) << "nothing of ours written there";
}

// Where every user may write the data and configuration folders, the start writes no desktop
// entry (another user could change the program it starts) and says why once, the song is heard,
// and a script that asks for the settings to be saved is told they were not: nothing is written.
TEST_F(PlayerE2eTest, SharedDataAndConfigurationFoldersGetNoDesktopEntryAndNoSavedSettings) {
  MakeSong(kSongHz, kSongSeconds, "song.wav");
  const std::string data = tmp_ / "shared-data";
  const std::string config = tmp_ / "shared-config";
  for (const std::string& shared : {data, config}) {
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  }
  SetEnv("XDG_DATA_HOME", data);
  SetEnv("XDG_CONFIG_HOME", config);
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  // Typed keys can go astray on a busy machine: the line is harmless to give again.
  bool told = false;
  for (int attempt = 0; attempt < 4 && !told; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(RunInConsole(window, ":velkora.prefs.Save();"));
    told = WaitUntil(kPlayerPatienceMs / 4,
                     [&] { return ConsoleLogHas("unable to save preferences"); });
  }
  EXPECT_TRUE(told) << ReadTextFile(ConsoleLogPath());
  Quit(player);
  const std::string errors = ReadTextFile(player.err);
  const std::string note = "the folder " + data + "/applications is not used";
  const size_t first = errors.find(note);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(note, first + 1), std::string::npos) << "said once\n" << errors;
  EXPECT_TRUE(ConsoleLogHas(note)) << ReadTextFile(ConsoleLogPath());
  EXPECT_TRUE(std::filesystem::is_empty(data)) << "nothing of ours written there";
  EXPECT_FALSE(std::filesystem::exists(config + "/velkora2")) << "nothing of ours written there";
}

// The desktop entry of an ordinary start opens files with this very program.
TEST_F(PlayerE2eTest, AStartWritesTheDesktopEntryInTheUsersDataFolder) {
  MakeSong(kSongHz, kSongSeconds, "song.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  Quit(player);
  const std::string entry = ReadTextFile(tmp_ / "data/applications/velkora2.desktop");
  EXPECT_NE(entry.find("Exec="), std::string::npos) << entry;
  EXPECT_NE(entry.find("velkora2 %F"), std::string::npos) << entry;
}

// Most music is at 44.1 kHz, which the sound server takes and resamples to its sink's rate: the
// song is heard whole and at its own pitch (played at the sink's rate it would sound 9 % high).
TEST_F(PlayerE2eTest, ASongAtAnotherRateThanTheSinksIsHeardAtItsPitch) {
  MakeSong(kSongHz, kSongSeconds, "cd.wav", 44100);
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  const ProgramRun player = Start({"cd.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
  const std::vector<ToneRun> runs =
      FindToneRuns(recorder.Stop(), kSinkRate, kSinkChannels, {kSongHz});
  const double heard = SecondsOf(runs);
  EXPECT_NEAR(heard, kSongSeconds, 1.0) << DescribeRuns(runs);
  Quit(player);
}

// Started as from a user's shell: a fresh profile, message boxes allowed, and no server named
// for it, so the player finds the user's sound server itself. Each start, and each common
// format, must be heard whole and at its pitch (a 48 kHz song played as 44.1 kHz is 8 % flat).
TEST_F(PlayerE2eTest, EveryStartFromAFreshProfilePlaysItsSongAtItsPitch) {
  const struct {
    uint32_t rate;
    uint32_t bits;
  } songs[] = {{48000, 16}, {44100, 16}, {48000, 32}, {48000, 16}, {44100, 16}};
  constexpr int kSeconds = 8;  // long enough to be seen playing once the program answers
  const std::optional<std::string> server = GetEnv("PULSE_SERVER");
  for (const auto& song : songs) {
    SCOPED_TRACE(std::to_string(song.rate) + " Hz, " + std::to_string(song.bits) + " bits");
    std::filesystem::remove_all(tmp_ / "config");
    ::mkdir((tmp_ / "config").c_str(), 0700);
    MakeSong(kSongHz, kSeconds, "song.wav", song.rate, kSinkChannels, song.bits);
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
    UnsetEnv("PULSE_SERVER");
    UnsetEnv("VK2_NONINTERACTIVE");
    const ProgramRun player = Start({"song.wav"});
    if (server) SetEnv("PULSE_SERVER", *server);
    ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
    ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
    const std::vector<ToneRun> runs =
        FindToneRuns(recorder.Stop(), kSinkRate, kSinkChannels, {kSongHz});
    EXPECT_GT(SecondsOf(runs), kSeconds - 1.0) << DescribeRuns(runs);
    Quit(player);
  }
}

TEST_F(PlayerE2eTest, ASecondStartHandsItsFileToTheRunningPlayerAndEnds) {
  MakeSong(kOtherHz, 2, "other.wav");
  const ProgramRun first = StartPlayer({});
  EXPECT_EQ(Message(kPlaylistCountMessage), 0);
  const ProgramRun second = Start({"other.wav"});
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(second, kPlayerPatienceMs)))
      << ReadTextFile(second.err);
  EXPECT_TRUE(WaitForCount(1));
  EXPECT_TRUE(VisibleWindows(second.pid).empty());
  EXPECT_EQ(::kill(first.pid, 0), 0) << "the first instance ended";
  Quit(first);
}

// The running player was started in another folder than the later start: a name relative to
// the later start's folder still names its file there.
TEST_F(PlayerE2eTest, ASecondStartFromAnotherFolderHandsOverTheFileItNames) {
  MakeSong(kOtherHz, 4, "other.wav");
  const std::filesystem::path away = tmp_ / "work/away";
  std::filesystem::create_directories(away);
  const ProgramRun first = Start({}, VK2_TEST_VELKORA2, away.string());
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return Message(kPlaylistCountMessage).has_value();
  })) << ReadTextFile(first.err);
  const ProgramRun second = Start({"-i", "other.wav"});
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(second, kPlayerPatienceMs)))
      << ReadTextFile(second.err);
  EXPECT_TRUE(WaitForCount(1));
  EXPECT_TRUE(WaitForState(kPlaying)) << ReadTextFile(first.err);
  Quit(first);
}

// A name relative to the later start's folder that is missing there is told as missing; the
// file of that name in the running player's folder is not taken in its place. Before, the list
// became the player's own song.mp3, silently.
TEST_F(PlayerE2eTest, ANameTheLaterStartsFolderLacksIsToldAsMissingNotTakenFromThePlayers) {
  const std::filesystem::path away = tmp_ / "work/away";
  std::filesystem::create_directories(away);
  MakeSong(kOtherHz, 4, "away/song.wav");
  const ProgramRun first = Start({}, VK2_TEST_VELKORA2, away.string());
  ASSERT_TRUE(WaitForCount(0)) << ReadTextFile(first.err);
  const std::string window = PaintedMainWindow(first.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(first.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  const ProgramRun second = Start({"-r", "-n", "song.wav", "nosuchfile.ogg"});
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(second, kPlayerPatienceMs)))
      << ReadTextFile(second.err);
  const std::string here = tmp_ / "work/";
  for (const char* name : {"song.wav", "nosuchfile.ogg"}) {
    EXPECT_TRUE(WaitUntil(kPlayerPatienceMs,
                          [&] { return ConsoleLogHas("File not found: " + here + name); }))
        << name << "\n"
        << ReadTextFile(ConsoleLogPath());
  }
  EXPECT_EQ(Message(kPlaylistCountMessage), std::optional<int64_t>(0));
  Quit(first);
}

}  // namespace
}  // namespace vk2::test
