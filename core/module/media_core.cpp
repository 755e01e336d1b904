/*
 * Runs the media core behind its MCore face. The constructor starts an event thread that drains
 * the listener channel whenever Post flags events waiting. Players report through the embedded
 * EventSink, which posts into that channel. BeforeDestroy removes players and playlists and then
 * sets stopping_ so the thread leaves its loop. Destroy joins the thread and deletes the core, or,
 * when it runs on the event thread itself, leaves the deletion to RunEvents. Callback sinks each
 * hold one core reference in sinks_, and are detached and released when unregistered or when the
 * core goes.
 */
#include "core/module/media_core.h"

#include <algorithm>
#include <cstdlib>

#include "core/module/core_packet.h"
#include "core/module/text_scrambler.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr char16_t kVersion[] = u"alpha 1";
constexpr char16_t kBuildDate[] = u"Jun 29 2001 20:44:02";

}  // namespace

// A sink handed to whoever sends the core command packets. It keeps a pointer back to the
// core, cleared when the core goes first.
class MediaCore::CallbackSink final
    : public ComObject<CallbackSink, Face<MMediaCoreNotify, kIID_MMediaCoreNotify>> {
 public:
  CallbackSink(MediaCore* core, uintptr_t callback) : core_(core), callback_(callback) {}

  int32_t OnPacket(const MediaCorePacket& packet) override {
    // Any packet that is not a command is acknowledged with kOk and ignored.
    if (packet.type != kMediaCorePacketCommand) return kOk;
    std::vector<TString> strings;
    // "init" is the one command known; it needs nothing done. Malformed packets are dropped.
    ParseCommandPacket(packet.payload, packet.payloadBytes, &strings);
    return kOk;
  }
  int32_t Reserved() override { return kErrCannotOpen; }
  // Packet buffers cross modules as C allocations.
  int32_t FreeBuffer(void* buffer) override {
    std::free(buffer);
    return kOk;
  }
  // Clearing the back pointer lets a sender that still holds the sink see Attached() false once
  // the core has unregistered it or gone.
  void Detach() { core_ = nullptr; }
  bool Attached() const { return core_ != nullptr; }
  uintptr_t Callback() const { return callback_; }

 private:
  ~CallbackSink() override = default;

  MediaCore* core_;
  const uintptr_t callback_;
};

void MediaCore::EventSink::OnEvent(MPlayer* player, int32_t code, const char16_t* text) {
  // The CoreEvent holds a reference to the player, so the player stays alive until the listeners
  // have been called on the event thread.
  core_->Post({code, TString(text), RefPtr<MPlayer>(player)});
}

MediaCore::MediaCore(MediaCoreEnvironment environment)
    : makePreferences_(std::move(environment.makePreferences)),
      listeners_([](MCoreListener* listener, const CoreEvent& event) {
        // Delivery function: each queued event reaches every listener with its code, text and raw
        // player pointer.
        listener->OnCoreEvent(event.code, event.text, event.player.Get());
      }),
      playlists_(Identity(), std::move(environment.playlists)),
      players_(Identity(), WithCoreListener(std::move(environment.players))) {
  // Started in the body, after every member including both managers exists, because RunEvents uses
  // the channel and the event flags.
  eventThread_ = std::thread([this] { RunEvents(); });
}

PlayerManagerEnvironment MediaCore::WithCoreListener(PlayerManagerEnvironment players) {
  // Players get the address of the embedded sink, not a counted reference. This holds only while
  // the core lives, which BeforeDestroy ensures by removing the players first.
  players.coreListener = &eventSink_;
  return players;
}

MediaCore::~MediaCore() {
  std::lock_guard lock(objectMutex_);
  for (CallbackSink* sink : sinks_) {
    // Detached before the release, so a sender still holding the sink sees no core rather than a
    // dangling pointer.
    sink->Detach();
    sink->Release();
  }
}

void MediaCore::BeforeDestroy() {
  // Players first: they are saved, shut down and stop posting before the event thread ends.
  RemoveAllObjects();
  std::lock_guard lock(eventMutex_);
  // RunEvents breaks out as soon as it sees stopping_, without delivering events still waiting.
  stopping_ = true;
  eventWake_.notify_all();
}

void MediaCore::Destroy() {
  // A thread cannot join itself, so this case must be handed off to the event thread.
  if (std::this_thread::get_id() == eventThread_.get_id()) {
    // The last reference went inside a listener: the event thread finishes and deletes.
    std::lock_guard lock(eventMutex_);
    deleteOnExit_ = true;
    return;
  }
  // Returns only after stopping_ has been set, since that flag is RunEvents' only way out of its
  // loop.
  eventThread_.join();
  delete this;
}

void MediaCore::Post(CoreEvent event) {
  // The event is queued before the flag is set, so a thread woken by the flag always finds it.
  listeners_.Post(std::move(event));
  std::lock_guard lock(eventMutex_);
  eventsWaiting_ = true;
  eventWake_.notify_all();
}

