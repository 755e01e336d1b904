// Where the console window stands among the console's messages: following the newest, or held
// with one message (by its console index) as the newest shown while newer ones arrive below it.
// Counts are in messages at or above the window's level, oldest first. Used on the GUI loop.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "interfaces/gui/controls.h"

namespace vk2 {
class MConsole;
}

namespace vk2::gui {

class ConsoleScroll {
 public:
  // The console index of the newest message to show; none when the console has none at the level.
  std::optional<uint32_t> Bottom(MConsole* console, int32_t minLevel) const;
  bool Following() const { return !held_.has_value(); }
  void FollowNewest() { held_.reset(); }

  // Moves by `messages` (positive: back to older ones), `shown` fitting the window: back no
  // further than a window full of the oldest; reaching the newest follows again.
  void ScrollBy(MConsole* console, int32_t minLevel, int32_t messages, int32_t shown);
  // As a scroll bar sees it, `shown` messages fitting the window: the first shown is `position`.
  ScrollInfo Info(MConsole* console, int32_t minLevel, int32_t shown) const;
  void ScrollTo(MConsole* console, int32_t minLevel, int32_t position, int32_t shown);

 private:
  // Where the bottom stands in `shown`, the indices at the level; `shown` is not empty.
  size_t BottomRank(const std::vector<uint32_t>& shown) const;
  // Holds the message at `rank`, no lower than `floor` (kept within the list).
  void HoldAt(const std::vector<uint32_t>& shown, int64_t rank, int64_t floor = 0);

  std::optional<uint32_t> held_;
};

// The console indices of the messages at or above `minLevel`, oldest first.
std::vector<uint32_t> ConsoleIndicesAtLevel(MConsole* console, int32_t minLevel);

}  // namespace vk2::gui
