// `URLReader`: the stream reader for "http://", "ftp://" and "raw://" URLs. Bytes reach the
// decoder straight from the connection, through a ring that a download session fills (waiting
// for a prebuffer level before playback), or through a cache file on disk that makes a
// download of known length seekable. It answers stream metadata from the response headers and
// the audiocast side channel, and keeps a history of delivered bytes for short steps back.
//
// Threads. Three kinds of thread meet here, and each piece of mutable state belongs to one:
// - The pulling thread (GetPacket, ReadAt, GetPosition, SetPosition) owns the sequential read:
//   the position, the history, the connection while no session reads it, the block of the last
//   ReadAt. It works under the status lock (the base class holds it around every packet). Other
//   threads post to it (the start of format detection, the rewind after it) and it takes the
//   posts, and the connection back from a ring session that was stopped, at its next call.
// - A download session (download_session.h) owns the connection while its thread runs and fills
//   the ring or the cache file. The puller hands it the new connection of a far move; the owner
//   asks it to stop. It takes no lock.
// - The owner side (Open, Close, StateChange, the properties, GetSize, IsSeekable; any thread)
//   keeps the open stream's record, the settings and the running session under the owner's
//   lock, held only for short reads and writes: never across a network wait, a prebuffer wait
//   or a join. A Stop never waits for the puller: it ends the session (whose every wait ends at
//   once) and returns. Open installs the puller's state, a start of playback hands the puller's
//   connection to a new session and Close clears it, under the status lock: the chain calls
//   them while nothing pulls.
// So the reader holds two locks: the status lock (the puller's) and the owner's lock, taken in
// that order. Every wait has a time limit or a cancel event.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/readers/common/blocking_ring_buffer.h"
#include "audio/readers/common/stream_reader_base.h"
#include "audio/readers/url/audiocast_channel.h"
#include "audio/readers/url/download_session.h"
#include "audio/readers/url/proxy_source.h"
#include "audio/readers/url/stream_cache_file.h"
#include "audio/readers/url/stream_history.h"
#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/network.h"
#include "platform/critical_section.h"
#include "platform/event.h"
#include "platform/net/header_list.h"

namespace vk2 {

inline constexpr int32_t kDefaultStreamBufferSize = 65536;
inline constexpr int32_t kMinStreamBufferSize = 8192;
inline constexpr double kDefaultPrebuffer = 0.75;
// Bytes kept for stepping back. Enough for the headers a decoder reads while probing a stream
// that cannot seek, so that the rewind after the probe is served from here.
inline constexpr size_t kStreamHistoryBytes = 65536;
// A step forward up to this far beyond what has arrived is read and dropped, not reconnected.
inline constexpr int64_t kForwardSkipBytes = 16384;
// The least a ReadAt asks the server for; the rest answers the next reads nearby.
inline constexpr int64_t kReadAtBlockBytes = 4096;
// Longest wait for the prebuffer level; the chain then plays what it has.
inline constexpr uint32_t kPrebufferLimitMs = 30000;
// A prebuffer wait during which nothing arrived for this long ends: what came plays. So does a
// read of the chain's format probes once the stream has sent something: the probes then decide
// on what came.
inline constexpr uint32_t kPrebufferStallMs = 3000;
// How often a probe's read looks for bytes while it waits for them.
inline constexpr uint32_t kProbeReadPollMs = 5;
// The disk cache: a stream announcing more than the limit (in MiB, a setting) plays without
// one; so does a stream that would leave less than the reserve free on the cache's disk, and
// a cache that reaches either bound while it fills stops there.
inline constexpr int32_t kDefaultDiskLimitMb = 512;
inline constexpr int32_t kMaxDiskLimitMb = 1 << 20;
inline constexpr int64_t kCacheFreeReserveBytes = int64_t{256} << 20;
// Waits for the download thread (its end, a reposition) give up after this long; a thread that
// does not end by then is left to end by itself (it holds what it uses).
inline constexpr uint32_t kSessionWaitLimitMs = 10000;

class UrlReader final : public StreamReaderBase {
 public:
  // Makes a new, unopened connection (one reference); null when none can be had.
  using ConnectionFactory = std::function<RefPtr<MNetwork>()>;

  // Connections come from the runtime's network service.
  UrlReader();
  explicit UrlReader(ConnectionFactory factory);

