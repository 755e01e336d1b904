/*
 * Tests FileReader on its own, outside the runtime: a test registry supplies the chain and the
 * error table that results are checked against. Files of pattern bytes are written to a temporary
 * folder, so every byte shows the offset it came from. Packets are pulled one at a time from the
 * reader's single output through Next. Tests that pull packets first attach the chain and move the
 * reader to cued, then to playing; read-ahead is switched on or off through properties before the
 * file opens. Further tests check how Stop and Close end an open held up by a stalled mount, and
 * how the settings are described, limited, loaded and saved.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/readers/common/reader_results.h"
#include "audio/readers/common/sound_io_errors.h"
#include "audio/readers/file/file_reader.h"
#include "foundation/util/result.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/preference_store.h"
#include "platform/abandonable_call.h"
#include "platform/event.h"
#include "tests/fixtures/audio/memory_preferences.h"
#include "tests/fixtures/audio/test_registry.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/named_pipe_watch.h"
#include "tests/support/program_runs.h"
#include "tests/support/stalled_mount.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tools.h"

namespace vk2 {
namespace {

using test::PatternByte;
using test::PatternBytes;

// The outcome of one GetPacket: the result code, plus copies of the packet's bytes, flags and
// position when a packet came; otherwise position keeps -2.
struct Packet {
  int32_t result = 0;
  std::vector<uint8_t> bytes;
  uint32_t flags = 0;
  double position = -2;
};

class FileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reader_ = RefPtr<FileReader>(new FileReader());
    // props_ is the reader's properties interface, which the property tests and Start use to set
    // the read buffer.
    ASSERT_EQ(reader_->QueryInterface(kIID_MModuleProperties, props_.PutVoid(), 1, 0), 0);
    chain_ = RefPtr<MMediaChain>::Adopt(registry_.System()->CreateChain());
    ASSERT_TRUE(chain_);
    // A chain that never played stands stopped, with its abort event set.
    chain_->AbortEvent()->Reset();
  }
  // Members are destroyed in reverse order, so chain_ goes before reader_; the reader is detached
  // here so it does not keep pointing at a destroyed chain.
  void TearDown() override {
    props_ = nullptr;
    if (reader_) reader_->SetChain(nullptr);
  }

  std::string Url(const std::string& name, size_t bytes) {
    return "file://" + folder_.Write(name, PatternBytes(bytes));
  }
  int32_t Open(const std::string& url) { return reader_->Open(Utf16(url).c_str()); }

  // Takes one packet from output 0; Adopt takes over the reference the reader handed out, so the
  // packet is released when Next returns. On a negative result or a null packet, only result is
  // filled in.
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
      EXPECT_TRUE(packet->format && packet->format->type == kFormatByteStream);
    }
    return p;
  }
  bool IsEntry(int32_t code, MediaSystemEntry entry) {
    return test::IsMediaEntry(registry_.Errors(), code, entry);
  }
  // Checks every byte of p against the pattern starting at file offset `from`, so a packet proves
  // where it was read from.
  static void ExpectPattern(const Packet& p, int64_t from) {
    for (size_t i = 0; i < p.bytes.size(); ++i) {
      ASSERT_EQ(p.bytes[i], PatternByte(from + static_cast<int64_t>(i))) << "byte " << i;
    }
  }

  test::TestRegistry registry_;
  test::TempFolder folder_;
  RefPtr<FileReader> reader_;
  RefPtr<MModuleProperties> props_;
  RefPtr<MMediaChain> chain_;
};

// File URLs are claimed whatever the scheme's case, with s1 = 100 and s2 = 50. The cost is 256 for
// local paths and for \\localhost, and 512 for another machine's share. Other schemes, and
// "file:/" with a single slash, get zeros.
TEST_F(FileReaderTest, ClaimsFileUrlsInAnyCaseAndCostsByMachine) {
  struct Case {
    const char16_t* url;
    uint32_t s1, s2;
    int32_t cost;
  };
  const Case cases[] = {
      {u"file:///music/a.wav", 100, 50, 256},
      {u"FILE:///music/a.wav", 100, 50, 256},
      {u"file://d:\\track05.cda", 100, 50, 256},
      {u"file://\\\\server\\share\\a.wav", 100, 50, 512},
      {u"file://\\\\localhost\\share\\a.wav", 100, 50, 256},
      {u"http://host/a.ogg", 0, 0, 0},
      {u"file:/a.wav", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Both start at 9, so the refused cases show that CanRead writes zeros rather than leaving the
    // values alone.
    uint32_t s1 = 9, s2 = 9;
    EXPECT_EQ(reader_->CanRead(c.url, &s1, &s2), 0);
    EXPECT_EQ(s1, c.s1);
    EXPECT_EQ(s2, c.s2);
    EXPECT_EQ(reader_->GetAccessCost(c.url), c.cost);
  }
}

// A song that is a named pipe (no writer: an open that waits would hold the player's thread
// for ever) or a device is refused at once, and as what it is rather than as missing.
TEST_F(FileReaderTest, NamedPipesAndDevicesAreRefusedAtOnceAsNotRegularFiles) {
  const std::string fifo = folder_.Path() + "/fifo.mp3";
  ASSERT_TRUE(test::MakeNamedPipe(fifo));
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    int32_t result = 0;
    EXPECT_TRUE(test::ReturnsWithin(5000, fifo, [&] { result = Open("file://" + path); }))
        << "the open waited on the pipe";
    // A missing file gives kReaderCannotOpen (see OpenCloseAndTheirFailures); here the result must
    // instead name the file as not regular.
    EXPECT_EQ(result, SoundIoError(kSoundIoNotRegularFile));
    EXPECT_NE(result, kReaderCannotOpen);
    // kReaderNotOpen from Close shows the refused open left nothing open.
    EXPECT_EQ(reader_->Close(), kReaderNotOpen);
  }
}

// A Stop or a Close while the open waits on a share whose server does not answer ends the open
// at once and leaves the reader closed; once the server answers, the file opens.
TEST_F(FileReaderTest, AStopOrACloseEndsAnOpenThatWaitsOnAStalledShare) {
  // Generous: the open ends at once; a stuck one would never end.
  constexpr int kAnswerMs = 5'000;
  // How long an open that should not wait is watched for waiting.
  constexpr int kNoWaitMs = 1'000;
  // A share for each: once an open on a share is given up on, later opens there are refused
  // until it answers.
  std::unique_ptr<test::StalledMount> mounts[2];
  // Two stalled mounts under the temporary folder: mnt0 serves the Stop case and mnt1 the Close
  // case. Mount returns an empty string on success and a reason otherwise.
  for (int i = 0; i < 2; ++i) {
    const std::string folder = folder_ / ("mnt" + std::to_string(i));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    mounts[i] = std::make_unique<test::StalledMount>(VK2_TEST_STALLED_MOUNT, folder);
    const std::string failure = mounts[i]->Mount();
    ASSERT_EQ(failure, "") << "no file system to stall: " << failure;
  }
  test::StalledMount& mount = *mounts[0];
  const std::string url = "file://" + mount.StalledFile();
  // stop = true opens on mounts[0] and releases with StateChange(kChainStopped); stop = false
  // opens on mounts[1] and releases with Close.
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "Stop" : "Close");
    test::StalledMount& share = *mounts[stop ? 0 : 1];
    int32_t opened = kOk;
    int32_t released = kErrFailed;
    // The open runs first, and the release is made while it waits. fared.waited must be true (the
    // open reached the stalled share), and fared.answered must be true (it came back within
    // kAnswerMs).
    const test::StuckCall fared = test::CallThenRelease(
        share, [&] { opened = Open("file://" + share.StalledFile()); },
        [&] { released = stop ? reader_->StateChange(kChainStopped) : reader_->Close(); },
        kAnswerMs);
    EXPECT_TRUE(fared.waited) << "the stalled share answered the open";
    ASSERT_TRUE(fared.answered) << "the open went on waiting";
    EXPECT_EQ(released, kOk);
    // The ended open reports kMsWrongState, the release itself succeeds, and nothing is left open.
    EXPECT_TRUE(IsEntry(opened, kMsWrongState)) << opened;
    EXPECT_EQ(reader_->Close(), kReaderNotOpen);
  }
  {
    // A Stop that came after the chain's open began (with its look at the access cost) but
    // before the open began to wait is not missed: the open ends at once, never reaching the
    // share.
    SCOPED_TRACE("Stop between the cost and the open");
    // Same order as the chain's open: cost, then a Stop, then the open. The release does nothing,
    // so only the earlier Stop can end the open within kNoWaitMs without touching the share.
    ASSERT_EQ(reader_->GetAccessCost(Utf16(url).c_str()), 256);
    ASSERT_EQ(reader_->StateChange(kChainStopped), kOk);
    int32_t opened = kOk;
    const test::StuckCall fared = test::CallThenRelease(
        mount, [&] { opened = Open(url); }, [] {}, kNoWaitMs);
    EXPECT_FALSE(fared.waited) << "the open went to the stalled share after the Stop";
    ASSERT_TRUE(fared.answered) << "the open went on waiting";
    EXPECT_TRUE(IsEntry(opened, kMsWrongState)) << opened;
  }
  // Once the server answers, the opens left behind close what they opened, and the file opens.
  mounts[0]->LetGo();
  mounts[1]->LetGo();
  EXPECT_TRUE(test::WaitUntil(kAnswerMs, [] { return AbandonedCallsRunning() == 0; }));
  ASSERT_EQ(Open(url), kOk);
  EXPECT_EQ(reader_->Close(), kOk);
}

// While the most calls given up on still wait on a share that never answers, an open is refused
// at once with a reason a person can read, and opens again once they return.
TEST_F(FileReaderTest, WhileTooManyGivenUpOnStillWaitAnOpenIsRefusedClearly) {
  constexpr int kAnswerMs = 5'000;
  ASSERT_EQ(::mkdir((folder_ / "mnt").c_str(), 0700), 0);
  test::StalledMount mount(VK2_TEST_STALLED_MOUNT, folder_ / "mnt");
  const std::string failure = mount.Mount();
  ASSERT_EQ(failure, "") << "no file system to stall: " << failure;
  // Starts from no abandoned calls, so the loop below counts only its own.
  ASSERT_EQ(AbandonedCallsRunning(), 0);
  const std::string stalled = mount.StalledFile();
  // Each call opens the stalled file with a 100 ms limit, times out and stays running, one more
  // each time, until kMaxAbandonedCalls are running.
  while (AbandonedCallsRunning() < kMaxAbandonedCalls) {
    ASSERT_EQ(CallAbandonably(
                  nullptr, 100, [stalled] { ::close(::open(stalled.c_str(), O_RDONLY)); }, [] {}),
              CallEnd::kTimedOut);
  }
  // The file is local, not on the share; it is still refused with kSoundIoServerSilent, because
  // the limit applies to any open.
  const std::string url = Url("song.wav", 100);
  EXPECT_EQ(Open(url), SoundIoError(kSoundIoServerSilent));
  EXPECT_EQ(reader_->Close(), kReaderNotOpen);
  mount.LetGo();
  // After LetGo the abandoned calls finish, the count drops to 0, and the same URL opens.
  EXPECT_TRUE(test::WaitUntil(kAnswerMs, [] { return AbandonedCallsRunning() == 0; }));
  EXPECT_EQ(Open(url), kOk);
  EXPECT_EQ(reader_->Close(), kOk);
}

// A Stop given while no open is under way belongs to none: the next open, begun with the
// chain's look at the access cost or without it, opens the file.
TEST_F(FileReaderTest, AStopWithNoOpenUnderWayCancelsNoLaterOpen) {
  const std::string url = Url("song.wav", 100);
  const TString wide = Utf16(url);
  // Each case runs `before`, then a Stop, then the access cost when costFirst is set, and then the
  // open, which must succeed.
  struct Case {
    const char* name;
    std::function<void()> before;  // what comes before the Stop
    bool costFirst;                // the open begins with the access cost, as the chain's does
  };
  const Case cases[] = {
      {"a reader never opened", [] {}, false},
      {"a reader opened and closed",
       [&] {
         ASSERT_EQ(Open(url), kOk);
         ASSERT_EQ(reader_->Close(), kOk);
       },
       false},
      {"a look at the cost that no open followed",
       [&] { ASSERT_EQ(reader_->GetAccessCost(wide.c_str()), 256); }, true},
      {"a reader never opened, the open begun with the cost", [] {}, true},
  };
  // All cases run in turn on one reader, so every later Stop also follows the previous case's open
  // and close.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An ASSERT inside a lambda only returns from the lambda; ASSERT_NO_FATAL_FAILURE turns its
    // failure into the end of the test.
    ASSERT_NO_FATAL_FAILURE(c.before());
    ASSERT_EQ(reader_->StateChange(kChainStopped), kOk);
    if (c.costFirst) {
      EXPECT_EQ(reader_->GetAccessCost(wide.c_str()), 256);
    }
    EXPECT_EQ(Open(url), kOk);
    EXPECT_EQ(reader_->Close(), kOk);
  }
}

TEST_F(FileReaderTest, OpenCloseAndTheirFailures) {
  // A scheme other than file gives kReaderWrongScheme, not kReaderCannotOpen.
  EXPECT_EQ(reader_->Open(u"http://host/a.wav"), kReaderWrongScheme);
  EXPECT_EQ(Open("file://" + folder_.Path() + "/missing.wav"), kReaderCannotOpen);
  // No unescaping: a %20 stays as it is.
  folder_.Write("a b.wav", PatternBytes(10));
  // The file on disk is "a b.wav"; the URL path is taken literally, so a%20b.wav is not found.
  EXPECT_EQ(Open("file://" + folder_.Path() + "/a%20b.wav"), kReaderCannotOpen);
  int64_t v = 0;
  uint32_t count = 0;
  uint8_t b[4];
  // Every call that needs a file reports kReaderNotOpen before a successful open.
  EXPECT_EQ(reader_->Close(), kReaderNotOpen);
  EXPECT_EQ(reader_->GetSize(&v, &v), kReaderNotOpen);
  EXPECT_EQ(reader_->ReadAt(0, b, 4, &count), kReaderNotOpen);
  EXPECT_EQ(reader_->GetPosition(&v), kReaderNotOpen);
  EXPECT_EQ(reader_->SetPosition(0), kReaderNotOpen);
  ASSERT_EQ(Open("file://" + folder_.Path() + "/a b.wav"), 0);
  // A second open is refused and leaves the first one in place; the Close below returns 0.
  EXPECT_EQ(Open("file://" + folder_.Path() + "/a b.wav"), kReaderAlreadyOpen);
  int64_t total = 0, available = 0;
  // For a local file, both the total and the available size equal the 10 bytes written.
  EXPECT_EQ(reader_->GetSize(&total, &available), 0);
  EXPECT_EQ(total, 10);
  EXPECT_EQ(available, 10);
  EXPECT_EQ(reader_->Close(), 0);
  EXPECT_EQ(reader_->Close(), kReaderNotOpen);
}

TEST_F(FileReaderTest, OutputAndInputLookups) {
  AudioModuleOutput* byName = nullptr;
  AudioModuleOutput* byIndex = nullptr;
  // There is one output, named "output", at index 0; index 1, any other name and any input all
  // give kErrNotFound.
  EXPECT_EQ(reader_->GetOutputByName(&byName, u"output"), 0);
  EXPECT_EQ(reader_->GetOutput(&byIndex, 0), 0);
  EXPECT_EQ(byName, byIndex);
  EXPECT_EQ(reader_->GetOutput(&byIndex, 1), kErrNotFound);
  AudioModuleOutput* none = nullptr;
  EXPECT_EQ(reader_->GetOutputByName(&none, u"input"), kErrNotFound);
  AudioModuleInput* in = nullptr;
  EXPECT_EQ(reader_->GetInput(&in, 0), kErrNotFound);
  EXPECT_EQ(reader_->HasInput(), 0);
  EXPECT_EQ(reader_->HasOutput(), 1);
  AudioFormatList formats;
  ASSERT_EQ(byName->GetFormats(&formats), 0);
  ASSERT_EQ(formats.Count(), 1u);
  EXPECT_TRUE(formats.At(0)->type == kFormatByteStream);
  void* p = nullptr;
  // Each successful QueryInterface hands back a pointer holding a reference, which is released
  // here.
  EXPECT_EQ(reader_->QueryInterface(kIID_MFileReader, &p, 1, 0), 0);
  static_cast<MUnknown*>(p)->Release();
  EXPECT_EQ(reader_->QueryInterface(kIID_MModuleProperties, &p, 1, 0), 0);
  static_cast<MUnknown*>(p)->Release();
  EXPECT_EQ(reader_->QueryInterface(kIID_MAudioSystem, &p, 1, 0), kErrNoInterface);
  // A null place for the result gives kErrOutOfMemory.
  EXPECT_EQ(reader_->QueryInterface(kIID_MFileReader, nullptr, 1, 0), kErrOutOfMemory);
}

// Without SetChain, a packet request gives kMsNotInChain. Prepare is refused while stopped and
// during format detection, and accepted once cued. StateChange(9) gives kMsUnknownState.
TEST_F(FileReaderTest, PacketsNeedAChainAndARightState) {
  ASSERT_EQ(Open(Url("a", 100)), 0);
  EXPECT_TRUE(IsEntry(Next().result, kMsNotInChain));
  EXPECT_TRUE(IsEntry(reader_->Prepare(1), kMsWrongState));
  reader_->StateChange(kChainFormatDetection);
  EXPECT_TRUE(IsEntry(reader_->Prepare(1), kMsWrongState));
  reader_->StateChange(kChainCued);
  EXPECT_EQ(reader_->Prepare(2), 0);
  EXPECT_TRUE(IsEntry(reader_->StateChange(9), kMsUnknownState));
}

// Direct reads and read-ahead give the same packets.
class FileReaderPacketTest : public FileReaderTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The buffer settings are made before Open: enabled by the parameter, with a 1000-byte chunk and
  // an 8192-byte buffer. The reader is then attached, cued and played; read-ahead must run only
  // when enabled.
  void Start(const std::string& url) {
    ASSERT_EQ(props_->SetInteger(u"readbufferenabled", GetParam() ? 1 : 0), 0);
    ASSERT_EQ(props_->SetInteger(u"readbufferchunk", 1000), 0);
    ASSERT_EQ(props_->SetInteger(u"readbuffersize", 8192), 0);
    ASSERT_EQ(Open(url), 0);
    reader_->SetChain(chain_.Get());
    ASSERT_EQ(reader_->StateChange(kChainCued), 0);
    ASSERT_EQ(reader_->StateChange(kChainPlaying), 0);
    EXPECT_EQ(reader_->IsReadAheadRunning(), GetParam());
  }
};

// 2500 bytes give packets of 1024 at 0 and 1024 at 1024, then 2500 − 2048 = 452 bytes flagged
// last. This holds in both modes, although the chunk is 1000. The request after that gives
// kMsEndOfData.
TEST_P(FileReaderPacketTest, SequentialPacketsFlagTheFirstAndTheShortLast) {
  Start(Url("a", 2500));
  Packet p = Next();
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.flags, kPacketFirst);
  EXPECT_EQ(p.bytes.size(), 1024u);
  EXPECT_EQ(p.position, 0.0);
  ExpectPattern(p, 0);
  p = Next();
  EXPECT_EQ(p.flags, 0u);
  EXPECT_EQ(p.position, 1024.0);
  p = Next();
  EXPECT_EQ(p.flags, kPacketLast);
  EXPECT_EQ(p.bytes.size(), 452u);
  ExpectPattern(p, 2048);
  EXPECT_TRUE(IsEntry(Next().result, kMsEndOfData));
  // Seek clears end-reached; the reader itself does not move.
  EXPECT_EQ(reader_->Seek(0.0, 0, 1), 0);
  // Since the position stays at the end, the packet after the Seek is empty and flagged last.
  p = Next();
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.bytes.size(), 0u);
  EXPECT_EQ(p.flags, kPacketLast);
}

// 2048 bytes make exactly two packets, so a third, empty packet is needed to carry kPacketLast.
TEST_P(FileReaderPacketTest, FileOfWholePacketsEndsWithAnEmptyLastPacket) {
  Start(Url("a", 2048));
  EXPECT_EQ(Next().bytes.size(), 1024u);
  Packet p = Next();
  EXPECT_EQ(p.bytes.size(), 1024u);
  EXPECT_EQ(p.flags, 0u);
  p = Next();
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.bytes.size(), 0u);
  EXPECT_EQ(p.flags, kPacketLast);
  EXPECT_TRUE(IsEntry(Next().result, kMsEndOfData));
}

// After one packet, the position moves to 30001. The next packet starts there and carries only
// kPacketDiscontinuity; the packet after it carries no flag.
TEST_P(FileReaderPacketTest, SetPositionGivesADiscontinuityAtTheNewOffset) {
  Start(Url("a", 50000));
  Next();
  ASSERT_EQ(reader_->SetPosition(30001), 0);
  int64_t pos = 0;
  EXPECT_EQ(reader_->GetPosition(&pos), 0);
  EXPECT_EQ(pos, 30001);
  Packet p = Next();
  EXPECT_EQ(p.flags, kPacketDiscontinuity);
  EXPECT_EQ(p.position, 30001.0);
  ExpectPattern(p, 30001);
  EXPECT_EQ(Next().flags, 0u);
  // Random reads leave the order alone.
  uint8_t b[8];
  uint32_t count = 0;
  // 8 bytes are asked for, but only 50000 − 49996 = 4 remain. The next sequential packet still
  // follows the two already taken, at 30001 + 2048.
  EXPECT_EQ(reader_->ReadAt(49996, b, 8, &count), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(b[0], PatternByte(49996));
  EXPECT_EQ(Next().position, 30001.0 + 2048);
  // Past the end: nothing more, then the end.
  ASSERT_EQ(reader_->SetPosition(60000), 0);
  p = Next();
  EXPECT_EQ(p.bytes.size(), 0u);
  EXPECT_EQ(p.flags, kPacketLast | kPacketDiscontinuity);
}

// After two packets, Stop ends read-ahead and rewinds to 0. Playing again restarts read-ahead when
// it is enabled, and the first packet is read from offset 0 again.
TEST_P(FileReaderPacketTest, StopRewindsAndEndsReadAhead) {
  Start(Url("a", 5000));
  Next();
  Next();
  ASSERT_EQ(reader_->StateChange(kChainStopped), 0);
  EXPECT_FALSE(reader_->IsReadAheadRunning());
  int64_t pos = -1;
  EXPECT_EQ(reader_->GetPosition(&pos), 0);
  EXPECT_EQ(pos, 0);
  ASSERT_EQ(reader_->StateChange(kChainPlaying), 0);
  EXPECT_EQ(reader_->IsReadAheadRunning(), GetParam());
  Packet p = Next();
  EXPECT_EQ(p.position, 0.0);
  ExpectPattern(p, 0);
}

// The false instance reads directly and the true one through read-ahead; the name generator labels
// them Direct and ReadAhead.
INSTANTIATE_TEST_SUITE_P(Reading, FileReaderPacketTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ReadAhead" : "Direct"; });

// Read-ahead is enabled, yet format detection starts none; the first packet comes directly,
// flagged first.
TEST_F(FileReaderTest, FormatDetectionReadsDirectly) {
  ASSERT_EQ(props_->SetInteger(u"readbufferenabled", 1), 0);
  ASSERT_EQ(Open(Url("a", 3000)), 0);
  reader_->SetChain(chain_.Get());
  ASSERT_EQ(reader_->StateChange(kChainFormatDetection), 0);
  EXPECT_FALSE(reader_->IsReadAheadRunning());
  EXPECT_EQ(Next().flags, kPacketFirst);
}

TEST_F(FileReaderTest, PropertiesDescribeAndLimitTheSettings) {
  PropertyDescriptionList list;
  RefPtr<MModuleProperties> props = props_;
  ASSERT_EQ(props->Describe(&list), 0);
  // The ten properties must come in this order with these flag values.
  const std::pair<const char16_t*, uint32_t> expected[] = {
      {u"modulename", 49},        {u"moduledescription", 49}, {u"modulecopyright", 49},
      {u"moduleversion", 51},     {u"warmuptime", 51},        {u"url", 33},
      {u"readbufferenabled", 66}, {u"readbuffersize", 66},    {u"readbufferchunk", 66},
      {u"streamid", 66}};
  ASSERT_EQ(list.Count(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_TRUE(list.At(i).name.Equals(expected[i].first)) << i;
    EXPECT_EQ(list.At(i).flags, expected[i].second) << i;
  }
  TString text;
  EXPECT_EQ(props->GetString(u"modulename", &text), 0);
  EXPECT_TRUE(text.Equals(u"FileReader"));
  EXPECT_EQ(props->GetString(u"url", &text), kReaderNotOpen);
  double number = 0;
  EXPECT_EQ(props->GetNumber(u"warmuptime", &number), 0);
  EXPECT_EQ(number, 1.0);
  EXPECT_EQ(props->GetNumber(u"moduleversion", &number), 0);
  EXPECT_EQ(props->GetNumber(u"nosuch", &number), kErrNotFound);
  int32_t value = 0;
  EXPECT_EQ(props->GetInteger(u"readbuffersize", &value), 0);
  EXPECT_EQ(value, kDefaultReadBufferSize);
  // With the default chunk, 8191 and 32768 are both refused. 8192 is accepted below, once the
  // chunk is 256.
  EXPECT_EQ(props->SetInteger(u"readbuffersize", 8191), kReaderOutOfRange);
  EXPECT_EQ(props->SetInteger(u"readbuffersize", 32768), kReaderOutOfRange);  // below the chunk
  EXPECT_EQ(props->SetInteger(u"readbufferchunk", 0), kReaderOutOfRange);
  // A chunk must be above 0 and at most the buffer size, which here is still
  // kDefaultReadBufferSize.
  EXPECT_EQ(props->SetInteger(u"readbufferchunk", kDefaultReadBufferSize + 1), kReaderOutOfRange);
  EXPECT_EQ(props->SetInteger(u"readbufferchunk", 256), 0);
  EXPECT_EQ(props->SetInteger(u"readbuffersize", 8192), 0);
  // Any non-zero value enables the buffer and reads back as 1; streamid takes negative values, and
  // modulename cannot be set.
  EXPECT_EQ(props->SetInteger(u"readbufferenabled", 7), 0);
  EXPECT_EQ(props->GetInteger(u"readbufferenabled", &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(props->SetInteger(u"streamid", -4), 0);
  EXPECT_EQ(props->GetInteger(u"streamid", &value), 0);
  EXPECT_EQ(value, -4);
  EXPECT_EQ(props->SetString(u"modulename", u"x"), kErrNotFound);
  ASSERT_EQ(Open(Url("b", 10)), 0);
  EXPECT_EQ(props->GetString(u"url", &text), 0);
  EXPECT_TRUE(text.Equals(Utf16(folder_.Path() + "/b").c_str()));
}

TEST_F(FileReaderTest, StoredSettingsApplyTogetherWhateverTheOrder) {
  RefPtr<MModuleProperties> props = props_;
  // A small buffer with small chunks: loaded one by one, the size would be refused while the
  // chunk is still the default 65536.
  RefPtr<MPreferenceStore> store = test::MakeMemoryPreferences();
  ASSERT_EQ(store->SetInt(u"readbuffersize", 8192), 0);
  ASSERT_EQ(store->SetInt(u"readbufferchunk", 2048), 0);
  ASSERT_EQ(store->SetBool(u"readbufferenabled", true), 0);
  // The size and chunk from the store are checked as a pair, so the store's order of loading does
  // not matter.
  ASSERT_EQ(props->LoadSettings(store.Get()), 0);
  int32_t size = 0, chunk = 0, enabled = 0;
  props->GetInteger(u"readbuffersize", &size);
  props->GetInteger(u"readbufferchunk", &chunk);
  props->GetInteger(u"readbufferenabled", &enabled);
  EXPECT_EQ(size, 8192);
  EXPECT_EQ(chunk, 2048);
  EXPECT_EQ(enabled, 1);
  // The stream id is the chain's, never a setting.
  props->SetInteger(u"streamid", 42);
  RefPtr<MPreferenceStore> saved = test::MakeMemoryPreferences();
  ASSERT_EQ(props->SaveSettings(saved.Get()), 0);
  int32_t v = 0;
  EXPECT_EQ(saved->GetInt(u"readbuffersize", &v), 0);
  EXPECT_EQ(v, 8192);
  // A negative result shows SaveSettings stored no streamid.
  EXPECT_LT(saved->GetInt(u"streamid", &v), 0);
  // An invalid stored pair changes nothing.
  ASSERT_EQ(store->SetInt(u"readbufferchunk", 9000), 0);
  // A stored chunk of 9000 exceeds the 8192 buffer, so the pair is rejected, yet LoadSettings
  // still returns 0 and the chunk stays 2048.
  ASSERT_EQ(props->LoadSettings(store.Get()), 0);
  props->GetInteger(u"readbufferchunk", &chunk);
  EXPECT_EQ(chunk, 2048);
}

TEST_F(FileReaderTest, MissingSettingsAreWrittenFromTheCurrentValues) {
  RefPtr<MModuleProperties> props = props_;
  RefPtr<MPreferenceStore> store = test::MakeMemoryPreferences();
  // Loading from an empty store writes the current default size and chunk into it.
  ASSERT_EQ(props->LoadSettings(store.Get()), 0);
  int32_t v = 0;
  EXPECT_EQ(store->GetInt(u"readbuffersize", &v), 0);
  EXPECT_EQ(v, kDefaultReadBufferSize);
  EXPECT_EQ(store->GetInt(u"readbufferchunk", &v), 0);
  EXPECT_EQ(v, kDefaultReadBufferChunk);
}

}  // namespace
}  // namespace vk2
