// How often threads of this process gave up the processor, from /proc: what tells a thread that
// sleeps until it has work from one that wakes on a period, with no timing in the test.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vk2::test {

// Voluntary context switches of this process's threads named `name`, summed: each is a thread
// going to sleep, so the count tells how often they woke. Involuntary ones are left out: they
// are the scheduler taking the processor from a thread at work, which a loaded machine does at
// random. nullopt when no thread has that name.
std::optional<uint64_t> ThreadSwitches(std::string_view name);
// The same over every thread whose name begins with `prefix` (the threads of one component).
std::optional<uint64_t> ThreadSwitchesByPrefix(std::string_view prefix);

}  // namespace vk2::test
