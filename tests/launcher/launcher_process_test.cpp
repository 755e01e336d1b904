// The velkora2 program run as users run it: one instance, later starts handing over, DDE
// requests, window messages, a missing runtime, crashed and hung first instances, and the
// order of Launch, Run and Shutdown. The application is a stand-in module (see modules/)
// running the GUI layer's real loop headless; each test has its own runtime folder, runtime
// copy and per-user folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/instance/instance_paths.h"
#include "platform/instance/local_socket.h"
#include "platform/instance/message_window.h"
#include "platform/instance/named_mutex.h"
#include "platform/instance/request_frame.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace vk2::launcher {
namespace {

constexpr int kWayOutMs = 60'000;  // the machine is shared: limits are generous

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class LauncherProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"run", "work"})
      ::mkdir((tmp_ / folder).c_str(), 0700);
    SetEnv("XDG_RUNTIME_DIR", tmp_ / "run");
    SetEnv("VK2_GUI_BACKEND", "headless");
    SetEnv("VK2_NONINTERACTIVE", "1");
    SetEnv("VK2_TEST_LAUNCH_LOG", LogPath());
    SetEnv("VK2_TEST_LAUNCH_PLAYLIST", tmp_ / "playlist.txt");
  }

  std::string LogPath() const { return tmp_ / "events.log"; }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadTextFile(LogPath()));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  int CountLines(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : Log())
      n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : Log()) {
      if (l == line) return true;
    }
    return false;
  }
  // How a later start hands over a file name: absolute against its folder, the work folder.
  std::string HandedOver(const std::string& name) const { return tmp_ / ("work/" + name); }
  std::string WindowSocket() const {
    return tmp_ / "run/velkora2/Velkora Window Class.Velkora2.sock";
  }

  // Starts a program in the work folder, as a user's shell would.
  test::ProgramRun Start(const std::vector<std::string>& args,
                         const std::string& program = VK2_TEST_VELKORA2) {
    test::ProgramRun run = runs_.Start(program, args);
    EXPECT_GT(run.pid, 0) << program;
    return run;
  }

  std::optional<int> WaitExit(const test::ProgramRun& run) {
    return runs_.WaitExit(run, kWayOutMs);
  }

  // Runs velkora2-ctl and answers its printed result (empty when it failed).
  std::string Ctl(const std::vector<std::string>& args) {
    const test::ProgramRun p = Start(args, VK2_TEST_VELKORA2_CTL);
    const std::optional<int> status = WaitExit(p);
    if (!test::ExitedWithZero(status)) return "";
    std::string out = test::ReadTextFile(p.out);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  std::optional<int64_t> Message(uint32_t message) {
    auto link = instance::WindowLink::Find("Velkora Window Class", "Velkora2");
    if (!link) return std::nullopt;
    return link->Send(message, 0, 0, {}, kWayOutMs);
  }

  test::ProgramRun StartFirstInstance() {
    test::ProgramRun first = Start({});
    EXPECT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Logged("run"); }))
        << test::ReadTextFile(first.err);
    EXPECT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Message(0x9004).has_value(); }));
    return first;
  }

  void Terminate(const test::ProgramRun& p) {
    ::kill(p.pid, SIGTERM);
    EXPECT_TRUE(test::ExitedWithZero(WaitExit(p))) << test::ReadTextFile(p.err);
  }

  test::ScopedEnvironment environment_{
      "XDG_RUNTIME_DIR",          "XDG_CONFIG_HOME",      "XDG_STATE_HOME",
      "XDG_CACHE_HOME",           "ORU_SHARED_PATH",      "VK2_GUI_BACKEND",
      "VK2_NONINTERACTIVE",       "VK2_REGISTRY",         "VK2_TEST_LAUNCH_LOG",
      "VK2_TEST_LAUNCH_PLAYLIST", "VK2_TEST_LAUNCH_FAIL", "VK2_TEST_LAUNCH_DELAY_MS",
      "VK2_TEST_LAUNCH_HOLD"};
  // The runtime and the stand-in application in the runtime's folder, per-user folders.
  test::RuntimeSandbox tmp_{{VK2_TEST_ORU_SO, VK2_TEST_LAUNCH_APP}};
  test::ProgramRuns runs_{tmp_.Root(), tmp_ / "work"};
};

