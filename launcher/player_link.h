// Reaching a running player's hidden window, as the launcher's later starts and velkora2-ctl
// both do. A player whose queue of waiting connections stays full (it is busy, or stopped) is
// there but takes nobody: it is tried for a while, then reported as busy, with nothing sent.
#pragma once

#include <cstdint>
#include <memory>
#include <system_error>

#include "platform/instance/message_window.h"

namespace vk2::launcher {

// How long a busy player's window is tried before the caller gives up on it.
inline constexpr uint32_t kBusyPlayerPatienceMs = 30'000;

// Connects to the player's window within `timeoutMs`; null otherwise, with `error` saying why:
// std::errc::timed_out for a busy player, anything else for none.
std::unique_ptr<instance::WindowLink> FindPlayerWindow(std::error_code* error,
                                                       uint32_t timeoutMs = kBusyPlayerPatienceMs);

// Tells on stderr, as `program`, that the player's `what` (its window, its DDE service) took no
// connection in kBusyPlayerPatienceMs and that nothing was sent.
void ReportBusyPlayer(const char* program, const char* what);

}  // namespace vk2::launcher
