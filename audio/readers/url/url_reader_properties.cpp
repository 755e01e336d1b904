// The URL reader's properties: identity, buffer settings, the stream's metadata from the
// response headers and the audiocast side channel.
#include "audio/common/module_identity.h"
#include "audio/readers/common/reader_results.h"
#include "audio/readers/url/url_reader.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr double kWarmupSeconds = 10.0;

}  // namespace

// Registers every property on table_, and the stored buffer settings on settings_ as well; each
// getter and setter takes lock_ around the field it touches, so calls from other threads see whole
// values.
void UrlReader::AddProperties() {
  table_.AddIdentity(u"URLReader", u"Internet Stream Reader", 1.0);
  table_.AddWarmupTime(kWarmupSeconds);
  // Reports 1 only while the prebuffer flag is set, and 0 otherwise.
  table_.AddInteger(u"inprebuffer", kPropInteger,
                    u"whether the stream reader is buffering in anticipation of playback or not",
                    [this](int32_t* v) {
                      ScopedLock lock(lock_);
                      *v = inPrebuffer_ ? 1 : 0;
                      return kOk;
                    });
  table_.AddString(u"url", kPropDeviceName, u"the source of the data which is to be decoded",
                   [this](TString* v) {
                     ScopedLock lock(lock_);
                     // While the reader is closed, or its connection cannot open at an offset, the
                     // URL is withheld and the reader reports itself not open.
                     if (!OffsetsWorkLocked()) return kReaderNotOpen;
                     *v = urlText_;
                     return kOk;
                   });
  constexpr uint32_t kStreamInfo = kPropPlaybackOnly | kPropInfo | kPropString;  // 145
  // The response's icy header is tried first; the audiocast name is the fallback.
  table_.AddString(
      u"streamtitle", kStreamInfo,
      u"the description of this stream - available only during playback",
      [this](TString* v) { return HeaderProperty("icy-title", "x-audiocast-name", v); });
  table_.AddString(
      u"genre", kStreamInfo,
      u"the genre of the audio stream that is currently being received - available only during "
      u"playback",
      [this](TString* v) { return HeaderProperty("icy-genre", "x-audiocast-genre", v); });
  table_.AddString(u"streamurl", kStreamInfo,
                   u"the web page URL related to this stream - available only during playback",
                   [this](TString* v) { return HeaderProperty("icy-url", "x-audiocast-url", v); });
  // Both tables get the same accessors, so a stored setting and the live property write the same
  // field.
  for (PropertyTable* t : {&table_, &settings_}) {
    t->AddInteger(
        u"buffersize", kPropStoredInteger, u"the size of the read buffer",
        [this](int32_t* v) {
          ScopedLock lock(lock_);
          *v = bufferSize_;
          return kOk;
        },
        [this](int32_t v) {
          // Zero is accepted; any other value must be at least kMinStreamBufferSize, so 1 up to
          // one below that minimum is refused.
          if (v != 0 && v < kMinStreamBufferSize) return kReaderOutOfRange;
          ScopedLock lock(lock_);
          bufferSize_ = v;
          return kOk;
        });
    t->AddNumber(
        u"prebuffer", kPropStoredNumber,
        u"the proportion of the read buffer that must be filled before any data will be passed "
        u"along",
        [this](double* v) {
          ScopedLock lock(lock_);
          *v = prebuffer_;
          return kOk;
        },
        [this](double v) {
          // Written as a negated range check so that NaN, which fails both comparisons, is refused
          // as well.
          if (!(v >= 0.0 && v <= 1.0)) return kReaderOutOfRange;
          ScopedLock lock(lock_);
          prebuffer_ = v;
          return kOk;
        });
    // The fill level is live state, not a setting, so it goes on table_ only.
    if (t == &table_) {
      t->AddNumber(u"bufferlevel", kPropNumber,
                   u"the proportion of the read buffer that is currently filled",
                   [this](double* v) {
                     std::shared_ptr<BlockingRingBuffer> ring;
                     {
                       ScopedLock lock(lock_);
                       if (!OffsetsWorkLocked()) return kReaderNotOpen;
                       // The shared pointer is copied under the lock, and Capacity and Available
                       // are read after the lock is released; the copy keeps the ring alive
                       // meanwhile.
                       ring = ring_;
                     }
                     const size_t capacity = ring->Capacity();
                     *v = capacity ? static_cast<double>(ring->Available()) / capacity : 0.0;
                     return kOk;
                   });
    }
    t->AddInteger(
        u"diskbuffer", kPropStoredInteger,
        u"whether to stream incoming data to disk as a cache for seeking",
        [this](int32_t* v) {
          ScopedLock lock(lock_);
          *v = diskBuffer_ ? 1 : 0;
          return kOk;
        },
        [this](int32_t v) {
          ScopedLock lock(lock_);
          // Any nonzero value turns caching on.
          diskBuffer_ = v != 0;
          return kOk;
        },
        SettingStorage::kBool);
    t->AddInteger(
        u"disklimit", kPropStoredInteger,
        u"the largest stream, in megabytes, that is cached on disk",
        [this](int32_t* v) {
          ScopedLock lock(lock_);
          *v = diskLimitMb_;
          return kOk;
        },
        [this](int32_t v) {
          // Accepted range is 1 to kMaxDiskLimitMb megabytes inclusive.
          if (v < 1 || v > kMaxDiskLimitMb) return kReaderOutOfRange;
          ScopedLock lock(lock_);
          diskLimitMb_ = v;
          return kOk;
        });
  }
  AddStreamIdProperty();
  // Identity, warm-up and the prebuffer state always; the rest only while the connection can
  // be opened at an offset. The cache's limit is a stored setting, not one of the described
  // properties.
  table_.SetDescribeFilter([this](const TString& name) {
    if (name.Equals(u"disklimit")) return false;
    for (const char16_t* always : {u"modulename", u"moduledescription", u"modulecopyright",
                                   u"moduleversion", u"warmuptime", u"inprebuffer"}) {
      if (name.Equals(always)) return true;
    }
    // The fixed names are checked first, so lock_ is taken only for the names that depend on the
    // connection.
    ScopedLock lock(lock_);
    return OffsetsWorkLocked();
  });
}

