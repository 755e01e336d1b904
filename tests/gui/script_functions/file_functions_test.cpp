// The file and playlist functions of `velkora`: filters grouped for the dialogs, files queued
// for the worker, playlists loaded from and saved to files chosen in the GUI layer's dialogs
// (answered through its test hook), the URL strip of the open-files dialog and its history.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gui/open_files/url_strip.h"
#include "gui/script_functions/file_filters.h"
#include "interfaces/ids.h"
#include "oru/gui/dialogs/dialogs.h"
#include "oru/gui/dialogs/memory_strip_host.h"
#include "tests/core/script/support/script_case.h"
#include "tests/gui/script_functions/gui_script_fixture.h"
#include "tests/support/files.h"

namespace vk2::gui::test {
namespace {

// Converts each TString to UTF-8 so gtest can compare the lists and print them when they differ.
std::vector<std::string> Texts(const std::vector<TString>& texts) {
  std::vector<std::string> out;
  for (const TString& text : texts)
    out.push_back(Utf8(text).c_str());
  return out;
}

// GroupFilters yields display and pattern strings in alternating order, all-files entry first.
// Descriptions are matched without regard to case, and the first spelling is kept, so "MPEG Audio"
// and "mpeg audio" form one group shown as "MPEG Audio (*.mp3, *.mp2)" with patterns
// "*.mp3;*.mp2". Group displays join patterns with ", " and pattern strings join them with ";".
// The all-files template's %s is filled with ";"-joined patterns, and here it holds *.mp3 and
// *.ogg but not *.mp2.
TEST(FileFiltersTest, TypesAreGroupedByDescriptionUnderAnAllFilesEntry) {
  using S = std::vector<std::string>;
  EXPECT_EQ(Texts(GroupFilters({{u"*.mp3", u"MPEG Audio", 0},
                                {u"*.mp2", u"mpeg audio", 0},
                                {u"*.ogg", u"Ogg Vorbis", 0}},
                               u"All audio files (%s)")),
            (S{"All audio files (*.mp3;*.ogg)", "*.mp3;*.ogg", "MPEG Audio (*.mp3, *.mp2)",
               "*.mp3;*.mp2", "Ogg Vorbis (*.ogg)", "*.ogg"}));
  EXPECT_EQ(Texts(GroupFilters({{u"*.m3u", u"M3U Playlist Files", 0}}, u"All playlist files (%s)")),
            (S{"All playlist files (*.m3u)", "*.m3u", "M3U Playlist Files (*.m3u)", "*.m3u"}));
  // A pattern met again in a later group is listed once under all files.
  EXPECT_EQ(Texts(GroupFilters({{u"*.a", u"One", 0}, {u"*.a", u"Two", 0}}, u"All (%s)")),
            (S{"All (*.a)", "*.a", "One (*.a)", "*.a", "Two (*.a)", "*.a"}));
}

// Unlike GroupFilters, SaveFilters gives one entry per type with no all-files entry, so filter
// index i names the i-th type. CompleteExtension appends the extension from that pattern only when
// the path holds no dot at all; any dot, even one in a folder name, leaves the path as given.
TEST(FileFiltersTest, TheChosenSaveFilterCompletesAPathWithoutAnyDot) {
  const std::vector<TString> filters =
      SaveFilters({{u"*.m3u", u"M3U", 0}, {u"*.pls", u"PLS", 512}, {u"*", u"Any", 900}});
  EXPECT_EQ(Texts(filters), (std::vector<std::string>{"M3U (*.m3u)", "*.m3u", "PLS (*.pls)",
                                                      "*.pls", "Any (*)", "*"}));
  struct Case {
    const char16_t* path;
    int32_t filter;
    const char16_t* expected;
  };
  // Indices 3 and -1 fall outside the three filters, and "*" has no extension, so all three leave
  // the path unchanged.
  const Case cases[] = {
      {u"/lists/party", 1, u"/lists/party.pls"},
      {u"/lists/party", 0, u"/lists/party.m3u"},
      // Faithful, though it leaves every path under a dot-folder without its extension.
      {u"/my.lists/party", 1, u"/my.lists/party"},
      {u"/lists/party.txt", 1, u"/lists/party.txt"},
      {u"/lists/party", 2, u"/lists/party"},  // "*" names no extension
      {u"/lists/party", 3, u"/lists/party"},
      {u"/lists/party", -1, u"/lists/party"},
  };
  for (const Case& c : cases) {
    // The path and the index are streamed into the failure message so a failing row can be told
    // apart.
    EXPECT_EQ(CompleteExtension(c.path, filters, c.filter).view(), c.expected)
        << Utf8(TString(c.path)).c_str() << " " << c.filter;
  }
}

// Points the fixture's open and save dialog factories at the GUI layer's dialog objects. The tests
// then answer those dialogs through brint::ScopedDialogAnswerers instead of showing them.
class FileScriptTest : public GuiScriptTest {
 protected:
  void SetUp() override {
    GuiScriptTest::SetUp();
    services_.openDialog = [] {
      MOpenFileDialog* dialog = nullptr;
      // The created object comes back through the out-parameter, and Adopt wraps that pointer as
      // it is.
      brint::CreateDialogObject(kIID_MOpenFileDialog, reinterpret_cast<void**>(&dialog));
      return RefPtr<MOpenFileDialog>::Adopt(dialog);
    };
    services_.saveDialog = [] {
      MSaveFileDialog* dialog = nullptr;
      brint::CreateDialogObject(kIID_MSaveFileDialog, reinterpret_cast<void**>(&dialog));
      return RefPtr<MSaveFileDialog>::Adopt(dialog);
    };
  }

