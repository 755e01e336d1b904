// What a person saved is kept when the player does not end cleanly: the volume set with the
// control tool, a preference set in the console and the kept playlist reach the disk within
// moments of the change, so a player killed outright starts again with them and leaves no
// half-written file behind. A kept list the player cannot read is set aside, not overwritten;
// a save of the list or of the settings that the disk refuses is told on the status bar and in
// the console. And a first song that cannot be played is named when it fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// The status bar at the foot of the default interface's main window.
constexpr WindowBox kStatusBar{0, 438, 640, 22};

class KeptE2eTest : public PlayerE2eTest {
 protected:
  // velkora2-ctl with `args`; its exit status, or -1 when it did not end.
  int Ctl(const std::vector<std::string>& args) {
    const ProgramRun ctl = Start(args, VK2_TEST_VELKORA2_CTL);
    const std::optional<int> status = runs_.WaitExit(ctl, kPlayerPatienceMs);
    return ExitedWithZero(status) ? 0 : (status ? *status : -1);
  }
  std::string Preferences() { return ReadTextFile(PreferencesPath()); }
  std::string KeptPlaylist() { return ReadTextFile(tmp_ / "config/velkora2/Velkora.xpl"); }
  // The files a killed writer could leave in the config folder.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_ / "config/velkora2")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp-") != std::string::npos || name.find(".partial") != std::string::npos)
        left.push_back(name);
    }
    return left;
  }
};

