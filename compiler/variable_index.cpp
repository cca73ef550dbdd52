#include "compiler/variable_index.h"

#include <cstring>

#include "compiler/scanner.h"
#include "engine/code/code_layout.h"
#include "engine/frames/frames.h"

namespace oxe {
namespace {

uint32_t HashName(const char* text, int length) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < length; ++i)
    hash = (hash ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return hash;
}

const char* StoredName(const char* names, int slot) {
  return names + static_cast<size_t>(slot) * kVariableNameBytes;
}

// Adds the slot unless an earlier slot holds the same name: the first one
// stays the answer, as in the scan.
void Insert(VariableIndex& index, const char* names, int slot) {
  const char* name = StoredName(names, slot);
  const int length = StoredNameLength(name);
  const uint32_t mask = static_cast<uint32_t>(index.bucketCount - 1);
  for (uint32_t b = HashName(name, length) & mask;; b = (b + 1) & mask) {
    const int32_t entry = index.buckets[b];
    if (entry == 0) {
      index.buckets[b] = slot + 1;
      return;
    }
    if (StoredNameKey(name, length).Matches(StoredName(names, entry - 1))) return;
  }
}

// Brings the buckets up to the first `count` slots of `names`, sized for
// them, rebuilding when the table moved, shrank or outgrew the buckets.
void Follow(VariableIndex& index, const char* names, int count) {
  const int wanted = count < VariableIndex::kMaxBuckets / 2 ? count : VariableIndex::kMaxBuckets / 2;
  const bool stale = index.names != names || count < index.indexed;
  if (stale || 2 * wanted > index.bucketCount) {
    int buckets = index.bucketCount > 0 && !stale ? index.bucketCount : VariableIndex::kMinBuckets;
    while (2 * wanted > buckets) buckets *= 2;
    index.names = names;
    index.indexed = 0;
    index.bucketCount = buckets;
    std::memset(index.buckets, 0, sizeof(int32_t) * static_cast<size_t>(buckets));
  }
  for (; index.indexed < wanted; ++index.indexed) Insert(index, names, index.indexed);
}

}  // namespace

int FindIndexedName(VariableIndex* index, const char* names, int count, const char* text,
                    int length) {
  if (index == nullptr || count < VariableIndex::kScanBelow || length <= 0 ||
      length > kVariableNameBytes)
    return FindStoredName(names, count, text, length);
  if (index->names != names || count != index->indexed) Follow(*index, names, count);
  const StoredNameKey key(text, length);
  const uint32_t mask = static_cast<uint32_t>(index->bucketCount - 1);
  for (uint32_t b = HashName(text, length) & mask;; b = (b + 1) & mask) {
    const int32_t entry = index->buckets[b];
    if (entry == 0) break;
    if (key.Matches(StoredName(names, entry - 1))) return entry - 1;
  }
  // Names past the indexed ones come later than every indexed slot.
  const int rest = FindStoredName(StoredName(names, index->indexed), count - index->indexed, text,
                                  length);
  return rest >= 0 ? index->indexed + rest : -1;
}

}  // namespace oxe