  // Proxy settings for the connections opened from now on; null: direct.
  void SetProxySource(std::shared_ptr<ProxySource> source);
  // Time limits of the connections opened from now on. `openMs` bounds the whole of Open (the
  // probe and the real request, every redirect), and each reconnect on its own.
  void SetTimeouts(const NetworkTimeouts& timeouts);
  // Where cache files go (default: the user's cache folder).
  void SetCacheFolder(const std::string& folder);
  // Bytes to keep free on the cache's disk (default kCacheFreeReserveBytes).
  void SetCacheFreeReserve(int64_t bytes);

  int32_t StateChange(int32_t state) override;
  int32_t Seek(double seconds, uint32_t flags, uint32_t flush) override;
  int32_t CanRead(const char16_t* url, uint32_t* score1, uint32_t* score2) override;
  int32_t GetAccessCost(const char16_t* url) override;
  int32_t Open(const char16_t* url) override;
  int32_t Close() override;
  int32_t GetSize(int64_t* total, int64_t* available) override;
  int32_t ReadAt(int64_t offset, void* buffer, uint32_t length, uint32_t* count) override;
  bool IsSeekable() override;
  int32_t GetPosition(int64_t* position) override;
  int32_t SetPosition(int64_t offset) override;

  // For tests.
  bool IsCaching();
  // Whether a download session fills the ring.
  bool IsRingInUse();
  std::string CachePath();
  uint16_t AudiocastLocalPort();
  // Connections opened so far (the probe, reopens, reconnects; not ReadAt's).
  int32_t ConnectionsOpened();

 private:
  ~UrlReader() override;

  // ---- Owner side (url_reader.cpp) ----
  // What Open found, installed at its end.
  struct Opened;
  // A connection set up with the current settings (and `sink`, the side channel, when given).
  RefPtr<MNetwork> NewConnection(MNetworkNotifySink* sink);
  // When an open starting now must be done, on the current clock.
  uint64_t OpenDeadline();
  // Opens `connection` at `start` to the end (or to `end`) by `deadline`, counting it.
  int32_t OpenConnection(MNetwork& connection, const std::string& url, int64_t start, int64_t end,
                         Event* cancel, uint64_t deadline);
  // Under the owner's lock: ends an Open under way on another thread; true when there was one.
  bool CancelOpenLocked();
  // Whether a stream of `size` bytes is cached on disk (within the limit, leaving the reserve
  // free in `folder`), and the cache's bounds.
  bool CacheFits(int64_t size, const std::string& folder, CacheBounds* bounds);
  std::string CacheFolder();
  // Starts a ring session for the puller's connection, then waits for the prebuffer level.
  void StartRingSession(Event* abort);
  // `silentSince`: when the stream last sent something, when it is known to have been silent
  // since (clock ms), else 0.
  void WaitForPrebuffer(DownloadSession& session, BlockingRingBuffer& ring, double prebuffer,
                        Event* abort, uint64_t silentSince);
  // Ends `session` (null: none); true when its thread ended in time.
  static bool EndSession(const std::shared_ptr<DownloadSession>& session);

  // ---- The pulling thread (url_reader_pull.cpp) ----
  PacketBytes ReadForPacket(uint8_t* data, uint32_t capacity, Event* abort) override;
  // Takes what other threads posted, and the connection back from a ring session that ended.
  void Settle();
  int32_t MoveTo(int64_t offset);
  // The sequential read: a count, or a reader result. `more` is set when the count is short
  // because the source failed (the failure comes next).
  int64_t Read(uint8_t* buffer, size_t length, Event* abort, bool* more);
  int64_t ReadFromRing(uint8_t* buffer, size_t length, Event* abort, bool* more);
  int64_t ReadFromCache(uint8_t* buffer, size_t length, Event* abort, bool* more);
  // From the connection itself (bytes left in the ring first).
  int64_t ReadDirect(uint8_t* buffer, size_t length, Event* abort, bool* more);
  // The first read of a format probe from the connection: it waits no longer than
  // kPrebufferStallMs after the last bytes came (kNetworkTimedOut then), or, before any came,
  // as any read does, once: after a probe waited in vain, at once.
  int64_t ProbeRead(MNetwork& connection, uint8_t* buffer, size_t length, Event* abort);
  // Whether the stream, having sent something, has sent nothing for kPrebufferStallMs.
  bool SilentSinceLastArrival() const;
  // Notes that bytes came now (`bytes` > 0).
  void NoteArrival(int64_t bytes);
  // Reads `count` bytes in order and drops them (keeping them in the history).
  int32_t Skip(int64_t count, Event* abort);
  // Gives the connection of a far move to the running ring session; false when it did not take
  // it in time.
  bool HandOver(RefPtr<MNetwork> connection, Event* abort);

