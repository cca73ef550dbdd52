// A value written out as text for comparing the outcomes of the ways the
// machine runs the same code: what differs between two ways is a fault, what
// is the same needs no reading.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/values/values.h"

namespace oxe::fuzz {

// Appends the `units` payload units of a value of `flags`: the numbers of a
// real or complex matrix compared as the scalars are, every NaN alike
// (arithmetic done one way or another may give a NaN of either sign), and
// so the numbers of the elements a list, a cell array or a structure holds,
// record by record.
inline void AppendPayload(std::string& out, int32_t flags, const unsigned char* bytes, int64_t units) {
  auto appendBytes = [&](const unsigned char* from, int64_t count) {
    for (int64_t i = 0; i < 8 * count; ++i) out += " " + std::to_string(from[i]);
  };
  if (flags == VAL_REAL || flags == VAL_COMPLEX) {
    for (int64_t unit = 0; unit < units; ++unit) {
      double x = 0;
      std::memcpy(&x, bytes + 8 * unit, sizeof x);
      if (std::isnan(x)) out += " NaN";
      else appendBytes(bytes + 8 * unit, 1);
    }
    return;
  }
  if (!IsListFamily(flags)) {
    appendBytes(bytes, units);
    return;
  }
  int64_t at = 0;
  while (at + kElementHeaderUnits <= units) {
    const ListElementHeader h = ReadElementHeader(bytes + 8 * at);
    appendBytes(bytes + 8 * at, kElementHeaderUnits);
    at += kElementHeaderUnits;
    if (h.size < 0 || h.size > units - at) break;  // (not a record: the rest as it lies)
    AppendPayload(out, h.flags, bytes + 8 * at, h.size);
    at += h.size;
  }
  appendBytes(bytes + 8 * at, units - at);
}

}  // namespace oxe::fuzz
