// A media system that scans from a table instead of opening files: per URL, what preparing a
// scan answers and what it fills in. The table and the record of calls are shared by every media
// system made from one FakeScanWorld, so a test sees what a scan thread's media system did.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "component/object/com_object.h"
#include "core/playlist/idle_scan.h"
#include "foundation/util/result.h"
#include "interfaces/core/item_info.h"
#include "interfaces/core/media_system.h"

namespace vk2::test {

// A prepare result outside the library's codes; a test's isTooCostly hook can match it so the scan
// marks the item inadvisable instead of unreadable.
inline constexpr int32_t kTooCostlyCode = -300;

// Tests fill this positionally, so member order matters: {0, kErrBadData} means prepare succeeds
// and fill fails. A URL missing from the table gets {kErrCannotOpen}, so prepare fails and the
// rest stay zero.
struct ScanOutcome {
  int32_t prepare = 0;  // PrepareScan's result
  int32_t fill = 0;     // FillItemInfo's result
  float seconds = 0;
  // When true, the duration is filled as kDurationEstimate and the scan as kScanBasic; when false,
  // as kDurationVerified and kScanComplete.
  bool estimate = false;
  // Null leaves the title (and, below, the album token) untouched; otherwise the pointer must
  // outlive every scan that reads it.
  const char16_t* title = nullptr;
  const char16_t* album = nullptr;
};

// Shared through a shared_ptr by every system one maker builds. The mutex guards all of its
// fields, but a test reading the counters directly goes without it.
struct FakeScanWorld {
  std::mutex mutex;
  std::map<std::u16string, ScanOutcome> outcomes;
  // (URL, full flag) of each PrepareScan, in order.
  std::vector<std::pair<std::u16string, int32_t>> prepared;
  // alive is constructions minus destructions, made is constructions only; after shutdown tests
  // expect alive to be 0.
  int alive = 0;
  int made = 0;
  // Runs inside PrepareScan, on the scan thread, with no lock of the world held.
  std::function<void(const ItemInfo&)> duringPrepare;

  // Replaces any outcome already set for the URL.
  void Set(const std::u16string& url, ScanOutcome outcome) {
    std::lock_guard lock(mutex);
    outcomes[url] = outcome;
  }
  size_t PreparedCount() {
    std::lock_guard lock(mutex);
    return prepared.size();
  }
};

class FakeMediaSystem final : public ComObject<FakeMediaSystem, SilentFace<MMediaSystem>> {
 public:
  explicit FakeMediaSystem(std::shared_ptr<FakeScanWorld> world) : world_(std::move(world)) {
    std::lock_guard lock(world_->mutex);
    ++world_->alive;
    ++world_->made;
  }

  // Copies the hook and the outcome under the lock, then runs the hook after the lock is released,
  // so the hook may edit the playlist or call Set without deadlocking. Remembering the item id
  // lets FillItemInfo refuse any other item.
  int32_t PrepareScan(const ItemInfo* item, int32_t full, int32_t costLimit) override {
    EXPECT_EQ(costLimit, 767);
    std::function<void(const ItemInfo&)> hook;
    {
      std::lock_guard lock(world_->mutex);
      world_->prepared.emplace_back(std::u16string(item->url.view()), full);
      hook = world_->duringPrepare;
      auto it = world_->outcomes.find(std::u16string(item->url.view()));
      outcome_ = it != world_->outcomes.end() ? it->second : ScanOutcome{kErrCannotOpen};
      scanning_ = item->id;
    }
    if (hook) hook(*item);
    return outcome_.prepare;
  }
  // A different id, or any id after DiscardScanChains reset scanning_ to 0, fails. A negative fill
  // returns before any member is written, so the item keeps what it had.
  int32_t FillItemInfo(ItemInfo* item) override {
    if (item->id != scanning_) return kErrFailed;
    if (outcome_.fill < 0) return outcome_.fill;
    item->SetDuration(outcome_.seconds, outcome_.estimate ? kDurationEstimate : kDurationVerified);
    if (outcome_.title) item->SetTitle(outcome_.title);
    if (outcome_.album) {
      item->tokens.Append({u"album", outcome_.album});
      item->Set(kTokensPresent);
    }
    item->SetScan(outcome_.estimate ? kScanBasic : kScanComplete);
    item->Set(kScanPresent);
    return 0;
  }
  // Forgets the prepared item, so a FillItemInfo without a new PrepareScan fails.
  int32_t DiscardScanChains() override {
    scanning_ = 0;
    return 0;
  }

