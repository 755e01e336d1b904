/*
 * Computes, for pages in page order, where each window belongs and the moves that take it there.
 * One pass keeps insets for the four edges. A bar that stays narrows them, a removed bar takes its
 * strip without narrowing them, and a fill page takes what is left and resets them, so bars after
 * it measure from the edges again. Each window then gets one or two steps, chosen by whether it
 * leaves, already stands somewhere, or is new.
 */
#include "gui/display/display_layout.h"

#include <cstddef>

namespace vk2::gui {
namespace {

// Indexed by PageKind. A top bar's bottom edge sits at fraction 0, so its offsets alone give its
// thickness.
constexpr std::array<std::array<double, 4>, 5> kRelative = {{
    {0, 0, 1, 0},  // top
    {0, 0, 0, 1},  // left
    {1, 0, 1, 1},  // right
    {0, 1, 1, 1},  // bottom
    {0, 0, 1, 1},  // fill
}};

// All zeros is what a window has before it was ever moved, so such a page counts as new and slides
// in.
bool Fresh(const Placement& p) {
  for (int32_t o : p.offsets) {
    if (o != 0) return false;
  }
  for (double r : p.relative) {
    if (r != 0.0) return false;
  }
  return true;
}

}  // namespace

std::vector<PageTransition> LayoutPages(const std::vector<PageGeometry>& pages, bool back) {
  std::array<int32_t, 4> remaining{};  // insets: left, top grow; right, bottom shrink
  std::vector<PageTransition> out(pages.size());
  const int32_t h = back ? -1 : 1;
  for (size_t i = 0; i < pages.size(); ++i) {
    const PageGeometry& page = pages[i];
    const int32_t kind = page.kind >= kPageTop && page.kind <= kPageFill ? page.kind : kPageFill;
    const auto& [oL, oT, oR, oB] = page.border;
    std::array<int32_t, 4> strip = remaining;
    int32_t dx = 0;
    int32_t dy = 0;
    switch (kind) {
      case kPageTop: {
        // Example: with no top bar before it, a size of 30 and no border, v is 30. The strip runs
        // from 0 to 30 below the top edge, and the next top bar starts at 30.
        const int32_t v = remaining[1] + page.size + oT - oB;
        strip[3] = v;
        if (!page.removed) remaining[1] = v;
        dy = v;
        break;
      }
      case kPageLeft: {
        const int32_t v = remaining[0] + page.size + oL - oR;
        strip[2] = v;
        if (!page.removed) remaining[0] = v;
        dx = v;
        break;
      }
      case kPageRight: {
        // Right and bottom offsets count back from the far edge: a right bar of size 40 gets v =
        // -40, which puts its left side 40 pixels in from the parent's right.
        const int32_t v = remaining[2] - page.size + oR - oL;
        strip[0] = v;
        if (!page.removed) remaining[2] = v;
        dx = v;
        break;
      }
      case kPageBottom: {
        const int32_t v = remaining[3] - page.size + oB - oT;
        strip[1] = v;
        if (!page.removed) remaining[3] = v;
        dy = v;
        break;
      }
      default:
        if (!page.removed) remaining = {};
        break;
    }
    // A page that is no window has already narrowed the insets above, and keeps a default
    // transition with no steps.
    if (!page.isWindow) continue;
    PageTransition& transition = out[i];
    transition.target.offsets = {strip[0] + oL, strip[1] + oT, strip[2] + oR, strip[3] + oB};
    transition.target.relative = kRelative[static_cast<size_t>(kind)];
    const Placement& target = transition.target;
    // A bar's place shifted back over its own edge by the strip's far side.
    Placement outside = target;
    // Example: for that top bar dy is 30, so offsets {0,0,0,30} become {0,-30,0,0}, just above the
    // parent's top; dx stays 0.
    outside.offsets[0] -= dx;
    outside.offsets[2] -= dx;
    outside.offsets[1] -= dy;
    outside.offsets[3] -= dy;
    // A fill page one full width aside.
    auto aside = [&](int32_t direction) {
      Placement moved = target;
      moved.relative[0] += direction;
      moved.relative[2] += direction;
      return moved;
    };
    // With h = 1 (forward), a new fill page enters from one width to the right and the leaving one
    // exits one width to the left; back swaps both sides.
    if (page.removed) {
      transition.steps.push_back(
          {kMoveBoth, kTransitionMs, kind == kPageFill ? aside(-h) : outside});
    } else if (!Fresh(page.current)) {
      transition.steps.push_back({kMoveBoth, kTransitionMs, target});
    } else if (kind == kPageFill) {
      // The zero-duration jump places the window before the animated step, which moves only the
      // part that differs from the target.
      transition.steps.push_back({kMoveBoth, 0, aside(h)});
      transition.steps.push_back({kMoveRelative, kTransitionMs, target});
    } else {
      transition.steps.push_back({kMoveBoth, 0, outside});
      transition.steps.push_back({kMoveOffsets, kTransitionMs, target});
    }
  }
  return out;
}

}  // namespace vk2::gui
