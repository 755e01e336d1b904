/*
 * Stands in for a media system in player tests without building chains. It keeps play state,
 * transition, volume, stream times and properties under one recursive mutex, and records calls as
 * "Name(args)" strings. It talks to the owner set by SetOwner to select items, read the current
 * item, advance and announce stream ids, always with this code's lock on mutex_ released. Play and
 * EndOfItem both reach the owner through SwitchToNewChain. Two gates on one condition variable let
 * a test park SwitchToNewChain or HoldPosition in mid-call and release it, and Stop also releases
 * and cancels a parked switch.
 */
#include "tests/core/player/fakes/fake_media_system.h"

#include <chrono>

#include "foundation/util/result.h"
#include "interfaces/audio/media_types.h"
#include "interfaces/core/item_info.h"
#include "tests/core/player/fakes/call_text.h"

namespace vk2::test {

namespace {

// Formats with %g, six significant digits in fixed or exponent form: 5.0 gives "5", 0.05 gives
// "0.05", 1234567.0 gives "1.23457e+06"; the log strings the tests compare are built with it.
std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

}  // namespace

// Appends under mutex_, so calls logged from the player's threads and the test's thread share one
// order.
void FakeMediaSystem::Log(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

// Returns a copy taken under the lock, so the test can read it while other threads keep logging.
std::vector<std::string> FakeMediaSystem::Calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeMediaSystem::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

int32_t FakeMediaSystem::GetFileExtensionText(TString* text) {
  *text = u"*.wav*.mp3";
  return kOk;
}

int32_t FakeMediaSystem::GetFileExtensions(MediaTypeList* list) {
  list->Append(u"*.wav", u"WAVE audio");
  return kOk;
}

int32_t FakeMediaSystem::SetOwner(MediaSystemOwner* owner) {
  std::lock_guard lock(mutex_);
  owner_ = owner;
  return kOk;
}

MediaSystemOwner* FakeMediaSystem::Owner() {
  std::lock_guard lock(mutex_);
  return owner_;
}

int32_t FakeMediaSystem::GetTransition(int32_t* method, double* seconds) {
  std::lock_guard lock(mutex_);
  *method = method_;
  *seconds = time_;
  return kOk;
}

int32_t FakeMediaSystem::SetTransition(int32_t method, double seconds) {
  // An unknown method is refused before anything changes or is logged.
  if (!IsKnownPlaybackMethod(method)) return kErrOutOfRange;
  std::lock_guard lock(mutex_);
  method_ = method;
  // kKeepTransitionTime leaves the stored time as it is, though the log still shows the value
  // passed.
  if (seconds != kKeepTransitionTime) time_ = seconds;
  calls_.push_back("SetTransition(" + std::to_string(method) + "," + Number(seconds) + ")");
  return kOk;
}

int32_t FakeMediaSystem::MethodInForce() {
  std::lock_guard lock(mutex_);
  return method_;
}

double FakeMediaSystem::TimeInForce() {
  std::lock_guard lock(mutex_);
  return time_;
}

int32_t FakeMediaSystem::Play() {
  Log("Play");
  {
    std::lock_guard lock(mutex_);
    // Playing already gives kFakeAlreadyInState with nothing changed, though the call was logged.
    if (state_ == kMediaPlaying) return kFakeAlreadyInState;
    // From paused, Play only resumes: no switch is made and the owner is not asked for an item.
    if (state_ == kMediaPaused) {
      state_ = kMediaPlaying;
      return kOk;
    }
    // Set before the switch so that SwitchToNewChain builds rather than only announcing, as it
    // does when stopped.
    state_ = kMediaPlaying;
  }
  const int32_t r = SwitchToNewChain(0);
  // A failed switch, a cancel by Stop included, returns to stopped and passes the error on.
  if (r < 0) {
    std::lock_guard lock(mutex_);
    state_ = kMediaStopped;
  }
  return r;
}

int32_t FakeMediaSystem::Stop() {
  Log("Stop");
  std::lock_guard lock(mutex_);
  // Counted on every call, stopped or not; a switch parked at the gate compares this count with
  // the one it saw and returns kErrCancelled.
  ++stops_;
  gateClosed_ = false;
  gate_.notify_all();
  if (state_ == kMediaStopped) return kFakeAlreadyInState;
  state_ = kMediaStopped;
  // With playing_ cleared, the next switch announces its item even when it is the one played
  // before, instead of restarting it.
  playing_ = 0;
  return kOk;
}

int32_t FakeMediaSystem::Pause() {
  Log("Pause");
  std::lock_guard lock(mutex_);
  // Paused or stopped gives kFakeWrongState.
  if (state_ != kMediaPlaying) return kFakeWrongState;
  state_ = kMediaPaused;
  return kOk;
}

// Only sets the flag; a switch parks when it next reaches the gate check.
void FakeMediaSystem::CloseGate() {
  std::lock_guard lock(mutex_);
  gateClosed_ = true;
}

void FakeMediaSystem::OpenGate() {
  {
    std::lock_guard lock(mutex_);
    gateClosed_ = false;
  }
  gate_.notify_all();
}

// Waits up to ten seconds for a switch to reach the closed gate; false if none did.
bool FakeMediaSystem::WaitAtGate() {
  std::unique_lock lock(mutex_);
  return gate_.wait_for(lock, std::chrono::seconds(10), [&] { return atGate_; });
}

int32_t FakeMediaSystem::SwitchToNewChain(uint32_t itemId) {
  Log("Switch(" + std::to_string(itemId) + ")");
  MediaSystemOwner* owner = Owner();
  // An itemId other than 0 is first selected through the owner; 0 keeps the owner's current item.
  if (!owner) return kErrAccessDenied;
  if (itemId != 0) {
    const int32_t r = owner->SelectItem(itemId);
    if (r < 0) return r;
  }
  {
    // Held as a chain being built is, once the item is selected: a Stop cancels the switch, as
    // the media system's Stop does, and the item stays selected.
    std::unique_lock lock(mutex_);
    // The stop count at arrival tells a Stop from OpenGate: OpenGate alone lets the switch go on,
    // any Stop since arrival makes it return kErrCancelled with the item left selected. atGate_
    // and notify_all wake WaitAtGate.
    if (gateClosed_) {
      const uint64_t stops = stops_;
      atGate_ = true;
      gate_.notify_all();
      gate_.wait(lock, [&] { return !gateClosed_ || stops_ != stops; });
      atGate_ = false;
      if (stops_ != stops) return kErrCancelled;
    }
  }
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    stopped = state_ == kMediaStopped;
  }
  // While stopped nothing is built: the owner is only told of itemId, which is 0 when no item was
  // named.
  if (stopped) {
    owner->OnStreamIdChanged(itemId);
    return kOk;
  }
  ItemInfo item;
  // The item played is whatever the owner names as current, after any selection above.
  const int32_t r = owner->GetCurrentItem(&item);
  if (r < 0) return r;
  {
    std::lock_guard lock(mutex_);
    // Checked before playing_ changes, so a failed build leaves the previous item playing and the
    // owner unnotified.
    if (failBuilds_) return kFakeBuildFailed;
    // Switching to the item already playing restarts it: the stream time is reset and logged as
    // Restart, and the owner gets no OnStreamIdChanged.
    if (playing_ == item.id) {
      calls_.push_back("Restart(" + std::to_string(item.id) + ")");
      streamTime_ = 0.0;
      return kOk;
    }
    playing_ = item.id;
    streamTime_ = 0.0;
  }
  owner->OnStreamIdChanged(item.id);
  return kOk;
}

void FakeMediaSystem::EndOfItem() {
  MediaSystemOwner* owner = Owner();
  {
    std::lock_guard lock(mutex_);
    // Ignored unless playing with an owner set.
    if (state_ != kMediaPlaying || !owner) return;
  }
  // If the owner advances, its new current item is switched to and a failed switch stops; if it
  // cannot advance, playback stops and the owner is told of stream id 0.
  if (owner->Advance() >= 0) {
    if (SwitchToNewChain(0) < 0) Stop();
    return;
  }
  Stop();
  owner->OnStreamIdChanged(0);
}

void FakeMediaSystem::FailPlaying(const char16_t* text) {
  // Stops first, so the owner's OnError finds the system stopped.
  Stop();
  if (MediaSystemOwner* owner = Owner()) owner->OnError(text);
}

int32_t FakeMediaSystem::SeekStream(double seconds, uint32_t flags) {
  Log("Seek(" + Number(seconds) + "," + std::to_string(flags) + ")");
  std::lock_guard lock(mutex_);
  // Seeking works while paused too; it only sets the stream time GetPlayInfo reports.
  if (state_ == kMediaStopped) return kFakeWrongState;
  streamTime_ = seconds;
  return kOk;
}

int32_t FakeMediaSystem::GetState() {
  std::lock_guard lock(mutex_);
  return state_;
}

int32_t FakeMediaSystem::SetVolume(double volume) {
  std::lock_guard lock(mutex_);
  volume_ = volume;
  calls_.push_back("SetVolume(" + Number(volume) + ")");
  return kOk;
}

double FakeMediaSystem::Volume() {
  std::lock_guard lock(mutex_);
  return volume_;
}

int32_t FakeMediaSystem::PrepareScan(const ItemInfo* item, int32_t full, int32_t costLimit) {
  Log("PrepareScan(" + std::to_string(item->id) + "," + std::to_string(full) + "," +
      std::to_string(costLimit) + ")");
  return kOk;
}

int32_t FakeMediaSystem::GetPlayInfo(MediaPlayInfo* info) {
  MediaSystemOwner* owner = nullptr;
  {
    std::lock_guard lock(mutex_);
    *info = MediaPlayInfo{};
    info->state = state_;
    info->currentStreamId = static_cast<int32_t>(playing_);
    info->streamId = playing_;
    info->totalTime = totalTime_;
    // held_ is -1 until HoldPosition stores a position, which then replaces the stream time.
    info->streamTime = held_ != -1.0 ? held_ : streamTime_;
    info->volume = volume_;
    // The owner is asked only when nothing is playing; its current item then fills streamId while
    // currentStreamId stays 0, and a failing GetCurrentItem leaves streamId 0.
    if (playing_ == 0) owner = owner_;
  }
  // As a real one: with no item under way the stream is the owner's current item.
  ItemInfo current;
  if (owner && owner->GetCurrentItem(&current) >= 0) info->streamId = current.id;
  return kOk;
}

void FakeMediaSystem::SetStreamTimes(double streamTime, double totalTime) {
  std::lock_guard lock(mutex_);
  streamTime_ = streamTime;
  totalTime_ = totalTime;
}

// Marks playing without a switch, the owner or a log entry.
void FakeMediaSystem::PlayInsertedAudio() {
  std::lock_guard lock(mutex_);
  state_ = kMediaPlaying;
  playing_ = 0xFFFFFFFFu;
}

void FakeMediaSystem::SetTextProperty(const std::u16string& name, const std::u16string& value) {
  std::lock_guard lock(mutex_);
  // Appends, so a name set twice keeps answering with its first value.
  texts_.emplace_back(name, value);
}

void FakeMediaSystem::SetNumberProperty(const std::u16string& name, double value) {
  std::lock_guard lock(mutex_);
  numbers_.emplace_back(name, value);
}

int32_t FakeMediaSystem::GetString(const char16_t* name, TString* value) {
  std::lock_guard lock(mutex_);
  // The first match wins; a missing name gives kFakeWrongState, as in GetNumber.
  for (auto& [n, v] : texts_) {
    if (n == name) {
      *value = v.c_str();
      return kOk;
    }
  }
  return kFakeWrongState;
}

int32_t FakeMediaSystem::GetNumber(const char16_t* name, double* value) {
  std::lock_guard lock(mutex_);
  for (auto& [n, v] : numbers_) {
    if (n == name) {
      *value = v;
      return kOk;
    }
  }
  return kFakeWrongState;
}

int32_t FakeMediaSystem::SetString(const char16_t* name, const char16_t* value) {
  Log("SetString(" + Narrow(name) + "," + Narrow(value) + ")");
  return kOk;
}

int32_t FakeMediaSystem::LoadSettings(MPreferenceStore*) {
  Log("LoadSettings");
  return kOk;
}

int32_t FakeMediaSystem::SendFilterMessage(const char16_t* text, uint32_t reserved) {
  Log("FilterMessage(" + Narrow(text) + "," + std::to_string(reserved) + ")");
  return kOk;
}

int32_t FakeMediaSystem::FillItemInfo(ItemInfo* item) {
  std::lock_guard lock(mutex_);
  // Only the playing item is filled; any other id gives kErrFailed.
  if (item->id != playing_) return kErrFailed;
  // totalTime_ starts at -1, so a duration is set only once SetStreamTimes gave a non-negative
  // total.
  if (totalTime_ >= 0.0) item->SetDuration(static_cast<float>(totalTime_), kDurationVerified);
  item->SetScan(kScanComplete);
  item->Set(kScanPresent);
  calls_.push_back("Fill(" + std::to_string(item->id) + ")");
  return kOk;
}

void FakeMediaSystem::CloseHoldGate() {
  std::lock_guard lock(mutex_);
  holdGateClosed_ = true;
}

void FakeMediaSystem::OpenHoldGate() {
  {
    std::lock_guard lock(mutex_);
    holdGateClosed_ = false;
  }
  gate_.notify_all();
}

bool FakeMediaSystem::WaitAtHoldGate() {
  std::unique_lock lock(mutex_);
  return gate_.wait_for(lock, std::chrono::seconds(10), [&] { return atHoldGate_; });
}

// Shares gate_ with the switch gate; each waiter rechecks its own predicate after notify_all. Stop
// does not release this gate. It returns 1 once the position is stored.
int32_t FakeMediaSystem::HoldPosition(double seconds) {
  std::unique_lock lock(mutex_);
  if (holdGateClosed_) {
    atHoldGate_ = true;
    gate_.notify_all();
    gate_.wait(lock, [&] { return !holdGateClosed_; });
    atHoldGate_ = false;
  }
  held_ = seconds;
  calls_.push_back("Hold(" + Number(seconds) + ")");
  return 1;
}

double FakeMediaSystem::HeldPosition() {
  std::lock_guard lock(mutex_);
  return held_;
}

uint32_t FakeMediaSystem::PlayingItem() {
  std::lock_guard lock(mutex_);
  return playing_;
}

void FakeMediaSystem::FailBuilds(bool fail) {
  std::lock_guard lock(mutex_);
  // Read by SwitchToNewChain only when it is about to build, not while stopped.
  failBuilds_ = fail;
}

}  // namespace vk2::test