TEST_F(KeptE2eTest, TheVolumeAPreferenceAndTheKeptPlaylistOutliveAKill) {
  MakeSong(440, 30, "first.wav");
  MakeSong(660, 30, "second.wav");
  SeedPreference({"Velkora", "PlaylistServer"}, "saveplaylist", "true");
  // A temporary an earlier version's killed save left beside the playlist (no process has that
  // number: it is above the kernel's largest).
  std::ofstream(tmp_ / "config/velkora2/Velkora.xpl.4999999.partial") << "<?xpl version=1.0?><xpl>";
  ProgramRun player = Start({"-n", "first.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "removed at the start";

  ASSERT_EQ(Ctl({"copydata", "-setvolume 20000"}), 0);
  ASSERT_EQ(Ctl({"copydata", "-a \"" + (tmp_ / "work/second.wav") + "\""}), 0);
  ASSERT_TRUE(WaitForCount(2));
  const std::string console =
      ShowPage(window, kConsoleNavX, SettledScreenshot(window, {0, 60, 640, 260}, "kept_start"),
               "kept_console");
  ASSERT_FALSE(console.empty()) << "the console page did not come";
  // Typed keys can go astray on a busy machine: the line is harmless to give again.
  bool stored = false;
  for (int attempt = 0; attempt < 4 && !stored; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(
        RunInConsole(window,
                     ":velkora.prefs.CreateSection(\"kept\"); "
                     ":velkora.prefs.SetString(\"kept\", \"colour\", \"teal\");"));
    stored = WaitUntil(kPlayerPatienceMs / 4,
                       [&] { return StoredValue(Preferences(), "kept", "colour") == "teal"; });
  }
  EXPECT_TRUE(stored) << Preferences();
  // Nobody saves: the player writes what changed on its own, soon after the change.
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs,
                        [&] {
                          return !StoredValue(Preferences(), "default", "Volume").empty() &&
                                 KeptPlaylist().find("second.wav") != std::string::npos;
                        }))
      << Preferences() << KeptPlaylist();

  ::kill(player.pid, SIGKILL);
  ASSERT_TRUE(runs_.WaitExit(player, kPlayerPatienceMs).has_value());
  const std::string volume = StoredValue(Preferences(), "default", "Volume");
  ASSERT_FALSE(volume.empty()) << Preferences();
  EXPECT_NEAR(std::stod(volume), 20000.0 / 65535.0, 0.01) << volume;
  EXPECT_EQ(StoredValue(Preferences(), "kept", "colour"), "teal");
  const std::string kept = KeptPlaylist();
  EXPECT_NE(kept.find("first.wav"), std::string::npos) << kept;
  EXPECT_NE(kept.find("second.wav"), std::string::npos) << kept;

  // Started again without files, the list is there, and the stored volume is the player's.
  player = Start({});
  EXPECT_TRUE(WaitForCount(2)) << ReadTextFile(player.err);
  EXPECT_FALSE(PaintedMainWindow(player.pid).empty());
  Quit(player);
  EXPECT_NEAR(std::stod(StoredValue(Preferences(), "default", "Volume")), 20000.0 / 65535.0, 0.01);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A large kept list that the idle scan goes through, entry after entry: what the scan learns does
// not rewrite the file again and again, and a song a person adds meanwhile is on disk within
// moments, so that a player killed right after keeps it.
TEST_F(KeptE2eTest, ASongAddedWhileTheScanReadsALargeListOutlivesAKill) {
  constexpr int kEntries = 20'000;
  MakeSong(440, 30, "added.wav");
  SeedPreference({"Velkora", "PlaylistServer"}, "saveplaylist", "true");
  const std::string kept = tmp_ / "config/velkora2/Velkora.xpl";
  {
    std::ofstream out(kept, std::ios::binary);
    out << "<?xpl version=1.0?>\n<xpl>\n";
    // Songs that are not there: the scan finds each unreadable, one after another.
    for (int n = 0; n < kEntries; ++n)
      out << "<Entry><URL>file:///music/" << n << ".wav</URL></Entry>\n";
    out << "</xpl>\n";
  }
  ProgramRun player = Start({});
  ASSERT_TRUE(WaitForCount(kEntries)) << ReadTextFile(player.err);
  ASSERT_FALSE(PaintedMainWindow(player.pid).empty()) << ReadTextFile(player.err);
  // The file as the start leaves it: on a slow machine the list's own restore is heard after the
  // scan has begun, and the one save of the start may then hold what the scan learned so far.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  struct stat before {};
  ASSERT_EQ(::stat(kept.c_str(), &before), 0);

  // Longer than twice the longest hold of a change: the scan's findings alone write nothing.
  std::this_thread::sleep_for(std::chrono::seconds(25));
  struct stat during {};
  ASSERT_EQ(::stat(kept.c_str(), &during), 0);
  EXPECT_EQ(during.st_ino, before.st_ino) << "the list was written again for the scan alone";

  const ProgramRun add = Start({"-a", "added.wav"});
  ASSERT_TRUE(ExitedWithZero(runs_.WaitExit(add, kPlayerPatienceMs))) << ReadTextFile(add.err);
  const auto handedOver = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForCount(kEntries + 1));
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs,
                        [&] { return KeptPlaylist().find("added.wav") != std::string::npos; }));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - handedOver)
                        .count();
  RecordProperty("added_on_disk_ms", static_cast<int>(took));
  // The list's longest hold, which the scan's findings held the addition to before.
  EXPECT_LT(took, 10'000);
  ::kill(player.pid, SIGKILL);
  ASSERT_TRUE(runs_.WaitExit(player, kPlayerPatienceMs).has_value());
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});

  player = Start({});
  EXPECT_TRUE(WaitForCount(kEntries + 1)) << ReadTextFile(player.err);
  Quit(player);
}

