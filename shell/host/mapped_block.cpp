#include "shell/host/mapped_block.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace oxe {
namespace {

// Every block sits at the start of a reservation of address room, pages
// that nothing backs and nothing may touch (PROT_NONE), at least this large:
// a block that grows within it is made writable where it stands, and its
// pages neither move nor split. Address room is plentiful in 64 bits, and
// room that is only reserved costs no memory.
constexpr int64_t kAddressRoom = int64_t{4} << 30;
// The size of a large page, and the smallest block for which the writable
// part is kept in whole large pages.
constexpr int64_t kLargePage = int64_t{2} << 20;
constexpr int64_t kLargeBlock = int64_t{4} << 20;

int64_t RoundedUp(int64_t size, int64_t step) { return (size + step - 1) / step * step; }

int64_t PageSize() {
  static const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  return page;
}

// The writable part of a block of `size` bytes. A large block ends on a
// large page, so that its last pages can be large pages too; the bytes
// past the block there are never touched.
int64_t WritableBytes(int64_t size) {
  return size >= kLargeBlock ? RoundedUp(size, kLargePage) : RoundedUp(size, PageSize());
}

// The reservation that a block of `size` bytes sits in: a function of the
// size alone, so that growing, shrinking and unmapping know it without a
// record of their own.
int64_t ReservedBytes(int64_t size) { return std::max(kAddressRoom, RoundedUp(size, kLargePage)); }

// A large block is backed by large pages where the system offers them: a
// page fault then brings in 2 MiB instead of 4 KiB, and a program that fills
// a large block (a deep recursion, a large array) spends far less time in
// them; in a virtual machine a small-page fault can cost 50 times more per
// byte. The advice covers all the reserved room past the block's first
// kSmallPagedPart bytes, so that the pages made writable later have it as
// well. The first part stays in small pages: every program's stacks, names
// and variables lie there sparsely, and a large page would make each 2 MiB
// that holds a few of their bytes resident (a program that starts and ends
// at once would hold its whole default block).
constexpr int64_t kSmallPagedPart = int64_t{4} << 20;

// Advises [block + from, block + to) beyond the small-paged part.
void AdviseLargePages(char* block, int64_t from, int64_t to) {
  if (from < kSmallPagedPart) from = kSmallPagedPart;
  if (to > from) ::madvise(block + from, static_cast<size_t>(to - from), MADV_HUGEPAGE);
}

// A reservation of `bytes` starting on a large page, or null.
char* Reserve(int64_t bytes) {
  const auto mapped = static_cast<size_t>(bytes + kLargePage);
  void* room = ::mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(room);
  const uintptr_t aligned = (start + kLargePage - 1) & ~static_cast<uintptr_t>(kLargePage - 1);
  if (aligned > start) ::munmap(room, aligned - start);
  const uintptr_t end = start + mapped, kept = aligned + static_cast<uintptr_t>(bytes);
  if (end > kept) ::munmap(reinterpret_cast<void*>(kept), end - kept);
  auto* block = reinterpret_cast<char*>(aligned);
  AdviseLargePages(block, 0, bytes);
  return block;
}

bool MakeWritable(char* from, int64_t bytes) {
  return bytes <= 0 || ::mprotect(from, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE) == 0;
}

// Gives the pages of [block + from, block + from + bytes) back to the
// system and reserves their room again: they read as zero when they are
// made writable later. The fresh mapping has no advice of its own, and a
// block that grows into it again would be filled in small pages.
void Unback(char* block, int64_t from, int64_t bytes) {
  if (bytes <= 0) return;
  if (::mmap(block + from, static_cast<size_t>(bytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
             0) != MAP_FAILED)
    AdviseLargePages(block, from, from + bytes);
}

}  // namespace

char* MapBlock(int64_t size) {
  if (size <= 0) return nullptr;
  char* block = Reserve(ReservedBytes(size));
  if (block == nullptr) return nullptr;
  if (!MakeWritable(block, WritableBytes(size))) {
    ::munmap(block, static_cast<size_t>(ReservedBytes(size)));
    return nullptr;
  }
  return block;
}

char* RemapBlock(char* block, int64_t oldSize, int64_t newSize) {
  if (newSize <= 0) return nullptr;
  const int64_t oldWritable = WritableBytes(oldSize), newWritable = WritableBytes(newSize);
  const int64_t reserved = ReservedBytes(oldSize);
  if (ReservedBytes(newSize) == reserved) {
    if (newWritable > oldWritable) return MakeWritable(block + oldWritable, newWritable - oldWritable) ? block : nullptr;
    Unback(block, newWritable, oldWritable - newWritable);
    return block;
  }
  // Past the reservation (or back below it): the pages that stay move to a
  // fresh one as they are, on the same large-page boundaries.
  char* moved = Reserve(ReservedBytes(newSize));
  if (moved == nullptr) return nullptr;
  const int64_t kept = std::min(oldWritable, newWritable);
  if (!MakeWritable(moved, newWritable) ||
      ::mremap(block, static_cast<size_t>(kept), static_cast<size_t>(kept), MREMAP_MAYMOVE | MREMAP_FIXED,
               moved) == MAP_FAILED) {
    ::munmap(moved, static_cast<size_t>(ReservedBytes(newSize)));
    return nullptr;
  }
  ::munmap(block + kept, static_cast<size_t>(reserved - kept));
  return moved;
}

void UnmapBlock(char* block, int64_t size) {
  if (block != nullptr) ::munmap(block, static_cast<size_t>(ReservedBytes(size)));
}

void ReleasePages(void* start, int64_t bytes) {
  if (start == nullptr || bytes <= 0) return;
  const auto page = static_cast<uintptr_t>(PageSize());
  const auto from = reinterpret_cast<uintptr_t>(start);
  const uintptr_t first = (from + page - 1) & ~(page - 1);
  const uintptr_t end = (from + static_cast<uintptr_t>(bytes)) & ~(page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace oxe
