#include "markup/resources/image_source.h"

#include <string>

#include "foundation/util/result.h"
#include "markup/keywords/keyword_tables.h"
#include "markup/report/error_sink.h"
#include "markup/services/markup_services.h"

namespace vk2::markup {
namespace {

// Packs four characters big-endian, with the first in the high byte, so Key("abcd") is 'a'<<24 |
// 'b'<<16 | 'c'<<8 | 'd'; the fifth array slot is the terminator. Layer blend keys are compared in
// this form.
constexpr uint32_t Key(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Pairs a layer blend key with the low bits that LayerBlendKeyToBlitMode ORs into
// kAlphaBlendLayer.
struct BlendKeyRow {
  uint32_t key;
  uint32_t lowWord;
};
constexpr BlendKeyRow kBlendKeys[] = {
    {Key("norm"), 0x1000F}, {Key("mul "), 0x1150F}, {Key("lum "), 0x1140F}, {Key("div "), 0x11A0F},
    {Key("smud"), 0x11E0F}, {Key("lite"), 0x11D0F}, {Key("diff"), 0x10D0F}, {Key("dark"), 0x11C0F},
    {Key("scrn"), 0x1160F}, {Key("over"), 0x1170F}, {Key("colr"), 0x1130F}, {Key("hLit"), 0x1190F},
    {Key("sLit"), 0x1180F}, {Key("idiv"), 0x11B0F}};

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  // The size check comes first, so a text shorter than the prefix is false rather than a shorter
  // comparison.
  return text.size() >= prefix.size() &&
         TString(text.substr(0, prefix.size())).Equals(TString(prefix), false);
}

std::u16string_view DropResourcePrefix(std::u16string_view text) {
  if (StartsWithNoCase(text, u"res://")) text.remove_prefix(6);
  return text;
}

// The file part ends at a blank, '@' or '|'; the layer name at a blank or '@'.
void SplitSource(std::u16string_view text, std::u16string_view* file, std::u16string_view* layer,
                 bool* hasLayer) {
  // "skin.psd|Top@2x" gives file "skin.psd", hasLayer true and layer "Top". "a.png@2x" gives file
  // "a.png" and no layer. "x.psd|" gives hasLayer true with an empty layer. With no separator, end
  // is npos and file is the whole text.
  size_t end = text.find_first_of(u" @|");
  *file = text.substr(0, end);
  *hasLayer = end != std::u16string_view::npos && text[end] == u'|';
  *layer = std::u16string_view();
  if (*hasLayer) {
    std::u16string_view rest = text.substr(end + 1);
    *layer = rest.substr(0, rest.find_first_of(u" @"));
  }
}

bool IsLayeredFile(std::u16string_view file) {
  // More than four characters are needed, so ".psd" alone is not layered; the case-insensitive
  // compare makes "A.PSD" layered.
  return file.size() > 4 && TString(file.substr(file.size() - 4)).Equals(u".psd", false);
}

void Report(bool report, const Element* element, const TString& message) {
  if (report) ReportMmlError(element, message);
}

bool LoadRaster(std::u16string_view text, MResourceFile* package, const Element* element,
                ImageSourceMode mode, bool report, ImageSourceResult* out) {
  TString whole(text);
  auto notSupported = [&] {
    Report(report, element,
           TString::Format(u"source=\"%s\"\nRaster image \"%s\" is not supported\n", whole, whole));
    return false;
  };
  // Raster images have neither blend modes nor opacity; these modes fail before any service is
  // asked.
  if (mode == ImageSourceMode::kLayerBlitMode) {
    Report(report, element,
           TString::Format(u"blendmode not supported for given image type: \"%s\"", whole));
    return false;
  }
  if (mode == ImageSourceMode::kOpacity) {
    Report(report, element,
           TString::Format(u"opacity not supported for given image type: \"%s\"", whole));
    return false;
  }
  std::u16string_view name = DropResourcePrefix(text);
  auto service = ImageService();
  // An empty name, a missing image service or a missing package all produce the same "not
  // supported" report.
  if (name.empty() || !service || !package) return notSupported();
  RefPtr<MRasterImage> image;
  // The load counts only with a zero result and a non-null image.
  if (service->LoadImage(package, Utf8(name).c_str(), image.Put()) != 0 || !image)
    return notSupported();
  RectI bounds = image->Bounds();
  // A raster's bounds always start at the origin. kBounds mode still loads the whole image to get
  // them.
  out->bounds = {0, 0, bounds.Width(), bounds.Height()};
  out->image = std::move(image);
  return true;
}

}  // namespace

RefPtr<MLayeredImage> LoadPsdSource(MResourceFile* package, const Element* element,
                                    std::u16string_view source, bool report) {
  const TString sourceText(source);
  std::u16string_view file, layer;
  bool hasLayer = false;
  // Only the file part is loaded here; a layer name after '|' is ignored.
  SplitSource(DropResourcePrefix(source), &file, &layer, &hasLayer);
  if (file.empty()) {
    Report(report, element, TString(u"Invalid resource\n"));
    return nullptr;
  }
  auto service = ImageService();
  RefPtr<MLayeredImage> document;
  // Without a service or package, r is kErrNoService. That is neither success nor not-found, so it
  // falls through to the ErrorText report below.
  const int32_t r = service && package
                        ? service->LoadLayeredImage(package, Utf8(file).c_str(), document.Put())
                        : kErrNoService;
  if (r == 0 && document) return document;
  if (r == kErrResourceNotFound) {
    Report(report, element,
           TString::Format(u"Resource \"%s\" of source \"%s\" was not found in package \n",
                           TString(file), sourceText));
    return nullptr;
  }
  // The registry's message for r; when it has none, the generic message is used.
  const TString cause = ErrorText(r);
  Report(report, element,
         cause.IsEmpty()
             ? TString::Format(u"Unkown error loading the PSD of source \"%s\"", sourceText)
             : TString::Format(u"Error loading the PSD of source \"%s\" \ncause: %s\n", sourceText,
                               cause));
  return nullptr;
}

namespace {

bool LoadLayered(std::u16string_view text, MResourceFile* package, const Element* element,
                 ImageSourceMode mode, bool report, ImageSourceResult* out) {
  std::u16string_view file, layer;
  bool hasLayer = false;
  SplitSource(DropResourcePrefix(text), &file, &layer, &hasLayer);
  TString fileText(file);
  // LoadPsdSource reports its own cause, so a failed load yields that report and then this "Could
  // not load" one.
  RefPtr<MLayeredImage> document = LoadPsdSource(package, element, text, report);
  if (!document) {
    Report(report, element, TString::Format(u"Could not load \"%s\". \n", fileText));
    return false;
  }
  // A missing or empty layer name ("x.psd" or "x.psd|") means the whole document: its size, or its
  // merged render.
  if (!hasLayer || layer.empty()) {
    int32_t width = 0, height = 0;
    document->GetSize(&width, &height);
    switch (mode) {
      case ImageSourceMode::kBounds:
        out->bounds = {0, 0, width, height};
        return true;
      case ImageSourceMode::kImage: {
        int32_t r = document->Render(kMergedLayer, out->image.Put());
        if (r == 0 && out->image) {
          out->bounds = {0, 0, width, height};
          return true;
        }
        TString reason = ErrorText(r);
        Report(report, element,
               reason.IsEmpty()
                   ? TString::Format(u"Could not load \"Background\". \nUnknown error: %x", r)
                   : TString::Format(u"Could not load \"Background\". \nReason: %s\n", reason));
        return false;
      }
      case ImageSourceMode::kLayerBlitMode:
        Report(report, element, TString(u"Background layers do not have blendmodes."));
        return false;
      case ImageSourceMode::kOpacity:
        Report(report, element, TString(u"Background layers do not have opacity."));
        return false;
    }
    // Reached only for a mode value outside the four enumerators.
    return false;
  }
  TString layerText(layer);
  int32_t index = 0;
  if (document->FindLayer(layerText.c_str(), &index) != 0) {
    Report(report, element,
           TString::Format(u"Could not find layer \"%s\" in \"%s\"\nPSD image type requires a "
                           u"valid/existing layer name.\n",
                           layerText, fileText));
    return false;
  }
  switch (mode) {
    case ImageSourceMode::kBounds:
      // Success here is LayerRect's own result, which writes straight into out->bounds.
      return document->LayerRect(index, &out->bounds) == 0;
    case ImageSourceMode::kImage: {
      int32_t r = document->Render(index, out->image.Put());
      if (r == 0 && out->image) {
        // LayerRect's result is not checked once rendering has succeeded.
        document->LayerRect(index, &out->bounds);
        return true;
      }
      TString reason = ErrorText(r);
      Report(report, element,
             reason.IsEmpty()
                 ? TString::Format(u"Could not load layer %s. \nUnknown error: %x", layerText, r)
                 : TString::Format(u"Could not load layer %s. \nReason: %s\n", layerText, reason));
      return false;
    }
    case ImageSourceMode::kOpacity: {
      uint8_t opacity = 255;
      // A failure here returns false without a report. The byte scales to 0..1, so 128 gives about
      // 0.502.
      if (document->LayerOpacity(index, &opacity) != 0) return false;
      out->opacity = opacity / 255.0;
      return true;
    }
    case ImageSourceMode::kLayerBlitMode: {
      uint32_t key = 0;
      // LayerBlendKey's result is not checked. If it writes nothing, key stays 0, matches no row,
      // and is reported below.
      document->LayerBlendKey(index, &key);
      if (LayerBlendKeyToBlitMode(key, &out->blitMode)) return true;
      // Unpacks the key in Key's order, high byte first, into a terminated string for the %S
      // format.
      char keyText[5] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key), 0};
      Report(report, element,
             TString::Format(u"blendmode for PSD layer: \"%S\" is not supported.", keyText));
      return false;
    }
  }
  return false;
}

}  // namespace

