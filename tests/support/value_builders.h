// Values of every kind for the value suites, as operations that the test
// host can repeat after growing the block (engine.Run). Kinds whose pushes
// are built elsewhere (lists, structures, cells, function values) are laid
// out by hand.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/value_test_support.h"

namespace oxe::test {

using Build = std::function<int(InterpContext*)>;

// Field and class identifiers used by hand-laid values; any negative id will
// do for the stacks.
inline constexpr int32_t kFieldA = -4;
inline constexpr int32_t kFieldB = -8;
inline constexpr int32_t kClassId = -21;

inline Build Scalar(double x) {
  return [=](InterpContext* c) { return PushRealScalar(c, x); };
}

// Always stored complex, even with an imaginary part of 0.
inline Build Complex(double re, double im) {
  return [=](InterpContext* c) {
    double *r = nullptr, *i = nullptr;
    const int s = PushMatrix(c, 1, 1, &r, &i);
    if (s == kOk) *r = re, *i = im;
    return s;
  };
}

inline Build Matrix(int rows, int columns, std::vector<double> re, std::vector<double> im = {}) {
  return [=](InterpContext* c) {
    double *r = nullptr, *i = nullptr;
    const int s = PushMatrix(c, rows, columns, &r, im.empty() ? nullptr : &i);
    if (s == kOk) {
      std::copy(re.begin(), re.end(), r);
      std::copy(im.begin(), im.end(), i);
    }
    return s;
  };
}

// The 0-by-0 matrix.
inline Build EmptyMatrix() { return Matrix(0, 0, {}); }

// A 1-by-n row of reals.
inline Build Row(std::vector<double> values) {
  return Matrix(1, static_cast<int>(values.size()), values);
}

inline Build Doubles(std::vector<int32_t> dims, std::vector<double> re,
                     std::vector<double> im = {}) {
  return [=](InterpContext* c) {
    double *r = nullptr, *i = nullptr;
    const int s = PushDoubleArray(c, static_cast<int>(dims.size()), dims.data(), &r,
                                  im.empty() ? nullptr : &i);
    if (s == kOk && r) {
      std::copy(re.begin(), re.end(), r);
      std::copy(im.begin(), im.end(), i);
    }
    return s;
  };
}

inline Build Singles(std::vector<int32_t> dims, std::vector<float> re, std::vector<float> im = {}) {
  return [=](InterpContext* c) {
    float *r = nullptr, *i = nullptr;
    const int s = PushSingleArray(c, static_cast<int>(dims.size()), dims.data(), &r,
                                  im.empty() ? nullptr : &i);
    if (s == kOk) {
      std::copy(re.begin(), re.end(), r);
      std::copy(im.begin(), im.end(), i);
    }
    return s;
  };
}

// Elements keep their low `size` bytes.
inline Build Integers(int size, bool isUnsigned, std::vector<int32_t> dims,
                      std::vector<int64_t> values) {
  return [=](InterpContext* c) {
    void* e = nullptr;
    const int s = PushIntegerArray(c, static_cast<int>(dims.size()), dims.data(), size,
                                   isUnsigned, &e);
    if (s == kOk)
      for (size_t k = 0; k < values.size(); ++k)
        std::memcpy(static_cast<char*>(e) + k * size, &values[k], size);
    return s;
  };
}

inline Build Text(std::string text, int rows = 1) {
  return [=](InterpContext* c) {
    const int n = static_cast<int>(text.size());
    const int32_t dims[2] = {n > 0 ? rows : 0, n > 0 ? n / rows : 0};
    uint16_t* chars = nullptr;
    const int s = PushCharArray(c, 2, dims, &chars);
    if (s == kOk)
      for (int k = 0; k < n; ++k) chars[k] = static_cast<unsigned char>(text[k]);
    return s;
  };
}

inline Build Logicals(std::vector<int32_t> dims, std::vector<uint8_t> bytes) {
  return [=](InterpContext* c) {
    uint8_t* b = nullptr;
    const int s = PushLogicalArray(c, static_cast<int>(dims.size()), dims.data(), &b);
    if (s == kOk) std::copy(bytes.begin(), bytes.end(), b);
    return s;
  };
}

inline Build Null() {
  return [](InterpContext* c) { return PushBlob(c, BLOB_NULL, 0, nullptr); };
}
inline Build Void() {
  return [](InterpContext* c) { return PushVoid(c); };
}
inline Build Marker(int32_t name) {
  return [=](InterpContext* c) { return PushNamedArgMarker(c, name); };
}
inline Build Raw(int32_t flags, int32_t aux, Payload payload) {
  return [=](InterpContext* c) { return RawPush(c, flags, aux, payload); };
}

// --- Hand-laid list-family and function values ----------------------------------

inline Build ListOfScalars(std::vector<double> values) {
  Payload p;
  for (double v : values) p.Element(VAL_REAL, 1, 1, 0).Doubles({v});
  return Raw(VAL_LIST, LIST_PLAIN, p);
}
inline Build StructOneField() {
  return Raw(VAL_LIST, LIST_STRUCT, Payload().Element(VAL_REAL, 1, 1, kFieldA).Doubles({7}));
}
inline Build Object() {
  return Raw(VAL_LIST, kClassId, Payload().Element(VAL_REAL, 1, 1, kFieldA).Doubles({7}));
}
inline Build FieldValues() {
  return Raw(VAL_LIST, LIST_FIELD_VALUES,
             Payload().Element(VAL_REAL, 1, 1, kFieldA).Doubles({1})
                 .Element(VAL_REAL, 1, 1, kFieldA).Doubles({2}));
}
// A 2x2 cell array of empty matrices: 13 units.
inline Build Cell2x2() {
  return Raw(VAL_LIST, LIST_CELL,
             Payload()
                 .Element(VAL_BLOB, 3, BLOB_ARRAY, 0)
                 .Words({ELEM_INT32, 2, 1, 2, 2, 2})
                 .Element(0, 0, 0, 0)
                 .Element(0, 0, 0, 0)
                 .Element(0, 0, 0, 0)
                 .Element(0, 0, 0, 0));
}
// A 1x2 structure array with one field.
inline Build StructArray1x2() {
  return Raw(VAL_LIST, LIST_STRUCT_ARRAY,
             Payload()
                 .Element(VAL_BLOB, 4, BLOB_ARRAY, 0)
                 .Words({ELEM_INT32, 2, 1, 3, 1, 2, 1, 0})
                 .Element(VAL_REAL, 1, 1, kFieldA).Doubles({1})
                 .Element(VAL_REAL, 1, 1, kFieldA).Doubles({2}));
}
// A 1x3 structure array without fields: no element records at all.
inline Build StructArrayWithoutFields() {
  return Raw(VAL_LIST, LIST_STRUCT_ARRAY,
             Payload().Element(VAL_BLOB, 4, BLOB_ARRAY, 0).Words({ELEM_INT32, 2, 1, 3, 1, 3, 0, 0}));
}
// A list holding a structure of two fields, one of them a string, and a cell.
inline Build NestedList() {
  Payload p;
  p.Element(VAL_LIST, 2 + 1 + 2 + 3, LIST_STRUCT, 0)
      .Element(VAL_REAL, 1, 1, kFieldA).Doubles({3})
      .Element(VAL_BLOB, 3, BLOB_CHAR, kFieldB).Words({ELEM_UINT16, 2, 1, 2}).Bytes({'h', 0, 'i', 0})
      .Pad();
  p.Element(VAL_LIST, 13, LIST_CELL, 0)
      .Element(VAL_BLOB, 3, BLOB_ARRAY, 0)
      .Words({ELEM_INT32, 2, 1, 2, 2, 2})
      .Element(0, 0, 0, 0).Element(0, 0, 0, 0).Element(0, 0, 0, 0).Element(0, 0, 0, 0);
  return Raw(VAL_LIST, LIST_PLAIN, p);
}
inline Build FunctionReference() {
  return Raw(VAL_BLOB, BLOB_FUNCREF, Payload().Int16(3).Int16(0).Bytes({'s', 'i', 'n', 0}));
}
// An inline function: three code words, the text "x + 1", and optionally the
// image of the scalar 5 as its saved value.
inline Payload InlinePayload(bool withSavedValue, int16_t textLength = 5) {
  Payload p;
  p.Int16(3).Int16(11).Int16(12).Int16(13).Int16(textLength).Bytes({'x', ' ', '+', ' ', '1'}).Pad();
  if (withSavedValue) p.Words({VAL_REAL, 1, 1, 0}).Doubles({5});
  return p;
}
// A bound call: a value to pass first and a marker naming the function.
inline Build BoundCall() {
  return Raw(VAL_BLOB, BLOB_BOUND_CALL,
             Payload().Element(VAL_REAL, 1, 1, 0).Doubles({2}).Element(VAL_RESUME, 0, kFieldA, 0));
}
// An object of a native class that no registered table names: class 3 of a
// table far past those the test host registers.
inline Build NativeObject() {
  return Raw(VAL_BLOB, BLOB_NATIVE_BASE + 128 * 40 + 3, Payload().Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace oxe::test
