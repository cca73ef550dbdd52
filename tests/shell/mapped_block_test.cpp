// The mapped block: it grows where it stands within its reservation, moves
// (its pages kept) only past it, keeps its contents either way, and the room
// a growth adds, or gives back and takes again, reads as zero.
#include <gtest/gtest.h>

#include <cstdint>

#include "shell/host/mapped_block.h"
#include "support/byte_sizes.h"

namespace oxe {
namespace {

using test::kGiB;
using test::kMiB;

// A mark at both ends of the first `bytes` and in between.
void Mark(char* block, int64_t bytes) {
  for (int64_t k = 0; k < bytes; k += bytes / 7 + 1) block[k] = static_cast<char>(k % 251 + 1);
  block[bytes - 1] = 'e';
}
int64_t CountMarksMissing(const char* block, int64_t bytes) {
  int64_t missing = block[bytes - 1] != 'e';
  for (int64_t k = 0; k < bytes - 1; k += bytes / 7 + 1) missing += block[k] != static_cast<char>(k % 251 + 1);
  return missing;
}

TEST(MappedBlock, GrowsInPlaceUpToItsLargestSize) {
  char* block = MapBlock(4 * kMiB);
  ASSERT_NE(block, nullptr);
  // Large pages are whole only at their own boundaries.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * kMiB), 0u);
  Mark(block, 4 * kMiB);
  // The steps a host takes, up to the engine's largest block: no page of
  // the added room is touched, so the sizes cost no memory.
  const int64_t steps[] = {9 * kMiB + 17, 64 * kMiB, 2 * kGiB - 1};
  int64_t size = 4 * kMiB;
  for (const int64_t next : steps) {
    char* grown = RemapBlock(block, size, next);
    ASSERT_EQ(grown, block) << next;
    EXPECT_EQ(CountMarksMissing(block, 4 * kMiB), 0) << next;
    EXPECT_EQ(block[size], 0) << next;
    EXPECT_EQ(block[next - 1], 0) << next;
    size = next;
  }
  UnmapBlock(block, size);
}

TEST(MappedBlock, GivenBackRoomReadsAsZeroWhenTakenAgain) {
  const int64_t size = 64 * kMiB, kept = 3 * kMiB;
  char* block = MapBlock(size);
  ASSERT_NE(block, nullptr);
  for (int64_t k = 0; k < size; k += kMiB / 2) block[k] = 'x';
  block[size - 1] = 'e';
  ASSERT_EQ(RemapBlock(block, size, kept), block);
  ASSERT_EQ(RemapBlock(block, kept, size), block);
  int64_t kept_marks = 0, stale = 0;
  for (int64_t k = 0; k < size; k += kMiB / 2) (k < kept ? kept_marks : stale) += block[k] == 'x';
  EXPECT_EQ(kept_marks, kept / (kMiB / 2));
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(block[size - 1], 0);
  UnmapBlock(block, size);
}

// Past its reservation the block moves with its pages, and back below it
// again; what it held is kept both ways.
TEST(MappedBlock, MovesWithItsContentsPastItsReservation) {
  const int64_t first = 8 * kMiB, beyond = 5 * kGiB, back = 16 * kMiB;
  char* block = MapBlock(first);
  ASSERT_NE(block, nullptr);
  Mark(block, first);
  char* moved = RemapBlock(block, first, beyond);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(CountMarksMissing(moved, first), 0);
  EXPECT_EQ(moved[beyond - 1], 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % (2 * kMiB), 0u);
  char* returned = RemapBlock(moved, beyond, back);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(CountMarksMissing(returned, first), 0);
  EXPECT_EQ(returned[back - 1], 0);
  UnmapBlock(returned, back);
}

}  // namespace
}  // namespace oxe
