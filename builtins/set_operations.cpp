// unique and the set operations, computed over a copy of the elements taken
// out of the stack: one stable sort puts equal values next to each other with
// their first occurrence first, and every operation reads the runs of equal
// values of that order.
#include "builtins/set_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/concatenation.h"
#include "builtins/rearrange.h"
#include "builtins/sorting.h"
#include "base/sorts.h"
#include "engine/args.h"
#include "engine/builtin_table.h"
#include "engine/index_arith.h"
#include "engine/lists.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"

namespace oxe {
namespace {

// The elements of one operand (or of two joined ones), copied out of the
// stack so that pushing results cannot move them.
struct Elements {
  bool strings = false;
  ArrayView like;  // class of array elements; its addresses are not used
  int64_t n = 0;
  std::vector<unsigned char> re, im;  // like.width bytes per element
  std::vector<std::u16string> text;
  bool isDouble() const { return like.code == ELEM_DOUBLE || like.code == ELEM_DOUBLE_COMPLEX; }
  bool isSingle() const { return like.code == ELEM_SINGLE || like.code == ELEM_SINGLE_COMPLEX; }
  double Re(int64_t k) const {
    if (isDouble()) return reinterpret_cast<const double*>(re.data())[k];
    return reinterpret_cast<const float*>(re.data())[k];
  }
  double Im(int64_t k) const {
    if (im.empty()) return 0;
    if (isDouble()) return reinterpret_cast<const double*>(im.data())[k];
    return reinterpret_cast<const float*>(im.data())[k];
  }
};

bool IsStringRecord(const unsigned char* record, ArrayView* view) {
  ListElementHeader h;
  std::memcpy(&h, record, sizeof h);
  auto* payload = const_cast<unsigned char*>(record + 8 * kElementHeaderUnits);
  if (DescribeArray(h.flags, h.size, h.aux, payload, view) != kOk) return false;
  return view->kind == BLOB_CHAR && view->nd == 2 && view->dims[0] <= 1;
}

// A list or cell array whose elements must all be strings (45 otherwise).
int ReadStrings(InterpContext* ctx, int depth, Elements* out) {
  ListShape shape;
  if (GetListShapeArg(ctx, depth, 'c', &shape) != kOk) return kWrongTypeBuiltin;
  out->strings = true;
  out->text.clear();
  const unsigned char* record = shape.first;
  for (int k = 0; k < shape.records; ++k) {
    ArrayView view;
    if (!IsStringRecord(record, &view)) return kWrongType;
    out->text.emplace_back(reinterpret_cast<const char16_t*>(view.re), size_t(view.numel));
    ListElementHeader h;
    std::memcpy(&h, record, sizeof h);
    record += 8 * (int64_t{kElementHeaderUnits} + h.size);
  }
  out->n = int64_t(out->text.size());
  return kOk;
}

int ReadElements(InterpContext* ctx, int depth, Elements* out) {
  if (IsObject(ctx, depth)) return kWrongTypeBuiltin;
  if (IsListOrCell(ctx, depth)) return ReadStrings(ctx, depth, out);
  ArrayView view;
  if (ReadArrayArg(ctx, depth, &view) != kOk) return kWrongTypeBuiltin;
  out->strings = false;
  out->like = view;
  out->like.re = out->like.im = nullptr;
  out->n = view.numel;
  const size_t bytes = size_t(view.numel) * size_t(view.width);
  out->re.assign(view.re, view.re + bytes);
  if (view.im) out->im.assign(view.im, view.im + bytes);
  else out->im.clear();
  return kOk;
}

// Ascending order with NaN last; `Same` is equality of values, under which a
// NaN equals nothing.
class ElementOrder {
 public:
  explicit ElementOrder(const Elements& e) : e_(e) {
    if (!e.strings && !e.isDouble() && !e.isSingle()) {
      compare_ = IntegerComparator(e.like.width, e.like.isUnsigned);
      comparison_.data = e.re.data();
    }
  }
  bool Less(int64_t a, int64_t b) const {
    if (e_.strings) return e_.text[a] < e_.text[b];
    if (compare_) return compare_(int(a), int(b), const_cast<ElementComparison*>(&comparison_)) < 0;
    const double ar = e_.Re(a), br = e_.Re(b);
    if (e_.im.empty()) return !std::isnan(ar) && (std::isnan(br) || ar < br);
    const double ai = e_.Im(a), bi = e_.Im(b);
    const bool aNaN = std::isnan(ar) || std::isnan(ai), bNaN = std::isnan(br) || std::isnan(bi);
    if (aNaN || bNaN) return !aNaN;
    // Magnitude, then absolute real part, then imaginary part; the real part
    // last, so that distinct values with equal keys never interleave.
    const double am = std::hypot(ar, ai), bm = std::hypot(br, bi);
    if (am != bm) return am < bm;
    if (std::fabs(ar) != std::fabs(br)) return std::fabs(ar) < std::fabs(br);
    if (ai != bi) return ai < bi;
    return ar < br;
  }
  bool Same(int64_t a, int64_t b) const {
    if (e_.strings) return e_.text[a] == e_.text[b];
    if (compare_) return compare_(int(a), int(b), const_cast<ElementComparison*>(&comparison_)) == 0;
    return e_.Re(a) == e_.Re(b) && e_.Im(a) == e_.Im(b);
  }