// A kept list the player cannot read (cut off, its tags not matching, larger than the player
// reads) is set aside as Velkora.xpl.bad and the person is told; quitting
// without a change writes nothing over it, and a list made afterwards is kept in a new file.
TEST_F(KeptE2eTest, AKeptListThePlayerCannotReadIsSetAsideNotOverwritten) {
  MakeSong(440, 30, "first.wav");
  const std::string head = "<?xpl version=1.0?>\n<xpl>\n";
  struct Case {
    const char* name;
    std::string text;
    uint64_t size;  // when set: a whole list of entries, at least this large
  } cases[] = {
      {"cut off", head + "<Entry><URL>file:///a.wav</URL><Title>Hal", 0},
      {"tags that do not match", head + "<Entry><URL>file:///a.wav</Title></Entry>\n</xpl>\n", 0},
      {"too large", head, 260ull << 20},
  };
  const std::string kept = tmp_ / "config/velkora2/Velkora.xpl";
  const std::string aside = kept + ".bad";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeedPreference({"Velkora", "PlaylistServer"}, "saveplaylist", "true");
    std::filesystem::remove(kept);
    std::filesystem::remove(aside);
    {
      std::ofstream out(kept, std::ios::binary);
      out << c.text;
      // Larger than the player reads, and a list in every other way.
      for (uint64_t n = 0, written = c.text.size(); written < c.size; ++n) {
        const std::string entry = "<Entry><URL>file:///music/" + std::to_string(n) +
                                  ".wav</URL><Title>Song number " + std::to_string(n) +
                                  "</Title></Entry>\n";
        out << entry;
        written += entry.size();
      }
      if (c.size) out << "</xpl>\n";
    }
    const uint64_t size = std::filesystem::file_size(kept);

    ProgramRun player = Start({});
    const std::string window = PaintedMainWindow(player.pid);
    ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
    EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return std::filesystem::exists(aside); }));
    EXPECT_EQ(Message(kPlaylistCountMessage), std::optional<int64_t>(0));
    // The status bar says so too, though it came after the word: what it shows differs from
    // what it shows at a start without a problem (below).
    const bool pictured = &c == &cases[0];
    const std::string told =
        pictured ? SettledScreenshot(window, kStatusBar, "kept_set_aside_status") : "";
    Quit(player);
    // Told at once, before the console's disk log begins: stderr shows what the status bar and
    // the console were told.
    EXPECT_NE(ReadTextFile(player.err).find("could not be read"), std::string::npos)
        << ReadTextFile(player.err);
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(std::filesystem::file_size(aside), size);
    if (!c.size) {
      EXPECT_EQ(ReadTextFile(aside), c.text);
    }
    EXPECT_FALSE(std::filesystem::exists(kept)) << KeptPlaylist();

    // A song added now is kept in a new file, and the one set aside stays.
    player = Start({"-n", "first.wav"});
    ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
    EXPECT_TRUE(WaitUntil(kPlayerPatienceMs,
                          [&] { return KeptPlaylist().find("first.wav") != std::string::npos; }));
    Quit(player);
    EXPECT_EQ(std::filesystem::file_size(aside), size);
    player = Start({});
    EXPECT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
    if (pictured) {
      const std::string calm = PaintedMainWindow(player.pid);
      const std::string resting = SettledScreenshot(calm, kStatusBar, "kept_calm_status");
      ASSERT_FALSE(told.empty() || resting.empty());
      EXPECT_FALSE(AreasAlike(told, resting, kStatusBar)) << "the status bar did not say it";
    }
    Quit(player);
    std::filesystem::remove(aside);
  }
}

// A small file system of the test's own over the player's configuration folder.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, const char* size) : folder_(folder) {
    ::mkdir(folder.c_str(), 0700);
    const std::string options = std::string("size=") + size + ",mode=0700";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  // Takes every free byte in a file of its own; false when the disk was not filled.
  bool Fill() {
    std::ofstream filler(folder_ + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 1 << 20 && filler.write(block.data(), block.size()); ++i) {
    }
    filler.close();
    // What a block did not take, one byte at a time.
    std::ofstream tail(folder_ + "/filler.tail", std::ios::binary);
    for (int i = 0; i < 8192 && tail.put('x') && tail.flush(); ++i) {
    }
    return !tail.good() || !filler.good();
  }
  void Free() {
    std::filesystem::remove(folder_ + "/filler");
    std::filesystem::remove(folder_ + "/filler.tail");
  }

 private:
  const std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

// With the disk full, a change to the kept list cannot be saved: the console says so, the
// last saved file stays whole, and the next start reads it.
TEST_F(KeptE2eTest, ASaveTheFullDiskRefusesIsToldAndTheLastFileStaysWhole) {
  MakeSong(440, 30, "first.wav");
  MakeSong(660, 30, "second.wav");
  SmallDisk disk(tmp_ / "config/velkora2", "1m");
  ASSERT_TRUE(disk.mounted()) << "a small file system is needed for a full disk: " << disk.error();
  SeedPreference({"Velkora", "PlaylistServer"}, "saveplaylist", "true");
  ProgramRun player = Start({"-n", "first.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs,
                        [&] { return KeptPlaylist().find("first.wav") != std::string::npos; }));
  const std::string saved = KeptPlaylist();
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));

  ASSERT_TRUE(disk.Fill()) << "the disk did not fill";
  ASSERT_EQ(Ctl({"copydata", "-a \"" + (tmp_ / "work/second.wav") + "\""}), 0);
  ASSERT_TRUE(WaitForCount(2));
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return ConsoleLogHas("could not be kept") && ConsoleLogHas("No space left on device");
  })) << ReadTextFile(ConsoleLogPath());
  Quit(player);
  EXPECT_EQ(KeptPlaylist(), saved);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});

  disk.Free();
  player = Start({});
  EXPECT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  Quit(player);
}