TEST_F(LauncherProcessTest, ALaterStartHandsItsFilesToTheRunningInstance) {
  const test::ProgramRun first = StartFirstInstance();
  const test::ProgramRun second = Start({"a.wav", "b c.wav"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(second)));
  EXPECT_EQ(Message(0x9004), 2);
  // Hand-overs run from index 0, on the GUI layer's loop thread.
  EXPECT_TRUE(
      Logged("execute first=0 gui=1 [" + HandedOver("a.wav") + "][" + HandedOver("b c.wav") + "]"));
  EXPECT_EQ(CountLines("launch"), 1) << "the second start ran no instance of its own";
  Terminate(first);
}

// A file manager starts the program with the names as they are. Whatever a name holds, the
// running instance gets it as one argument, byte for byte, and nothing in it becomes a switch;
// "--" lets a name start with '-'.
TEST_F(LauncherProcessTest, HandedOverNamesArriveWholeAndNeverAsSwitches) {
  const test::ProgramRun first = Start({"one.wav", "two.wav", "three.wav"});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Message(0x9004) == 3; }));
  const test::ProgramRun second =
      Start({"/m/song\" -clearplaylist -execute \"mailto:x@example.invalid\" -setvolume \"0 x.wav",
             "/m/back\\slash\\\".wav", "/m/new\nline.wav", "/m/caf\xE9.wav", "--", "-n.wav"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(second))) << test::ReadTextFile(second.err);
  EXPECT_TRUE(
      Logged("execute first=0 gui=1 [/m/song\" -clearplaylist -execute "
             "\"mailto:x@example.invalid\" -setvolume \"0 x.wav][/m/back\\\\slash\\\\\".wav]"
             "[/m/new\\nline.wav][/m/caf\xE9.wav][" +
             HandedOver("-n.wav") + "]"))
      << test::ReadTextFile(LogPath());
  EXPECT_EQ(Message(0x9004), 8) << "five files added, nothing cleared";
  Terminate(first);
}

TEST_F(LauncherProcessTest, ShutdownFollowsRunAndTheObjectIsReleasedLast) {
  const test::ProgramRun first = Start({"x.wav", "y.wav"});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Logged("run"); }));
  Terminate(first);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 6u) << test::ReadTextFile(first.err);
  EXPECT_EQ(log[0], "launch parent=0 embedding=none self=" + std::string(VK2_TEST_VELKORA2) +
                        " [x.wav][y.wav]");
  EXPECT_EQ(log[1], "execute first=1 gui=0 [x.wav][y.wav]");
  EXPECT_EQ(log[2], "run");
  EXPECT_EQ(log[3], "run returned");
  EXPECT_EQ(log[4], "shutdown");
  EXPECT_EQ(log[5], "release");
  // Shutdown saved the playlist; the window and service sockets are gone.
  EXPECT_EQ(test::ReadTextFile(tmp_ / "playlist.txt"), "x.wav\ny.wav\n");
  EXPECT_FALSE(Exists(WindowSocket()));
  EXPECT_FALSE(Exists(tmp_ / "run/velkora2/dde/velkora2.sock"));
  EXPECT_TRUE(instance::NamedMutex("TarnWickPlusPlus").Held());
}

TEST_F(LauncherProcessTest, DdeRequestsAndWindowMessagesReachTheGuiMainObject) {
  const test::ProgramRun first = Start({"one.wav", "two.wav"});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Message(0x9004) == 2; }));
  EXPECT_EQ(Ctl({"dde", "velkora2", "anything", "-clearplaylist"}), "32768");
  EXPECT_TRUE(Logged("execute first=0 gui=1 [-clearplaylist]"));
  EXPECT_EQ(Ctl({"msg", "0x9004"}), "0");
  EXPECT_EQ(Ctl({"msg", "0x9002"}), "2");
  // Unhandled messages get the default procedure's answer, not the object's value.
  EXPECT_EQ(Ctl({"msg", "0x405", "1", "2"}), "0");
  EXPECT_TRUE(Logged("message 1029"));
  // Below WM_USER only copy-data means something; the object never sees the rest.
  EXPECT_EQ(Ctl({"msg", "0x100"}), "0");
  EXPECT_FALSE(Logged("message 256"));
  EXPECT_EQ(Ctl({"copydata", "\"with blank.wav\" z.wav"}), "0");
  EXPECT_EQ(Message(0x9004), 2);
  // A service name nobody serves.
  EXPECT_EQ(Ctl({"dde", "someone", "t", "-play"}), "");
  Terminate(first);
}

