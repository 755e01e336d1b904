/*
 * Tests the single-line EditText model without any window. The tests cover typing over a
 * selection, Ctrl and Shift key handling, clipboard copy, cut and paste, masked secret text and a
 * length cap. Each test drives one edit through its public calls and checks the text, caret and
 * selection bounds after each step.
 */
#include "oru/gui/controls/edit_text.h"

#include <gtest/gtest.h>

#include "interfaces/gui/window_element.h"

namespace vk2::brint::test {
namespace {

TEST(EditTextTest, TypingReplacesTheSelectionAndMovesTheCaret) {
  EditText edit;
  edit.SetText(u"hello world");
  // SetText leaves the caret after the last character: "hello world" has 11.
  EXPECT_EQ(edit.Caret(), 11);
  edit.PlaceCaret(6, false);
  // Passing true extends from the caret placed at 6, so the selection runs from 6 to 11.
  edit.PlaceCaret(11, true);
  EXPECT_EQ(edit.SelectedText(), u"world");
  const EditOutcome typed = edit.Type(u"there");
  EXPECT_TRUE(typed.changed);
  EXPECT_EQ(edit.Text(), u"hello there");
  EXPECT_FALSE(edit.HasSelection());
  edit.Type(u"\n!\t");  // control characters never enter one line
  EXPECT_EQ(edit.Text(), u"hello there!");
}

TEST(EditTextTest, KeysMoveSelectAndDelete) {
  struct Step {
    int32_t key;
    uint32_t modifiers;
    const char16_t* text;
    int32_t caret, start, end;
  };
  EditText edit;
  edit.SetText(u"one two three");
  // Each row gives a key and its modifiers, then the expected text, caret, selection start and
  // selection end. The rows run in order on one edit, so each row starts from the state the
  // previous row left: Ctrl+Right from 0 stops at 4, the start of "two".
  const Step steps[] = {
      {kKeyHome, 0, u"one two three", 0, 0, 0},
      {kKeyRight, kModCtrl, u"one two three", 4, 4, 4},
      {kKeyRight, kModShift | kModCtrl, u"one two three", 8, 4, 8},
      {kKeyLeft, 0, u"one two three", 4, 4, 4},  // collapses to the selection's start
      {kKeyEnd, kModShift, u"one two three", 13, 4, 13},
      {kKeyBackspace, 0, u"one ", 4, 4, 4},
      {kKeyBackspace, kModCtrl, u"", 0, 0, 0},
  };
  for (const Step& s : steps) {
    edit.Key(s.key, s.modifiers);
    EXPECT_EQ(edit.Text(), s.text);
    EXPECT_EQ(edit.Caret(), s.caret);
    EXPECT_EQ(edit.SelectionStart(), s.start);
    EXPECT_EQ(edit.SelectionEnd(), s.end);
  }
  edit.SetText(u"abc");
  edit.Key(kKeyHome, 0);
  // With the caret at 0, Delete removes the character after it, the "a".
  EXPECT_TRUE(edit.Key(kKeyDelete, 0).changed);
  EXPECT_EQ(edit.Text(), u"bc");
  EXPECT_FALSE(edit.Key(kKeyBackspace, 0).changed);  // at the start: nothing to remove
  // Enter is reported to the caller rather than inserted; Tab is left unhandled.
  EXPECT_TRUE(edit.Key(kKeyEnter, 0).enter);
  EXPECT_FALSE(edit.Key(kKeyTab, 0).handled);
  // Ctrl with 'a' selects all of the remaining "bc".
  edit.Key('a', kModCtrl);
  EXPECT_EQ(edit.SelectedText(), u"bc");
}

TEST(EditTextTest, ClipboardCopiesCutsAndPastes) {
  EditText edit;
  edit.SetText(u"copy me");
  edit.PlaceCaret(0, false);
  edit.PlaceCaret(4, true);
  std::u16string clip;
  EXPECT_TRUE(edit.Copy(&clip));
  EXPECT_EQ(clip, u"copy");
  EXPECT_TRUE(edit.Cut(&clip).changed);
  EXPECT_EQ(edit.Text(), u" me");
  edit.Key(kKeyEnd, 0);
  // The trailing CR and LF are dropped on paste, and the rest is inserted at the end.
  edit.Paste(u" and paste\r\n");
  EXPECT_EQ(edit.Text(), u" me and paste");
  edit.Key(kKeyHome, kModShift);
  // With no destination, Cut leaves the selected text in place and reports no change.
  EXPECT_FALSE(edit.Cut(nullptr).changed);
}

TEST(EditTextTest, SecretTextIsMaskedAndCannotBeCopiedOut) {
  EditText edit;
  edit.SetSecret(true);
  edit.SetText(u"pa ss");
  // Every character, the space included, is shown as '*'.
  EXPECT_EQ(edit.Shown(), u"*****");
  edit.SelectAll();
  std::u16string clip = u"untouched";
  EXPECT_FALSE(edit.Copy(&clip));
  EXPECT_FALSE(edit.Cut(&clip).changed);
  EXPECT_EQ(clip, u"untouched");
  edit.Key(kKeyEnd, 0);
  edit.Key(kKeyLeft, kModCtrl);  // no words in a secret: to the start
  EXPECT_EQ(edit.Caret(), 0);
}

TEST(EditTextTest, TheMaximumLengthCutsWhatIsTypedOrSet) {
  EditText edit;
  edit.SetMaxLength(5);
  edit.SetText(u"abcdefg");
  EXPECT_EQ(edit.Text(), u"abcde");
  EXPECT_FALSE(edit.Type(u"x").changed);
  edit.Key(kKeyHome, kModShift);
  // Typing replaces the whole five-character selection, but only the first five of the six typed
  // characters fit.
  edit.Type(u"123456");
  EXPECT_EQ(edit.Text(), u"12345");
}

}  // namespace
}  // namespace vk2::brint::test
