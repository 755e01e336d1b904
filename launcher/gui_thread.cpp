#include "launcher/gui_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace vk2::launcher {

struct GuiThread::Pending {
  enum State { kWaiting, kRunning, kDone, kDropped };
  GuiThread* owner = nullptr;
  std::function<int64_t()> work;
  Done done;
  std::atomic<int> state{kWaiting};
};

void GuiThread::RunPosted(void* context) {
  auto* holder = static_cast<std::shared_ptr<Pending>*>(context);
  std::shared_ptr<Pending> pending = std::move(*holder);
  delete holder;
  int expected = Pending::kWaiting;
  // Dropped at the end of the run: its sender was told it did not run.
  if (!pending->state.compare_exchange_strong(expected, Pending::kRunning)) return;
  const int64_t result = pending->work();
  pending->state = Pending::kDone;
  pending->done(result);
  pending->owner->Forget(pending.get());
}

GuiThread::~GuiThread() {
  // What the loop may still hold must not reach a GuiThread that is gone.
  Finish(0);
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [this] { return posted_.empty(); });
}

void GuiThread::Post(std::function<int64_t()> work, Done done) {
  if (app_ && !app_->IsGuiThread()) {
    auto pending = std::make_shared<Pending>();
    pending->owner = this;
    pending->work = std::move(work);
    pending->done = std::move(done);
    {
      // Taken under the lock that Finish takes: nothing posted after it is ever left running.
      std::unique_lock lock(mutex_);
      if (finished_) {
        lock.unlock();
        pending->done(std::nullopt);
        return;
      }
      posted_.push_back(pending);
    }
    auto* holder = new std::shared_ptr<Pending>(pending);
    if (app_->PostToGuiThread(&RunPosted, holder) == 0) return;
    // No loop runs: the post was refused and the work is still ours.
    delete holder;
    Forget(pending.get());
    int expected = Pending::kWaiting;
    if (!pending->state.compare_exchange_strong(expected, Pending::kRunning)) return;
    work = std::move(pending->work);
    done = std::move(pending->done);
  } else {
    std::lock_guard lock(mutex_);
    if (finished_) {
      done(std::nullopt);
      return;
    }
  }
  int64_t result = 0;
  {
    std::lock_guard lock(inPlace_);
    result = work();
  }
  done(result);
}

void GuiThread::Forget(const Pending* pending) {
  std::lock_guard lock(mutex_);
  std::erase_if(posted_, [pending](const auto& p) { return p.get() == pending; });
  settled_.notify_all();
}

void GuiThread::Finish(uint32_t graceMs) {
  std::unique_lock lock(mutex_);
  finished_ = true;
  settled_.wait_for(lock, std::chrono::milliseconds(graceMs), [this] { return posted_.empty(); });
  lock.unlock();
  DropWaiting();
}

void GuiThread::DropWaiting() {
  std::vector<std::shared_ptr<Pending>> dropped;
  {
    std::lock_guard lock(mutex_);
    for (const auto& pending : posted_) {
      int expected = Pending::kWaiting;
      if (pending->state.compare_exchange_strong(expected, Pending::kDropped))
        dropped.push_back(pending);
    }
    std::erase_if(posted_, [](const auto& p) { return p->state == Pending::kDropped; });
  }
  settled_.notify_all();
  for (const auto& pending : dropped)
    pending->done(std::nullopt);
}

}  // namespace vk2::launcher
