// The general settings panes in the running player's settings window, used with the mouse: each
// opens through the settings menu (settings > preferences > the pane), its control is changed,
// and the change takes effect, is stored and is shown again after a restart.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/launcher/e2e/spare_key.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace general_settings {

// The display's fill area of the default interface's 640 x 460 main window.
constexpr WindowBox kFillArea{0, 60, 640, 260};
constexpr int32_t kSettingsButtonX = 320;
constexpr int32_t kNavigationY = 40;
// The settings menu: its first item opens the tree's top level, whose first row is
// "preferences"; a pane's row in the preferences submenu is 20 pixels per place below it.
constexpr int32_t kMenuX = 40, kMenuY = 75;
constexpr int32_t kPreferencesX = 55, kPreferencesY = 95;
constexpr int32_t kSubmenuX = 140;
constexpr int32_t kRowHeight = 20;

// The places of the panes in the preferences submenu.
constexpr int kPlaylistPane = 1;
constexpr int kFileTypesPane = 3;
constexpr int kNetworkPane = 4;
constexpr int kAudioPane = 6;
// A pane's first check box, and where its mark is drawn.
constexpr int32_t kFirstBoxX = 32, kFirstBoxY = 168;
constexpr WindowBox kFirstBoxArea{22, 158, 20, 20};

// The "Keep the playlist" check box of the playlist pane, and the area its mark is drawn in.
constexpr int32_t kKeepX = 32, kKeepY = 168;
constexpr WindowBox kKeepArea{22, 158, 20, 20};

// The audio pane's method picker, its third item ("Crossfade") in the list it opens, and the
// transition time bar.
constexpr int32_t kMethodX = 400, kMethodY = 169;
constexpr int32_t kCrossfadeY = 228;
constexpr int32_t kTransitionY = 203;
constexpr WindowBox kMethodArea{180, 158, 440, 56};

// The network pane's proxy address field, and the area its text is drawn in.
constexpr int32_t kProxyFieldX = 300, kProxyFieldY = 197;
constexpr WindowBox kProxyFieldArea{180, 187, 440, 20};

bool MoveTo(const WindowBox& box, int32_t x, int32_t y) {
  return RunTool(
      {"xdotool", "mousemove", "--sync", std::to_string(box.x + x), std::to_string(box.y + y)});
}

class GeneralSettingsE2eTest : public PlayerE2eTest {
 protected:
  // The pane at `place` of the preferences submenu, settled; its picture's path, or empty.
  // Submenus open while the pointer rests on their item.
  std::string OpenPane(const std::string& window, int place, const std::string& tag) {
    const std::optional<WindowBox> box = Geometry(window);
    const std::string start = SettledScreenshot(window, kFillArea, tag + "_start");
    if (!box || start.empty() || !ClickAt(window, kSettingsButtonX, kNavigationY)) return "";
    const std::string settings = SettledScreenshot(
        window, kFillArea, tag + "_settings",
        [&](const std::string& now) { return !AreasAlike(start, now, kFillArea); });
    if (settings.empty() || !ClickAt(window, kMenuX, kMenuY)) return "";
    if (SettledScreenshot(window, kFillArea, tag + "_menu").empty()) return "";
    const int32_t rowY = kPreferencesY + place * kRowHeight;
    const std::pair<int32_t, int32_t> rests[] = {
        {kPreferencesX, kPreferencesY}, {kSubmenuX - 40, kPreferencesY}, {kSubmenuX, rowY}};
    int number = 0;
    for (const auto& [x, y] : rests) {
      if (!MoveTo(*box, x, y)) return "";
      if (SettledScreenshot(window, kFillArea, tag + "_menu" + std::to_string(number++)).empty())
        return "";
    }
    if (!RunTool({"xdotool", "click", "1"})) return "";
    // Away from the controls, so that none shows its hover look.
    MoveTo(*box, 5, 300);
    return SettledScreenshot(window, kFillArea, tag + "_pane");
  }

  // The player started with `args`, its main window painted; a fatal failure when it does not.
  void StartShown(const std::vector<std::string>& args, ProgramRun* player, std::string* window) {
    *player = Start(args);
    *window = PaintedMainWindow(player->pid);
    ASSERT_FALSE(window->empty()) << ReadTextFile(player->err);
  }
};

