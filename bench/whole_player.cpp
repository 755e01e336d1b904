// What the whole running player costs, as a user starts it: the real program `velkora2` with its
// runtime, modules and default interface, its window on an X display of its own, playing a
// generated 45 s 128 kbit/s MP3 of plucked chords over a little noise into a PulseAudio null
// sink. Side by side in the same run, into the same sink: `mpg123 -q` and
// `ffplay -nodisp -autoexit` playing the same file.
//
// Each program is measured over the same steady stretch of playing (after a lead-in that leaves
// out starting up), from /proc: processor time (every thread's run time from its schedstat, in
// nanoseconds), context switches per second (voluntary and involuntary, all threads) and
// resident memory at the end. The three take turns for a few rounds and each figure is the
// median of its rounds: on a virtual machine a reference's own cost swings by a factor of two or
// more from one run to the next, and a single run of each compares two draws of that swing.
// Modes:
//   playing          the player on its first page, against mpg123 and ffplay (ratios of the
//                    medians, and the least and greatest ratio of one round);
//   idle/state:1|2   the player paused or stopped, window shown: what it costs doing nothing;
//   visuals_page     the player playing with its visuals page shown (its share of a core).
//
// Needs the PulseAudio daemon (scripts/start-test-services.sh), Xvfb, xdotool, sox, lame,
// mpg123 and ffplay; run it from the Release build, as the sanitizers multiply our processor
// time but not theirs:
//   build-release/bin/bench_whole_player
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/sink/pcm_sink.h"
#include "platform/environment.h"
#include "platform/instance/message_window.h"
#include "tests/core/e2e/pulse_server_pin.h"
#include "tests/support/private_display.h"
#include "tests/support/private_null_sink.h"
#include "tests/support/program_runs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tools.h"

