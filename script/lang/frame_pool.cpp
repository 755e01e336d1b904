#include "script/lang/frame_pool.h"

#include <utility>
#include <vector>

namespace vk2 {
namespace {

// Deep recursion needs one frame per level; beyond this many the rest go back to the allocator.
constexpr size_t kKeep = 64;

struct FramePool {
  ~FramePool() { frames.clear(); }
  std::vector<RefPtr<ScriptObject>> frames;
};

thread_local FramePool tPool;

}  // namespace

RefPtr<ScriptObject> TakeCallFrame(MScriptObject* base) {
  RefPtr<ScriptObject> frame;
  if (!tPool.frames.empty()) {
    frame = std::move(tPool.frames.back());
    tPool.frames.pop_back();
  } else {
    frame = ScriptObject::Make();
  }
  frame->SetBaseOfNewObject(base);
  return frame;
}

void ReturnCallFrame(RefPtr<ScriptObject> frame) {
  if (!frame || tPool.frames.size() >= kKeep || !frame->ResetForReuse()) return;
  tPool.frames.push_back(std::move(frame));
}

void ReleaseThreadCallFrames() {
  std::vector<RefPtr<ScriptObject>> frames;
  frames.swap(tPool.frames);
}

}  // namespace vk2
