#include "platform/instance/named_mutex.h"

#include "platform/instance/instance_paths.h"

namespace vk2::instance {

NamedMutex::NamedMutex(std::string_view name) : path_(MutexPath(name)) {
  // Without a private folder there is no lock to share: this start counts as not holding it.
  if (path_.empty()) return;
  heldElsewhere_ = lock_.Acquire(path_, FileLockMode::kExclusive, 0) == std::errc::timed_out;
}

bool NamedMutex::TryAgain() {
  if (path_.empty() || Held()) return Held();
  heldElsewhere_ = lock_.Acquire(path_, FileLockMode::kExclusive, 0) == std::errc::timed_out;
  return Held();
}

}  // namespace vk2::instance
