/*
 * Finds the player's window by its fixed class and title, and gives the launcher and the control
 * tool one shared wording for a busy player.
 */
#include "launcher/player_link.h"

#include <cstdio>

#include "launcher/launcher_window.h"

namespace vk2::launcher {

std::unique_ptr<instance::WindowLink> FindPlayerWindow(std::error_code* error, uint32_t timeoutMs) {
  return instance::WindowLink::Find(kWindowClass, kWindowTitle, error, timeoutMs);
}

void ReportBusyPlayer(const char* program, const char* what) {
  // The patience is printed in whole seconds, so the default of 30'000 ms reads as 30 s.
  std::fprintf(stderr,
               "%s: the running player is busy: its %s took no connection in %u s (its queue of "
               "waiting connections stayed full); nothing was sent\n",
               program, what, kBusyPlayerPatienceMs / 1000);
}

}  // namespace vk2::launcher
