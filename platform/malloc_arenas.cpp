/*
 * Bounds the allocator's arenas through mallopt, and counts the arenas in use by scanning the
 * allocator's XML report for heap elements.
 */
#include "platform/malloc_arenas.h"

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>

#include <string_view>

namespace vk2 {

bool LimitMallocArenas(int count) {
  // Counts of zero or below are refused without calling mallopt, which returns 1 on success.
  return count > 0 && ::mallopt(M_ARENA_MAX, count) == 1;
}

size_t MallocArenaCount() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  if (!out) return 0;
  const bool written = ::malloc_info(0, out) == 0;
  ::fclose(out);
  size_t arenas = 0;
  if (written && text) {
    // One "<heap nr=" element for each arena.
    constexpr std::string_view kHeap = "<heap nr=";
    const std::string_view info(text, size);
    for (size_t at = info.find(kHeap); at != std::string_view::npos;
         at = info.find(kHeap, at + kHeap.size())) {
      ++arenas;
    }
  }
  ::free(text);
  return arenas;
}

}  // namespace vk2
