// The play bar's shuffle and repeat buttons of the default interface, clicked as a person does
// and heard in the sink: repeat steps through off, all and one; with repeat all the list plays
// round and its first song comes back, with shuffle on each song is heard once a round, with
// repeat off the player stops after the last song, and with repeat one the song plays again.
// The player's own shuffle and repeat states are read in its console, which stays free of
// script errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/e2e/tone_runs.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/program_runs.h"

namespace vk2::test {
namespace {

// The play bar of the 640 x 460 main window: its play, shuffle and repeat buttons.
constexpr int32_t kPlayBarY = 413;
constexpr int32_t kPlayX = 76, kShuffleX = 302, kRepeatX = 374;

// Four short songs of distinct tones, in list order.
constexpr int kSongSeconds = 2;
const std::vector<double> kTones = {300, 450, 600, 800};
const std::vector<std::string> kSongs = {"first.wav", "second.wav", "third.wav", "fourth.wav"};

// The songs heard so far, as places in the list: one entry a song, however often a dropout
// cut its tone (two songs next to each other always differ in tone here, as repeat one keeps
// to one song and is told by its length instead). Blips shorter than a fifth of a song are
// what a change of song leaves, not a song.
std::vector<size_t> SongsHeard(const std::vector<int16_t>& samples) {
  std::vector<size_t> songs;
  for (const ToneRun& run : FindToneRuns(samples, kSinkRate, kSinkChannels, kTones)) {
    if (run.seconds < 0.4) continue;
    if (songs.empty() || songs.back() != run.tone) songs.push_back(run.tone);
  }
  return songs;
}

std::string Describe(const std::vector<size_t>& songs) {
  std::ostringstream out;
  for (const size_t song : songs)
    out << song << ' ';
  return out.str();
}

class ShuffleRepeatE2eTest : public PlayerE2eTest {
 protected:
  // The player started on the four songs without playing them, its main window painted and
  // the console page logging to disk.
  void StartQueued() {
    for (size_t i = 0; i < kSongs.size(); ++i)
      ASSERT_NO_FATAL_FAILURE(MakeSong(kTones[i], kSongSeconds, kSongs[i]));
    std::vector<std::string> args = {"-n"};
    args.insert(args.end(), kSongs.begin(), kSongs.end());
    player_ = StartPlayer(args);
    ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
      return Message(kPlaylistCountMessage) == static_cast<int64_t>(kSongs.size());
    })) << ReadTextFile(player_.err);
    EXPECT_EQ(Message(kPlayerStateMessage), kStopped) << "-n started the songs";
    window_ = PaintedMainWindow(player_.pid);
    ASSERT_FALSE(window_.empty()) << ReadTextFile(player_.err);
    ASSERT_NO_FATAL_FAILURE(LogConsole(window_));
  }

  // What the player says its `option` (Shuffle or Repeat) is, asked in the console after the
  // `step`th click: a line of its own on the console's log.
  bool OptionIs(const std::string& option, int step, const std::string& value) {
    const std::string tag = option + " after " + std::to_string(step) + ": ";
    RunInConsole(window_,
                 ":console.write(\"" + tag + "\" | :velkora.players.default.Get" + option + "());");
    if (::testing::Test::HasFatalFailure()) return false;
    const bool answered = WaitUntil(kPlayerPatienceMs, [&] { return ConsoleLogHasLine(tag); });
    const bool right = ConsoleLogHasLine(tag + value);
    EXPECT_TRUE(answered && right) << tag << value << " not in\n" << ReadTextFile(ConsoleLogPath());
    return answered && right;
  }

  // Clicks repeat `clicks` times, and the player's repeat state after each click must be the
  // next of off, all and one.
  void ClickRepeat(int clicks) {
    const char* const cycle[] = {"all", "one", "off"};
    for (int i = 0; i < clicks; ++i) {
      ASSERT_TRUE(ClickAt(window_, kRepeatX, kPlayBarY));
      ASSERT_TRUE(OptionIs("Repeat", i + 1, cycle[i % 3]));
    }
  }

  // Starts recording the sink, then presses the play bar's Play.
  void PressPlay() {
    ASSERT_TRUE(recorder_.Start(sink_.Name(), kSinkRate, kSinkChannels));
    ASSERT_TRUE(ClickAt(window_, kPlayX, kPlayBarY));
    ASSERT_TRUE(WaitForState(kPlaying)) << "Play did not start the songs";
  }

  // Waits until `count` songs are heard; they are returned all the same.
  std::vector<size_t> WaitForSongs(size_t count) {
    std::vector<size_t> songs;
    WaitUntil(
        kPlayerPatienceMs,
        [&] {
          songs = SongsHeard(recorder_.Peek());
          return songs.size() >= count;
        },
        200);
    return songs;
  }

  void ExpectCleanConsoleAndQuit(const std::string& shot) {
    Screenshot(window_, shot);
    EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
    Quit(player_);
  }

  ProgramRun player_;
  std::string window_;
  MonitorRecorder recorder_;
};