  // Opens the section on the shared preference store, expects a non-negative result, and returns
  // the store positioned there.
  RefPtr<MPreferenceStore> Section(const char16_t* path) {
    RefPtr<MPreferenceStore> prefs = services_.preferences();
    EXPECT_GE(prefs->OpenSection(path, 1), 0);
    return prefs;
  }
  std::string PrefString(const char16_t* section, const char16_t* key) {
    TString value = u"<none>";
    Section(section)->GetString(key, &value);
    return Utf8(value).c_str();
  }
  // -99 plays the same part for integers: it comes back only if the key was not read.
  int32_t PrefInt(const char16_t* section, const char16_t* key) {
    int32_t value = -99;
    Section(section)->GetInt(key, &value);
    return value;
  }
  // GetCurrentItems gives the items in order, and GetUIDInfo fills in each one's url from its id.
  std::vector<std::string> DefaultUrls() {
    RefPtr<MPlaylist> playlist = core_->FindPlaylist(u"default");
    TArray<ItemInfo> items;
    uint32_t revision = 0;
    playlist->GetCurrentItems(&items, &revision);
    std::vector<std::string> urls;
    for (ItemInfo& item : items) {
      playlist->GetUIDInfo(item.id, &item);
      urls.push_back(Utf8(item.url).c_str());
    }
    return urls;
  }
  std::string Root() { return "file://" + harness_.Files().Path(); }
};

// TakeQueued entries read "playlist|options|paths". The stored options 18 are
// kAddFilesPlayImmediately (2) plus 0x10. The call with (false, true) yields 17, and 0x10 passes
// through unchanged in every row.
TEST_F(FileScriptTest, AddFileQueuesOneFileWithTheOptionsTheArgumentsOverride) {
  queue_->options = kAddFilesPlayImmediately | 0x10;
  const vk2::test::ScriptCase cases[] = {
      {"return (:velkora.AddFile(\"/music/a.mp3\"));", ""},
      {"return (:velkora.AddFile(\"/music/b.mp3\", \"party\", false, true));", ""},
      {"return (:velkora.AddFile(\"/music/c.mp3\", \"party\", true));", ""},
  };
  // Every call's expected script output is empty; only the queue shows the effect.
  vk2::test::CheckCases(harness_, cases);
  EXPECT_EQ(TakeQueued(),
            (std::vector<std::string>{"default|18|/music/a.mp3", "party|17|/music/b.mp3",
                                      "party|18|/music/c.mp3"}));
  // Status -9 is the harness's result for a call with invalid parameters. Nothing is queued in
  // that case.
  EXPECT_EQ(harness_.Run("return (:velkora.AddFile());").status, -9);
  EXPECT_TRUE(TakeQueued().empty());
}

// The stored lastdirectory and lastfilter seed the dialog's folder and filter index. After the
// answer, both files are queued as one ";"-joined entry with the default options 2. lastdirectory
// becomes the first file's folder and lastfilter the answered index 1.
TEST_F(FileScriptTest, OpenFilesOffersThePlayersTypesAndQueuesTheChosenFiles) {
  Section(u"velkora/player")->SetString(u"lastdirectory", u"/music");
  Section(u"velkora/player")->SetInt(u"lastfilter", 2);
  brint::FileDialogRequest seen;
  bool hadStrip = false;
  brint::ScopedDialogAnswerers answer(
      [&](const brint::FileDialogRequest& request, MDialogStripHost* strip) {
        seen = request;
        hadStrip = strip != nullptr;
        return brint::FileDialogResult{{u"/other/a.mp3", u"/other/b.ogg"}, 1};
      },
      nullptr);
  EXPECT_EQ(Answer("return (:velkora.OpenFiles());"), "");
  EXPECT_TRUE(seen.multiple);
  EXPECT_TRUE(hadStrip);
  EXPECT_EQ(seen.folder.view(), u"/music");
  EXPECT_EQ(seen.filterIndex, 2);
  ASSERT_GE(seen.filters.size(), 2u);
  // The first filter is the all-files entry, whose display embeds its own pattern list.
  EXPECT_EQ(Utf8(seen.filters[0].display).c_str(),
            "All audio files (" + std::string(Utf8(seen.filters[0].patterns).c_str()) + ")");
  EXPECT_NE(seen.filters[0].patterns.Find(u"*.wav"), -1);
  EXPECT_EQ(TakeQueued(), (std::vector<std::string>{"default|2|/other/a.mp3;/other/b.ogg"}));
  EXPECT_EQ(PrefString(u"velkora/player", u"lastdirectory"), "/other");
  EXPECT_EQ(PrefInt(u"velkora/player", u"lastfilter"), 1);
}

// Worked from stored options 18: a true first argument sets bit 1 (18 becomes 19), and a false
// second argument clears bit 2 (19 becomes 17, 18 becomes 16). The URL rows show the same rule
// applies when the URL strip is used instead of the file list.
TEST_F(FileScriptTest, OpenFilesArgumentsOverrideTheStoredAppendAndPlayOptions) {
  queue_->options = kAddFilesPlayImmediately | 0x10;
  const struct Case {
    const char* call;
    bool url;  // chosen through the URL strip rather than the file list
    const char* queued;
  } cases[] = {
      {"return (:velkora.OpenFiles());", false, "default|18|/m/a.mp3"},
      {"return (:velkora.OpenFiles(true));", false, "default|19|/m/a.mp3"},
      {"return (:velkora.OpenFiles(true, false));", false, "default|17|/m/a.mp3"},
      {"return (:velkora.OpenFiles(false, false));", false, "default|16|/m/a.mp3"},
      {"return (:velkora.OpenFiles());", true, "default|18|http://s"},
      {"return (:velkora.OpenFiles(true));", true, "default|19|http://s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + (c.url ? " url" : ""));
    // Each iteration installs its own answerer for the scope of that iteration, so it captures
    // only the current case.
    brint::ScopedDialogAnswerers answer(
        [&](const brint::FileDialogRequest&, MDialogStripHost* strip) {
          if (c.url) {
            strip->SetText(kUrlField, u"http://s");
            // Press exists only on MemoryStripHost, which is the strip host the test hook hands
            // over.
            static_cast<brint::MemoryStripHost*>(strip)->Press(kUrlButton);
          }
          return brint::FileDialogResult{{u"/m/a.mp3"}, 0};
        },
        nullptr);
    EXPECT_EQ(Answer(c.call), "");
    EXPECT_EQ(TakeQueued(), std::vector<std::string>{c.queued});
  }
}

// An empty FileDialogResult counts as cancel: the call still succeeds (status 0) and logs nothing.
TEST_F(FileScriptTest, ACancelledOpenQueuesNothingAndSaysNothing) {
  brint::ScopedDialogAnswerers answer(
      [](const brint::FileDialogRequest&, MDialogStripHost*) { return brint::FileDialogResult{}; },
      nullptr);
  vk2::test::ScriptOutcome outcome = harness_.Run("return (:velkora.OpenFiles());");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.console, "");
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_EQ(PrefString(u"velkora/player", u"lastdirectory"), "");  // the default stored
}

// History before, URL opened, history after.
struct HistoryCase {
  std::vector<const char16_t*> before;
  const char16_t* typed;
  std::vector<std::string> after;
};

TEST_F(FileScriptTest, TheUrlStripQueuesTheUrlAndKeepsAMostRecentFirstHistory) {
  const HistoryCase cases[] = {
      {{}, u"http://a", {"http://a"}},
      {{u"http://b", u"http://a"}, u"http://a", {"http://a", "http://b"}},
      {{u"http://a", u"http://b"}, u"http://c", {"http://c", "http://a", "http://b"}},
      {{u"http://A"}, u"http://a", {"http://a", "http://A"}},
  };
  for (const HistoryCase& c : cases) {
    RefPtr<MPreferenceStore> prefs = Section(u"velkora/player");
    // The history is stored as a NumURLs count followed by url_0, url_1 and so on, most recent
    // first.
    prefs->SetUnsigned(u"NumURLs", static_cast<uint32_t>(c.before.size()));
    for (uint32_t i = 0; i < c.before.size(); ++i)
      prefs->SetString(TString::Format(u"url_%u", i).c_str(), c.before[i]);
    std::vector<std::string> shown;
    brint::ScopedDialogAnswerers answer(
        [&](const brint::FileDialogRequest&, MDialogStripHost* strip) {
          auto* memory = static_cast<brint::MemoryStripHost*>(strip);
          // Records what the strip's URL field offers, which must equal the stored history in
          // order.
          for (const TString& entry : memory->Find(kUrlField)->entries)
            shown.push_back(Utf8(entry).c_str());
          strip->SetText(kUrlField, c.typed);
          memory->Press(kUrlButton);
          return brint::FileDialogResult{{u"/ignored.mp3"}, 0};
        },
        nullptr);
    EXPECT_EQ(Answer("return (:velkora.OpenFiles());"), "");
    std::vector<std::string> before;
    for (const char16_t* url : c.before)
      before.push_back(Utf8(TString(url)).c_str());
    EXPECT_EQ(shown, before);
    // Reads the history back the way it was seeded: the count first, then one key per index.
    uint32_t count = 0;
    prefs->GetUnsigned(u"NumURLs", &count);
    std::vector<std::string> after;
    for (uint32_t i = 0; i < count; ++i)
      after.push_back(PrefString(u"velkora/player", TString::Format(u"url_%u", i).c_str()));
    EXPECT_EQ(after, c.after);
    // The URL alone is queued; the dialog's own answer is dropped.
    EXPECT_EQ(
        TakeQueued(),
        (std::vector<std::string>{"default|2|" + std::string(Utf8(TString(c.typed)).c_str())}));
  }
}

// The label, button and hint texts come from the "openfilesdialog" domain inside "velkora gui" of
// the language the text-domain service returns. The history is seeded with kUrlHistoryCap + 5
// entries, and url_1 is left empty.
TEST_F(FileScriptTest, TheUrlStripShowsTranslatedTextsSkipsEmptyEntriesAndCapsItsHistory) {
  RefPtr<MLanguageService> languages = services_.languages();
  const std::string file =
      R"(<languages><language name="english"><domain name="velkora gui">)"
      R"(<domain name="openfilesdialog"><text key="filedialog.LabelURL">Adresse:</text>)"
      R"(<text key="filedialog.ButtonURL">Los</text><text key="filedialog.URLText">Hinweis</text>)"
      R"(</domain></domain></language></languages>)";
  ASSERT_GE(languages->LoadMemory(file.data(), file.size(), 0), 0);
  services_.textDomain = [languages] {
    MTextDomain* domain = nullptr;
    languages->GetTextDomain(u"velkora gui", u"english", &domain);
    return RefPtr<MTextDomain>::Adopt(domain);
  };
  RefPtr<MPreferenceStore> prefs = Section(u"velkora/player");
  prefs->SetUnsigned(u"NumURLs", kUrlHistoryCap + 5);
  for (uint32_t i = 0; i < kUrlHistoryCap + 5; ++i) {
    prefs->SetString(TString::Format(u"url_%u", i).c_str(),
                     (i == 1 ? TString() : TString::Format(u"http://h/%u", i)).c_str());
  }
  std::vector<std::string> texts;
  size_t shown = 0;
  std::string selected;
  brint::ScopedDialogAnswerers answer(
      [&](const brint::FileDialogRequest&, MDialogStripHost* strip) {
        auto* memory = static_cast<brint::MemoryStripHost*>(strip);
        for (int32_t id : {kUrlLabel, kUrlButton, kUrlHint})
          texts.push_back(Utf8(memory->Find(id)->text).c_str());
        shown = memory->Find(kUrlField)->entries.size();
        selected = Utf8(memory->Find(kUrlField)->text).c_str();
        // An empty field does nothing and the dialog stays.
        strip->SetText(kUrlField, u"");
        memory->Press(kUrlButton);
        // With an empty field, pressing the button leaves the dialog open, so the second press is
        // what queues the URL.
        EXPECT_FALSE(memory->Closed());
        strip->SetText(kUrlField, u"http://new");
        memory->Press(kUrlButton);
        return brint::FileDialogResult{};
      },
      nullptr);
  EXPECT_EQ(Answer("return (:velkora.OpenFiles());"), "");
  EXPECT_EQ(texts, (std::vector<std::string>{"Adresse:", "Los", "Hinweis"}));
  // The field shows every non-empty stored entry, including those past the cap, and its text
  // starts on the most recent entry.
  EXPECT_EQ(shown, kUrlHistoryCap + 4);  // the empty entry is not shown
  EXPECT_EQ(selected, "http://h/0");
  uint32_t count = 0;
  prefs->GetUnsigned(u"NumURLs", &count);
  EXPECT_EQ(count, kUrlHistoryCap);
  EXPECT_EQ(PrefString(u"velkora/player", u"url_0"), "http://new");
  EXPECT_EQ(PrefString(u"velkora/player", TString::Format(u"url_%u", kUrlHistoryCap).c_str()),
            "<none>");
  // The URL is queued even though the dialog itself answered with cancel.
  EXPECT_EQ(TakeQueued(), (std::vector<std::string>{"default|2|http://new"}));
}

// With a count of 0xFFFFFFFF, reading stops at the first missing key. url_2 is absent, so url_3 is
// never shown and never carried over.
TEST_F(FileScriptTest, TheUrlStripReadsADamagedCountOnlyAsFarAsItsEntriesGo) {
  RefPtr<MPreferenceStore> prefs = Section(u"velkora/player");
  prefs->SetUnsigned(u"NumURLs", 0xFFFFFFFFu);
  prefs->SetString(u"url_0", u"http://b");
  prefs->SetString(u"url_1", u"http://a");
  prefs->SetString(u"url_3", u"http://beyond-a-gap");
  std::vector<std::string> shown;
  brint::ScopedDialogAnswerers answer(
      [&](const brint::FileDialogRequest&, MDialogStripHost* strip) {
        auto* memory = static_cast<brint::MemoryStripHost*>(strip);
        for (const TString& entry : memory->Find(kUrlField)->entries)
          shown.push_back(Utf8(entry).c_str());
        strip->SetText(kUrlField, u"http://c");
        memory->Press(kUrlButton);
        return brint::FileDialogResult{};
      },
      nullptr);
  EXPECT_EQ(Answer("return (:velkora.OpenFiles());"), "");
  EXPECT_EQ(shown, (std::vector<std::string>{"http://b", "http://a"}));
  uint32_t count = 0;
  prefs->GetUnsigned(u"NumURLs", &count);
  // The saved count is 3: the new URL followed by the two entries that were read, shifted down one
  // index.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(PrefString(u"velkora/player", u"url_0"), "http://c");
  EXPECT_EQ(PrefString(u"velkora/player", u"url_2"), "http://a");
  EXPECT_EQ(TakeQueued(), (std::vector<std::string>{"default|2|http://c"}));
}

// The list file names b.mp3 and c.mp3 relative to its own folder, and they are resolved against
// it. A true second argument appends to the existing a.mp3; without it, the playlist's contents
// are replaced. The answerer stays installed for both calls.
TEST_F(FileScriptTest, LoadPlaylistFileReplacesOrAppendsThroughATemporaryPlaylist) {
  const vk2::test::TempFolder& files = harness_.Files();
  files.Write("a.mp3", {});
  files.Write("b.mp3", {});
  files.Write("c.mp3", {});
  const std::string list =
      files.Write("list.m3u", {'b', '.', 'm', 'p', '3', '\n', 'c', '.', 'm', 'p', '3', '\n'});
  ASSERT_GE(core_->LoadIntoPlaylist(u"default", Utf16(files / "a.mp3")), 1);
  brint::FileDialogRequest seen;
  brint::ScopedDialogAnswerers answer(
      [&](const brint::FileDialogRequest& request, MDialogStripHost*) {
        seen = request;
        return brint::FileDialogResult{{Utf16(list)}, 2};
      },
      nullptr);
  EXPECT_EQ(Answer("return (:velkora.LoadPlaylistFile(\"playlists.default\", true));"), "");
  EXPECT_FALSE(seen.multiple);
  // At least four filters are expected: the all-files entry plus one per playlist format.
  ASSERT_GE(seen.filters.size(), 4u);
  // The loaders in the category's order.
  const std::string all = Utf8(seen.filters[0].patterns).c_str();
  EXPECT_EQ(std::string(Utf8(seen.filters[0].display).c_str()), "All playlist files (" + all + ")");
  for (const char* pattern : {"*.m3u", "*.pls", "*.xpl"})
    EXPECT_NE(all.find(pattern), std::string::npos) << all;
  EXPECT_EQ(DefaultUrls(),
            (std::vector<std::string>{Root() + "/a.mp3", Root() + "/b.mp3", Root() + "/c.mp3"}));
  EXPECT_EQ(Answer("return (:velkora.LoadPlaylistFile(\"playlists.default\"));"), "");
  EXPECT_EQ(DefaultUrls(), (std::vector<std::string>{Root() + "/b.mp3", Root() + "/c.mp3"}));
  // lastdirectory becomes the loaded list's folder, and lastloadfilter becomes the answered index
  // 2.
  EXPECT_EQ(PrefString(u"velkora/playlists", u"lastdirectory"), files.Path());
  EXPECT_EQ(PrefInt(u"velkora/playlists", u"lastloadfilter"), 2);
  std::vector<TString> names;
  harness_.Core()->GetPlaylistManager()->ListNames(&names);
  EXPECT_EQ(names.size(), 1u);  // the temporary playlist is gone
}

TEST_F(FileScriptTest, LoadPlaylistFileLeavesThePlaylistOnCancelOrAFailedLoad) {
  const vk2::test::TempFolder& files = harness_.Files();
  files.Write("a.mp3", {});
  ASSERT_GE(core_->LoadIntoPlaylist(u"default", Utf16(files / "a.mp3")), 1);
  // An empty TString makes the answerer cancel. The second entry names a file that was never
  // written.
  std::vector<TString> answers = {TString(), Utf16(files / "missing.m3u")};
  for (const TString& path : answers) {
    brint::ScopedDialogAnswerers answer(
        [&](const brint::FileDialogRequest&, MDialogStripHost*) {
          return path.IsEmpty() ? brint::FileDialogResult{} : brint::FileDialogResult{{path}, 0};
        },
        nullptr);
    vk2::test::ScriptOutcome outcome =
        harness_.Run("return (:velkora.LoadPlaylistFile(\"playlists.default\"));");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(DefaultUrls(), (std::vector<std::string>{Root() + "/a.mp3"}));
  }
  // A target that does not resolve to a playlist is rejected as an error for both loading and
  // saving.
  EXPECT_EQ(Answer("return (:velkora.LoadPlaylistFile(\"playlists.nosuch\"));"),
            "!LoadPlaylistFile: Playlist given to add to was not valid.");
  EXPECT_EQ(Answer("return (:velkora.SavePlaylistFile(\"nowhere\"));"),
            "!SavePlaylistFile: Playlist given to save was not valid.");
}

// Saving offers each format once, in order, with no all-files entry. "party" with filter 1 is
// completed to party.pls, and the last directory and save filter are stored afterwards.
TEST_F(FileScriptTest, SavePlaylistFileOffersTheFormatsInOrderAndCompletesTheName) {
  const vk2::test::TempFolder& files = harness_.Files();
  files.Write("a.mp3", {});
  ASSERT_GE(core_->LoadIntoPlaylist(u"default", Utf16(files / "a.mp3")), 1);
  brint::FileDialogRequest seen;
  TString path = Utf16(files / "party");
  int32_t filter = 1;
  brint::ScopedDialogAnswerers answer(
      [&](const brint::FileDialogRequest& request, MDialogStripHost*) {
        seen = request;
        return brint::FileDialogResult{{path}, filter};
      },
      nullptr);
  EXPECT_EQ(Answer("return (:velkora.SavePlaylistFile(\"playlists.default\"));"), "");
  EXPECT_TRUE(seen.save);
  std::vector<std::string> displays;
  for (const brint::FileFilter& f : seen.filters)
    displays.push_back(Utf8(f.display).c_str());
  EXPECT_EQ(displays,
            (std::vector<std::string>{"M3U Playlist Files (*.m3u)", "PLS Playlist Files (*.pls)",
                                      "XPL Playlist Files (*.xpl)"}));
  ASSERT_TRUE(std::filesystem::exists(files / "party.pls"));
  std::ifstream in(files / "party.pls");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("a.mp3"), std::string::npos) << text.str();
  EXPECT_EQ(PrefInt(u"velkora/playlists", u"lastsavefilter"), 1);
  EXPECT_EQ(PrefString(u"velkora/playlists", u"lastdirectory"), files.Path());

