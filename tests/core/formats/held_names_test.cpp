// Names M3U and PLS cannot hold (a line break in them, a blank at either end) are left out of
// the file and the person is told, never written as another name; a name that only its
// relative form would change is written whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/formats/m3u.h"
#include "core/formats/playlist_io.h"
#include "core/formats/pls.h"
#include "documents.h"
#include "format_support.h"

namespace vk2::test {
namespace {

std::vector<std::string>& Told() {
  static std::vector<std::string> lines;
  return lines;
}
void Tell(const TString& line) {
  Told().push_back(Utf8(line));
}

struct LineFormat {
  const char* name;
  std::function<int32_t(FileStream*, const ItemInfoArray&, bool)> write;
  std::function<int32_t(FileStream*, ItemInfoArray*)> read;
};

const LineFormat& Formats(int i) {
  static const LineFormat formats[] = {
      {"M3U",
       [](FileStream* s, const ItemInfoArray& items, bool relative) {
         return WriteM3u(s, items, true, relative, &Tell);
       },
       [](FileStream* s, ItemInfoArray* items) { return ReadM3u(s, items); }},
      {"PLS",
       [](FileStream* s, const ItemInfoArray& items, bool relative) {
         PlaylistDocuments documents = RuntimeDocuments();
         documents.warn = &Tell;
         return WritePls(s, items, true, relative, documents);
       },
       [](FileStream* s, ItemInfoArray* items) { return ReadPls(s, items, RuntimeDocuments()); }},
  };
  return formats[i];
}

TEST(HeldNames, NamesTheFormatCannotHoldAreLeftOutAndTold) {
  struct Case {
    const char* url;
    bool held;
  };
  const Case cases[] = {
      {"file:///m/x/first.mp3", true},
      {"file:///m/x/new\nline.mp3", false},
      {"file:///m/x/carriage\rreturn.mp3", false},
      {"file:///m/x/ends with a blank.mp3 ", false},
      {"file:///m/x/ends with a tab\t", false},
      {"http://h/stream\n", false},
      {"file:///m/x/ leading blank.mp3", true},
      {"file:///m/x/#hash.mp3", true},
      // The relative form ("a.mp3") would name another file: written whole.
      {"file:///m/x//a.mp3", true},
      {"file:///m/other/./b.mp3", true},
      {"http://h/last", true},
  };
  ItemInfoArray items;
  std::vector<std::string> held;
  for (const Case& c : cases) {
    items.Append(Item(c.url));
    if (c.held) held.push_back(c.url);
  }
  for (int f = 0; f < 2; ++f) {
    const LineFormat& format = Formats(f);
    for (const bool relative : {false, true}) {
      SCOPED_TRACE(std::string(format.name) + (relative ? " relative" : " absolute"));
      Told().clear();
      FileStream out;
      out.OpenBuffer(u"/m/x/list");
      ASSERT_EQ(format.write(&out, items, relative), static_cast<int32_t>(held.size()));
      TextStream in(BufferText(out), "/m/x/list");
      ItemInfoArray back;
      ASSERT_EQ(format.read(in.get(), &back), static_cast<int32_t>(held.size())) << BufferText(out);
      for (uint32_t i = 0; i < back.Count(); ++i)
        EXPECT_EQ(Utf8(back[i].url), held[i]) << BufferText(out);
      // One line for each name left out, which shows it on one line and names the format.
      ASSERT_EQ(Told().size(), 5u);
      EXPECT_NE(Told()[0].find("/m/x/new\xE2\x90\x8Aline.mp3"), std::string::npos) << Told()[0];
      EXPECT_NE(Told()[0].find(format.name), std::string::npos) << Told()[0];
      EXPECT_NE(Told()[0].find("/m/x/list"), std::string::npos) << Told()[0];
      EXPECT_NE(Told()[4].find("http://h/stream\xE2\x90\x8A"), std::string::npos) << Told()[4];
    }
  }
}

TEST(HeldNames, ManyLeftOutAreToldAsACountAfterTheFirstFew) {
  ItemInfoArray items;
  for (int i = 0; i < 1000; ++i)
    items.Append(Item(("file:///m/x/" + std::to_string(i) + "\nx.mp3").c_str()));
  items.Append(Item("file:///m/x/kept.mp3"));
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(Formats(f).name);
    Told().clear();
    FileStream out;
    out.OpenBuffer(u"/m/x/list");
    ASSERT_EQ(Formats(f).write(&out, items, false), 1);
    ASSERT_EQ(Told().size(), 6u);
    EXPECT_NE(Told()[5].find("1000"), std::string::npos) << Told()[5];
  }
}

}  // namespace
}  // namespace vk2::test
