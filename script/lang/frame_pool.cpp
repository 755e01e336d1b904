#include "script/lang/frame_pool.h"

#include <utility>
#include <vector>

namespace vk2 {
namespace {

// Deep recursion needs one frame per level; beyond this many the rest go back to the allocator.
constexpr size_t kKeep = 64;

// Values are kept only a few at a time: a call holds its argument list and an argument or two.
constexpr size_t kKeepValues = 16;
constexpr size_t kKeepParams = 8;

struct FramePool {
  ~FramePool() {
    frames.clear();
    values.clear();
    params.clear();
  }
  std::vector<RefPtr<ScriptObject>> frames;
  std::vector<RefPtr<ScriptDataObject>> values;
  std::vector<RefPtr<ScriptDataObject>> params;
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

RefPtr<ScriptDataObject> TakeSpareValue() {
  if (tPool.values.empty()) return nullptr;
  RefPtr<ScriptDataObject> value = std::move(tPool.values.back());
  tPool.values.pop_back();
  return value;
}

void KeepSpareValue(RefPtr<ScriptDataObject> value) {
  if (tPool.values.size() < kKeepValues) tPool.values.push_back(std::move(value));
}

RefPtr<ScriptDataObject> TakeSpareParams() {
  if (tPool.params.empty()) return nullptr;
  RefPtr<ScriptDataObject> params = std::move(tPool.params.back());
  tPool.params.pop_back();
  return params;
}

void KeepSpareParams(RefPtr<ScriptDataObject> params) {
  if (tPool.params.size() < kKeepParams) tPool.params.push_back(std::move(params));
}

void ReleaseThreadCallFrames() {
  std::vector<RefPtr<ScriptObject>> frames;
  frames.swap(tPool.frames);
  std::vector<RefPtr<ScriptDataObject>> values;
  values.swap(tPool.values);
  std::vector<RefPtr<ScriptDataObject>> params;
  params.swap(tPool.params);
}

}  // namespace vk2
