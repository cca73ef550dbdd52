// The display of values: the line buffer, the choice of a displayer by kind of
// value, the display of statement results and the disp builtin.
#include <cstring>

#include "base/number_format.h"
#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/frames/frames.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "engine/values/values.h"
#include "textio/display.h"
#include "textio/textio.h"

namespace oxe {

// --- Line buffer ------------------------------------------------------------------

LineBuffer::LineBuffer(InterpContext* ctx, int fd) : ctx_(ctx), fd_(fd) {
  // The buffer borrows the free data stack instead of allocating, so there is nothing to release.
  // Its address and size are read once, here, and go stale if the stack grows.
  void* free = nullptr;
  GetFreeDataSpace(ctx, &size_, &free);
  text_ = static_cast<char*>(free);
}

void LineBuffer::Reserve(int n) {
  // One byte is always kept back: with size 128 and 100 bytes pending, n = 27 still fits, while n
  // = 28 flushes. An empty buffer is left alone, since flushing could not make more room for an
  // oversized piece.
  if (pos_ > 0 && int64_t{pos_} + n >= size_) Flush();
}

void LineBuffer::Append(const char* text) { AppendCString(text_, &pos_, text, size_); }

void LineBuffer::Append(const char* text, int length) {
  AppendBytes(text_, &pos_, text, length, size_);
}

void LineBuffer::Put(char c) {
  // A full buffer drops the character silently; callers that must not lose text call Reserve
  // first.
  if (pos_ < size_ - 1) text_[pos_++] = c;
}

void LineBuffer::Write(const char* text, int length) {
  if (status_ != kOk || length <= 0) return;
  status_ = WriteToFd(ctx_, fd_, text, length);
}

void LineBuffer::PollBreak() {
  // An earlier write failure is not overwritten by a break, because polling stops once the status
  // is set.
  if (status_ == kOk && PollUserBreak(ctx_)) status_ = kHalted;
}

void LineBuffer::Flush() {
  const int length = pos_;
  // The position is reset before the write, so the pending text is discarded even when the write
  // fails.
  pos_ = 0;
  if (length == 0) return;
  Write(text_, length);
  PollBreak();
}

void LineBuffer::EndLine() {
  const int length = pos_;
  pos_ = 0;
  Write(text_, length);
  // Unlike Flush, this writes its newline even when no text is pending, which is how blank lines
  // are made.
  if (status_ == kOk) status_ = WriteNewlineToFd(ctx_, fd_);
  PollBreak();
}

namespace {

// Numeric, character and logical arrays: a description line first where the
// shape is not plain to see, then each page of up to three dimensions.
int DisplayTypedArray(LineBuffer& line) {
  InterpContext* ctx = line.ctx();
  const int kind = EntryAtDepth(ctx, 0)->aux;
  ArrayView v;
  if (ReadArrayArg(ctx, 0, &v) != kOk) return kWrongTypeBuiltin;
  const bool isChar = kind == BLOB_CHAR;
  const bool isLogical = kind == BLOB_LOGICAL;
  const bool numeric = !isChar && !isLogical;
  const bool isInteger = IsIntegerElementCode(v.code);
  const bool scalar = v.nd == 2 && v.numel == 1;
  const char letter = ctx->displayLetter;

  // Real or complex scalars and ordinary two-dimensional text go without a description. A logical
  // array gets one only when it is empty or has more than two dimensions.
  if (v.nd > 2 || (numeric && !scalar) || (isLogical && v.numel == 0)) {
    const int describedKind = isInteger ? v.width : IsSingleView(v) ? kDescribeSingle
                                                                    : kDescribeDouble;
    // Asking for the whole size flushes any pending text, so the description starts in an empty
    // buffer.
    line.Reserve(line.size());
    DescribeArray(line.Text(), line.size(), line.Position(), describedKind, v.isUnsigned,
                  v.im != nullptr, isLogical, isChar, v.nd, v.dims, -1);
    line.EndLine();
  }
  // Beyond three dimensions the description is the entire display.
  if (v.nd > 3) return kOk;

  const int rows = v.dims[0];
  const int cols = v.dims[1];
  const int pages = v.nd == 3 ? v.dims[2] : 1;
  const int64_t pageSize = int64_t{rows} * cols;
  for (int page = 0; page < pages && line.ok(); ++page) {
    // Pages lie one after another, so in a 2x3x2 array the second page (page = 1) starts at
    // element 6. The 64-bit page size keeps the product from overflowing an int.
    const int64_t at = page * pageSize;
    if (v.nd == 3) {
      if (page > 0 && ctx->displayLoose) line.EndLine();
      line.Append("(:,:,");
      FormatInt32Decimal(line.Text(), line.Position(), page + 1, false, 0, false, false, false, 1,
                         line.size());
      line.Append(") =");
      line.EndLine();
    }
    if (IsDoubleView(v)) {
      const auto* re = reinterpret_cast<const double*>(v.re);
      const auto* im = reinterpret_cast<const double*>(v.im);
      DisplayDoubleMatrix(line, rows, cols, re + at, im ? im + at : nullptr);
    } else if (IsSingleView(v)) {
      const auto* re = reinterpret_cast<const float*>(v.re);
      const auto* im = reinterpret_cast<const float*>(v.im);
      DisplaySingleMatrix(line, rows, cols, re + at, im ? im + at : nullptr, scalar, true);
    } else if (isChar) {
      DisplayCharMatrix(line, rows, cols, reinterpret_cast<const uint16_t*>(v.re) + at);
    } else if (isLogical) {
      DisplayLogicalArray(line, letter == '+', rows, cols, v.re + at);
    } else {
      // Here the data pointer counts bytes, so the element offset is scaled by the width: element
      // 6 of a 4-byte type lies at byte 24. A scalar shows its value even in the '+' format, as
      // signs are used only for several elements.
      DisplayIntegerArray(line, v.width, v.isUnsigned, rows, cols, v.re + at * v.width, scalar,
                          true, letter == '+' && v.numel > 1);
    }
  }
  // Write failures and breaks are not returned here; they stay in the line's status, which
  // DisplayValue reads afterwards.
  return kOk;
}

void DisplayFunctionReference(LineBuffer& line) {
  // {int16 length, int16 library key, the name, NUL}
  const auto* payload = static_cast<const unsigned char*>(PayloadAtDepth(line.ctx(), 0));
  // Entry sizes count 8-byte units.
  const int bytes = 8 * EntryAtDepth(line.ctx(), 0)->size;
  int16_t length = 0;
  if (bytes >= 4) std::memcpy(&length, payload, 2);
  // The stored length must fit behind the 4-byte header: a payload of 2 units leaves at most 12
  // bytes for the name. A length out of range shows a bare '@' and never reads past the payload.
  if (length < 0 || length > bytes - 4) length = 0;
  line.Put('@');
  line.Append(reinterpret_cast<const char*>(payload + 4), length);
  line.EndLine();
}

// The body of a display by kind of value; 46 for values shown elsewhere.
int DisplayTop(LineBuffer& line) {
  InterpContext* ctx = line.ctx();
  const ValueEntry entry = *EntryAtDepth(ctx, 0);
  if (IsListFamily(entry.flags)) {
    DisplayListFamily(line, 0);
    return kOk;
  }
  if (IsPlainNumeric(entry.flags)) {
    int rows = 0, cols = 0;
    double *re = nullptr, *im = nullptr;
    GetRealMatrixArg(ctx, 0, &rows, &cols, &re, &im);
    DisplayDoubleMatrix(line, rows, cols, re, im);
    return kOk;
  }
  if (!IsBlob(entry.flags)) return kWrongTypeBuiltin;
  switch (entry.aux) {
    case BLOB_NULL:
      line.Append("null");
      line.EndLine();
      return kOk;
    case BLOB_INLINE:
      line.Append("<inline function>");
      line.EndLine();
      return kOk;
    case BLOB_FUNCREF:
      DisplayFunctionReference(line);
      return kOk;
    case BLOB_ARRAY:
    case BLOB_CHAR:
    case BLOB_LOGICAL:
      return DisplayTypedArray(line);
    default:
      return kWrongTypeBuiltin;  // native objects
  }
}

bool IsUserObject(const ValueEntry* entry) {
  // Kinds outside the built-in list range are the identifiers of user classes.
  return IsListFamily(entry->flags) && (entry->aux < LIST_PLAIN || entry->aux > LIST_FIELD_VALUES);
}

int FreeDataBytes(InterpContext* ctx) {
  int bytes = 0;
  GetFreeDataSpace(ctx, &bytes, nullptr);
  return bytes;
}

}  // namespace

int DisplayValue(InterpContext* ctx, int fd, bool pop) {
  if (const int status = CheckDisplayFd(ctx, fd)) return status;
  // A void value displays nothing and counts as success, without needing room for a line buffer.
  if (EntryAtDepth(ctx, 0)->flags == VAL_VOID) {
    if (pop) DeleteValues(ctx, 0, 1);
    return kOk;
  }
  if (FreeDataBytes(ctx) < kMinimumLineBuffer) return kDataOverflow;
  SetFdBuffering(ctx, fd, 1);
  LineBuffer line(ctx, fd);
  const bool loose = ctx->displayLoose != 0;
  if (loose) line.EndLine();
  // If the leading blank line failed, the body is skipped and the line's own status is picked up
  // below.
  int status = line.ok() ? DisplayTop(line) : kOk;
  if (status == kOk && loose) line.EndLine();
  if (status == kOk) status = line.status();
  // The value is popped only after a complete display, so on failure the caller still finds it on
  // the stack.
  if (status == kOk && pop) DeleteValues(ctx, 0, 1);
  SetFdBuffering(ctx, fd, 0);
  return status;
}

int DisplayNamedResult(InterpContext* ctx, int variable, bool showObjects, bool pop) {
  // DisplayValue makes the same check, but by then the header would be out, and a retry with a
  // larger stack would print it twice.
  if (FreeDataBytes(ctx) < kMinimumLineBuffer) return kDataOverflow;
  char header[36];
  int length = 0;
  const char* name = GetLocalNameEntry(ctx, variable);
  const int nameLength = name != nullptr ? StoredNameLength(name) : 0;
  if (nameLength > 0) {
    AppendBytes(header, &length, name, nameLength, sizeof header);
    AppendCString(header, &length, " =", sizeof header);
  } else {
    AppendCString(header, &length, "??? =", sizeof header);
  }
  SetFdBuffering(ctx, kFdOutput, 1);
  int status = ctx->displayLoose ? WriteNewlineToFd(ctx, kFdOutput) : kOk;
  if (status == kOk) status = WriteToFd(ctx, kFdOutput, header, length);
  if (status == kOk) status = WriteNewlineToFd(ctx, kFdOutput);
  // The refusal comes after the header is written, so the caller gets the error with the name
  // already shown and the object still on the stack.
  if (status == kOk && !showObjects && IsUserObject(EntryAtDepth(ctx, 0)))
    status = kWrongTypeBuiltin;
  if (status == kOk) status = DisplayValue(ctx, kFdOutput, pop);
  // This also ends buffering on the paths that never reach DisplayValue.
  SetFdBuffering(ctx, kFdOutput, 0);
  return status;
}

int DispValueToFd(InterpContext* ctx, int fd) { return DisplayValue(ctx, fd, true); }

int DispBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  // Objects go to their class's own disp.
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  // The named argument fd, the only one disp knows; everything is checked
  // before the stack changes.
  int fd = kFdOutput;
  int named = 0;
  int positionalDepth = -1;
  // The walk goes from the first argument, the deepest, to the top. A marker lies just below its
  // value, so for a value followed by fd=2, n is 3, the value is at depth 2, the marker at 1 and
  // the number 2 at 0.
  for (int depth = n - 1; depth >= 0; --depth) {
    if (depth >= 1 && IsNamedArgMarker(ctx, depth)) {
      ++named;
      --depth;  // its value
      continue;
    }
    positionalDepth = depth;
  }
  const int fdDepth = FindNamedArg(ctx, n, ctx->idFd);
  if (fdDepth >= 0) {
    if (const int status = GetIntScalarArg(ctx, fdDepth, false, &fd)) return status;
  }
  // At most one named argument passes, and only if it is fd; a repeated fd is refused too, as
  // named would be 2.
  if (named > (fdDepth >= 0 ? 1 : 0)) return kUnknownNamedArg;
  // Each named argument takes two entries, so this demands exactly one positional value and
  // guarantees that positionalDepth was set.
  if (n - 2 * named != 1) return kBadArg;

  // The value comes to the top for its display, and goes back under the
  // named arguments when the display fails.
  RollValues(ctx, positionalDepth + 1, 1);
  // Nothing is popped here, so all n entries are still present for either the roll back or the
  // final delete.
  const int status = DisplayValue(ctx, fd, false);
  if (status != kOk) {
    // This completes the turn: with positionalDepth 2, three entries are rolled by 1 and then by
    // 2, which restores their order.
    RollValues(ctx, positionalDepth + 1, positionalDepth);
    return status;
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
