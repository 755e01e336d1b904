// The main window's title: the program's name alone, or after the song playing, on one line.
#include <gtest/gtest.h>

#include <string>

#include "foundation/text/tstring.h"
#include "gui/windows/window_title.h"

namespace vk2::gui {
namespace {

TEST(WindowTitleTest, NamesTheSongBeforeTheProgram) {
  struct Case {
    std::u16string song;
    std::u16string title;
  } cases[] = {
      {u"", u"Velkora2"},
      {u"  \t\n", u"Velkora2"},
      {u"Blue Monday", u"Blue Monday - Velkora2"},
      {u"  Two\r\nlines \t here ", u"Two lines here - Velkora2"},
      {u"Caf\u00e9 \u2014 live", u"Caf\u00e9 \u2014 live - Velkora2"},
  };
  for (const Case& c : cases) {
    const TString title = MainWindowTitle(TString(c.song.c_str()));
    EXPECT_EQ(std::u16string(title.c_str()), c.title) << Utf8(title).c_str();
  }
}

}  // namespace
}  // namespace vk2::gui
