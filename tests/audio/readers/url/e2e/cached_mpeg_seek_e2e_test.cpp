// An MP3 stream read through the disk cache while its download has stopped part way: the MPEG
// decoder's seek to a time beyond what has arrived fails, and decoding goes on where it was, as
// it would have without the seek.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/decoders/common/upstream_byte_source.h"
#include "audio/decoders/mpeg/core/decoder_core.h"
#include "foundation/bytes/byte_source.h"
#include "tests/audio/readers/url/url_reader_env.h"

namespace vk2::test {
namespace {

constexpr int64_t kArrived = 40000;

class CachedMpegSeekTest : public UrlReaderEnv {};

TEST_F(CachedMpegSeekTest, ASeekBeyondWhatHasArrivedFailsAndDecodingGoesOn) {
  if (!HaveTool("sox") || !HaveTool("lame")) GTEST_SKIP() << "sox or lame missing";
  const std::string wav = folder_.Path() + "/tone.wav";
  ASSERT_TRUE(RunTool({"sox", "-q", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                       "6", "sine", "300-1500", "vol", "0.7"}));
  const std::string mp3 = folder_.Path() + "/tone.mp3";
  ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "128", wav, mp3}));
  const std::vector<uint8_t> bytes = ReadFile(mp3);
  ASSERT_GT(bytes.size(), static_cast<size_t>(2 * kArrived));
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body.assign(bytes.begin(), bytes.end());
    a.stallAfter = kArrived;
    return a;
  });
  // Long enough that the stall is not told while the test runs.
  NetworkTimeouts timeouts;
  timeouts.readMs = 20000;
  reader_->SetTimeouts(timeouts);
  Configure(1, 65536, 0.0);
  ASSERT_EQ(Open(server.Url("/tone.mp3")), 0);
  ASSERT_TRUE(reader_->IsCaching());
  Play();
  int64_t total = 0, available = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (available < kArrived && std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(reader_->GetSize(&total, &available), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(available, kArrived);

  AudioModuleOutput* out = nullptr;
  ASSERT_EQ(reader_->GetOutput(&out, 0), 0);
  UpstreamByteSource streamed(out, registry_.Errors());
  MpegDecoderCore core(streamed);
  MemoryByteSource local(bytes);
  MpegDecoderCore reference(local);
  std::vector<float> ours(MpegLayerDecoder::kMaxFrameSamples);
  std::vector<float> theirs(MpegLayerDecoder::kMaxFrameSamples);
  const auto sameFrames = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      const int n = core.Decode(ours.data(), true);
      ASSERT_GT(n, 0) << "frame " << i;
      ASSERT_EQ(n, reference.Decode(theirs.data(), true));
      ASSERT_TRUE(std::equal(ours.begin(), ours.begin() + n, theirs.begin())) << "frame " << i;
    }
  };
  sameFrames(20);
  ASSERT_FALSE(HasFatalFailure());
  // Four and a half seconds in lies past the 40 KB that arrived (about 2.5 s at 128 kbit/s).
  const double before = core.PositionMs();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(core.SeekToTime(4500.0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(core.PositionMs(), before);
  sameFrames(20);
}

}  // namespace
}  // namespace vk2::test
