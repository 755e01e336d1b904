/*
 * Builds a wrapper over an aggregated part, passes element notifications to the part while logging
 * them, and releases the part before the wrapper goes. Make must run first, because it fills
 * inner_ and part_, which Notify, QueryMore and BeforeDestroy depend on. part_ is only valid while
 * inner_ keeps the part alive, so the two are cleared together.
 */
#include "tests/oru/gui/controls/recording_wrapper.h"

#include <algorithm>

#include "interfaces/gui/controls.h"
#include "interfaces/ids.h"

namespace vk2::brint::test {

RefPtr<RecordingWrapper> RecordingWrapper::Make(PartFactory factory) {
  // The wrapper is passed as the outer unknown, so calls the part makes outward land on the
  // wrapper.
  RefPtr<RecordingWrapper> wrapper(new RecordingWrapper);
  void* inner = nullptr;
  // Aggregated: the factory hands out the part's inner unknown.
  EXPECT_EQ(factory(wrapper.Get(), kIID_MWindowElement, &inner), 0);
  wrapper->inner_ = static_cast<MUnknown*>(inner);
  void* element = nullptr;
  wrapper->inner_->QueryInterface(kIID_MWindowElement, &element, 0, 0);
  wrapper->part_ = static_cast<MWindowElement*>(element);
  return wrapper;
}

void RecordingWrapper::BeforeDestroy() {
  // Both pointers are cleared after the release, so a later QueryMore finds no inner and answers
  // nullptr.
  if (inner_) inner_->Release();
  inner_ = nullptr;
  part_ = nullptr;
}

MUnknown* RecordingWrapper::QueryMore(const Guid& iid) {
  // The edit box is answered by the wrapper only while caretIndexAt is set, so CaretIndexAt
  // reaches the test's callback. Otherwise the part's own edit box is handed out.
  if (iid == kIID_MEditBox && caretIndexAt) return Identity();
  if (!inner_) return nullptr;
  void* found = nullptr;
  inner_->QueryInterface(iid, &found, 0, 0);
  return static_cast<MUnknown*>(found);
}

int32_t RecordingWrapper::Notify(uint32_t code, uintptr_t argument) {
  // For the position query the argument points to an int32_t. The note keeps the value before any
  // change: a position of 40 is recorded as 40 even when forcedPosition is 7.
  notes.emplace_back(code, code == kNotifyQueryPosChange && argument
                               ? static_cast<uintptr_t>(*reinterpret_cast<int32_t*>(argument))
                               : argument);
  // The part sees the notification first, so forcedPosition overrides whatever position the part
  // set.
  part_->Notify(code, argument);
  if (code == kNotifyQueryPosChange) {
    if (forcedPosition >= 0 && argument) *reinterpret_cast<int32_t*>(argument) = forcedPosition;
    // The answer is 1 when allowMoves is true and 0 when it is false; every other code answers 0.
    return allowMoves ? 1 : 0;
  }
  return 0;
}

// Counts notes by code alone, whatever their argument; the count is 0 when nothing was recorded.
int32_t RecordingWrapper::Count(uint32_t code) const {
  return static_cast<int32_t>(std::count_if(
      notes.begin(), notes.end(), [code](const auto& note) { return note.first == code; }));
}

}  // namespace vk2::brint::test
