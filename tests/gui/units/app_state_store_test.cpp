#include "gui/state/app_state_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "component/object/query.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2::gui {
namespace {

// Counts its references; the test holds the first.
class Counted final : public ComObject<Counted, SilentFace<MUnknown>> {
 public:
  explicit Counted(int* deaths) : deaths_(deaths) {}

 private:
  ~Counted() override { ++*deaths_; }
  int* deaths_;
};

constexpr Guid kKeyA = MakeGuid("AB000001-0000-0000-0000-000000000001");
constexpr Guid kKeyB = MakeGuid("AB000002-0000-0000-0000-000000000002");  // same top byte

TEST(AppStateStore, ValueMapsSetReadRemove) {
  RefPtr<MAppStateStore> store = AppStateStore::Create();
  // Found as an untyped window property, it answers its own id so that it can be told from any
  // other object set under that name; no other id.
  void* out = nullptr;
  EXPECT_EQ(store->QueryInterface(kIID_MBaseObject, &out), kErrNoInterface);
  ASSERT_EQ(store->QueryInterface(kIID_MAppStateStore, &out, 0, 0), kOk);
  EXPECT_EQ(out, static_cast<void*>(store.Get()));
  int deaths = 0;
  RefPtr<Counted> other(new Counted(&deaths));
  EXPECT_EQ(QueryBorrowed<MAppStateStore>(other.Get(), kIID_MAppStateStore), nullptr);

  uint32_t word = 99;
  EXPECT_EQ(store->GetWordA(kKeyA, &word), kErrNotFound);
  EXPECT_EQ(word, 99u);  // untouched
  store->SetWordA(kKeyA, 1);
  store->SetWordA(kKeyA, 2);
  store->SetWordB(kKeyA, 7);
  EXPECT_EQ(store->GetWordA(kKeyA, &word), kOk);
  EXPECT_EQ(word, 2u);
  EXPECT_EQ(store->GetWordB(kKeyA, &word), kOk);
  EXPECT_EQ(word, 7u);
  EXPECT_TRUE(store->RemoveWordA(kKeyA));
  EXPECT_FALSE(store->RemoveWordA(kKeyA));
  EXPECT_EQ(store->GetWordB(kKeyA, &word), kOk);  // the maps are separate

  store->SetText(kKeyA, u"first");
  store->SetText(kKeyB, u"second");
  EXPECT_TRUE(store->RemoveText(kKeyA));
  TString text;
  EXPECT_EQ(store->GetText(kKeyA, &text), kErrNotFound);
  EXPECT_EQ(store->GetText(kKeyB, &text), kOk);  // a neighbour in the same bucket stays
  EXPECT_EQ(text, TString(u"second"));
  EXPECT_FALSE(store->RemoveWordB(kKeyB));
}

TEST(AppStateStore, ObjectsAreHeldOnceAndReleasedOnce) {
  int deaths = 0;
  RefPtr<MAppStateStore> store = AppStateStore::Create();
  EXPECT_EQ(store->SetObject(kKeyA, nullptr), kErrMissingArg);
  {
    RefPtr<Counted> first(new Counted(&deaths));
    RefPtr<Counted> second(new Counted(&deaths));
    ASSERT_EQ(store->SetObject(kKeyA, first.Get()), kOk);
    EXPECT_EQ(first->RefCount(), 2u);
    ASSERT_EQ(store->SetObject(kKeyA, second.Get()), kOk);  // replaces: first released once
    EXPECT_EQ(first->RefCount(), 1u);
    MUnknown* got = nullptr;
    ASSERT_EQ(store->GetObject(kKeyA, &got), kOk);
    EXPECT_EQ(got, static_cast<MUnknown*>(second.Get()));
    EXPECT_EQ(second->RefCount(), 3u);
    got->Release();
    EXPECT_EQ(second->RefCount(), 2u);
    ASSERT_EQ(store->SetObject(kKeyB, first.Get()), kOk);
  }
  EXPECT_EQ(deaths, 0);
  EXPECT_TRUE(store->RemoveObject(kKeyB));
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(store->RemoveObject(kKeyB));
  MUnknown* none = nullptr;
  EXPECT_EQ(store->GetObject(kKeyB, &none), kErrNotFound);
  store = nullptr;  // the last reference releases what the store still holds
  EXPECT_EQ(deaths, 2);
}

// Many values in one bucket and across buckets: every map finds each of its keys, and the
// maps stay apart.
TEST(AppStateStore, ManyKeysInEveryMapStayFindable) {
  RefPtr<MAppStateStore> store = AppStateStore::Create();
  int deaths = 0;
  RefPtr<Counted> object(new Counted(&deaths));
  std::vector<Guid> keys;
  for (uint32_t i = 0; i < 40; ++i) {
    Guid key = kKeyA;
    // Half share kKeyA's bucket, half spread over others.
    key.data1 = i % 2 ? (0xAB000000u | i) : (i << 24) | 7u;
    key.data4[7] = static_cast<uint8_t>(i);
    keys.push_back(key);
    ASSERT_EQ(store->SetWordA(key, i), kOk);
    ASSERT_EQ(store->SetWordB(key, i + 1000), kOk);
    TString text;
    text.Printf(u"text %u", i);
    ASSERT_EQ(store->SetText(key, text), kOk);
    if (i % 5 == 0) {
      ASSERT_EQ(store->SetObject(key, object.Get()), kOk);
    }
  }
  EXPECT_EQ(object->RefCount(), 9u);  // the test's own and eight in the store
  for (uint32_t i = 0; i < 40; i += 3)
    ASSERT_TRUE(store->RemoveWordA(keys[i]));
  for (uint32_t i = 0; i < 40; ++i) {
    uint32_t word = 0;
    EXPECT_EQ(store->GetWordA(keys[i], &word), i % 3 ? kOk : kErrNotFound) << i;
    if (i % 3) {
      EXPECT_EQ(word, i);
    }
    ASSERT_EQ(store->GetWordB(keys[i], &word), kOk) << i;
    EXPECT_EQ(word, i + 1000);
    TString text, expected;
    expected.Printf(u"text %u", i);
    ASSERT_EQ(store->GetText(keys[i], &text), kOk) << i;
    EXPECT_EQ(text, expected);
    MUnknown* got = nullptr;
    ASSERT_EQ(store->GetObject(keys[i], &got), i % 5 ? kErrNotFound : kOk) << i;
    if (got) got->Release();
  }
  store = nullptr;
  EXPECT_EQ(object->RefCount(), 1u);
  EXPECT_EQ(deaths, 0);
}

// Records what it sees of the store when it goes: by then its own entry must have left.
class LooksBack final : public ComObject<LooksBack, SilentFace<MUnknown>> {
 public:
  LooksBack(MAppStateStore* store, Guid key, std::vector<uint32_t>* log)
      : store_(store), key_(key), log_(log) {}