// Callers in this file hold lock_; the result is true only when the reader is open and the
// capability bit is set.
bool UrlReader::OffsetsWorkLocked() const {
  return open_ && (capabilities_ & kNetworkCanOpenAtOffset) != 0;
}

// Lookup order: the icy name in the response headers, then, only if that is missing and a side
// channel exists, the audiocast name in the freshly polled datagrams, then the audiocast name in
// the response headers.
int32_t UrlReader::HeaderProperty(const char* icy, const char* audiocast, TString* value) {
  ScopedLock lock(lock_);
  if (!OffsetsWorkLocked()) return kReaderNotOpen;
  const std::string* found = responseHeaders_.Find(icy);
  // Declared outside the branch because found may point into it, and that pointer is still read
  // after the branch ends.
  HeaderList datagrams;
  if (!found && audiocast_) {
    audiocast_->Poll(open_);
    datagrams = audiocast_->Headers();
    // Datagrams are newer than the response the stream began with.
    found = datagrams.Find(audiocast);
    if (!found) found = responseHeaders_.Find(audiocast);
  }
  // A missing header is reported the same way as a closed reader.
  if (!found) return kReaderNotOpen;
  *value = Utf16(*found);
  return kOk;
}

HeaderList UrlReader::ResponseHeaders(MNetwork& connection) {
  HeaderList headers;
  NarrowString name, value;
  // Indexes from 0 until the first call that does not return kOk, keeping the connection's order.
  for (uint32_t i = 0; connection.GetResponseHeaderAt(i, &name, &value) == kOk; ++i) {
    headers.Add(name.c_str(), value.c_str());
  }
  return headers;
}

}  // namespace vk2