void MediaCore::RunEvents() {
  std::unique_lock lock(eventMutex_);
  for (;;) {
    eventWake_.wait(lock, [&] { return eventsWaiting_ || stopping_; });
    if (stopping_) break;
    // Cleared before unlocking, so a Post made during Deliver sets it again and causes another
    // pass.
    eventsWaiting_ = false;
    // Listeners run without eventMutex_, so one may Post or drop the last core reference without
    // blocking on this lock.
    lock.unlock();
    listeners_.Deliver();
    lock.lock();
  }
  const bool deleteSelf = deleteOnExit_;
  lock.unlock();
  if (deleteSelf) {
    // The std::thread is a member of the core about to be deleted; detaching it first keeps its
    // destructor from terminating the process on a joinable thread.
    eventThread_.detach();
    delete this;
  }
}

int32_t MediaCore::SetName(const TString& name) {
  std::lock_guard lock(objectMutex_);
  name_ = name;
  return kOk;
}

int32_t MediaCore::GetName(TString* name) {
  if (!name) return kErrMissingArg;
  std::lock_guard lock(objectMutex_);
  *name = name_;
  return kOk;
}

int32_t MediaCore::RemoveAllObjects() {
  players_.RemoveAll();
  // The module instances read or set for the players' settings go now, while their modules are
  // loaded: the core itself may outlive them at shutdown.
  players_.Catalogue().ReleaseInstances();
  playlists_.RemoveAll();
  return kOk;
}

int32_t MediaCore::GetVersion(TString* version) {
  if (!version) return kErrMissingArg;
  *version = kVersion;
  return kOk;
}

int32_t MediaCore::GetBuildDate(TString* date) {
  if (!date) return kErrMissingArg;
  *date = kBuildDate;
  return kOk;
}

int32_t MediaCore::ScrambleText(TString* out, const TString& in, int32_t unscramble) {
  if (!out) return kErrMissingArg;
  *out = unscramble ? UnscrambleText(in) : vk2::ScrambleText(in);
  return kOk;
}

int32_t MediaCore::GetProxySettings(MProxyReceiver* receiver) {
  if (!receiver) return kErrMissingArg;
  // A missing section gives kErrNoService. A disabled proxy or an empty URL returns kOk without
  // calling the receiver.
  RefPtr<MPreferenceStore> section = OpenPreferenceSection(makePreferences_, u"proxy");
  if (!section) return kErrNoService;
  bool enabled = false;
  if (section->GetBool(u"enabled", &enabled) < 0 || !enabled) return kOk;
  TString url;
  if (section->GetString(u"URL", &url) < 0 || url.IsEmpty()) return kOk;
  ProxyRecord proxy;
  proxy.url = FromWide(url);
  bool authenticated = false;
  // Credentials are read only when authenabled reads true; the stored password is unscrambled
  // before conversion.
  if (section->GetBool(u"authenabled", &authenticated) >= 0 && authenticated) {
    TString user, password;
    section->GetString(u"AuthName", &user);
    section->GetString(u"AuthPassword", &password);
    proxy.user = FromWide(user);
    proxy.password = FromWide(UnscrambleText(password));
  }
  receiver->SetProxy(proxy);
  return kOk;
}

int32_t MediaCore::RegisterCallbackSink(MMediaCoreNotify** out, uintptr_t callback, uintptr_t,
                                        uintptr_t, uintptr_t, uintptr_t required) {
  // The three middle words are ignored; callback and required must both be non-zero.
  if (!out || !callback || !required) return kErrMissingArg;
  *out = nullptr;
  auto* sink = new (std::nothrow) CallbackSink(this, callback);
  if (!sink) return kErrOutOfMemory;
  sink->AddRef();  // the core's
  {
    std::lock_guard lock(objectMutex_);
    sinks_.push_back(sink);
  }
  // This is the caller's reference; together with the one kept in sinks_, the sink starts with
  // two.
  sink->AddRef();
  *out = sink;
  return kOk;
}

int32_t MediaCore::UnregisterCallbackSink(MMediaCoreNotify* sink) {
  if (!sink) return kErrMissingArg;
  CallbackSink* found = nullptr;
  {
    std::lock_guard lock(objectMutex_);
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](CallbackSink* s) {
      // Matched through the MMediaCoreNotify face the caller was handed; any other pointer is
      // simply not found.
      return static_cast<MMediaCoreNotify*>(s) == sink;
    });
    if (it == sinks_.end()) return kErrNotFound;
    found = *it;
    sinks_.erase(it);
  }
  // Done after objectMutex_ is dropped, so a final release never runs under it.
  found->Detach();
  found->Release();
  return kOk;
}

int32_t MediaCore::AddRemoveListener(MCoreListener* listener, int32_t add) {
  return listeners_.AddRemove(listener, add);
}

int32_t MediaCore::Reserved() {
  // The reserved operation answers this whatever it is given.
  return kErrCannotOpen;
}

}  // namespace vk2
