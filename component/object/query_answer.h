// The one rule every QueryInterface follows: a null result pointer gives kErrOutOfMemory (-3);
// an id that is not served gives kErrNoInterface (-15) with a null result; otherwise the interface
// is handed out and a reference is added only when the low byte of the add-reference flag is
// non-zero.
#pragma once

#include <cstdint>

#include "foundation/util/result.h"
#include "interfaces/unknown.h"

namespace vk2 {

// `found`: the interface for the asked id (no reference added yet), or null when not served.
inline int32_t AnswerQuery(MUnknown* found, void** out, uint32_t addRef) {
  if (!out) return kErrOutOfMemory;
  *out = found;
  if (!found) return kErrNoInterface;
  if (addRef & 0xFFu) found->AddRef();
  return 0;
}

}  // namespace vk2
