// Writes the status texts the player shows to the console as well: the status bar keeps a text
// for a few seconds only, the console keeps every one, so a person can read later what went
// wrong. Values (the volume while it is dragged) stay out of the log.
#pragma once

#include <mutex>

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
  std::mutex mutex_;
  TString last_;
};

}  // namespace vk2::gui
