// The transport commands and the player thread that serves them.
#include <algorithm>

#include "core/player/player_control.h"
#include "foundation/util/result.h"

namespace vk2 {

namespace {

PlayerCommand Command(uint32_t kind) {
  PlayerCommand c;
  c.command = kind;
  return c;
}

}  // namespace

int32_t PlayerControl::Play(uint8_t async) {
  return Post(Command(kCommandPlay), async);
}
int32_t PlayerControl::Stop(uint8_t async) {
  return PostStop(async);
}

// A Stop waits for no sound queued before it: Plays and Nexts of streams whose servers never
// answer would each hold it (and the exit) for as long as their wait lasts, to play what the
// Stop ends at once. The switch under way is cancelled and what is queued before the Stop runs
// without sound, in its order: the list and the item it leads to stand (RunBeforeStop).
int32_t PlayerControl::PostStop(uint8_t async, bool last) {
  if (!async && OnCommandThread()) return RunStop();
  PlayerCommand stop = Command(kCommandStop);
  std::shared_ptr<PlayerCompletion> waiter;
  if (!async) {
    waiter = std::make_shared<PlayerCompletion>();
    stop.completion = waiter.get();
  }
  std::vector<QueuedCommand> dropped;
  const bool queued = commands_.PushStop(QueuedCommand{stop, waiter}, &dropped, last);
  DropCommands(dropped);
  // Cancelled once the thread has the Stop to go on with.
  CancelSwitch();
  if (!queued) return kPlayerCommandCancelled;
  if (async) return kOk;
  return waiter->Wait(env_.timings.commandWaitMs).value_or(kErrTimedOut);
}

void PlayerControl::DropCommands(std::vector<QueuedCommand>& dropped) {
  bool heldPosition = false;
  for (QueuedCommand& c : dropped) {
    const uint32_t kind = c.record.command;
    if (kind == kCommandSetPlaylist && c.record.target) {
      reinterpret_cast<MPlaylist*>(c.record.target)->Release();
    }
    // A go-to posted with a position held it for its chain.
    if ((kind == kCommandGoToItem || kind == kCommandGoToIndex) && c.record.position >= 0.0)
      heldPosition = true;
    if (c.waiter) c.waiter->Complete(kPlayerCommandCancelled);
  }
  if (heldPosition && media_) media_->HoldPosition(-1.0);
}

// A Stop must not wait behind a switch that is building or buffering a chain (a stalled
// stream would hold it for as long as the buffer wait lasts): the media system's Stop cancels
// the switch at once, and the queued Stop then reports the state it ended.
void PlayerControl::CancelSwitch() {
  if (OnCommandThread()) return;
  {
    // The state is left while the switch still runs: the Stop queued behind it takes it.
    std::lock_guard lock(switchMutex_);
    if (!switching_) return;
    // A stopped media system builds nothing: a switch there does not wait.
    const int32_t state = media_->GetState();
    if (state == kMediaStopped) return;
    stoppedAhead_.store(state);
  }
  media_->Stop();
}
int32_t PlayerControl::Pause(uint8_t async) {
  return Post(Command(kCommandPause), async);
}
int32_t PlayerControl::Next(uint8_t async) {
  return Post(Command(kCommandNext), async);
}
int32_t PlayerControl::Previous(uint8_t async) {
  return Post(Command(kCommandPrevious), async);
}

int32_t PlayerControl::SeekToUID(uint32_t id, double position, uint8_t exact, uint8_t play,
                                 uint8_t async) {
  if (position < 0.0 && position != -1.0) return kErrOutOfRange;
  if (position >= 0.0) media_->HoldPosition(position);
  PlayerCommand c = Command(kCommandGoToItem);
  c.target = id;
  c.position = position;
  c.exact = exact;
  c.play = play;
  return Post(c, async);
}

int32_t PlayerControl::SeekToIndex(uint32_t index, double position, uint8_t exact, uint8_t play,
                                   uint8_t async) {
  if (position != -1.0) media_->HoldPosition(position);
  PlayerCommand c = Command(kCommandGoToIndex);
  c.target = index;
  c.position = position;
  c.exact = exact;
  c.play = play;
  return Post(c, async);
}

int32_t PlayerControl::Scan(double seconds, uint8_t exact, uint8_t async) {
  PlayerCommand c = Command(kCommandScan);
  c.position = seconds;
  c.exact = exact;
  return Post(c, async);
}

int32_t PlayerControl::Post(PlayerCommand command, uint8_t async) {
  if (async) {
    if (commands_.Push(QueuedCommand{command, nullptr})) return kOk;
    if (command.command == kCommandSetPlaylist) {
      reinterpret_cast<MPlaylist*>(command.target)->Release();
    }
    return kPlayerCommandCancelled;
  }
  // A waiting call made on the player thread itself would wait for ever: run it in place.
  if (OnCommandThread()) return Execute(command);
  auto waiter = std::make_shared<PlayerCompletion>();
  command.completion = waiter.get();
  if (!commands_.Push(QueuedCommand{command, waiter})) return kPlayerCommandCancelled;
  return waiter->Wait(env_.timings.commandWaitMs).value_or(kErrTimedOut);
}

void PlayerControl::ServeCommands() {
  while (std::optional<CommandBatch> batch = commands_.Take()) {
    if (batch->clearHeldPosition) media_->HoldPosition(-1.0);
    const PlayerCommand& record = batch->survivor.record;
    const uint32_t kind = record.command;
    {
      std::lock_guard lock(switchMutex_);
      switching_ = kind != kCommandStop && kind != kCommandPause && kind != kCommandScan;
    }
    // A Stop queued as this record is taken either sees the switch (and cancels it) or is seen
    // here: it counts before it looks.
    const bool beforeStop =
        batch->survivor.beforeStop || commands_.StopsQueued() != batch->stopsSeen;
    const int32_t result = beforeStop ? RunBeforeStop(record) : Execute(record);
    {
      std::lock_guard lock(switchMutex_);
      switching_ = false;
    }
    if (batch->survivor.waiter) batch->survivor.waiter->Complete(result);
    CompleteMerged(*batch, result);
  }
}

// The media system stops first, so that nothing sounds and no chain is built (a stopped media
// system only selects the item a switch names); the state the record would have left stays in
// stoppedAhead_ for the Stop to report and for a change of list to follow. Plays, pauses and
// seeks leave no more than that state, and are answered as cancelled.
int32_t PlayerControl::RunBeforeStop(const PlayerCommand& c) {
  if (c.command == kCommandStop) return RunStop();
  const int32_t state = media_->GetState();
  if (state != kMediaStopped && media_->Stop() >= 0) stoppedAhead_.store(state);
  switch (c.command) {
    case kCommandPlay:
      PlayBeforeStop();
      return kPlayerCommandCancelled;
    case kCommandPause: {
      int32_t playing = kMediaPlaying;
      stoppedAhead_.compare_exchange_strong(playing, kMediaPaused);
      return kPlayerCommandCancelled;
    }
    case kCommandScan:
      return kPlayerCommandCancelled;
    case kCommandSetPlaylist:
      return RunSetPlaylist(reinterpret_cast<MPlaylist*>(c.target), true);
    case kCommandGoToItem:
      if (c.target == 0 && c.steps == 0) {
        if (c.position == -1.0) return kOk;  // nothing to seek
        // A seek within the item: what it held goes, and with play it plays a paused item.
        media_->HoldPosition(-1.0);
        if (c.play && stoppedAhead_.load() != kMediaStopped) stoppedAhead_.store(kMediaPlaying);
        return kPlayerCommandCancelled;
      }
      break;
    default:
      break;
  }
  PlayerCommand quiet = c;
  quiet.play = 0;
  const int32_t r = Execute(quiet);
  if (r >= 0 && c.play) PlayBeforeStop();
  return r;
}

// What Play leaves, without sound: the player counts as playing, at its current item or, with
// none, at the item Play starts with, selected as a switch on the stopped media system does.
void PlayerControl::PlayBeforeStop() {
  if (!Playlist()) return;
  RevalidateCurrentItem(false);
  if (stoppedAhead_.load() != kMediaStopped) {
    stoppedAhead_.store(kMediaPlaying);
    return;
  }
  uint32_t current = 0;
  {
    ScopedLock lock(lock_);
    current = currentId_;
  }
  if (current == 0) {
    RefPtr<MPlaylist> playlist;
    uint32_t none = 0;
    if (NextOfCurrent(&playlist, &none, &current) < 0) return;  // an empty list plays nothing
    if (media_->SwitchToNewChain(current) < 0) return;
  }
  stoppedAhead_.store(kMediaPlaying);
}

int32_t PlayerControl::Execute(const PlayerCommand& c) {
  switch (c.command) {
    case kCommandPlay:
      return RunPlay();
    case kCommandStop:
      return RunStop();
    case kCommandPause:
      return RunPause();
    case kCommandNext:
      return RunStep(1);
    case kCommandPrevious:
      return RunStep(-1);
    case kCommandGoToItem:
      return RunGoTo(static_cast<uint32_t>(c.target), c.steps, c.position, c.exact, c.play);
    case kCommandGoToIndex:
      return RunGoToIndex(c);
    case kCommandScan:
      return RunScan(c.position, c.exact);
    case kCommandSetPlaylist:
      return RunSetPlaylist(reinterpret_cast<MPlaylist*>(c.target), false);
    default:
      return kErrOutOfRange;
  }
}

int32_t PlayerControl::RunPlay() {
  int32_t r = errors_(PlayerError::kNoPlaylist);
  if (Playlist()) {
    // A song playing or paused that has left the list (the list replaced) gives way to the item
    // that took its place, as the list's listener does when it is told first: else the old song
    // plays on nameless, and the list goes on from the item after its replacement.
    if (RevalidateCurrentItem(false) && media_->GetState() != kMediaStopped) {
      const int32_t stopped = RunStop();
      bool none = false;
      {
        ScopedLock lock(lock_);
        none = currentId_ == 0;
      }
      // An emptied list has nothing to play.
      if (stopped < 0 || none) return stopped;
    }
    const int32_t state = media_->GetState();
    if (state == kMediaPlaying) return errors_(PlayerError::kAlreadyPlaying);
    if (state == kMediaStopped) {
      ScopedLock lock(lock_);
      lastStreamId_ = 0;
    }
    r = media_->Play();
    if (r >= 0) {
      Fire(kPlayerPlaying);
      return r;
    }
  }
  if (r != kErrCancelled) Fire(kPlayerPlayFailed, FailureText(registry_.Get(), r));
  return r;
}

int32_t PlayerControl::RunStop() {
  const int32_t ahead = stoppedAhead_.exchange(kMediaStopped);
  if (media_->GetState() == kMediaStopped) {
    // Stopped ahead of this Stop (a switch it cancelled, the records queued before it): it
    // reports what it ended.
    if (ahead == kMediaStopped) return errors_(PlayerError::kNotPlaying);
    Fire(kPlayerStopping);
    return kOk;
  }
  // A Stop cancelling a switch from another thread may have come first.
  if (media_->Stop() < 0 && media_->GetState() != kMediaStopped) {
    return errors_(PlayerError::kInternalError);
  }
  Fire(kPlayerStopping);
  return kOk;
}

int32_t PlayerControl::RunPause() {
  const int32_t state = media_->GetState();
  if (state == kMediaStopped) return errors_(PlayerError::kNotPlaying);
  if (state == kMediaPaused) return errors_(PlayerError::kAlreadyPaused);
  if (media_->Pause() < 0) return errors_(PlayerError::kInternalError);
  Fire(kPlayerPausing);
  return kOk;
}

void PlayerControl::FailWithStop(int32_t result) {
  if (result == kErrCancelled) return;  // a Stop cancelled the switch and reports itself
  Fire(kPlayerPlayFailed, FailureText(registry_.Get(), result));
  Fire(kPlayerStopping);
}

int32_t PlayerControl::RunStep(int32_t direction) {
  RefPtr<MPlaylist> playlist;
  uint32_t current = 0;
  bool shuffle = false;
  {
    ScopedLock lock(lock_);
    playlist = playlist_;
    current = currentId_;
    shuffle = (flags_ & kPlayerShuffleFlag) != 0;
  }
  if (!playlist) {
    FailWithStop(errors_(PlayerError::kNoPlaylist));
    return errors_(PlayerError::kNoPlaylist);
  }
  uint32_t id = 0;
  int32_t r = current == 0    ? playlist->GetFirstUID(&id, shuffle)
              : direction > 0 ? playlist->GetNextUID(current, &id, shuffle)
                              : playlist->GetPrevUID(current, &id, shuffle);
  if (r >= 0 && id != 0) r = media_->SwitchToNewChain(id);
  if (r < 0 && r != errors_(PlayerError::kNoMoreSongs)) FailWithStop(r);
  return r < 0 ? r : kOk;
}

int32_t PlayerControl::RunGoTo(uint32_t target, int32_t steps, double position, uint8_t exact,
                               uint8_t play) {
  RefPtr<MPlaylist> playlist;
  uint32_t current = 0;
  bool shuffle = false;
  {
    ScopedLock lock(lock_);
    playlist = playlist_;
    current = currentId_;
    shuffle = (flags_ & kPlayerShuffleFlag) != 0;
  }
  if ((target != 0 || steps != 0) && !playlist) return errors_(PlayerError::kNoPlaylist);
  if (steps != 0) {
    uint32_t id = target ? target : current;
    if (id == 0) {
      // Nothing current yet: the first item is the first step.
      const int32_t r = playlist->GetFirstUID(&id, shuffle);
      if (r < 0) return r;
      steps -= steps > 0 ? 1 : 0;
    }
    for (; id != 0 && steps != 0; steps += steps > 0 ? -1 : 1) {
      uint32_t next = 0;
      const int32_t r = steps > 0 ? playlist->GetNextUID(id, &next, shuffle)
                                  : playlist->GetPrevUID(id, &next, shuffle);
      if (r < 0) return r;
      if (next == 0) break;
      id = next;
    }
    target = id;
  }
  if (target != 0) {
    const int32_t r = media_->SwitchToNewChain(target);
    if (r >= 0 && play) RunPlay();
    // A position asked for with the item is sought once its chain plays (or is paused).
    if (r >= 0 && position >= 0.0 && media_->GetState() != kMediaStopped) {
      Fire(media_->SeekStream(position, exact) >= 0 ? kPlayerSeeking : kPlayerSeekFailed);
    }
    media_->HoldPosition(-1.0);
    return r;
  }
  if (position == -1.0) return kOk;
  const int32_t r = media_->SeekStream(position, exact);
  if (r >= 0) {
    Fire(kPlayerSeeking);
    if (play) RunPlay();
  } else {
    media_->HoldPosition(-1.0);
    Fire(kPlayerSeekFailed);
  }
  return r;
}

int32_t PlayerControl::RunGoToIndex(const PlayerCommand& c) {
  RefPtr<MPlaylist> playlist = Playlist();
  int32_t r = errors_(PlayerError::kNoPlaylist);
  uint32_t id = 0;
  if (playlist) r = playlist->GetUIDAtIndex(static_cast<int32_t>(c.target), &id);
  if (r >= 0) r = RunGoTo(id, c.steps, c.position, c.exact, c.play);
  if (r < 0) {
    media_->HoldPosition(-1.0);
    FailWithStop(r);
  }
  return r;
}

int32_t PlayerControl::RunScan(double seconds, uint8_t exact) {
  MediaPlayInfo info;
  const int32_t read = media_->GetPlayInfo(&info);
  if (read < 0) return read;
  // The upper bound goes last: an unknown total (-1.0) asks for the end.
  const double target = std::min(std::max(0.0, info.streamTime + seconds), info.totalTime);
  const int32_t r = media_->SeekStream(target, exact);
  Fire(kPlayerSeeking);
  return r;
}

int32_t PlayerControl::RunSetPlaylist(MPlaylist* incoming, bool beforeStop) {
  RefPtr<MPlaylist> playlist = RefPtr<MPlaylist>::Adopt(incoming);
  RefPtr<MPlaylist> old;
  uint32_t oldCurrent = 0;
  {
    ScopedLock lock(lock_);
    old = std::move(playlist_);
    playlist_ = playlist;
    oldCurrent = std::exchange(currentId_, 0);
  }
  // Listener registration takes the playlists' listener locks: never under the player lock.
  if (old) {
    old->AddRemoveListener(&playlistWatch_, 0, 0);
    if (oldCurrent) old->ReleaseItems(&oldCurrent, 1);
    old = nullptr;
  }
  playlist->AddRemoveListener(&playlistWatch_, 1, 0);
  // Only a player that was playing goes on playing, now from the new list.
  if (oldCurrent == 0) return kOk;
  if (beforeStop) {
    int32_t playing = kMediaPlaying;
    if (stoppedAhead_.compare_exchange_strong(playing, kMediaStopped)) PlayBeforeStop();
  } else if (media_->GetState() == kMediaPlaying) {
    RunStop();
    RunPlay();
  }
  return kOk;
}

}  // namespace vk2
