// Attribute values: every parser reads arbitrary text against a small tree of named points,
// rectangles and colours (some naming each other in a circle) without crashing, and never
// consumes more than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/markup_fuzz_common.h"
#include "markup/parse/identifiers.h"
#include "markup/parse/value_parsers.h"
#include "markup/report/error_sink.h"
#include "markup/services/markup_services.h"

namespace {

using namespace vk2;
using namespace vk2::markup;

// Point p names q and q names p, colour c names d and d names c, so a parser that follows names
// from the probe meets a cycle; r is the only definition that names nothing.
constexpr char kTree[] =
    "<interface><point name=\"p\">q @ 1,1</point><point name=\"q\">p</point>"
    "<rect name=\"r\">1,2,3,4</rect><color name=\"c\">d:rg + #10</color>"
    "<color name=\"d\">c</color><window><probe/></window></interface>";

Element Probe() {
  // Built once per process and copied out on each call, so every input runs against the same tree.
  static Element probe = [] {
    // Called first so the XML document service is served before MakeXmlDocument asks for it.
    markupfuzz::Runtime();
    RefPtr<MXmlDocument> document = MakeXmlDocument();
    // A fixed tree that fails to load would leave every input parsing against nothing, so that
    // case aborts.
    if (document->Load(kTree, sizeof kTree - 1, 0) != 0) std::abort();
    MXmlNode* root = nullptr;
    document->Root(&root);
    Element top(RefPtr<MXmlNode>::Adopt(root));
    return top.Child(u"interface", 0).Child(u"window", 0).Child(u"probe", 0);
  }();
  return probe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the parser and its flag; the rest is the text.
  if (size < 1) return 0;
  std::u16string text;
  // Each remaining byte becomes one UTF-16 unit, so the text is size - 1 units long and every unit
  // is below 0x100.
  for (size_t i = 1; i < size; ++i)
    text.push_back(static_cast<char16_t>(data[i]));
  Element probe = Probe();
  ErrorSinkScope sink;
  const int32_t limit = static_cast<int32_t>(text.size());
  // Example: data[0] = 14 gives 14 % 6 = 2, the colour parser; data[0] = 12 gives case 0 with 12 &
  // 8 set, so the point parser gets a nonzero flag.
  switch (data[0] % 6) {
    case 0: {
      PointD p;
      if (ParsePointOrSize(data[0] & 8, text, &probe, &p, true, nullptr, nullptr) > limit)
        std::abort();
      break;
    }
    case 1: {
      RectD r, fractions{0, 0.5, 1, 1};
      if (ParseRect(text, &probe, &r, true, nullptr, nullptr,
                    (data[0] & 8) ? &fractions : nullptr) > limit)
        std::abort();
      break;
    }
    case 2: {
      uint32_t c = 0;
      if (ParseColor(text, &c, &probe, nullptr) > limit) std::abort();
      break;
    }
    case 3: {
      uint64_t code = 0;
      // Cases 3 to 5 check nothing beyond not crashing.
      ParseBlitMode(text, &code, &probe, true, kBlitCopyAllChannels, nullptr, nullptr);
      break;
    }
    case 4: {
      uint64_t code = 0;
      // Example: data[0] = 250 gives 250 / 6 = 41 and 41 % 20 = 1, keyword group 1.
      ParseKeywordList(text, &code, Keywords(static_cast<KeywordGroup>(data[0] / 6 % 20)));
      break;
    }
    default: {
      Guid g;
      ParseGuidString(text, &g);
      break;
    }
  }
  return 0;
}
