// What a person is told when sound cannot be had: the sound server lost in the middle of a song
// (playback stops with its reason, and Play plays again once the server is back), a stream
// whose server takes the connection and never answers (connecting, then its time-out), and no
// sound output at all (why none could be opened). And the display lost under a running player. What
// the status bar showed is read back from the console's log, which keeps every failure it showed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "tests/core/e2e/tone_runs.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/support/files.h"
#include "tests/support/golden_image.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

constexpr double kSongHz = 440;
// The default interface's play button.
constexpr int32_t kPlayButtonX = 75, kStopButtonX = 158, kTransportY = 413;
constexpr WindowBox kStatusBar{0, 438, 640, 22};
constexpr const char* kLostSink = "vk2_lost";
constexpr const char* kPulseDaemon = "/usr/bin/pulseaudio";
// The stream reader's read limit, and what a loaded machine and the sanitizer add to it.
constexpr int kReadLimitMs = 30'000;
constexpr int kReadLimitSlackMs = 10'000;

struct AskedToPlay;

class FailuresE2eTest : public PlayerE2eTest {
 protected:
  std::string PulseSocket() const { return tmp_ / "pulse/native"; }

  // A PulseAudio daemon of the test's own, listening on PulseSocket(), with a null sink as its
  // default; the shared daemon of the other tests is never touched.
  void StartPrivatePulse(ProgramRun* daemon) {
    ::mkdir((tmp_ / "pulse").c_str(), 0700);
    ScopedEnvironment daemonEnvironment{"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH",
                                        "PULSE_SERVER"};
    SetEnv("XDG_RUNTIME_DIR", tmp_ / "pulse");
    SetEnv("PULSE_RUNTIME_PATH", tmp_ / "pulse");
    SetEnv("PULSE_STATE_PATH", tmp_ / "pulse");
    *daemon = runs_.Start(
        kPulseDaemon,
        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
         "--log-target=stderr",
         std::string("--load=module-null-sink sink_name=") + kLostSink + " rate=48000",
         "--load=module-native-protocol-unix auth-anonymous=1 socket=" + PulseSocket()});
    ASSERT_GT(daemon->pid, 0) << kPulseDaemon;
    ASSERT_TRUE(WaitUntil(30'000,
                          [&] {
                            return RunTool({"pactl", "--server=unix:" + PulseSocket(), "info"});
                          }))
        << "the private PulseAudio daemon did not start:\n"
        << ReadTextFile(daemon->err);
  }
  void KillPrivatePulse(const ProgramRun& daemon) {
    ::kill(daemon.pid, SIGKILL);
    EXPECT_TRUE(runs_.WaitExit(daemon, 30'000).has_value());
  }

  // What the private server plays, for a failure's message.
  std::string PrivateStreams() {
    const std::string listing = tmp_ / "pulse/streams";
    test::Run({"pactl", "--server=unix:" + PulseSocket(), "list", "sink-inputs"}, listing);
    return ReadTextFile(listing);
  }
  bool LogHas(const std::string& text) { return ConsoleLogHas(text); }
  // The player started with `item` in its list, not playing, the console logging to disk.
  ProgramRun StartWithItem(const std::string& item, std::string* window) {
    const ProgramRun player = Start({"-n", item});
    EXPECT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
    *window = PaintedMainWindow(player.pid);
    EXPECT_FALSE(window->empty()) << ReadTextFile(player.err);
    if (!window->empty()) LogConsole(*window);
    return player;
  }

  // How often the console's log holds `text`.
  size_t LogTimes(const std::string& text) {
    const std::string log = ReadTextFile(ConsoleLogPath());
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++count;
    return count;
  }

  // A later command line `args` that names `server`'s stream, which answers and then sends
  // nothing: the server is asked once, the failure is told as timed out once, after the
  // reader's read limit, and for a whole further limit the server is not asked again nor the
  // failure told again. `alone`: the stream is the list's one item, and the player ends stopped.
  void ExpectOneAttempt(const HttpTestServer& server, const std::vector<std::string>& args,
                        bool alone) {
    const size_t requests = server.RequestCount();
    const size_t failed = LogTimes("Playback failed");
    const size_t timedOut = LogTimes("Playback failed: the operation timed out");
    const ProgramRun handOver = Start(args);
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(handOver, kPlayerPatienceMs)))
        << ReadTextFile(handOver.err);
    ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return server.RequestCount() > requests; }));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return LogTimes("Playback failed") > failed; }))
        << ReadTextFile(ConsoleLogPath());
    const double told =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    std::cerr << "the failure told " << told << " s after the request\n";
    // The read limit is 30 s; the rest is a loaded machine's and the sanitizer's slack, well
    // short of a second wait of the limit.
    EXPECT_LT(told, 55.0);
    EXPECT_GT(told, 25.0) << "told before the read limit passed";
    // A second attempt would ask the server again as the first gave up, and be told a limit
    // later: neither comes for the whole of a further limit and its slack.
    const bool again = WaitUntil(kReadLimitMs + kReadLimitSlackMs, [&] {
      return server.RequestCount() > requests + 1 || LogTimes("Playback failed") > failed + 1;
    });
    EXPECT_FALSE(again) << "the stream was tried again";
    EXPECT_EQ(server.RequestCount(), requests + 1);
    EXPECT_EQ(LogTimes("Playback failed"), failed + 1) << ReadTextFile(ConsoleLogPath());
    EXPECT_EQ(LogTimes("Playback failed: the operation timed out"), timedOut + 1)
        << ReadTextFile(ConsoleLogPath());
    EXPECT_FALSE(LogHas("no plugin")) << ReadTextFile(ConsoleLogPath());
    if (alone) EXPECT_EQ(Message(kPlayerStateMessage), std::optional<int64_t>(kStopped));
  }

  // Starts the player with a song and runs each case against a silent radio of its own.
  void ExpectEachTriedOnce(const std::vector<AskedToPlay>& cases);

  void TearDown() override {
    if (pinnedServer_) SetEnv("PULSE_SERVER", *pinnedServer_);
    PlayerE2eTest::TearDown();
  }

  // The shared server the fixture pinned, given back to the other tests' sinks at the end.
  std::optional<std::string> pinnedServer_ = GetEnv("PULSE_SERVER");
  ScopedEnvironment alsaEnvironment_{"ALSA_CONFIG_PATH"};
};

