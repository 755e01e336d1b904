/*
 * Sends each debug message to the installed hook if one is set, or else to stderr, but only when
 * VK2_DEBUG is set.
 */
#include "platform/debug_output.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vk2 {
namespace {

bool DebugOutputEnabled() {
  // Read once, at the first message sent without a hook; later changes to the environment are not
  // seen.
  static const bool enabled = [] {
    const char* value = std::getenv("VK2_DEBUG");
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  return enabled;
}

std::atomic<DebugOutputHook> gHook{nullptr};

}  // namespace

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) {
  return gHook.exchange(hook);
}

void DebugOutput(const char* text) {
  if (!text) return;
  if (DebugOutputHook hook = gHook.load()) {
    hook(text);
    return;
  }
  if (!DebugOutputEnabled()) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

}  // namespace vk2