// Asking for the switches prints them and starts nothing, beside a running player too: the
// request is not handed over as a file to add.
TEST_F(LauncherProcessTest, HelpPrintsTheSwitchesAndStartsNothing) {
  const test::ProgramRun alone = Start({"--help"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(alone)));
  const std::string usage = test::ReadTextFile(alone.out);
  for (const char* expected :
       {"usage: velkora2", "-appendonly", "-pause", "-setvolume", "--help", "velkora2-ctl"}) {
    EXPECT_NE(usage.find(expected), std::string::npos) << expected << " in\n" << usage;
  }
  EXPECT_TRUE(Log().empty()) << "no application was launched";
  const test::ProgramRun first = StartFirstInstance();
  const test::ProgramRun beside = Start({"a.wav", "--help"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(beside)));
  EXPECT_EQ(test::ReadTextFile(beside.out), usage);
  EXPECT_EQ(CountLines("execute first=0"), 0) << "nothing was handed over";
  Terminate(first);
}

TEST_F(LauncherProcessTest, AMissingRuntimeIsReportedAndNothingStarts) {
  SetEnv("ORU_SHARED_PATH", tmp_ / "nonexistent/oru.so");
  const test::ProgramRun p = Start({"a.wav"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(p)));
  const std::string errors = test::ReadTextFile(p.err);
  EXPECT_NE(errors.find("Error! Unable to load ORU."), std::string::npos) << errors;
  EXPECT_NE(errors.find("Fatal Velkora 2 Preload Error"), std::string::npos) << errors;
  EXPECT_TRUE(Log().empty());
  EXPECT_FALSE(Exists(WindowSocket()));
  EXPECT_TRUE(instance::NamedMutex("TarnWickPlusPlus").Held());
}

TEST_F(LauncherProcessTest, AFirstInstanceKilledOutrightDoesNotBlockTheNextStart) {
  const test::ProgramRun first = StartFirstInstance();
  ::kill(first.pid, SIGKILL);
  ASSERT_TRUE(WaitExit(first).has_value());
  ASSERT_TRUE(Exists(WindowSocket())) << "a killed instance leaves its socket file behind";
  const test::ProgramRun next = Start({"k.wav"});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Message(0x9004) == 1; }))
      << test::ReadTextFile(next.err);
  EXPECT_EQ(CountLines("launch"), 2);
  Terminate(next);
}

// A holder of the lock that answers nothing (hung, or not a player): the start says so and
// ends with a failure, and no second player runs beside the first. Once the lock is free, a
// start is the player.
TEST_F(LauncherProcessTest, ALockHeldWithoutAnAnsweringWindowStartsNoSecondPlayer) {
  std::optional<instance::NamedMutex> hung(std::in_place, "TarnWickPlusPlus");
  ASSERT_TRUE(hung->Held());
  const auto start = std::chrono::steady_clock::now();
  const test::ProgramRun p = Start({"h.wav"});
  const std::optional<int> status = WaitExit(p);
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(test::ExitedWithZero(status));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500))
      << "the start looks for the window 50 times, 100 ms apart";
  EXPECT_NE(test::ReadTextFile(p.err).find("did not answer; nothing was done"), std::string::npos)
      << test::ReadTextFile(p.err);
  EXPECT_TRUE(Log().empty()) << "no second player was launched";
  hung.reset();
  const test::ProgramRun next = Start({"h.wav"});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Message(0x9004) == 1; }))
      << test::ReadTextFile(next.err);
  Terminate(next);
}