// The rows and columns of the status bar where its text is drawn (pixels brighter than the bar),
// in the bar's own coordinates; -1 where there is none.
struct TextExtent {
  int32_t top = -1, bottom = -1, right = -1;
};
constexpr int32_t kOneLineRows = 14;  // the status font's ascent and descent

TextExtent StatusTextExtent(const std::string& shot) {
  const RgbaImage image = ReadPngImage(shot);
  TextExtent extent;
  for (int32_t y = 0; y < kStatusBar.height && kStatusBar.y + y < image.height; ++y) {
    for (int32_t x = 0; x < kStatusBar.width && x < image.width; ++x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(kStatusBar.y + y) * image.width + x) * 4];
      if (std::max({p[0], p[1], p[2]}) <= 110) continue;
      if (extent.top < 0) extent.top = y;
      extent.bottom = y;
      extent.right = std::max(extent.right, x);
    }
  }
  return extent;
}

double SecondsHeard(const std::vector<int16_t>& samples) {
  return SecondsOf(FindToneRuns(samples, kSinkRate, kSinkChannels, {kSongHz}));
}

TEST_F(FailuresE2eTest, ALostSoundServerStopsPlaybackWithItsReasonAndPlayPlaysAgainOnceItIsBack) {
  MakeSong(kSongHz, 120, "long.wav");
  ProgramRun daemon;
  ASSERT_NO_FATAL_FAILURE(StartPrivatePulse(&daemon));
  SetEnv("PULSE_SERVER", "unix:" + PulseSocket());
  // The shared server's test sink, named for this process's streams, is not on this server.
  ScopedEnvironment noSinkNamed{"PULSE_SINK"};
  std::string window;
  const ProgramRun player = StartWithItem("long.wav", &window);
  ASSERT_FALSE(HasFatalFailure());

  {
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.Start(kLostSink, kSinkRate, kSinkChannels));
    ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
    ASSERT_TRUE(WaitForState(kPlaying))
        << ReadTextFile(player.err) << ReadTextFile(ConsoleLogPath()) << PrivateStreams();
    ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return SecondsHeard(recorder.Peek()) > 1.0; }))
        << "the song is not heard in the private server's sink:\n"
        << PrivateStreams() << ReadTextFile(player.err);
    KillPrivatePulse(daemon);
  }
  // Playback stops with the reason; the song does not run on to its end in silence.
  ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return LogHas("lost its sound output") && LogHas("sound server went away");
  })) << ReadTextFile(ConsoleLogPath());
  // The long message stays on the status bar's one line, cut at its end.
  TextExtent text;
  const std::string lost = ShotWhen(window, "failures_server_lost", [&](const std::string& shot) {
    text = StatusTextExtent(shot);
    return text.right > kStatusBar.width / 2;
  });
  EXPECT_FALSE(lost.empty()) << "the status bar shows no long message";
  EXPECT_LE(text.bottom - text.top + 1, kOneLineRows)
      << lost << ": the message runs onto a second line";
  EXPECT_LT(text.right, kStatusBar.width - 2) << lost << ": the message runs past the bar";
  EXPECT_EQ(Message(kPlayerStateMessage), kStopped);

  // The server back at the same place: Play opens the device again and the song is heard.
  ASSERT_NO_FATAL_FAILURE(StartPrivatePulse(&daemon));
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(kLostSink, kSinkRate, kSinkChannels));
  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return SecondsHeard(recorder.Peek()) > 2.0; }))
      << "the song is not heard once the server is back:\n"
      << PrivateStreams() << ReadTextFile(player.err);
  Quit(player);
  KillPrivatePulse(daemon);
}

