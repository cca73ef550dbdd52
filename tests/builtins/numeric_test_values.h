// Numeric values read back from the stacks as plain records, for comparison
// with expected values written in the tests' own terms: the class, the form
// (plain matrix or typed array), the dimensions and the elements. Floating
// elements compare exactly, a NaN equal to a NaN and a zero's sign counting.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/values.h"

namespace oxe::test {

struct NumericValue {
  std::string cls;  // "double", "single", "int8" ... "uint64", "char", "logical"
  bool plain = false;  // a plain matrix (double only)
  std::vector<int32_t> dims;
  bool complex = false;
  std::vector<double> re, im;  // floating classes
  std::vector<int64_t> ints;   // integer, character and logical classes

  bool operator==(const NumericValue& o) const {
    return cls == o.cls && plain == o.plain && dims == o.dims && complex == o.complex &&
           SameDoubles(re, o.re) && SameDoubles(im, o.im) && ints == o.ints;
  }

  static bool SameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
  }
  static bool SameDoubles(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (!SameDouble(a[k], b[k])) return false;
    return true;
  }
};

inline std::ostream& operator<<(std::ostream& out, const NumericValue& v) {
  out << v.cls << (v.plain ? " plain" : "") << (v.complex ? " complex" : "") << " [";
  for (size_t k = 0; k < v.dims.size(); ++k) out << (k ? "x" : "") << v.dims[k];
  out << "]";
  for (double d : v.re) out << " " << d;
  if (v.complex) {
    out << " |";
    for (double d : v.im) out << " " << d;
  }
  for (int64_t i : v.ints) out << " " << i;
  return out;
}

inline std::string IntegerClassName(int32_t code) {
  const std::string base = (code & 128) ? "uint" : "int";
  return base + std::to_string(8 * (code & 0x7F));
}

inline int32_t IntegerClassCode(const std::string& cls) {
  if (cls == "char") return ELEM_UINT16;
  if (cls == "logical") return ELEM_UINT8;
  const bool isUnsigned = cls[0] == 'u';
  const int bits = std::stoi(cls.substr(isUnsigned ? 4 : 3));
  return bits / 8 + (isUnsigned ? 128 : 0);
}

// The numeric value at `depth`; cls "?" for any other kind.
inline NumericValue ReadNumeric(InterpContext* ctx, int depth) {
  NumericValue v;
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  double *re = nullptr, *im = nullptr;
  float *fre = nullptr, *fim = nullptr;
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  if (GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, &im) == 0) {
    v.cls = "double";
    v.plain = IsPlainNumeric(EntryAtDepth(ctx, depth)->flags);
    v.complex = im != nullptr;
    v.re.assign(re, re + numel);
    if (im) v.im.assign(im, im + numel);
  } else if (GetSingleArrayArg(ctx, depth, &ndims, dims, &numel, &fre, &fim) == 0) {
    v.cls = "single";
    v.complex = fim != nullptr;
    v.re.assign(fre, fre + numel);
    if (fim) v.im.assign(fim, fim + numel);
  } else if (GetIntegerArrayArg(ctx, depth, &ndims, dims, &numel, &size, &isUnsigned,
                                &elements) == 0) {
    const int32_t kind = EntryAtDepth(ctx, depth)->aux;
    v.cls = kind == BLOB_CHAR      ? "char"
            : kind == BLOB_LOGICAL ? "logical"
                                   : IntegerClassName(size | (isUnsigned ? 128 : 0));
    for (int k = 0; k < numel; ++k)
      v.ints.push_back(
          LoadIntegerElement(static_cast<unsigned char*>(elements) + size * k, size, isUnsigned));
  } else {
    v.cls = "?";
    return v;
  }
  v.dims.assign(dims, dims + ndims);
  return v;
}

// Expected values. Dimensions {} mean 1x1; a double of two dimensions is a
// plain matrix.
inline std::vector<int32_t> Shape(std::vector<int32_t> dims) {
  return dims.empty() ? std::vector<int32_t>{1, 1} : dims;
}
inline NumericValue D(std::vector<int32_t> dims, std::vector<double> re,
                      std::vector<double> im = {}, bool complex = false) {
  NumericValue v;
  v.cls = "double";
  v.dims = Shape(dims);
  v.plain = v.dims.size() == 2;
  v.complex = complex || !im.empty();
  v.re = re;
  v.im = im;
  return v;
}
inline NumericValue DScalar(double x) { return D({}, {x}); }
inline NumericValue DComplex(double re, double im) { return D({}, {re}, {im}, true); }
// Elements are given as doubles and rounded to single here.
inline NumericValue S(std::vector<int32_t> dims, std::vector<double> re,
                      std::vector<double> im = {}, bool complex = false) {
  NumericValue v = D(dims, re, im, complex);
  v.cls = "single";
  v.plain = false;
  for (double& x : v.re) x = static_cast<float>(x);
  for (double& x : v.im) x = static_cast<float>(x);
  return v;
}
inline NumericValue I(const std::string& cls, std::vector<int32_t> dims,
                      std::vector<int64_t> values) {
  NumericValue v;
  v.cls = cls;
  v.dims = Shape(dims);
  v.ints = values;
  return v;
}
// The empty double matrix [].
inline NumericValue Empty() { return D({0, 0}, {}); }

}  // namespace oxe::test
