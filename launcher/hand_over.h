// A later start hands its arguments to the running instance's hidden window, as an argument
// list (see EncodeArgumentList).
#pragma once

#include <cstdint>
#include <string>

namespace vk2::launcher {

struct HandOverTiming {
  uint32_t tries = 50;
  uint32_t pauseMs = 100;
  // The receiver runs the command before it answers (a dialog it opens keeps the sender
  // waiting); after this long the sender stops waiting; the command has been delivered.
  uint32_t answerMs = 30'000;
};

enum class HandOverResult {
  kDelivered,   // the window took the arguments
  kTooLong,     // the arguments do not fit in one request
  kNoInstance,  // no window answered in all the tries
};

// `arguments` is EncodeArgumentList's list; it goes as copy-data marked kArgumentListCopyId.
HandOverResult HandOver(const std::string& arguments, const HandOverTiming& timing = {});

}  // namespace vk2::launcher
