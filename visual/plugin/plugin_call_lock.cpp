/*
 * Each PluginCallLock holds one process-wide recursive mutex, built on first use, until it is
 * destroyed.
 */
#include "visual/plugin/plugin_call_lock.h"

namespace vk2 {
namespace {

std::recursive_mutex& CallLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

PluginCallLock::PluginCallLock() : lock_(CallLock()) {}

}  // namespace vk2