// With the disk full, a setting changed with the mouse (the volume, clicked on the play bar)
// cannot be saved: the status bar tells it once, naming the file and the cause, and the console
// keeps what it showed; the settings file stays as it was, whole. Once there is room again, the
// next change is saved, and that is told too.
TEST_F(KeptE2eTest, ASettingsSaveTheFullDiskRefusesIsToldAndSoIsTheSaveAfterIt) {
  SmallDisk disk(tmp_ / "config/velkora2", "1m");
  ASSERT_TRUE(disk.mounted()) << "a small file system is needed for a full disk: " << disk.error();
  SeedPreference({"kept"}, "colour", "teal");
  ProgramRun player = Start({});
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  // What the start changed is saved within moments: the file as it then stands, unchanged
  // for a while.
  std::string saved;
  int alike = 0;
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    const std::string now = Preferences();
    alike = now == saved ? alike + 1 : 0;
    saved = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(kToolPollMs));
    return alike >= 8;
  }));
  ASSERT_EQ(StoredValue(saved, "kept", "colour"), "teal") << saved;

  // The volume bar on the play bar, clicked at three places along it.
  constexpr int32_t kVolumeY = 404;
  const std::string told = "The settings could not be saved in " + PreferencesPath() + " (";
  ASSERT_TRUE(disk.Fill()) << "the disk did not fill";
  ASSERT_TRUE(ClickAt(window, 500, kVolumeY));
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return ConsoleLogHasLine(told + "No space left on device)");
  })) << ReadTextFile(ConsoleLogPath());
  ASSERT_TRUE(ClickAt(window, 560, kVolumeY));
  EXPECT_EQ(Preferences(), saved);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});

  disk.Free();
  ASSERT_TRUE(ClickAt(window, 600, kVolumeY));
  const std::string again = "The settings are saved in " + PreferencesPath() + " again.";
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return ConsoleLogHasLine(again); }))
      << ReadTextFile(ConsoleLogPath());
  const std::string now = Preferences();
  EXPECT_NE(StoredValue(now, "default", "Volume"), StoredValue(saved, "default", "Volume")) << now;
  EXPECT_EQ(StoredValue(now, "kept", "colour"), "teal") << now;
  // Told once each, not at each change.
  const std::string log = ReadTextFile(ConsoleLogPath());
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count(told), 1u) << log;
  EXPECT_EQ(count(again), 1u) << log;
  Quit(player);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// The first song of a start cannot be played: playback stops (the next song does not start on
// its own), and the console names the song that failed.
TEST_F(KeptE2eTest, AFirstSongThatCannotBePlayedIsNamedAndPlaybackStops) {
  {
    std::ofstream bad(tmp_ / "work/bad.mp3", std::ios::binary);
    for (int i = 0; i < 4096; ++i)
      bad << "no sound in here ";
  }
  MakeSong(440, 30, "good.wav");
  ProgramRun player = Start({"-n", "bad.mp3", "good.wav"});
  ASSERT_TRUE(WaitForCount(2)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  ASSERT_EQ(Ctl({"copydata", "-play"}), 0);
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return ConsoleLogHas("Playback failed"); }))
      << ReadTextFile(ConsoleLogPath());
  const std::string named = ": " + (tmp_ / "work/bad.mp3");
  EXPECT_TRUE(ConsoleLogHas(named)) << named << " not in\n" << ReadTextFile(ConsoleLogPath());
  EXPECT_EQ(Message(kPlayerStateMessage), kStopped);
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
