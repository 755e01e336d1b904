// The program's start: one instance, hand-over, runtime binding and the application's
// Launch, Run and Shutdown.
#pragma once

namespace vk2::launcher {

// 0, or 1 when the user interface could not be created; other failures are shown, not
// returned.
int LauncherMain(int argc, const char* const* argv);

}  // namespace vk2::launcher
