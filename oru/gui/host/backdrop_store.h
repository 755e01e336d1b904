// What lies beneath the parts that repaint themselves alone, such as a visual at its frame rate:
// the host surface's pixels under each such part as they were just before the part was drawn.
// A frame whose only damage is one such part's own then starts from them and draws that part
// and what lies above it, instead of drawing every window beneath it again.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/graphics/surface.h"

namespace vk2::brint {

class WindowPart;

class BackdropStore {
 public:
  // Damage since the last frame: `from` is the part whose own invalidation it is, or null.
  void NoteDamage(const WindowPart* from, bool first);
  // The part whose invalidations were all of the damage since the last frame, or null.
  const WindowPart* SoleSource() const { return sole_; }
  // A frame begins: the sole source, if any, gets a slot, so the pass below fills it.
  void BeginFrame();
  // True when `part`'s backdrop over `rect` (its visible rectangle in the host) is whole and
  // was put back into `view` over `damage`.
  bool Restore(const WindowPart* part, const RectI& rect, const RectI& damage,
               const SurfaceView& view);
  // Just before `part` is drawn over `clip` of `view`, while its visible rectangle is `rect`.
  void Capture(const WindowPart* part, const RectI& rect, const RectI& clip,
               const SurfaceView& view);
  void Forget(const WindowPart* part);
  // The surface was made anew: nothing kept is what it holds.
  void Clear() { slots_.clear(); }

 private:
  struct Slot {
    const WindowPart* part = nullptr;
    RectI rect;
    bool whole = false;
    std::vector<uint32_t> pixels;
  };
  Slot* Find(const WindowPart* part);

  std::vector<Slot> slots_;
  const WindowPart* sole_ = nullptr;
};

}  // namespace vk2::brint
