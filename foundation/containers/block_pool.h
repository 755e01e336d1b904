// Lockable block pools: fixed-size records handed out from blocks of many records, so that
// hash entries and script data items never come from the heap one by one.
//
// A block is one allocation holding a small header and kRecordsPerBlock slots; each slot keeps a
// pointer back to its block. Free records sit on a free list; a block whose last record comes
// back is kept as the spare, and only when a second block empties is the older spare freed.
// That damps the allocate/free cycle at a block boundary while keeping at most one empty block.
//
// Alloc and Free take the pool's recursive lock, so one pool can serve many owners on many
// threads. Records are constructed by Alloc and destroyed by Free (outside the lock).
//
// The free list keeps room for every record of every block, so Free never allocates: a new block
// grows it by `kFreeListStep` entries at a time (by default the lists' common step), the block
// list grows by `kListGrowth` when full.
//
// A freed block's records leave the free list lazily: the block is set aside as retired, its
// entries are skipped when they come up, and the list is compacted (the others kept in order) once
// retired entries make up half of it. Dropping them at once cost a pass over the whole free list
// per freed block, so returning a million records one after another took time quadratic in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include "foundation/containers/tarray.h"

namespace vk2 {

template <class Record, uint32_t kRecordsPerBlock, uint32_t kListGrowth,
          uint32_t kFreeListStep = kListGrowth>
class BlockPool {
  static_assert(kRecordsPerBlock > 0 && kListGrowth > 0 && kFreeListStep > 0);

 public:
  BlockPool() : freeList_(kFreeListStep), blocks_(kListGrowth) {}
  // Frees every block. Records still in use are not destroyed: their owners must have freed them.
  ~BlockPool() {
    for (Block* block : blocks_)
      delete block;
    for (Block* block : retired_)
      delete block;
  }
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // A record constructed from `args`, or null when memory runs out.
  template <class... Args>
  Record* Alloc(Args&&... args) {
    Slot* slot = TakeSlot();
    if (!slot) return nullptr;
    try {
      return new (slot->storage) Record(std::forward<Args>(args)...);
    } catch (...) {
      ReturnSlot(slot);
      throw;
    }
  }

  // Destroys a record from this pool and takes it back; null is ignored.
  void Free(Record* record) {
    if (!record) return;
    record->~Record();
    ReturnSlot(SlotOf(record));
  }

  // Frees the spare block, if any.
  void ReleaseSpareBlock() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (spare_) FreeBlock(spare_);
    spare_ = nullptr;
  }

  // The blocks held, the spare included (for diagnostics and tests).
  uint32_t BlockCount() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return blocks_.Count();
  }
  // Room in the free list (for diagnostics and tests).
  uint32_t FreeListCapacity() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return freeList_.Capacity();
  }

 private:
  struct Block;
  struct Slot {
    Block* block;
    alignas(Record) unsigned char storage[sizeof(Record)];
  };
  struct Block {
    uint32_t inUse;
    uint32_t index;  // position in blocks_
    BlockPool* owner;
    bool retired;  // freed: its entries on the free list are to be skipped
    Slot slots[kRecordsPerBlock];
  };

  static Slot* SlotOf(Record* record) {
    return reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(record) -
                                   offsetof(Slot, storage));
  }

  Slot* TakeSlot() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (!freeList_.IsEmpty() && freeList_.Last()->block->retired) {
      freeList_.RemoveLast();
      if (--retiredEntries_ == 0) DeleteRetired();
    }
    if (freeList_.IsEmpty() && !AddBlock()) return nullptr;
    Slot* slot = freeList_.Last();
    freeList_.RemoveLast();
    if (slot->block->inUse++ == 0 && slot->block == spare_) spare_ = nullptr;
    return slot;
  }

  void ReturnSlot(Slot* slot) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Block* block = slot->block;
    if (--block->inUse == 0) {
      if (spare_) FreeBlock(spare_);
      spare_ = block;
    }
    // AddBlock keeps room for every record, so this never allocates.
    freeList_.Append(slot);
  }

  bool AddBlock() {
    // The free list keeps room for every record of every block, so Free can never fail.
    const uint32_t records = (blocks_.Count() + 1) * kRecordsPerBlock;
    if (records > freeList_.Capacity()) {
      const uint32_t missing = records - freeList_.Capacity();
      const uint32_t steps = (missing + kFreeListStep - 1) / kFreeListStep;
      if (!freeList_.GrowBy(steps * kFreeListStep)) return false;
    }
    if (blocks_.Count() == blocks_.Capacity() && !blocks_.GrowBy(kListGrowth)) return false;
    Block* block = new (std::nothrow) Block;
    if (!block) return false;
    block->inUse = 0;
    block->index = blocks_.Count();
    block->owner = this;
    block->retired = false;
    // Lowest address on top of the free list: records are handed out in address order.
    for (uint32_t i = kRecordsPerBlock; i > 0; --i) {
      block->slots[i - 1].block = block;
      freeList_.Append(&block->slots[i - 1]);
    }
    blocks_.Append(block);
    return true;
  }

  // Takes an empty block out of the block list; its records leave the free list lazily.
  void FreeBlock(Block* block) {
    blocks_.RemoveAt(block->index);
    for (uint32_t i = block->index; i < blocks_.Count(); ++i)
      blocks_[i]->index = i;
    // Room to remember it is made before it is marked, so a refusal leaves it an ordinary block.
    if (retired_.Count() == retired_.Capacity() && !retired_.GrowBy(kListGrowth)) {
      DropFromFreeList(block);
      delete block;
      return;
    }
    block->retired = true;
    retired_.Append(block);
    retiredEntries_ += kRecordsPerBlock;
    if (2 * retiredEntries_ >= freeList_.Count()) Compact();
  }

  // Drops the retired blocks' entries from the free list, keeping the others in order.
  void Compact() {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < freeList_.Count(); ++i) {
      if (!freeList_[i]->block->retired) freeList_[kept++] = freeList_[i];
    }
    freeList_.Truncate(kept);
    DeleteRetired();
  }

  void DropFromFreeList(Block* block) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < freeList_.Count(); ++i) {
      if (freeList_[i]->block != block) freeList_[kept++] = freeList_[i];
    }
    freeList_.Truncate(kept);
  }

  // Only once no entry of theirs is left on the free list.
  void DeleteRetired() {
    for (Block* block : retired_)
      delete block;
    retired_.Truncate(0);
    retiredEntries_ = 0;
  }

  std::recursive_mutex mutex_;
  Block* spare_ = nullptr;
  TArray<Slot*> freeList_;
  TArray<Block*> blocks_;
  // Freed blocks whose entries may still be on the free list, and how many such entries.
  TArray<Block*> retired_;
  uint32_t retiredEntries_ = 0;
};

// Storage for script data items: 256 records to a block, lists growing by 1,280. The script
// language names its data-item record type.
template <class Record>
using NodePool = BlockPool<Record, 256, 1280>;

// Two one-word records to a block. Each module builds one at load time and tears it down at exit
// (ModuleStaticPool); it is the smallest instance of the pool, whose blocks fill and empty after
// two records.
using StaticPool = BlockPool<uint32_t, 2, 640>;

}  // namespace vk2
