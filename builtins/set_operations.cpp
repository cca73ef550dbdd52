// unique and the set operations, computed over a copy of the elements held
// at the far end of the free data stack: one stable sort puts equal values next to each other with
// their first occurrence first, and every operation reads the runs of equal
// values of that order.
#include "builtins/set_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "builtins/concatenation.h"
#include "builtins/rearrange.h"
#include "builtins/sorting.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// The elements of one operand (or of two joined ones), copied to held
// scratch at the far end of the free data stack, so that pushing results
// cannot move them. Arrays keep their real plane, then their imaginary one;
// strings their starts (n + 1 offsets in characters), then their characters.
struct Elements {
  explicit Elements(InterpContext* ctx) : area(ctx) {}
  bool strings = false;
  ArrayView like;  // class of array elements; its addresses are not used
  int64_t n = 0;
  bool complex = false;
  HeldScratch area;
  // Addresses in the area, fetched anew by Fetch after anything that pushes.
  const unsigned char* re = nullptr;
  const unsigned char* im = nullptr;
  const int32_t* starts = nullptr;
  const char16_t* chars = nullptr;

  void Fetch() {
    if (strings) {
      starts = area.Data<int32_t>();
      chars = reinterpret_cast<const char16_t*>(area.Data() + IntUnits(n + 1));
    } else {
      re = area.Data<unsigned char>();
      im = complex ? re + 8 * PlaneUnits() : nullptr;
    }
  }
  int64_t PlaneUnits() const { return ByteUnits(n * like.width); }
  bool isDouble() const { return like.code == ELEM_DOUBLE || like.code == ELEM_DOUBLE_COMPLEX; }
  bool isSingle() const { return like.code == ELEM_SINGLE || like.code == ELEM_SINGLE_COMPLEX; }
  double Re(int64_t k) const {
    if (isDouble()) return reinterpret_cast<const double*>(re)[k];
    return reinterpret_cast<const float*>(re)[k];
  }
  double Im(int64_t k) const {
    if (!im) return 0;
    if (isDouble()) return reinterpret_cast<const double*>(im)[k];
    return reinterpret_cast<const float*>(im)[k];
  }
  std::u16string_view Text(int64_t k) const {
    return {chars + starts[k], size_t(starts[k + 1] - starts[k])};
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
  out->n = shape.records;
  // Checked and counted first, then copied.
  int64_t total = 0;
  const unsigned char* record = shape.first;
  for (int k = 0; k < shape.records; ++k, record = NextElementRecord(record)) {
    ArrayView view;
    if (!IsStringRecord(record, &view)) return kWrongType;
    total += view.numel;
  }
  if (const int status = out->area.Take(IntUnits(out->n + 1) + ByteUnits(2 * total))) return status;
  GetListShapeArg(ctx, depth, 'c', &shape);
  auto* starts = out->area.Data<int32_t>();
  auto* chars = reinterpret_cast<char16_t*>(out->area.Data() + IntUnits(out->n + 1));
  int32_t at = 0;
  record = shape.first;
  for (int k = 0; k < shape.records; ++k, record = NextElementRecord(record)) {
    ArrayView view;
    IsStringRecord(record, &view);
    starts[k] = at;
    if (view.numel > 0) std::memcpy(chars + at, view.re, 2 * size_t(view.numel));
    at += static_cast<int32_t>(view.numel);
  }
  starts[shape.records] = at;
  out->Fetch();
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
  out->complex = view.im != nullptr;
  const int64_t planeUnits = out->PlaneUnits();
  if (const int status = out->area.Take(planeUnits * (out->complex ? 2 : 1))) return status;
  ReadArrayArg(ctx, depth, &view);
  const size_t bytes = size_t(view.numel) * size_t(view.width);
  auto* to = out->area.Data<unsigned char>();
  if (bytes > 0) std::memcpy(to, view.re, bytes);
  if (out->complex && bytes > 0) std::memcpy(to + 8 * planeUnits, view.im, bytes);
  out->Fetch();
  return kOk;
}

// Ascending order with NaN last; `Same` is equality of values, under which a
// NaN equals nothing.
class ElementOrder {
 public:
  explicit ElementOrder(const Elements& e) : e_(e) {
    if (!e.strings && !e.isDouble() && !e.isSingle()) {
      compare_ = IntegerComparator(e.like.width, e.like.isUnsigned);
      comparison_.data = e.re;
    }
  }
  bool Less(int64_t a, int64_t b) const {
    if (e_.strings) return e_.Text(a) < e_.Text(b);
    if (compare_) return compare_(int(a), int(b), const_cast<ElementComparison*>(&comparison_)) < 0;
    const double ar = e_.Re(a), br = e_.Re(b);
    if (!e_.im) return !std::isnan(ar) && (std::isnan(br) || ar < br);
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
    if (e_.strings) return e_.Text(a) == e_.Text(b);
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
  explicit Runs(InterpContext* ctx) : order(ctx), start(ctx) {}
  HeldList<int32_t> order;
  HeldList<int32_t> start;
  int64_t count() const { return start.size() - 1; }
  int64_t First(int64_t r) const { return order[start[r]]; }
};

int SortIntoRuns(InterpContext* ctx, const Elements& e, Runs* runs) {
  if (const int status = runs->order.Reserve(e.n)) return status;
  if (const int status = runs->start.Reserve(e.n + 1)) return status;
  int32_t* order = runs->order.Data();
  runs->order.Resize(e.n);
  for (int64_t k = 0; k < e.n; ++k) order[k] = int32_t(k);
  const ElementOrder by(e);
  if (!e.strings && e.isDouble() && !e.im) {
    // Real doubles as sort orders them: the numbers stably (ties stay in
    // input order), the NaNs behind them in input order. The keys, their
    // positions and the sort's work live only while it runs: nothing is
    // pushed.
    double* keys = nullptr;
    if (const int status = TakeScratch(ctx, 4 * e.n, &keys)) return status;
    double* const positions = keys + e.n;
    int64_t numbers = 0;
    for (int64_t k = 0; k < e.n; ++k) {
      if (std::isnan(e.Re(k))) continue;
      keys[numbers] = e.Re(k);
      positions[numbers++] = double(k);
    }
    StableSortDoubles(keys, positions, keys + 2 * e.n, keys + 3 * e.n, numbers);
    for (int64_t k = 0; k < numbers; ++k) order[k] = int32_t(positions[k]);
    for (int64_t k = 0, behind = numbers; k < e.n; ++k)
      if (std::isnan(e.Re(k))) order[behind++] = int32_t(k);
  } else {
    // Equal elements keep their input order: the position breaks the tie.
    std::sort(order, order + e.n, [&](int32_t a, int32_t b) {
      if (by.Less(a, b)) return true;
      if (by.Less(b, a)) return false;
      return a < b;
    });
  }
  for (int64_t k = 0; k < e.n; ++k)
    if (k == 0 || !by.Same(order[k - 1], order[k])) runs->start.Append(int32_t(k));
  runs->start.Append(int32_t(e.n));
  return kOk;
}

// --- Results ------------------------------------------------------------------------

// Pushes the elements at `positions` (0-based) as a row or a column of the
// class of `e` (a list for strings; 0x0 when there are none).
int PushSelection(InterpContext* ctx, Elements& e, const HeldList<int32_t>& positions, bool row) {
  const int64_t k = positions.size();
  if (e.strings) {
    if (k == 0) return PushEmptyList(ctx);
    for (int64_t t = 0; t < k; ++t) {
      e.Fetch();
      const std::u16string_view s = e.Text(positions[t]);
      uint16_t* chars = nullptr;
      if (const int status = PushString(ctx, int(s.size()), &chars)) {
        DeleteValues(ctx, 0, int(t));
        return status;
      }
      e.Fetch();
      if (!s.empty()) std::memcpy(chars, e.Text(positions[t]).data(), 2 * s.size());
    }
    if (const int status = MakeList(ctx, int(k), false, nullptr, 0)) {
      DeleteValues(ctx, 0, int(k));
      return status;
    }
    return kOk;
  }
  bool complex = false;
  for (int64_t t = 0; t < k; ++t) complex = complex || e.Im(positions[t]) != 0;
  const int32_t dims[2] = {k == 0 ? 0 : row ? 1 : int32_t(k), k == 0 ? 0 : row ? int32_t(k) : 1};
  ArrayView out;
  if (const int status = PushArrayLike(ctx, e.like, 2, dims, complex, &out)) return status;
  e.Fetch();
  const int w = e.like.width;
  for (int64_t t = 0; t < k; ++t) {
    std::memcpy(out.re + t * w, e.re + int64_t{positions[t]} * w, size_t(w));
    if (complex) std::memcpy(out.im + t * w, e.im + int64_t{positions[t]} * w, size_t(w));
  }
  return kOk;
}

int PushIndexRow(InterpContext* ctx, const HeldList<double>& values) {
  double* re = nullptr;
  const int k = int(values.size());
  if (const int status = PushMatrix(ctx, k == 0 ? 0 : 1, k, &re, nullptr)) return status;
  if (k > 0) std::memcpy(re, values.Data(), sizeof(double) * size_t(k));
  return kOk;
}

// The outputs of an operation, first output first; pushed deepest first and
// then put in place of the `nargs` arguments, or all taken back on a refusal.
struct Outputs {
  explicit Outputs(InterpContext* ctx) : positions(ctx), rows{HeldList<double>(ctx), HeldList<double>(ctx)} {}
  // Room for `n` positions of the value output and `n` positions in each
  // index row (every operation gives at most one per element).
  int Reserve(int64_t n) {
    if (const int status = positions.Reserve(n)) return status;
    if (const int status = rows[0].Reserve(n)) return status;
    return rows[1].Reserve(n);
  }
  HeldList<int32_t> positions;  // of the value output
  bool row = false;
  HeldList<double> rows[2];  // second and third outputs
};

int PlaceOutputs(InterpContext* ctx, Elements& e, const Outputs& out, int m, int nargs) {
  int pushed = 0;
  for (int k = m - 1; k >= 1; --k) {
    if (const int status = PushIndexRow(ctx, out.rows[k - 1])) {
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

int SidesOfRuns(const Runs& runs, int64_t na, HeldList<RunSides>* sides) {
  if (const int status = sides->Reserve(runs.count())) return status;
  for (int64_t r = 0; r < runs.count(); ++r) {
    RunSides s;
    for (int64_t t = runs.start[r]; t < runs.start[r + 1]; ++t) {
      const int64_t p = runs.order[t];
      if (p < na) {
        if (s.firstA < 0) s.firstA = p;
      } else if (s.firstB < 0) {
        s.firstB = p - na;
      }
    }
    sides->Append(s);
  }
  return kOk;
}

// The joined operands on top, sorted into runs of equal values, with the
// sides of each run and room for the outputs.
struct JoinedRuns {
  explicit JoinedRuns(InterpContext* ctx) : e(ctx), runs(ctx), sides(ctx), out(ctx) {}
  Elements e;
  int64_t na = 0;
  Runs runs;
  HeldList<RunSides> sides;
  Outputs out;
};

int ReadJoinedRuns(InterpContext* ctx, JoinedRuns* j) {
  if (const int status = ReadJoined(ctx, &j->e, &j->na)) return status;
  if (const int status = SortIntoRuns(ctx, j->e, &j->runs)) return status;
  if (const int status = SidesOfRuns(j->runs, j->na, &j->sides)) return status;
  return j->out.Reserve(j->runs.count());
}

// A two-operand operation with `m` outputs: `pick(sides, na, &outputs)`
// chooses what each run of the joined operands gives, in sorted order (a
// run's first element is a's when a has one). Results taken from a stay a
// row with `row`, and for strings.
template <typename Pick>
int JoinedOperation(InterpContext* ctx, int m, bool row, Pick pick) {
  JoinedRuns j(ctx);
  if (const int status = ReadJoinedRuns(ctx, &j)) return status;
  j.out.row = j.e.strings || row;
  for (int64_t r = 0; r < j.sides.size(); ++r) pick(j.sides[r], j.na, &j.out);
  return PlaceOutputs(ctx, j.e, j.out, m, 2);
}

// The run's value taken from a when a holds it, else from b (union, setxor).
void PickFromEitherSide(const RunSides& s, int64_t na, Outputs* out) {
  if (s.firstA >= 0) {
    out->positions.Append(int32_t(s.firstA));
    out->rows[0].Append(double(s.firstA + 1));
  } else {
    out->positions.Append(int32_t(na + s.firstB));
    out->rows[1].Append(double(s.firstB + 1));
  }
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
  Elements e(ctx);
  if (const int status = ReadElements(ctx, 0, &e)) return status;
  Runs runs(ctx);
  if (const int status = SortIntoRuns(ctx, e, &runs)) return status;
  Outputs out(ctx);
  if (const int status = out.positions.Reserve(runs.count())) return status;
  if (const int status = out.rows[0].Reserve(runs.count())) return status;
  if (const int status = out.rows[1].Reserve(e.n)) return status;
  out.row = e.strings || IsRowShaped(ctx, 0);
  HeldList<double>& first = out.rows[0];
  HeldList<double>& where = out.rows[1];
  where.Resize(e.n);
  for (int64_t r = 0; r < runs.count(); ++r) {
    const int64_t p = runs.First(r);
    out.positions.Append(int32_t(p));
    first.Append(double(p + 1));
    for (int64_t t = runs.start[r]; t < runs.start[r + 1]; ++t) where[runs.order[t]] = double(r + 1);
  }
  return PlaceOutputs(ctx, e, out, m, 1);
}

int UnionBuiltin(InterpContext* ctx, BuiltinCall call) {
  return JoinedOperation(ctx, std::clamp(call.nargout, 1, 3), false, &PickFromEitherSide);
}

int IntersectBuiltin(InterpContext* ctx, BuiltinCall call) {
  return JoinedOperation(ctx, std::clamp(call.nargout, 1, 3), false,
                         [](const RunSides& s, int64_t, Outputs* out) {
                           if (s.firstA < 0 || s.firstB < 0) return;
                           out->positions.Append(int32_t(s.firstA));
                           out->rows[0].Append(double(s.firstA + 1));
                           out->rows[1].Append(double(s.firstB + 1));
                         });
}

int SetdiffBuiltin(InterpContext* ctx, BuiltinCall call) {
  // Only the values and their positions in a exist.
  if (call.nargout > 2) return kTooManyArgout;
  return JoinedOperation(ctx, std::max(call.nargout, 1), IsRowShaped(ctx, 1),
                         [](const RunSides& s, int64_t, Outputs* out) {
                           if (s.firstA < 0 || s.firstB >= 0) return;
                           out->positions.Append(int32_t(s.firstA));
                           out->rows[0].Append(double(s.firstA + 1));
                         });
}

int SetxorBuiltin(InterpContext* ctx, BuiltinCall call) {
  return JoinedOperation(ctx, std::clamp(call.nargout, 1, 3), false,
                         [](const RunSides& s, int64_t na, Outputs* out) {
                           if ((s.firstA >= 0) == (s.firstB >= 0)) return;
                           PickFromEitherSide(s, na, out);
                         });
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
  Elements e(ctx);
  int64_t na = 0;
  if (const int status = ReadJoined(ctx, &e, &na)) return status;
  Runs runs(ctx);
  if (const int status = SortIntoRuns(ctx, e, &runs)) return status;
  HeldList<RunSides> sides(ctx);
  if (const int status = SidesOfRuns(runs, na, &sides)) return status;
  uint8_t* truth = nullptr;
  if (na == 0) dims[0] = dims[1] = 0, nd = 2;
  if (const int status = PushLogicalArray(ctx, nd, dims, &truth)) return status;
  for (int64_t r = 0; r < runs.count(); ++r)
    for (int64_t t = runs.start[r]; t < runs.start[r + 1]; ++t) {
      const int64_t p = runs.order[t];
      if (p < na) truth[p] = sides[r].firstB >= 0 ? 1 : 0;
    }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
