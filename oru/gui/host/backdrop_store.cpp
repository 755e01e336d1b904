/*
 * Saves the host surface's pixels under a part that repaints alone, so a later frame can paste
 * them back instead of redrawing what lies beneath. NoteDamage tracks whether one part made all
 * the damage; BeginFrame gives that part a slot, Capture fills the slot just before the part is
 * drawn, and Restore puts it back when the slot's rectangle still matches. Slots are evicted
 * oldest first once there are kMaxSlots.
 */
#include "oru/gui/host/backdrop_store.h"

#include <algorithm>
#include <cstring>

namespace vk2::brint {
namespace {

// A few animating windows per host at most; a slot costs a copy of its area per full frame.
constexpr size_t kMaxSlots = 4;

bool Contains(const RectI& outer, const RectI& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Same(const RectI& a, const RectI& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Copies the rows of `area` (host coordinates) between the surface and a slot laid out over
// `rect`.
void CopyRows(const RectI& rect, const RectI& area, const SurfaceView& view, uint32_t* pixels,
              bool toSurface) {
  // Pixels are 32-bit ARGB, four bytes each.
  const size_t rowBytes = static_cast<size_t>(area.Width()) * 4;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    // The slot is laid out row by row over `rect`: for rect {10,20,110,70} (width 100) and area
    // left 30, row 25 starts at (25-20)*100 + (30-10) = 520.
    uint32_t* kept =
        pixels + static_cast<size_t>(y - rect.top) * rect.Width() + (area.left - rect.left);
    uint32_t* shown = view.Argb(y) + area.left;
    std::memcpy(toSurface ? shown : kept, toSurface ? kept : shown, rowBytes);
  }
}

}  // namespace

void BackdropStore::NoteDamage(const WindowPart* from, bool first) {
  // The first note of a frame sets the candidate; any later note from a different part, or from
  // null, clears it. Notes from A then A keep A; A then B give null.
  if (first) {
    sole_ = from;
  } else if (sole_ != from) {
    sole_ = nullptr;
  }
}

BackdropStore::Slot* BackdropStore::Find(const WindowPart* part) {
  for (Slot& slot : slots_) {
    if (slot.part == part) return &slot;
  }
  return nullptr;
}

void BackdropStore::BeginFrame() {
  const WindowPart* part = sole_;
  // The sole source is consumed here, so each frame starts its damage tracking afresh.
  sole_ = nullptr;
  if (!part || Find(part)) return;
  // At the limit the oldest slot, at the front, gives way.
  if (slots_.size() >= kMaxSlots) slots_.erase(slots_.begin());
  slots_.push_back(Slot{part, RectI{}, false, {}});
}

bool BackdropStore::Restore(const WindowPart* part, const RectI& rect, const RectI& damage,
                            const SurfaceView& view) {
  Slot* slot = Find(part);
  // Restoring needs the full backdrop, taken at this very rectangle, and damage wholly inside it;
  // otherwise the caller draws normally.
  if (!slot || !slot->whole || !Same(slot->rect, rect) || !Contains(rect, damage)) return false;
  CopyRows(rect, damage, view, slot->pixels.data(), true);
  return true;
}

void BackdropStore::Capture(const WindowPart* part, const RectI& rect, const RectI& clip,
                            const SurfaceView& view) {
  Slot* slot = Find(part);
  if (!slot) return;
  if (!Same(slot->rect, rect)) {
    // Moved or resized: what was kept lies elsewhere now.
    slot->rect = rect;
    slot->whole = false;
    // The new buffer is zero-filled, and negative sizes count as 0.
    slot->pixels.assign(static_cast<size_t>(std::max(0, rect.Width())) *
                            static_cast<size_t>(std::max(0, rect.Height())),
                        0);
  }
  if (rect.Empty() || !Contains(rect, clip)) return;
  CopyRows(rect, clip, view, slot->pixels.data(), false);
  // Only a capture covering the whole rectangle makes the slot usable by Restore; partial captures
  // fill pixels but leave it not whole.
  if (Same(clip, rect)) slot->whole = true;
}

void BackdropStore::Forget(const WindowPart* part) {
  std::erase_if(slots_, [part](const Slot& slot) { return slot.part == part; });
  if (sole_ == part) sole_ = nullptr;
}

}  // namespace vk2::brint
