// Drawing long texts with a real face (FreeType and HarfBuzz): a title in a list row (one line
// cut with an ellipsis) and a wrapped text, each at a full size side by side with the same work
// at a tenth of it. "tenth_ms" is the reference's time per iteration and "ratio" ours over it:
// far below 10 for the row (only what shows is decoded and shaped; what is left is finding the
// text's length), about 10 for wrapping (linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "interfaces/graphics/font.h"
#include "oru/graphics/canvas/canvas_object.h"
#include "oru/graphics/canvas/surface_object.h"
#include "oru/graphics/fonts/font_library.h"
#include "oru/graphics/fonts/text_layout.h"

namespace vk2::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Titles of words and numbers, `codePoints` long.
std::u16string Title(size_t codePoints) {
  std::u16string text;
  for (int i = 0; text.size() < codePoints; ++i)
    text += u"Track " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" Waltz ";
  text.resize(codePoints);
  return text;
}

RefPtr<MFont> Sans() {
  static oru::FontLibrary library;
  FontDescription d;
  d.face = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  d.size = 10;
  d.style = 1;
  RefPtr<MFont> font;
  library.GetFont(d, font.Put());
  return font;
}

RefPtr<MCanvas> RowCanvas() {
  static RefPtr<MSurface> surface;
  RefPtr<MCanvas> canvas;
  if (!surface) gfx::CreateSurface(300, 200, PixelFormat::kArgb32, &surface);
  if (surface) gfx::CreateCanvas(surface.Get(), &canvas);
  return canvas;
}

// Each iteration a new text (its first letter the next one), so the font's kept lines never
// answer.
double RowHeight(MFont* font, std::u16string* text, int32_t width, uint32_t flags) {
  // More variants than the font keeps lines for, taken in turn.
  (*text)[0] = static_cast<char16_t>(u'A' + ((*text)[0] - u'A' + 1) % 26);
  static RefPtr<MCanvas> canvas = RowCanvas();
  const int32_t height = (flags & kTextSingleLine) ? 20 : 200;
  return font->DrawText(canvas.Get(), text->c_str(), static_cast<int32_t>(text->size()),
                        RectI{0, 0, width, height}, flags, 0x1000001000Full, 0xFF000000u, 255);
}

void Run(benchmark::State& state, size_t size, int32_t width, uint32_t flags) {
  RefPtr<MFont> font = Sans();
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  std::u16string full = Title(size);
  std::u16string tenth = Title(size / 10);
  double oursMs = 0;
  double tenthMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(RowHeight(font.Get(), &full, width, flags));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(RowHeight(font.Get(), &tenth, width, flags));
    const auto t2 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    oursMs += Ms(t1 - t0);
    tenthMs += Ms(t2 - t1);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["tenth_ms"] = tenthMs / iterations;
  state.counters["ratio"] = tenthMs > 0 ? oursMs / tenthMs : 0;
}

// A 1 MB title in a 300-pixel row, cut with an ellipsis.
void BM_RowTitle1M(benchmark::State& state) {
  Run(state, 1 << 20, 300, kTextSingleLine | kTextTrimEllipsis);
}
BENCHMARK(BM_RowTitle1M)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 100,000-character text wrapped to 300 pixels.
void BM_Wrap100k(benchmark::State& state) {
  Run(state, 100000, 300, 0);
}
BENCHMARK(BM_Wrap100k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vk2::bench
