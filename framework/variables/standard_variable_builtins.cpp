/*
 * Answers the builtins through which a figure's handlers read the running event and their
 * instance, and the few that set something. Each builtin checks its argument count, and those that
 * need the figure turn their cookie into a Caller. The event variables then go through
 * GetStandardVariable, which reads the context's event record and pushes [] where the validity
 * bits of a field are missing. The event record must therefore be filled before handlers run.
 * Setters write into the instance record or the context and leave no value of their own.
 */
#include "framework/variables/standard_variable_builtins.h"

#include <cmath>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/code_layout.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "framework/data/exchange_text.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

// The numbers are the IDs that EventVariableBuiltin is instantiated with. Each group of three must
// stay in the order plain, 0, 1, since GetStandardVariable subtracts the group's first ID to
// choose the point: kVariableY1 - kVariableY = 10 - 8 = 2.
enum : int32_t {
  kVariableZ = 2, kVariableZ0, kVariableZ1, kVariableX, kVariableX0, kVariableX1, kVariableY,
  kVariableY0, kVariableY1, kVariableTheta, kVariableTheta0, kVariableTheta1, kVariableRho,
  kVariableRho0, kVariableRho1, kVariableP0, kVariableP1, kVariableKx, kVariableKy, kVariableKz,
  kVariableDx, kVariableDy, kVariableDz, kVariableQ, kVariableV, kVariableM,
  kVariableId = 29, kVariableNb, kVariableIx, kVariableParam,
};

// Key codes of the arrow keys.
enum : uint16_t { kKeyUp = 0xF700, kKeyDown, kKeyLeft, kKeyRight };

// The caller of a builtin: the context and instance of its cookie, the
// figure-call record; record is null without an instance.
struct Caller {
  FrameworkContext* ctx;
  int32_t instance;
  InstanceRecord* record;
};

// The cookie must point to a FigureCallRecord. A negative instance skips the lookup, and an
// instance that is not found also leaves record null, so callers test record and not the instance
// number; the context is set in either case.
Caller CallerOf(intptr_t cookie) {
  const auto* call = reinterpret_cast<const FigureCallRecord*>(cookie);
  FrameworkContext* ctx = call->context;
  return {ctx, call->instance, call->instance < 0 ? nullptr : FindInstanceRecord(ctx, call->instance)};
}

// A point of the event: its x and y fields with their validity bits.
struct EventPoint {
  double x, y;
  int32_t xBit, yBit;
};

// `which` is 0 for the plain point, 1 for point 0 and 2 for point 1.
EventPoint PointOf(const EventRecord& e, int which) {
  switch (which) {
    case 0: return {e.x, e.y, kEventX, kEventY};
    case 1: return {e.x0, e.y0, kEventX0, kEventY0};
    default: return {e.x1, e.y1, kEventX1, kEventY1};
  }
}

// All the given bits must be set, so that one missing coordinate makes a combined value such as an
// angle invalid.
bool Valid(const EventRecord& e, int32_t bits) { return (e.flags & bits) == bits; }

// Pushes x, or [] when its bits are not all valid.
int PushIfValid(InterpContext* ictx, bool valid, double x) {
  return valid ? PushRealScalar(ictx, x) : PushEmptyMatrix(ictx);
}
int PushComplexIfValid(InterpContext* ictx, bool valid, double re, double im) {
  return valid ? PushComplexScalar(ictx, re, im) : PushEmptyMatrix(ictx);
}

// The matrix is pushed first and filled in place, so a failed push returns before anything is
// written.
int PushColumn(InterpContext* ictx, const double* values, int n) {
  double* re = nullptr;
  if (const int status = PushMatrix(ictx, n, 1, &re, nullptr)) return status;
  for (int k = 0; k < n; ++k) re[k] = values[k];
  return 0;
}

// [x0], [x0; y0] or [x0; y0; z0] for point 0 (1 for point 1).
int PushPointColumn(InterpContext* ictx, const EventRecord& e, int which) {
  const bool zero = which == 0;
  if (!Valid(e, zero ? kEventX0 : kEventX1)) return PushEmptyMatrix(ictx);
  const double values[3] = {zero ? e.x0 : e.x1, zero ? e.y0 : e.y1, zero ? e.z0 : e.z1};
  const int32_t y = zero ? kEventY0 : kEventY1;
  const int32_t z = zero ? kEventZ0 : kEventZ1;
  // z counts only when y is valid too: with x and z but no y the column has one row, since a gap
  // could not be shown.
  const int n = !Valid(e, y) ? 1 : Valid(e, z) ? 3 : 2;
  return PushColumn(ictx, values, n);
}

