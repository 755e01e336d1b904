// A list that another thread fills in batches, as a restore or a load does: each time a reader
// asks for the list's lock while not holding it already, one batch is added at the top first
// (the batch it waits for). A read made of several holds lets several batches in, and what it
// reads (an item, the count, an index) no longer belongs to one list.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/fake_playlist.h"

namespace vk2::test {

class ListFilledInBatches final : public FakePlaylist {
 public:
  static constexpr uint32_t kBatch = 5;
  int batchesLetIn = 0;
  bool armed = false;

  int32_t Lock(uint32_t* token) override {
    LetBatchIn();
    return FakePlaylist::Lock(token);
  }
  int32_t GetCount() override {
    LetBatchIn();
    return FakePlaylist::GetCount();
  }
  int32_t GetUIDIndex(uint32_t id) override {
    LetBatchIn();
    return FakePlaylist::GetUIDIndex(id);
  }
  int32_t GetUIDInfo(uint32_t id, ItemInfo* record) override {
    LetBatchIn();
    return FakePlaylist::GetUIDInfo(id, record);
  }

 private:
  void LetBatchIn() {
    // A look at the list made under a hold (or by the batch itself) is no new hold.
    if (!armed || adding_ || LockDepth() > 0) return;
    adding_ = true;
    std::vector<ItemInfo> records(kBatch);
    for (ItemInfo& record : records)
      record.SetUrl(TString(u"file:///batch.wav"));
    AddItems(records.data(), kBatch, kPlaylistTop, nullptr);
    adding_ = false;
    ++batchesLetIn;
  }
  bool adding_ = false;
};

}  // namespace vk2::test