  // The playback and settings members below are not used by the scan; most refuse, while a few
  // answer 0 or kErrNotFound.
  int32_t GetFileExtensionText(TString*) override { return kErrNotSupported; }
  int32_t GetFileExtensions(MediaTypeList*) override { return kErrNotSupported; }
  int32_t SetOwner(MediaSystemOwner*) override { return kErrNotSupported; }
  int32_t GetTransition(int32_t*, double*) override { return kErrNotSupported; }
  int32_t SetTransition(int32_t, double) override { return kErrNotSupported; }
  int32_t Play() override { return kErrNotSupported; }
  int32_t Stop() override { return kErrNotSupported; }
  int32_t Pause() override { return kErrNotSupported; }
  int32_t SwitchToNewChain(uint32_t) override { return kErrNotSupported; }
  int32_t SeekStream(double, uint32_t) override { return kErrNotSupported; }
  int32_t GetState() override { return 0; }
  int32_t SetVolume(double) override { return kErrNotSupported; }
  int32_t SetBalance(double) override { return kErrNotSupported; }
  int32_t GetPlayInfo(MediaPlayInfo*) override { return kErrNotSupported; }
  int32_t GetString(const char16_t*, TString*) override { return kErrNotSupported; }
  int32_t GetInteger(const char16_t*, int32_t*) override { return kErrNotSupported; }
  int32_t GetNumber(const char16_t*, double*) override { return kErrNotSupported; }
  int32_t Describe(PropertyDescriptionList*) override { return kErrNotSupported; }
  int32_t SetString(const char16_t*, const char16_t*) override { return kErrNotSupported; }
  int32_t SetInteger(const char16_t*, int32_t) override { return kErrNotSupported; }
  int32_t SetNumber(const char16_t*, double) override { return kErrNotSupported; }
  int32_t LoadSettings(MPreferenceStore*) override { return kErrNotSupported; }
  int32_t SaveSettings(MPreferenceStore*) override { return kErrNotSupported; }
  int32_t SendFilterMessage(const char16_t*, uint32_t) override { return kErrNotSupported; }
  int32_t GetCurrentChain(MMediaChain**, uint32_t*) override { return kErrNotFound; }
  int32_t HoldPosition(double) override { return 0; }
  int32_t BuildChain(const ItemInfo*, uint32_t, MMediaChain**, int32_t, int32_t) override {
    return kErrNotSupported;
  }
  int32_t ReleasePosition() override { return 0; }
  int32_t RecheckSuccessors() override { return 0; }

 private:
  // Lowers alive under the world's lock, so a test can see that every system made was released.
  ~FakeMediaSystem() override {
    std::lock_guard lock(world_->mutex);
    --world_->alive;
  }

  std::shared_ptr<FakeScanWorld> world_;
  // Per-instance state, kept outside the world's lock: the outcome chosen by the last PrepareScan
  // and the id it was for.
  ScanOutcome outcome_;
  uint32_t scanning_ = 0;
};

inline MediaSystemMaker FakeMediaSystems(const std::shared_ptr<FakeScanWorld>& world) {
  // The closure holds the shared_ptr by value, so the world outlives the maker. Each call builds a
  // fresh system and adds one to made.
  return [world] { return RefPtr<MMediaSystem>(new FakeMediaSystem(world)); };
}

}  // namespace vk2::test