// (x1 + i y1) / (x + i y) without overflow in the intermediate products.
int PushQuotient(InterpContext* ictx, const EventRecord& e) {
  const double x = e.x, y = e.y, x1 = e.x1, y1 = e.y1;
  // A zero divisor is settled here, as both branches below would compute 0 / 0. A real numerator
  // gives x1 / 0, an infinity with the sign of x1 or NaN for 0; any other gives NaN in both parts.
  if (x == 0 && y == 0) {
    if (y1 == 0) return PushComplexScalar(ictx, x1 / 0.0, 0);
    return PushComplexScalar(ictx, NAN, NAN);
  }
  // Dividing by the larger part keeps |r| at most 1 and avoids squaring x and y. For (10 + 5i) /
  // (3 + 4i): r = 0.75, d = 1 / 6.25 = 0.16, so the parts are 12.5 x 0.16 = 2 and -6.25 x 0.16 =
  // -1.
  if (std::fabs(x) <= std::fabs(y)) {
    const double r = x / y;
    const double d = 1 / (r * x + y);
    return PushComplexScalar(ictx, (r * x1 + y1) * d, (r * y1 - x1) * d);
  }
  const double r = y / x;
  const double d = 1 / (r * y + x);
  return PushComplexScalar(ictx, (r * y1 + x1) * d, (y1 - r * x1) * d);
}

// A structure with a field per dumpable application variable that has a
// value in the current row, in declaration order; the values come from the
// row the running handler reads.
int PushVariablesStructure(FrameworkContext* ctx, int32_t instance) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const InstanceRecord* record = FindInstanceRecord(ctx, instance);
  if (record == nullptr) return PushEmptyStruct(ictx);
  // Only the values follow this row. Whether a variable gets a field is decided by the current row
  // below, so a field can hold [] when the row before has no value for it.
  const int32_t back = record->previousRow ? 1 : 0;
  // Taken before the structure is pushed, so that a failure midway removes the half-built
  // structure along with a value not yet appended.
  const StackMark mark(ictx);
  if (const int status = PushEmptyStruct(ictx)) return status;
  for (int32_t k = 0;; ++k) {
    int32_t id = 0;
    // The store and the name table stay where they are while this runs:
    // the pushes below only use the interpreter's own area.
    if (GetStoreVariableId(FrameworkVariableStore(ctx), instance, k, true, &id) != 0) break;
    if (id < kFirstApplicationVariableId || !HasStoredValue(FrameworkVariableStore(ctx), instance, 0, id))
      continue;
    const char* name = nullptr;
    if (GetNameById(FrameworkNameTable(ctx), id, &name) != 0) continue;
    // The name field has no terminator when all 28 bytes are used, so its length is counted with a
    // bound.
    int length = 0;
    while (length < kNameBytes && name[length] != '\0') ++length;
    int field = 0;
    // The three steps run only while status is 0, and their order matters: the field takes the
    // value that was just pushed on top of the structure.
    int status = InternIdentifier(ictx, name, length, kMaxNameLength, &field);
    if (status == 0) status = PushInstanceVariable(ctx, instance, back, id);
    if (status == 0) status = AppendStructField(ictx, field);
    if (status) return mark.Restore(ictx, status);
  }
  return 0;
}

int PushEventName(InterpContext* ictx, const Caller& c) {
  static const char* const kMouseNames[] = {"mousedown", "mousedrag", "", "mouseup", "mousedoubleclick",
                                            "mouseover", "mouseout", "mousescroll", "dragin", "dragout",
                                            "draw"};
  // Once the instance has scriptEventSeen set, the name is empty whatever the event's kind.
  if (c.record == nullptr || c.record->scriptEventSeen) return PushByteString(ictx, 0, "");
  const int32_t kind = c.ctx->event.eventKind;
  // Kinds 31 to 41; "mousedragcont" (33) and every other kind have no name.
  const char* name = kind >= 31 && kind <= 41 ? kMouseNames[kind - 31] : "";
  return PushByteString(ictx, -1, name);
}