namespace vk2 {
namespace {

constexpr uint32_t kRate = 44100;
constexpr int kSongSeconds = 45;
constexpr int kLeadInSeconds = 5;    // starting up is left out
constexpr int kPlayingSeconds = 30;  // ends before the song does
constexpr int kIdleSeconds = 20;
constexpr int kVisualsSeconds = 20;
constexpr int kPatienceMs = 30'000;
constexpr int kRounds = 5;

// Window messages the running player answers, and its answers to the state message.
constexpr uint32_t kStateMessage = 0x9002;
constexpr int64_t kPlaying = 0;
constexpr int64_t kPaused = 1;
constexpr int64_t kStopped = 2;
// The default interface's "Visuals" button on its navigation bar, in window coordinates.
constexpr int kVisualsButtonX = 230, kVisualsButtonY = 40;

// One look at a process in /proc.
struct ProcSample {
  double cpu = 0;         // run time of the threads alive now, seconds
  uint64_t switches = 0;  // voluntary + involuntary, of the threads alive now
  double rssMb = 0;
  std::chrono::steady_clock::time_point at;
  bool ok = false;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number after `key` in a /proc status text; 0 when absent.
uint64_t StatusField(const std::string& status, const std::string& key) {
  const size_t at = status.find(key);
  return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + key.size(), nullptr, 10);
}

ProcSample Sample(pid_t pid) {
  ProcSample s;
  s.at = std::chrono::steady_clock::now();
  const std::string base = "/proc/" + std::to_string(pid);
  s.rssMb = static_cast<double>(StatusField(ReadAll(base + "/status"), "VmRSS:")) / 1024.0;
  // The process's own files count its first thread only, or (stat) the whole process in 10 ms
  // ticks; every thread's are summed. A thread that ends inside the stretch takes its time with
  // it, and none does while a song plays on.
  DIR* tasks = opendir((base + "/task").c_str());
  if (!tasks) return s;
  uint64_t runNs = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = base + "/task/" + entry->d_name;
    runNs += std::strtoull(ReadAll(task + "/schedstat").c_str(), nullptr, 10);
    const std::string status = ReadAll(task + "/status");
    s.switches += StatusField(status, "voluntary_ctxt_switches:") +
                  StatusField(status, "\nnonvoluntary_ctxt_switches:");
  }
  closedir(tasks);
  s.cpu = static_cast<double>(runNs) / 1e9;
  s.ok = s.rssMb > 0;
  return s;
}

struct Usage {
  double cpu = 0;  // seconds
  double wall = 0;
  double switchesPerSecond = 0;
  double rssMb = 0;
  bool ok = false;
  double CorePercent() const { return wall > 0 ? cpu / wall * 100 : 0; }
};

// What `pid` used over the next `seconds`.
Usage Measure(pid_t pid, int seconds) {
  const ProcSample before = Sample(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const ProcSample after = Sample(pid);
  Usage u;
  u.wall = std::chrono::duration<double>(after.at - before.at).count();
  u.cpu = after.cpu - before.cpu;
  u.switchesPerSecond = static_cast<double>(after.switches - before.switches) / u.wall;
  u.rssMb = after.rssMb;
  u.ok = before.ok && after.ok;
  return u;
}

// The sink, the display, the song and per-user folders of the run's own; made once.
class Setup {
 public:
  Setup() {
    if (!PulseServerAnswers(2000)) {
      error_ = "no PulseAudio server (scripts/start-test-services.sh)";
      return;
    }
    for (const char* tool : {"sox", "lame", "mpg123", "ffplay", "xdotool", "Xvfb"}) {
      if (!test::HaveTool(tool)) error_ = std::string(tool) + " missing";
    }
    if (!error_.empty()) return;
    sink_ = std::make_unique<test::PrivateNullSink>(kRate);
    if (!sink_->Loaded()) {
      error_ = sink_->Error();
      return;
    }
    display_ = std::make_unique<test::PrivateDisplay>();
    if (!display_->Ready()) {
      error_ = "no X display of our own (Xvfb)";
      return;
    }
    for (const char* folder : {"run", "config", "state", "cache", "work"})
      ::mkdir((folder_ / folder).c_str(), 0700);
    // Every player finds the sound server by name, not through the folders replaced below.
    test::PinPulseServer();
    SetEnv("XDG_RUNTIME_DIR", folder_ / "run");
    SetEnv("XDG_CONFIG_HOME", folder_ / "config");
    SetEnv("XDG_STATE_HOME", folder_ / "state");
    SetEnv("XDG_CACHE_HOME", folder_ / "cache");
    SetEnv("DISPLAY", display_->Name());
    SetEnv("VK2_NONINTERACTIVE", "1");
    // ffplay reaches the sound server through SDL, which goes to the same default sink.
    SetEnv("SDL_AUDIODRIVER", "pulseaudio");
    if (!MakeSong()) error_ = "cannot make the song with sox and lame";
  }

  const std::string& Error() const { return error_; }
  const std::string& Song() const { return song_; }
  const std::string& Display() const { return display_->Name(); }
  const std::string& Folder() const { return folder_.Path(); }

 private:
  // Plucked two-note chords, a quarter second each, sixteen to a phrase, with reverb over a
  // quiet pink noise: changing, wide-band content, as music is, rather than a steady tone.
  bool MakeSong() {
    static const char* const kNotes[][2] = {{"C3", "E3"}, {"E4", "G4"}, {"G4", "B4"}, {"C5", "E5"},
                                            {"A3", "C4"}, {"C4", "E4"}, {"E4", "G4"}, {"A4", "C5"},
                                            {"F3", "A3"}, {"A4", "C5"}, {"C5", "E5"}, {"F5", "A5"},
                                            {"G3", "B3"}, {"B3", "D4"}, {"D4", "F4"}, {"G4", "B4"}};
    std::vector<std::string> phrase = {"sox"};
    int n = 0;
    for (const auto& chord : kNotes) {
      const std::string note = folder_ / ("note" + std::to_string(n++) + ".wav");
      if (!test::RunTool({"sox", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", note,
                          "synth", "0.25", "pluck", chord[0], "pluck", chord[1], "vol", "0.7"})) {
        return false;
      }
      phrase.push_back(note);
    }
    const std::string phraseFile = folder_ / "phrase.wav";
    const std::string music = folder_ / "music.wav";
    const std::string noise = folder_ / "noise.wav";
    const std::string mix = folder_ / "mix.wav";
    phrase.push_back(phraseFile);
    song_ = folder_ / "work/song.mp3";
    return test::RunTool(phrase) &&
           test::RunTool({"sox", phraseFile, music, "repeat", std::to_string(kSongSeconds / 4 + 1),
                          "reverb", "40"}) &&
           test::RunTool({"sox", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", noise,
                          "synth", std::to_string(kSongSeconds), "pinknoise", "vol", "0.03"}) &&
           test::RunTool(
               {"sox", "-m", music, noise, mix, "trim", "0", std::to_string(kSongSeconds)}) &&
           test::RunTool({"lame", "--quiet", "--cbr", "-b", "128", mix, song_});
  }

  std::string error_;
  test::TempFolder folder_;
  std::unique_ptr<test::PrivateNullSink> sink_;
  std::unique_ptr<test::PrivateDisplay> display_;
  std::string song_;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

// A reference player on the song, measured over the same stretch as ours.
Usage MeasureReference(const std::vector<std::string>& args) {
  const pid_t pid = test::Spawn(args);
  if (pid <= 0) return {};
  std::this_thread::sleep_for(std::chrono::seconds(kLeadInSeconds));
  Usage u = Measure(pid, kPlayingSeconds);
  // One that could not reach the sink has ended by now and left nothing to read.
  test::StopSpawned(pid);
  return u;
}

Usage MeasureMpg123() {
  return MeasureReference({"mpg123", "-q", "-o", "pulse", Shared().Song()});
}
Usage MeasureFfplay() {
  return MeasureReference(
      {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", "-i", Shared().Song()});
}

// The round whose processor time is the median of the rounds'.
Usage Median(std::vector<Usage> rounds) {
  std::sort(rounds.begin(), rounds.end(),
            [](const Usage& a, const Usage& b) { return a.cpu < b.cpu; });
  return rounds.empty() ? Usage{} : rounds[rounds.size() / 2];
}

bool AllOk(const std::vector<Usage>& rounds) {
  return !rounds.empty() &&
         std::all_of(rounds.begin(), rounds.end(), [](const Usage& u) { return u.ok; });
}

// mpg123's median from the playing mode, for the visuals page's ratio when both run.
std::optional<Usage>& Mpg123Median() {
  static std::optional<Usage> median;
  return median;
}

// velkora2 started on the song, with fresh settings, until it quits.
class Player {
 public:
  Player() : runs_(Shared().Folder(), Shared().Folder() + "/work") {}
  ~Player() {
    if (run_.pid > 0) {
      ::kill(run_.pid, SIGTERM);
      runs_.WaitExit(run_, kPatienceMs);
    }
  }

  // Started and playing with its window shown; false when it does not come.
  bool Start() {
    // Fresh settings each start: no mode inherits the page or state another left.
    std::error_code ignored;
    for (const char* folder : {"config/velkora2", "state/velkora2", "cache/velkora2"})
      std::filesystem::remove_all(Shared().Folder() + "/" + folder, ignored);
    run_ = runs_.Start(VK2_BENCH_VELKORA2, {Shared().Song()});
    return run_.pid > 0 && WaitForState(kPlaying) &&
           test::WaitUntil(kPatienceMs, [&] { return !Window().empty(); });
  }
  // A switch handed to the running player by a second start, as a user's shell would.
  bool Command(const std::string& option, int64_t state) {
    const test::ProgramRun second = runs_.Start(VK2_BENCH_VELKORA2, {option});
    return second.pid > 0 && test::ExitedWithZero(runs_.WaitExit(second, kPatienceMs)) &&
           WaitForState(state);
  }
  // Clicks the navigation bar's "Visuals" button, once the bars have slid into place.
  bool ShowVisuals() {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::string window = Window();
    return !window.empty() && test::RunXTool(Shared().Display(),
                                             "xdotool mousemove --sync --window " + window + " " +
                                                 std::to_string(kVisualsButtonX) + " " +
                                                 std::to_string(kVisualsButtonY) + " click 1",
                                             nullptr) == 0;
  }
  pid_t Pid() const { return run_.pid; }

 private:
  bool WaitForState(int64_t state) {
    return test::WaitUntil(kPatienceMs, [&] {
      auto link = instance::WindowLink::Find("Velkora Window Class", "Velkora2");
      return link && link->Send(kStateMessage, 0, 0, {}, kPatienceMs) == state;
    });
  }
  std::string Window() {
    std::string out;
    test::RunXTool(Shared().Display(),
                   "xdotool search --onlyvisible --pid " + std::to_string(run_.pid), &out);
    return out.substr(0, out.find('\n'));
  }

  test::ProgramRuns runs_;
  test::ProgramRun run_;
};

void Report(benchmark::State& state, const std::string& who, const Usage& u) {
  state.counters[who + "_cpu_s"] = u.cpu;
  state.counters[who + "_core_percent"] = u.CorePercent();
  state.counters[who + "_switches_per_s"] = u.switchesPerSecond;
  state.counters[who + "_rss_mb"] = u.rssMb;
}

bool Ready(benchmark::State& state) {
  if (Shared().Error().empty()) return true;
  state.SkipWithError(Shared().Error().c_str());
  return false;
}

void BM_Playing(benchmark::State& state) {
  if (!Ready(state)) return;
  std::vector<Usage> ours, mpg123, ffplay;
  for (auto _ : state) {
    double wall = 0;
    // The players take turns, so what the machine does meanwhile falls on all three alike.
    for (int round = 0; round < kRounds; ++round) {
      {
        Player player;
        if (!player.Start()) break;
        std::this_thread::sleep_for(std::chrono::seconds(kLeadInSeconds));
        ours.push_back(Measure(player.Pid(), kPlayingSeconds));
        wall += ours.back().wall;
      }
      mpg123.push_back(MeasureMpg123());
      ffplay.push_back(MeasureFfplay());
    }
    state.SetIterationTime(wall);
  }
  if (ours.size() < kRounds || !AllOk(ours) || !AllOk(mpg123) || !AllOk(ffplay)) {
    state.SkipWithError(ours.size() < kRounds || !AllOk(ours) ? "velkora2 did not play the song"
                        : !AllOk(mpg123)                      ? "mpg123 did not play the song"
                                                              : "ffplay did not play the song");
    return;
  }
  const Usage oursMedian = Median(ours);
  Mpg123Median() = Median(mpg123);
  const Usage ffplayMedian = Median(ffplay);
  Report(state, "ours", oursMedian);
  Report(state, "mpg123", *Mpg123Median());
  Report(state, "ffplay", ffplayMedian);
  state.counters["ratio_mpg123"] = oursMedian.cpu / Mpg123Median()->cpu;
  state.counters["ratio_ffplay"] = oursMedian.cpu / ffplayMedian.cpu;
  double low = 1e9, high = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double ratio = ours[round].cpu / mpg123[round].cpu;
    low = std::min(low, ratio);
    high = std::max(high, ratio);
    std::printf("round %d: velkora2 %.3f s, mpg123 %.3f s (%.2fx), ffplay %.3f s\n", round + 1,
                ours[round].cpu, mpg123[round].cpu, ratio, ffplay[round].cpu);
  }
  state.counters["ratio_mpg123_least"] = low;
  state.counters["ratio_mpg123_most"] = high;
}
BENCHMARK(BM_Playing)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_Idle(benchmark::State& state) {
  if (!Ready(state)) return;
  const int64_t wanted = state.range(0);
  Usage ours;
  for (auto _ : state) {
    Player player;
    if (!player.Start() || !player.Command(wanted == kPaused ? "-pause" : "-stop", wanted)) break;
    // What the change set going (a fade, the last repaint) is over by then.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ours = Measure(player.Pid(), kIdleSeconds);
    state.SetIterationTime(ours.wall);
  }
  if (!ours.ok) {
    state.SkipWithError("the player did not come to the state");
    return;
  }
  Report(state, "ours", ours);
}
BENCHMARK(BM_Idle)
    ->ArgName("state")
    ->Arg(kPaused)
    ->Arg(kStopped)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_VisualsPage(benchmark::State& state) {
  if (!Ready(state)) return;
  Usage ours;
  for (auto _ : state) {
    Player player;
    // The page is shown while the song plays, as a person opens it; its first visual starts.
    if (!player.Start() || !player.ShowVisuals()) break;
    std::this_thread::sleep_for(std::chrono::seconds(kLeadInSeconds));
    ours = Measure(player.Pid(), kVisualsSeconds);
    state.SetIterationTime(ours.wall);
  }
  if (!Mpg123Median()) Mpg123Median() = MeasureMpg123();
  const Usage& mpg123 = *Mpg123Median();
  if (!ours.ok || !mpg123.ok) {
    state.SkipWithError(!ours.ok ? "velkora2 did not play the song with its visuals page shown"
                                 : "mpg123 did not play the song");
    return;
  }
  Report(state, "ours", ours);
  state.counters["ratio_mpg123"] = ours.CorePercent() / mpg123.CorePercent();
}
BENCHMARK(BM_VisualsPage)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace vk2
