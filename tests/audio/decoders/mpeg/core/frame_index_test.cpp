// The frame index: every Nth frame's start of the run read in order, bounded however long the
// run, and the nearest known frame for any frame asked for.
#include <gtest/gtest.h>

#include "audio/decoders/mpeg/core/frame_index.h"

namespace vk2 {
namespace {

int64_t StartOf(int64_t frame) {
  return 7 + frame * 417 + frame / 3;
}

TEST(FrameIndexTest, StaysBoundedAndFindsTheNearestKnownFrame) {
  MpegFrameIndex index;
  EXPECT_FALSE(index.Note(0, StartOf(0)));  // not enabled: a stream keeps nothing
  int64_t found = -1;
  int64_t position = -1;
  EXPECT_FALSE(index.Nearest(5, &found, &position));
  index.Enable();
  // Ten hours of 26 ms frames.
  constexpr int64_t kFrames = 1'400'000;
  for (int64_t k = 0; k < kFrames; ++k)
    ASSERT_TRUE(index.Note(k, StartOf(k)));
  EXPECT_EQ(index.KnownFrames(), kFrames);
  EXPECT_LE(index.Entries(), MpegFrameIndex::kMaxEntries);
  EXPECT_GT(index.Entries(), MpegFrameIndex::kMaxEntries / 2);
  EXPECT_GE(index.Stride(), kFrames / static_cast<int64_t>(MpegFrameIndex::kMaxEntries));
  for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{511}, int64_t{512}, int64_t{777'777},
                    kFrames - 2, kFrames - 1, kFrames + 50}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(index.Nearest(k, &found, &position));
    EXPECT_LE(found, k);
    EXPECT_LT(k - found, k >= kFrames ? k - kFrames + 2 : index.Stride());
    EXPECT_EQ(position, StartOf(found));
  }
}

TEST(FrameIndexTest, TakesOnlyTheNextFrameAndTakesBackTheLast) {
  MpegFrameIndex index;
  index.Enable();
  for (int64_t k = 0; k < 40; ++k)
    ASSERT_TRUE(index.Note(k, StartOf(k)));
  // A frame after a jump, or one seen again, changes nothing.
  EXPECT_FALSE(index.Note(100, StartOf(100)));
  EXPECT_FALSE(index.Note(12, StartOf(12)));
  EXPECT_EQ(index.KnownFrames(), 40);
  int64_t found = -1;
  int64_t position = -1;
  // Frame 39 was not a frame after all: 38 is the last known.
  index.DropLast();
  ASSERT_TRUE(index.Nearest(60, &found, &position));
  EXPECT_EQ(found, 38);
  EXPECT_EQ(position, StartOf(38));
  // Once more, without the start of the frame before at hand: back to the last entry.
  index.DropLast();
  ASSERT_TRUE(index.Nearest(60, &found, &position));
  EXPECT_EQ(found, 32);
  EXPECT_EQ(position, StartOf(32));
  EXPECT_TRUE(index.Note(33, StartOf(33)));
  // Taking back an entry's own frame takes back the entry.
  MpegFrameIndex small;
  small.Enable();
  for (int64_t k = 0; k <= 16; ++k)
    ASSERT_TRUE(small.Note(k, StartOf(k)));
  EXPECT_EQ(small.Entries(), 2u);
  small.DropLast();
  EXPECT_EQ(small.Entries(), 1u);
  EXPECT_EQ(small.KnownFrames(), 16);
}

}  // namespace
}  // namespace vk2
