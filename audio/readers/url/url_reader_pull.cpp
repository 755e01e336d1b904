// The URL reader's pulling side: the packets' bytes in order (from the history, the ring a
// session fills, the cache file or the connection itself), moves of the position with reconnects
// where the stream allows them, and reads at offsets on connections of their own. Everything
// here runs on the pulling thread, under the status lock.
#include <algorithm>
#include <vector>

#include "audio/readers/common/reader_results.h"
#include "audio/readers/common/sound_io_errors.h"
#include "audio/readers/url/url_reader.h"
#include "foundation/util/result.h"
#include "interfaces/audio/media_chain.h"
#include "platform/clock.h"
#include "platform/sleep.h"

namespace vk2 {

void UrlReader::Settle() {
  ScopedLock status(statusLock_);
  // A ring session that a Stop ended gives the connection back. Its thread ends at once when
  // asked (each of its waits ends on the stop), and until it has, its ring may still hold bytes
  // of a connection that a move replaced: it is waited for, bounded.
  if (pull_.session && pull_.session->FillsRing() && pull_.session->StopRequested().Wait(0) &&
      pull_.session->Join(kSessionWaitLimitMs)) {
    std::vector<uint8_t> unqueued;
    pull_.connection = pull_.session->TakeConnection(&unqueued);
    pull_.carried.insert(pull_.carried.end(), unqueued.begin(), unqueued.end());
    pull_.session.reset();
    pull_.repositionPending = false;
  }
  std::vector<Post> posts;
  {
    ScopedLock lock(lock_);
    posts.swap(posts_);
  }
  for (const Post post : posts) {
    if (post == Post::kMarkDetectionStart) {
      pull_.detectionStart = pull_.position;
    } else if (pull_.open && !pull_.seekable && pull_.detectionStart >= 0) {
      MoveTo(pull_.detectionStart);
    }
  }
}

UrlReader::PacketBytes UrlReader::ReadForPacket(uint8_t* data, uint32_t capacity, Event* abort) {
  PacketBytes out;
  // While a running ring session has the connection, nothing is posted to the puller but with
  // the session's stop (a state change that posts ends the session first): one look at that
  // per packet.
  if (!pull_.session || !pull_.session->FillsRing() || pull_.session->StopRequested().Wait(0)) {
    Settle();
  }
  if (!pull_.open) {
    out.result = kReaderNotOpen;
    return out;
  }
  const int64_t position = pull_.position;
  if (position < 0) {
    out.result = MediaError(kMsCannotSeek);
    return out;
  }
  const int64_t n = Read(data, capacity, abort, &out.more);
  if (n < 0) {
    out.result = static_cast<int32_t>(n);
    return out;
  }
  pull_.position = position + n;
  out.count = static_cast<uint32_t>(n);
  out.position = static_cast<double>(position);
  return out;
}

int32_t UrlReader::GetPosition(int64_t* position) {
  if (!position) return kErrMissingArg;
  ScopedLock status(statusLock_);
  Settle();
  *position = pull_.open ? pull_.position : 0;
  return kOk;
}

int32_t UrlReader::SetPosition(int64_t offset) {
  ScopedLock status(statusLock_);
  Settle();
  return MoveTo(offset);
}

int32_t UrlReader::MoveTo(int64_t offset) {
  if (!pull_.open) return kReaderNotOpen;
  if (offset < 0) return kReaderOutOfRange;
  const int64_t position = pull_.position;
  if (offset == position) {
    MarkRepositioned();
    return kOk;
  }
  if (pull_.connectionLength >= 0 && offset > pull_.baseOffset + pull_.connectionLength) {
    return kReaderOutOfRange;
  }
  if (!pull_.seekable && offset != 0) return MediaError(kMsCannotSeek);
  if (pull_.cache) {
    // Only within what has arrived: a move beyond it is refused and the position stays, so that
    // a decoder's seek there fails and playing goes on where it was. A read at the end of what
    // has arrived waits for the download, ended by the chain's abort or the download's end or
    // failure.
    if (offset > pull_.cache->Length()) return kReaderOutOfRange;
    pull_.position = offset;
    MarkRepositioned();
    return kOk;
  }
  MMediaChain* chain = Chain();
  Event* abort = chain ? chain->AbortEvent() : nullptr;
  if (position >= 0 && offset < position) {
    // Back within the history: delivered again from there.
    const int64_t distance = position - offset;
    if (distance <= static_cast<int64_t>(pull_.history.Size()) + pull_.replay) {
      pull_.replay -= distance;
      pull_.position = offset;
      MarkRepositioned();
      return kOk;
    }
  } else if (position >= 0) {
    // Forward to bytes that are queued or about to come: read on and drop.
    const int64_t reached = position - pull_.replay + static_cast<int64_t>(pull_.ring->Available());
    if (offset <= reached + kForwardSkipBytes) {
      const int32_t r = Skip(offset - position, abort);
      if (r < 0) {
        pull_.position = -1;
        return r;
      }
      MarkRepositioned();
      return kOk;
    }
  }
  // A new connection from the offset.
  if (pull_.size < 0) return MediaError(kMsCannotSeek);
  MNetworkNotifySink* sink;
  {
    ScopedLock lock(lock_);
    sink = audiocast_.get();
  }
  RefPtr<MNetwork> connection = NewConnection(sink);
  if (!connection ||
      OpenConnection(*connection, pull_.url, offset, -1, abort, OpenDeadline()) < 0) {
    pull_.position = -1;
    return MediaError(kMsCannotSeek);
  }
  const int64_t length = connection->ContentLength();
  const HeaderList headers = ResponseHeaders(*connection);
  if (pull_.session) {
    // The session has the old connection: it takes the new one and drops what it queued.
    if (!HandOver(std::move(connection), abort)) {
      pull_.position = -1;
      return MediaError(kMsCannotSeek);
    }
  } else {
    pull_.ring->Flush();
    pull_.carried.clear();
    pull_.carriedAt = 0;
    if (pull_.connection) pull_.connection->Close();
    pull_.connection = std::move(connection);
  }
  {
    ScopedLock lock(lock_);
    responseHeaders_ = headers;
  }
  pull_.baseOffset = offset;
  pull_.connectionLength = length;
  pull_.history.Clear();
  pull_.replay = 0;
  pull_.position = offset;
  MarkRepositioned();
  return kOk;
}

bool UrlReader::HandOver(RefPtr<MNetwork> connection, Event* abort) {
  DownloadSession& session = *pull_.session;
  auto taken = [&] {
    Event* events[] = {&session.Repositioned(), &session.StopRequested(), abort};
    const size_t count = abort ? 3 : 2;
    if (WaitAny(std::span<Event* const>(events, count), kSessionWaitLimitMs) != 0) return false;
    pull_.repositionPending = false;
    return true;
  };
  // One reposition at a time: one the session has not taken yet is waited for first.
  if (pull_.repositionPending && !taken()) return false;
  session.Reposition(std::move(connection));
  pull_.repositionPending = true;
  return taken();
}

int32_t UrlReader::Skip(int64_t count, Event* abort) {
  std::vector<uint8_t> scratch(kDownloadChunk);
  while (count > 0) {
    bool more = false;
    const size_t want = static_cast<size_t>(std::min<int64_t>(count, kDownloadChunk));
    const int64_t n = Read(scratch.data(), want, abort, &more);
    if (n < 0) return static_cast<int32_t>(n);
    if (n == 0) return kReaderOutOfRange;  // the stream ended first
    pull_.position += n;
    count -= n;
  }
  return kOk;
}

int64_t UrlReader::Read(uint8_t* buffer, size_t length, Event* abort, bool* more) {
  if (pull_.cache) return ReadFromCache(buffer, length, abort, more);
  size_t done = 0;
  if (pull_.replay < 0) {
    const size_t n = std::min(static_cast<size_t>(-pull_.replay), length);
    pull_.history.CopyFromEnd(static_cast<size_t>(-pull_.replay), buffer, n);
    pull_.replay += static_cast<int64_t>(n);
    done = n;
    if (done == length) return static_cast<int64_t>(done);
  }
  int64_t got = 0;
  if (done > 0 && pull_.session) {
    // Replayed bytes go at once: what is queued joins them, and nothing is waited for (a
    // stream that fell silent would hold them back until it failed).
    got = std::max<int64_t>(pull_.ring->Read(buffer + done, length - done, false), 0);
    *more = true;
  } else {
    got = pull_.session ? ReadFromRing(buffer + done, length - done, abort, more)
                        : ReadDirect(buffer + done, length - done, abort, more);
  }
  if (got < 0) {
    if (done == 0) return got;
    *more = true;
    got = 0;
  }
  pull_.history.Append(buffer + done, static_cast<size_t>(got));
  return static_cast<int64_t>(done) + got;
}

int64_t UrlReader::ReadFromRing(uint8_t* buffer, size_t length, Event* abort, bool* more) {
  BlockingRingBuffer& ring = *pull_.ring;
  DownloadSession& session = *pull_.session;
  // A session stopping (one that did not end within the wait above): what it queued is read once
  // its connection is taken back, after a move it dropped unserved has emptied the ring.
  if (session.StopRequested().Wait(0)) return MediaError(kMsWrongState);
  // What is queued goes at once; with nothing queued, the wait is for the first byte only, so a
  // trickling or stalled server never holds back what has arrived.
  int64_t r = ring.Read(buffer, length, false);
  if (r == 0) {
    r = ring.Read(buffer, 1, true, true, abort);
    if (r > 0) r += std::max<int64_t>(ring.Read(buffer + 1, length - 1, false), 0);
  }
  if (r < 0) return MediaError(kMsWrongState);  // aborted, or the session is stopping
  if (static_cast<size_t>(r) < length) {
    if (!ring.IsClosed() || ring.Available() > 0) {
      *more = true;  // short, not the end: more is on its way
    } else if (!session.Finished().Wait(0)) {
      // Closed by a Stop, not by the end of the stream: the next read goes on from the
      // connection the session gives back.
      if (r == 0) return MediaError(kMsWrongState);
      *more = true;
    } else if (const int32_t failure = session.StreamFailure(); failure < 0) {
      if (r == 0) return failure;
      *more = true;
    }
  }
  return r;
}

int64_t UrlReader::ReadDirect(uint8_t* buffer, size_t length, Event* abort, bool* more) {
  size_t got = 0;
  // Bytes a stopped session left queued come first.
  const int64_t queued = pull_.ring->Read(buffer, length, false);
  if (queued > 0) got = static_cast<size_t>(queued);
  if (got < length && pull_.carriedAt < pull_.carried.size()) {
    const size_t n = std::min(length - got, pull_.carried.size() - pull_.carriedAt);
    std::copy_n(pull_.carried.begin() + static_cast<ptrdiff_t>(pull_.carriedAt), n, buffer + got);
    got += n;
    pull_.carriedAt += n;
    if (pull_.carriedAt == pull_.carried.size()) {
      pull_.carried.clear();
      pull_.carriedAt = 0;
    }
  }
  MNetwork* connection = pull_.connection.Get();
  const bool probing = State() == kChainFormatDetection;
  while (got < length) {
    // Only the first read waits: what a trickling server has sent is delivered at once.
    int64_t n = 0;
    if (connection && got == 0 && probing) {
      n = ProbeRead(*connection, buffer, length, abort);  // nothing came before it here
    } else if (connection) {
      n = connection->Read(buffer + got, length - got, got == 0 ? kNetworkReadWait : 0, abort);
    }
    NoteArrival(n);
    if (n == 0 || n == kNetworkNotOpen) break;
    if (n == kNetworkNothingYet) {
      *more = true;
      break;
    }
    if (n < 0) {
      if (got > 0) {
        *more = true;
        break;
      }
      // A server that has sent nothing at all within the limit timed out; one that fell silent
      // after sending stalled.
      return n == kNetworkTimedOut && pull_.lastArrivalMs == 0 ? kErrTimedOut
                                                               : StreamReadFailure(n);
    }
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

int64_t UrlReader::ProbeRead(MNetwork& connection, uint8_t* buffer, size_t length, Event* abort) {
  // Before the first bytes a probe waits as any read does: a server may take its time to start.
  // Once one probe has waited the whole limit for nothing, the next probes do not wait again:
  // they take what has come meanwhile, or time out at once.
  if (pull_.lastArrivalMs == 0) {
    if (pull_.waitedInVain) {
      const int64_t n = connection.Read(buffer, length, 0, abort);
      return n == kNetworkNothingYet ? kNetworkTimedOut : n;
    }
    const int64_t n = connection.Read(buffer, length, kNetworkReadWait, abort);
    if (n == kNetworkTimedOut) pull_.waitedInVain = true;
    return n;
  }
  for (;;) {
    const int64_t n = connection.Read(buffer, length, 0, abort);
    if (n != kNetworkNothingYet) return n;
    if (SilentSinceLastArrival()) {
      pull_.probeGaveUp = true;
      return kNetworkTimedOut;
    }
    if (abort ? abort->Wait(kProbeReadPollMs) : (SleepMs(kProbeReadPollMs), false)) {
      return kNetworkCancelled;
    }
  }
}

bool UrlReader::SilentSinceLastArrival() const {
  return pull_.lastArrivalMs > 0 &&
         CurrentClock().NowMs() - pull_.lastArrivalMs >= kPrebufferStallMs;
}

void UrlReader::NoteArrival(int64_t bytes) {
  if (bytes <= 0) return;
  pull_.lastArrivalMs = CurrentClock().NowMs();
  pull_.probeGaveUp = false;
}

int64_t UrlReader::ReadFromCache(uint8_t* buffer, size_t length, Event* abort, bool* more) {
  StreamCacheFile& cache = *pull_.cache;
  DownloadSession& session = *pull_.session;
  const int64_t position = pull_.position;
  size_t done = 0;
  while (done < length) {
    const int64_t n =
        cache.ReadAt(position + static_cast<int64_t>(done), buffer + done, length - done);
    if (n < 0) {
      if (done == 0) return kReaderFileFailed;
      *more = true;
      break;
    }
    done += static_cast<size_t>(n);
    if (n > 0) continue;
    const bool finished = session.Finished().Wait(0);
    if (done > 0 && !finished) {
      // What has arrived goes now; the rest of a slow download comes with later reads.
      *more = true;
      break;
    }
    if (finished) {
      // Read once more: the last bytes may have come with the finish.
      const int64_t last =
          cache.ReadAt(position + static_cast<int64_t>(done), buffer + done, length - done);
      if (last > 0) {
        done += static_cast<size_t>(last);
        continue;
      }
      const int32_t failure = session.StreamFailure();
      if (failure < 0) {
        if (done == 0) return failure;
        *more = true;
      }
      break;
    }
    // A format probe decides on what came once the download has fallen silent.
    if (const int64_t cached = cache.Length(); cached != pull_.cacheLengthSeen) {
      NoteArrival(cached - pull_.cacheLengthSeen);
      pull_.cacheLengthSeen = cached;
    } else if (State() == kChainFormatDetection && SilentSinceLastArrival()) {
      pull_.probeGaveUp = true;
      if (done == 0) return SoundIoError(kSoundIoStalled);
      *more = true;
      break;
    }
    if (abort ? abort->Wait(1) : (SleepMs(1), false)) {
      if (done == 0) return MediaError(kMsWrongState);
      *more = true;
      break;
    }
  }
  return static_cast<int64_t>(done);
}

int32_t UrlReader::ReadAt(int64_t offset, void* buffer, uint32_t length, uint32_t* count) {
  if (count) *count = 0;
  ScopedLock status(statusLock_);
  Settle();
  if (!pull_.open) return kReaderNotOpen;
  if (!(pull_.capabilities & kNetworkCanOpenAtOffset)) return kErrFailed;
  if (offset < 0) return kReaderOutOfRange;
  if (length == 0) return kOk;
  if (!buffer) return kErrMissingArg;
  auto* out = static_cast<uint8_t*>(buffer);
  // Bytes the cache already holds, or the last block fetched, cost no request.
  if (pull_.cache && offset + length <= pull_.cache->Length()) {
    uint32_t done = 0;
    while (done < length) {
      const int64_t n = pull_.cache->ReadAt(offset + done, out + done, length - done);
      if (n <= 0) break;
      done += static_cast<uint32_t>(n);
    }
    if (done == length) {
      if (count) *count = done;
      return kOk;
    }
  }
  const int64_t blockEnd = pull_.readAtOffset + static_cast<int64_t>(pull_.readAtBlock.size());
  if (pull_.readAtOffset >= 0 && offset >= pull_.readAtOffset && offset + length <= blockEnd) {
    std::copy_n(pull_.readAtBlock.begin() + (offset - pull_.readAtOffset), length, out);
    if (count) *count = length;
    return kOk;
  }
  // A connection of its own: the sequential stream and its side channel stay as they are. It
  // asks for a block at least kReadAtBlockBytes long, so that the next small reads nearby (a
  // decoder looking at a tag, then reading it whole) are answered from it.
  RefPtr<MNetwork> connection = NewConnection(nullptr);
  if (!connection) return kErrNoService;
  MMediaChain* chain = Chain();
  Event* cancel = chain ? chain->AbortEvent() : nullptr;
  int64_t last = offset + std::max<int64_t>(length, kReadAtBlockBytes) - 1;
  if (pull_.size > 0) {
    last = std::max<int64_t>(std::min(last, pull_.size - 1), offset + length - 1);
  }
  if (connection->Open(pull_.url.c_str(), kNetworkOpenRead, offset, last, cancel) != kNetworkOk) {
    return kReaderFileFailed;
  }
  std::vector<uint8_t> block(static_cast<size_t>(last - offset + 1));
  size_t done = 0;
  while (done < block.size()) {
    const int64_t n =
        connection->Read(block.data() + done, block.size() - done, kNetworkReadWait, cancel);
    if (n == 0) break;
    if (n < 0) {
      if (done > 0) break;
      return StreamReadFailure(n);
    }
    done += static_cast<size_t>(n);
  }
  block.resize(done);
  const uint32_t given = static_cast<uint32_t>(std::min<size_t>(done, length));
  std::copy_n(block.begin(), given, out);
  pull_.readAtOffset = offset;
  pull_.readAtBlock = std::move(block);
  if (count) *count = given;
  return kOk;
}

}  // namespace vk2