 private:
  const Elements& e_;
  ElementComparator compare_ = nullptr;
  ElementComparison comparison_;
};

// The elements in ascending order, equal ones in input order, and the runs
// of equal values: run r spans order[start[r] .. start[r+1]).
struct Runs {
  std::vector<int64_t> order;
  std::vector<int64_t> start;
  int64_t count() const { return int64_t(start.size()) - 1; }
};

Runs SortIntoRuns(const Elements& e) {
  Runs runs;
  runs.order.resize(size_t(e.n));
  for (int64_t k = 0; k < e.n; ++k) runs.order[size_t(k)] = k;
  const ElementOrder order(e);
  if (!e.strings && e.isDouble() && e.im.empty()) {
    // Real doubles go through the shared kernel: ties stay in index order.
    std::vector<double> keys(size_t(e.n)), index(size_t(e.n));
    for (int64_t k = 0; k < e.n; ++k) {
      keys[size_t(k)] = e.Re(k);
      index[size_t(k)] = double(k);
    }
    if (e.n > 0) ShellSortDoublesWithIndex(keys.data(), index.data(), int(e.n), 1, false);
    for (int64_t k = 0; k < e.n; ++k) runs.order[size_t(k)] = int64_t(index[size_t(k)]);
  } else {
    std::stable_sort(runs.order.begin(), runs.order.end(),
                     [&](int64_t a, int64_t b) { return order.Less(a, b); });
  }
  for (int64_t k = 0; k < e.n; ++k)
    if (k == 0 || !order.Same(runs.order[size_t(k - 1)], runs.order[size_t(k)]))
      runs.start.push_back(k);
  runs.start.push_back(e.n);
  return runs;
}

// --- Results ------------------------------------------------------------------------

// Pushes the elements at `positions` (0-based) as a row or a column of the
// class of `e` (a list for strings; 0x0 when there are none).
int PushSelection(InterpContext* ctx, const Elements& e, const std::vector<int64_t>& positions,
                  bool row) {
  const int64_t k = int64_t(positions.size());
  if (e.strings) {
    if (k == 0) return PushEmptyList(ctx);
    for (int64_t t = 0; t < k; ++t) {
      const std::u16string& s = e.text[size_t(positions[size_t(t)])];
      uint16_t* chars = nullptr;
      if (const int status = PushString(ctx, int(s.size()), &chars)) {
        DeleteValues(ctx, 0, int(t));
        return status;
      }
      if (!s.empty()) std::memcpy(chars, s.data(), 2 * s.size());
    }
    if (const int status = MakeList(ctx, int(k), false, nullptr, 0)) {
      DeleteValues(ctx, 0, int(k));
      return status;
    }
    return kOk;
  }
  bool complex = false;
  for (int64_t p : positions) complex = complex || e.Im(p) != 0;
  const int32_t dims[2] = {k == 0 ? 0 : row ? 1 : int32_t(k), k == 0 ? 0 : row ? int32_t(k) : 1};
  ArrayView out;
  if (const int status = PushArrayLike(ctx, e.like, 2, dims, complex, &out)) return status;
  const int w = e.like.width;
  for (int64_t t = 0; t < k; ++t) {
    std::memcpy(out.re + t * w, e.re.data() + positions[size_t(t)] * w, size_t(w));
    if (complex) std::memcpy(out.im + t * w, e.im.data() + positions[size_t(t)] * w, size_t(w));
  }
  return kOk;
}

int PushIndexRow(InterpContext* ctx, const std::vector<double>& values) {
  double* re = nullptr;
  const int k = int(values.size());
  if (const int status = PushMatrix(ctx, k == 0 ? 0 : 1, k, &re, nullptr)) return status;
  if (k > 0) std::memcpy(re, values.data(), sizeof(double) * size_t(k));
  return kOk;
}

// The outputs of an operation, first output first; pushed deepest first and
// then put in place of the `nargs` arguments, or all taken back on a refusal.
struct Outputs {
  bool hasValue = false;
  std::vector<int64_t> positions;  // of the value output
  bool row = false;
  std::vector<std::vector<double>> indexRows;  // second and third outputs
};

int PlaceOutputs(InterpContext* ctx, const Elements& e, const Outputs& out, int m, int nargs) {
  int pushed = 0;
  for (int k = m - 1; k >= 1; --k) {
    if (const int status = PushIndexRow(ctx, out.indexRows[size_t(k - 1)])) {
      DeleteValues(ctx, 0, pushed);
      return status;
    }
    ++pushed;
  }
  if (const int status = PushSelection(ctx, e, out.positions, out.row)) {
    DeleteValues(ctx, 0, pushed);
    return status;
  }
  DeleteValues(ctx, m, nargs);
  return kOk;
}

// Whether results taken from the value stay a row: lists, and arrays of one
// row; of doubles, only two-dimensional ones.
bool IsRowShaped(InterpContext* ctx, int depth) {
  if (IsListOrCell(ctx, depth)) return true;
  ArrayView view;
  if (ReadArrayArg(ctx, depth, &view) != kOk || view.dims[0] != 1) return false;
  const bool isDouble = view.code == ELEM_DOUBLE || view.code == ELEM_DOUBLE_COMPLEX;
  return !isDouble || view.nd == 2;
}

int64_t CountOf(InterpContext* ctx, int depth) {
  if (IsListOrCell(ctx, depth)) {
    ListShape shape;
    return GetListShapeArg(ctx, depth, 'c', &shape) == kOk ? shape.records : 0;
  }
  int nd = 0, numel = 0;
  int32_t dims[kMaxDims] = {};
  return GetArraySize(ctx, depth, &nd, dims, &numel) == kOk ? numel : 0;
}

// The two arguments on top, joined as columns into one copy whose elements
// are read out; the copy is gone again on return. *na counts a's elements.
int ReadJoined(InterpContext* ctx, Elements* joined, int64_t* na) {
  if (IsObject(ctx, 0) || IsObject(ctx, 1)) return kWrongTypeBuiltin;
  *na = CountOf(ctx, 1);
  if (const int status = DuplicateValues(ctx, 0, 2)) return status;
  if (const int status = JoinAsColumns(ctx)) {
    DeleteValues(ctx, 0, 2);
    return status;
  }
  const int status = ReadElements(ctx, 0, joined);
  DeleteValues(ctx, 0, 1);
  return status;
}

// Which operands each run of the joined elements holds, and the first
// position of each side in it (-1 when none).
struct RunSides {
  int64_t firstA = -1, firstB = -1;
};

std::vector<RunSides> SidesOfRuns(const Runs& runs, int64_t na) {
  std::vector<RunSides> sides(size_t(runs.count()));
  for (int64_t r = 0; r < runs.count(); ++r)
    for (int64_t t = runs.start[size_t(r)]; t < runs.start[size_t(r + 1)]; ++t) {
      const int64_t p = runs.order[size_t(t)];
      RunSides& s = sides[size_t(r)];
      if (p < na) {
        if (s.firstA < 0) s.firstA = p;
      } else if (s.firstB < 0) {
        s.firstB = p - na;
      }
    }
  return sides;
}

}  // namespace

int JoinAsColumns(InterpContext* ctx) {
  if (IsListOrCell(ctx, 0) && IsListOrCell(ctx, 1)) {
    // Lists are joined as the elements of a, then those of b.
    int count = 0;
    if (const int status = DuplicateValues(ctx, 1, 1)) return status;
    if (const int status = ExpandList(ctx, &count)) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
    int countB = 0;
    if (const int status = DuplicateValues(ctx, count, 1)) {
      DeleteValues(ctx, 0, count);
      return status;
    }
    if (const int status = ExpandList(ctx, &countB)) {
      DeleteValues(ctx, 0, count + 1);
      return status;
    }
    if (const int status = MakeList(ctx, count + countB, false, nullptr, 0)) {
      DeleteValues(ctx, 0, count + countB);
      return status;
    }
    DeleteValues(ctx, 1, 2);
    return kOk;
  }
  if (IsListOrCell(ctx, 0) != IsListOrCell(ctx, 1)) return kWrongTypeBuiltin;
  // Columns of both, joined vertically; the arguments stay until it worked.
  if (const int status = DuplicateValues(ctx, 0, 2)) return status;
  int status = ReshapeTop(ctx, 0, nullptr);
  if (status == kOk) {
    RollValues(ctx, 2, 1);
    status = ReshapeTop(ctx, 0, nullptr);
    RollValues(ctx, 2, 1);
  }
  if (status == kOk) status = ConcatenateTop(ctx, 2, 1);
  if (status != kOk) {
    DeleteValues(ctx, 0, 2);
    return status;
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int UniqueBuiltin(InterpContext* ctx, BuiltinCall call) {
  int m = call.nargout;
  m = std::clamp(m, 1, 3);
  Elements e;
  if (const int status = ReadElements(ctx, 0, &e)) return status;
  const Runs runs = SortIntoRuns(e);
  Outputs out;
  out.row = e.strings || IsRowShaped(ctx, 0);
  std::vector<double> first, where(size_t(e.n));
  for (int64_t r = 0; r < runs.count(); ++r) {
    const int64_t p = runs.order[size_t(runs.start[size_t(r)])];
    out.positions.push_back(p);
    first.push_back(double(p + 1));
    for (int64_t t = runs.start[size_t(r)]; t < runs.start[size_t(r + 1)]; ++t)
      where[size_t(runs.order[size_t(t)])] = double(r + 1);
  }
  out.indexRows = {first, where};
  return PlaceOutputs(ctx, e, out, m, 1);
}

int UnionBuiltin(InterpContext* ctx, BuiltinCall call) {
  int m = call.nargout;
  m = std::clamp(m, 1, 3);
  Elements e;
  int64_t na = 0;
  if (const int status = ReadJoined(ctx, &e, &na)) return status;
  const Runs runs = SortIntoRuns(e);
  Outputs out;
  out.row = e.strings;
  std::vector<double> ia, ib;
  for (int64_t r = 0; r < runs.count(); ++r) {
    const int64_t p = runs.order[size_t(runs.start[size_t(r)])];
    out.positions.push_back(p);
    if (p < na) ia.push_back(double(p + 1));
    else ib.push_back(double(p - na + 1));
  }
  out.indexRows = {ia, ib};
  return PlaceOutputs(ctx, e, out, m, 2);
}

int IntersectBuiltin(InterpContext* ctx, BuiltinCall call) {
  int m = call.nargout;
  m = std::clamp(m, 1, 3);
  Elements e;
  int64_t na = 0;
  if (const int status = ReadJoined(ctx, &e, &na)) return status;
  const Runs runs = SortIntoRuns(e);
  const std::vector<RunSides> sides = SidesOfRuns(runs, na);
  Outputs out;
  out.row = e.strings;
  std::vector<double> ia, ib;
  for (size_t r = 0; r < sides.size(); ++r) {
    if (sides[r].firstA < 0 || sides[r].firstB < 0) continue;
    out.positions.push_back(sides[r].firstA);
    ia.push_back(double(sides[r].firstA + 1));
    ib.push_back(double(sides[r].firstB + 1));
  }
  out.indexRows = {ia, ib};
  return PlaceOutputs(ctx, e, out, m, 2);
}

int SetdiffBuiltin(InterpContext* ctx, BuiltinCall call) {
  int m = call.nargout;
  // Only the values and their positions in a exist.
  if (m > 2) return kTooManyArgout;
  m = std::max(m, 1);
  const bool row = IsRowShaped(ctx, 1);
  Elements e;
  int64_t na = 0;
  if (const int status = ReadJoined(ctx, &e, &na)) return status;
  const Runs runs = SortIntoRuns(e);
  const std::vector<RunSides> sides = SidesOfRuns(runs, na);
  Outputs out;
  out.row = e.strings || row;
  std::vector<double> ia;
  for (const RunSides& s : sides) {
    if (s.firstA < 0 || s.firstB >= 0) continue;
    out.positions.push_back(s.firstA);
    ia.push_back(double(s.firstA + 1));
  }
  out.indexRows = {ia};
  return PlaceOutputs(ctx, e, out, m, 2);
}

int SetxorBuiltin(InterpContext* ctx, BuiltinCall call) {
  int m = call.nargout;
  m = std::clamp(m, 1, 3);
  Elements e;
  int64_t na = 0;
  if (const int status = ReadJoined(ctx, &e, &na)) return status;
  const Runs runs = SortIntoRuns(e);
  const std::vector<RunSides> sides = SidesOfRuns(runs, na);
  Outputs out;
  out.row = e.strings;
  std::vector<double> ia, ib;
  for (const RunSides& s : sides) {
    if ((s.firstA >= 0) == (s.firstB >= 0)) continue;
    if (s.firstA >= 0) {
      out.positions.push_back(s.firstA);
      ia.push_back(double(s.firstA + 1));
    } else {
      out.positions.push_back(na + s.firstB);
      ib.push_back(double(s.firstB + 1));
    }
  }
  out.indexRows = {ia, ib};
  return PlaceOutputs(ctx, e, out, m, 2);
}

int IsmemberBuiltin(InterpContext* ctx, BuiltinCall) {
  int nd = 2;
  int32_t dims[kMaxDims] = {};
  if (IsListOrCell(ctx, 1)) {
    ListShape shape;
    if (GetListShapeArg(ctx, 1, 'c', &shape) != kOk) return kWrongTypeBuiltin;
    nd = shape.ndims < 2 ? 2 : shape.ndims;
    std::copy(shape.dims, shape.dims + nd, dims);
  } else {
    int numel = 0;
    if (IsObject(ctx, 1) || GetArraySize(ctx, 1, &nd, dims, &numel) != kOk)
      return kWrongTypeBuiltin;
  }
  Elements e;
  int64_t na = 0;
  if (const int status = ReadJoined(ctx, &e, &na)) return status;
  const Runs runs = SortIntoRuns(e);
  const std::vector<RunSides> sides = SidesOfRuns(runs, na);
  uint8_t* truth = nullptr;
  if (na == 0) dims[0] = dims[1] = 0, nd = 2;
  if (const int status = PushLogicalArray(ctx, nd, dims, &truth)) return status;
  for (int64_t r = 0; r < runs.count(); ++r)
    for (int64_t t = runs.start[size_t(r)]; t < runs.start[size_t(r + 1)]; ++t) {
      const int64_t p = runs.order[size_t(t)];
      if (p < na) truth[p] = sides[size_t(r)].firstB >= 0 ? 1 : 0;
    }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