// An arrow key gives a word, any other key a string of its single 16-bit unit, and 0 an empty
// string.
int PushKey(InterpContext* ictx, const Caller& c) {
  if (c.record == nullptr) return PushByteString(ictx, 0, "");
  const uint16_t key = c.ctx->event.key;
  switch (key) {
    case 0: return PushByteString(ictx, 0, "");
    case kKeyUp: return PushByteString(ictx, -1, "up");
    case kKeyDown: return PushByteString(ictx, -1, "down");
    case kKeyLeft: return PushByteString(ictx, -1, "left");
    case kKeyRight: return PushByteString(ictx, -1, "right");
    default: return PushWideString(ictx, 1, &key);
  }
}

// The figure's width (0) or height (1) in pixels, scaled by the device's
// line-and-marker metrics.
double FigureExtent(const Caller& c, int which) {
  // Needs a record, which both callers check. The height is an absolute difference, so its two
  // extents may come in either order, while the width keeps the sign of e[1] - e[0]. Extents {10,
  // 210, 150, 50} with both factors 2 give 400 by 200; without drawing callbacks the factor is 1.
  const double* e = c.record->figureExtents;
  const DrawingCallbacks* drawing = c.ctx->drawing;
  const double factor = drawing != nullptr ? drawing->sizeFactors[which] : 1.0;
  return which == 0 ? (e[1] - e[0]) * factor : std::fabs(e[2] - e[3]) * factor;
}

// The offered exchange text: its value or its type.
int PushOfferedText(InterpContext* ictx, const EventRecord& e, bool type) {
  return PushExchangeData(ictx, type ? kExchangeTypeRequest : kExchangeValueRequest, e.text, e.textLength);
}

// Only the current row is looked at for the stored value, unlike the event variables that can read
// the row before.
int PushCallerExchangeData(InterpContext* ictx, const Caller& c) {
  if (c.record == nullptr) return PushByteString(ictx, 0, "");
  // What vzcall passed wins over the event's text.
  if (HasStoredValue(FrameworkVariableStore(c.ctx), c.instance, 0, kExchangeDataVariable))
    return PushInstanceVariable(c.ctx, c.instance, 0, kExchangeDataVariable);
  return PushOfferedText(ictx, c.ctx->event, false);
}

// A setter reports a value of the wrong kind as a builtin does.
int SetterStatus(int status) { return status == kWrongType ? kWrongTypeBuiltin : status; }

// Shared by the two idle builtins, whose `output` of 1 or 2 records which one was called. Both
// write the same two fields, so the later call replaces the earlier one's value and kind. The
// argument is checked before the record is touched, and a call without an instance still reports a
// bad argument but stores nothing.
int SetIdle(InterpContext* ictx, int nargin, int nargout, intptr_t cookie, int32_t output) {
  if (const int status = CheckArgCount(nargin, 1, 1)) return status;
  double value = 0;
  if (const int status = GetRealScalarArg(ictx, 0, &value)) return SetterStatus(status);
  const Caller c = CallerOf(cookie);
  if (c.record != nullptr) {
    c.record->idleValue = value;
    c.record->idleOutput = output;
  }
  return EndWithoutResult(ictx, 1, nargout);
}

}  // namespace

