#include "audio/readers/url/download_session.h"

#include <utility>

#include "audio/readers/common/reader_results.h"
#include "audio/readers/common/sound_io_errors.h"
#include "component/module/media_error_table.h"
#include "foundation/util/result.h"

namespace vk2 {

int32_t StreamReadFailure(int64_t result) {
  if (result == kNetworkCancelled) return MediaError(kMsWrongState);  // the chain is stopping
  // Connected, but silent for longer than the read limit.
  if (result == kNetworkTimedOut) return SoundIoError(kSoundIoStalled);
  return SoundIoError(kSoundIoDisconnected);
}

DownloadSession::DownloadSession(RefPtr<MNetwork> connection,
                                 std::shared_ptr<BlockingRingBuffer> ring,
                                 std::shared_ptr<StreamCacheFile> cache, CacheBounds bounds)
    : connection_(std::move(connection)),
      ring_(std::move(ring)),
      cache_(std::move(cache)),
      bounds_(bounds),
      chunk_(kDownloadChunk) {}

DownloadSession::~DownloadSession() {
  if (handedOver_) handedOver_->Close();
  if (connection_) connection_->Close();
}

std::shared_ptr<DownloadSession> DownloadSession::ForRing(
    RefPtr<MNetwork> connection, std::shared_ptr<BlockingRingBuffer> ring) {
  return std::shared_ptr<DownloadSession>(
      new DownloadSession(std::move(connection), std::move(ring), nullptr, CacheBounds{}));
}

std::shared_ptr<DownloadSession> DownloadSession::ForCache(RefPtr<MNetwork> connection,
                                                           std::shared_ptr<StreamCacheFile> cache,
                                                           CacheBounds bounds) {
  return std::shared_ptr<DownloadSession>(
      new DownloadSession(std::move(connection), nullptr, std::move(cache), bounds));
}

bool DownloadSession::Start(const std::shared_ptr<DownloadSession>& session) {
  const bool ring = session->FillsRing();
  if (!session->thread_.Start([self = session, ring] {
        SetCurrentThreadName(ring ? "vk2 download" : "vk2 stream cache");
        self->Run();
      })) {
    // Nobody fills the ring or the cache: readers get the end of what is there.
    if (session->ring_) session->ring_->Close(true);
    if (session->cache_) session->cache_->FinishWriting();
    session->finished_.Set();
    return false;
  }
  session->thread_.SetPriority(ThreadPriority::kAboveNormal);
  return true;
}

void DownloadSession::RequestStop() {
  // The ring is aborted before the stop is seen: once the thread has ended, whoever takes its
  // connection may give the ring to a new session, which a late abort would starve.
  if (ring_) ring_->SetAbort(true);
  stop_.Set();
  wake_.Set();
}

bool DownloadSession::Join(uint32_t timeoutMs) {
  if (!thread_.IsStarted()) return true;
  return thread_.Join(nullptr, timeoutMs);
}

void DownloadSession::Reposition(RefPtr<MNetwork> connection) {
  handedOver_ = std::move(connection);
  reposition_.Set();
  wake_.Set();
}

void DownloadSession::ReleaseRing() {
  // Once only: after the connection was taken, the ring may be a new session's.
  if (!ring_ || ringReleased_.exchange(true)) return;
  ring_->SetAbort(false);
  ring_->Close(true);
}

RefPtr<MNetwork> DownloadSession::TakeConnection(std::vector<uint8_t>* unqueued) {
  // A reposition handed over and not served before the stop ended the session: the reader has
  // moved already, so the handed-over connection is the one to go on with, and nothing read from
  // the old one (queued in the ring or kept from it) may reach the reader.
  if (reposition_.Wait(0)) {
    reposition_.Reset();
    if (connection_) connection_->Close();
    connection_ = std::move(handedOver_);
    unqueued_.clear();
    if (ring_) ring_->Flush();
  }
  if (unqueued) unqueued->swap(unqueued_);
  unqueued_.clear();
  ReleaseRing();
  return std::move(connection_);
}

void DownloadSession::Run() {
  if (ring_) {
    RingLoop();
  } else {
    CacheLoop();
  }
}

void DownloadSession::ServeReposition() {
  if (!reposition_.Wait(0)) return;
  reposition_.Reset();
  if (connection_) connection_->Close();
  connection_ = std::move(handedOver_);
  // Nothing read from the old connection reaches the reader: the chunk in hand is dropped by the
  // caller, what is queued here.
  ring_->Flush();
  ring_->Close(false);
  failure_ = 0;
  finished_.Reset();
  repositioned_.Set();
}

bool DownloadSession::RestUntilCommand() {
  for (;;) {
    if (stop_.Wait(0)) return true;
    if (reposition_.Wait(0)) return false;
    wake_.Wait(kSessionRestMs);
    wake_.Reset();
  }
}

void DownloadSession::FinishRing(int64_t result) {
  failure_ = result < 0 && result != kNetworkNotOpen ? StreamReadFailure(result) : 0;
  finished_.Set();
  ring_->Close(true);
}

void DownloadSession::RingLoop() {
  bool ended = false;  // the current connection has nothing more
  for (;;) {
    if (stop_.Wait(0)) return;
    if (ended) {
      if (RestUntilCommand()) return;
      // Reset before the commands are looked at: a command sent after this wakes the next wait.
      wake_.Reset();
      if (stop_.Wait(0)) return;
      ServeReposition();
      ended = false;
      continue;
    }
    const int64_t n =
        connection_ ? connection_->Read(chunk_.data(), chunk_.size(), kNetworkReadWait, &wake_)
                    : int64_t{kNetworkNotOpen};
    if (n == kNetworkCancelled) {
      // A command: as above.
      wake_.Reset();
      if (stop_.Wait(0)) return;
      ServeReposition();
      continue;
    }
    if (n > 0) {
      // Waits for room. A command ends the wait: a reposition drops the chunk (it belongs to the
      // old connection; the next read, cancelled at once, takes the command), a stop keeps it for
      // the reader, which goes on from this connection. A stop aborts the ring before it is
      // seen, so an aborted ring is a stop too.
      if (ring_->Write(chunk_.data(), static_cast<size_t>(n), true, true, &wake_) < 0 &&
          (stop_.Wait(0) || ring_->IsAborted())) {
        unqueued_.assign(chunk_.begin(), chunk_.begin() + n);
        return;
      }
      continue;
    }
    FinishRing(n);
    ended = true;
  }
}

void DownloadSession::FinishCache(int32_t failure) {
  failure_ = failure;
  cache_->FinishWriting();
  finished_.Set();
}

void DownloadSession::CacheLoop() {
  int64_t nextFreeCheck = 0;
  for (;;) {
    if (stop_.Wait(0)) {
      // Nothing more will come: a reader waiting on the cache takes what is there.
      FinishCache(0);
      return;
    }
    const int64_t n =
        connection_ ? connection_->Read(chunk_.data(), chunk_.size(), kNetworkReadWait, &stop_)
                    : int64_t{kNetworkNotOpen};
    if (n == kNetworkCancelled) continue;
    if (n > 0) {
      // A server sending more than it announced, or a disk filling beside the stream, ends the
      // cache where it is: what came stays readable.
      const int64_t length = cache_->Length();
      bool full = length + n > bounds_.limit;
      if (!full && length >= nextFreeCheck) {
        const int64_t free = cache_->FreeBytes();
        full = free >= 0 && free - n < bounds_.reserve;
        nextFreeCheck = length + kCacheFreeCheckBytes;
      }
      if (full || !cache_->Append(chunk_.data(), static_cast<size_t>(n))) {
        FinishCache(kReaderFileFailed);
        return;
      }
      continue;
    }
    FinishCache(n < 0 && n != kNetworkNotOpen ? StreamReadFailure(n) : 0);
    return;
  }
}

}  // namespace vk2
