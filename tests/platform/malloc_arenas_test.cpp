// The allocator's arenas bounded: threads that start, allocate side by side and end, round after
// round as each song's threads do, leave no more arenas than the bound. Without the bound the C
// library makes up to eight per processor, each keeping what was freed in it. Under a sanitizer
// the allocator is the sanitizer's and the C library's arenas stay as they are, within the bound
// too.
#include "platform/malloc_arenas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace vk2 {
namespace {

// The rounds, then the arenas counted: the exit status says whether they stayed within the
// bound, stderr how many there were.
[[noreturn]] void RunRoundsThenExit() {
  LimitMallocArenas(kPlayerMallocArenas);
  for (int round = 0; round < 8; ++round) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
      threads.emplace_back([&go, i] {
        while (!go.load())
          std::this_thread::yield();
        std::vector<void*> held;
        for (int k = 0; k < 4000; ++k) {
          held.push_back(std::malloc(static_cast<size_t>(32 + (k * 37 + i) % 8192)));
          if (held.size() > 64) {
            std::free(held.front());
            held.erase(held.begin());
          }
        }
        for (void* p : held)
          std::free(p);
      });
    }
    go = true;
    for (std::thread& thread : threads)
      thread.join();
  }
  const size_t arenas = MallocArenaCount();
  std::fprintf(stderr, "%zu arenas for a bound of %d\n", arenas, kPlayerMallocArenas);
  // None at all: the allocator's report could not be read.
  std::exit(arenas >= 1 && arenas <= static_cast<size_t>(kPlayerMallocArenas) ? 0 : 1);
}

// In a process of its own, as the program bounds the arenas at its start: the allocator never
// gives an arena back, and the other tests of this program, run before in the same process, may
// have made more than the bound before it was set.
TEST(MallocArenasTest, RoundsOfThreadsAllocatingTogetherStayWithinTheBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunRoundsThenExit(), testing::ExitedWithCode(0), "arenas for a bound of");
}

}  // namespace
}  // namespace vk2
