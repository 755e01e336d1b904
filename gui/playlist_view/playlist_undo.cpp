/*
 * Holds undo and redo records as vectors whose back is the top. A new action clears redo, and the
 * undo stack drops its oldest record at the front whenever a push would exceed kUndoDepth.
 */
#include "gui/playlist_view/playlist_undo.h"

namespace vk2::gui {

void UndoStacks::Push(std::unique_ptr<PlaylistUndoRecord> record) {
  redo_.clear();
  // At ten records the front one goes first, so at most ten remain after the push.
  if (undo_.size() >= kUndoDepth) undo_.erase(undo_.begin());
  undo_.push_back(std::move(record));
}

void UndoStacks::PushUndoKeepRedo(std::unique_ptr<PlaylistUndoRecord> record) {
  if (undo_.size() >= kUndoDepth) undo_.erase(undo_.begin());
  undo_.push_back(std::move(record));
}

void UndoStacks::PushRedo(std::unique_ptr<PlaylistUndoRecord> record) {
  redo_.push_back(std::move(record));
}

std::unique_ptr<PlaylistUndoRecord> UndoStacks::PopUndo() {
  // An empty stack answers null rather than failing.
  if (undo_.empty()) return nullptr;
  auto record = std::move(undo_.back());
  undo_.pop_back();
  return record;
}

std::unique_ptr<PlaylistUndoRecord> UndoStacks::PopRedo() {
  if (redo_.empty()) return nullptr;
  auto record = std::move(redo_.back());
  redo_.pop_back();
  return record;
}

size_t UndoStacks::UndoCount() {
  return undo_.size();
}

size_t UndoStacks::RedoCount() {
  return redo_.size();
}

}  // namespace vk2::gui
