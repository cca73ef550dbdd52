#include "shell/host/mapped_block.h"

#include <sys/mman.h>
#include <unistd.h>

namespace oxe {
namespace {

size_t PageRounded(int64_t size) {
  static const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  return static_cast<size_t>((size + page - 1) / page * page);
}

// A large block is backed by large pages where the system offers them: a
// page fault then brings in 2 MiB instead of 4 KiB, and a program that fills
// a large block (a deep recursion, a large array) spends far less time in
// them. The advice covers the whole mapping: advising part of it would split
// the mapping in pieces that can no longer be remapped as one. Failing
// changes nothing.
void AskForLargePages(char* block, int64_t size) {
  if (size >= (int64_t{4} << 20)) ::madvise(block, PageRounded(size), MADV_HUGEPAGE);
}

}  // namespace

char* MapBlock(int64_t size) {
  if (size <= 0) return nullptr;
  void* block = ::mmap(nullptr, PageRounded(size), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  AskForLargePages(static_cast<char*>(block), size);
  return static_cast<char*>(block);
}

char* RemapBlock(char* block, int64_t oldSize, int64_t newSize) {
  void* moved = ::mremap(block, PageRounded(oldSize), PageRounded(newSize), MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  AskForLargePages(static_cast<char*>(moved), newSize);
  return static_cast<char*>(moved);
}

void UnmapBlock(char* block, int64_t size) {
  if (block != nullptr) ::munmap(block, PageRounded(size));
}

}  // namespace oxe
