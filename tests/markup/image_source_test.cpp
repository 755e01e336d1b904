// Image sources: raster images by name and layers of layered documents, in each mode, with the
// reports of every failure.
#include <gtest/gtest.h>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/error_registry.h"
#include "markup/definition/interface_loader_object.h"
#include "markup/package/memory_package.h"
#include "markup/parse/value_parsers.h"
#include "markup/report/error_sink.h"
#include "markup/resources/image_source.h"
#include "markup/resources/palette.h"
#include "markup/services/markup_services.h"
#include "tests/markup/support/markup_fixture.h"
#include "tests/oru/graphics/images/psd_writer.h"

namespace vk2::markup {
namespace {

using test::BlendKey;

// An error registry with one text for every code.
class OneTextRegistry final
    : public ComObject<OneTextRegistry, Face<MErrorRegistry, kIID_MErrorRegistry>> {
 public:
  // The only instance is a function-local static. Every code maps to the same record, FindTable
  // gives handle 0 and RegisterTable refuses, so any failure it describes reads as this text.
  explicit OneTextRegistry(const char* text) : ComObject(Lifetime::kOwnedElsewhere) {
    record_.message = text;
  }
  ErrorTableHandle FindTable(const char*) override { return 0; }
  const ErrorRecord* GetRecord(int32_t, ErrorTableHandle) override { return &record_; }
  int32_t RegisterTable(ErrorRecord*, uint32_t, const char*) override { return kErrNotSupported; }

 private:
  ErrorRecord record_;
};

// The range constructor copies every byte, zeros included.
std::string Bytes(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A 3 x 2 24-bit BMP.
std::string SmallBmp() {
  std::vector<uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                            3,   0,   0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                            0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
  b.resize(54 + 2 * 12, 0x80);  // two rows of 9 bytes padded to 12
  // Byte 2 is set to the final length, 54 + 24 = 78, which fits in one byte.
  b[2] = static_cast<uint8_t>(b.size());
  return Bytes(b);
}

std::string SkinPsd() {
  test::PsdTestDocument doc;
  doc.width = 64;
  doc.height = 32;
  doc.rle = true;
  doc.merged.assign(64 * 32, 0xFF336699u);
  // Each layer is filled with opaque red over its rect. The glow rect gives the left 10, bottom
  // 20, width 20 and size {20, 16} that the tests below expect, that is 30 - 10 and 20 - 4.
  auto layer = [](RectI rect, const char* name, uint32_t key, uint8_t opacity) {
    test::PsdTestLayer l;
    l.rect = rect;
    l.name = name;
    l.blendKey = key;
    l.opacity = opacity;
    l.pixels.assign(static_cast<size_t>(rect.Width() * rect.Height()), 0xFFFF0000u);
    return l;
  };
  doc.layers.push_back(layer({0, 0, 64, 32}, "base", BlendKey("norm"), 255));
  doc.layers.push_back(layer({10, 4, 30, 20}, "glow", BlendKey("scrn"), 128));
  // The fsub key is reported as unsupported by the blend test, while diss on gone loads.
  doc.layers.push_back(layer({0, 0, 8, 8}, "odd", BlendKey("fsub"), 255));
  doc.layers.push_back(layer({0, 0, 8, 8}, "gone", BlendKey("diss"), 255));
  return Bytes(test::WritePsd(doc));
}

class ImageSourceTest : public ::testing::Test {
 protected:
  // Every report names element_'s tag. The text member has a .png extension, so it shows that only
  // the file part's extension picks the reader.
  void SetUp() override {
    package_ = MemoryPackage::Make(
        {{"skin.psd", SkinPsd()}, {"knob.bmp", SmallBmp()}, {"my.psdata.png", "not an image"}});
    element_ = test::LoadElement("<imagestyle/>");
  }
  bool Load(const char16_t* text, ImageSourceMode mode, ImageSourceResult* out) {
    return LoadImageSource(text, package_.Get(), &element_, mode, true, out);
  }
  // The sink keeps adding up, so tests compare the whole text or take the part after a remembered
  // size.
  std::string Reports() { return Utf8(sink_.Text()); }

  test::InProcessMarkup services_;
  ErrorSinkScope sink_;
  RefPtr<MemoryPackage> package_;
  Element element_;
};

TEST_F(ImageSourceTest, LayersInEveryMode) {
  ImageSourceResult r;
  ASSERT_TRUE(Load(u"skin.psd|glow@10,10", ImageSourceMode::kBounds, &r));
  EXPECT_EQ(r.bounds.left, 10);
  EXPECT_EQ(r.bounds.bottom, 20);
  ASSERT_TRUE(Load(u"res://SKIN.psd|glow", ImageSourceMode::kImage, &r));
  ASSERT_TRUE(r.image);
  EXPECT_EQ(r.image->Bounds().Width(), 20);
  ASSERT_TRUE(Load(u"skin.psd|glow", ImageSourceMode::kOpacity, &r));
  // The layer's opacity byte 128 comes back scaled to 0..1.
  EXPECT_DOUBLE_EQ(r.opacity, 128 / 255.0);
  struct Blend {
    const char16_t* text;
    uint64_t code;
  } blends[] = {{u"skin.psd|base", 0x1000001000F},
                {u"skin.psd|glow", 0x1000001160F},
                {u"skin.psd|gone", 0x4000001000F}};
  for (const auto& b : blends) {
    ASSERT_TRUE(Load(b.text, ImageSourceMode::kLayerBlitMode, &r)) << Utf8(TString(b.text));
    EXPECT_EQ(r.blitMode, b.code);
  }
  EXPECT_EQ(Reports(), "");
}

TEST_F(ImageSourceTest, TheDocumentWithoutALayerIsItsMergedImage) {
  ImageSourceResult r;
  ASSERT_TRUE(Load(u"skin.psd", ImageSourceMode::kBounds, &r));
  EXPECT_EQ(r.bounds.right, 64);
  EXPECT_EQ(r.bounds.bottom, 32);
  ASSERT_TRUE(Load(u"skin.psd", ImageSourceMode::kImage, &r));
  EXPECT_EQ(r.image->Bounds().Height(), 32);
  // Without a layer part there is no blend mode or opacity; each failure adds one report.
  EXPECT_FALSE(Load(u"skin.psd", ImageSourceMode::kLayerBlitMode, &r));
  EXPECT_FALSE(Load(u"skin.psd", ImageSourceMode::kOpacity, &r));
  EXPECT_EQ(Reports(),
            "\tError in tag <imagestyle> on line (1):\n\tBackground layers do not have "
            "blendmodes.\n"
            "\tError in tag <imagestyle> on line (1):\n\tBackground layers do not have "
            "opacity.\n");
}

TEST_F(ImageSourceTest, FailuresAreReported) {
  ImageSourceResult r;
  // The reports follow the order of the calls. absent.psd adds two: one for the lookup and one for
  // the load.
  EXPECT_FALSE(Load(u"skin.psd|missing", ImageSourceMode::kBounds, &r));
  EXPECT_FALSE(Load(u"skin.psd|odd", ImageSourceMode::kLayerBlitMode, &r));
  EXPECT_FALSE(Load(u"absent.psd", ImageSourceMode::kBounds, &r));
  // Only the file part's extension counts: this is a raster name, and not a loadable one.
  EXPECT_FALSE(Load(u"my.psdata.png", ImageSourceMode::kImage, &r));
  EXPECT_FALSE(Load(u"knob.bmp", ImageSourceMode::kOpacity, &r));
  EXPECT_EQ(Reports(),
            "\tError in tag <imagestyle> on line (1):\n\tCould not find layer \"missing\" in "
            "\"skin.psd\"\nPSD image type requires a valid/existing layer name.\n\n"
            "\tError in tag <imagestyle> on line (1):\n\tblendmode for PSD layer: \"fsub\" is not "
            "supported.\n"
            "\tError in tag <imagestyle> on line (1):\n\tResource \"absent.psd\" of source "
            "\"absent.psd\" was not found in package \n\n"
            "\tError in tag <imagestyle> on line (1):\n\tCould not load \"absent.psd\". \n\n"
            "\tError in tag <imagestyle> on line (1):\n\tsource=\"my.psdata.png\"\nRaster image "
            "\"my.psdata.png\" is not supported\n\n"
            "\tError in tag <imagestyle> on line (1):\n\topacity not supported for given image "
            "type: \"knob.bmp\"\n");
}

TEST_F(ImageSourceTest, ALayeredSourceSaysWhyItDidNotLoad) {
  package_ = MemoryPackage::Make({{"skin.psd", SkinPsd()}, {"bad.psd", "8BPS, and no more"}});
  const std::string tag = "\tError in tag <imagestyle> on line (1):\n\t";
  struct Case {
    const char16_t* source;
    bool withCause;  // the error service has a text for the failure
    std::string report;
  } cases[] = {
      {u"res://", false, tag + "Invalid resource\n\n"},
      {u"res://absent.psd|glow", false,
       tag + "Resource \"absent.psd\" of source \"res://absent.psd|glow\" was not found in "
             "package \n\n"},
      {u"bad.psd", false, tag + "Unkown error loading the PSD of source \"bad.psd\"\n"},
      {u"bad.psd|glow", true,
       tag + "Error loading the PSD of source \"bad.psd|glow\" \ncause: damaged\n\n"},
  };
  // Static, so it outlives every scope that serves it.
  static OneTextRegistry damaged("damaged");
  for (const Case& c : cases) {
    const size_t before = Reports().size();
    {
      // The registry is served only inside this block, so only the case with a cause prints
      // "cause: damaged".
      test::ServedRuntime errors;
      if (c.withCause) {
        errors.Serve(kRuntimeRootClass, kIID_MErrorRegistry,
                     [] { return test::Served<MErrorRegistry>(&damaged); });
      }
      EXPECT_FALSE(LoadPsdSource(package_.Get(), &element_, c.source, true));
    }
    EXPECT_EQ(Reports().substr(before), c.report) << Utf8(TString(c.source));
  }
  // A silent caller hears nothing; a document that loads is shared with every other holder.
  const size_t before = Reports().size();
  // The false argument makes the call silent: it fails without adding to the reports.
  EXPECT_FALSE(LoadPsdSource(package_.Get(), &element_, u"absent.psd", false));
  EXPECT_EQ(Reports().size(), before);
  RefPtr<MLayeredImage> held = LoadPsdSource(package_.Get(), &element_, u"skin.psd|glow", true);
  ASSERT_TRUE(held);
  EXPECT_EQ(LoadPsdSource(package_.Get(), &element_, u"res://skin.psd", true).Get(), held.Get());
}

TEST_F(ImageSourceTest, ClearingALoaderLetsTheNextDocumentsLoadLayeredImagesAfresh) {
  // held keeps the first document alive, so the later object cannot reuse its address and the
  // inequality below is meaningful.
  RefPtr<MLayeredImage> held = LoadPsdSource(package_.Get(), &element_, u"skin.psd", true);
  ASSERT_TRUE(held);
  ASSERT_EQ(LoadPsdSource(package_.Get(), &element_, u"skin.psd", true).Get(), held.Get());
  auto loader = InterfaceLoader::Make();
  // Clear on a freshly made loader returns 0 and empties the shared store that LoadPsdSource reads
  // from.
  EXPECT_EQ(loader->Clear(), 0);
  RefPtr<MLayeredImage> after = LoadPsdSource(package_.Get(), &element_, u"skin.psd", true);
  ASSERT_TRUE(after);
  EXPECT_NE(after.Get(), held.Get());
}

TEST_F(ImageSourceTest, RasterImagesGiveTheirSize) {
  ImageSourceResult r;
  ASSERT_TRUE(Load(u"knob.bmp", ImageSourceMode::kBounds, &r));
  EXPECT_EQ(r.bounds.right, 3);
  EXPECT_EQ(r.bounds.bottom, 2);
}

TEST_F(ImageSourceTest, GeometryAndBlitModesUseImageSourcesOnlyForResourceNames) {
  PointD size;
  EXPECT_EQ(
      ParsePointOrSize(true, u"skin.psd|glow", &element_, &size, true, package_.Get(), nullptr),
      13);
  // The size is the glow layer's width and height, 30 - 10 and 20 - 4.
  EXPECT_EQ(size, (PointD{20, 16}));
  RectD rect;
  EXPECT_GT(ParseRect(u"knob.bmp", &element_, &rect, true, package_.Get(), nullptr), 0);
  EXPECT_EQ(rect, (RectD{0, 0, 3, 2}));
  // A plain name is looked up as a name, never loaded as an image.
  EXPECT_EQ(ParsePointOrSize(false, u"knob", &element_, &size, true, package_.Get(), nullptr), 0);
  EXPECT_EQ(Reports(), "\tError in tag <imagestyle> on line (1):\n\tPoint \"knob\" not found.\n\n");
  // An unknown blit word falls back to the whole text as a layer's blend mode.
  struct NoNames final : NamedCollections {
    bool FindNamedPoint(std::u16string_view, PointD*) override { return false; }
    bool FindNamedRect(std::u16string_view, RectD*) override { return false; }
    bool FindNamedColor(std::u16string_view, uint32_t*) override { return false; }
    RefPtr<Palette> FindNamedPalette(std::u16string_view) override { return nullptr; }
    MResourceFile* Package() override { return nullptr; }
  } names;
  uint64_t code = 0;
  EXPECT_TRUE(ParseBlitMode(u"skin.psd|glow", &code, &element_, true, kBlitCopyAllChannels,
                            package_.Get(), &names));
  EXPECT_EQ(code, 0x1000001160Full);
}

}  // namespace
}  // namespace vk2::markup
