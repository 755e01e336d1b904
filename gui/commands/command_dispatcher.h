// Runs one command line, already split into tokens: switches ("-name" or "/name") that control
// the default player, the default playlist, the visuals and the shell, and plain tokens naming
// what to add to the default playlist (queued as one add-files job).
#pragma once

#include <cstdint>

#include "foundation/containers/tarray.h"
#include "foundation/text/tstring.h"
#include "gui/commands/command_targets.h"

namespace vk2::gui {

// True when a plain token was queued or a switch took effect.
bool ExecuteCommand(CommandTargets& targets, const TArray<TString>& tokens, uint32_t first);

// True when `name` (without its leading '-' or '/') is one of the switches above.
bool IsCommandSwitch(const char16_t* name);

}  // namespace vk2::gui