// Checked, the playlist of one run is the playlist of the next run started without files; the
// box shows the choice again; unchecked, the next run starts empty.
TEST_F(GeneralSettingsE2eTest, KeepThePlaylistKeepsItAcrossARestartWhileChecked) {
  MakeSong(440, 2, "first.wav");
  MakeSong(660, 2, "second.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartShown({"first.wav", "second.wav"}, &player, &window));
  ASSERT_TRUE(WaitForCount(2)) << ReadTextFile(player.err);
  const std::string opened = OpenPane(window, kPlaylistPane, "keep");
  ASSERT_FALSE(opened.empty()) << "the pane did not open";
  ASSERT_TRUE(ClickAt(window, kKeepX, kKeepY));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  MoveTo(*box, 5, 300);
  const std::string checked = SettledScreenshot(window, kFillArea, "keep_checked");
  ASSERT_FALSE(checked.empty());
  EXPECT_FALSE(AreasAlike(opened, checked, kKeepArea)) << "the box did not change";
  Quit(player);
  EXPECT_EQ(StoredValue(ReadTextFile(PreferencesPath()), "PlaylistServer", "saveplaylist"), "true");
  const std::string kept = ReadTextFile(tmp_ / "config/velkora2/Velkora.xpl");
  EXPECT_NE(kept.find("first.wav"), std::string::npos) << kept;
  EXPECT_NE(kept.find("second.wav"), std::string::npos) << kept;

  // Started again without files, the songs are there and the box is checked.
  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  EXPECT_TRUE(WaitForCount(2)) << ReadTextFile(player.err);
  const std::string reopened = OpenPane(window, kPlaylistPane, "keep_again");
  ASSERT_FALSE(reopened.empty());
  EXPECT_TRUE(AreasAlike(checked, reopened, kKeepArea)) << checked << " " << reopened;
  // Unchecked, the playlist is not kept.
  ASSERT_TRUE(ClickAt(window, kKeepX, kKeepY));
  MoveTo(*box, 5, 300);
  const std::string unchecked = SettledScreenshot(window, kFillArea, "keep_unchecked");
  EXPECT_TRUE(AreasAlike(opened, unchecked, kKeepArea)) << opened << " " << unchecked;
  Quit(player);
  EXPECT_EQ(StoredValue(ReadTextFile(PreferencesPath()), "PlaylistServer", "saveplaylist"),
            "false");
  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  EXPECT_EQ(Message(kPlaylistCountMessage), 0);
  Quit(player);
  EXPECT_EQ(ReadTextFile(player.err).find("error"), std::string::npos) << ReadTextFile(player.err);
}

// Checking the box keeps the list shown from that moment, not only from its next change: a player
// killed outright right after starts again with it. And when the list was replaced while the box
// was unchecked, checking it again keeps the new list, not the one kept before.
TEST_F(GeneralSettingsE2eTest, CheckingKeepThePlaylistKeepsTheListShownAtOnce) {
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) {
    twelve.push_back("song" + std::to_string(100 + i) + ".wav");
    MakeSong(300 + 20 * i, 1, twelve.back());
  }
  std::vector<std::string> five;
  std::ofstream pls(tmp_ / "work/five.pls");
  pls << "[playlist]\nNumberOfEntries=5\n";
  for (int i = 1; i <= 5; ++i) {
    five.push_back("other" + std::to_string(i) + ".wav");
    MakeSong(700 + 20 * i, 1, five.back());
    pls << "File" << i << "=" << (tmp_ / "work") << "/" << five.back() << "\n";
  }
  pls << "Version=2\n";
  pls.close();
  const std::string keptPath = tmp_ / "config/velkora2/Velkora.xpl";
  // The kept file holds every one of `names` and nothing of `others`.
  const auto keeps = [&](const std::vector<std::string>& names,
                         const std::vector<std::string>& others) {
    const std::string kept = ReadTextFile(keptPath);
    for (const std::string& name : names)
      if (kept.find(name) == std::string::npos) return false;
    for (const std::string& name : others)
      if (kept.find(name) != std::string::npos) return false;
    return true;
  };
  const auto keepingIs = [&](const char* value) {
    return WaitUntil(kPlayerPatienceMs, [&] {
      return StoredValue(ReadTextFile(PreferencesPath()), "PlaylistServer", "saveplaylist") ==
             value;
    });
  };
  const auto killAndRestart = [&](ProgramRun* player, std::string* window) {
    ::kill(player->pid, SIGKILL);
    ASSERT_TRUE(runs_.WaitExit(*player, kPlayerPatienceMs).has_value());
    ASSERT_NO_FATAL_FAILURE(StartShown({}, player, window));
  };
  // Clicks the box and waits until it shows the change; the picture after the click.
  const auto clickKeep = [&](const std::string& window, const std::string& before,
                             const std::string& tag) {
    const std::optional<WindowBox> box = Geometry(window);
    if (!box || !ClickAt(window, kKeepX, kKeepY)) return std::string();
    MoveTo(*box, 5, 300);
    return SettledScreenshot(window, kFillArea, tag, [&](const std::string& now) {
      return !AreasAlike(before, now, kKeepArea);
    });
  };

  ProgramRun player;
  std::string window;
  std::vector<std::string> args{"-n"};
  args.insert(args.end(), twelve.begin(), twelve.end());
  ASSERT_NO_FATAL_FAILURE(StartShown(args, &player, &window));
  ASSERT_TRUE(WaitForCount(12)) << ReadTextFile(player.err);
  const std::string opened = OpenPane(window, kPlaylistPane, "keep_now");
  ASSERT_FALSE(opened.empty()) << "the pane did not open";
  ASSERT_FALSE(clickKeep(window, opened, "keep_now_checked").empty()) << "the box did not change";
  ASSERT_TRUE(keepingIs("true"));
  // The list as it stands is kept, with no change of it after the box was checked.
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return keeps(twelve, {}); }))
      << ReadTextFile(keptPath);
  ASSERT_NO_FATAL_FAILURE(killAndRestart(&player, &window));
  EXPECT_TRUE(WaitForCount(12)) << ReadTextFile(player.err);

  // Unchecked, the list replaced by a playlist file, checked again: the new list is kept.
  const std::string reopened = OpenPane(window, kPlaylistPane, "keep_again");
  ASSERT_FALSE(reopened.empty()) << "the pane did not open";
  const std::string unchecked = clickKeep(window, reopened, "keep_again_unchecked");
  ASSERT_FALSE(unchecked.empty()) << "the box did not change";
  ASSERT_TRUE(keepingIs("false"));
  const ProgramRun replace = Start({"-r", "-n", "five.pls"});
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(replace, kPlayerPatienceMs)))
      << ReadTextFile(replace.err);
  ASSERT_TRUE(WaitForCount(5)) << ReadTextFile(player.err);
  EXPECT_TRUE(keeps(twelve, five)) << "written while unchecked: " << ReadTextFile(keptPath);
  ASSERT_FALSE(clickKeep(window, unchecked, "keep_again_checked").empty())
      << "the box did not change";
  ASSERT_TRUE(keepingIs("true"));
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return keeps(five, twelve); }))
      << ReadTextFile(keptPath);
  ASSERT_NO_FATAL_FAILURE(killAndRestart(&player, &window));
  EXPECT_TRUE(WaitForCount(5)) << ReadTextFile(player.err);
  Quit(player);
  EXPECT_TRUE(keeps(five, twelve)) << ReadTextFile(keptPath);
}