TEST_F(FailuresE2eTest, AStreamWhoseServerNeverAnswersShowsConnectingThenItsTimeOut) {
  HttpTestServer server([](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.stall = true;
    return answer;
  });
  const std::string url = server.Url("/live");
  std::string window;
  const ProgramRun player = StartWithItem(url, &window);
  ASSERT_FALSE(HasFatalFailure());
  const std::string resting = SettledScreenshot(window, kStatusBar, "failures_status_resting");
  ASSERT_FALSE(resting.empty());
  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return server.RequestCount() > 0; }));
  // The status bar says so while the server keeps silent.
  const std::string connecting = ShotWhen(
      window, "failures_status_connecting",
      [&](const std::string& shot) { return ChangedPixels(resting, shot, kStatusBar) > 50; });
  EXPECT_FALSE(connecting.empty()) << "the status bar shows nothing while connecting";
  EXPECT_FALSE(LogHas("Playback failed"));
  // Then the attempt fails with its cause within the reader's time limit.
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return LogHas("Playback failed"); }))
      << ReadTextFile(ConsoleLogPath());
  EXPECT_TRUE(LogHas("Playback failed: the operation timed out")) << ReadTextFile(ConsoleLogPath());
  // The failure takes the connecting text's place.
  const std::string failed = ShotWhen(
      window, "failures_status_timed_out",
      [&](const std::string& shot) { return ChangedPixels(connecting, shot, kStatusBar) > 50; });
  EXPECT_FALSE(failed.empty()) << "the status bar still says connecting";
  EXPECT_EQ(Message(kPlayerStateMessage), kStopped);
  Quit(player);
}

