/*
 * Tests a ChainWorker made for one source object. Callbacks are registered with a key. Events sent
 * with Post reach each callback on the worker's own thread, in posting order, carrying the
 * registration key and the source. Time notifications go only to the callback that added them,
 * once, and can be removed before they fire. A callback may change the registrations, or call
 * Stop, from the worker thread without waiting for itself.
 */
#include "audio/engine/audiosys/chain_worker.h"
#include "component/object/com_object.h"

#include <gtest/gtest.h>

#include "interfaces/audio/chain_types.h"
#include "platform/thread_id.h"
#include "tests/fixtures/audio/recording_callback.h"

namespace vk2 {
namespace {

using test::RecordingCallback;

// A COM object whose lifetime is managed elsewhere, so it can live on the stack and serve as the
// worker's source; each delivered event's source pointer is compared against it.
struct Source final : ComObject<Source, SilentFace<MUnknown>> {
  Source() : ComObject(Lifetime::kOwnedElsewhere) {}
};

TEST(ChainWorker, DeliversInPostingOrderWithRegistrationKeys) {
  Source source;
  RefPtr<ChainWorker> w = ChainWorker::Create(&source);
  RecordingCallback a;
  RecordingCallback b;
  ASSERT_EQ(w->AddCallback(&a, 10), 0);
  ASSERT_EQ(w->AddCallback(&b, 20), 0);
  // Adding the same callback with the same key again is refused with -6, so a still ends up with
  // exactly three events below.
  EXPECT_EQ(w->AddCallback(&a, 10), -6);
  w->Post(kEventFormatChanged, 0, 0);
  w->Post(kEventUpstreamFailed, 0, -42);
  w->Post(kEventStreamEnded, 0, 0);
  ASSERT_TRUE(b.WaitFor(kEventStreamEnded));
  const auto events = a.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].code, kEventFormatChanged);
  EXPECT_EQ(events[1].code, kEventUpstreamFailed);
  EXPECT_EQ(events[1].argument, -42);
  EXPECT_EQ(events[2].code, kEventStreamEnded);
  for (const auto& e : events) {
    EXPECT_EQ(e.key, 10u);  // the registration key, not the event's own
    EXPECT_EQ(e.source, &source);
    EXPECT_NE(e.thread, CurrentThreadId());  // delivered on the worker's thread
  }
  EXPECT_EQ(b.Events()[0].key, 20u);
  w->Stop();
}

TEST(ChainWorker, NotificationsFireOnceToTheirOwnCallback) {
  Source source;
  RefPtr<ChainWorker> w = ChainWorker::Create(&source);
  RecordingCallback general;
  RecordingCallback owner;
  w->AddCallback(&general, 1);
  // Notification 7 is for owner with key 99 at time 12.5; notification 8, with key 100 at 13.5, is
  // removed next by callback, key and time, and the removal hands back its id.
  w->AddNotification(7, &owner, 99, 12.5);
  w->AddNotification(8, &owner, 100, 13.5);
  uint32_t id = 0;
  EXPECT_TRUE(w->RemoveNotification(&owner, 100, 13.5, &id));
  EXPECT_EQ(id, 8u);
  // A second removal of the same callback, key and time finds nothing and leaves id untouched.
  EXPECT_FALSE(w->RemoveNotification(&owner, 100, 13.5, &id));
  w->Post(kEventTimeNotification, 7, 0);
  w->Post(kEventTimeNotification, 7, 0);  // fires once
  w->Post(kEventTimeNotification, 8, 0);  // removed: ignored
  w->Post(kEventFlushed, 0, 0);
  ASSERT_TRUE(general.WaitFor(kEventFlushed));
  const auto events = owner.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, 99u);
  // Time notifications never reach the general callback, only the one that added them, and with
  // that notification's key (99 above).
  EXPECT_EQ(general.Count(kEventTimeNotification), 0);
  w->Stop();
}

TEST(ChainWorker, CallbackMayChangeRegistrationsOnTheSameWorker) {
  Source source;
  RefPtr<ChainWorker> w = ChainWorker::Create(&source);
  RecordingCallback a;
  RecordingCallback late;
  // Runs on the worker thread while kEventDraining is delivered, so the registration changes are
  // made from inside a delivery pass.
  a.onEvent = [&](int32_t code, uint32_t) {
    if (code == kEventDraining) {
      w->RemoveCallback(&a, 0);
      w->AddCallback(&late, 0);
    }
  };
  w->AddCallback(&a, 0);
  w->Post(kEventDraining, 0, 0);
  // Later events of the same pass still go to the callbacks copied when it began.
  w->Post(kEventStreamEnded, 0, 0);
  ASSERT_TRUE(a.WaitFor(kEventStreamEnded));
  w->Post(kEventFlushed, 0, 0);
  ASSERT_TRUE(late.WaitFor(kEventFlushed));
  // kEventFlushed is posted only after a has seen kEventStreamEnded, so it is delivered after the
  // changes: to late and not to the removed a.
  EXPECT_EQ(a.Count(kEventFlushed), 0);
  EXPECT_EQ(late.Count(kEventStreamEnded), 0);
  w->Stop();
}

TEST(ChainWorker, StopFromItsOwnCallbackDoesNotWaitForItself) {
  // Static so the source outlives the test function, since the worker thread may still be in its
  // pass after the test returns.
  static Source source;
  RefPtr<ChainWorker> w = ChainWorker::Create(&source);
  // The detached pass lets go of its copy after this test has returned.
  static RecordingCallback a;
  std::atomic<bool> stopped{false};
  a.onEvent = [&](int32_t, uint32_t) {
    // Called on the worker thread itself: Stop returns instead of waiting for that thread to end,
    // and only then is stopped set.
    w->Stop();
    stopped = true;
  };
  w->AddCallback(&a, 0);
  w->Post(kEventStreamEnded, 0, 0);
  w->Post(kEventFlushed, 0, 0);  // the pass ends at the stop: never delivered
  ASSERT_TRUE(a.WaitFor(kEventStreamEnded));
  // Polls for up to about two seconds for the callback to get past Stop.
  for (int i = 0; i < 2000 && !stopped; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(a.Count(kEventFlushed), 0);
  w->Post(kEventFlushed, 0, 0);  // after the stop: dropped
  w = nullptr;                   // the thread holds the worker until it has ended
}

}  // namespace
}  // namespace vk2
