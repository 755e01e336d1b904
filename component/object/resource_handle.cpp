/*
 * Replaces the shared file record, where an invalid descriptor leaves none, and reports whether
 * Reset dropped anything.
 */
#include "component/object/resource_handle.h"

namespace vk2 {

void ResourceHandle::SetHandle(int fd) {
  handle_ = fd == FdHandleTraits::kNone ? RefPtr<SharedHandle>() : RefPtr(new SharedHandle(fd));
}

bool ResourceHandle::Reset() {
  const bool held = handle_ || sourceIndex_ != 0 || source_;
  handle_.Reset();
  sourceIndex_ = 0;
  source_.Reset();
  name_.Release();
  return held;
}

}  // namespace vk2
