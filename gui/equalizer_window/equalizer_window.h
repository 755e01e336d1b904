// The equalizer window type an interface places in its markup: one slider per band, the gains
// dragged with the mouse and handed to the interface's script.
#pragma once

#include <array>

#include "gui/equalizer_window/equalizer_bands.h"
#include "gui/equalizer_window/equalizer_script.h"
#include "gui/window_base/module_window.h"
#include "interfaces/markup/window_definition.h"
#include "interfaces/script/script_engine.h"

namespace vk2::gui {

inline constexpr uint32_t kEqualizerBackground = 0xFF404090;
inline constexpr uint32_t kEqualizerBandColor = 0xFF4040F0;
inline constexpr uint32_t kEqualizerLabelColor = 0xFFFFFFFF;

// What the markup may give the window's look (its property element): "background", and for
// each band a "track" along the band area, a "fill" from the middle to the gain and a "handle"
// at the gain (image styles); "rect_track" places the track about the band's centre line (its
// top and bottom about the band area's), "rect_handle" the handle about the gain's point;
// "font_style" and "font_color" give the labels' font (else the window's) and colour. Without a
// track, fill or handle the bands are plain columns.
struct EqualizerLook {
  RefPtr<MImageStyleDrawing> background, track, fill, handle;
  RefPtr<MFont> font;
  std::array<int32_t, 4> trackRect{-2, 0, 2, 0};
  std::array<int32_t, 4> handleRect{-8, -5, 8, 5};
  uint32_t labelColor = kEqualizerLabelColor;
  bool Styled() const { return track || fill || handle; }
};

class EqualizerWindow final : public ModuleWindow<EqualizerWindow>, public EqualizerUpdates {
 public:
  explicit EqualizerWindow(MUnknown* base) : ModuleWindow(base) {}

  // Names the script object and adds UpdateDisplay and UpdateBands.
  void Setup();
  // The bands come from the window's scripts; their look from the markup.
  void LoadStyle(MWindowDefinition* markup, MInterfaceDefinition* iface);
  const EqualizerBands& Bands() const { return bands_; }

  void UpdateFromScript(bool gainsOnly) override;
  int32_t OnPaint(MCanvas* canvas, const PaintRecord* record) override;
  int32_t OnNotify(uint32_t code, uintptr_t argument) override;
  int32_t OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) override;

 private:
  ScriptObjectEqualizer Functions();
  EqualizerGeometry Geometry();
  MFont* LabelFont();
  // One band's slider drawn with the look's images, centred at `centre`.
  void DrawStyledBand(MCanvas* canvas, double centre, double level, double area);

  EqualizerBands bands_;
  EqualizerLook look_;
  RefPtr<MScriptEngine> engine_;
};

}  // namespace vk2::gui