  // A filter without an entry writes nothing.
  path = Utf16(files / "other");
  // Index 3 lies past the three formats, so no extension is added and no file is written.
  filter = 3;
  EXPECT_EQ(Answer("return (:velkora.SavePlaylistFile(\"playlists.default\"));"), "");
  EXPECT_FALSE(std::filesystem::exists(files / "other"));
  EXPECT_FALSE(std::filesystem::exists(files / "other.xpl"));

  // A save that fails is told in the status bar, whose errors the console logs too.
  status_.Take();
  path = Utf16(files / "no/such/folder/list");
  filter = 1;
  EXPECT_EQ(Answer("return (:velkora.SavePlaylistFile(\"playlists.default\"));"), "");
  const std::vector<SeenStatus> told = status_.Take();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].subKind, kStatusError);
  // The message names the path after completion and ends with the system's error text for the
  // missing folder.
  EXPECT_EQ(told[0].text, "The playlist could not be saved as " +
                              files / "no/such/folder/list.pls" + " (No such file or directory).");
}

// A playlist saved by hand is a file like the person's others: a new one gets the permissions
// the umask leaves of rw-rw-rw-, not the player's private 0600; one saved over keeps its own.
TEST_F(FileScriptTest, APlaylistSavedByHandGetsThePermissionsTheUmaskGives) {
  const vk2::test::TempFolder& files = harness_.Files();
  files.Write("a.mp3", {});
  ASSERT_GE(core_->LoadIntoPlaylist(u"default", Utf16(files / "a.mp3")), 1);
  TString path;
  brint::ScopedDialogAnswerers answer(
      [&](const brint::FileDialogRequest&, MDialogStripHost*) {
        return brint::FileDialogResult{{path}, 0};
      },
      nullptr);
  struct Case {
    const char* name;
    mode_t umask;
    mode_t existing;  // 0: no file before
    mode_t expected;
  } cases[] = {
      {"new-022", 022, 0, 0644},
      {"new-027", 027, 0, 0640},
      {"new-002", 002, 0, 0664},
      {"existing-0600", 022, 0600, 0600},
  };
  // The previous umask is saved and restored at the end, and 022 is set back after each save so
  // the test's own file creation keeps a known mask.
  const mode_t previous = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = files / (std::string(c.name) + ".m3u");
    if (c.existing) {
      // The file is created first, then chmod sets its exact mode whatever the umask was.
      std::ofstream(file) << "old";
      ASSERT_EQ(::chmod(file.c_str(), c.existing), 0);
    }
    path = Utf16(file);
    ::umask(c.umask);
    EXPECT_EQ(Answer("return (:velkora.SavePlaylistFile(\"playlists.default\"));"), "");
    ::umask(022);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits and keeps only the permission bits. New files are
    // expected to get 0666 with the umask's bits cleared, for example 0666 & ~027 = 0640.
    EXPECT_EQ(st.st_mode & 0777, c.expected);
  }
  ::umask(previous);
}

