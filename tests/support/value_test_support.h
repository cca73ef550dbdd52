// Helpers shared by the value suites: snapshots of the stacks and the heap
// (a refused operation must leave every byte as it was), exact limits of room,
// values laid out by hand, and the values above a point read back as plain
// records for comparison with a model.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/special_values.h"
#include "support/test_host.h"

namespace oxe::test {

// The identifier number of `name`, interned in the engine's table.
inline int InternedId(TestEngine& engine, const char* name) {
  int id = 0;
  EXPECT_EQ(engine.Run([&](InterpContext* c) { return InternIdentifier(c, name, -1, 32, &id); }),
            kOk);
  return id;
}

// Every byte of the three areas a value operation may touch, with the fields
// that say how much of them is in use.
struct StackSnapshot {
  explicit StackSnapshot(InterpContext* ctx)
      : typeTop(ctx->typeTop),
        dataUsed(ctx->dataUsed),
        currentFrame(ctx->currentFrame),
        types(TypeStack(ctx), TypeStack(ctx) + ctx->typeCapacity),
        data(DataStack(ctx), DataStack(ctx) + ctx->dataCapacity),
        heap(HeapBase(ctx), HeapBase(ctx) + ctx->heapCells) {}

  // Empty when `ctx` holds exactly the snapshot; else what differs first.
  std::string Differences(InterpContext* ctx) const {
    if (ctx->typeTop != typeTop) return "typeTop moved";
    if (ctx->dataUsed != dataUsed) return "dataUsed moved";
    if (ctx->currentFrame != currentFrame) return "currentFrame moved";
    if (!Same(types, TypeStack(ctx))) return "type stack bytes changed";
    if (!Same(data, DataStack(ctx))) return "data stack bytes changed";
    if (!Same(heap, HeapBase(ctx))) return "heap bytes changed";
    return {};
  }

  template <typename T>
  static bool Same(const std::vector<T>& kept, const T* now) {
    return kept.empty() || std::memcmp(kept.data(), now, sizeof(T) * kept.size()) == 0;
  }

  int32_t typeTop, dataUsed, currentFrame;
  std::vector<int32_t> types;
  std::vector<uint64_t> data;
  std::vector<uint64_t> heap;
};

// Grows the block until the stacks have at least this much free room.
inline void EnsureRoom(TestEngine& engine, int typeWords, int dataUnits) {
  while (engine.ctx()->typeCapacity - engine.ctx()->typeTop < typeWords)
    ASSERT_TRUE(engine.Grow(kStackOverflow));
  while (engine.ctx()->dataCapacity - engine.ctx()->dataUsed < dataUnits)
    ASSERT_TRUE(engine.Grow(kDataOverflow));
}

// Lowers the capacities so that exactly this much room is left; the areas
// themselves stay larger, so nothing can be overrun.
inline void LimitRoom(TestEngine& engine, int typeWords, int dataUnits) {
  EnsureRoom(engine, typeWords, dataUnits);
  InterpContext* ctx = engine.ctx();
  ctx->typeCapacity = ctx->typeTop + typeWords;
  ctx->dataCapacity = ctx->dataUsed + dataUnits;
}

// Fills the free data units with a pattern, so that a push that forgets to
// clear a byte it should is caught.
inline void PoisonFreeData(InterpContext* ctx) {
  std::memset(DataStack(ctx) + ctx->dataUsed, 0xA5,
              8 * size_t(ctx->dataCapacity - ctx->dataUsed));
}

// A payload assembled from 32-bit words, doubles and bytes, padded to whole
// units.
class Payload {
 public:
  Payload& Words(std::initializer_list<int32_t> words) {
    for (int32_t w : words) Append(&w, 4);
    return *this;
  }
  Payload& Doubles(std::initializer_list<double> values) {
    for (double d : values) Append(&d, 8);
    return *this;
  }
  Payload& Bytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Append(&b, 1);
    return *this;
  }
  Payload& Int16(int16_t value) {
    Append(&value, 2);
    return *this;
  }
  // A list element record header.
  Payload& Element(int32_t flags, int32_t size, int32_t aux, int32_t name) {
    return Words({flags, size, aux, name});
  }
  Payload& Pad() {
    while (bytes_.size() % 8) bytes_.push_back(0);
    return *this;
  }
  int Units() const { return static_cast<int>((bytes_.size() + 7) / 8); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Append(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  std::vector<uint8_t> bytes_;
};

// Pushes a value laid out by hand (lists, inline functions, function
// references: kinds whose pushes are built elsewhere).
inline int RawPush(InterpContext* ctx, int32_t flags, int32_t aux, Payload payload) {
  payload.Pad();
  const int units = payload.Units();
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (ctx->dataUsed + units >= ctx->dataCapacity) return kDataOverflow;
  if (units > 0)
    std::memcpy(DataStack(ctx) + ctx->dataUsed, payload.bytes().data(), payload.bytes().size());
  ctx->dataUsed += units;
  auto* entry = reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  *entry = {flags, units, aux};
  ctx->typeTop += kEntryWords;
  return kOk;
}

// One value read back from the stacks.
struct StoredValue {
  int32_t flags = 0, size = 0, aux = 0;
  std::vector<uint64_t> payload;
  bool operator==(const StoredValue&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const StoredValue& v) {
  out << "{" << v.flags << ", " << v.size << ", " << v.aux << ":";
  for (uint64_t u : v.payload) out << " " << std::hex << u << std::dec;
  return out << "}";
}

// The values whose entries start at word `firstWord` of the type stack and
// whose payloads start at unit `firstUnit`, deepest first.
inline std::vector<StoredValue> ValuesFrom(InterpContext* ctx, int firstWord, int firstUnit) {
  std::vector<StoredValue> values;
  int unit = firstUnit;
  for (int w = firstWord; w + kEntryWords <= ctx->typeTop; w += kEntryWords) {
    const auto* entry = reinterpret_cast<const ValueEntry*>(TypeStack(ctx) + w);
    StoredValue v{entry->flags, entry->size, entry->aux, {}};
    v.payload.assign(DataStack(ctx) + unit, DataStack(ctx) + unit + entry->size);
    unit += entry->size;
    values.push_back(std::move(v));
  }
  return values;
}

}  // namespace oxe::test
