// The chain module the media core puts before every playback endpoint: it passes each packet
// on unchanged and, while the chain is cued or playing, copies the audio into the history,
// keeping about a second plus the output buffer.
#pragma once

#include <cstdint>

#include "audio/common/framed_module.h"
#include "component/module/media_error_table.h"
#include "component/object/com_object.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/ids.h"
#include "interfaces/visual/visual_endpoint.h"
#include "interfaces/visual/visual_host.h"
#include "platform/critical_section.h"
#include "visual/pcm_to_int8.h"

namespace vk2 {

// How often the tap trims the history, in seconds of audio.
inline constexpr int64_t kTrimsPerSecond = 4;

class AudioTap final
    : public FramedModule<AudioTap,
                          Face<MVisualEndpoint, kIID_MVisualEndpoint, kIID_MAudioModule>> {
 public:
  // `owner` keeps the history's owner (the handler) alive as long as the tap.
  static RefPtr<AudioTap> Make(RefPtr<MVisualAudioHistory> history, RefPtr<MUnknown> owner);

  MVisualEndpoint* SetKey(uint32_t key) override;
  int32_t Prepare(int32_t mode) override;

 private:
  AudioTap(RefPtr<MVisualAudioHistory> history, RefPtr<MUnknown> owner);
  ~AudioTap() override;

  int32_t PullPacket(AudioModuleOutput* upstream, AudioPacket** slot) override;
  void StateChanged(int32_t from, int32_t to) override;
  // Copies a packet pulled while cued or playing into the history.
  int32_t Store(AudioPacket* packet);
  // The chain's "throughbytes" and "buffersize" (false: the chain or either count is missing).
  bool ReadChainCounts(int32_t* through, int32_t* buffer);

  MediaErrorRegistration errors_;
  RefPtr<MUnknown> owner_;
  RefPtr<MVisualAudioHistory> history_;
  CriticalSection lock_;  // everything below
  uint32_t key_ = 0;
  bool haveKey_ = false;
  bool haveFormat_ = false;
  HistoryFormat format_;
  bool formatSigned_ = false;
  int64_t stored_ = 0;    // bytes handed to the history: its position for the next packet
  int64_t nextTrim_ = 0;  // where `stored_` next asks the chain's counts and trims
};

}  // namespace vk2
