// A later start hands its arguments to the running instance's hidden window, as an argument
// list (see EncodeArgumentList). A list is sent at most once: once it has gone over whole, it
// is never sent again, answered or not.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/player_link.h"

namespace vk2::launcher {

struct HandOverTiming {
  // A window not there yet (the player is still starting) is looked for again.
  uint32_t tries = 50;
  uint32_t pauseMs = 100;
  // A window there whose queue of waiting connections stays full (a busy or stopped player) is
  // tried this long in all, over every try; then the start gives up with nothing sent.
  uint32_t connectMs = kBusyPlayerPatienceMs;
  // The receiver answers once the command has run (a player that is busy or stopped keeps the
  // sender waiting); after this long the sender stops waiting, and the command still runs once.
  uint32_t answerMs = 30'000;
};

enum class HandOverResult {
  kDelivered,   // the window ran the arguments and answered
  kUnanswered,  // the arguments went over whole, unanswered in time: they run when it gets to them
  kTooLong,     // the arguments do not fit in one request
  kBusy,        // a window was there but took no connection in time: nothing was sent
  kNoInstance,  // no window took them in all the tries: nothing ran
};

// `arguments` is EncodeArgumentList's list; it goes as copy-data marked kArgumentListCopyId.
HandOverResult HandOver(const std::string& arguments, const HandOverTiming& timing = {});

}  // namespace vk2::launcher
