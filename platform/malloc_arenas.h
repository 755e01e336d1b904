// The C library's allocator keeps an arena for threads that meet others in it, up to eight per
// processor, and never gives an arena back: memory freed in one stays in it, in pieces. A player
// that starts threads for each song it plays (readers, decoders, the playback session) has them
// spread over ever more arenas, and its resident memory grows with the songs played long after
// its live data stopped growing. The program bounds the arenas at its start, before any thread.
#pragma once

#include <cstddef>

namespace vk2 {

// The arenas the player allows: the main one and a few for its threads.
inline constexpr int kPlayerMallocArenas = 4;

// Bounds the allocator's arenas to `count`; false when the allocator refuses.
bool LimitMallocArenas(int count);

// The allocator's arenas now in use (the main one included); 0 when it cannot tell.
size_t MallocArenaCount();

}  // namespace vk2
