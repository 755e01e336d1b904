// The URL reader's owner side: opening (the probe, the time limit and the cancel), closing,
// state changes, and starting and ending the download sessions.
#include "audio/readers/url/url_reader.h"

#include <algorithm>
#include <vector>

#include "audio/readers/common/reader_results.h"
#include "audio/readers/common/sound_io_errors.h"
#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/ids.h"
#include "platform/clock.h"
#include "platform/sleep.h"
#include "platform/user_folders.h"

namespace vk2 {
namespace {

constexpr int32_t kHttpCost = 768;
constexpr int32_t kFtpCost = 1024;

bool HasScheme(const char16_t* url, const char16_t* scheme) {
  size_t n = 0;
  while (scheme[n])
    ++n;
  return url && WideCompare(url, scheme, false, static_cast<int32_t>(n)) == 0;
}

}  // namespace

bool IsStreamUrl(const char16_t* url) {
  return HasScheme(url, u"http://") || HasScheme(url, u"ftp://") || HasScheme(url, u"raw://");
}

UrlReader::UrlReader()
    : UrlReader([] { return CreateRuntimeObject<MNetwork>(kNetworkClass, kIID_MNetwork); }) {}

UrlReader::UrlReader(ConnectionFactory factory)
    : StreamReaderBase(kIID_MUrlReader), factory_(std::move(factory)) {
  RegisterSoundIoTable(errors_.Registry());
  AddProperties();
}

UrlReader::~UrlReader() {
  StateChange(kChainStopped);
  Close();
}

void UrlReader::SetProxySource(std::shared_ptr<ProxySource> source) {
  ScopedLock lock(lock_);
  proxy_ = std::move(source);
}

void UrlReader::SetTimeouts(const NetworkTimeouts& timeouts) {
  ScopedLock lock(lock_);
  timeouts_ = timeouts;
}

void UrlReader::SetCacheFolder(const std::string& folder) {
  ScopedLock lock(lock_);
  cacheFolder_ = folder;
}

void UrlReader::SetCacheFreeReserve(int64_t bytes) {
  ScopedLock lock(lock_);
  cacheReserveSetting_ = bytes;
}

bool UrlReader::IsCaching() {
  ScopedLock lock(lock_);
  return cache_ != nullptr;
}

bool UrlReader::IsRingInUse() {
  ScopedLock lock(lock_);
  return session_ && session_->FillsRing();
}

std::string UrlReader::CachePath() {
  ScopedLock lock(lock_);
  return cache_ ? cache_->Path() : std::string();
}

uint16_t UrlReader::AudiocastLocalPort() {
  ScopedLock lock(lock_);
  return audiocast_ ? audiocast_->LocalPort() : 0;
}

int32_t UrlReader::ConnectionsOpened() {
  ScopedLock lock(lock_);
  return opened_;
}

RefPtr<MNetwork> UrlReader::NewConnection(MNetworkNotifySink* sink) {
  RefPtr<MNetwork> connection = factory_ ? factory_() : nullptr;
  if (!connection) return nullptr;
  std::shared_ptr<ProxySource> proxy;
  {
    ScopedLock lock(lock_);
    connection->SetTimeouts(timeouts_);
    proxy = proxy_;
  }
  // The proxy source may ask the media core: not under the owner's lock.
  if (proxy) proxy->ApplyTo(*connection);
  if (sink) connection->SetNotifySink(sink);
  return connection;
}

uint64_t UrlReader::OpenDeadline() {
  ScopedLock lock(lock_);
  return DeadlineAfter(CurrentClock(), timeouts_.openMs);
}

int32_t UrlReader::OpenConnection(MNetwork& connection, const std::string& url, int64_t start,
                                  int64_t end, Event* cancel, uint64_t deadline) {
  NetworkTimeouts timeouts;
  {
    ScopedLock lock(lock_);
    timeouts = timeouts_;
    ++opened_;
  }
  // What is left of the caller's time, so that the probe and the request share one limit.
  timeouts.openMs = MsUntil(CurrentClock(), deadline);
  if (timeouts.openMs == 0) return kErrTimedOut;
  connection.SetTimeouts(timeouts);
  const int32_t r = connection.Open(url.c_str(), kNetworkOpenRead, start, end, cancel);
  if (r == kNetworkOk) return kOk;
  if (r == kNetworkCancelled) return MediaError(kMsWrongState);
  // A server that took the connection and never answered is told as such, not as a source
  // that is missing.
  if (r == kNetworkTimedOut) return kErrTimedOut;
  return kReaderCannotOpen;
}

int32_t UrlReader::CanRead(const char16_t* url, uint32_t* score1, uint32_t* score2) {
  const bool mine = IsStreamUrl(url);
  if (score1) *score1 = mine ? 100 : 0;
  if (score2) *score2 = mine ? 100 : 0;
  return kOk;
}

int32_t UrlReader::GetAccessCost(const char16_t* url) {
  if (HasScheme(url, u"http://") || HasScheme(url, u"raw://")) return kHttpCost;
  if (HasScheme(url, u"ftp://")) return kFtpCost;
  return 0;
}

bool UrlReader::CancelOpenLocked() {
  if (!opening_) return false;
  openCancel_.Set();
  return true;
}

std::string UrlReader::CacheFolder() {
  std::string folder;
  {
    ScopedLock lock(lock_);
    folder = cacheFolder_;
  }
  // The runtime said at its start why the user's cache folder is not used, if it is not.
  if (folder.empty()) folder = UserFolderPath(UserFolder::kCache, nullptr, FolderNote::kQuiet);
  return folder;
}

bool UrlReader::CacheFits(int64_t size, const std::string& folder, CacheBounds* bounds) {
  {
    ScopedLock lock(lock_);
    bounds->limit = int64_t{diskLimitMb_} << 20;
    bounds->reserve = std::max<int64_t>(cacheReserveSetting_, 0);
  }
  if (size > bounds->limit) return false;
  const int64_t free = StreamCacheFile::FreeBytesIn(folder);
  return free >= 0 && size <= free - bounds->reserve;
}

// The Open runs without the owner's lock: a Close, a Stop and every property answer meanwhile.
// It installs what it found only when nothing cancelled it.
int32_t UrlReader::Open(const char16_t* url) {
  bool diskBuffer;
  {
    ScopedLock lock(lock_);
    if (open_ || opening_) return kReaderAlreadyOpen;
    if (!IsStreamUrl(url)) return kReaderWrongScheme;
    // Reset with the flag, under the lock: a cancel that sees the flag is never lost.
    openCancel_.Reset();
    opening_ = true;
    diskBuffer = diskBuffer_;
  }
  auto fail = [this](int32_t code) {
    ScopedLock lock(lock_);
    opening_ = false;
    return code;
  };
  const uint64_t deadline = OpenDeadline();
  // The URL goes on the wire as given: no unescaping.
  const std::string narrow = Utf8(TString(url)).c_str();
  auto audiocast = std::make_unique<AudiocastUdpChannel>();
  RefPtr<MNetwork> connection = NewConnection(audiocast.get());
  if (!connection) return fail(kErrNoService);
  // One byte first: a server that answers with exactly that byte can start anywhere.
  int32_t r = OpenConnection(*connection, narrow, 0, 0, &openCancel_, deadline);
  if (r < 0) return fail(r);
  const bool seekable = connection->ContentLength() == 1;
  if (seekable) {
    connection->Close();
    r = OpenConnection(*connection, narrow, 0, -1, &openCancel_, deadline);
    if (r < 0) return fail(r);
  }
  const int64_t size = connection->ContentLength();
  HeaderList headers = ResponseHeaders(*connection);
  // A stream too large for the cache plays from the ring, as a live one does.
  std::shared_ptr<StreamCacheFile> cache;
  CacheBounds bounds;
  if (diskBuffer && size >= 0) {
    const std::string folder = CacheFolder();
    if (CacheFits(size, folder, &bounds)) {
      cache = std::make_shared<StreamCacheFile>();
      if (!cache->Create(folder)) {
        connection->Close();
        return fail(kReaderFileFailed);
      }
    }
  }

  ScopedLock status(statusLock_);
  ScopedLock lock(lock_);
  opening_ = false;
  if (openCancel_.Wait(0)) {
    connection->Close();
    if (cache) cache->Remove();
    return MediaError(kMsWrongState);
  }
  open_ = true;
  capabilities_ = connection->Capabilities();
  seekable_ = seekable;
  size_ = size;
  urlText_ = TString(url);
  responseHeaders_ = std::move(headers);
  audiocast_ = std::move(audiocast);
  ring_ = std::make_shared<BlockingRingBuffer>();
  cache_ = cache;
  inPrebuffer_ = false;
  posts_.clear();
  pull_ = Pull{};
  pull_.open = true;
  pull_.url = narrow;
  pull_.ring = ring_;
  pull_.size = size;
  pull_.seekable = seekable;
  pull_.capabilities = capabilities_;
  pull_.connectionLength = size;
  if (cache) {
    pull_.cache = cache;
    session_ = DownloadSession::ForCache(std::move(connection), cache, bounds);
    DownloadSession::Start(session_);
    pull_.session = session_;
  } else {
    pull_.connection = std::move(connection);
  }
  ResetStatus();
  return kOk;
}

bool UrlReader::EndSession(const std::shared_ptr<DownloadSession>& session) {
  if (!session) return true;
  session->RequestStop();
  const bool ended = session->Join(kSessionWaitLimitMs);
  session->ReleaseRing();
  return ended;
}

int32_t UrlReader::Close() {
  std::shared_ptr<DownloadSession> session;
  std::shared_ptr<StreamCacheFile> cache;
  std::unique_ptr<AudiocastUdpChannel> audiocast;
  {
    ScopedLock lock(lock_);
    // An Open under way ends cancelled and leaves the reader closed.
    if (CancelOpenLocked()) return kOk;
    if (!open_) return kReaderNotOpen;
    open_ = false;
    session = std::move(session_);
    cache = std::move(cache_);
    audiocast = std::move(audiocast_);
    ring_.reset();
    capabilities_ = 0;
    seekable_ = false;
    size_ = -1;
    urlText_ = TString();
    responseHeaders_.Clear();
    inPrebuffer_ = false;
    posts_.clear();
  }
  const bool ended = EndSession(session);
  {
    // Nothing pulls any more: the puller's state goes.
    ScopedLock status(statusLock_);
    if (pull_.connection) pull_.connection->Close();
    if (pull_.session && pull_.session->Join(0)) {
      RefPtr<MNetwork> connection = pull_.session->TakeConnection(nullptr);
      if (connection) connection->Close();
    }
    pull_ = Pull{};
  }
  // A session that did not end in time still writes: the file goes with its last reference.
  if (cache && ended) cache->Remove();
  return kOk;
}

int32_t UrlReader::StateChange(int32_t state) {
  if (!IsKnownChainState(state)) return MediaError(kMsUnknownState);
  std::shared_ptr<DownloadSession> ending;
  bool start = false;
  Event* abort = nullptr;
  {
    ScopedLock lock(lock_);
    // Stopping ends an Open under way.
    if (state == kChainStopped) CancelOpenLocked();
    const int32_t old = State();
    if (old == kChainStopped && state != kChainStopped && state != kChainFormatDetection) {
      // With no buffer the packets come straight from the connection; a cached stream has its
      // session already.
      start = open_ && !cache_ && bufferSize_ > 0 && !session_;
    } else if (state == kChainFormatDetection || (old != kChainStopped && state == kChainStopped)) {
      if (session_ && session_->FillsRing()) ending = std::move(session_);
    }
    if (state == kChainFormatDetection && old != kChainFormatDetection) {
      posts_.push_back(Post::kMarkDetectionStart);
    } else if (old == kChainFormatDetection && state != kChainFormatDetection && open_ &&
               !seekable_) {
      // What the chain's probes read of a stream that cannot seek is delivered again (from the
      // history), so the decoders' real start sees the headers they probed; a seekable stream
      // is moved by the decoders themselves.
      posts_.push_back(Post::kRewindToDetectionStart);
    }
    SetStateValue(state);
    MMediaChain* chain = Chain();
    abort = chain ? chain->AbortEvent() : nullptr;
  }
  // A session stops whatever its server does: every wait of its thread ends at once.
  EndSession(ending);
  if (start) StartRingSession(abort);
  return kOk;
}

void UrlReader::StartRingSession(Event* abort) {
  std::shared_ptr<DownloadSession> session;
  std::shared_ptr<BlockingRingBuffer> ring;
  double prebuffer;
  uint64_t silentSince = 0;
  {
    // Nothing pulls while the chain starts: the puller's connection goes to the session.
    ScopedLock status(statusLock_);
    Settle();
    ScopedLock lock(lock_);
    // A Stop, or a Close, came first.
    const int32_t state = State();
    if (state == kChainStopped || state == kChainFormatDetection || !open_ || session_) return;
    if (!pull_.open || !pull_.connection) return;
    ring = pull_.ring;
    // Bytes left from an earlier run stay queued: they are the next ones in order, then those
    // its session read and did not queue.
    const size_t carried = pull_.carried.size() - pull_.carriedAt;
    const size_t capacity = std::max(static_cast<size_t>(bufferSize_), ring->Available() + carried);
    if (!ring->Resize(capacity)) return;
    ring->SetAbort(false);
    ring->Close(false);
    if (carried > 0) {
      ring->Write(pull_.carried.data() + pull_.carriedAt, carried, false, true);
      pull_.carried.clear();
      pull_.carriedAt = 0;
    }
    if (pull_.probeGaveUp) silentSince = pull_.lastArrivalMs;
    session = DownloadSession::ForRing(std::move(pull_.connection), ring);
    if (!DownloadSession::Start(session)) {
      pull_.connection = session->TakeConnection(nullptr);  // reads go to the connection
      return;
    }
    session_ = session;
    pull_.session = session;
    prebuffer = prebuffer_;
    inPrebuffer_ = prebuffer > 0.0;
  }
  if (prebuffer <= 0.0) return;
  WaitForPrebuffer(*session, *ring, prebuffer, abort, silentSince);
  ScopedLock lock(lock_);
  inPrebuffer_ = false;
}

void UrlReader::WaitForPrebuffer(DownloadSession& session, BlockingRingBuffer& ring,
                                 double prebuffer, Event* abort, uint64_t silentSince) {
  Clock& clock = CurrentClock();
  const uint64_t deadline = clock.NowMs() + kPrebufferLimitMs;
  size_t lastAvailable = ring.Available();
  // A stream the format probes already found silent has been waited for since its last bytes.
  uint64_t lastArrival = silentSince > 0 ? std::min(silentSince, clock.NowMs()) : clock.NowMs();
  for (;;) {
    const size_t capacity = ring.Capacity();
    const size_t available = ring.Available();
    const double level = capacity ? static_cast<double>(available) / capacity : 1.0;
    // A stream that ends (or fails) before the level is reached plays what it has.
    if (level >= prebuffer || session.Finished().Wait(0) || ring.IsClosed()) return;
    const uint64_t now = clock.NowMs();
    if (now >= deadline) return;
    // A server that stopped sending: what came plays now.
    if (available != lastAvailable) {
      lastAvailable = available;
      lastArrival = now;
    } else if (now - lastArrival >= kPrebufferStallMs) {
      return;
    }
    // A Stop or Close ends the session, and with it the wait.
    if (abort ? WaitAny({&session.StopRequested(), abort}, 1) != kWaitTimeout
              : session.StopRequested().Wait(1)) {
      return;
    }
  }
}

int32_t UrlReader::Seek(double, uint32_t, uint32_t) {
  ClearEndReached();
  return kOk;
}

int32_t UrlReader::GetSize(int64_t* total, int64_t* available) {
  ScopedLock lock(lock_);
  if (!open_) return kReaderNotOpen;
  if (size_ < 0) return SoundIoError(kSoundIoUnknownSize);
  if (cache_) {
    if (total) *total = size_;
    if (available) *available = cache_->Length();
    return kOk;
  }
  if (!(capabilities_ & kNetworkCanOpenAtOffset)) return kErrFailed;
  if (total) *total = size_;
  if (available) *available = size_;
  return kOk;
}

bool UrlReader::IsSeekable() {
  ScopedLock lock(lock_);
  return seekable_;
}

}  // namespace vk2
