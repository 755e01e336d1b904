/*
 * Tests the CD audio reader against a three-track disc image: which URLs it claims, what Open
 * refuses and what it tells the user, bit-exact playback with times and flags, seeks, stop and
 * restart, failing drives, freeing a blocked puller, and its properties and output. The fixture
 * makes the image, a drive catalog over its cue sheet, a reader and a chain. A test opens a URL,
 * then Play attaches the chain and starts playing, and Next pulls one packet and copies it out.
 * Drain pulls until a negative result. TearDown stops and detaches the reader before dropping it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "audio/readers/cd/cd_errors.h"
#include "audio/readers/cd/cd_extractor.h"
#include "audio/readers/common/reader_results.h"
#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/gui/file_dialogs.h"
#include "interfaces/ids.h"
#include "tests/audio/readers/cd/cd_test_drives.h"
#include "tests/audio/support/cd_image.h"
#include "tests/fixtures/audio/test_registry.h"

namespace vk2 {
namespace {

using test::CdImage;
using test::FaultyCdDrive;
using test::TestCdCatalog;

// Bytes per second of CD audio: 44100 frames × 2 channels × 2 bytes; a packet's position and
// length in seconds are its byte offset and size divided by this.
constexpr double kBytesPerSecond = 176400.0;
// One CD sector; 2352 × 75 = 176400, so a sector is 1/75 s and sector n starts at n / 75 seconds.
constexpr int64_t kSectorBytes = 2352;

// A pulled packet's fields, copied so the packet itself can be released; a failed pull fills only
// `result`, leaving position and length at -2, which no real packet has.
struct Packet {
  int32_t result = 0;
  std::vector<uint8_t> bytes;
  uint32_t flags = 0;
  double position = -2;
  double length = -2;
  int32_t streamId = 0;
};

class CdExtractorTest : public ::testing::Test {
 protected:
  // Track 2 is 150 sectors, exactly 2.0 s and 352800 bytes, which the size, time and seek tests
  // rely on.
  void SetUp() override {
    // Track 1 is a little over a second and ends off any read block; track 3 is data.
    image_ = test::MakeCdImage(dir_, {{83}, {150}, {20, true}});
    // Without a cue sheet there is no image to read, so the remaining steps are not run.
    ASSERT_FALSE(image_.cue.empty()) << "sox made no image";
    catalog_ = std::make_shared<TestCdCatalog>(std::vector<std::string>{image_.cue});
    MakeReader(catalog_);
    // Adopt takes the reference CreateChain hands back without adding one.
    chain_ = RefPtr<MMediaChain>::Adopt(registry_.System()->CreateChain());
    ASSERT_TRUE(chain_);
    // A chain that never played stands stopped, with its abort event set.
    chain_->AbortEvent()->Reset();
  }
  void TearDown() override {
    // The reader is stopped while it still has its chain, and only then detached.
    if (reader_) {
      reader_->StateChange(kChainStopped);
      reader_->SetChain(nullptr);
    }
    props_ = nullptr;
    reader_ = nullptr;
  }

  // Tests that change the catalog's plan call this again, so the plan is in place before the new
  // reader is built over it; the old properties interface is released first.
  void MakeReader(std::shared_ptr<CdDriveCatalog> catalog) {
    props_ = nullptr;
    reader_ = RefPtr<CDExtractor>(new CDExtractor(std::move(catalog)));
    ASSERT_EQ(reader_->QueryInterface(kIID_MModuleProperties, props_.PutVoid(), 1, 0), 0);
  }
  int32_t Open(const char16_t* url) { return reader_->Open(url); }
  // The reader must be in a chain before it is set playing; without one, pulls fail with
  // kMsNotInChain.
  void Play() {
    reader_->SetChain(chain_.Get());
    ASSERT_EQ(reader_->StateChange(kChainPlaying), 0);
  }

  // Pulls through output 0; the adopted packet releases its reference when this returns, after its
  // bytes and fields are copied; every delivered packet must carry a PCM format.
  Packet Next() {
    AudioModuleOutput* out = nullptr;
    EXPECT_EQ(reader_->GetOutput(&out, 0), 0);
    AudioPacket* raw = nullptr;
    Packet p;
    p.result = out->GetPacket(&raw);
    RefPtr<AudioPacket> packet = RefPtr<AudioPacket>::Adopt(raw);
    if (p.result >= 0 && packet) {
      p.bytes.assign(packet->data, packet->data + packet->byteCount);
      p.flags = packet->flags;
      p.position = packet->position;
      p.length = packet->length;
      p.streamId = packet->streamId;
      EXPECT_TRUE(packet->format && packet->format->type == kFormatPcm);
    }
    return p;
  }
  // Every packet up to the end or a failure; the result that ended it in `*last`.
  std::vector<uint8_t> Drain(int32_t* last, std::vector<Packet>* packets = nullptr) {
    std::vector<uint8_t> all;
    // Bounds a reader that never ends at 100000 packets, which then fails the test.
    for (int guard = 0; guard < 100000; ++guard) {
      Packet p = Next();
      // Any negative result ends the drain, the end-of-data entry included.
      if (p.result < 0) {
        *last = p.result;
        return all;
      }
      all.insert(all.end(), p.bytes.begin(), p.bytes.end());
      if (packets) packets->push_back(std::move(p));
    }
    ADD_FAILURE() << "no end";
    return all;
  }
  // Media-system entries are checked through the registry's error table rather than as fixed
  // numbers.
  bool IsEntry(int32_t code, MediaSystemEntry entry) {
    return test::IsMediaEntry(registry_.Errors(), code, entry);
  }
  // Bytes of `track` from sector `fromSector`, cut at the track's end; e.g. track 2, sector 75, 75
  // × 2352 bytes is its second second, bytes 176400 to 352800.
  std::vector<uint8_t> TrackSlice(int track, int64_t fromSector, size_t bytes) {
    const std::vector<uint8_t> all = image_.TrackBytes(track);
    const auto from = static_cast<size_t>(fromSector * kSectorBytes);
    return {all.begin() + static_cast<std::ptrdiff_t>(from),
            all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + bytes))};
  }

  test::TestRegistry registry_;
  test::TempFolder dir_;
  CdImage image_;
  std::shared_ptr<TestCdCatalog> catalog_;
  RefPtr<CDExtractor> reader_;
  RefPtr<MModuleProperties> props_;
  RefPtr<MMediaChain> chain_;
};

// Both scores are preset to 9 so that one left unset shows; cdaudio URLs and .cda file names match
// in any case, a .cda name under http does not, and every URL costs 512.
TEST_F(CdExtractorTest, ClaimsTrackUrlsOnlyAndCostsTheSameForAll) {
  struct Case {
    const char16_t* url;
    uint32_t score;
  };
  const Case cases[] = {
      {u"cdaudio://5", 100},
      {u"CDAUDIO://1/5", 100},
      {u"file://D:\\Track05.cda", 100},
      {u"FILE://d:/x/TRACK05.CDA", 100},
      {u"file://D:\\a.wav", 0},
      {u"http://host/Track05.cda", 0},
  };
  for (const Case& c : cases) {
    uint32_t s1 = 9, s2 = 9;
    EXPECT_EQ(reader_->CanRead(c.url, &s1, &s2), 0);
    EXPECT_EQ(s1, c.score);
    EXPECT_EQ(s2, c.score);
    EXPECT_EQ(reader_->GetAccessCost(c.url), 512);
  }
}

TEST_F(CdExtractorTest, OpenRefusesWhatItCannotPlay) {
  struct Case {
    const char16_t* url;
    int32_t result;
  };
  const Case cases[] = {
      {u"file:///music/a.wav", kReaderWrongScheme},
      {u"cdaudio://", kReaderWrongScheme},
      {u"cdaudio://1/", kReaderWrongScheme},
      {u"file://D:\\TrackAB.cda", kReaderWrongScheme},
      {u"cdaudio://1/1", kReaderWrongScheme},           // no second drive
      {u"file://E:\\Track01.cda", kReaderWrongScheme},  // neither by letter
      {u"cdaudio://0", kErrFailed},                     // tracks count from 1
      {u"cdaudio://4", kErrFailed},                     // beyond the last
      {u"cdaudio://3", kErrFailed},                     // data, not audio
  };
  // After each refused open the reader stays closed, which the calls below check.
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.url), c.result) << Utf8(TString(c.url)).c_str();
  }
  int64_t size = 0;
  uint8_t b[4];
  // Preset to 7 so that ReadAt's zeroing of the count is seen.
  uint32_t count = 7;
  EXPECT_EQ(reader_->Close(), kReaderNotOpen);
  EXPECT_EQ(reader_->GetSize(&size, &size), kReaderNotOpen);
  EXPECT_EQ(reader_->Seek(1.0, 0, 1), kReaderNotOpen);
  // Drives count from 0, so this names the only drive explicitly.
  ASSERT_EQ(Open(u"cdaudio://0/2"), 0);
  EXPECT_EQ(Open(u"cdaudio://2"), kReaderAlreadyOpen);
  EXPECT_EQ(reader_->ReadAt(0, b, 4, &count), kReaderNotSupported);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(reader_->GetPosition(&size), kReaderNotSupported);
  EXPECT_EQ(reader_->SetPosition(0), kReaderNotSupported);
  EXPECT_TRUE(reader_->IsSeekable());
  EXPECT_EQ(reader_->Close(), 0);
  EXPECT_EQ(reader_->Close(), kReaderNotOpen);
}

struct ShownBox {
  TString text;
  TString caption;
  // -1 is a style no case expects, so a box never filled in shows.
  int32_t style = -1;
};

// The runtime's message box, recording what it was asked to show.
class RecordingMessageBox final
    : public ComObject<RecordingMessageBox, Face<MMessageBox, kIID_MMessageBox>> {
 public:
  explicit RecordingMessageBox(std::vector<ShownBox>* shown) : shown_(shown) {}
  // Answers as if the user pressed OK, so the reader's code after the box runs on.
  int32_t Show(const char16_t* text, const char16_t* caption, int32_t style) override {
    shown_->push_back({TString(text), TString(caption), style});
    return kAnswerOk;
  }

 private:
  std::vector<ShownBox>* shown_;
};

TEST_F(CdExtractorTest, DrivesThatCannotPlayRefuseTheOpenAndTellTheUserWhy) {
  std::vector<ShownBox> shown;
  // The reader's message box comes from this class, so every box it shows is recorded in `shown`.
  registry_.AddClass(kBrintClass, [&shown](const Guid& iid, void** out) {
    RefPtr<RecordingMessageBox> box(new RecordingMessageBox(&shown));
    return box->QueryInterface(iid, out, 1, 0);
  });
  const std::string missing = dir_.File("cdrom");
  struct Case {
    const char* what;
    std::vector<std::string> drives;
    std::optional<FaultyCdDrive::Plan> plan;
    int32_t result;
    const char16_t* text;  // the box shown, or null for none
    const char16_t* caption;
    int32_t style;
  };
  const Case cases[] = {
      {"no drive at all", {}, {}, kReaderWrongScheme, nullptr, nullptr, 0},
      {"a drive that is not there", {missing}, {}, kReaderWrongScheme, nullptr, nullptr, 0},
      {"not a CD drive", {"/dev/null"}, {}, kReaderWrongScheme, nullptr, nullptr, 0},
      {"no raw reading",
       {image_.cue},
       FaultyCdDrive::Plan{.goodReads = 0, .failWith = CdReadStatus::kFailed},
       kReaderWrongScheme,
       u"Your device or driver does not support raw reading in this mode, try ASPI.",
       u"Fatal Error..",
       kMessageBoxOk},
      // Raised behind the player's windows: shown as an error and brought to the front.
      {"no geometry",
       {image_.cue},
       FaultyCdDrive::Plan{.noGeometry = true},
       kReaderWrongScheme,
       u"Failed to open device",
       u"Fatal error",
       kMessageBoxOk | kMessageBoxError | kMessageBoxForeground},
      // A tray that stays locked is no reason to refuse the track.
      {"a locked tray",
       {image_.cue},
       FaultyCdDrive::Plan{.lockedTray = true},
       0,
       nullptr,
       nullptr,
       0},
      {"a good drive", {image_.cue}, {}, 0, nullptr, nullptr, 0},
  };
  // Each case gets a new catalog and a new reader, so no case sees the drive or refusal of the one
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    auto catalog = std::make_shared<TestCdCatalog>(c.drives);
    // The plan must be set before MakeReader, which builds the reader over the catalog.
    if (c.plan) catalog->SetPlan(*c.plan);
    MakeReader(catalog);
    EXPECT_EQ(Open(u"cdaudio://2"), c.result);
    if (!c.text) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, TString(c.text));
    EXPECT_EQ(shown[0].caption, TString(c.caption));
    EXPECT_EQ(shown[0].style, c.style);
    // Refused for good: the next try asks the drive again and tells the user again.
    EXPECT_EQ(Open(u"cdaudio://2"), c.result);
    // The second refusal shows its own box, so two are recorded in all.
    EXPECT_EQ(shown.size(), 2u);
  }
}

TEST_F(CdExtractorTest, ATrackPlaysBitExactWithTimesAndFlags) {
  ASSERT_EQ(Open(u"cdaudio://2"), 0);
  int64_t total = 0, available = 0;
  ASSERT_EQ(reader_->GetSize(&total, &available), 0);
  // 150 sectors × 2352 = 352800 bytes; the whole track is reported as available at once.
  EXPECT_EQ(total, 150 * kSectorBytes);
  EXPECT_EQ(available, total);
  // Set before playing, the stream id must appear on every packet.
  ASSERT_EQ(props_->SetInteger(u"streamid", 77), 0);
  Play();
  int32_t last = 0;
  std::vector<Packet> packets;
  const std::vector<uint8_t> got = Drain(&last, &packets);
  EXPECT_TRUE(IsEntry(last, kMsEndOfData)) << last;
  ASSERT_EQ(got, image_.TrackBytes(2));
  ASSERT_FALSE(packets.empty());
  double bytesBefore = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    const Packet& p = packets[i];
    EXPECT_DOUBLE_EQ(p.position, bytesBefore / kBytesPerSecond) << i;
    EXPECT_DOUBLE_EQ(p.length, p.bytes.size() / kBytesPerSecond) << i;
    EXPECT_EQ(p.streamId, 77);
    // The first packet carries kPacketFirst and the final one kPacketLast; a track in a single
    // packet would carry both.
    const uint32_t want = (i == 0 ? uint32_t{kPacketFirst} : 0u) |
                          (i + 1 == packets.size() ? uint32_t{kPacketLast} : 0u);
    EXPECT_EQ(p.flags, want) << i;
    bytesBefore += static_cast<double>(p.bytes.size());
  }
  // Once at the end, the end stays.
  EXPECT_TRUE(IsEntry(Next().result, kMsEndOfData));
}

// The first drive answers to letter D, and Track01 names track 1, the 83-sector track.
TEST_F(CdExtractorTest, ACdaNameOnTheFirstDrivePlaysItsTrack) {
  ASSERT_EQ(Open(u"file://D:\\Track01.cda"), 0);
  Play();
  int32_t last = 0;
  EXPECT_EQ(Drain(&last), image_.TrackBytes(1));
  EXPECT_TRUE(IsEntry(last, kMsEndOfData));
}

TEST_F(CdExtractorTest, SeeksLandOnSectorsAndReportTheirTimes) {
  ASSERT_EQ(Open(u"cdaudio://2"), 0);
  Play();
  // One packet is pulled first so every seek is made mid-play.
  ASSERT_EQ(Next().result, 0);
  struct Case {
    double seconds;
    int64_t sector;
  };
  // Between sectors the earlier one; before the start the start.
  const Case cases[] = {{1.0, 75}, {0.5071, 38}, {0.0, 0}, {-3.0, 0}, {1.99, 149}, {NAN, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(reader_->Seek(c.seconds, 0, 1), 0);
    const Packet p = Next();
    ASSERT_EQ(p.result, 0) << c.seconds;
    EXPECT_DOUBLE_EQ(p.position, static_cast<double>(c.sector) / 75) << c.seconds;
    EXPECT_TRUE(p.flags & kPacketDiscontinuity) << c.seconds;
    EXPECT_EQ(p.bytes, TrackSlice(2, c.sector, p.bytes.size())) << c.seconds;
    // Only the first packet after a seek is flagged as a discontinuity.
    EXPECT_FALSE(Next().flags & kPacketDiscontinuity);
  }
  // Past the end: an empty last packet, then the end.
  ASSERT_EQ(reader_->Seek(60.0, 0, 0), 0);
  // A seek to 60 s on a 2 s track yields one empty packet flagged last and discontinuous.
  const Packet end = Next();
  ASSERT_EQ(end.result, 0);
  EXPECT_TRUE(end.bytes.empty());
  EXPECT_EQ(end.flags, kPacketLast | kPacketDiscontinuity);
  EXPECT_TRUE(IsEntry(Next().result, kMsEndOfData));
  // A seek back after the end plays on to the end again.
  ASSERT_EQ(reader_->Seek(1.0, 0, 0), 0);
  int32_t last = 0;
  // From sector 75 to the end: the last 75 sectors of track 2.
  EXPECT_EQ(Drain(&last), TrackSlice(2, 75, 75 * kSectorBytes));
  EXPECT_TRUE(IsEntry(last, kMsEndOfData));
}

TEST_F(CdExtractorTest, StoppingAndPlayingAgainStartsTheTrackOver) {
  ASSERT_EQ(Open(u"cdaudio://2"), 0);
  Play();
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(Next().result, 0);
  ASSERT_EQ(reader_->StateChange(kChainStopped), 0);
  EXPECT_FALSE(reader_->IsBuffering());
  // Once stopped, a pull fails at once with kMsWrongState instead of waiting.
  EXPECT_TRUE(IsEntry(Next().result, kMsWrongState)) << "stopped: nothing to wait for";
  ASSERT_EQ(reader_->StateChange(kChainPlaying), 0);
  const Packet p = Next();
  ASSERT_EQ(p.result, 0);
  // Playing again after a stop starts from the track's first sector, not where the stop left off.
  EXPECT_DOUBLE_EQ(p.position, 0.0);
  EXPECT_EQ(p.bytes, TrackSlice(2, 0, p.bytes.size()));
}

TEST_F(CdExtractorTest, PacketsNeedAChainAndARunningBuffer) {
  ASSERT_EQ(Open(u"cdaudio://1"), 0);
  EXPECT_TRUE(IsEntry(Next().result, kMsNotInChain));
  reader_->SetChain(chain_.Get());
  // In a chain but not yet running, pulls and Prepare are refused.
  EXPECT_TRUE(IsEntry(Next().result, kMsWrongState));
  EXPECT_TRUE(IsEntry(reader_->Prepare(0), kMsWrongState));
  // Format detection is enough to start buffering and let packets through, though Prepare is still
  // refused.
  ASSERT_EQ(reader_->StateChange(kChainFormatDetection), 0);
  EXPECT_TRUE(IsEntry(reader_->Prepare(0), kMsWrongState));
  EXPECT_TRUE(reader_->IsBuffering());
  EXPECT_EQ(Next().result, 0);
}

TEST_F(CdExtractorTest, ADriveThatFailsMidTrackEndsWithTheReadError) {
  // A few blocks come, then the drive fails every try.
  catalog_->SetPlan({.goodReads = 4, .failWith = CdReadStatus::kDeviceError});
  MakeReader(catalog_);
  ASSERT_EQ(Open(u"cdaudio://2"), 0);
  Play();
  int32_t last = 0;
  const std::vector<uint8_t> got = Drain(&last);
  EXPECT_EQ(last, CdError(kCdErrorReadFailed));
  EXPECT_LT(last, 0);
  EXPECT_STREQ(CdErrorMessage(kCdErrorReadFailed), "cd audio extraction - read failed");
  // What came is the track's start (the probe was the first good read), no more than three
  // blocks of it.
  EXPECT_EQ(got, TrackSlice(2, 0, got.size()));
  // Four good reads, one used by the probe, leave at most three blocks: 3 × 8 × 2352 = 56448
  // bytes.
  EXPECT_LE(got.size(), static_cast<size_t>(3 * 8 * kSectorBytes));
  // The failure stays until a seek tries again.
  EXPECT_EQ(Next().result, CdError(kCdErrorReadFailed));
}

TEST_F(CdExtractorTest, ADriveThatFailsForGoodStopsAtOnce) {
  // The only good read goes to the probe, so playback delivers nothing before failing.
  catalog_->SetPlan({.goodReads = 1, .failWith = CdReadStatus::kFailed});
  MakeReader(catalog_);
  ASSERT_EQ(Open(u"cdaudio://1"), 0);
  Play();
  int32_t last = 0;
  EXPECT_TRUE(Drain(&last).empty());
  EXPECT_EQ(last, CdError(kCdErrorReadFailed));
}

TEST_F(CdExtractorTest, PassingDriveErrorsAreRetriedWithoutLoss) {
  // Three failures in a row: the fourth try of the same block works.
  catalog_->SetPlan({.goodReads = 3, .failures = 3, .failWith = CdReadStatus::kDeviceError});
  MakeReader(catalog_);
  ASSERT_EQ(Open(u"cdaudio://2"), 0);
  Play();
  int32_t last = 0;
  EXPECT_EQ(Drain(&last), image_.TrackBytes(2));
  EXPECT_TRUE(IsEntry(last, kMsEndOfData));
}

TEST_F(CdExtractorTest, AbortAndStopFreeAPullerWaitingOnAStuckDrive) {
  Event gate(EventReset::kManual);
  // After its one good read the drive blocks each read until `gate` is set, which the test does
  // only at the end.
  catalog_->SetPlan({.goodReads = 1, .gate = &gate});
  MakeReader(catalog_);
  ASSERT_EQ(Open(u"cdaudio://2"), 0);
  Play();
  // The chain's abort event frees the waiting puller.
  int32_t result = 0;
  // This pull blocks, since the drive holds its read.
  std::thread puller([&] { result = Next().result; });
  // A seek meanwhile neither waits for the drive nor for the waiting puller.
  EXPECT_EQ(reader_->Seek(0.5, 0, 1), 0);
  chain_->AbortEvent()->Set();
  puller.join();
  EXPECT_TRUE(IsEntry(result, kMsWrongState)) << result;
  // Reset so the next pull waits again instead of ending on the abort.
  chain_->AbortEvent()->Reset();
  // A stop frees it too while the drive still holds its read; the stop itself ends once the
  // drive lets the read go.
  std::thread puller2([&] { result = Next().result; });
  // The stop blocks until the drive's read returns, so it runs on its own thread while the pull it
  // frees is checked.
  std::thread stopper([&] { reader_->StateChange(kChainStopped); });
  puller2.join();
  EXPECT_LT(result, 0);
  // Releasing the drive's read lets the stopper finish and join.
  gate.Set();
  stopper.join();
  EXPECT_FALSE(reader_->IsBuffering());
}

TEST_F(CdExtractorTest, PropertiesTellTheTrackAndTheModule) {
  PropertyDescriptionList list;
  ASSERT_EQ(props_->Describe(&list), 0);
  const char16_t* const names[] = {u"modulename",    u"moduledescription", u"modulecopyright",
                                   u"moduleversion", u"warmuptime",        u"url",
                                   u"streamid"};
  // Each property's flags, compared as plain numbers in the order listed.
  const uint32_t flags[] = {49, 49, 49, 51, 51, 33, 66};
  ASSERT_EQ(list.Count(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(list.At(i).name, TString(names[i]));
    EXPECT_EQ(list.At(i).flags, flags[i]);
  }
  TString text;
  ASSERT_EQ(props_->GetString(u"modulename", &text), 0);
  EXPECT_EQ(text, TString(u"CDExtractor"));
  ASSERT_EQ(props_->GetString(u"moduledescription", &text), 0);
  EXPECT_EQ(text, TString(u"CD digital audio reader"));
  EXPECT_EQ(props_->GetString(u"url", &text), 0);
  double v = 0;
  ASSERT_EQ(props_->GetNumber(u"warmuptime", &v), 0);
  EXPECT_EQ(v, 5.0);
  // Total time needs a chain; in a cued chain with no open track it is kReaderNotOpen.
  EXPECT_TRUE(IsEntry(props_->GetNumber(u"totaltime", &v), kMsWrongState));
  reader_->SetChain(chain_.Get());
  ASSERT_EQ(reader_->StateChange(kChainCued), 0);
  EXPECT_EQ(props_->GetNumber(u"totaltime", &v), kReaderNotOpen);
  ASSERT_EQ(Open(u"cdaudio://2"), 0);
  ASSERT_EQ(props_->GetNumber(u"totaltime", &v), 0);
  // Track 2's 150 sectors / 75 = 2.0 s.
  EXPECT_DOUBLE_EQ(v, 2.0);
  EXPECT_EQ(props_->GetNumber(u"frequency", &v), kErrNotFound);
  // Properties the reader lacks or does not let be set both answer kErrNotFound.
  EXPECT_EQ(props_->SetString(u"modulename", u"x"), kErrNotFound);
  // Nothing is stored: loading settings leaves the store as it was.
  RefPtr<MPreferenceStore> store = registry_.NewPreferences();
  // Loading and saving settings both succeed with an empty store.
  EXPECT_EQ(props_->LoadSettings(store.Get()), 0);
  EXPECT_EQ(props_->SaveSettings(store.Get()), 0);
}

TEST_F(CdExtractorTest, TheOutputDeliversCdAudio) {
  AudioModuleOutput* out = nullptr;
  ASSERT_EQ(reader_->GetOutput(&out, 0), 0);
  AudioFormatList formats;
  ASSERT_EQ(out->GetFormats(&formats), 0);
  // Exactly one format is offered: CD audio, 44100 Hz stereo, 16-bit signed integer.
  ASSERT_EQ(formats.Count(), 1u);
  const AudioFormat& f = *formats.At(0);
  EXPECT_EQ(f.type, kFormatPcm);
  EXPECT_EQ(f.sampleRate, 44100u);
  EXPECT_EQ(f.channels, 2u);
  EXPECT_EQ(f.bitsPerSample, 16u);
  EXPECT_EQ(f.isSigned, 1);
  EXPECT_EQ(f.isFloat, 0);
  // A reader takes no input; its single output is index 0, also found by the name "output".
  EXPECT_EQ(reader_->HasInput(), 0);
  AudioModuleOutput* again = nullptr;
  EXPECT_EQ(reader_->GetOutputByName(&again, u"output"), 0);
  EXPECT_EQ(again, out);
  EXPECT_EQ(reader_->GetOutput(&again, 1), kErrNotFound);
}

}  // namespace
}  // namespace vk2
