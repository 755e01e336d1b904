/*
 * Exercises the growable array template TArray: capacity growth by fixed steps, exact resizing,
 * insertion and removal that shift the tail, appends of an element of the same array, release
 * order of reference-counted elements, and moves. A last case runs the same insertion path on
 * CurvePointArray. Two helpers turn an array into a std::vector for whole-content comparison and
 * build arrays holding 0..n-1. Table-driven tests wrap each row in SCOPED_TRACE, so a failure
 * names its row.
 */
#include "foundation/containers/tarray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/curve_point_array.h"
#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "tests/foundation/containers/counted_unknown.h"

namespace vk2 {
namespace {

using test::CountedUnknown;

// Copying through begin/end lets one EXPECT_EQ compare the whole array against a vector literal.
std::vector<int> Values(const TArray<int>& a) {
  return {a.begin(), a.end()};
}

// Builds only through Append, so the capacity of the result follows Append's own growth rule
// rather than an exact size.
TArray<int> Filled(uint32_t n) {
  TArray<int> a;
  for (uint32_t i = 0; i < n; ++i)
    a.Append(static_cast<int>(i));
  return a;
}

struct GrowCase {
  const char* name;
  // Each row calls its method through (a.*c.grow)(), so one loop body covers all four grow
  // methods.
  bool (TArray<int>::*grow)();
  // Expected capacity increase per call, counted from the capacity before the call and not from
  // the element count.
  uint32_t step;
};

TEST(TArrayTest, GrowMethodsRaiseCapacityByTheirStepAndKeepElements) {
  const GrowCase cases[] = {
      {"Grow", &TArray<int>::Grow, 10},
      {"GrowByOne", &TArray<int>::GrowByOne, 1},
      {"GrowBy640", &TArray<int>::GrowBy640, 640},
      {"GrowBy1280", &TArray<int>::GrowBy1280, 1280},
  };
  for (const GrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    TArray<int> a = Filled(3);
    const uint32_t before = a.Capacity();
    ASSERT_TRUE((a.*c.grow)());
    // Two calls must add exactly two steps, so growth is linear per call; the three elements must
    // survive both reallocations.
    EXPECT_EQ(a.Capacity(), before + c.step);
    ASSERT_TRUE((a.*c.grow)());
    EXPECT_EQ(a.Capacity(), before + 2 * c.step);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2}));
  }
}

TEST(TArrayTest, GrowRefusesToOverflowTheCapacity) {
  TArray<char> a;
  ASSERT_TRUE(a.Grow());
  // From a capacity of 10, a request of UINT32_MAX would wrap the 32-bit capacity; it must fail
  // and leave the capacity at 10.
  EXPECT_FALSE(a.GrowBy(UINT32_MAX));
  EXPECT_EQ(a.Capacity(), 10u);
}

TEST(TArrayTest, AppendGrowsByTheArraysStep) {
  TArray<int> byTen;
  // The constructor argument sets the growth step: 11 appends give 640 here, while the default
  // step of ten fills 10 and then grows to 20.
  TArray<int> by640(640);
  for (int i = 0; i < 11; ++i) {
    byTen.Append(i);
    by640.Append(i);
  }
  EXPECT_EQ(byTen.Capacity(), 20u);
  EXPECT_EQ(by640.Capacity(), 640u);
  EXPECT_EQ(Values(byTen), Values(by640));
}

// Counts how often elements are moved, to tell linear growth from quadratic.
struct MoveCounter {
  // Shared by all MoveCounter objects; each case resets it, so only the loop's moves are counted.
  static inline uint64_t moves = 0;
  int value = 0;
  explicit MoveCounter(int v) : value(v) {}
  // Counts move construction and move assignment alike, since regrowth and shifting may use
  // either.
  MoveCounter(MoveCounter&& other) noexcept : value(other.value) { ++moves; }
  MoveCounter& operator=(MoveCounter&& other) noexcept {
    value = other.value;
    ++moves;
    return *this;
  }
};