  // ---- Properties (url_reader_properties.cpp) ----
  void AddProperties();
  // A header of the stream: the response's `icy` name first, then the audiocast name.
  int32_t HeaderProperty(const char* icy, const char* audiocast, TString* value);
  static HeaderList ResponseHeaders(MNetwork& connection);
  // Under the owner's lock: open, and its connections can start at an offset.
  bool OffsetsWorkLocked() const;

  const ConnectionFactory factory_;

  // ---- The owner's record, under lock_ ----
  CriticalSection lock_;
  // Settings.
  std::shared_ptr<ProxySource> proxy_;
  NetworkTimeouts timeouts_;
  std::string cacheFolder_;
  int64_t cacheReserveSetting_ = kCacheFreeReserveBytes;
  int32_t bufferSize_ = kDefaultStreamBufferSize;
  double prebuffer_ = kDefaultPrebuffer;
  bool diskBuffer_ = true;
  int32_t diskLimitMb_ = kDefaultDiskLimitMb;
  // The Open under way: its cancel is set by a Close or Stop meanwhile.
  bool opening_ = false;
  Event openCancel_{EventReset::kManual};
  // The open stream: fixed from the end of Open to Close.
  bool open_ = false;
  uint32_t capabilities_ = 0;
  bool seekable_ = false;
  int64_t size_ = -1;
  TString urlText_;
  HeaderList responseHeaders_;
  std::unique_ptr<AudiocastUdpChannel> audiocast_;
  std::shared_ptr<BlockingRingBuffer> ring_;
  std::shared_ptr<StreamCacheFile> cache_;
  // The running session (a cache session lives from Open to Close; a ring session from a start
  // of playback to the next stop).
  std::shared_ptr<DownloadSession> session_;
  bool inPrebuffer_ = false;
  int32_t opened_ = 0;
  // Posts to the puller, taken in order at its next call.
  enum class Post { kMarkDetectionStart, kRewindToDetectionStart };
  std::vector<Post> posts_;

  // ---- The puller's, under the status lock ----
  struct Pull {
    bool open = false;
    std::string url;              // UTF-8, sent as given
    RefPtr<MNetwork> connection;  // null while a ring session reads it
    // Bytes of `connection` a stopped session read but did not queue: after the ring's, before
    // the connection's next.
    std::vector<uint8_t> carried;
    size_t carriedAt = 0;
    std::shared_ptr<BlockingRingBuffer> ring;
    std::shared_ptr<StreamCacheFile> cache;  // with `session`, when the stream is cached
    // The ring session that has the connection, or the cache session.
    std::shared_ptr<DownloadSession> session;
    bool repositionPending = false;  // a reposition the session has not yet acknowledged
    // The next byte a packet gets (-1 after a failed move), where the current connection
    // started and what it announced.
    int64_t position = 0;
    int64_t size = -1;
    bool seekable = false;
    uint32_t capabilities = 0;
    int64_t baseOffset = 0;
    int64_t connectionLength = -1;
    StreamHistory history{kStreamHistoryBytes};
    int64_t replay = 0;           // 0, or minus the history bytes still to deliver again
    int64_t detectionStart = -1;  // the position when format detection began
    // When the puller last got bytes the stream had not delivered before (clock ms; 0: none
    // yet), and the cache's length then.
    uint64_t lastArrivalMs = 0;
    int64_t cacheLengthSeen = 0;
    // A probe's read gave up on a stream that had fallen silent, and nothing came since: the
    // prebuffer wait counts the silence from the last arrival, not from its own start.
    bool probeGaveUp = false;
    // A probe waited the connection's whole read limit for the first byte and none came.
    bool waitedInVain = false;
    // The last block ReadAt fetched, and where it starts (-1: none).
    int64_t readAtOffset = -1;
    std::vector<uint8_t> readAtBlock;
  } pull_;
};

// The scheme test: "http://", "ftp://" or "raw://" in any case.
bool IsStreamUrl(const char16_t* url);

}  // namespace vk2
