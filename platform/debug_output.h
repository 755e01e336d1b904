// The platform's debug output: messages for a developer following the program, not for the
// user's console. Written to stderr when VK2_DEBUG is set (and not "0"), dropped otherwise.
#pragma once

namespace vk2 {

void DebugOutput(const char* text);

// Hands every message to `hook` instead, whether VK2_DEBUG is set or not, so that a test can
// read them; null goes back to stderr. Returns the hook it replaces.
using DebugOutputHook = void (*)(const char* text);
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

}  // namespace vk2
