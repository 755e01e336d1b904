// The process-wide store of recently heard audio, one node per chain, indexed by the byte
// position of the incoming stream and trimmed by the tap to about a second plus the output
// buffer. The tap's side is a copy: each node keeps the packets' bytes as they came in a ring,
// and only a reader (a drawing thread, and only while a visual is shown) reduces them to the
// signed 8-bit samples it asks for. Readers take the same locks as the tap, so bytes are never
// overwritten under a reader.
//
// The store stays small however long the player runs: a chain's node goes when its tap goes;
// beyond kMaxChains nodes the one stored into least recently goes; and a node keeps at most
// kMaxSecondsKept of audio, and at most kMaxBytesKept, even when its tap cannot trim it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "component/object/com_object.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/visual/visual_host.h"
#include "visual/pcm_to_int8.h"

namespace vk2 {

class VisualAudioHistory final
    : public ComObject<VisualAudioHistory, SilentFace<MVisualAudioHistory>> {
 public:
  // Chains playing at once are two at most (a crossfade); the rest are finished songs whose
  // taps are still held somewhere.
  static constexpr size_t kMaxChains = 8;
  // Far beyond the second plus the longest output buffer the tap keeps.
  static constexpr uint32_t kMaxSecondsKept = 30;
  // Still seconds of the widest formats (8 channels of 64-bit samples at 192 kHz: 2.7 s).
  static constexpr uint32_t kMaxBytesKept = 32u << 20;

  static RefPtr<VisualAudioHistory> Make();

  void SetFormat(uint32_t key, uint32_t channels, uint32_t rate, uint32_t bits,
                 bool isFloat) override;
  bool GetFormat(uint32_t key, uint32_t* channels, uint32_t* rate, uint32_t* bits,
                 bool* isFloat) override;
  void Append(uint32_t key, const uint8_t* bytes, uint32_t count) override;
  void Trim(uint32_t key, int64_t position) override;
  bool Range(uint32_t key, int64_t* oldest, int64_t* newest) override;
  int32_t Fetch(uint32_t key, int64_t after, int64_t position, uint32_t flags,
                VisualAudioRecord* record) override;
  int32_t Read(uint32_t key, uint32_t channel, int64_t position, uint32_t count,
               int8_t* destination) override;
  void Clear() override;
  void Remove(uint32_t key) override;

 private:
  friend class ComObject<VisualAudioHistory, SilentFace<MVisualAudioHistory>>;
  struct Packet {
    int64_t start = 0;  // byte position of the first frame in the incoming stream
    uint32_t frames = 0;
    HistoryFormat format;  // as the packet came: a later format change leaves it readable

    // The frame holding `position`, which lies within the packet.
    uint32_t FrameAt(int64_t position) const {
      return static_cast<uint32_t>((position - start) / format.BytesPerFrame());
    }
  };
  struct Node {
    uint32_t key = 0;
    HistoryFormat format;
    int64_t total = 0;     // bytes appended so far: where the next packet starts
    uint64_t lastUse = 0;  // the store's tick at the node's last SetFormat or Append
    std::recursive_mutex lock;
    std::vector<Packet> packets;  // rising start positions
    uint64_t frames = 0;          // in `packets`
    // The bytes of position p live at ring[p % ringSize] while p lies within ringSize of
    // `total`; every listed packet's bytes do.
    std::unique_ptr<uint8_t[]> ring;
    size_t ringSize = 0;
    std::vector<uint8_t> scratch;  // a reader's straight copy of ring bytes

    // Frees the packets before index `keep`.
    void DropBefore(size_t keep);

    // The first packet starting at or after `position`.
    size_t FirstAtOrAfter(int64_t position) const;
    // The packet holding `position`, or packets.size().
    size_t Holding(int64_t position) const;

    // Makes room for `count` more bytes beside the listed packets' (false: no memory).
    bool Reserve(size_t count);
    // `count` bytes from `position` on into the ring, wrapping at its end.
    void CopyIn(int64_t position, const uint8_t* bytes, size_t count);
    void CopyOut(int64_t position, size_t count, uint8_t* out) const;
    // `count` samples of one channel of packet `p`, from its frame `first` on.
    void Convert(const Packet& p, uint32_t channel, uint32_t first, uint32_t count, int8_t* out);
  };

  VisualAudioHistory() = default;
  ~VisualAudioHistory() override = default;

  Node* Find(uint32_t key);  // under lock_
  // Under lock_: drops the node stored into least recently, but never `keep`.
  void DropLeastRecent(const Node* keep);

  std::recursive_mutex lock_;  // the node list; taken before a node's lock
  std::unordered_map<uint32_t, std::unique_ptr<Node>> nodes_;
  uint64_t tick_ = 0;
};

}  // namespace vk2