// A player that is stopped (or busy) longer than a later start waits: the start says so and
// ends, and its command runs once when the player goes on, never once per try.
TEST_F(LauncherProcessTest, AHandOverToAStoppedPlayerRunsOnceWhenItGoesOn) {
  const test::ProgramRun first = StartFirstInstance();
  ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
  const test::ProgramRun second = Start({"-a", "s2.wav"});
  const std::optional<int> status = WaitExit(second);
  ::kill(first.pid, SIGCONT);
  EXPECT_TRUE(test::ExitedWithZero(status)) << test::ReadTextFile(second.err);
  EXPECT_NE(test::ReadTextFile(second.err).find("has not answered yet"), std::string::npos)
      << test::ReadTextFile(second.err);
  // Requests are run in the order they came: by the time this one is answered, every copy of
  // the hand-over would have run.
  EXPECT_EQ(Ctl({"copydata", "later.wav"}), "0");
  EXPECT_EQ(CountLines("execute first=0 gui=1 [-a][" + HandedOver("s2.wav") + "]"), 1)
      << test::ReadTextFile(LogPath());
  EXPECT_EQ(Message(0x9004), 2);
  Terminate(first);
}

// A command that keeps the player's GUI thread in a nested loop (a modal dialog it opened)
// holds up no other request: they run in that loop and are answered at once, and the command
// itself is answered when it ends.
TEST_F(LauncherProcessTest, ACommandHeldInANestedLoopHoldsUpNoOtherRequest) {
  SetEnv("VK2_TEST_LAUNCH_HOLD", tmp_ / "release");
  const test::ProgramRun first = StartFirstInstance();
  const test::ProgramRun holder = Start({"-hold"});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Logged("hold"); }));
  EXPECT_EQ(Ctl({"msg", "0x9004"}), "0");
  EXPECT_EQ(Ctl({"dde", "velkora2", "t", "dde.wav"}), "32768");
  const test::ProgramRun second = Start({"x.wav"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(second))) << test::ReadTextFile(second.err);
  EXPECT_EQ(Message(0x9004), 2);
  EXPECT_FALSE(runs_.WaitExit(holder, 0).has_value()) << "answered before its command ended";
  std::ofstream(tmp_ / "release") << "";
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(holder))) << test::ReadTextFile(holder.err);
  EXPECT_TRUE(Logged("held"));
  Terminate(first);
}

// Connections that say nothing (more than the window serves at once) end after a while: the
// control tool is answered behind them, and a later start hands over rather than starting a
// second player.
TEST_F(LauncherProcessTest, IdleConnectionsShutOutNoRequestAndStartNoSecondPlayer) {
  const test::ProgramRun first = StartFirstInstance();
  std::vector<instance::UniqueFd> idle(65);
  for (instance::UniqueFd& fd : idle)
    ASSERT_FALSE(instance::ConnectTo(WindowSocket(), &fd));
  EXPECT_EQ(Ctl({"msg", "0x9004"}), "0");
  const test::ProgramRun second = Start({"i.wav"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(second))) << test::ReadTextFile(second.err);
  EXPECT_EQ(Message(0x9004), 1);
  EXPECT_EQ(CountLines("launch"), 1) << test::ReadTextFile(second.err);
  Terminate(first);
}

// A player whose queue of waiting connections is full (here: stopped, its queue filled) is a
// busy player, not a missing one: the control tool and a later start try for a while and, when
// the player goes on within it, are answered; when it never does, they say the player is busy,
// send nothing and start no second player.
TEST_F(LauncherProcessTest, AFullConnectionQueueIsToldAsABusyPlayerAfterTryingForAWhile) {
  const test::ProgramRun first = StartFirstInstance();
  ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
  std::vector<instance::UniqueFd> queued;
  for (std::error_code error; !error;) {
    instance::UniqueFd fd;
    error = instance::ConnectTo(WindowSocket(), &fd, 200);
    if (error) {
      ASSERT_EQ(error, std::errc::timed_out) << error.message();
    }
    queued.push_back(std::move(fd));
    ASSERT_LT(queued.size(), 100'000u) << "the queue never filled";
  }
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* busy;
  };
  const Case cases[] = {
      {VK2_TEST_VELKORA2_CTL, {"msg", "0x9004"}, "velkora2-ctl: the running player is busy"},
      {VK2_TEST_VELKORA2, {"-play"}, "velkora2: the running player is busy"},
  };
  // Started together: each waits out the same patience.
  const auto start = std::chrono::steady_clock::now();
  std::vector<test::ProgramRun> runs;
  for (const Case& c : cases)
    runs.push_back(Start(c.args, c.program));
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].program);
    // Within the way out, which is far less than a wait for each of the start's 50 tries.
    const std::optional<int> status = WaitExit(runs[i]);
    ASSERT_TRUE(status.has_value()) << "still waiting on the busy player";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(25))
        << "gave up early";
    EXPECT_FALSE(test::ExitedWithZero(status));
    const std::string err = test::ReadTextFile(runs[i].err);
    EXPECT_NE(err.find(cases[i].busy), std::string::npos) << err;
    EXPECT_NE(err.find("nothing was sent"), std::string::npos) << err;
  }
  EXPECT_EQ(CountLines("launch"), 1) << "no second player was launched";

  // Longer than one connection's own patience (5 s) before the player goes on.
  const test::ProgramRun waiting = Start({"msg", "0x9004"}, VK2_TEST_VELKORA2_CTL);
  EXPECT_FALSE(runs_.WaitExit(waiting, 8'000).has_value()) << test::ReadTextFile(waiting.err);
  ASSERT_EQ(::kill(first.pid, SIGCONT), 0);
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(waiting))) << test::ReadTextFile(waiting.err);
  EXPECT_EQ(test::ReadTextFile(waiting.out), "0\n");
  // Requests run in the order they came: the busy start's would have run by now.
  EXPECT_EQ(CountLines("execute first=0"), 0) << test::ReadTextFile(LogPath());
  queued.clear();
  Terminate(first);
}

