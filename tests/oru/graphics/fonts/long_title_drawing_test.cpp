// A title far longer than its row draws exactly as its start does: a single line cut at its
// width is decoded and laid out only as far as the row shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/util/result.h"
#include "interfaces/graphics/font.h"
#include "oru/graphics/canvas/canvas_object.h"
#include "oru/graphics/canvas/surface_object.h"
#include "oru/graphics/fonts/font_library.h"

namespace vk2::test::long_title_drawing {
namespace {

std::vector<uint32_t> Row(MFont* font, const std::u16string& text, uint32_t flags) {
  RefPtr<MSurface> surface;
  EXPECT_EQ(gfx::CreateSurface(240, 24, PixelFormat::kArgb32, &surface), kOk);
  RefPtr<MCanvas> canvas;
  EXPECT_EQ(gfx::CreateCanvas(surface.Get(), &canvas), kOk);
  EXPECT_EQ(font->DrawText(canvas.Get(), text.c_str(), static_cast<int32_t>(text.size()),
                           RectI{0, 0, 240, 24}, flags, 0x1000001000Full, 0xFF000000u, 255),
            kOk);
  SurfaceView view;
  surface->GetView(&view);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < view.height; ++y)
    out.insert(out.end(), view.Argb(y), view.Argb(y) + view.width);
  return out;
}

TEST(LongTitleDrawing, AHugeTitleDrawsAsItsStart) {
  oru::FontLibrary library;
  FontDescription d;
  d.face = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  d.size = 10;
  d.style = 1;
  RefPtr<MFont> font;
  ASSERT_EQ(library.GetFont(d, font.Put()), kOk);
  std::u16string huge;
  while (huge.size() < (1u << 20))
    huge += u"Nocturne in E flat \U0001D11E ";
  const std::u16string start = huge.substr(0, 2000);
  for (uint32_t flags : {kTextSingleLine | kTextTrimEllipsis, kTextSingleLine | kTextTrimChars,
                         kTextSingleLine | kTextVCenter}) {
    SCOPED_TRACE(flags);
    const auto drawn = Row(font.Get(), huge, flags);
    EXPECT_EQ(drawn, Row(font.Get(), start, flags));
    size_t ink = 0;
    for (uint32_t p : drawn)
      ink += (p >> 24) != 0;
    EXPECT_GT(ink, 100u);
  }
  // One line high, however long.
  EXPECT_EQ(font->WrappedHeight(huge.c_str(), -1, 240, kTextSingleLine),
            font->WrappedHeight(u"N", -1, 240, kTextSingleLine));
}

}  // namespace
}  // namespace vk2::test::long_title_drawing