bool LooksLikeImageSource(std::u16string_view word) {
  return word.find_first_of(u".|") != std::u16string_view::npos ||
         StartsWithNoCase(word, u"res://");
}

bool LayerBlendKeyToBlitMode(uint32_t key, uint64_t* code) {
  // The dissolve key is matched before the table and uses kAlphaBlendDissolve instead of
  // kAlphaBlendLayer.
  if (key == Key("diss")) {
    *code = kAlphaBlendDissolve | 0x1000F;
    return true;
  }
  for (const BlendKeyRow& row : kBlendKeys) {
    if (row.key == key) {
      *code = kAlphaBlendLayer | row.lowWord;
      return true;
    }
  }
  return false;
}

bool LoadImageSource(std::u16string_view text, MResourceFile* package, const Element* element,
                     ImageSourceMode mode, bool report, ImageSourceResult* out) {
  ImageSourceResult scratch;
  // Lets callers pass a null `out` when only success matters; results then go to the local scratch
  // value.
  if (!out) out = &scratch;
  std::u16string_view file, layer;
  bool hasLayer = false;
  SplitSource(DropResourcePrefix(text), &file, &layer, &hasLayer);
  // Only the file part's extension decides: "my.psdata.png" is a raster image.
  if (IsLayeredFile(file)) return LoadLayered(text, package, element, mode, report, out);
  return LoadRaster(text, package, element, mode, report, out);
}

}  // namespace vk2::markup
