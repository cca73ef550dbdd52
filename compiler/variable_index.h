// A hash of a compilation's variable table, so that a name used on every
// line of a long text is found without walking the whole table. The table
// itself stays what it is (32-byte names in slot order); the index only
// answers "which slot", and gives the same answer as the linear scan
// FindStoredName: the first slot holding the name.
#pragma once

#include <cstdint>

namespace oxe {

struct VariableIndex {
  // Bucket counts are powers of two between these; a table with more names
  // than half the largest count keeps its later names out of the index and
  // scans them after a miss.
  static constexpr int kMinBuckets = 64;
  static constexpr int kMaxBuckets = 4096;
  // Tables this small are scanned: building the index would cost more.
  static constexpr int kScanBelow = 12;

  const char* names = nullptr;  // the table the buckets were built from
  int32_t indexed = 0;          // slots [0, indexed) are in the buckets
  int32_t bucketCount = 0;      // 0: not built
  int32_t buckets[kMaxBuckets];  // slot + 1, 0 for an empty bucket
};

// The slot of the name text[0, length) among the `count` 32-byte names of
// `names`, -1 when absent: FindStoredName's answer. The index follows the
// table as it grows by appended names; a table moved or shortened since the
// last look-up is indexed afresh. A null index scans.
int FindIndexedName(VariableIndex* index, const char* names, int count, const char* text,
                    int length);

}  // namespace oxe
