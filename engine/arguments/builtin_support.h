// What every builtin needs around its own work: the check of its argument
// count, the reading of an array argument, the result that takes the place
// of the arguments, scratch memory from the block, and the give-back of
// everything pushed when it refuses.
//
// The discipline these serve: a builtin that refuses leaves its arguments as
// they were, so that the host can grow the block and repeat the call after a
// memory status (1 type stack, 3 data stack), or call an object's own method
// after a 46. Its work areas come from the block, never from the process
// heap, so that running out of room for them is a 3 like any other.
#pragma once

#include <cassert>
#include <cstdint>

#include "engine/indexing/array_view.h"
#include "engine/context.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe {

// --- Argument counts -------------------------------------------------------------------
// No bound on that side.
inline constexpr int kUnboundedArgs = INT32_MAX;

// 125 below `least` arguments, 124 above `most`.
constexpr int CheckArgCount(int n, int least, int most) {
  return n < least ? kTooFewArgin : n > most ? kTooManyArgin : kOk;
}

// --- Array arguments ---------------------------------------------------------------------
// The numeric, character or logical array at `depth`, where it lies; 45 for
// any other value.
int ReadArrayArg(InterpContext* ctx, int depth, ArrayView* view);

// The double array at `depth`, where it lies, for builtins that work on
// doubles alone: its shape and planes (im null while it is real). The status
// is the argument reader's: 45 for a value of another class.
struct DoubleArrayView {
  int ndims = 2;
  // Only the first ndims are written, by the reader: the one-argument
  // builtins read it on every call and need no zero fill of the rest.
  int32_t dims[kMaxDims];
  int numel = 0;
  double* re = nullptr;
  double* im = nullptr;
};
int ReadDoubleArrayArg(InterpContext* ctx, int depth, DoubleArrayView* view);

// --- Results ---------------------------------------------------------------------------
// The result just pushed takes the place of the `args` arguments below it. A
// refused push (a non-zero `pushStatus`) pushed nothing: the status passes on
// and the arguments stay.
inline int ReplaceArgs(InterpContext* ctx, int args, int pushStatus) {
  if (pushStatus != kOk) return pushStatus;
  DeleteValues(ctx, 1, args);
  return kOk;
}

// A builtin without a result: its `args` arguments go, and called for no
// output at all (nargout < 0) it leaves the void value in their place.
int EndWithoutResult(InterpContext* ctx, int args, int nargout);

// --- Scratch ---------------------------------------------------------------------------
// Units of 8 bytes that `count` 32-bit integers take.
constexpr int64_t IntUnits(int64_t count) { return (count + 1) / 2; }
// Units of 8 bytes that `bytes` bytes take.
constexpr int64_t ByteUnits(int64_t bytes) { return (bytes + 7) / 8; }

// `units` 8-byte units at the far end of the free data stack, valid until
// the next push; 3 when fewer are free.
int TakeScratch(InterpContext* ctx, int64_t units, void** address);
template <typename T>
int TakeScratch(InterpContext* ctx, int64_t units, T** address) {
  void* raw = nullptr;
  const int status = TakeScratch(ctx, units, &raw);
  if (status == kOk) *address = static_cast<T*>(raw);
  return status;
}
// True when `units` more units fit above the data stack (a probe for room a
// later step will need after a kernel has written into an argument).
bool HasFreeUnits(InterpContext* ctx, int64_t units);

// Scratch that outlives pushes: `units` units at the far end of the free
// data stack, closed to the values pushed while it is held (they see that
// much less room and refuse with 3 when they would reach it). It is given
// back when the record goes out of scope; several are given back in the
// reverse order of taking. Its place is kept as an offset in the block, which
// stays right when the block moves and when the extension area below the data
// stack grows (the data stack's end does not move then), so the address is
// fetched anew from the block each time it is asked for.
//
// A refusal for room while it is held notes the held units too in the room
// the host is asked to grow to, so that the repeat finds both.
class HeldScratch {
 public:
  explicit HeldScratch(InterpContext* ctx) : ctx_(ctx) {}
  HeldScratch(const HeldScratch&) = delete;
  HeldScratch& operator=(const HeldScratch&) = delete;
  ~HeldScratch() { GiveBack(); }

  // Holds `units` units (none taken yet); 3 when fewer are free, 109 when no
  // block the host may grow to could hold them.
  int Take(int64_t units);
  void GiveBack();

  template <typename T = uint64_t>
  T* Data() const {
    return reinterpret_cast<T*>(BlockBase(ctx_) + at_);
  }
  int32_t units() const { return units_; }

 private:
  InterpContext* ctx_;
  BlockOffset at_ = 0;
  int32_t units_ = 0;
  int64_t roomWantedBefore_ = 0;
};

// A list of at most `capacity` values of a plain type in held scratch: what
// a builtin gathers (record places, names, positions) while it pushes.
template <typename T>
class HeldList {
 public:
  explicit HeldList(InterpContext* ctx) : area_(ctx) {}

  // Room for `capacity` values; the list starts empty. 3 or 109 as
  // HeldScratch::Take.
  int Reserve(int64_t capacity) {
    size_ = 0;
    capacity_ = capacity;
    return area_.Take(ByteUnits(capacity * int64_t{sizeof(T)}));
  }
  void Append(const T& value) {
    assert(size_ < capacity_);
    Data()[size_++] = value;
  }
  T* Data() const { return area_.Data<T>(); }
  T& operator[](int64_t i) const { return Data()[i]; }
  int64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void Resize(int64_t size) {
    assert(size <= capacity_);
    size_ = size;
  }

 private:
  HeldScratch area_;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
};

// --- Give-back on refusal ----------------------------------------------------------------
// StackMark (engine/values/stack_ops.h) records the tops of both stacks; a refusal
// midway truncates them back to the mark: `return mark.Restore(ctx, status);`.

}  // namespace oxe
