/*
 * Checks that stacks, call frames and heap fit together, stopping at the first fault. The walk
 * bounds the two stack tops, then checks the heap and the shared variables, and then follows back
 * links down from the current frame, checking frame variables and the values between frames.
 * Variables and stack values both end in one recursive check of flags, size and payload, which
 * re-enters itself through list elements. Failures go through one function that stores the
 * message, and outer levels put their position in front of it. A lone value can be checked the
 * same way without a context.
 */
#include "engine/values/value_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// Walks the stacks from the top down, frame by frame, so that it needs no
// list of the frames: it runs on stacks read from outside (an engine image)
// before they are accepted, and takes nothing from the process heap.
class Checker {
 public:
  explicit Checker(InterpContext* ctx) : ctx_(ctx) {}

  // The order matters: the walk indexes by typeTop and dataUsed, and variables are read through
  // heap cells, so bounds and heap are checked first.
  bool Run() {
    if (ctx_->typeTop < 0 || ctx_->typeTop > ctx_->typeCapacity)
      return Bad("typeTop %d outside 0..%d", ctx_->typeTop, ctx_->typeCapacity);
    if (ctx_->dataUsed < 0 || ctx_->dataUsed > ctx_->dataCapacity)
      return Bad("dataUsed %d outside 0..%d", ctx_->dataUsed, ctx_->dataCapacity);
    if (!CheckHeap()) return false;
    if (!CheckSharedVariables()) return false;

    // Values fill the gaps between frames; their payloads tile the data
    // stack, the topmost value's payload ending at dataUsed.
    int64_t unit = ctx_->dataUsed;
    int limit = ctx_->typeTop;  // where the values above the next frame end
    int index = ctx_->currentFrame;
    int frames = 0;
    // One turn handles one frame and the values above it, up to `limit`. An accepted back link is
    // a positive distance, so `index` keeps falling and the loop ends.
    while (index >= 0) {
      if (++frames > kMaxFrames) return Bad("more than %d frames", kMaxFrames);
      int frameEnd = 0;
      if (!CheckFrame(index, limit, &frameEnd)) return false;
      if (!CheckValuesBetween(frameEnd, limit, &unit)) return false;
      limit = index;
      const int backLink = TypeStack(ctx_)[index + kFrameBackLink];
      // A link of -1, or one reaching below word 0, ends the walk at this frame; zero and other
      // negative distances are refused.
      if (backLink == -1 || index - backLink < 0) break;
      if (backLink <= 0) return Bad("frame at word %d: back link %d", index, backLink);
      index -= backLink;
    }
    // Values may also lie below the lowest frame, from word 0 up to it.
    if (!CheckValuesBetween(0, limit, &unit)) return false;
    // The sizes were subtracted from dataUsed on the way down: 10 units with sizes 5, 2 and 3
    // reach 0. A remainder means units that belong to no value.
    if (unit != 0)
      return Bad("payloads cover %lld units, dataUsed is %d",
                 static_cast<long long>(ctx_->dataUsed - unit), ctx_->dataUsed);
    return true;
  }

  const char* error() const { return error_; }

  // Starts at nesting depth 0, as for a value lying directly on the stack.
  bool CheckOneValue(int32_t flags, int32_t size, int32_t aux, const unsigned char* payload) {
    return CheckValue(flags, size, aux, payload, 0);
  }

 private:
  // The result is always false, so a check can fail with `return Bad(...)` or `ok || Bad(...)`.
  // The format positions are 2 and 3 because `this` counts as the first argument. Text beyond 255
  // characters is cut off.
  [[gnu::format(printf, 2, 3)]] bool Bad(const char* format, ...) {
    // The message may quote the one it replaces.
    char text[sizeof error_];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::memcpy(error_, text, sizeof error_);
    return false;
  }

  // The values between type-stack words `from` and `to`, last first; `unit`
  // is where the payload of the last one ends and becomes where the first
  // one's begins.
  bool CheckValuesBetween(int from, int to, int64_t* unit) {
    if ((to - from) % kEntryWords != 0)
      return Bad("%d words between word %d and %d are not whole entries", to - from, from, to);
    for (int w = to - kEntryWords; w >= from; w -= kEntryWords) {
      const auto* entry = reinterpret_cast<const ValueEntry*>(TypeStack(ctx_) + w);
      // Tested before the subtraction, so `*unit` never drops below zero and the payload address
      // stays inside the data stack.
      if (entry->size < 0 || entry->size > *unit)
        return Bad("value at word %d: size %d passes dataUsed %d", w, entry->size,
                   ctx_->dataUsed);
      *unit -= entry->size;
      const auto* payload = reinterpret_cast<const unsigned char*>(DataStack(ctx_) + *unit);
      if (!CheckValue(entry->flags, entry->size, entry->aux, payload, 0))
        return Bad("value at word %d: %s", w, error_);
    }
    return true;
  }