// Works on the context's single event record, not on one per instance. Only kVariableParam uses
// `previousRow`; kVariableV takes its row from the instance record instead.
int GetStandardVariable(FrameworkContext* ctx, int32_t instance, int32_t variable, bool previousRow) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const EventRecord& e = ctx->event;
  switch (variable) {
    case kVariableZ:
    case kVariableZ0:
    case kVariableZ1: {
      const EventPoint p = PointOf(e, variable - kVariableZ);
      return PushComplexIfValid(ictx, Valid(e, p.xBit | p.yBit), p.x, p.y);
    }
    case kVariableX:
    case kVariableX0:
    case kVariableX1: {
      const EventPoint p = PointOf(e, variable - kVariableX);
      return PushIfValid(ictx, Valid(e, p.xBit), p.x);
    }
    case kVariableY:
    case kVariableY0:
    case kVariableY1: {
      const EventPoint p = PointOf(e, variable - kVariableY);
      return PushIfValid(ictx, Valid(e, p.yBit), p.y);
    }
    case kVariableTheta:
    case kVariableTheta0:
    case kVariableTheta1: {
      const EventPoint p = PointOf(e, variable - kVariableTheta);
      // The angle is in radians from -pi to pi, with the right quadrant even when x is 0: the
      // point (0, 2) gives pi / 2.
      return PushIfValid(ictx, Valid(e, p.xBit | p.yBit), std::atan2(p.y, p.x));
    }
    case kVariableRho:
    case kVariableRho0:
    case kVariableRho1: {
      const EventPoint p = PointOf(e, variable - kVariableRho);
      return PushIfValid(ictx, Valid(e, p.xBit | p.yBit), std::sqrt(p.x * p.x + p.y * p.y));
    }
    case kVariableP0:
    case kVariableP1:
      return PushPointColumn(ictx, e, variable - kVariableP0);
    case kVariableKx:
      // The quotient is computed before the bits are looked at, and is dropped for [] when they
      // are missing. A valid x of 0 gives an infinity or NaN rather than []; x = 2 and x1 = 3 give
      // 1.5.
      return PushIfValid(ictx, Valid(e, kEventX | kEventX1), e.x1 / e.x);
    case kVariableKy:
      return PushIfValid(ictx, Valid(e, kEventY | kEventY1), e.y1 / e.y);
    case kVariableKz:
      if (!Valid(e, kEventX | kEventY | kEventX1 | kEventY1)) return PushEmptyMatrix(ictx);
      return PushQuotient(ictx, e);
    case kVariableDx:
      // A displacement carried by the event wins over the difference of the points, and its one
      // bit covers both dx and dy. Without it, x = 2 and x1 = 5 give 3. The same rule holds for
      // the two cases after this one.
      if (Valid(e, kEventDisplacement)) return PushRealScalar(ictx, e.dx);
      return PushIfValid(ictx, Valid(e, kEventX | kEventX1), e.x1 - e.x);
    case kVariableDy:
      if (Valid(e, kEventDisplacement)) return PushRealScalar(ictx, e.dy);
      return PushIfValid(ictx, Valid(e, kEventY | kEventY1), e.y1 - e.y);
    case kVariableDz:
      if (Valid(e, kEventDisplacement)) return PushComplexScalar(ictx, e.dx, e.dy);
      return PushComplexIfValid(ictx, Valid(e, kEventX | kEventY | kEventX1 | kEventY1), e.x1 - e.x,
                                e.y1 - e.y);
    case kVariableQ:
      // kEventQ decides whether there is a value at all, and kEventQPair only whether it is one
      // number or a column of two; the pair bit alone still gives [].
      if (!Valid(e, kEventQ)) return PushEmptyMatrix(ictx);
      if (Valid(e, kEventQPair)) return PushColumn(ictx, e.q, 2);
      return PushRealScalar(ictx, e.q[0]);
    case kVariableV:
      return PushVariablesStructure(ctx, instance);
    case kVariableM:
      return PushLogicalScalar(ictx, Valid(e, kEventModifier));
    case kVariableId:
      return PushIfValid(ictx, Valid(e, kEventId), e.id);
    case kVariableNb:
      return PushIfValid(ictx, Valid(e, kEventNb), e.nb);
    case kVariableIx:
      return PushIfValid(ictx, Valid(e, kEventIx), e.ix);
    case kVariableParam:
      return GetSubplotParameter(ctx, instance, e.subplot, previousRow);
    // ID 28 and IDs outside the list end here with [], not with an error.
    default:
      return PushEmptyMatrix(ictx);
  }
}

// Cuts the text at its first line end, so "ab\ncd" is shown as "ab". The terminator is written
// into the caller's buffer, at text[length] when there is no line end, so the buffer must be
// writable and one byte longer than `length`. The instance is marked as having shown a message
// even when no message callback is set.
void ShowInstanceMessage(FrameworkContext* ctx, int32_t instance, char* text, int length) {
  if (ctx->message != nullptr) {
    int n = 0;
    while (n < length && text[n] != '\r' && text[n] != '\n') ++n;
    text[n] = '\0';
    ctx->message(ctx, instance, text, ctx->messageUser);
  }
  if (InstanceRecord* record = FindInstanceRecord(ctx, instance)) record->messageShown = 1;
}

// One function per variable ID, each with the plain builtin signature, so the ID needs no place in
// the cookie. Without an instance the result is [], or a structure without fields for kVariableV,
// so that code reading it still gets a structure. An instance with `application` set reads its
// subplot parameter from the row before.
template <int32_t Variable>
int EventVariableBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  const Caller c = CallerOf(cookie);
  if (c.record == nullptr) return Variable == kVariableV ? PushEmptyStruct(ictx) : PushEmptyMatrix(ictx);
  return GetStandardVariable(c.ctx, c.instance, Variable, c.record->application != 0);
}

