// A variable store in a buffer of its own, values with recognisable
// contents (cell k of value s holds s * 2^20 + k), and the writer and reader
// of saved stores held in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe::test {

struct StoreArea {
  std::vector<uint64_t> cells;  // 8-byte aligned
  explicit StoreArea(int32_t size, bool init = true) : cells(size_t(size + 7) / 8 + 1, 0xDDDDDDDDDDDDDDDDull) {
    if (init) {
      EXPECT_EQ(InitVariableStore(s(), size), 0);
    }
  }
  uint8_t* s() { return reinterpret_cast<uint8_t*>(cells.data()); }
  StoreHeader& header() { return *store::Header(s()); }
};

inline uint64_t ValueCell(int64_t serial, int64_t k) { return uint64_t(serial) << 20 | uint64_t(k); }

// Puts a value of `cells` cells with the contents of `serial`; answers the status.
inline int Put(uint8_t* store, int32_t id, int32_t back, int32_t variable, int32_t cells, int64_t serial) {
  void* data = nullptr;
  const int status = PutStoredValue(store, id, back, variable, cells, &data);
  if (status == 0 && cells > 0) {
    uint64_t* out = static_cast<uint64_t*>(data);
    for (int32_t k = 0; k < cells; ++k) out[k] = ValueCell(serial, k);
  }
  return status;
}

// The serial of the value in the row, checked cell by cell; -1 for a value
// of zero cells, -2 without value, -3 marked, -4 for contents of no serial,
// -5 when the row cannot be read.
inline int64_t SerialOf(uint8_t* store, int32_t id, int32_t back, int32_t variable) {
  if (IsStoredValueMarked(store, id, back, variable)) return -3;
  if (!HasStoredValue(store, id, back, variable)) return -2;
  int32_t cells = -1;
  void* data = nullptr;
  if (GetStoredValue(store, id, back, variable, &cells, &data) != 0) return -5;
  if (cells == 0) return -1;
  const uint64_t* in = static_cast<const uint64_t*>(data);
  const int64_t serial = int64_t(in[0] >> 20);
  for (int32_t k = 0; k < cells; ++k) {
    if (in[k] != ValueCell(serial, k)) return -4;
  }
  return serial;
}

// A StoreWriter appending to the std::vector<uint8_t> it is given.
inline bool AppendImageBytes(const void* bytes, size_t count, void* user) {
  auto* out = static_cast<std::vector<uint8_t>*>(user);
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), in, in + count);
  return true;
}

// Saved bytes served in order to ReadImageBytes.
struct ImageSource {
  const std::vector<uint8_t>* bytes;
  size_t position = 0;
  int readsLeft = 1000;  // reads that succeed
};

inline bool ReadImageBytes(void* bytes, size_t count, void* user) {
  ImageSource* source = static_cast<ImageSource*>(user);
  if (source->readsLeft-- <= 0 || source->position + count > source->bytes->size()) return false;
  std::memcpy(bytes, source->bytes->data() + source->position, count);
  source->position += count;
  return true;
}

}  // namespace oxe::test