  // The blocks tile the heap, and every block before the allocator's search
  // start is in use: a search that starts there and finds nothing is final.
  bool CheckHeap() {
    const int32_t searchFrom = ctx_->heapSearchFrom;
    if (searchFrom < 0 || searchFrom > ctx_->heapCells)
      return Bad("heap search starts at cell %d, the heap has %d", searchFrom, ctx_->heapCells);
    int64_t cell = 0;
    bool searchFromIsABlock = searchFrom == 0;
    while (cell < ctx_->heapCells) {
      const uint32_t header = HeapHeaderAt(ctx_, static_cast<int32_t>(cell));
      if (cell < searchFrom && (header & kHeapInUseBit) == 0)
        return Bad("free block at cell %lld before the heap search start %d",
                   static_cast<long long>(cell), searchFrom);
      // A header counts the cells after itself, hence the + 1, which also guarantees progress. In
      // a heap of 9 cells, sizes 3 and 4 put headers at cells 0 and 4 and end at 9; a search start
      // of 9 is accepted when both blocks are in use.
      cell += (header & kHeapSizeMask) + 1;
      searchFromIsABlock |= cell == searchFrom;
    }
    if (cell != ctx_->heapCells)
      return Bad("heap blocks end at cell %lld, the heap has %d", static_cast<long long>(cell),
                 ctx_->heapCells);
    if (!searchFromIsABlock)
      return Bad("heap search starts at cell %d, inside a block", searchFrom);
    return true;
  }

  // A variable's cell: an allocated heap block holding its value record,
  // whose size (and every enclosing size below it) fits the block. The
  // block may keep spare room after the record. A link to a global or
  // persistent variable leads to the shared value's cell.
  bool CheckVariableCell(int32_t block, bool followLink) {
    // A block is named by the cell after its header. This read relies on the callers having
    // checked that `block` is above 0 and below heapCells.
    const uint32_t header = HeapHeaderAt(ctx_, block - 1);
    if ((header & kHeapInUseBit) == 0) return Bad("cell %d is a free block", block);
    const int64_t cells = header & kHeapSizeMask;
    if (cells < kElementHeaderUnits) return Bad("cell %d of %lld cells", block, (long long)cells);
    const auto* record = reinterpret_cast<const unsigned char*>(HeapBase(ctx_) + block);
    ListElementHeader h;
    std::memcpy(&h, record, sizeof h);
    // Added in 64 bits, so a huge size cannot wrap around and seem to fit.
    if (h.size < 0 || kElementHeaderUnits + int64_t{h.size} > cells)
      return Bad("cell %d: value of %d units in a block of %lld cells", block, h.size,
                 (long long)cells);
    // Only a frame slot may hold a link. The shared cell is checked with `followLink` false, so a
    // link to a link fails and this recursion goes one step deep at most.
    if (h.flags == VAL_REF) {
      if (!followLink || h.size != 4) return Bad("cell %d: a link where a value belongs", block);
      int32_t words[8];
      std::memcpy(words, record + 8 * kElementHeaderUnits, sizeof words);
      if (words[1] != 1 || words[2] < 0 || words[2] >= ctx_->functionCount)
        return Bad("cell %d: a link to entry %d", block, words[2]);
      const int32_t shared = FunctionEntry(ctx_, words[2])[kEntryCode];
      if (shared <= 0 || shared >= ctx_->heapCells) return true;  // not given a value yet
      return CheckVariableCell(shared, false);
    }
    if (!CheckValue(h.flags, h.size, h.aux, record + 8 * kElementHeaderUnits, 0))
      return Bad("cell %d: %s", block, error_);
    return true;
  }

  // Global and persistent variables: their function-table entries hold the
  // value's block in the code word.
  bool CheckSharedVariables() {
    for (int i = 1; i < ctx_->functionCount; ++i) {
      const int32_t* entry = FunctionEntry(ctx_, i);
      const int32_t cell = entry[kEntryCode];
      // An entry whose code word is 0 or less names no heap block, so there is nothing to follow.
      if (!IsVariableEntry(entry) || cell <= 0) continue;
      if (cell >= ctx_->heapCells) return Bad("shared variable %d: cell %d", i, cell);
      if (!CheckVariableCell(cell, false))
        return Bad("shared variable %d: %s", i, error_);
    }
    return true;
  }

