// The mapped block: it grows where it stands within its reservation, moves
// (its pages kept) only past it, keeps its contents either way, and the room
// a growth adds, or gives back and takes again, reads as zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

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

// Pages given back inside a block read as zero and stay writable; the
// partial pages at either end of the range keep their bytes, in a mapped
// block and in a block from the C heap alike.
TEST(MappedBlock, ReleasedPagesReadAsZeroAndThePartialEndsKeepTheirBytes) {
  const int64_t bytes = 8 * kMiB;
  char* mapped = MapBlock(bytes);
  ASSERT_NE(mapped, nullptr);
  auto* heap = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
  ASSERT_NE(heap, nullptr);
  for (char* block : {mapped, heap}) {
    for (int64_t k = 0; k < bytes; ++k) block[k] = 'x';
    // From 100 bytes into the second megabyte to 100 bytes short of the
    // sixth: whole pages between, partial ones at the ends.
    const int64_t from = kMiB + 100, to = 6 * kMiB - 100;
    ReleasePages(block + from, to - from);
    EXPECT_EQ(block[from], 'x');
    EXPECT_EQ(block[to - 1], 'x');
    EXPECT_EQ(block[from - 101], 'x');
    EXPECT_EQ(block[to], 'x');
    EXPECT_EQ(block[2 * kMiB], 0);
    EXPECT_EQ(block[5 * kMiB], 0);
    block[3 * kMiB] = 'y';
    EXPECT_EQ(block[3 * kMiB], 'y');
    ReleasePages(block, 0);
    ReleasePages(block + 10, 100);  // within one page: nothing given back
    EXPECT_EQ(block[10], 'x');
  }
  std::free(heap);
  UnmapBlock(mapped, bytes);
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

// Sizes that cross the one from which a block is kept in whole large
// pages, both ways, with shrinks between: what the smallest size held is
// kept throughout, and the room each growth adds reads as zero though the
// block had written there before it shrank.
TEST(MappedBlock, KeepsItsContentsAcrossTheLargeBlockSize) {
  const int64_t sizes[] = {64 << 10, 5 * kMiB + (64 << 10), 192 << 10, 4 * kMiB - (64 << 10),
                           9 * kMiB, 128 << 10, 6 * kMiB};
  const int64_t marked = 64 << 10;
  const int64_t sample = 64 << 10;
  char* block = MapBlock(sizes[0]);
  ASSERT_NE(block, nullptr);
  Mark(block, marked);
  int64_t size = sizes[0];
  for (const int64_t next : sizes) {
    if (next == size) continue;
    char* resized = RemapBlock(block, size, next);
    ASSERT_EQ(resized, block) << next;
    EXPECT_EQ(CountMarksMissing(block, marked), 0) << next;
    // What the block held past its marks, at the end a large block's pages
    // may round up to, is no longer part of it.
    const int64_t freshFrom = (size + 2 * kMiB - 1) / (2 * kMiB) * (2 * kMiB);
    int64_t stale = 0;
    for (int64_t k = freshFrom; k < next; k += sample) stale += block[k] != 0;
    EXPECT_EQ(stale, 0) << size << " -> " << next;
    for (int64_t k = marked; k < next; k += sample) block[k] = 'x';
    block[next - 1] = 'x';
    size = next;
  }
  UnmapBlock(block, size);
}

// A growth the system cannot give leaves the block as it was: the host
// reports the lack of room and goes on in the same block.
TEST(MappedBlock, RefusedGrowthLeavesTheBlockAsItWas) {
  const int64_t size = 8 * kMiB;
  char* block = MapBlock(size);
  ASSERT_NE(block, nullptr);
  Mark(block, size);
  EXPECT_EQ(RemapBlock(block, size, int64_t{1} << 62), nullptr);
  EXPECT_EQ(CountMarksMissing(block, size), 0);
  ASSERT_EQ(RemapBlock(block, size, 2 * size), block);
  EXPECT_EQ(CountMarksMissing(block, size), 0);
  UnmapBlock(block, 2 * size);
}

// The bytes of [block, block + bytes) that the system backs with large
// pages, from its own account of the process's mappings.
int64_t LargePageBytes(const char* block, int64_t bytes) {
  std::ifstream maps("/proc/self/smaps");
  const auto from = reinterpret_cast<uintptr_t>(block), to = from + static_cast<uintptr_t>(bytes);
  bool inside = false;
  int64_t total = 0;
  for (std::string line; std::getline(maps, line);) {
    const size_t dash = line.find('-');
    const size_t space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space && line.find(':') > space) {
      const uintptr_t start = std::strtoull(line.substr(0, dash).c_str(), nullptr, 16);
      inside = start >= from && start < to;
    } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
      total += 1024 * std::strtoll(line.c_str() + 14, nullptr, 10);
    }
  }
  return total;
}

// Room given back and taken again is backed by large pages as the rest of
// the block is: filled in small pages it would cost many times more faults.
TEST(MappedBlock, RoomTakenAgainKeepsLargePages) {
  const int64_t size = 32 * kMiB, kept = 4 * kMiB;
  char* block = MapBlock(size);
  ASSERT_NE(block, nullptr);
  for (int64_t k = 0; k < size; k += 4096) block[k] = 'x';
  if (LargePageBytes(block, size) < size / 2) {
    UnmapBlock(block, size);
    GTEST_SKIP() << "the system gives this process no large pages";
  }
  ASSERT_EQ(RemapBlock(block, size, kept), block);
  ASSERT_EQ(RemapBlock(block, kept, size), block);
  for (int64_t k = 0; k < size; k += 4096) block[k] = 'y';
  EXPECT_GE(LargePageBytes(block, size), size / 2);
  UnmapBlock(block, size);
}

// A block's first 4 MiB stay in small pages: a program that touches a few
// bytes here and there in it (every program's stacks and variables) holds
// those pages only, not whole 2 MiB large pages around them. The room past
// them still gets large pages.
TEST(MappedBlock, TheFirstPartStaysInSmallPages) {
  const int64_t size = 32 * kMiB, small = 4 * kMiB;
  char* block = MapBlock(size);
  ASSERT_NE(block, nullptr);
  for (int64_t k = 0; k < size; k += kMiB / 2) block[k] = 'x';
  EXPECT_EQ(LargePageBytes(block, small), 0);
  for (int64_t k = small; k < size; k += 4096) block[k] = 'y';
  const int64_t large = LargePageBytes(block, size);
  UnmapBlock(block, size);
  if (large == 0) GTEST_SKIP() << "the system gives this process no large pages";
  EXPECT_GE(large, (size - small) / 2);
}

}  // namespace
}  // namespace oxe
