// Runs the launcher's window procedure and DDE callback where the user interface runs its
// windows: posted to the GUI layer's loop thread, whose nested loops (a modal dialog's) run
// posts too. Nobody waits for the work: its result goes to a continuation, so a request that
// takes long (a dialog it opens) holds up no other request. Without a running loop the work
// runs on the posting thread, one call at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "interfaces/gui/app.h"

namespace vk2::launcher {

class GuiThread {
 public:
  // Gets the work's result, or nothing when the work did not run and never will.
  using Done = std::function<void(std::optional<int64_t>)>;

  // Takes the GUI layer's application object (null: run everything in place).
  explicit GuiThread(RefPtr<MOmbrixApp> app) : app_(std::move(app)) {}
  ~GuiThread();
  GuiThread(const GuiThread&) = delete;
  GuiThread& operator=(const GuiThread&) = delete;

  // Runs `work` on the loop thread and hands its result to `done` there (in place: here).
  // `work` owns what it uses.
  void Post(std::function<int64_t()> work, Done done);

  // At the end of the run: takes no more work (`done` gets nothing at once), waits up to
  // `graceMs` for what was posted, and then drops what has not begun; its `done` gets nothing.
  void Finish(uint32_t graceMs);

  MOmbrixApp* App() const { return app_.Get(); }

  struct Pending;

 private:
  static void RunPosted(void* context);
  void Forget(const Pending* pending);
  void DropWaiting();

  RefPtr<MOmbrixApp> app_;
  std::mutex inPlace_;
  std::mutex mutex_;
  std::condition_variable settled_;
  std::vector<std::shared_ptr<Pending>> posted_;  // not finished yet
  bool finished_ = false;
};

}  // namespace vk2::launcher