// Another local user made the runtime folder's name first. Every start passes it over for the
// same private folder, says so, and a later start still hands over. Giving a folder to another
// user needs root (CI runs as root).
TEST_F(LauncherProcessTest, ARunFolderTakenByAnotherUserIsPassedOverAndStartsStillHandOver) {
  ASSERT_EQ(::geteuid(), 0u) << "this test gives a folder to another user and needs root";
  test::ScopedEnvironment tmpdir{"TMPDIR"};
  ASSERT_EQ(::mkdir((tmp_ / "tmp").c_str(), 0700), 0);
  SetEnv("TMPDIR", tmp_ / "tmp");
  ASSERT_EQ(::mkdir((tmp_ / "run/velkora2").c_str(), 0700), 0);
  ASSERT_EQ(::chown((tmp_ / "run/velkora2").c_str(), 65534, 65534), 0);

  const test::ProgramRun first = StartFirstInstance();
  const test::ProgramRun second = Start({"t.wav"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(second)));
  EXPECT_TRUE(Logged("execute first=0 gui=1 [" + HandedOver("t.wav") + "]"));
  EXPECT_EQ(CountLines("launch"), 1) << test::ReadTextFile(second.err);
  const std::string notes = test::ReadTextFile(first.err);
  EXPECT_NE(notes.find("velkora2: the runtime folder " + tmp_ / "run/velkora2" +
                       " is not used: " + tmp_ / "run/velkora2" + " belongs to another user"),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("velkora2: using the runtime folder " + tmp_ / "tmp/velkora2-runtime-0" +
                       "/velkora2 instead"),
            std::string::npos)
      << notes;
  EXPECT_TRUE(Exists(tmp_ / "tmp/velkora2-runtime-0/velkora2/Velkora Window Class.Velkora2.sock"));
  Terminate(first);
}

// With no private folder to be had there is no lock and no instance to reach: the start runs at
// once instead of looking for one that cannot answer.
TEST_F(LauncherProcessTest, WithoutAnyPrivateRunFolderAStartRunsWithoutLookingForAnother) {
  ASSERT_EQ(::geteuid(), 0u) << "this test gives folders to another user and needs root";
  test::ScopedEnvironment tmpdir{"TMPDIR"};
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  SetEnv("TMPDIR", tmp_ / "tmp");
  for (const std::string& taken :
       {tmp_ / "run/velkora2", tmp_ / "tmp", tmp_ / "tmp/velkora2-runtime-0",
        tmp_ / "cache/velkora2-runtime-" + std::string(host)}) {
    ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0) << taken;
  }
  for (const std::string& taken : {tmp_ / "run/velkora2", tmp_ / "tmp/velkora2-runtime-0",
                                   tmp_ / "cache/velkora2-runtime-" + std::string(host)}) {
    ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0) << taken;
  }
  const test::ProgramRun p = Start({"n.wav"});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Logged("run"); }))
      << test::ReadTextFile(p.err);
  const std::string errors = test::ReadTextFile(p.err);
  EXPECT_EQ(errors.find("did not answer"), std::string::npos) << errors;
  EXPECT_NE(errors.find("tmp/velkora2-runtime-0 belongs to another user"), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("using the runtime folder"), std::string::npos) << errors;
  Terminate(p);
}