TEST(TArrayTest, LongRunsOfAppendsAndInsertsMoveEachElementABoundedNumberOfTimes) {
  constexpr uint32_t kN = 100000;
  struct Case {
    const char* name;
    bool insertBeforeLast;
  };
  for (const Case c : {Case{"Append", false}, Case{"InsertAt", true}}) {
    SCOPED_TRACE(c.name);
    TArray<MoveCounter> a;
    ASSERT_TRUE(a.Append(MoveCounter(0)));
    // Reset after the first element is in place, so the count covers only the kN - 1 calls in the
    // loop.
    MoveCounter::moves = 0;
    for (uint32_t i = 1; i < kN; ++i) {
      const int v = static_cast<int>(i);
      // Inserting at Count() - 1 always places the new value just before element 0, which stays
      // last, so the final order is 1, 2, ..., kN - 1, 0.
      ASSERT_TRUE(c.insertBeforeLast ? a.InsertAt(a.Count() - 1, MoveCounter(v))
                                     : a.Append(MoveCounter(v)));
    }
    // One move into place (plus two for the shifted last element when inserting) and a
    // geometric share of the regrowth; steps of ten would move about kN * kN / 20 times.
    EXPECT_LT(MoveCounter::moves, 8ull * kN);
    ASSERT_EQ(a.Count(), kN);
    EXPECT_EQ(a[0].value, c.insertBeforeLast ? 1 : 0);
    EXPECT_EQ(a[kN - 1].value, c.insertBeforeLast ? 0 : static_cast<int>(kN - 1));
    // The middle element checks the shift: in the insert case index kN / 2 holds kN / 2 + 1.
    EXPECT_EQ(a[kN / 2].value, static_cast<int>(kN / 2) + (c.insertBeforeLast ? 1 : 0));
  }
}

struct ResizeCase {
  uint32_t initial;
  // Signed, so the rows can show that a negative size clamps to an empty array.
  int32_t n;
  uint32_t count;  // count and capacity afterwards
};

TEST(TArrayTest, ResizeSetsCountAndCapacityExactlyAndReturnsTheOldCount) {
  const ResizeCase cases[] = {
      {0, 5, 5}, {3, 7, 7}, {12, 4, 4}, {4, 4, 4}, {6, 0, 0}, {6, -1, 0}, {0, -100, 0},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initial << " -> " << c.n);
    TArray<int> a = Filled(c.initial);
    // Resize returns the count from before the call; elements past the old count read as 0, and
    // the capacity is trimmed to the new count, so {12, 4} ends with capacity 4.
    EXPECT_EQ(a.Resize(c.n), c.initial);
    EXPECT_EQ(a.Count(), c.count);
    EXPECT_EQ(a.Capacity(), c.count);
    for (uint32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(a[i], i < c.initial ? static_cast<int>(i) : 0) << i;
    }
    if (c.count == 0) {
      // An empty result frees the buffer instead of keeping a zero-length block.
      EXPECT_EQ(a.Data(), nullptr);
    }
  }
}

struct InsertCase {
  uint32_t index;
  bool ok;
  // Expected contents afterwards; a refused insert must leave the array as it was.
  std::vector<int> after;
};

TEST(TArrayTest, InsertAtMovesTheTailUp) {
  const InsertCase cases[] = {
      {0, true, {9, 0, 1, 2}},
      {1, true, {0, 9, 1, 2}},
      {3, true, {0, 1, 2, 9}},
      {4, false, {0, 1, 2}},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.index);
    TArray<int> a = Filled(3);
    EXPECT_EQ(a.InsertAt(c.index, 9), c.ok);
    EXPECT_EQ(Values(a), c.after);
  }
}

TEST(TArrayTest, RemoveAtMovesTheTailDown) {
  TArray<int> a = Filled(5);
  // Trace: 0..4 becomes 1,2,3,4, then removing index 2 drops the value 3 and leaves 1,2,4; index 3
  // is then past the end, so that call fails.
  EXPECT_TRUE(a.RemoveAt(0));
  EXPECT_TRUE(a.RemoveAt(2));
  EXPECT_FALSE(a.RemoveAt(3));
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 4}));
  // IndexOf returns the position of a matching element, or -1 when no element matches.
  EXPECT_EQ(a.IndexOf(4), 2);
  EXPECT_EQ(a.IndexOf(3), -1);
}

