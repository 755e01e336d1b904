// The player bridge's pure parts: the remote-host switch, and what each player event shows on
// the status interface.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/bridge/player_status.h"
#include "gui/bridge/remote_option.h"
#include "gui/status_bar/status_line.h"
#include "platform/fake_clock.h"
#include "tests/gui/support/state_player.h"

namespace vk2::gui {
namespace {

// Builds a token array from UTF-16 literals, keeping their order.
TArray<TString> Tokens(std::initializer_list<const char16_t*> texts) {
  TArray<TString> tokens;
  for (const char16_t* text : texts)
    tokens.Append(TString(text));
  return tokens;
}

constexpr uint32_t kLoopback = 0x7F000001;

// Each case gives a token list and the result, address and port ReadRemoteOption must leave. The
// port is read with a base prefix, so 0x1F90 gives 8080, and a port with no digits ("abc") gives 0
// while the host still resolves.
TEST(RemoteOptionTest, HostAndPortAreReadFromEveryRemoteToken) {
  struct Case {
    std::vector<const char16_t*> tokens;
    RemoteOptionResult result;
    uint32_t address;
    uint32_t port;
  };
  // Only the "-r" form with a host attached counts. "/r" gives kNone, and a bare "-r" or longer
  // switches such as -repeat, -removecursong and -resume are never read as a host.
  const Case cases[] = {
      {{u"velkora2", u"-rlocalhost:0x1F90"}, RemoteOptionResult::kResolved, kLoopback, 8080},
      {{u"velkora2", u"-r127.0.0.1:8000"}, RemoteOptionResult::kResolved, kLoopback, 8000},
      {{u"velkora2", u"-r127.0.0.1:abc"}, RemoteOptionResult::kResolved, kLoopback, 0},
      // An empty port keeps the one an earlier token set.
      {{u"velkora2", u"-r127.0.0.2:99", u"-r127.0.0.1:"},
       RemoteOptionResult::kResolved,
       kLoopback,
       99},
      // The later host wins.
      {{u"velkora2", u"-r127.0.0.2", u"-r10.1.2.3"}, RemoteOptionResult::kResolved, 0x0A010203, 0},
      {{u"velkora2", u"/r127.0.0.1"}, RemoteOptionResult::kNone, 0, 0},
      // Command switches that begin with "r" are no hosts: the start keeps its media core.
      {{u"velkora2", u"-r", u"-repeat", u"all", u"-removecursong", u"-resume"},
       RemoteOptionResult::kNone,
       0,
       0},
  };
  for (const Case& c : cases) {
    TArray<TString> tokens;
    for (const char16_t* text : c.tokens)
      tokens.Append(TString(text));
    RemoteHost host;
    // The last token labels failures, since it decides every case.
    SCOPED_TRACE(Utf8(tokens[tokens.Count() - 1]).c_str());
    EXPECT_EQ(ReadRemoteOption(tokens, &host), c.result);
    EXPECT_EQ(host.address, c.address);
    EXPECT_EQ(host.port, c.port);
    // set is true exactly when the result is kResolved, so a kNone case leaves an unset host with
    // zero address and port.
    EXPECT_EQ(host.set, c.result == RemoteOptionResult::kResolved);
  }
}

// A host the resolver cannot find gives kUnresolvable and leaves set false. The .invalid top-level
// name is reserved, so the lookup cannot succeed.
TEST(RemoteOptionTest, AnUnresolvableHostStopsTheReading) {
  RemoteHost host;
  EXPECT_EQ(ReadRemoteOption(Tokens({u"velkora2", u"-rno host.invalid"}), &host),
            RemoteOptionResult::kUnresolvable);
  EXPECT_FALSE(host.set);
}

// Positions below an hour show as padded mm:ss, and from 3600 up as h:mm:ss. Fractions are
// dropped, so 3599.9 stays 59:59 instead of rounding up to an hour. VolumeText truncates too, so
// 0.555 shows 55%. RepeatText gives off for 0 and one for 2, and any other value, such as 7, gives
// all.
TEST(PlayerStatusTest, PositionsVolumesAndRepeatModesAreWrittenOut) {
  EXPECT_EQ(PositionText(3600).view(), u"1:00:00");
  EXPECT_EQ(PositionText(3599.9).view(), u"59:59");
  EXPECT_EQ(PositionText(65).view(), u"01:05");
  EXPECT_EQ(PositionText(36125).view(), u"10:02:05");
  EXPECT_EQ(VolumeText(0.555).view(), u"(55%)");
  EXPECT_EQ(VolumeText(1.0).view(), u"(100%)");
  EXPECT_EQ(RepeatText(0).view(), u"Repeat off");
  EXPECT_EQ(RepeatText(1).view(), u"Repeat all");
  EXPECT_EQ(RepeatText(2).view(), u"Repeat one");
  EXPECT_EQ(RepeatText(7).view(), u"Repeat all");
}

// One StatusRecord with its strings copied out, so vectors of records compare with == and print on
// failure. The defaulted == compares all five fields, the fraction exactly.
struct Shown {
  uint32_t kind;
  uint32_t subKind;
  std::u16string name;
  std::u16string text;
  double fraction;
  bool operator==(const Shown&) const = default;
};

// Runs StatusForEvent for one event code with a fixed version text and the given display string,
// and keeps every record it returns in order. failureStanding tells it that a failure is the
// resting line now.
std::vector<Shown> Show(int32_t code, MPlayer* player, const TString& text = TString(),
                        const TString& display = TString(), bool failureStanding = false) {
  PlayerEventTexts texts;
  texts.failureStanding = failureStanding;
  // This is the text a stop leaves as the resting line (subKind 0) when no failure stands.
  texts.versionText = [] { return TString(u"Velkora 2 1.0 (today)"); };
  texts.displayString = [display] { return display; };
  std::vector<Shown> shown;
  for (const StatusRecord& r : StatusForEvent(code, text, player, texts)) {
    shown.push_back({r.kind, r.subKind, std::u16string(r.name.view()),
                     std::u16string(r.text.view()), r.fraction});
  }
  return shown;
}

// In these records subKind 0 is the resting line, 3 comes only with a failure, and kind 2 carries
// a name and a fraction.
TEST(PlayerStatusTest, EachEventShowsItsTexts) {
  RefPtr<test::StatePlayer> player(new test::StatePlayer);
  using V = std::vector<Shown>;
  EXPECT_EQ(Show(kPlayerPlaying, player.Get()), (V{{1, 1, u"", u"Playing", 0}}));
  // A failure without an item to name; it stays as the resting line.
  EXPECT_EQ(Show(kPlayerPlayFailed, player.Get(), u"no decoder"),
            (V{{1, 3, u"", u"Playback failed: no decoder", 0},
               {1, 0, u"", u"Playback failed: no decoder", 0}}));
  EXPECT_EQ(Show(kPlayerStopping, player.Get()),
            (V{{1, 1, u"", u"Playback stopped", 0}, {1, 0, u"", u"Velkora 2 1.0 (today)", 0}}));
  EXPECT_EQ(Show(kPlayerPausing, player.Get()), (V{{1, 1, u"", u"Playback paused", 0}}));
  EXPECT_EQ(Show(kPlayerSeeked, player.Get()), (V{{1, 1, u"", u"Seeked", 0}}));
  EXPECT_EQ(Show(kPlayerSongStarted, player.Get(), {}, u"Artist - Title"),
            (V{{1, 0, u"", u"Artist - Title", 0}}));
  // With an empty display string a song start falls back to "Now playing...".
  EXPECT_EQ(Show(kPlayerSongStarted, player.Get()), (V{{1, 0, u"", u"Now playing...", 0}}));
  player->volume = 0.555;
  // The record's fraction is the player's volume as it is, while the text is truncated.
  EXPECT_EQ(Show(kPlayerVolumeChanged, player.Get()), (V{{2, 1, u"Volume", u"(55%)", 0.555}}));
  player->shuffle = 1;
  EXPECT_EQ(Show(kPlayerShuffleChanged, player.Get()), (V{{1, 1, u"", u"Shuffle play: on", 0}}));
  player->repeat = kRepeatOne;
  EXPECT_EQ(Show(kPlayerRepeatChanged, player.Get()), (V{{1, 1, u"", u"Repeat one", 0}}));
  // The resting line, so that it stands while the connection is being made.
  EXPECT_EQ(Show(kPlayerConnecting, player.Get(), u"http://radio.example/live"),
            (V{{1, 0, u"", u"Connecting to http://radio.example/live...", 0}}));
  // Seek failures, current-id changes, an unknown code such as 13 and a negative code produce no
  // records at all.
  for (int32_t quiet : {int32_t{kPlayerSeekFailed}, int32_t{kPlayerCurrentIdChanged}, 13, -1}) {
    EXPECT_TRUE(Show(quiet, player.Get()).empty()) << quiet;
  }
}

// With a song to name, playing names it and stands as the resting line, and a pause leaves a
// resting line that says the song is paused.
TEST(PlayerStatusTest, PlayingAndPausingNameTheSongAndSayWhatIsTrueNow) {
  RefPtr<test::StatePlayer> player(new test::StatePlayer);
  PlayerEventTexts texts;
  texts.versionText = [] { return TString(u"Velkora 2 1.0 (today)"); };
  texts.displayString = [] { return TString(u"Playing: Title"); };
  texts.songTitle = [] { return TString(u"Title"); };
  // Keeps only the subKind and text of each record, which is all these cases differ in.
  const auto shown = [&](int32_t code) {
    std::vector<std::pair<uint32_t, std::u16string>> out;
    for (const StatusRecord& r : StatusForEvent(code, {}, player.Get(), texts))
      out.emplace_back(r.subKind, std::u16string(r.text.view()));
    return out;
  };
  using V = std::vector<std::pair<uint32_t, std::u16string>>;
  // With a display string, playing shows it and also makes it the resting line. Pausing shows the
  // plain paused text but rests on "Paused:" with the song title.
  EXPECT_EQ(shown(kPlayerPlaying), (V{{1, u"Playing: Title"}, {0, u"Playing: Title"}}));
  EXPECT_EQ(shown(kPlayerPausing), (V{{1, u"Playback paused"}, {0, u"Paused: Title"}}));
  // Without a song, the plain texts.
  texts.displayString = [] { return TString(); };
  texts.songTitle = [] { return TString(); };
  EXPECT_EQ(shown(kPlayerPlaying), (V{{1, u"Playing"}}));
  EXPECT_EQ(shown(kPlayerPausing), (V{{1, u"Playback paused"}}));
  // With a song but no display text yet (the script engine not answering while the program
  // starts), the player's item names it: its title, else its file's name.
  player->currentId = 5;
  player->item.SetUrl(u"file:///music/first song.wav");
  EXPECT_EQ(shown(kPlayerPlaying),
            (V{{1, u"Playing: first song.wav"}, {0, u"Playing: first song.wav"}}));
  player->item.SetTitle(u"The Title");
  // Once the item has a title, the title is used instead of the file name.
  EXPECT_EQ(shown(kPlayerPlaying), (V{{1, u"Playing: The Title"}, {0, u"Playing: The Title"}}));
  EXPECT_EQ(shown(kPlayerPausing), (V{{1, u"Playback paused"}, {0, u"Paused: The Title"}}));
}

// A failure names what failed (a file by its path, a stream by its URL), and the stop that
// follows it leaves it as the resting line instead of the version text.
TEST(PlayerStatusTest, AFailureNamesItsItemAndTheStopAfterItLeavesItStanding) {
  RefPtr<test::StatePlayer> player(new test::StatePlayer);
  using V = std::vector<Shown>;
  const struct {
    const char16_t* url;
    const char16_t* message;
  } cases[] = {
      {u"file:///music/bad song.mp3",
       u"Playback failed: audio system refused to load this file: /music/bad song.mp3"},
      {u"FILE:///m/x.ogg", u"Playback failed: audio system refused to load this file: /m/x.ogg"},
      {u"http://radio.example/live",
       u"Playback failed: audio system refused to load this file: http://radio.example/live"},
  };
  for (const auto& c : cases) {
    // Reset each round so that a title left by an earlier case cannot name this item.
    player->item = ItemInfo();
    player->item.SetUrl(c.url);
    EXPECT_EQ(Show(kPlayerPlayFailed, player.Get(), u"audio system refused to load this file"),
              (V{{1, 3, u"", c.message, 0}, {1, 0, u"", c.message, 0}}));
  }
  // While a failure stands, the stop adds no resting record, so the version text cannot replace
  // the failure.
  EXPECT_EQ(Show(kPlayerStopping, player.Get(), {}, {}, true),
            (V{{1, 1, u"", u"Playback stopped", 0}}));
}

// On the status bar: the failure stays after its three seconds on top, until the next status.
TEST(PlayerStatusTest, TheStatusBarKeepsAFailureUntilTheNextResting) {
  RefPtr<test::StatePlayer> player(new test::StatePlayer);
  player->item.SetUrl(u"file:///music/bad.mp3");
  // The status line runs on a fake clock starting at 1000, so expiry is driven only by Advance.
  FakeClock clock(1000);
  StatusLine line(clock, {});
  auto post = [&](int32_t code, bool standing) {
    PlayerEventTexts texts;
    texts.versionText = [] { return TString(u"Velkora 2 1.0 (today)"); };
    texts.displayString = [] { return TString(u"Artist - Title"); };
    texts.failureStanding = standing;
    for (const StatusRecord& r : StatusForEvent(code, u"decoding error", player.Get(), texts))
      line.OnStatus(r);
  };
  post(kPlayerSongStarted, false);
  post(kPlayerPlayFailed, false);
  // A song start sets a resting line, the failure replaces it, and the stop that follows, told a
  // failure stands, leaves the failure shown.
  post(kPlayerStopping, true);
  const std::u16string failure = u"Playback failed: decoding error: /music/bad.mp3";
  EXPECT_EQ(line.Shown().text.view(), failure);
  // Moving past kShowMs lets the top entry expire; Tick then drops to level 0, where the resting
  // line shows.
  clock.Advance(StatusLine::kShowMs + 1000);
  line.Tick();
  EXPECT_EQ(line.Level(), 0u);
  EXPECT_EQ(line.Shown().text.view(), failure) << "the version text does not replace it";
  // The next resting record, from a song start, replaces the failure.
  post(kPlayerSongStarted, true);
  EXPECT_EQ(line.Shown().text.view(), u"Artist - Title");
}

TEST(PlayerStatusTest, SeekingShowsAValueOnlyForItemsOfKnownLength) {
  RefPtr<test::StatePlayer> player(new test::StatePlayer);
  using V = std::vector<Shown>;
  player->time = 30;
  player->item.SetDuration(120, 2);
  // With a known length the seek shows a value: the fraction is time over duration, 30 / 120 =
  // 0.25.
  EXPECT_EQ(Show(kPlayerSeeking, player.Get()), (V{{2, 1, u"Seek", u"00:30", 0.25}}));
  player->item.SetDuration(120, 4);
  EXPECT_EQ(Show(kPlayerSeeking, player.Get()), (V{{2, 1, u"Seek", u"00:30", 0.25}}));
  player->item.SetDuration(120, 1);  // a guessed length: text only
  EXPECT_EQ(Show(kPlayerSeeking, player.Get()), (V{{1, 1, u"", u"Seek   00:30", 0}}));
  player->item.SetDuration(0, 2);
  // A zero length also falls back to the text form, with three spaces before the time.
  EXPECT_EQ(Show(kPlayerSeeking, player.Get()), (V{{1, 1, u"", u"Seek   00:30", 0}}));
}

TEST(PlayerStatusTest, APlayerThatCannotBeReadShowsNothing) {
  RefPtr<test::StatePlayer> player(new test::StatePlayer);
  // Each named call fails on this player, so none of its values can be read.
  player->failing = {"info", "get volume", "get shuffle", "get repeat"};
  for (int32_t code :
       {kPlayerSeeking, kPlayerVolumeChanged, kPlayerShuffleChanged, kPlayerRepeatChanged}) {
    EXPECT_TRUE(Show(code, player.Get()).empty()) << code;
    // A player that cannot be read, or no player at all, gives no records rather than records
    // built from unread values.
    EXPECT_TRUE(Show(code, nullptr).empty()) << code;
  }
}

}  // namespace
}  // namespace vk2::gui
