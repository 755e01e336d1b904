// Counts what the code under test tells the debug output, by message, for the scope of one
// test. The hook is the process's: one scope at a time.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/debug_output.h"

namespace vk2::test {

class DebugNotes {
 public:
  DebugNotes() : previous_(SetDebugOutputHook(&Count)) {
    std::lock_guard lock(Mutex());
    Counts().clear();
  }
  ~DebugNotes() { SetDebugOutputHook(previous_); }
  DebugNotes(const DebugNotes&) = delete;
  DebugNotes& operator=(const DebugNotes&) = delete;

  // How often `text` (a whole message, its line end included) was told.
  static int Of(const char* text) {
    std::lock_guard lock(Mutex());
    auto it = Counts().find(text);
    return it == Counts().end() ? 0 : it->second;
  }

  // Polls until `text` was told `count` times, or the limit passes.
  static bool WaitFor(const char* text, int count = 1,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (Of(text) < count && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return Of(text) >= count;
  }

 private:
  static void Count(const char* text) {
    std::lock_guard lock(Mutex());
    ++Counts()[text];
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::map<std::string, int>& Counts() {
    static std::map<std::string, int> counts;
    return counts;
  }

  DebugOutputHook previous_;
};

}  // namespace vk2::test
