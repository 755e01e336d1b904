/*
 * Keeps the console window's scroll position as an optional held console index. Each call rebuilds
 * the list of indices at the current level from the console and converts against it. BottomRank
 * maps the held index to a rank in that list. HoldAt maps a rank back to an index and drops the
 * hold when the rank reaches the newest.
 */
#include "gui/console_window/console_scroll.h"

#include <algorithm>

#include "interfaces/runtime/console.h"

namespace vk2::gui {

std::vector<uint32_t> ConsoleIndicesAtLevel(MConsole* console, int32_t minLevel) {
  std::vector<uint32_t> indices;
  uint32_t newest = 0;
  uint32_t count = 0;
  if (!console || console->GetNewest(&newest, &count) != 0) return indices;
  indices.reserve(count);
  // With newest 10 and count 4, the walk reads 7, 8, 9 and 10; entries that cannot be read are
  // left out.
  for (uint32_t i = newest - count + 1, n = 0; n < count; ++i, ++n) {
    int32_t level = 0;
    if (console->GetEntry(nullptr, i, &level) == 0 && level >= minLevel) indices.push_back(i);
  }
  return indices;
}

size_t ConsoleScroll::BottomRank(const std::vector<uint32_t>& shown) const {
  if (!held_) return shown.size() - 1;
  // The held message, or the newest one before it when the level now hides it; a message the
  // console has dropped leaves the oldest kept one.
  const auto after = std::upper_bound(shown.begin(), shown.end(), *held_);
  // With shown {3, 5, 9} and 6 held, upper_bound stops at 9, giving rank 1, which is the message
  // 5.
  return after == shown.begin() ? 0 : static_cast<size_t>(after - shown.begin()) - 1;
}

void ConsoleScroll::HoldAt(const std::vector<uint32_t>& shown, int64_t rank, int64_t floor) {
  const auto last = static_cast<int64_t>(shown.size()) - 1;
  // ScrollBy passes shown - 1 as the floor, so with 4 lines fitting, the bottom never goes below
  // rank 3 and the top line is at most the oldest.
  rank = std::clamp<int64_t>(rank, std::clamp<int64_t>(floor, 0, last), last);
  if (rank == last) {
    held_.reset();
  } else {
    held_ = shown[static_cast<size_t>(rank)];
  }
}

std::optional<uint32_t> ConsoleScroll::Bottom(MConsole* console, int32_t minLevel) const {
  const std::vector<uint32_t> shown = ConsoleIndicesAtLevel(console, minLevel);
  if (shown.empty()) return std::nullopt;
  return shown[BottomRank(shown)];
}

void ConsoleScroll::ScrollBy(MConsole* console, int32_t minLevel, int32_t messages, int32_t shown) {
  const std::vector<uint32_t> indices = ConsoleIndicesAtLevel(console, minLevel);
  if (indices.empty()) {
    held_.reset();
    return;
  }
  HoldAt(indices, static_cast<int64_t>(BottomRank(indices)) - messages, std::max(1, shown) - 1);
}

ScrollInfo ConsoleScroll::Info(MConsole* console, int32_t minLevel, int32_t shown) const {
  const std::vector<uint32_t> indices = ConsoleIndicesAtLevel(console, minLevel);
  ScrollInfo info;
  info.total = static_cast<int32_t>(indices.size());
  info.page = std::clamp(shown, 1, std::max(1, info.total));
  info.step = 1;
  if (!indices.empty())
    info.position = std::max(0, static_cast<int32_t>(BottomRank(indices)) - info.page + 1);
  return info;
}

void ConsoleScroll::ScrollTo(MConsole* console, int32_t minLevel, int32_t position, int32_t shown) {
  const std::vector<uint32_t> indices = ConsoleIndicesAtLevel(console, minLevel);
  if (indices.empty()) return;
  HoldAt(indices, static_cast<int64_t>(position) + std::max(1, shown) - 1);
}

}  // namespace vk2::gui