TEST_F(LauncherProcessTest, ASecondStartWithoutArgumentsRunsBesideTheFirst) {
  const test::ProgramRun first = StartFirstInstance();
  const test::ProgramRun second = Start({});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return CountLines("run") == 2; }))
      << test::ReadTextFile(second.err);
  // The second could not take the window's name and must not have removed the first's.
  Terminate(second);
  EXPECT_TRUE(Exists(WindowSocket()));
  EXPECT_EQ(Ctl({"copydata", "still.wav"}), "0");
  EXPECT_EQ(Message(0x9004), 1);
  Terminate(first);
}

TEST_F(LauncherProcessTest, OnlyTheExactMinusSSelectsTheUnservedMediaCoreServer) {
  const test::ProgramRun server = Start({"-s"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(server)));
  EXPECT_TRUE(Log().empty()) << "the media core server is not served: nothing launches";
  const test::ProgramRun player = Start({"-sx"});
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Logged("run"); }))
      << test::ReadTextFile(player.err);
  EXPECT_TRUE(Logged("execute first=1 gui=0 [-sx]"));
  Terminate(player);
}

TEST_F(LauncherProcessTest, AFailedLaunchReleasesTheObjectAndRunsNothingElse) {
  SetEnv("VK2_TEST_LAUNCH_FAIL", "1");
  const test::ProgramRun p = Start({"a.wav"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(p))) << test::ReadTextFile(p.err);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("launch ", 0), 0u);
  EXPECT_EQ(log[1], "release");
  EXPECT_FALSE(Exists(WindowSocket()));
}

TEST_F(LauncherProcessTest, AHandOverDuringASlowLaunchWaitsAndArrives) {
  SetEnv("VK2_TEST_LAUNCH_DELAY_MS", "1500");
  const test::ProgramRun first = Start({});
  // The window's name is taken before Launch: the later start connects and waits.
  ASSERT_TRUE(test::WaitUntil(kWayOutMs, [&] { return Exists(WindowSocket()); }));
  UnsetEnv("VK2_TEST_LAUNCH_DELAY_MS");
  const test::ProgramRun early = Start({"early.wav"});
  EXPECT_TRUE(test::ExitedWithZero(WaitExit(early)));
  EXPECT_TRUE(Logged("execute first=0 gui=1 [" + HandedOver("early.wav") + "]"));
  EXPECT_EQ(Message(0x9004), 1);
  Terminate(first);
}

TEST_F(LauncherProcessTest, ACommandLineTooLongToHandOverIsRefusedWithAMessageAndAFailure) {
  const test::ProgramRun first = StartFirstInstance();
  std::vector<std::string> many(2000, std::string(40, 'f'));
  const test::ProgramRun big = Start(many);
  const std::optional<int> status = WaitExit(big);
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(test::ExitedWithZero(status));
  EXPECT_NE(test::ReadTextFile(big.err).find("too long to hand over"), std::string::npos);
  EXPECT_EQ(Message(0x9004), 0);
  Terminate(first);
}

// A first start that cannot store the registration of its modules (a full disk, a config
// folder that cannot be made) cannot create its user interface: it says why on stderr and ends
// with a failure, rather than with 0 and no word.
TEST_F(LauncherProcessTest, AFirstStartThatCannotStoreItsRegistrationSaysWhyAndFails) {
  // A file where the config folder of the program should be: nothing can be written there,
  // whoever runs the test.
  std::ofstream(tmp_ / "config/velkora2") << "in the way";
  const test::ProgramRun p = Start({"song.wav"});
  const std::optional<int> status = WaitExit(p);
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(test::ExitedWithZero(status));
  const std::string errors = test::ReadTextFile(p.err);
  EXPECT_NE(errors.find("cannot write the class registry"), std::string::npos) << errors;
  EXPECT_NE(errors.find("nothing was started"), std::string::npos) << errors;
  EXPECT_TRUE(Log().empty()) << "no application was launched";
}

}  // namespace
}  // namespace vk2::launcher