  // The frame at word `index`, below word `limit`: its header and slots lie
  // inside that room and each slot holds a sound variable; `*end` is the
  // word after the frame.
  bool CheckFrame(int index, int limit, int* end) {
    // The header must fit into the room before its counts can be read.
    if (index + kFrameHeaderWords > limit)
      return Bad("frame at word %d passes word %d", index, limit);
    const int32_t* frame = TypeStack(ctx_) + index;
    const int64_t inlineNames = frame[kFrameInlineNameCount];
    const int64_t localCount = frame[kFrameLocalCount];
    // The stacks may come from outside (an engine image): counts are
    // judged in 64 bits and the slots must lie inside the frame's room.
    if (localCount < 0 || index + SlotOffset(localCount) > limit)
      return Bad("frame at word %d: %lld slots pass word %d", index,
                 static_cast<long long>(localCount), limit);
    // A frame with inline names is measured by its name table, one without them by its slot area.
    int64_t frameEnd = index + kFrameHeaderWords +
                       (inlineNames > 0 ? InlineTableWords(inlineNames) : SlotAreaWords(localCount));
    // The base frame keeps 48 reserved words after its names.
    if (frame[kFrameCallerSegment] == kBaseFrameMark && frame[kFrameBackLink] < 0)
      frameEnd += kBaseFrameReservedWords;
    if (frameEnd > limit)
      return Bad("frame at word %d ends at %lld, past word %d", index,
                 static_cast<long long>(frameEnd), limit);
    for (int s = 0; s < frame[kFrameLocalCount]; ++s) {
      const int32_t slot = *SlotWord(frame, s);
      // These two marks stand in the slot itself and name no cell; other contents must be a cell
      // number inside the heap.
      if (slot == kSlotUndefined || slot == kSlotHeldScalar) continue;
      if ((slot <= 0 || slot >= ctx_->heapCells))
        return Bad("frame at word %d: slot %d holds cell %d", index, s, slot);
      if (!CheckVariableCell(slot, true))
        return Bad("frame at word %d: variable %d: %s", index, s, error_);
    }
    *end = static_cast<int>(frameEnd);
    return true;
  }

  // Accepts one layout per array: header, dimensions, elements, zero fill. The size tests come
  // before the reads that depend on them: one unit for the code and dimension count, then the
  // whole header for the dimensions.
  bool CheckTypedArray(int32_t kind, int32_t size, const unsigned char* payload) {
    if (size < 1) return Bad("typed array of %d units", size);
    int32_t code, dimCount;
    std::memcpy(&code, payload, 4);
    std::memcpy(&dimCount, payload + 4, 4);
    if (dimCount < 2 || dimCount > kMaxDims) return Bad("typed array of %d dimensions", dimCount);
    // Three dimensions take (3 + 3) / 2 = 3 units: code, count, three sizes and a padding word.
    const int headerUnits = TypedHeaderUnits(dimCount);
    if (size < headerUnits) return Bad("typed array header passes its %d units", size);
    const int width = ElementWidth(code);
    if (width == 0) return Bad("element code %d", code);
    if (kind == BLOB_CHAR && code != ELEM_UINT16) return Bad("char array of code %d", code);
    if (kind == BLOB_LOGICAL && code != ELEM_UINT8) return Bad("logical array of code %d", code);
    int32_t dims[kMaxDims];
    std::memcpy(dims, payload + 8, 4 * dimCount);
    int64_t numel = 1;
    bool anyZero = false;
    for (int i = 0; i < dimCount; ++i) {
      if (dims[i] < 0) return Bad("negative dimension %d", dims[i]);
      anyZero |= dims[i] == 0;
      numel *= dims[i];
      // Tested after each factor, so the 64-bit product cannot overflow: the count so far is below
      // 2^30 and the next dimension below 2^31.
      if (numel > kMaxFloatElements) return Bad("element count passes the limit");
    }
    // A shape has one stored form: 2-by-3-by-1 must appear as 2-by-3.
    if (dimCount > 2 && dims[dimCount - 1] == 1) return Bad("trailing singleton dimension kept");
    if (anyZero && (dimCount != 2 || dims[0] != 0 || dims[1] != 0))
      return Bad("an empty array is not 0x0");
    // Two-dimensional doubles belong in plain numeric entries, where the column count is in `aux`.
    if (dimCount <= 2 && (code == ELEM_DOUBLE || code == ELEM_DOUBLE_COMPLEX))
      return Bad("a 2-D double array stored as a typed array");
    if (numel == 0 && IsComplexElementCode(code)) return Bad("empty array with a complex code");
    if (dimCount % 2 == 1) {
      int32_t pad;
      std::memcpy(&pad, payload + 8 + 4 * dimCount, 4);
      if (pad != 0) return Bad("header padding word is %d", pad);
    }
    // A 1-by-5 character array has 10 bytes, which take 2 units after the 2 header units, 4 in
    // all; bytes 10 to 15 must then be zero. A complex code doubles the bytes for its second
    // plane.
    const int64_t bytes = numel * width * (IsComplexElementCode(code) ? 2 : 1);
    const int64_t units = headerUnits + (bytes + 7) / 8;
    if (units != size) return Bad("typed array needs %lld units, has %d", (long long)units, size);
    const unsigned char* elements = payload + 8 * headerUnits;
    for (int64_t b = bytes; b < 8 * (units - headerUnits); ++b)
      if (elements[b] != 0) return Bad("fill byte %lld is not zero", static_cast<long long>(b));
    if (kind == BLOB_LOGICAL)
      for (int64_t i = 0; i < numel; ++i)
        if (elements[i] > 1) return Bad("logical element %lld is %d", (long long)i, elements[i]);
    return true;
  }

