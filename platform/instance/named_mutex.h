// The single-instance mutex: an exclusive flock on <run>/<name>.lock, tried without waiting and
// kept for the run. A holder that dies frees it with its descriptors, so a crashed instance
// never blocks the next start.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace vk2::instance {

class NamedMutex {
 public:
  // Tries once; Held() tells whether this process got it.
  explicit NamedMutex(std::string_view name);
  bool Held() const { return lock_.IsHeld(); }
  // Another process holds it. False as well when there is no private runtime folder to keep it
  // in: no running instance could be reached there either.
  bool HeldElsewhere() const { return heldElsewhere_; }
  void Release() { lock_.Release(); }
  // Tries once more (the holder may have ended since); true when this process got it.
  bool TryAgain();

 private:
  std::string path_;
  FileLock lock_;
  bool heldElsewhere_ = false;
};

}  // namespace vk2::instance
