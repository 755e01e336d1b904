// velkora2: starts the player, or hands the command line to the one already running.
//   velkora2 [FILE|URL|-switch]...
#include "launcher/launcher_main.h"
#include "platform/malloc_arenas.h"

int main(int argc, char** argv) {
  // Before any thread starts: what each song's threads free stays in a few arenas, reused.
  vk2::LimitMallocArenas(vk2::kPlayerMallocArenas);
  return vk2::launcher::LauncherMain(argc, argv);
}
