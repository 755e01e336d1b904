// What `velkora2 --help` prints: the command line a person types, with every switch the player
// understands. Asking for it starts nothing and hands nothing to a running player.
#pragma once

namespace vk2::launcher {

// True when the command line asks for the usage text (a lone "--help" or "-?" anywhere).
bool AsksForUsage(int argc, const char* const* argv);

// The usage text, ending in a newline.
const char* UsageText();

}  // namespace vk2::launcher
