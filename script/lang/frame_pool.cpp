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

// The newest kept object, or null when none is kept.
template <class T>
RefPtr<T> TakeFrom(std::vector<RefPtr<T>>& kept) {
  if (kept.empty()) return nullptr;
  RefPtr<T> object = std::move(kept.back());
  kept.pop_back();
  return object;
}

template <class T>
void KeepIn(std::vector<RefPtr<T>>& kept, size_t limit, RefPtr<T> object) {
  if (kept.size() < limit) kept.push_back(std::move(object));
}

}  // namespace

RefPtr<ScriptObject> TakeCallFrame(MScriptObject* base) {
  RefPtr<ScriptObject> frame = TakeFrom(tPool.frames);
  if (!frame) frame = ScriptObject::Make();
  frame->SetBaseOfNewObject(base);
  return frame;
}

void ReturnCallFrame(RefPtr<ScriptObject> frame) {
  // A frame beyond the kept number is not worth resetting.
  if (!frame || tPool.frames.size() >= kKeep || !frame->ResetForReuse()) return;
  tPool.frames.push_back(std::move(frame));
}

RefPtr<ScriptDataObject> TakeSpareValue() {
  return TakeFrom(tPool.values);
}

void KeepSpareValue(RefPtr<ScriptDataObject> value) {
  KeepIn(tPool.values, kKeepValues, std::move(value));
}

RefPtr<ScriptDataObject> TakeSpareParams() {
  return TakeFrom(tPool.params);
}

void KeepSpareParams(RefPtr<ScriptDataObject> params) {
  KeepIn(tPool.params, kKeepParams, std::move(params));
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