// A link where the person saves is replaced by the playlist, never written through: the file it
// named (here in another folder) keeps its text, and a dangling one makes no file where it
// points. The playlist is then a new file, with the umask's permissions.
TEST_F(FileScriptTest, APlaylistSavedOverALinkReplacesTheLink) {
  const vk2::test::TempFolder& files = harness_.Files();
  files.Write("a.mp3", {});
  ASSERT_GE(core_->LoadIntoPlaylist(u"default", Utf16(files / "a.mp3")), 1);
  // The link targets live in a separate folder so that writing through a link would show up
  // outside the saved path.
  ASSERT_EQ(::mkdir((files / "elsewhere").c_str(), 0700), 0);
  const std::string named = files / "elsewhere/notes.txt";
  std::ofstream(named) << "the user's own text";
  ASSERT_EQ(::chmod(named.c_str(), 0600), 0);
  TString path;
  brint::ScopedDialogAnswerers answer(
      [&](const brint::FileDialogRequest&, MDialogStripHost*) {
        return brint::FileDialogResult{{path}, 0};
      },
      nullptr);
  struct Case {
    const char* name;
    std::string target;
  } cases[] = {
      {"to a file", named},
      {"dangling", files / "elsewhere/later.m3u"},
  };
  const mode_t previous = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link = files / (std::string(c.name) + ".m3u");
    ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
    path = Utf16(link);
    EXPECT_EQ(Answer("return (:velkora.SavePlaylistFile(\"playlists.default\"));"), "");
    struct stat st {};
    // lstat does not follow links, so S_ISREG proves the path itself is now a regular file and no
    // longer a link.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is still there";
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_NE(vk2::test::ReadTextFile(link).find("a.mp3"), std::string::npos);
  }
  ::umask(previous);
  // The linked file's text is unchanged and the dangling target was never created, so nothing was
  // written through either link.
  EXPECT_EQ(vk2::test::ReadTextFile(named), "the user's own text");
  EXPECT_FALSE(std::filesystem::exists(files / "elsewhere/later.m3u"));
}

}  // namespace
}  // namespace vk2::gui::test