 private:
  ~LooksBack() override {
    MUnknown* still = nullptr;
    EXPECT_EQ(store_->GetObject(key_, &still), kErrNotFound);
    // A value written now survives: the store stays usable while an object goes.
    store_->SetWordA(key_, 1);
    log_->push_back(key_.data1 >> 24);
  }
  MAppStateStore* store_;
  Guid key_;
  std::vector<uint32_t>* log_;
};

TEST(AppStateStore, ObjectsGoAfterTheirEntriesAndInTheMapsOrder) {
  RefPtr<MAppStateStore> store = AppStateStore::Create();
  std::vector<uint32_t> log;
  auto keyWithTop = [](uint32_t top) {
    Guid key = kKeyB;
    key.data1 = top << 24;
    return key;
  };
  for (uint32_t top : {0x30u, 0x10u, 0x20u, 0x05u}) {
    RefPtr<LooksBack> object(new LooksBack(store.Get(), keyWithTop(top), &log));
    ASSERT_EQ(store->SetObject(keyWithTop(top), object.Get()), kOk);
  }
  // Replaced, then removed: each object goes once, its entry already gone.
  int plainDeaths = 0;
  RefPtr<Counted> plain(new Counted(&plainDeaths));
  ASSERT_EQ(store->SetObject(keyWithTop(0x05), plain.Get()), kOk);
  EXPECT_EQ(log, (std::vector<uint32_t>{0x05}));
  EXPECT_TRUE(store->RemoveObject(keyWithTop(0x20)));
  EXPECT_EQ(log, (std::vector<uint32_t>{0x05, 0x20}));
  uint32_t word = 0;
  EXPECT_EQ(store->GetWordA(keyWithTop(0x20), &word), kOk);
  // The last release lets go of the rest in the object map's order.
  store = nullptr;
  EXPECT_EQ(log, (std::vector<uint32_t>{0x05, 0x20, 0x10, 0x30}));
}

// The word maps share one node pool; each value kind's pool lives while a map of the kind does.
TEST(AppStateStore, NodePoolsLiveWithTheStoresThatUseThem) {
  EXPECT_EQ(GuidHashTable<uint32_t>::SharedPool(), nullptr);
  RefPtr<MAppStateStore> first = AppStateStore::Create();
  auto* words = GuidHashTable<uint32_t>::SharedPool();
  ASSERT_NE(words, nullptr);
  ASSERT_NE(GuidHashTable<TString>::SharedPool(), nullptr);
  ASSERT_NE(GuidHashTable<RefPtr<MUnknown>>::SharedPool(), nullptr);
  first->SetWordA(kKeyA, 1);
  first->SetWordB(kKeyA, 2);
  RefPtr<MAppStateStore> second = AppStateStore::Create();
  second->SetWordA(kKeyB, 3);
  EXPECT_EQ(GuidHashTable<uint32_t>::SharedPool(), words);
  EXPECT_EQ(words->BlockCount(), 1u) << "three word nodes from one block";
  first = nullptr;
  EXPECT_EQ(GuidHashTable<uint32_t>::SharedPool(), words);
  uint32_t word = 0;
  EXPECT_EQ(second->GetWordA(kKeyB, &word), kOk);
  EXPECT_EQ(word, 3u);
  second = nullptr;
  EXPECT_EQ(GuidHashTable<uint32_t>::SharedPool(), nullptr);
  EXPECT_EQ(GuidHashTable<TString>::SharedPool(), nullptr);
  EXPECT_EQ(GuidHashTable<RefPtr<MUnknown>>::SharedPool(), nullptr);
}

}  // namespace
}  // namespace vk2::gui