TEST(TArrayTest, AppendingAnOwnElementSurvivesTheReallocation) {
  TArray<TString> a;
  for (int i = 0; i < 10; ++i)
    a.Append(TString(u"element"));
  // The array is full, so the next Append must reallocate while its argument still refers into the
  // old storage.
  ASSERT_EQ(a.Count(), a.Capacity());
  a.Append(a[0]);
  // a[10] is the element just appended; InsertAt must take its value before shifting the tail over
  // it.
  a.InsertAt(0, a[10]);
  EXPECT_EQ(a.Count(), 12u);
  EXPECT_EQ(a[0], TString(u"element"));
  EXPECT_EQ(a[11], TString(u"element"));
}

TEST(TArrayTest, StringsKeepTheirTextThroughGrowthInsertAndRemove) {
  // A step of 3 forces many reallocations over the 25 appends.
  TArray<TString> a(3);
  std::vector<std::u16string> expected;
  for (int i = 0; i < 25; ++i) {
    // Element i is i + 1 copies of one letter, so every element differs in both text and length.
    std::u16string text(static_cast<size_t>(i + 1), static_cast<char16_t>(u'a' + i));
    a.Append(TString(text.c_str()));
    expected.push_back(text);
  }
  a.InsertAt(5, TString(u"mid"));
  expected.insert(expected.begin() + 5, u"mid");
  a.RemoveAt(0);
  expected.erase(expected.begin());
  // Copied before Resize, so the copy must keep all 25 strings and keep "mid" at index 4 after
  // RemoveAt(0) shifted it down.
  TArray<TString> copy = a;
  a.Resize(10);
  expected.resize(10);
  ASSERT_EQ(a.Count(), expected.size());
  for (uint32_t i = 0; i < a.Count(); ++i)
    EXPECT_EQ(a[i].view(), expected[i]) << i;
  EXPECT_EQ(copy.Count(), 25u);
  EXPECT_EQ(copy[4], TString(u"mid"));
}

TEST(TArrayTest, DestructionReleasesInterfacesFromTheLastToTheFirst) {
  std::vector<int> log;
  {
    TArray<RefPtr<CountedUnknown>> a;
    for (int i = 0; i < 12; ++i)
      a.Append(RefPtr<CountedUnknown>::Adopt(new CountedUnknown(i, &log)));
    a.RemoveAt(3);
    // RemoveAt releases the removed element at once, not at destruction.
    EXPECT_EQ(log, (std::vector<int>{3}));
    log.clear();
  }
  // On scope exit the 11 remaining elements are released from the last to the first, and element 3
  // is absent.
  EXPECT_EQ(log, (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 2, 1, 0}));
}

TEST(TArrayTest, ClearEmptiesAndTheArrayIsReusable) {
  std::vector<int> log;
  TArray<RefPtr<CountedUnknown>> a;
  for (int i = 0; i < 3; ++i)
    a.Append(RefPtr<CountedUnknown>::Adopt(new CountedUnknown(i, &log)));
  a.Clear();
  // Clear releases in reverse order too and frees the storage, leaving capacity 0 and a null
  // Data().
  EXPECT_EQ(log, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(a.Data(), nullptr);
  a.Append(RefPtr<CountedUnknown>::Adopt(new CountedUnknown(7, &log)));
  EXPECT_EQ(a.Count(), 1u);
}

TEST(TArrayTest, MoveLeavesTheSourceEmpty) {
  TArray<TString> a;
  a.Append(TString(u"x"));
  TArray<TString> b = std::move(a);
  EXPECT_EQ(a.Count(), 0u);  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(a.Data(), nullptr);
  ASSERT_EQ(b.Count(), 1u);
  EXPECT_EQ(b[0], TString(u"x"));
}

TEST(CurvePointArrayTest, InsertAtKeepsPointsInOrderAcrossGrowth) {
  CurvePointArray curve;
  for (int i = 0; i < 20; ++i)
    curve.Append({i * 2.0, static_cast<uint32_t>(i)});
  for (int i = 19; i >= 0; --i)
    ASSERT_TRUE(curve.InsertAt(static_cast<uint32_t>(i) + 1, {i * 2.0 + 1, 0xFFFFFFFFu}));
  ASSERT_EQ(curve.Count(), 40u);
  for (uint32_t i = 0; i < curve.Count(); ++i) {
    EXPECT_EQ(curve[i].position, static_cast<double>(i)) << i;
    // After interleaving, position equals index, and odd indices hold the marker.
    EXPECT_EQ(curve[i].value, i % 2 ? 0xFFFFFFFFu : i / 2) << i;
  }
}

}  // namespace
}  // namespace vk2
