// The engine's own cost per second of audio, against a decoder's. The engine side: a source of
// ready PCM packets, two pass-through filters and the generic endpoint, whose playback thread
// pulls every packet and writes it to a device that plays instantly (so nothing but the engine
// is measured). The reference: Ogg Vorbis decoding of the same audio (libvorbisfile), one of the
// decoders the chain carries in front of the endpoint. Both report audio seconds handled per
// second; "engine_share" is the engine's time as a fraction of the decoder's.
#include <benchmark/benchmark.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/common/format_record.h"
#include "audio/engine/audiosys/audio_system_object.h"
#include "audio/engine/genericout/generic_output.h"
#include "component/object/com_object.h"
#include "component/object/query.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/ids.h"
#include "tests/fixtures/audio/fixture_modules.h"
#include "tests/fixtures/audio/recording_callback.h"
#include "tests/fixtures/audio/signal.h"
#include "tests/fixtures/audio/test_registry.h"

namespace vk2 {
namespace {

// Sample rate shared by the source's format, the device's reported rate and the frame-to-second
// conversions, so engine and decoder handle identical audio.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kFramesPerPacket = 1152;  // an MPEG frame's worth
// Audio length of each run: 20 × 44100 = 882000 frames, which the source delivers as 766 packets
// of 1152 frames.
constexpr double kSeconds = 20.0;

// Ready PCM, copied into pool packets: a source that costs next to nothing.
class FastSource final : public ComObject<FastSource, SilentFace<MAudioModule>>,
                         public AudioModuleOutput {
 public:
  // One block of kFramesPerPacket frames is generated once here, and every packet copies those
  // same bytes, so the source itself does almost no work per packet.
  FastSource(MPacketPool* pool, uint64_t frames)
      : pool_(pool), frames_(frames), format_(MakePcmFormat(kRate, kChannels, 16)) {
    test::SignalSpec spec{kRate, kChannels, 16, false, true, kFramesPerPacket, 3};
    block_ = test::SignalSamples(spec, 0, kFramesPerPacket);
  }
  int32_t HasInput() override { return 0; }
  int32_t HasOutput() override { return 1; }
  int32_t GetInputByName(AudioModuleInput**, const char16_t*) override { return kErrNotFound; }
  int32_t GetInput(AudioModuleInput**, int32_t) override { return kErrNotFound; }
  // Any name or index yields the module itself as its only output, without adding a reference
  // (GetOwner adds one).
  int32_t GetOutputByName(AudioModuleOutput** out, const char16_t*) override {
    *out = this;
    return kOk;
  }
  int32_t GetOutput(AudioModuleOutput** out, int32_t) override {
    *out = this;
    return kOk;
  }
  int32_t SetChain(MMediaChain*) override { return kOk; }
  int32_t StateChange(int32_t) override { return kOk; }
  int32_t Prepare(int32_t) override { return kOk; }
  int32_t Seek(double, uint32_t, uint32_t) override { return kOk; }

  int32_t GetName(TString* name) override {
    *name = u"output";
    return kOk;
  }
  // Hands out one block per call until the frame count is used up. Tracing 882000 frames: the
  // packet starting at frame 765 × 1152 = 881280 gets position 19.984 s, and next_ becomes 882432,
  // which is at least 882000, so it is flagged last. It is still a full block.
  int32_t GetPacket(AudioPacket** slot) override {
    // Once the frames are used up, every further call fails with -9 and the pool is not touched.
    if (next_ >= frames_) return -9;
    // The packet is sized to the block, and a failed acquire is passed on unchanged.
    const int32_t r = pool_->AcquirePacket(slot, static_cast<uint32_t>(block_.size()));
    if (r < 0) return r;
    AudioPacket* p = *slot;
    std::memcpy(p->data, block_.data(), block_.size());
    p->SetFormat(format_.Get());
    p->flags = next_ == 0 ? static_cast<uint32_t>(kPacketFirst) : 0u;
    next_ += kFramesPerPacket;
    if (next_ >= frames_) p->flags |= kPacketLast;
    // Position is the packet's start frame (next_ before this packet's increment) in seconds.
    p->position = static_cast<double>(next_ - kFramesPerPacket) / kRate;
    p->length = static_cast<double>(kFramesPerPacket) / kRate;
    p->streamId = 1;
    // Counts only packets actually handed out. EngineSeconds reads it after the stream has ended.
    ++packets;
    return kOk;
  }
  int32_t GetFormats(AudioFormatList* formats) override {
    formats->Append(format_.Get());
    return kOk;
  }
  int32_t SetFormat(AudioFormat*) override { return kOk; }
  int32_t SetDestination(AudioModuleInput*) override { return kOk; }
  // Adds a reference before handing itself out as its owner.
  int32_t GetOwner(MAudioModule** owner) override {
    AddRef();
    *owner = this;
    return kOk;
  }

  uint64_t packets = 0;

 private:
  // Not owned; EngineSeconds keeps the pool's RefPtr alive for as long as the source exists.
  MPacketPool* pool_;
  uint64_t frames_;
  uint64_t next_ = 0;
  RefPtr<AudioFormat> format_;
  std::vector<uint8_t> block_;
};

// Plays instantly and keeps nothing.
class NullDevice final : public ComObject<NullDevice, SilentFace<MOutputDevice>> {
 public:
  int32_t GetString(const char16_t*, TString*) override { return kErrNotFound; }
  int32_t GetInteger(const char16_t*, int32_t*) override { return kErrNotFound; }
  int32_t GetNumber(const char16_t*, double*) override { return kErrNotFound; }
  int32_t Describe(PropertyDescriptionList*) override { return kOk; }
  int32_t SetString(const char16_t*, const char16_t*) override { return kErrNotFound; }
  int32_t SetInteger(const char16_t*, int32_t) override { return kErrNotFound; }
  int32_t SetNumber(const char16_t*, double) override { return kErrNotFound; }
  int32_t LoadSettings(MPreferenceStore*) override { return kOk; }
  int32_t SaveSettings(MPreferenceStore*) override { return kOk; }
  int32_t SendFilterMessage(const char16_t*, uint32_t) override { return kOk; }
  int32_t CanOpen(AudioFormat* f) override { return IsPcm(*f) ? 1 : 0; }
  // Higher rate or depth scores higher: 44100 Hz at 16 bits gives 44101 × 16 = 705616.
  uint32_t FormatScore(AudioFormat* f) override { return (f->sampleRate + 1) * f->bitsPerSample; }
  bool NoPollDelay() override { return false; }
  Clock* PlaybackClock() override { return nullptr; }
  // The buffer size is rounded down to a multiple of 4 bytes; e.g. 176400 bytes/s for 0.0001 s
  // gives 17, masked to 16.
  bool Open(AudioFormat* f, double seconds) override {
    bps_ = vk2::BytesPerSecond(*f);
    size_ = static_cast<uint32_t>(bps_ * seconds) & ~3u;
    return true;
  }
  void Close() override {}
  int32_t FormatDiffers(AudioFormat*) override { return 0; }
  bool ChangeFormat(AudioFormat*) override { return true; }
  uint32_t Channels() override { return kChannels; }
  uint32_t SampleRate() override { return kRate; }
  uint32_t BytesPerSecond() override { return bps_; }
  uint32_t BufferSize() override { return size_; }
  bool Play() override { return true; }
  bool Pause() override { return true; }
  bool Flush() override { return true; }
  bool Drain(Event*) override { return true; }
  // Always reports the whole buffer free, so the endpoint never waits for room.
  uint32_t FreeSpace() override { return size_; }
  bool SetVolume(double) override { return true; }
  bool SetBalance(double) override { return true; }
  // Only counts bytes, so writing costs nothing beyond the call.
  bool Write(const void*, uint32_t count) override {
    written += count;
    return true;
  }
  uint64_t written = 0;