  // Reads the dimension element of a cell or structure array; answers the
  // element count (and field count for structure arrays).
  bool CheckDimensionElement(int32_t listKind, const unsigned char* payload, int32_t size,
                             int64_t* numel, int32_t* fields) {
    if (size < kElementHeaderUnits) return Bad("cell or structure array without dimensions");
    ListElementHeader h;
    std::memcpy(&h, payload, sizeof h);
    if (h.flags != VAL_BLOB || h.aux != BLOB_ARRAY || h.name != 0)
      return Bad("dimension element {%d, %d, %d, %d}", h.flags, h.size, h.aux, h.name);
    if (size < kElementHeaderUnits + h.size) return Bad("dimension element passes its list");
    const unsigned char* array = payload + 8 * kElementHeaderUnits;
    int32_t header[4];
    std::memcpy(header, array, sizeof header);
    const int32_t c = header[3];
    // The element must be a 1-by-c int32 array: 2 header units plus c values, two to a unit. For c
    // = 3 that is (3 + 1) / 2 + 2 = 4 units.
    if (header[0] != ELEM_INT32 || header[1] != 2 || header[2] != 1 || c < 1 ||
        h.size != (c + 1) / 2 + 2)
      return Bad("malformed dimension element");
    auto value = [array](int i) {
      int32_t v;
      std::memcpy(&v, array + 16 + 4 * size_t(i), 4);
      return v;
    };
    // A structure array's last value is its field count: 2, 3, 4 means 2-by-3 with 4 fields, so 6
    // elements, and CheckList expects 24 records. For a cell array all values are dimensions.
    const int dims = listKind == LIST_STRUCT_ARRAY ? c - 1 : c;
    *numel = 1;
    for (int i = 0; i < dims; ++i) {
      if (value(i) < 0) return Bad("negative dimension %d", value(i));
      *numel *= value(i);
    }
    *fields = listKind == LIST_STRUCT_ARRAY ? value(c - 1) : 1;
    return true;
  }

