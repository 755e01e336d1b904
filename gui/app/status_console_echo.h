// Writes the failures the status bar shows to the console as well: the status bar keeps a text
// for a few seconds only, the console keeps every one, so a person can read later what went
// wrong. Other status texts (progress, the song playing, values such as the volume) stay out of
// the log: they come from the player's threads at any moment and would break into the lines
// that the start-up writes in parts.
#pragma once

#include "foundation/util/ref_ptr.h"
#include "interfaces/gui/listener_list.h"
#include "interfaces/runtime/console.h"

namespace vk2::gui {

class StatusConsoleEcho final : public MStatusListener {
 public:
  explicit StatusConsoleEcho(RefPtr<MConsole> console) : console_(std::move(console)) {}

  void OnStatus(const StatusRecord& record, bool quiet) override;

  // The console level a status text is logged at; 0 when it is not logged.
  static int32_t LevelOf(const StatusRecord& record);

 private:
  RefPtr<MConsole> console_;
};

}  // namespace vk2::gui