// Repeat clicked once is repeat all: the last song is followed by the first again, the player
// still playing.
TEST_F(ShuffleRepeatE2eTest, RepeatAllPlaysTheListRoundAndTheFirstSongComesBack) {
  ASSERT_NO_FATAL_FAILURE(StartQueued());
  ASSERT_NO_FATAL_FAILURE(ClickRepeat(1));
  ASSERT_NO_FATAL_FAILURE(PressPlay());
  const std::vector<size_t> songs = WaitForSongs(kSongs.size() + 2);
  ASSERT_GE(songs.size(), kSongs.size() + 2) << "heard " << Describe(songs);
  EXPECT_EQ(std::vector<size_t>(songs.begin(), songs.begin() + 6),
            (std::vector<size_t>{0, 1, 2, 3, 0, 1}))
      << "heard " << Describe(songs);
  EXPECT_EQ(Message(kPlayerStateMessage), kPlaying);
  ExpectCleanConsoleAndQuit("shuffle_repeat_all");
}

// Shuffle on with repeat all: the player says it shuffles, and any four songs heard one after
// another are the four of the list, each once (the shuffled order may happen to be the list's).
// A second click turns shuffle off again.
TEST_F(ShuffleRepeatE2eTest, ShuffleWithRepeatAllPlaysEverySongOnceARound) {
  ASSERT_NO_FATAL_FAILURE(StartQueued());
  ASSERT_TRUE(OptionIs("Shuffle", 0, "false"));
  ASSERT_NO_FATAL_FAILURE(ClickRepeat(1));
  ASSERT_TRUE(ClickAt(window_, kShuffleX, kPlayBarY));
  ASSERT_TRUE(OptionIs("Shuffle", 1, "true"));
  ASSERT_NO_FATAL_FAILURE(PressPlay());
  const size_t wanted = 2 * kSongs.size() + 1;
  const std::vector<size_t> songs = WaitForSongs(wanted);
  ASSERT_GE(songs.size(), wanted) << "heard " << Describe(songs);
  for (size_t first = 0; first + kSongs.size() <= wanted; ++first) {
    const std::set<size_t> round(songs.begin() + static_cast<ptrdiff_t>(first),
                                 songs.begin() + static_cast<ptrdiff_t>(first + kSongs.size()));
    EXPECT_EQ(round.size(), kSongs.size())
        << "a song twice in the round from song " << first << ": heard " << Describe(songs);
  }
  EXPECT_EQ(Message(kPlayerStateMessage), kPlaying);
  ASSERT_TRUE(ClickAt(window_, kShuffleX, kPlayBarY));
  EXPECT_TRUE(OptionIs("Shuffle", 2, "false"));
  ExpectCleanConsoleAndQuit("shuffle_repeat_shuffled");
}

// Repeat clicked round to off again: the list is played once, in order, and the player stops
// after its last song.
TEST_F(ShuffleRepeatE2eTest, RepeatOffStopsAfterTheLastSong) {
  ASSERT_NO_FATAL_FAILURE(StartQueued());
  ASSERT_NO_FATAL_FAILURE(ClickRepeat(3));
  ASSERT_NO_FATAL_FAILURE(PressPlay());
  // The state is read together with the songs heard, as a change of song may pass through a
  // stop too short to matter.
  std::vector<size_t> songs;
  EXPECT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] {
        if (Message(kPlayerStateMessage) != kStopped) return false;
        songs = SongsHeard(recorder_.Peek());
        return songs.size() >= kSongs.size();
      },
      200))
      << "the player did not stop after the list: heard " << Describe(SongsHeard(recorder_.Peek()));
  // Recorded on a little past the stop: nothing more is heard.
  songs = SongsHeard(recorder_.Stop());
  EXPECT_EQ(songs, (std::vector<size_t>{0, 1, 2, 3})) << "heard " << Describe(songs);
  EXPECT_EQ(Message(kPlayerStateMessage), kStopped);
  ExpectCleanConsoleAndQuit("shuffle_repeat_off");
}

// Repeat clicked twice is repeat one: the first song plays again and again, for longer than it
// lasts three times over, and no other song is heard.
TEST_F(ShuffleRepeatE2eTest, RepeatOnePlaysTheSameSongAgain) {
  ASSERT_NO_FATAL_FAILURE(StartQueued());
  ASSERT_NO_FATAL_FAILURE(ClickRepeat(2));
  ASSERT_NO_FATAL_FAILURE(PressPlay());
  std::vector<ToneRun> runs;
  const double wanted = 3 * kSongSeconds + 0.5;
  EXPECT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] {
        runs = FindToneRuns(recorder_.Peek(), kSinkRate, kSinkChannels, kTones);
        return SecondsOf(runs) > wanted ||
               std::any_of(runs.begin(), runs.end(), [](const ToneRun& r) { return r.tone != 0; });
      },
      200))
      << DescribeRuns(runs);
  EXPECT_GT(SecondsOf(runs), wanted) << DescribeRuns(runs);
  EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const ToneRun& r) { return r.tone == 0; }))
      << "another song was heard: " << DescribeRuns(runs);
  EXPECT_EQ(Message(kPlaylistIndexMessage), 0);
  EXPECT_EQ(Message(kPlayerStateMessage), kPlaying);
  ExpectCleanConsoleAndQuit("shuffle_repeat_one");
}

}  // namespace
}  // namespace vk2::test
