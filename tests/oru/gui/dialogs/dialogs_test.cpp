/*
 * Tests the dialog objects made by CreateDialogObject: file dialogs handing their settings to an
 * installed answerer and returning its paths, a strip hosted in memory, message boxes, and the GUI
 * loop answering dialogs. ScopedDialogAnswerers installs a file-dialog callback and a message-box
 * callback for the block it lives in. With no answerer and VK2_NONINTERACTIVE set, dialogs answer
 * cancelled or with their first button. Message boxes always echo "caption: text" to stderr and
 * split their style into buttons, kind and flags. The last test checks SplitPatterns and
 * CaseBlindGlob.
 */
#include "oru/gui/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "oru/gui/brint_class.h"
#include "oru/gui/dialogs/file_patterns.h"
#include "oru/gui/dialogs/memory_strip_host.h"
#include "oru/gui/loop/app_object.h"
#include "platform/environment.h"

namespace vk2::brint::test {
namespace {

using ::testing::ElementsAre;

// The field and button ids the strip builds and the tests look up through MemoryStripHost. Command
// acts on kUrlButton alone.
constexpr int32_t kUrlField = 1033;
constexpr int32_t kUrlButton = 1029;

// A strip like the player's URL field: a history in a combo field and a button that takes the
// typed text and closes the dialog.
class UrlStrip final : public ComObject<UrlStrip, Face<MDialogStrip, kIID_MDialogStrip>> {
 public:
  int32_t Build(MDialogStripHost* host) override {
    host->AddLabel(1, u"Enter URL:");
    host->AddComboField(kUrlField);
    host->AddButton(kUrlButton, u"Open URL");
    // NewRow moves the next label, id 2, to row 1, as the strip test checks.
    host->NewRow();
    host->AddLabel(2, u"hint");
    // Both entries are inserted at index 0, so the second one pushes the first down to index 1 and
    // is the entry SelectEntry picks.
    host->InsertEntry(kUrlField, 0, u"http://127.0.0.1:8000/b");
    host->InsertEntry(kUrlField, 0, u"http://127.0.0.1:8000/a");
    host->SelectEntry(kUrlField, 0);
    return 0;
  }
  // Any other id is ignored. The dialog closes only when the field held text, so an empty field
  // leaves it open.
  int32_t Command(MDialogStripHost* host, int32_t id) override {
    if (id != kUrlButton) return 0;
    host->GetText(kUrlField, &opened);
    if (!opened.IsEmpty()) host->CloseDialog();
    return 0;
  }
  TString opened;
};

template <class T>
RefPtr<T> Create(const Guid& iid) {
  T* object = nullptr;
  EXPECT_EQ(CreateDialogObject(iid, reinterpret_cast<void**>(&object)), 0);
  // Adopt takes over the reference CreateDialogObject handed out, without adding another.
  return RefPtr<T>::Adopt(object);
}

TEST(FileDialogTest, OpenDialogHandsItsSettingsToTheAnswererAndReturnsThePaths) {
  FileDialogRequest seen;
  ScopedDialogAnswerers answerers(
      [&](const FileDialogRequest& request, MDialogStripHost* strip) {
        seen = request;
        EXPECT_EQ(strip, nullptr);
        return FileDialogResult{{u"/music/a.mp3", u"/music/b.ogg"}, 2};
      },
      nullptr);
  auto dialog = Create<MOpenFileDialog>(kIID_MOpenFileDialog);
  // The seven texts pair up as display name and patterns; the seventh has no partner, which leaves
  // three filters.
  const TString filters[] = {u"All audio files (*.mp3;*.ogg)",
                             u"*.mp3;*.ogg",
                             u"MPEG Audio (*.mp3)",
                             u"*.mp3",
                             u"Ogg Vorbis (*.ogg)",
                             u"*.ogg",
                             u"odd one out"};
  dialog->SetFilters(filters, 7);
  dialog->SetMultipleSelection(1);
  dialog->SetFolder(u"/music");
  // The index set here reaches the answerer unchanged, as seen.filterIndex shows.
  dialog->SetFilterIndex(1);
  TArray<TString> paths;
  ASSERT_EQ(dialog->RunModal(&paths), 0);

  EXPECT_FALSE(seen.save);
  EXPECT_TRUE(seen.multiple);
  EXPECT_EQ(seen.folder.view(), u"/music");
  EXPECT_EQ(seen.filterIndex, 1);
  ASSERT_EQ(seen.filters.size(), 3u);  // the unpaired last text is no filter
  EXPECT_EQ(seen.filters[2].display.view(), u"Ogg Vorbis (*.ogg)");
  EXPECT_EQ(seen.filters[0].patterns.view(), u"*.mp3;*.ogg");
  ASSERT_EQ(paths.Count(), 2u);
  EXPECT_EQ(paths[1].view(), u"/music/b.ogg");
  // The answerer's filterIndex of 2 replaces the 1 set before RunModal.
  EXPECT_EQ(dialog->GetFilterIndex(), 2);
}

TEST(FileDialogTest, TheStripIsBuiltAndItsButtonClosesTheDialogWithoutPaths) {
  RefPtr<UrlStrip> strip(new UrlStrip);
  ScopedDialogAnswerers answerers(
      [&](const FileDialogRequest&, MDialogStripHost* host) {
        // The strip host given to the answerer is a MemoryStripHost, so the test can read and
        // press controls as a user would.
        auto* memory = static_cast<MemoryStripHost*>(host);
        const MemoryStripHost::Control* field = memory->Find(kUrlField);
        EXPECT_EQ(field->text.view(), u"http://127.0.0.1:8000/a");  // entry 0 selected
        EXPECT_EQ(field->entries.size(), 2u);
        EXPECT_EQ(memory->Find(2)->row, 1);
        // The typed text replaces the selected entry. Pressing the button runs UrlStrip::Command,
        // which reads that text and closes the dialog.
        host->SetText(kUrlField, u"http://127.0.0.1:8000/typed");
        EXPECT_TRUE(memory->Press(kUrlButton));
        EXPECT_FALSE(memory->Press(kUrlField));  // not a button
        // Once the strip has closed the dialog, its result is dropped, so RunModal returns no
        // paths.
        return FileDialogResult{{u"/would/be/ignored.mp3"}, 0};
      },
      nullptr);
  auto dialog = Create<MOpenFileDialog>(kIID_MOpenFileDialog);
  dialog->SetStrip(strip.Get());
  TArray<TString> paths;
  ASSERT_EQ(dialog->RunModal(&paths), 0);
  EXPECT_EQ(paths.Count(), 0u);
  EXPECT_EQ(strip->opened.view(), u"http://127.0.0.1:8000/typed");
}

TEST(FileDialogTest, SaveDialogReturnsOnePathAndTheFilterLeftChosen) {
  FileDialogRequest seen;
  ScopedDialogAnswerers answerers(
      [&](const FileDialogRequest& request, MDialogStripHost*) {
        seen = request;
        return FileDialogResult{{u"/lists/party"}, 1};
      },
      nullptr);
  auto dialog = Create<MSaveFileDialog>(kIID_MSaveFileDialog);
  const TString filters[] = {u"M3U (*.m3u)", u"*.m3u", u"PLS (*.pls)", u"*.pls"};
  dialog->SetFilters(filters, 4);
  dialog->SetFileName(u"party");
  // path starts with text, which shows that RunModal overwrites it with the answer.
  TString path = u"stale";
  ASSERT_EQ(dialog->RunModal(&path), 0);
  EXPECT_TRUE(seen.save);
  EXPECT_EQ(seen.fileName.view(), u"party");
  EXPECT_EQ(path.view(), u"/lists/party");
  // The filter index 1 from the answerer is read back after RunModal.
  EXPECT_EQ(dialog->GetFilterIndex(), 1);
}

TEST(FileDialogTest, WithoutAnswererOrWindowsTheDialogsAnswerCancelledAtOnce) {
  // The variable must be set, so no window opens and no answerer is installed.
  ASSERT_TRUE(GetEnv("VK2_NONINTERACTIVE"));
  auto open = Create<MOpenFileDialog>(kIID_MOpenFileDialog);
  open->SetFilterIndex(3);
  TArray<TString> paths;
  paths.Append(u"stale");
  ASSERT_EQ(open->RunModal(&paths), 0);
  EXPECT_EQ(paths.Count(), 0u);
  // Cancelling leaves the index as set: 3 reads back, and the stale path is cleared.
  EXPECT_EQ(open->GetFilterIndex(), 3);
  // A null output is refused with kErrMissingArg instead of running the dialog.
  EXPECT_EQ(open->RunModal(nullptr), kErrMissingArg);

  auto save = Create<MSaveFileDialog>(kIID_MSaveFileDialog);
  TString path = u"stale";
  ASSERT_EQ(save->RunModal(&path), 0);
  EXPECT_TRUE(path.IsEmpty());
}

TEST(MessageBoxTest, TextAlwaysGoesToStderrAndTheAnswererOrFirstButtonAnswers) {
  auto box = Create<MMessageBox>(kIID_MMessageBox);
  ::testing::internal::CaptureStderr();
  // With no answerer the first button answers: kAnswerOk for Ok, and kAnswerYes for YesNo.
  EXPECT_EQ(box->Show(u"Unable to load the runtime.", u"Fatal error", kMessageBoxOk), kAnswerOk);
  EXPECT_EQ(box->Show(u"Really?", u"Question", kMessageBoxYesNo), kAnswerYes);
  {
    MessageBoxRequest seen;
    ScopedDialogAnswerers answerers(nullptr, [&](const MessageBoxRequest& request) {
      seen = request;
      return static_cast<int32_t>(kAnswerCancel);
    });
    EXPECT_EQ(box->Show(u"Go on?", u"Asked", kMessageBoxOkCancel), kAnswerCancel);
    EXPECT_EQ(seen.buttons, kMessageBoxOkCancel);
  }
  // Every box wrote "caption: text" and a newline, whether an answerer took it or not.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Fatal error: Unable to load the runtime.\n"), std::string::npos);
  EXPECT_NE(err.find("Question: Really?\n"), std::string::npos);
  EXPECT_NE(err.find("Asked: Go on?\n"), std::string::npos);
}

// The style handed to MMessageBox::Show reaches the box layer split into buttons, kind and
// flags; the answer without an answerer (nobody there) follows the buttons alone.
TEST(MessageBoxTest, TheStyleReachesTheBoxAsButtonsKindAndFlags) {
  struct Case {
    const char* what;
    int32_t style;
    int32_t buttons;
    int32_t kind;
    bool keepAbove;
    int32_t unattended;  // the answer with no answerer
  };
  const Case cases[] = {
      {"plain", kMessageBoxOk, kMessageBoxOk, 0, false, kAnswerOk},
      {"an error brought to the front", kMessageBoxOk | kMessageBoxError | kMessageBoxForeground,
       kMessageBoxOk, kMessageBoxError, true, kAnswerOk},
      {"a question", kMessageBoxYesNo | kMessageBoxQuestion, kMessageBoxYesNo, kMessageBoxQuestion,
       false, kAnswerYes},
      {"a warning kept above", kMessageBoxOkCancel | kMessageBoxWarning | kMessageBoxForeground,
       kMessageBoxOkCancel, kMessageBoxWarning, true, kAnswerOk},
      {"information", kMessageBoxInformation, kMessageBoxOk, kMessageBoxInformation, false,
       kAnswerOk},
      // What the layer does not know is shown as the plainest box rather than refused.
      {"unknown buttons and kind", 0x3 | 0x70, kMessageBoxOk, 0, false, kAnswerOk},
  };
  auto box = Create<MMessageBox>(kIID_MMessageBox);
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is asked twice, once unattended and once answered kAnswerNo, so each case writes
    // two lines to stderr.
    EXPECT_EQ(box->Show(u"Failed to open device", u"Fatal error", c.style), c.unattended);
    MessageBoxRequest seen;
    {
      ScopedDialogAnswerers answerers(nullptr, [&](const MessageBoxRequest& request) {
        seen = request;
        return static_cast<int32_t>(kAnswerNo);
      });
      EXPECT_EQ(box->Show(u"Failed to open device", u"Fatal error", c.style), kAnswerNo);
    }
    // The answerer sees the text and caption unchanged, beside the split style.
    EXPECT_EQ(seen.text, TString(u"Failed to open device"));
    EXPECT_EQ(seen.caption, TString(u"Fatal error"));
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.kind, c.kind);
    EXPECT_EQ(seen.keepAbove, c.keepAbove);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Every box, whatever its style, also goes to stderr, text as it stands.
  size_t count = 0;
  // Searching again from at + 1 counts each line once: six cases, two boxes each, make twelve.
  for (size_t at = err.find("Fatal error: Failed to open device\n"); at != std::string::npos;
       at = err.find("Fatal error: Failed to open device\n", at + 1))
    ++count;
  EXPECT_EQ(count, 2 * std::size(cases));
}

TEST(DialogObjectsTest, OnlyDialogInterfacesAreMade) {
  // out starts non-null to show that a refusal clears it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDialogObject(kIID_MWindowElement, &out), kErrNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CreateDialogObject(kIID_MMessageBox, nullptr), kErrMissingArg);
}

TEST(DialogObjectsTest, BrintClassMakesTheDialogsButNeverAggregated) {
  void* out = nullptr;
  // With a null outer the brint class makes the dialog and hands out one reference, which is
  // released here.
  ASSERT_EQ(brint::CreateBrintObject(kIID_MSaveFileDialog, &out, nullptr), 0);
  static_cast<MSaveFileDialog*>(out)->Release();
  RefPtr<MMessageBox> outer = Create<MMessageBox>(kIID_MMessageBox);
  // Any non-null outer, here a message box, is refused with kErrNoInterface.
  EXPECT_EQ(brint::CreateBrintObject(kIID_MOpenFileDialog, &out, outer.Get()), kErrNoInterface);
}

TEST(DialogLoopTest, DialogsAskedOnAnotherThreadAreAnsweredOnTheLoopWhileItRuns) {
  // The headless backend lets Launch run the loop without a display.
  SetEnv("VK2_GUI_BACKEND", "headless");
  brint::AppObject& app = brint::AppObject::Instance();
  ASSERT_EQ(app.Launch(0, nullptr, nullptr, 0), 0);
  std::atomic<int32_t> answeredOnLoop{-1};
  std::atomic<bool> postRan{false};
  {
    ScopedDialogAnswerers answerers(
        [&](const FileDialogRequest&, MDialogStripHost*) {
          // answeredOnLoop starts at -1 and takes 1 or 0 from IsGuiThread, so -1 afterwards would
          // mean the answerer never ran.
          answeredOnLoop = app.IsGuiThread();
          // The loop keeps taking posts from other threads while the dialog is up.
          std::thread poster([&] {
            app.PostToGuiThread([](void* ran) { *static_cast<std::atomic<bool>*>(ran) = true; },
                                &postRan);
          });
          // The poster is joined inside the answerer, so the post is queued while the dialog is
          // still up.
          poster.join();
          return FileDialogResult{{u"/a.ogg"}, 0};
        },
        nullptr);
    const FileDialogResult result = ShowFileDialog(FileDialogRequest{});
    ASSERT_EQ(result.paths.size(), 1u);
  }
  // Waits up to 1000 rounds of 2 ms, about two seconds, for the loop to run the posted call.
  for (int i = 0; i < 1000 && !postRan; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(answeredOnLoop, 1);
  EXPECT_TRUE(postRan);
  // Shutdown ends the loop launched above, so the app does not keep running into later tests.
  EXPECT_EQ(app.Shutdown(), 0);
}

TEST(FilePatternsTest, PatternsSplitAndIgnoreLetterCase) {
  std::vector<std::u16string> parts;
  // Blanks around each pattern and empty pieces are dropped, so ";;" and "  ;" give nothing and
  // the letter case is kept.
  for (const TString& p : SplitPatterns(u"*.mp3; *.ogg;;  ;*.M3U "))
    parts.emplace_back(p.view());
  EXPECT_THAT(parts, ElementsAre(u"*.mp3", u"*.ogg", u"*.M3U"));
  struct Case {
    const char16_t* pattern;
    const char* glob;
  };
  // Each letter becomes a bracket holding both of its cases. "?", "*", digits, dots and brackets
  // already written, such as "[ab]", pass through unchanged.
  const Case cases[] = {
      {u"*.mp3", "*.[mM][pP]3"},
      {u"*.OGG", "*.[oO][gG][gG]"},
      {u"track?.[ab]*", "[tT][rR][aA][cC][kK]?.[ab]*"},
      {u"*", "*"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(CaseBlindGlob(c.pattern).c_str(), c.glob);
}

}  // namespace
}  // namespace vk2::brint::test