// A radio whose server sends 2.35 s of sound at once and then nothing while it keeps the
// connection: what came is heard a few seconds after the last byte (the format probes and the
// buffers wait no longer for a silent stream than the reader's stall rule gives), and the stall is
// told within the reader's 30 s time limit, counted from the start of playing.
TEST_F(FailuresE2eTest, AStreamThatFallsSilentIsHeardSoonThenToldAsStalled) {
  MakeSong(kSongHz, 10, "radio.wav", 44100);
  const std::string mp3 = tmp_ / "radio.mp3";
  ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "160", tmp_ / "work/radio.wav", mp3}));
  const std::vector<uint8_t> bytes = ReadFile(mp3);
  // 160 kbit/s: 47 KB hold 2.35 s.
  constexpr int64_t kSent = 47 * 1000;
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.body.assign(bytes.begin(), bytes.end());
    answer.ranges = false;
    answer.sendLength = false;
    answer.stallAfter = kSent;
    return answer;
  });
  std::string window;
  const ProgramRun player = StartWithItem(server.Url("/radio"), &window);
  ASSERT_FALSE(HasFatalFailure());
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return server.RequestCount() > 0; }));
  // The server sends all it will send at once.
  const auto sent = std::chrono::steady_clock::now();
  const auto since = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  };
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return SecondsHeard(recorder.Peek()) > 0.3; }))
      << ReadTextFile(ConsoleLogPath());
  const double firstSound = since();
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return LogHas("Playback failed"); }))
      << ReadTextFile(ConsoleLogPath());
  const double told = since();
  const double heard = SecondsHeard(recorder.Stop());
  std::cerr << "first sound " << firstSound << " s after the bytes were sent, the stall told after "
            << told << " s, " << heard << " s heard\n";
  // The reader's stall rule is 3 s; the rest is a loaded machine's and the sanitizer's slack.
  // Before, the first sound came after the connection's own 30 s limit.
  EXPECT_LT(firstSound, 15.0);
  EXPECT_TRUE(LogHas("the stream stalled")) << ReadTextFile(ConsoleLogPath());
  EXPECT_LT(told, 50.0);
  // All that came is heard, the bytes after the decoder's last whole read of the stream too.
  EXPECT_GT(heard, 2.0);
  EXPECT_TRUE(WaitForState(kStopped));
  Quit(player);
}

// A radio whose server sends 10 s of sound at once and then nothing while it keeps the connection:
// the window messages that the control tool and scripts ask (the player's state, the list's
// count, the song's place in it) are answered at once all the while it plays and until the stall
// is told. Before, an answer asked after the last byte came only once the stall was told, up to
// half a minute later: the decoder's thread, waiting for bytes, held the lock its figures (the
// song's length) were read under.
TEST_F(FailuresE2eTest, WindowMessagesAreAnsweredAtOnceWhileAStreamStalls) {
  MakeSong(kSongHz, 20, "radio.wav", 44100);
  const std::string mp3 = tmp_ / "radio.mp3";
  ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "128", tmp_ / "work/radio.wav", mp3}));
  const std::vector<uint8_t> bytes = ReadFile(mp3);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.body.assign(bytes.begin(), bytes.end());
    answer.ranges = false;
    answer.sendLength = false;
    answer.stallAfter = 160 * 1000;  // 10 s at 128 kbit/s
    return answer;
  });
  const ProgramRun player = Start({server.Url("/radio")});
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return server.RequestCount() > 0; }))
      << ReadTextFile(player.err);
  // Each message asked again and again from the first sound until the player stands stopped by
  // the stall (answers while the sanitized player starts up are not what is judged).
  using Clock = std::chrono::steady_clock;
  const uint32_t messages[] = {kPlayerStateMessage, kPlaylistCountMessage, kPlaylistIndexMessage};
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  std::chrono::duration<double> slowest{0};
  uint32_t slowestMessage = 0;
  std::optional<int64_t> state = kPlaying;
  const auto until = Clock::now() + std::chrono::milliseconds(kPlayerPatienceMs);
  while (state != kStopped && Clock::now() < until) {
    for (const uint32_t message : messages) {
      const auto asked = Clock::now();
      const std::optional<int64_t> answer = Message(message);
      const std::chrono::duration<double> took = Clock::now() - asked;
      ASSERT_TRUE(answer.has_value()) << std::hex << message;
      if (took > slowest) {
        slowest = took;
        slowestMessage = message;
      }
      if (message == kPlayerStateMessage) state = answer;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::cerr << "the slowest answer took " << slowest.count() << " s (message 0x" << std::hex
            << slowestMessage << std::dec << ")\n";
  EXPECT_EQ(state, kStopped) << "the stall was never told";
  // Prompt is a few milliseconds; the bound leaves a loaded machine and the sanitizer room.
  EXPECT_LT(slowest.count(), 8.0);
  Quit(player);
}

// A radio whose server answers (an audio type, stream headers) and then sends no byte, given
// on a later command line: the player says it connects, waits the reader's 30 s read limit once,
// and then says the stream timed out; that one attempt is all, for a whole further limit, the
// server asked once and the failure told once. Before, each decoder's probe waited that limit in
// turn (about 90 s), and the failure named an unknown media type; and a replacing -i played the
// stream twice (as its first item went in, and again at the end of the add), asking the server
// again and telling the failure again a limit later.
TEST_F(FailuresE2eTest, AStreamThatAnswersThenSendsNothingIsToldTimedOutAfterOneLimit) {
  MakeSong(kSongHz, 120, "long.wav");
  HttpTestServer server([](const std::string&, const std::string&) {
    return HeadersThenNothing("Content-Type: audio/mpeg\r\nicy-name: never\r\nicy-br: 128\r\n");
  });
  const std::string url = server.Url("/never.mp3");
  std::string window;
  const ProgramRun player = StartWithItem("long.wav", &window);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "a song playing" : "nothing playing");
    if (!playing) {
      ASSERT_TRUE(ClickAt(window, kStopButtonX, kTransportY));
      ASSERT_TRUE(WaitForState(kStopped));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectOneAttempt(server, {"-r", "-i", url}, true));
  }
  Quit(player);
}