  // Steps through the element records and checks their values one level deeper. The nesting limit
  // bounds the recursion between this method and CheckValue.
  bool CheckList(int32_t listKind, int32_t size, const unsigned char* payload, int depth) {
    if (depth > kMaxNesting) return Bad("lists nested deeper than %d", kMaxNesting);
    int64_t offset = 0;
    int64_t elements = 0;
    // Stays -1 for kinds without a dimension element, whose record count is then not compared with
    // anything.
    int64_t expected = -1;
    int32_t fields = 1;
    if (listKind == LIST_CELL || listKind == LIST_STRUCT_ARRAY) {
      if (!CheckDimensionElement(listKind, payload, size, &expected, &fields)) return false;
      ListElementHeader h;
      std::memcpy(&h, payload, sizeof h);
      // The dimension element is stepped over and does not count as a record.
      offset = kElementHeaderUnits + h.size;
      expected *= fields;
    }
    while (offset < size) {
      if (offset + kElementHeaderUnits > size) return Bad("element header passes the list");
      ListElementHeader h;
      std::memcpy(&h, payload + 8 * offset, sizeof h);
      if (h.size < 0 || offset + kElementHeaderUnits + h.size > size)
        return Bad("element %lld of size %d passes the list", (long long)elements, h.size);
      // Structures, structure arrays, objects and field-value lists count as named, though
      // field-value lists may leave the name 0. Plain lists and cells must have 0.
      const bool named = listKind != LIST_PLAIN && listKind != LIST_CELL;
      if (named && listKind != LIST_FIELD_VALUES && h.name == 0)
        return Bad("field %lld has no name", static_cast<long long>(elements));
      if (!named && h.name != 0) return Bad("list element %lld has a name", (long long)elements);
      if (!CheckValue(h.flags, h.size, h.aux, payload + 8 * (offset + kElementHeaderUnits),
                      depth + 1))
        return false;
      // The size is known not to be negative, so this advances at least two units and the loop
      // ends.
      offset += kElementHeaderUnits + h.size;
      ++elements;
    }
    if (expected >= 0 && elements != expected)
      return Bad("%lld element records, the dimensions give %lld", (long long)elements,
                 (long long)expected);
    return true;
  }

  // Compares the whole flag word, not single bits, so a combination such as 3 reaches the default
  // case and fails.
  bool CheckValue(int32_t flags, int32_t size, int32_t aux, const unsigned char* payload,
                  int depth) {
    if (size < 0) return Bad("negative size %d", size);
    switch (flags) {
      case VAL_REAL:
      case VAL_COMPLEX: {
        if (aux < 0) return Bad("negative column count %d", aux);
        if (aux == 0) {
          if (size != 0) return Bad("0 columns with %d units", size);
          return true;
        }
        // One complex row takes twice its columns in units: 2-by-3 complex has 12 units, a
        // multiple of 6. Doubling in 64 bits keeps a large `aux` from overflowing.
        const int64_t plane = flags == VAL_COMPLEX ? 2 * int64_t{aux} : aux;
        if (size % plane != 0) return Bad("%d units are not whole rows of %d", size, aux);
        // An empty matrix is stored only as 0-by-0, so zero units demand zero columns.
        if (size == 0) return Bad("0 rows with %d columns", aux);
        return true;
      }
      case VAL_BLOB:
        switch (aux) {
          case BLOB_NULL:
            return size == 0 || Bad("null value of %d units", size);
          case BLOB_ARRAY:
          case BLOB_CHAR:
          case BLOB_LOGICAL:
            return CheckTypedArray(aux, size, payload);
          case BLOB_BOUND_CALL:
            // A bound call's payload follows the plain list layout, so its records must be
            // unnamed.
            return CheckList(LIST_PLAIN, size, payload, depth);
          default:
            // The remaining kinds pass from 0 upwards with their payload unread.
            return aux >= 0 || Bad("blob kind %d", aux);
        }
      case VAL_LIST:
        return CheckList(aux, size, payload, depth);
      // Nothing is examined here; CheckVariableCell deals with a link in a variable's cell before
      // it would call this method.
      case VAL_REF:
        return true;
      case VAL_VOID:
        return (size == 0 && aux == 0) || Bad("void value {%d, %d}", size, aux);
      case VAL_NAMED:
        if (size != 0) return Bad("named-argument marker of %d units", size);
        // The marker carries its identifier as a negative number, so 0 and above are refused.
        return aux < 0 || Bad("named-argument marker with identifier %d", aux);
      case VAL_RESUME:
        return size == 0 || Bad("resume marker of %d units", size);
      default:
        return Bad("flags %d", flags);
    }
  }

  static constexpr int kMaxFrames = 4096;
  static constexpr int kMaxNesting = 256;
  InterpContext* ctx_;
  char error_[256] = {};
};

}  // namespace

std::string CheckValueStacks(InterpContext* ctx) {
  Checker checker(ctx);
  return checker.Run() ? std::string() : std::string(checker.error());
}

// The message buffer is a member of the checker, which lives on the call stack, so no std::string
// is built here.
bool ValueStacksAreSound(InterpContext* ctx) { return Checker(ctx).Run(); }

// The checker gets a null context, so a check added below CheckValue must not read `ctx_`: it
// would dereference null on this path.
bool ValueLayoutIsSound(int32_t flags, int32_t size, int32_t aux, const void* payload) {
  // The checks of a value read no context.
  return Checker(nullptr).CheckOneValue(flags, size, aux, static_cast<const unsigned char*>(payload));
}

}  // namespace oxe
