#include "audio/engine/genericout/generic_output_shared.h"

#include <utility>

#include "audio/engine/genericout/playback_session.h"

namespace vk2 {

namespace {
bool CutsTheDrain(PlaybackCommandKind kind) {
  return kind == PlaybackCommandKind::kPause || kind == PlaybackCommandKind::kSuspend ||
         kind == PlaybackCommandKind::kSeek || kind == PlaybackCommandKind::kStop;
}
}  // namespace

void GenericOutputShared::Attach(const std::shared_ptr<PlaybackSession>& session) {
  ScopedLock lock(lock_);
  session_ = session;
  commands_.clear();
  lent_ = false;
  wake_.Reset();
}

void GenericOutputShared::Detach(const PlaybackSession* session) {
  ScopedLock lock(lock_);
  if (session_.get() != session) return;
  session_ = nullptr;
  commands_.clear();
}

std::shared_ptr<PlaybackSession> GenericOutputShared::Current() {
  ScopedLock lock(lock_);
  return session_;
}

std::shared_ptr<PlaybackSession> GenericOutputShared::Send(PlaybackCommand command) {
  std::shared_ptr<PlaybackSession> session;
  {
    ScopedLock lock(lock_);
    session = session_;
    if (!session) return nullptr;
    if (lent_) {
      session->Execute(command);
      wake_.Set();
      if (CutsTheDrain(command.kind)) drainWake_.Set();
      return session;
    }
    if (!session->OnOwnThread()) {
      commands_.push_back(std::move(command));
      wake_.Set();
      return session;
    }
  }
  // The session's own thread is inside one of its events: nothing else serves the command.
  session->Execute(command);
  return session;
}

std::deque<PlaybackCommand> GenericOutputShared::TakeCommands() {
  ScopedLock lock(lock_);
  std::deque<PlaybackCommand> taken;
  taken.swap(commands_);
  return taken;
}

bool GenericOutputShared::Lend() {
  // Under the lock, which Send holds while it queues: no command slips in between.
  ScopedLock lock(lock_);
  if (!commands_.empty()) return false;
  lent_ = true;
  drainWake_.Reset();
  return true;
}

void GenericOutputShared::Reclaim() {
  // Waits for a sender still serving its command on the lent session.
  ScopedLock lock(lock_);
  lent_ = false;
}

int32_t GenericOutputShared::AddNotification(MAudioCallback* callback, double seconds,
                                             uint32_t key) {
  ScopedLock lock(lock_);
  return notifications_.Add(callback, seconds, key);
}

int32_t GenericOutputShared::RemoveNotification(MAudioCallback* callback, double seconds,
                                                uint32_t key) {
  for (;;) {
    {
      ScopedLock lock(lock_);
      // Checked and removed in one step: a firing that starts later no longer finds the entry.
      if (firingDepth_ == 0 || firingThread_ == std::this_thread::get_id()) {
        return notifications_.Remove(callback, seconds, key);
      }
    }
    fireIdle_.Wait();
  }
}

void GenericOutputShared::BeginFiringLocked() {
  if (firingDepth_++ == 0) {
    firingThread_ = std::this_thread::get_id();
    fireIdle_.Reset();
  }
}

void GenericOutputShared::EndFiring() {
  ScopedLock lock(lock_);
  if (firingDepth_ == 0 || --firingDepth_ > 0) return;
  firingThread_ = std::thread::id();
  fireIdle_.Set();
}

}  // namespace vk2
