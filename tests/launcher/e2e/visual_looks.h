// What the default interface's visuals page shows, told from a picture of its 640 x 460 main
// window: shared by the tests that open the page.
#pragma once

#include <cstdint>
#include <string>

#include "tests/launcher/e2e/player_e2e_fixture.h"

namespace vk2::test {

// The visual's area, and the strip of the page below it.
inline constexpr WindowBox kVisualArea{0, 60, 640, 230};
inline constexpr WindowBox kPageBelowVisual{0, 294, 640, 26};
inline constexpr uint32_t kAccentColour = 0x3FA7F5;
// The idle picture's caption, grey on the dark gradient.
inline constexpr uint32_t kCaptionColour = 0x8A90A0;

// The first visual, the scope: its two lines in the accent colour over a small share of the
// area (a sine swings them up and down), and no caption.
inline bool ScopeShown(const std::string& shot) {
  const double share = ShareOfColourIn(shot, kVisualArea, kAccentColour, 8);
  return share > 0.002 && share < 0.02 &&
         ShareOfColourIn(shot, kVisualArea, kCaptionColour, 4) == 0;
}

}  // namespace vk2::test