// The method chosen in the audio pane and the time dragged on its bar are the player's at once:
// it stores them when it ends, and the next run shows them again.
TEST_F(GeneralSettingsE2eTest, ThePlaybackMethodAndItsTimeChosenInThePaneAreThePlayersAndStay) {
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  const std::string opened = OpenPane(window, kAudioPane, "method");
  ASSERT_FALSE(opened.empty()) << "the pane did not open";
  ASSERT_TRUE(ClickAt(window, kMethodX, kMethodY));
  const std::string picker = SettledScreenshot(window, kFillArea, "method_picker");
  ASSERT_FALSE(picker.empty());
  ASSERT_TRUE(ClickAt(window, kMethodX, kCrossfadeY));
  // The bar takes a drag once the pane shows the method chosen, as a person would see it first.
  const std::string chosen =
      SettledScreenshot(window, kFillArea, "method_chosen", [&](const std::string& shot) {
        return !AreasAlike(opened, shot, kMethodArea) && !AreasAlike(picker, shot, kMethodArea);
      });
  ASSERT_FALSE(chosen.empty()) << "the method chosen did not show";
  // The bar dragged past its far end stands at its longest time.
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(box->x + 300),
                       std::to_string(box->y + kTransitionY), "mousedown", "1", "mousemove",
                       "--sync", std::to_string(box->x + 630),
                       std::to_string(box->y + kTransitionY), "mouseup", "1"}));
  MoveTo(*box, 5, 300);
  const std::string changed = SettledScreenshot(window, kFillArea, "method_changed");
  ASSERT_FALSE(changed.empty());
  EXPECT_FALSE(AreasAlike(opened, changed, kMethodArea)) << "the pane did not change";
  Quit(player);
  const std::string stored = ReadTextFile(PreferencesPath());
  EXPECT_EQ(StoredValue(stored, "default", "PlaybackMethod"), "Crossfade") << stored;
  EXPECT_EQ(StoredValue(stored, "default", "CrossfadeTransitionTime").substr(0, 2), "10") << stored;

  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  const std::string reopened = OpenPane(window, kAudioPane, "method_again");
  ASSERT_FALSE(reopened.empty());
  EXPECT_TRUE(AreasAlike(changed, reopened, kMethodArea)) << changed << " " << reopened;
  Quit(player);
  EXPECT_EQ(ReadTextFile(player.err).find("error"), std::string::npos) << ReadTextFile(player.err);
}

