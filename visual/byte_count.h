// The chain and the player tell their byte counts ("throughbytes", "heardbytes") as 32-bit
// integers, which read negative from 2 GiB on and wrap at 4 GiB: a long stream gets there. The
// history keeps 64-bit positions, so a count read from a property is placed among them by its
// difference from a 64-bit position known to lie within 2 GiB of it.
#pragma once

#include <cstdint>

#include "interfaces/visual/visual_host.h"

namespace vk2 {

// The count that `reported` stands for: the one nearest `near` with the same low 32 bits, and
// never negative (with nothing near, a count of 2 GiB or more reads as such).
int64_t ExtendByteCount(int32_t reported, int64_t near);

// The heard position `reported` among the positions `history` holds for `chain`.
int64_t HeardInHistory(MVisualAudioHistory* history, uint32_t chain, int32_t reported);

}  // namespace vk2