// The same silent radio given with the other ways of asking for play, each case a later command
// line while the player is in a state of its own: the server is asked once and the failure told
// once. Two tests, so that each stays within a test's time.
struct AskedToPlay {
  const char* name;
  std::vector<std::string> before;  // a later command line that sets the player's state first
  int64_t state;
  std::vector<std::string> args;  // "URL" and "SONG" stand for the stream and a song
  bool streamAlone;               // the stream is the list's one item afterwards
};

void FailuresE2eTest::ExpectEachTriedOnce(const std::vector<AskedToPlay>& cases) {
  MakeSong(kSongHz, 120, "long.wav");
  HttpTestServer server([](const std::string&, const std::string&) {
    return HeadersThenNothing("Content-Type: audio/mpeg\r\nicy-name: never\r\nicy-br: 128\r\n");
  });
  const std::string url = server.Url("/never.mp3");
  const std::string song = tmp_ / "work/long.wav";
  std::string window;
  const ProgramRun player = StartWithItem("long.wav", &window);
  ASSERT_FALSE(HasFatalFailure());
  const auto run = [&](const std::vector<std::string>& args) {
    const ProgramRun later = Start(args);
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(later, kPlayerPatienceMs)))
        << ReadTextFile(later.err);
  };
  for (const AskedToPlay& c : cases) {
    SCOPED_TRACE(c.name);
    run({"-r", "-i", song});
    ASSERT_TRUE(WaitForCount(1));
    ASSERT_TRUE(WaitForState(kPlaying));
    run(c.before);
    ASSERT_TRUE(WaitForState(c.state));
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
      arg = arg == "URL" ? url : arg == "SONG" ? song : arg;
    ASSERT_NO_FATAL_FAILURE(ExpectOneAttempt(server, args, c.streamAlone));
  }
  Quit(player);
}

TEST_F(FailuresE2eTest, ASilentStreamGivenWithIWhilePausedOrBeforeASongIsTriedOnce) {
  ExpectEachTriedOnce({
      {"-i while paused", {"-pause"}, kPaused, {"-i", "URL"}, true},
      {"-r -i with a song after the stream",
       {"-stop"},
       kStopped,
       {"-r", "-i", "URL", "SONG"},
       false},
  });
}

TEST_F(FailuresE2eTest, ASilentStreamAppendedWithIIsTriedOnce) {
  ExpectEachTriedOnce({
      {"-a -i to an emptied list",
       {"-stop", "-clearplaylist"},
       kStopped,
       {"-a", "-i", "URL"},
       true},
  });
}

