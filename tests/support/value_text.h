// Values on the stacks as short texts, for tests that compare whole argument
// lists: numbers and rows, [], logical scalars, strings, null, named-argument
// markers ("Name:"), lists ("list{...}") and structures ("struct{A=1 B='x'}").
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe::test {

// The string on top of the stack, each unit narrowed to one byte.
inline std::string TopText(InterpContext* ctx) {
  uint16_t* chars = nullptr;
  int n = 0;
  EXPECT_EQ(GetStringArg(ctx, 0, &chars, &n), kOk);
  std::string text;
  for (int k = 0; k < n; ++k) text += static_cast<char>(chars[k]);
  return text;
}

inline ListElementHeader RecordHeaderAt(const unsigned char* at) {
  ListElementHeader h;
  std::memcpy(&h, at, sizeof h);
  return h;
}

inline std::string NumberText(double x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

inline std::string Describe(InterpContext* ctx, const ValueEntry& e, const unsigned char* payload);

inline std::string DescribeFields(InterpContext* ctx, const unsigned char* p,
                                  const unsigned char* end) {
  std::string s = "{";
  for (bool first = true; p < end; first = false) {
    const ListElementHeader h = RecordHeaderAt(p);
    const char* text = nullptr;
    int length = 0;
    if (!first) s += " ";
    if (h.name != 0 && GetIdentifierText(ctx, h.name, &text, &length) == kOk)
      s += std::string(text, length) + "=";
    const ValueEntry inner{h.flags, h.size, h.aux};
    s += Describe(ctx, inner, p + 16);
    p += 8 * (2 + int64_t{h.size});
  }
  return s + "}";
}

// Enough of every kind the tests meet: scalars and rows, [], logical
// scalars, strings, null, markers, lists and structures.
inline std::string Describe(InterpContext* ctx, const ValueEntry& e, const unsigned char* payload) {
  if (IsNamedMarker(e.flags)) {
    const char* text = nullptr;
    int length = 0;
    GetIdentifierText(ctx, e.aux, &text, &length);
    return std::string(text, length) + ":";
  }
  if (IsPlainNumeric(e.flags)) {
    if (e.size == 0) return "[]";
    const auto* x = reinterpret_cast<const double*>(payload);
    if (e.size == 1) return NumberText(x[0]);
    std::string s = "[";
    for (int i = 0; i < e.size; ++i) s += (i ? " " : "") + NumberText(x[i]);
    return s + "]";
  }
  if (IsListFamily(e.flags)) {
    const std::string fields = DescribeFields(ctx, payload, payload + 8 * int64_t{e.size});
    return e.aux == LIST_STRUCT ? "struct" + fields : e.aux == LIST_PLAIN ? "list" + fields : "?";
  }
  if (e.flags == VAL_BLOB && e.aux == BLOB_NULL) return "null";
  const auto* header = reinterpret_cast<const int32_t*>(payload);
  int64_t numel = 1;
  for (int i = 0; i < header[1]; ++i) numel *= header[2 + i];
  const unsigned char* data = payload + 8 * TypedHeaderUnits(header[1]);
  if (e.flags == VAL_BLOB && e.aux == BLOB_CHAR) {
    std::string s = "'";
    for (int64_t i = 0; i < numel; ++i) {
      uint16_t c;
      std::memcpy(&c, data + 2 * i, 2);
      s += static_cast<char>(c);
    }
    return s + "'";
  }
  if (e.flags == VAL_BLOB && e.aux == BLOB_LOGICAL && numel == 1) return data[0] ? "true" : "false";
  return "?";
}

inline std::string DescribeAt(InterpContext* ctx, int depth) {
  return Describe(ctx, *EntryAtDepth(ctx, depth),
                  static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth)));
}

// The top n values, deepest first, separated by "; ".
inline std::string DescribeTop(InterpContext* ctx, int n) {
  std::string s;
  for (int depth = n - 1; depth >= 0; --depth) s += DescribeAt(ctx, depth) + (depth ? "; " : "");
  return s;
}

}  // namespace oxe::test
