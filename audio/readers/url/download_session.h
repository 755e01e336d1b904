// One run of the URL reader's download thread. The session owns the connection it reads from
// and nobody else touches it while the thread runs; it fills either the ring the pulling thread
// drains (a stream played from memory) or the cache file the pulling thread reads back at any
// offset (a download of known length).
//
// Everything the session shares goes through thread-safe channels, never through a lock of the
// reader's: the bytes through the ring or the cache file, the commands (stop, reposition) through
// events, the outcome (finished, and why) through an event set after the result is written. The
// session takes no lock of its own, so none of its waits can meet one of the reader's; each of
// its waits ends on its wake event, which every command sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/readers/common/blocking_ring_buffer.h"
#include "audio/readers/url/stream_cache_file.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/network.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace vk2 {

// Bytes a download step, a cache step or a skip reads at a time.
inline constexpr size_t kDownloadChunk = 4096;
// How often (in bytes appended) a cache session looks at the free space again.
inline constexpr int64_t kCacheFreeCheckBytes = int64_t{1} << 20;
// A session waiting for a command looks again after this long (its waits are all bounded).
inline constexpr uint32_t kSessionRestMs = 1000;

// What a failed read of the stream tells the user.
int32_t StreamReadFailure(int64_t netResult);

// The cache's bounds for one stream.
struct CacheBounds {
  int64_t limit = 0;    // the most bytes the file may hold
  int64_t reserve = 0;  // bytes to leave free on its disk
};

class DownloadSession {
 public:
  // A session that fills `ring` from `connection`.
  static std::shared_ptr<DownloadSession> ForRing(RefPtr<MNetwork> connection,
                                                  std::shared_ptr<BlockingRingBuffer> ring);
  // A session that fills `cache` from `connection` up to `bounds`.
  static std::shared_ptr<DownloadSession> ForCache(RefPtr<MNetwork> connection,
                                                   std::shared_ptr<StreamCacheFile> cache,
                                                   CacheBounds bounds);
  DownloadSession(const DownloadSession&) = delete;
  DownloadSession& operator=(const DownloadSession&) = delete;
  ~DownloadSession();

  // Starts the thread (it keeps the session alive until it ends). False when the system refuses:
  // the session is finished then, and its connection stays with it for TakeConnection.
  static bool Start(const std::shared_ptr<DownloadSession>& session);

  // ---- Any thread ----
  bool FillsRing() const { return ring_ != nullptr; }
  // Asks the thread to end; every wait of the thread ends at once.
  void RequestStop();
  Event& StopRequested() { return stop_; }
  // Waits up to `timeoutMs` for the thread to end (at once when it never started).
  bool Join(uint32_t timeoutMs);
  // No more bytes will come from this connection: StreamFailure tells why.
  Event& Finished() { return finished_; }

  // ---- After Finished() was seen set ----
  // 0 when the connection ended normally, else the reader result of its failure.
  int32_t StreamFailure() const { return failure_; }

  // ---- The pulling thread, while the session runs (ring sessions) ----
  // Hands the session a connection that starts where the stream moved to: the session drops what
  // the ring holds and what it read from the old connection, and fills the ring from the new one.
  // One reposition at a time: the caller waits for Repositioned() before it sends another or reads
  // the ring again.
  void Reposition(RefPtr<MNetwork> connection);
  // Set (auto-reset) once a reposition has been taken.
  Event& Repositioned() { return repositioned_; }

  // After the thread was asked to stop: what the ring holds stays for the reader, nobody waits
  // for more. Only the first call acts (TakeConnection makes one too).
  void ReleaseRing();

  // ---- Once Join succeeded ----
  // The connection the session read from, for the pulling thread to go on with, and the bytes
  // read from it that the stop kept out of the ring (they come before the connection's next).
  // When the stop came before a handed-over reposition was served, the handed-over connection,
  // with the ring emptied and nothing kept. The ring is released (ReleaseRing) either way.
  RefPtr<MNetwork> TakeConnection(std::vector<uint8_t>* unqueued);

 private:
  DownloadSession(RefPtr<MNetwork> connection, std::shared_ptr<BlockingRingBuffer> ring,
                  std::shared_ptr<StreamCacheFile> cache, CacheBounds bounds);

  void Run();
  void RingLoop();
  void CacheLoop();
  // Takes a pending reposition, if any.
  void ServeReposition();
  // The connection ended (`result` <= 0): says so and closes the ring to the reader.
  void FinishRing(int64_t result);
  void FinishCache(int32_t failure);
  // Rests until a command comes; true when the session must end.
  bool RestUntilCommand();

  // The thread's alone while it runs; TakeConnection's after the join.
  RefPtr<MNetwork> connection_;
  const std::shared_ptr<BlockingRingBuffer> ring_;
  const std::shared_ptr<StreamCacheFile> cache_;
  const CacheBounds bounds_;
  std::vector<uint8_t> chunk_;
  std::vector<uint8_t> unqueued_;  // read, but stopped before the ring took it

  Thread thread_;
  // Set by every command; the thread's waits end on it (it resets it before looking at them).
  Event wake_{EventReset::kManual};
  Event stop_{EventReset::kManual};
  // The reposition being handed over: written by the sender before `reposition_` is set, taken
  // by the thread after it saw it set.
  Event reposition_{EventReset::kManual};
  RefPtr<MNetwork> handedOver_;
  Event repositioned_{EventReset::kAuto};
  // Written by the thread before `finished_` is set; reset with it on a reposition.
  int32_t failure_ = 0;
  Event finished_{EventReset::kManual};
  std::atomic<bool> ringReleased_{false};
};

}  // namespace vk2