// A type checked in the file types pane is the program's on the desktop at once, shows checked
// in the next run, and unchecked goes back.
TEST_F(GeneralSettingsE2eTest, AFileTypeCheckedInThePaneOpensWithThePlayerUntilUnchecked) {
  const std::string defaults = tmp_ / "config/mimeapps.list";
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  const std::string opened = OpenPane(window, kFileTypesPane, "types");
  ASSERT_FALSE(opened.empty()) << "the pane did not open";
  ASSERT_TRUE(ClickAt(window, kFirstBoxX, kFirstBoxY));
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return ReadTextFile(defaults).find("audio/mpeg=velkora2.desktop") != std::string::npos;
  })) << ReadTextFile(defaults);
  MoveTo(*box, 5, 300);
  const std::string checked = SettledScreenshot(window, kFillArea, "types_checked");
  ASSERT_FALSE(checked.empty());
  EXPECT_FALSE(AreasAlike(opened, checked, kFirstBoxArea)) << "the box did not change";
  Quit(player);

  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  const std::string reopened = OpenPane(window, kFileTypesPane, "types_again");
  ASSERT_FALSE(reopened.empty());
  EXPECT_TRUE(AreasAlike(checked, reopened, kFirstBoxArea)) << checked << " " << reopened;
  ASSERT_TRUE(ClickAt(window, kFirstBoxX, kFirstBoxY));
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return ReadTextFile(defaults).find("audio/mpeg=velkora2.desktop") == std::string::npos;
  })) << ReadTextFile(defaults);
  Quit(player);
}

// "Connect through a proxy server" checked in the network pane is stored, and the next run shows
// it checked.
TEST_F(GeneralSettingsE2eTest, UsingAProxyCheckedInThePaneIsStoredAndShownAgain) {
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  const std::string opened = OpenPane(window, kNetworkPane, "proxy");
  ASSERT_FALSE(opened.empty()) << "the pane did not open";
  ASSERT_TRUE(ClickAt(window, kFirstBoxX, kFirstBoxY));
  MoveTo(*box, 5, 300);
  const std::string changed = SettledScreenshot(window, kFillArea, "proxy_changed");
  ASSERT_FALSE(changed.empty());
  EXPECT_FALSE(AreasAlike(opened, changed, kFirstBoxArea)) << "the box did not change";
  Quit(player);
  const std::string stored = ReadTextFile(PreferencesPath());
  EXPECT_EQ(StoredValue(stored, "proxy", "enabled"), "true") << stored;

  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  const std::string reopened = OpenPane(window, kNetworkPane, "proxy_again");
  ASSERT_FALSE(reopened.empty());
  EXPECT_TRUE(AreasAlike(changed, reopened, kFirstBoxArea)) << changed << " " << reopened;
  Quit(player);
  EXPECT_EQ(ReadTextFile(player.err).find("error"), std::string::npos) << ReadTextFile(player.err);
}

// An address typed into the network pane's proxy field (a letter beyond ASCII, and Backspace
// taking a slip back) is stored by Enter, and the next run shows it in the field.
TEST_F(GeneralSettingsE2eTest, AnAddressTypedIntoTheProxyFieldIsStoredByEnterAndShownAgain) {
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  const std::string opened = OpenPane(window, kNetworkPane, "address");
  ASSERT_FALSE(opened.empty()) << "the pane did not open";
  ASSERT_TRUE(PutLetterOnASpareKey(display_.Name(), "adiaeresis"));
  ASSERT_TRUE(ClickAt(window, kProxyFieldX, kProxyFieldY));
  ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "30", "proxy.exämple.org:31289"}));
  ASSERT_TRUE(RunTool({"xdotool", "key", "BackSpace", "Return"}));
  MoveTo(*box, 5, 300);
  // The caret blinks: no picture of the field stands still.
  const std::string typed = Screenshot(window, "address_typed");
  EXPECT_FALSE(AreasAlike(opened, typed, kProxyFieldArea)) << "nothing shows in the field";
  Quit(player);
  const std::string stored = ReadTextFile(PreferencesPath());
  EXPECT_EQ(StoredValue(stored, "proxy", "URL"), "proxy.exämple.org:3128") << stored;

  ASSERT_NO_FATAL_FAILURE(StartShown({}, &player, &window));
  const std::string reopened = OpenPane(window, kNetworkPane, "address_again");
  ASSERT_FALSE(reopened.empty());
  EXPECT_FALSE(AreasAlike(opened, reopened, kProxyFieldArea)) << "the field shows no address";
  Quit(player);
  EXPECT_EQ(ReadTextFile(player.err).find("error"), std::string::npos) << ReadTextFile(player.err);
}

}  // namespace general_settings
}  // namespace vk2::test
