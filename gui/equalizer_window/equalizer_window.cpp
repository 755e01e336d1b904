/*
 * Implements the equalizer window. Setup creates a script engine and registers the script methods,
 * and LoadStyle reads the look from the markup's property element. The band values live in bands_,
 * which reads them from the script when the window is attached and again whenever the script calls
 * UpdateDisplay or UpdateBands. Mouse queries press, move and release a drag through bands_, with
 * a repaint whenever it reports a change. OnPaint splits the height into a band area above two
 * label lines and draws each band as a plain column or with the look's track, fill and handle
 * images.
 */
#include "gui/equalizer_window/equalizer_window.h"

#include <algorithm>
#include <cmath>

#include "component/module/runtime_loader.h"
#include "component/window/window_font.h"
#include "gui/window_base/style_element.h"
#include "interfaces/graphics/canvas.h"

namespace vk2::gui {
namespace {

constexpr uint32_t kScriptFlags = 0x10000;
// Every channel written, the source over what is there.
constexpr uint64_t kAllChannels = 0xF;

}  // namespace

void EqualizerWindow::Setup() {
  engine_ = CreateRuntimeObject<MScriptEngine>(kMmlModuleClass, kIID_MScriptEngine);
  if (MScriptObject* script = Script()) {
    script->SetClassName(TString(u"Brint Equalizer Window"));
    script->SetVersion(kScriptFlags);
    RegisterEqualizerMethods(script, this);
  }
}

ScriptObjectEqualizer EqualizerWindow::Functions() {
  return ScriptObjectEqualizer(Script(), engine_.Get());
}

void EqualizerWindow::LoadStyle(MWindowDefinition* markup, MInterfaceDefinition* iface) {
  // Missing markup or interface leaves every field at its default, so loading again resets the
  // look to plain columns.
  EqualizerLook look;
  MXmlNode* element = markup ? markup->GetPropertyElement() : nullptr;
  if (element && iface) {
    look.background = ReadImageAttribute(iface, element, u"background");
    look.track = ReadImageAttribute(iface, element, u"track");
    look.fill = ReadImageAttribute(iface, element, u"fill");
    look.handle = ReadImageAttribute(iface, element, u"handle");
    ReadRectAttribute(iface, element, u"rect_track", &look.trackRect);
    ReadRectAttribute(iface, element, u"rect_handle", &look.handleRect);
    ReadColorAttribute(iface, element, u"font_color", &look.labelColor);
    look.font = ReadFontAttribute(iface, element, u"font_style");
  }
  look_ = std::move(look);
  Repaint();
}

void EqualizerWindow::DrawStyledBand(MCanvas* canvas, double centre, double level, double area) {
  const auto x = static_cast<int32_t>(std::lround(centre));
  const auto& t = look_.trackRect;
  // With the default rect_track {-2, 0, 2, 0}, centre 50 and area 100, the track spans x 48 to 52
  // and y 0 to 100.
  const RectI track{x + t[0], t[1], x + t[2], static_cast<int32_t>(area) + t[3]};
  if (look_.track) {
    look_.track->Draw(track, canvas, kStyleStateNormal, 1.0, VisualParameters{});
  }
  const auto y = static_cast<int32_t>(std::lround(level));
  const auto middle = static_cast<int32_t>(std::lround(area / 2));
  // The fill runs between the gain's y and the middle of the band area, whichever is higher; a
  // gain at the middle draws none.
  if (look_.fill && y != middle) {
    const RectI fill{track.left, std::min(y, middle), track.right, std::max(y, middle)};
    look_.fill->Draw(fill, canvas, kStyleStateNormal, 1.0, VisualParameters{});
  }
  if (look_.handle) {
    // The handle stays whole inside the band area at either end of its travel.
    const auto& h = look_.handleRect;
    // With the default rect_handle {-8, -5, 8, 5} and area 100, y is held within 5 to 95, so the
    // handle's edges stay within 0 to 100.
    const int32_t centreY = std::clamp(y, -h[1], static_cast<int32_t>(area) - h[3]);
    const RectI handle{x + h[0], centreY + h[1], x + h[2], centreY + h[3]};
    look_.handle->Draw(handle, canvas, kStyleStateNormal, 1.0, VisualParameters{});
  }
}

EqualizerGeometry EqualizerWindow::Geometry() {
  SizeI size;
  GetValue(kValueSize, &size, sizeof size);
  // The line height comes from the label font, either the look's own or the one the window
  // inherits.
  return EqualizerGeometry{size.width, size.height, markup::FontLineHeight(LabelFont())};
}

MFont* EqualizerWindow::LabelFont() {
  return look_.font ? look_.font.Get() : markup::InheritedWindowFont(this);
}

void EqualizerWindow::UpdateFromScript(bool gainsOnly) {
  ScriptObjectEqualizer functions = Functions();
  // Repaints only when the bands report a change.
  if (bands_.Update(functions, gainsOnly)) Repaint();
}

int32_t EqualizerWindow::OnPaint(MCanvas* canvas, const PaintRecord* record) {
  // Without a canvas nothing is drawn and the base paint's answer is returned.
  if (!canvas) return ModuleWindowCore::OnPaint(canvas, record);
  const EqualizerGeometry geometry = Geometry();
  const RectD all{0, 0, static_cast<double>(geometry.width), static_cast<double>(geometry.height)};
  const bool styled = look_.Styled();
  // The solid fill is drawn only when no background image was drawn and the bands are plain, so a
  // styled look without a background image leaves the area unfilled.
  if (!DrawOverWindow(look_.background.Get(), canvas) && !styled) {
    canvas->FillRect(all, kEqualizerBackground, kAllChannels, 256, false);
  }
  // Two label lines stay below the band area: for example, height 120 with line height 16 leaves
  // an area of 88. A non-positive area puts the middle and the labels' top at 0.
  const double area = geometry.height - 2.0 * geometry.lineHeight;
  if (area > 0 && !styled) {
    canvas->FrameRect(RectD{0, 0, static_cast<double>(geometry.width), area}, 1, 1,
                      kEqualizerBandColor, kAllChannels, 256, false);
  }
  const std::vector<EqualizerBand> bands = bands_.Snapshot();
  const int32_t count = static_cast<int32_t>(bands.size());
  MFont* font = LabelFont();
  if (count > 0 && geometry.width > 0) {
    // The bands are spread evenly with one spacing of margin at each end: width 300 with 5 bands
    // gives a spacing of 50 and centres at 50, 100, 150, 200 and 250.
    const double spacing = static_cast<double>(geometry.width) / (count + 1);
    for (int32_t i = 0; i < count; ++i) {
      const double centre = (i + 1) * spacing;
      const double level = EqualizerLevelY(bands[i].gain, geometry);
      if (styled) {
        DrawStyledBand(canvas, centre, level, area > 0 ? area : 0);
      }
      const double middle = area > 0 ? area / 2 : 0;
      const double top = level < middle ? level : middle;
      const double bottom = level < middle ? middle : level;
      if (!styled) {
        // A plain column is half a spacing wide and runs from the gain to the middle, plus one
        // pixel so it still shows at the middle.
        canvas->FillRect(RectD{centre - spacing / 4, top, centre + spacing / 4, bottom + 1},
                         kEqualizerBandColor, kAllChannels, 256, false);
      }
      if (font) {
        // Each label is a spacing wide, centred under its band, and runs from the band area's
        // bottom to the window's.
        const RectI label{static_cast<int32_t>(centre - spacing / 2),
                          static_cast<int32_t>(area > 0 ? area : 0),
                          static_cast<int32_t>(centre + spacing / 2), geometry.height};
        font->DrawText(canvas, bands[i].label.c_str(), -1, label,
                       kTextHCenter | kTextSingleLine | kTextTrimEllipsis, kAllChannels,
                       look_.labelColor, 256);
      }
    }
  }
  // The base paint runs after the bands, and 1 is returned whatever it answers.
  ModuleWindowCore::OnPaint(canvas, record);
  return 1;
}

int32_t EqualizerWindow::OnNotify(uint32_t code, uintptr_t argument) {
  if (code == kNotifyCreated) {
    // A freshly created window drops any drag; attaching reads every band from the script and
    // repaints.
    bands_.CancelDrag();
  } else if (code == kNotifyAttached) {
    ScriptObjectEqualizer functions = Functions();
    bands_.ReadAll(functions);
    Repaint();
  }
  return ModuleWindowCore::OnNotify(code, argument);
}

int32_t EqualizerWindow::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  // a is read as a point for every query, but only the press and move cases use it, each after a
  // null check.
  const auto* point = reinterpret_cast<const PointI*>(a);
  ScriptObjectEqualizer functions = Functions();
  switch (code) {
    case kQueryLeftDown:
      if (point && bands_.Press(functions, point->x, point->y, Geometry())) Repaint();
      break;
    case kQueryPointerMove:
      if (point && bands_.Move(functions, point->x, point->y, Geometry())) Repaint();
      break;
    case kQueryLeftUp:
    case kQueryCaptureLost:
      // Left up and lost capture end a drag alike, and only when one is under way.
      if (bands_.Dragging()) {
        bands_.Release(functions);
        Repaint();
      }
      break;
    default:
      break;
  }
  // Every query still goes on to the base handling.
  return ModuleWindowCore::OnQuery(code, a, b, c);
}

}  // namespace vk2::gui
