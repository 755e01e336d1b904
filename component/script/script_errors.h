// Failure texts every module's script functions share: one place turns a result code into its
// message, one place tells a benign code from a real failure.
#pragma once

#include <cstdint>

#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/error_registry.h"

namespace vk2 {

// The runtime's error service, or null when there is no runtime.
RefPtr<MErrorRegistry> MakeErrorRegistry();

// The message of `code` in any registered table, or "unknown error".
TString ErrorText(MErrorRegistry* registry, int32_t code);

// True when `code` is entry `entry` of the table named `table`.
bool IsErrorInCategory(MErrorRegistry* registry, int32_t code, uint32_t entry, const char* table);

}  // namespace vk2