 private:
  uint32_t bps_ = 0;
  uint32_t size_ = 0;
};

// Builds a fresh chain on each call and times only the playback, from the start command until the
// end-of-stream event; building and teardown are outside the measured span.
double EngineSeconds(test::TestRegistry& registry, double audioSeconds, uint64_t* packets) {
  RefPtr<MPacketPool> pool;
  registry.SystemObject()->CreateInstance(kIID_MPacketPool, pool.PutVoid(), nullptr);
  // e.g. 20.0 × 44100 = 882000 frames.
  const auto frames = static_cast<uint64_t>(audioSeconds * kRate);
  RefPtr<FastSource> source(new FastSource(pool.Get(), frames));
  RefPtr<MAudioModule> f1 = test::MakePassThroughFilter(std::make_shared<test::FilterConfig>());
  RefPtr<MAudioModule> f2 = test::MakePassThroughFilter(std::make_shared<test::FilterConfig>());
  RefPtr<GenericOutput> endpoint = GenericOutput::Create();
  RefPtr<NullDevice> device(new NullDevice);
  endpoint->SetOutputDevice(device.Get());
  // source -> f1 -> f2 -> endpoint, connected as a chain connects them.
  MAudioModule* chain[] = {source.Get(), f1.Get(), f2.Get(), endpoint.Get()};
  // Three links for four modules, each set from both sides: the output learns its destination and
  // the input connects back to the output.
  for (int i = 0; i + 1 < 4; ++i) {
    AudioModuleOutput* out = nullptr;
    AudioModuleInput* in = nullptr;
    chain[i]->GetOutput(&out, 0);
    chain[i + 1]->GetInput(&in, 0);
    out->SetDestination(in);
    in->Connect(out);
  }
  test::RecordingCallback done;
  // Registered before playback starts, so the end-of-stream event cannot fire before anyone
  // listens for it.
  auto callbacks = Query<MCallbackRegistry>(endpoint, kIID_MCallbackRegistry);
  callbacks->RegisterCallback(&done, 0);
  const auto start = std::chrono::steady_clock::now();
  endpoint->StateChange(kChainPlaying);
  // Blocks until one stream-ended event arrives, which the endpoint raises after its playback
  // thread has pulled the last packet.
  done.WaitFor(kEventStreamEnded, 1, 600000);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The callback is unregistered before stopping, since `done` lives only on this stack frame.
  callbacks->UnregisterCallback(&done, 0);
  endpoint->StateChange(kChainStopped);
  *packets = source->packets;
  return elapsed;
}

// Ogg Vorbis of the same signal, in memory.
std::vector<uint8_t> EncodeVorbis(double audioSeconds) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // VBR quality setting of libvorbis.
  vorbis_encode_init_vbr(&vi, kChannels, kRate, 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  std::vector<uint8_t> out;
  // With `all`, every pending page is forced out, including partial ones; otherwise only full
  // pages are taken.
  auto flush = [&](bool all) {
    ogg_page og;
    while (all ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      out.insert(out.end(), og.header, og.header + og.header_len);
      out.insert(out.end(), og.body, og.body + og.body_len);
    }
  };
  ogg_packet h1, h2, h3;
  // The three header packets are flushed onto their own pages, so the audio data starts on a fresh
  // page as Ogg Vorbis streams expect.
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  flush(true);
  test::SignalSpec spec{kRate, kChannels, 16, false, true, 0, 3};
  const auto total = static_cast<uint64_t>(audioSeconds * kRate);
  for (uint64_t at = 0; at <= total; at += 4096) {
    const uint64_t n = std::min<uint64_t>(4096, total - at);
    if (n > 0) {
      const std::vector<uint8_t> pcm = test::SignalSamples(spec, at, n);
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (uint64_t i = 0; i < n; ++i) {
        for (uint32_t c = 0; c < kChannels; ++c) {
          const size_t o = (i * kChannels + c) * 2;
          // Rebuilds each little-endian signed 16-bit sample and scales it into [-1, 1); e.g.
          // bytes 0x00, 0x80 give -32768, which becomes -1.0.
          buffer[c][i] = static_cast<int16_t>(pcm[o] | (pcm[o + 1] << 8)) / 32768.0f;
        }
      }
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    // Each ready block is analysed, passed through the bitrate manager, and its packets are
    // streamed into pages as they fill.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        flush(false);
      }
    }
    if (n == 0) break;
  }
  // Forces out the last partial page so no audio stays in the stream state.
  flush(true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Read cursor over the encoded bytes, advanced only by the read callback.
struct Memory {
  const std::vector<uint8_t>* data;
  size_t at = 0;
};

double DecoderSeconds(const std::vector<uint8_t>& ogg, uint64_t* bytes) {
  Memory m{&ogg};
  ov_callbacks io{};
  // Copies the smaller of the request and what remains; e.g. a request for 4096 bytes with 1000
  // left returns 1000, and 0 once the data is exhausted, which vorbisfile takes as end of file.
  // With no seek callback the stream is opened as unseekable.
  io.read_func = [](void* p, size_t size, size_t n, void* source) -> size_t {
    auto* s = static_cast<Memory*>(source);
    const size_t want = std::min(size * n, s->data->size() - s->at);
    std::memcpy(p, s->data->data() + s->at, want);
    s->at += want;
    // A zero item size returns 0 instead of dividing by zero.
    return size ? want / size : 0;
  };
  OggVorbis_File vf;
  // The timed span includes ov_open_callbacks, which parses the headers.
  const auto start = std::chrono::steady_clock::now();
  ov_open_callbacks(&m, &vf, nullptr, 0, io);
  char pcm[4608];
  int section = 0;
  *bytes = 0;
  long n = 0;
  // Requests little-endian, 16-bit, signed output, the same layout as the engine's PCM. The loop
  // ends on 0 (end of stream) or a negative error.
  while ((n = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &section)) > 0)
    *bytes += static_cast<uint64_t>(n);
  ov_clear(&vf);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EngineChain(benchmark::State& state) {
  test::TestRegistry registry;
  uint64_t packets = 0;
  double total = 0;
  for (auto _ : state) {
    // The registry is shared across runs; `packets` keeps the last run's count.
    const double s = EngineSeconds(registry, kSeconds, &packets);
    state.SetIterationTime(s);
    total += s;
  }
  // e.g. 766 packets over 5 iterations totalling 2 s gives 1915 packets per second, and
  // audio_s_per_s would be 20 × 5 / 2 = 50.
  state.counters["packets_per_s"] =
      benchmark::Counter(static_cast<double>(packets) * state.iterations() / total);
  state.counters["audio_s_per_s"] = benchmark::Counter(kSeconds * state.iterations() / total);
}
BENCHMARK(BM_EngineChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_VorbisDecoder(benchmark::State& state) {
  const std::vector<uint8_t> ogg = EncodeVorbis(kSeconds);
  uint64_t bytes = 0;
  double total = 0;
  for (auto _ : state) {
    const double s = DecoderSeconds(ogg, &bytes);
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(
      static_cast<double>(bytes) / (kRate * kChannels * 2) * state.iterations() / total);
}
BENCHMARK(BM_VorbisDecoder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Both on the same audio, alternately: the engine's time as a share of the decoder's.
void BM_EngineShareOfDecoder(benchmark::State& state) {
  test::TestRegistry registry;
  const std::vector<uint8_t> ogg = EncodeVorbis(kSeconds);
  double engine = 0;
  double decoder = 0;
  for (auto _ : state) {
    uint64_t packets = 0;
    uint64_t bytes = 0;
    engine += EngineSeconds(registry, kSeconds, &packets);
    decoder += DecoderSeconds(ogg, &bytes);
    state.SetIterationTime(engine + decoder);
  }
  // e.g. 0.4 s of engine time against 2 s of decoding gives 0.2, the engine costing a fifth of the
  // decoder.
  state.counters["engine_share"] = benchmark::Counter(engine / decoder);
}
BENCHMARK(BM_EngineShareOfDecoder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vk2
