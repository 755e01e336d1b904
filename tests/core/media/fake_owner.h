// A media system owner for tests: a list of items with a current one, what it was told (stream
// ids heard, errors, flushes) and waits for what it expects to be told.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/text/tstring.h"
#include "foundation/util/result.h"
#include "interfaces/core/item_info.h"
#include "interfaces/core/media_system.h"
#include "tests/support/event_record.h"

namespace vk2::test {

class FakeOwner final : public MediaSystemOwner {
 public:
  // What Advance answers past the last item (the player's "no more songs to play").
  static constexpr int32_t kNoMoreItems = -301;

  // Items get ids 1, 2, 3, ... in order.
  void SetItems(const std::vector<std::u16string>& urls) {
    std::lock_guard lock(mutex_);
    items_.clear();
    for (size_t i = 0; i < urls.size(); ++i) {
      ItemInfo item;
      item.id = static_cast<uint32_t>(i + 1);
      item.Set(kIdPresent);
      item.SetUrl(TString(urls[i].c_str()));
      items_.push_back(item);
    }
    current_ = 0;
  }

  int32_t GetCurrentItem(ItemInfo* item) override {
    std::lock_guard lock(mutex_);
    if (current_ >= items_.size()) return kErrNotFound;
    *item = items_[current_];
    return kOk;
  }
  int32_t Advance() override {
    std::lock_guard lock(mutex_);
    ++advances_;
    if (current_ + 1 >= items_.size()) return kNoMoreItems;
    ++current_;
    currents_.Add(items_[current_].id);
    return kOk;
  }
  int32_t GetNextItem(ItemInfo* item) override {
    std::lock_guard lock(mutex_);
    ++nextAsks_;
    if (current_ + 1 >= items_.size()) return kNoMoreItems;
    *item = items_[current_ + 1];
    return kOk;
  }
  int32_t GetItemAfter(uint32_t itemId, ItemInfo* item) override {
    std::lock_guard lock(mutex_);
    ++nextAsks_;
    for (size_t i = 0; i + 1 < items_.size(); ++i) {
      if (items_[i].id != itemId) continue;
      *item = items_[i + 1];
      return kOk;
    }
    return kNoMoreItems;
  }
  int32_t SelectItem(uint32_t itemId) override {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].id == itemId) {
        if (i != current_) currents_.Add(itemId);
        current_ = i;
        return kOk;
      }
    }
    return kErrNotFound;
  }
  int32_t OnStreamIdChanged(uint32_t itemId) override {
    {
      std::lock_guard lock(mutex_);
      // An item told as heard while another one is current: what the owner shows disagrees
      // with what plays.
      if (itemId != 0 && (current_ >= items_.size() || items_[current_].id != itemId)) {
        toldNotCurrent_.push_back(itemId);
      }
    }
    streams_.Add(itemId);
    return kOk;
  }
  // Takes an item out of the list (as a user removing it): it is neither next nor selectable.
  void Remove(uint32_t itemId) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].id != itemId) continue;
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < current_) --current_;
      return;
    }
  }
  // The stream ids told while the owner's current item was another one.
  std::vector<uint32_t> ToldNotCurrent() {
    std::lock_guard lock(mutex_);
    return toldNotCurrent_;
  }
  int32_t OnError(const char16_t* text) override {
    errors_.Add(Utf8(TString(text)));
    return kOk;
  }
  int32_t OnConnecting(const char16_t* url) override {
    connecting_.Add(Utf8(TString(url)));
    return kOk;
  }
  int32_t OnFlushed() override {
    std::lock_guard lock(mutex_);
    ++flushes_;
    return kOk;
  }

  // Back to the first item, the stream ids heard so far forgotten (a test that plays its items
  // again).
  void Rewind() {
    streams_.Clear();
    currents_.Clear();
    std::lock_guard lock(mutex_);
    current_ = 0;
  }
  // Stream ids heard, in order, with repeats of the same id (reported more than once) folded.
  std::vector<uint32_t> Streams() {
    std::vector<uint32_t> folded;
    for (uint32_t id : streams_.All()) {
      if (folded.empty() || folded.back() != id) folded.push_back(id);
    }
    return folded;
  }
  // Each item the owner's current one became, in order (not the first, current from the start).
  std::vector<uint32_t> Currents() { return currents_.All(); }
  std::vector<std::string> Connecting() { return connecting_.All(); }
  std::vector<std::string> Errors() { return errors_.All(); }
  int Advances() {
    std::lock_guard lock(mutex_);
    return advances_;
  }
  // How often the item after the current one, or after another, was asked for.
  int NextAsks() {
    std::lock_guard lock(mutex_);
    return nextAsks_;
  }
  uint32_t CurrentId() {
    std::lock_guard lock(mutex_);
    return current_ < items_.size() ? items_[current_].id : 0;
  }
  // Waits (real time, bounded) until the owner was told that `itemId` is heard.
  bool WaitForStream(uint32_t itemId, uint32_t timeoutMs = 20000) {
    return streams_.WaitFor(
        [itemId](const std::vector<uint32_t>& ids) {
          return std::find(ids.begin(), ids.end(), itemId) != ids.end();
        },
        std::chrono::milliseconds(timeoutMs));
  }
  bool WaitForError(uint32_t timeoutMs = 20000) {
    return errors_.WaitForSize(1, std::chrono::milliseconds(timeoutMs));
  }

 private:
  std::mutex mutex_;  // the items, the current one and the counts
  std::vector<ItemInfo> items_;
  size_t current_ = 0;
  int advances_ = 0;
  int nextAsks_ = 0;
  int flushes_ = 0;
  std::vector<uint32_t> toldNotCurrent_;
  EventRecord<uint32_t> streams_;
  EventRecord<uint32_t> currents_;
  EventRecord<std::string> errors_;
  EventRecord<std::string> connecting_;
};

}  // namespace vk2::test
