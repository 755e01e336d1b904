// A later start hands its arguments to the running instance's hidden window, as an argument
// list (see EncodeArgumentList). A list is sent at most once: once it has gone over whole, it
// is never sent again, answered or not.
#pragma once

#include <cstdint>
#include <string>

namespace vk2::launcher {

struct HandOverTiming {
  uint32_t tries = 50;
  uint32_t pauseMs = 100;
  // The receiver answers once the command has run (a dialog it opens keeps the sender
  // waiting); after this long the sender stops waiting, and the command still runs once.
  uint32_t answerMs = 30'000;
};

enum class HandOverResult {
  kDelivered,   // the window ran the arguments and answered
  kUnanswered,  // the arguments went over whole, unanswered in time: they run when it gets to them
  kTooLong,     // the arguments do not fit in one request
  kNoInstance,  // no window took them in all the tries: nothing ran
};

// `arguments` is EncodeArgumentList's list; it goes as copy-data marked kArgumentListCopyId.
HandOverResult HandOver(const std::string& arguments, const HandOverTiming& timing = {});

}  // namespace vk2::launcher