// Every event variable but `_event` (28), which has a builtin of its own.
template int EventVariableBuiltin<2>(InterpContext*, int, int, intptr_t);
// The template's body is visible in this source only, so each ID used elsewhere needs its line
// here; a new variable without one fails to link.
template int EventVariableBuiltin<3>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<4>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<5>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<6>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<7>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<8>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<9>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<10>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<11>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<12>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<13>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<14>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<15>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<16>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<17>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<18>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<19>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<20>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<21>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<22>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<23>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<24>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<25>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<26>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<27>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<29>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<30>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<31>(InterpContext*, int, int, intptr_t);
template int EventVariableBuiltin<32>(InterpContext*, int, int, intptr_t);

// Without an instance the answer is false, not an error.
int FirstrunBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  const Caller c = CallerOf(cookie);
  return PushLogicalScalar(ictx, c.record != nullptr && c.record->firstRun != 0);
}

int EventNameBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  return PushEventName(ictx, CallerOf(cookie));
}

int KeyBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  return PushKey(ictx, CallerOf(cookie));
}

int DescriptorBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  const Caller c = CallerOf(cookie);
  if (c.record == nullptr) return PushEmptyMatrix(ictx);
  // No validity bit guards this field, so the record's current number is pushed for every event.
  return PushRealScalar(ictx, c.ctx->event.descriptor);
}

int FigureWidthBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  const Caller c = CallerOf(cookie);
  // Without an instance the size is 0, which also keeps FigureExtent from reading a null record.
  // The height does the same.
  return PushRealScalar(ictx, c.record == nullptr ? 0 : FigureExtent(c, 0));
}

int FigureHeightBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  const Caller c = CallerOf(cookie);
  return PushRealScalar(ictx, c.record == nullptr ? 0 : FigureExtent(c, 1));
}

int ExchangeDataBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  return PushCallerExchangeData(ictx, CallerOf(cookie));
}

int ExchangeDataTypeBuiltin(InterpContext* ictx, int nargin, int, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  const Caller c = CallerOf(cookie);
  if (c.record == nullptr) return PushByteString(ictx, 0, "");
  return PushOfferedText(ictx, c.ctx->event, true);
}

int CursorBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 1, 1)) return status;
  uint8_t on = 0;
  if (const int status = GetBoolArg(ictx, 0, &on)) return SetterStatus(status);
  // The flag belongs to the context, so it is set without testing for an instance and is shared by
  // the instances of that context.
  CallerOf(cookie).ctx->cursorFlag = on ? 1 : 0;
  return EndWithoutResult(ictx, 1, nargout);
}

int MessageBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 1, 1)) return status;
  uint8_t* bytes = nullptr;
  int length = 0;
  // The bytes replace the text, so that the line can be ended in place.
  if (const int status = ConvertArgToByteString(ictx, 0, true, &bytes, &length))
    return SetterStatus(status);
  const Caller c = CallerOf(cookie);
  // The message must go out before EndWithoutResult, because the bytes belong to the argument that
  // it ends. The call is made without an instance too; then the callback still runs and only the
  // mark on the record is left out.
  ShowInstanceMessage(c.ctx, c.instance, reinterpret_cast<char*>(bytes), length);
  return EndWithoutResult(ictx, 1, nargout);
}

int IdleTimeBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie) {
  return SetIdle(ictx, nargin, nargout, cookie, 1);
}

int IdlePropBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie) {
  return SetIdle(ictx, nargin, nargout, cookie, 2);
}

// Pushes the index of the function running in the current frame, and needs no figure, so the
// cookie is unused. The tests build on one another: a frame must exist before its function index
// is read, the entry must be a function with a code offset above 0 before its header is read, and
// the header must carry kFlagDefinition. Failing one of them answers kBadContext with nothing
// pushed.
int AutoBuiltin(InterpContext* ictx, int nargin, int, intptr_t) {
  if (const int status = CheckArgCount(nargin, 0, 0)) return status;
  if (ictx->currentFrame < 0) return kBadContext;
  const int index = FrameAt(ictx, ictx->currentFrame)[kFrameFunctionIndex];
  const int32_t* entry = FunctionEntryAt(ictx, index);
  if (entry == nullptr || !IsFunctionEntry(entry) || entry[kEntryCode] <= 0) return kBadContext;
  const auto* header = reinterpret_cast<const int16_t*>(CodeArea(ictx) + entry[kEntryCode]);
  if ((header[kHeaderFlags] & kFlagDefinition) == 0) return kBadContext;
  return PushRealScalar(ictx, index);
}

}  // namespace oxe
