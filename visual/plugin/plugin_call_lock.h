// Loading a plug-in library and its start and end calls are serialised process-wide: a plug-in's
// globals are shared by every instance made from its file. The process's working folder is never
// changed for a plug-in (other threads resolve relative names against it at any moment); the host
// hands plug-ins absolute paths only.
#pragma once

#include <mutex>

namespace vk2 {

class PluginCallLock {
 public:
  PluginCallLock();
  PluginCallLock(const PluginCallLock&) = delete;
  PluginCallLock& operator=(const PluginCallLock&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

}  // namespace vk2