// A Stop while a stream connects leaves the player stopped and saying so: nothing says
// "Connecting" any more, then or later.
TEST_F(FailuresE2eTest, AStopWhileAStreamConnectsLeavesNoConnectingText) {
  HttpTestServer server([](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.stall = true;
    return answer;
  });
  std::string window;
  const ProgramRun player = StartWithItem(server.Url("/live"), &window);
  ASSERT_FALSE(HasFatalFailure());
  const std::string resting = SettledScreenshot(window, kStatusBar, "failures_stop_resting");
  ASSERT_FALSE(resting.empty());
  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return server.RequestCount() > 0; }));
  const std::string connecting = ShotWhen(
      window, "failures_stop_connecting",
      [&](const std::string& shot) { return ChangedPixels(resting, shot, kStatusBar) > 50; });
  ASSERT_FALSE(connecting.empty()) << "the status bar shows nothing while connecting";
  const auto stop = std::chrono::steady_clock::now();
  ASSERT_TRUE(ClickAt(window, kStopButtonX, kTransportY));
  // The connecting text goes at once (not once the server's 15 s to answer have passed), and
  // the resting line comes back once the stop's own message has gone.
  const std::string stopped = ShotWhen(
      window, "failures_stop_stopped",
      [&](const std::string& shot) { return ChangedPixels(connecting, shot, kStatusBar) > 50; });
  EXPECT_FALSE(stopped.empty()) << "the status bar still says connecting";
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(8));
  const std::string back = ShotWhen(window, "failures_stop_back", [&](const std::string& shot) {
    return AreasAlike(resting, shot, kStatusBar);
  });
  EXPECT_FALSE(back.empty()) << "the status bar never shows its resting line again";
  // Looks over the next half minute never find the connecting text again: nothing of the
  // abandoned connection comes back.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int look = 0; std::chrono::steady_clock::now() < until; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string later = Screenshot(window, "failures_stop_later");
    ASSERT_FALSE(later.empty());
    EXPECT_FALSE(AreasAlike(connecting, later, kStatusBar))
        << "says connecting again, look " << look;
  }
  EXPECT_TRUE(AreasAlike(resting, Screenshot(window, "failures_stop_last"), kStatusBar));
  EXPECT_EQ(Message(kPlayerStateMessage), kStopped);
  Quit(player);
}

TEST_F(FailuresE2eTest, WithNoSoundOutputAtAllThePersonIsToldWhyNoneCouldBeOpened) {
  MakeSong(kSongHz, 5, "song.wav");
  // No server where the player looks, and an ALSA whose configuration defines no device.
  SetEnv("PULSE_SERVER", "unix:" + (tmp_ / "no-server-here"));
  const std::string alsaConfig = tmp_ / "asound-empty.conf";
  std::ofstream(alsaConfig) << "# no devices\n";
  SetEnv("ALSA_CONFIG_PATH", alsaConfig);
  std::string window;
  const ProgramRun player = StartWithItem("song.wav", &window);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return LogHas("Playback failed"); }))
      << ReadTextFile(ConsoleLogPath()) << ReadTextFile(player.err);
  const std::string log = ReadTextFile(ConsoleLogPath());
  // The system's own words, then why: nothing could be opened, neither server nor ALSA.
  EXPECT_NE(log.find("no sound output could be opened"), std::string::npos) << log;
  EXPECT_NE(log.find("PulseAudio"), std::string::npos) << log;
  EXPECT_NE(log.find("ALSA"), std::string::npos) << log;
  Screenshot(window, "failures_no_output");
  EXPECT_EQ(Message(kPlayerStateMessage), kStopped);
  Quit(player);
}

// The display's server ending under the player (a session closed) ends the player at once,
// saying why, instead of crashing on its way out while its threads still run.
TEST_F(FailuresE2eTest, ALostDisplayEndsThePlayerSayingWhy) {
  const ProgramRun player = StartPlayer({});
  display_.Stop();
  const std::optional<int> status = runs_.WaitExit(player, kPlayerPatienceMs);
  ASSERT_TRUE(status) << "the player outlived its display";
  const std::string err = ReadTextFile(player.err);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status << "\n" << err;
  EXPECT_NE(err.find("velkora2: the connection to the display was lost"), std::string::npos) << err;
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

}  // namespace
}  // namespace vk2::test
