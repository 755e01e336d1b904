/*
 * Helpers for the style tests. TestCanvas makes an ARGB32 surface, a canvas that draws into it and
 * a view that reads its pixels back; At, Fill and InkBounds all work through that view. ImageFile
 * turns pixels into PSD bytes that can be stored as a package file, and GlyphStrip uses it to
 * build an 8×4 image. StyleDocument stores a body as the package's index.mml, loads it and keeps
 * the first definition, where Style and Shape look up groups by name. Near compares two colours
 * one channel at a time.
 */
#include "tests/markup/styles/style_fixture.h"

#include <cstdlib>

#include "oru/graphics/canvas/canvas_object.h"
#include "oru/graphics/canvas/surface_object.h"
#include "tests/oru/graphics/images/psd_writer.h"

namespace vk2::test {

TestCanvas::TestCanvas(int32_t width, int32_t height) {
  // The surface has to exist before the canvas that draws into it, and the view is taken from that
  // same surface, so the canvas's drawing shows up in At.
  gfx::CreateSurface(width, height, PixelFormat::kArgb32, &surface_);
  gfx::CreateCanvas(surface_.Get(), &canvas_);
  surface_->GetView(&view_);
}

uint32_t TestCanvas::At(int32_t x, int32_t y) const {
  // Indexes row y first and then column x; callers keep both coordinates inside the view.
  return view_.Argb(y)[x];
}

void TestCanvas::Fill(uint32_t premultiplied) {
  for (int32_t y = 0; y < view_.height; ++y) {
    for (int32_t x = 0; x < view_.width; ++x)
      view_.Argb(y)[x] = premultiplied;
  }
}

RectI TestCanvas::InkBounds() const {
  // The rectangle starts inverted (left at the width, right at 0), so the first inked pixel sets
  // all four edges; a single inked pixel at (3,2) gives {3,2,4,3}.
  RectI ink{view_.width, view_.height, 0, 0};
  for (int32_t y = 0; y < view_.height; ++y) {
    for (int32_t x = 0; x < view_.width; ++x) {
      if (Alpha(At(x, y)) == 0) continue;
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
             std::max(ink.bottom, y + 1)};
    }
  }
  // A rectangle that Empty accepts becomes the default RectI, so a canvas with no ink gives one
  // fixed answer.
  return ink.Empty() ? RectI{} : ink;
}

std::string ImageFile(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  PsdTestDocument doc;
  doc.width = width;
  doc.height = height;
  // The pixels are written as the merged image with its alpha kept; no other field of the document
  // is set here.
  doc.mergedAlpha = true;
  doc.merged = pixels;
  std::vector<uint8_t> bytes = WritePsd(doc);
  // The bytes are copied into a string so they can be a file's content in the map that
  // StyleDocument and LoadDuv take.
  return std::string(bytes.begin(), bytes.end());
}

std::string GlyphStrip() {
  constexpr uint32_t kSep = 0xFFFF00FF, kMark = 0xFF000000, kInk = 0xFFFFFFFF, kNone = 0;
  const uint32_t rows[4][8] = {
      {kSep, kMark, kMark, kSep, kMark, kMark, kMark, kSep},
      {kSep, kInk, kInk, kSep, kNone, kInk, kNone, kSep},
      {kSep, kInk, kInk, kSep, kNone, kInk, kNone, kSep},
      {kSep, kInk, kInk, kSep, kNone, kInk, kNone, kSep},
  };
  std::vector<uint32_t> pixels;
  for (const auto& row : rows)
    pixels.insert(pixels.end(), row, row + 8);
  return ImageFile(8, 4, pixels);
}

StyleDocument::StyleDocument(const std::string& body, std::map<std::string, std::string> files,
                             const char16_t* language) {
  // The package holds its files before the document loads: the loader may read at once.
  files["index.mml"] = Duv(body);
  // The package takes over the file map, index.mml included.
  duv.package = markup::MemoryPackage::Make(std::move(files));
  duv.loader = markup::InterfaceLoader::Make();
  LoadContext context;
  context.language = language;
  TString error;
  // No parent definition is given, so the document is loaded on its own.
  duv.result =
      duv.loader->LoadFromPackage(duv.package.Get(), "index.mml", &context, &error, nullptr);
  duv.error = Utf8(error);
  // Definition with no name takes the loader's first definition, by index 0.
  definition = duv.Definition();
}

markup::StyleScope StyleDocument::Scope() const {
  // Style and Shape both look names up in the scope built here from the loaded definition.
  return markup::StyleScope::Of(definition.Get());
}

RefPtr<markup::ImageStyleGroup> StyleDocument::Style(const char16_t* name) const {
  return markup::FindImageStyle(Scope(), name);
}

RefPtr<markup::ShapeGroup> StyleDocument::Shape(const char16_t* name) const {
  return markup::FindShape(Scope(), name);
}

bool Near(uint32_t a, uint32_t b, int32_t tolerance) {
  // Each of the four bytes is compared with the tolerance counted as allowed: 0xFF102030 and
  // 0xFF102033 differ by 3 in the low byte, so they pass with a tolerance of 3 and fail with 2.
  for (int32_t shift = 0; shift < 32; shift += 8) {
    int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
    int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

}  // namespace vk2::test
