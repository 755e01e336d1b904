// The tests' playlist: items kept in a vector in list order and in a shuffle order (the list
// reversed until reshuffled), holds that keep a removed item navigable, a counted re-entrant
// lock, listeners told after each change on the changing thread. It also keeps what the
// managers and loaders look at: a diary of the list calls noting those made outside the lock,
// additions it can be told to refuse, its idle-scan settings and its shutdowns (its own as the
// last reference goes included). Calls it does not keep answer kErrNotSupported.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "component/object/com_object.h"
#include "interfaces/core/playlist.h"
#include "interfaces/ids.h"

namespace vk2::test {

class FakePlaylist : public ComObject<FakePlaylist, Face<MPlaylist, kIID_MPlaylist>,
                                      Face<MPlaylistControl, kIID_PlaylistControl>> {
 public:
  // GetCurrentItems fills in ids only, as a real playlist does.
  FakePlaylist() = default;

  // Items "file:///N.wav" (N their id) with the given durations (< 0: no duration).
  std::vector<uint32_t> AddFiles(const std::vector<double>& durations);
  std::vector<uint32_t> AddFiles(uint32_t count) {
    return AddFiles(std::vector<double>(count, -1.0));
  }
  // Items whose title and URL are these titles.
  std::vector<uint32_t> AddTitles(std::initializer_list<const char*> titles);

  std::vector<uint32_t> Ids();
  std::vector<std::string> Urls();
  // "add N", "remove all", "list", "info", each with " unlocked" when made outside a Lock.
  std::vector<std::string> Diary();
  void ClearDiary();
  // The next `count` additions fail with kErrRefused.
  void RefuseAdds(int count);
  int Reshuffles();
  int HoldCount(uint32_t id);
  int TotalHolds();
  int LockDepth();
  size_t ListenerCount();
  int Shutdowns();
  // Each shutdown appends the name to `log`, which outlives the playlist.
  void LogShutdownsTo(std::vector<std::string>* log);
  // How often SetIdleScan was called, and its last mode.
  int IdleScanSettings();
  IdleScanMode IdleMode();
  // Runs `change` once, outside the list's lock, after the next GetNextUID has worked out its
  // answer and before the caller gets it: what another thread does in between.
  void AfterNextAnswer(std::function<void()> change);
  // While set, changes tell no listener: what a listener hears late, after other threads have
  // acted on the changed list.
  void HoldBackNotices(bool holdBack);

  int32_t Shutdown() override;
  int32_t GetName(TString* name) override;
  int32_t SetName(const TString& name) override;
  int32_t AddItems(const ItemInfo* records, uint32_t count, uint32_t afterId,
                   TArray<uint32_t>* outIds) override;
  int32_t RemoveItems(const uint32_t* ids, uint32_t count) override;
  int32_t RemoveAll() override;
  int32_t HoldItems(const uint32_t* ids, uint32_t count) override;
  int32_t ReleaseItems(const uint32_t* ids, uint32_t count) override;
  int32_t GetFirstUID(uint32_t* id, uint8_t shuffle) override;
  int32_t GetNextUID(uint32_t id, uint32_t* next, uint8_t shuffle) override;
  int32_t GetPrevUID(uint32_t id, uint32_t* prev, uint8_t shuffle) override;
  int32_t Reshuffle() override;
  int32_t Lock(uint32_t* token) override;
  int32_t Unlock(uint32_t token) override;
  int32_t UpdateLock(uint32_t) override { return kOk; }
  uint32_t GetCurrentVersion() override { return 1; }
  int32_t GetCurrentItems(TArray<ItemInfo>* out, uint32_t* revision) override;
  int32_t GetCount() override;
  int32_t GetUIDIndex(uint32_t id) override;
  int32_t GetUIDAtIndex(int32_t index, uint32_t* id) override;
  int32_t GetTotalPlayTime(double* seconds, uint32_t* type) override;
  int32_t SetItemInfo(uint32_t id, const ItemInfo& record) override;
  int32_t GetItemsInfo(ItemInfo* records, uint32_t count) override;
  int32_t GetUIDInfo(uint32_t id, ItemInfo* record) override;
  int32_t CopyFrom(MPlaylist* source, uint8_t append) override;
  int32_t AddRemoveListener(MPlaylistListener* listener, uint8_t add,
                            uint8_t wantsDetails) override;
  int32_t SetIdleScan(IdleScanMode mode, uint8_t start) override;
  // Idle scans are taken and do nothing.
  int32_t StartIdleScan() override { return kOk; }
  int32_t StopIdleScan() override { return kOk; }
  uint8_t CurrentlyIdleScanning() override { return 0; }

  int32_t TotalPlayTimeUntil(double* seconds, uint32_t* type, uint32_t stopId) override;

  int32_t MoveItem(uint32_t, uint32_t) override { return kErrNotSupported; }
  int32_t MoveItems(const uint32_t*, uint32_t, uint32_t) override { return kErrNotSupported; }
  int32_t Sort(PlaylistSortKey, uint8_t, const TString&) override { return kErrNotSupported; }
  int32_t RandomizeList() override { return kErrNotSupported; }
  int32_t Reverse() override { return kErrNotSupported; }
  int32_t GetCurrentList(TArray<uint32_t>*, uint32_t*) override { return kErrNotSupported; }
  int32_t GetChangeList(TArray<uint32_t>*, uint8_t*, uint32_t, uint32_t*) override {
    return kErrNotSupported;
  }
  int32_t GetUIDForURL(const TString&, uint32_t*) override { return kErrNotSupported; }
  int32_t GetSongAtTime(double, uint8_t, uint32_t*) override { return kErrNotSupported; }
  int32_t SetItemsInfo(const ItemInfo*, uint32_t) override { return kErrNotSupported; }
  int32_t GetTokenList(TArray<PlaylistTokenCount>*) override { return kErrNotSupported; }

 protected:
  ~FakePlaylist() override = default;
  // Like a real playlist, one that nobody shut down shuts itself down as its last reference goes.
  void BeforeDestroy() override;

 private:
  struct Removed {
    ItemInfo item;
    uint32_t next = 0;
    uint32_t prev = 0;
  };
  int FindLocked(uint32_t id) const;
  int HoldCountLocked(uint32_t id) const;
  // Inserts `item` at position `at` under a new id and returns the id.
  uint32_t InsertLocked(ItemInfo item, size_t at);
  // The next (`forward`) or previous id in the order, as GetNextUID and GetPrevUID answer.
  int32_t StepLocked(uint32_t id, uint32_t* to, uint8_t shuffle, bool forward);
  std::vector<uint32_t> OrderLocked(bool shuffle) const;
  void NoteLocked(std::string what);
  void Notify();

  std::recursive_mutex mutex_;
  std::vector<ItemInfo> items_;
  std::vector<uint32_t> shuffle_;
  std::vector<std::pair<uint32_t, int>> holds_;
  std::vector<Removed> removed_;
  std::vector<MPlaylistListener*> listeners_;
  std::vector<std::string> diary_;
  uint32_t nextId_ = 1;
  int reshuffles_ = 0;
  int lockDepth_ = 0;
  int refuseAdds_ = 0;
  bool holdBackNotices_ = false;
  int shutdowns_ = 0;
  std::vector<std::string>* shutdownLog_ = nullptr;
  TString name_;
  int idleScanSettings_ = 0;
  IdleScanMode idleMode_ = IdleScanMode::kQuick;
  std::function<void()> afterNextAnswer_;
};

}  // namespace vk2::test
