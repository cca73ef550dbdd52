/*
 * Moves values between the interpreter's stack and the variable store, addressed by instance,
 * history row and variable ID. PushInstanceVariable and SetInstanceVariable are the base; the
 * functions for texts, subplot parameters and application variables add their own lookup and stack
 * handling on top. A value to be set is on the stack beforehand, and SetInstanceVariable copies it
 * without popping, so its callers remove it. Index-based access counts only application variables,
 * in the order the store lists them.
 */
#include "framework/variables/instance_variables.h"

#include <cstring>

#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/images/value_image.h"
#include "engine/values/text_args.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/instances/make_marks.h"
#include "framework/variables/standard_variables.h"
#include "framework/status.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

int32_t NameLength(const char* name) {
  // The bound matters because a name that fills its slot has no terminating zero.
  int32_t n = 0;
  while (n < kNameBytes && name[n] != '\0') ++n;
  return n;
}

void NameTheFailure(FrameworkContext* ctx, int32_t variable) {
  const char* name = nullptr;
  // Without a name for the ID, the error keeps its status and simply gets no name from here.
  if (GetNameById(FrameworkNameTable(ctx), variable, &name) == 0)
    SetErrorFunctionName(FrameworkInterp(ctx), name, NameLength(name));
}

// A stored value whose image claims more than its block holds is not
// pushed: the bytes past the block belong to others.
int PushStoredImage(InterpContext* ictx, const void* data, int32_t cells) {
  // The header is copied out before its size is believed. That size does not include the header,
  // so both are added, in 64 bits, before the comparison with the block's cells.
  ValueImage header;
  std::memcpy(&header, data, sizeof header);
  if (header.size < 0 || int64_t{header.size} + kValueImageHeaderUnits > cells) return kIllegal;
  return PushValueCopy(ictx, data);
}

struct TextSelector {
  int32_t variable;
  int32_t recordKind;  // 0: the application has no text of its own
};

// An unknown selector returns false and leaves the output untouched.
bool SelectText(char selector, TextSelector* out) {
  switch (selector) {
    case 't': *out = {kTitleVariable, kRecordTitle}; return true;
    case 'v': *out = {kVersionVariable, kRecordVersion}; return true;
    case 'h': *out = {kHelpVariable, kRecordHelp}; return true;
    case 's': *out = {kFilePathVariable, kRecordFilePath}; return true;
    case 'd': *out = {kDataPathVariable, 0}; return true;
    default: return false;
  }
}

// Pushes k empty matrices.
int PushEmptyMatrices(InterpContext* ictx, int32_t k) {
  // A count of 0 pushes nothing. After a failure the matrices already pushed remain, and the
  // caller's stack mark has to remove them.
  for (int32_t i = 0; i < k; ++i)
    if (const int status = PushEmptyMatrix(ictx)) return status;
  return 0;
}

// The new `_ppl` list on top, built above the value at depth 0, which
// stays where it is: a copy of it becomes element k + 1.
int BuildParameterList(FrameworkContext* ctx, int32_t instance, int32_t k) {
  InterpContext* ictx = FrameworkInterp(ctx);
  int n = 0;  // elements of the old list, expanded on the stack
  // A missing variable, or one that holds no list, counts as an empty list, so n stays 0.
  if (HasStoredValue(FrameworkVariableStore(ctx), instance, 0, kPlotParametersVariable)) {
    if (const int status = PushInstanceVariable(ctx, instance, 0, kPlotParametersVariable)) return status;
    if (IsListOrCell(ictx, 0)) {
      if (const int status = ExpandList(ictx, &n)) return status;
    } else {
      DeleteValues(ictx, 0, 1);
    }
  }
  // The value's depth: n elements lie above it.
  if (const int status = DuplicateValues(ictx, n, 1)) return status;
  // Replacing an element with n = 3 and k = 1: the stack e1 e2 e3 v' loses e2 at depth 2, and
  // rolling the top two values gives e1 v' e3. The length stays 3.
  if (k < n) {
    // e1 .. en v': drop e(k+1), then bring v' down behind ek.
    DeleteValues(ictx, n - k, 1);
    RollValues(ictx, n - k, n - k - 1);
    return MakeList(ictx, n, false, nullptr, 0);
  }
  // Appending with n = 1 and k = 3: two empty matrices go on top of e1 v', the roll lifts v' above
  // them, and the list gets 4 elements. With k = n nothing is padded.
  if (const int status = PushEmptyMatrices(ictx, k - n)) return status;
  RollValues(ictx, k - n + 1, 1);
  return MakeList(ictx, k + 1, false, nullptr, 0);
}

}  // namespace

int PushInstanceVariable(FrameworkContext* ctx, int32_t instance, int32_t back, int32_t variable) {
  InterpContext* ictx = FrameworkInterp(ctx);
  // A constant's value is derived from its ID alone, so neither the store nor the history row
  // plays a part.
  if (IsConstantId(variable)) return PushRealScalar(ictx, ConstantIdValue(variable));
  int32_t cells = 0;
  void* data = nullptr;
  int status = GetStoredValue(FrameworkVariableStore(ctx), instance, back, variable, &cells, &data);
  // A stored variable of 0 cells has no image to read and stands for an empty matrix.
  if (status == 0) status = cells == 0 ? PushEmptyMatrix(ictx) : PushStoredImage(ictx, data, cells);
  if (status) NameTheFailure(ctx, variable);
  return status;
}

int SetInstanceVariable(FrameworkContext* ctx, int32_t instance, int32_t back, int32_t variable, int depth) {
  InterpContext* ictx = FrameworkInterp(ctx);
  int units = 0;
  // Measured before the store is touched, so a value that cannot be copied leaves the old one in
  // place.
  if (const int status = GetValueCopySize(ictx, depth, &units)) return status;
  void* data = nullptr;
  if (const int status = PutStoredValue(FrameworkVariableStore(ctx), instance, back, variable, units, &data))
    return status;
  CopyValueOut(ictx, depth, data);
  // The flag is set whether or not the new value differs from the old one.
  if (InstanceRecord* record = FindInstanceRecord(ctx, instance)) record->changeFlags |= kChangeVariables;
  return 0;
}

int GetInstanceTextVariable(FrameworkContext* ctx, int32_t instance, char selector, bool storedOnly) {
  TextSelector which{};
  if (!SelectText(selector, &which)) return kIllegal;
  InterpContext* ictx = FrameworkInterp(ctx);
  // A string in the store takes precedence over the text in the application's records.
  if (HasStoredValue(FrameworkVariableStore(ctx), instance, 0, which.variable)) {
    if (const int status = PushInstanceVariable(ctx, instance, 0, which.variable)) return status;
    if (IsString(ictx, 0)) return 0;
    // Anything else stored there does not stand for the text.
    DeleteValues(ictx, 0, 1);
  } else if (storedOnly) {
    return kUndefinedElement;
  }
  // Only selector 'd' has no record kind, so without a stored string it has nothing to fall back
  // on.
  if (which.recordKind == 0) return kUndefinedElement;
  int32_t p = 0;
  const int status = FindSectionTextRecord(ctx, instance, which.recordKind, &p);
  // An application without this section yields an empty string; other failures are passed on.
  if (status == kUndefinedElement) return PushUtf8String(ictx, 0, "");
  if (status) return status;
  TextPart part{};
  if (!ReadTextPart(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), 2, &part)) return kUndefinedElement;
  return PushUtf8String(ictx, part.length, part.text);
}

int SetInstanceTextVariable(FrameworkContext* ctx, int32_t instance, const char* text, int32_t length,
                            char selector) {
  TextSelector which{};
  if (!SelectText(selector, &which)) return kIllegal;
  InterpContext* ictx = FrameworkInterp(ctx);
  // A null text stores an empty matrix. Since that is no string, a later GetInstanceTextVariable
  // falls back to the application's own text, if the selector has one.
  const int pushed = text != nullptr ? PushUtf8String(ictx, length < 0 ? -1 : length, text) : PushEmptyMatrix(ictx);
  if (pushed) return pushed;
  // The current row is the one the text is read from.
  const int status = SetInstanceVariable(ctx, instance, 0, which.variable, 0);
  // Pops the value pushed above, also when storing it failed.
  DeleteValues(ictx, 0, 1);
  return status;
}

int GetSubplotParameter(FrameworkContext* ctx, int32_t instance, int32_t subplot, bool previousRow) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const int32_t back = previousRow ? 1 : 0;
  // INT32_MAX is excluded because subplot + 1 below would overflow.
  if (subplot < 0 || subplot == INT32_MAX ||
      !HasStoredValue(FrameworkVariableStore(ctx), instance, back, kPlotParametersVariable))
    return PushEmptyMatrix(ictx);
  const StackMark mark(ictx);
  if (const int status = PushInstanceVariable(ctx, instance, back, kPlotParametersVariable)) return status;
  if (!IsListOrCell(ictx, 0)) {
    mark.Restore(ictx);
    return PushEmptyMatrix(ictx);
  }
  // Subplots count from 0 and list elements from 1. A subplot beyond the end of the list reads as
  // an empty matrix, just as when no list is stored.
  const int status = PushListElement(ictx, 0, subplot + 1);
  if (status == kIndexOutOfRange) {
    mark.Restore(ictx);
    return PushEmptyMatrix(ictx);
  }
  if (status) return mark.Restore(ictx, status);
  // The list still lies under its element and is removed from there.
  DeleteValues(ictx, 1, 1);
  return 0;
}

int SetSubplotParameter(FrameworkContext* ctx, int32_t instance, int32_t subplot) {
  InterpContext* ictx = FrameworkInterp(ctx);
  // A negative subplot takes the value off the stack and succeeds without storing anything.
  if (subplot < 0) {
    DeleteValues(ictx, 0, 1);
    return 0;
  }
  // Refused before anything is built, which also bounds the padding with empty matrices. The value
  // stays on the stack.
  if (subplot >= kInstanceSubplots) return kIllegal;
  // Everything is built above the value, so that a refusal gives the
  // stack back with the value on top.
  const StackMark mark(ictx);
  int status = BuildParameterList(ctx, instance, subplot);
  if (status == 0) status = SetInstanceVariable(ctx, instance, 0, kPlotParametersVariable, 0);
  if (status) return mark.Restore(ictx, status);
  // Two values go: the new list on top and the caller's value under it.
  DeleteValues(ictx, 0, 2);
  return 0;
}

int FindApplicationVariable(const uint8_t* store, int32_t instance, int32_t index, bool dumpableOnly,
                            int32_t* variable) {
  // The variable count is asked for only to tell an unknown instance from a bad index.
  if (index < 0) return StoreVariableCount(store, instance) < 0 ? kNonexistentInstance : kVariableNotFound;
  // k runs over all variables of the instance and found over the application's only. If a standard
  // variable comes first and two application variables follow, index 1 is reached at k = 2. Past
  // the last variable, the status of GetStoreVariableId ends the loop.
  for (int32_t k = 0, found = 0;; ++k) {
    int32_t id = 0;
    const int status = GetStoreVariableId(store, instance, k, dumpableOnly, &id);
    // The store's status for an unknown instance is translated into the one that callers here
    // expect.
    if (status == kNonexistentUndoSet) return kNonexistentInstance;
    if (status) return status;
    if (id < kFirstApplicationVariableId) continue;
    if (found++ == index) {
      *variable = id;
      return 0;
    }
  }
}

int GetVariableNameByIndex(FrameworkContext* ctx, int32_t instance, int32_t index, const char** name) {
  int32_t id = 0;
  if (const int status = FindApplicationVariable(FrameworkVariableStore(ctx), instance, index, false, &id))
    return status;
  return GetNameById(FrameworkNameTable(ctx), id, name);
}

int32_t FindVariableIndexByName(FrameworkContext* ctx, int32_t instance, const char* name, int32_t length) {
  if (length < 0) length = StringLength(name);
  int32_t id = 0;
  // Any failure of the lookup ends the search, so an unknown instance gives -1 like an unknown
  // name.
  for (int32_t index = 0; FindApplicationVariable(FrameworkVariableStore(ctx), instance, index, false, &id) == 0;
       ++index) {
    const char* field = nullptr;
    if (GetNameById(FrameworkNameTable(ctx), id, &field) == 0 &&
        EqualStrings(field, NameLength(field), name, length, false))
      return index;
  }
  return -1;
}

int PushApplicationVariable(FrameworkContext* ctx, int32_t instance, int32_t index) {
  int32_t id = 0;
  if (const int status = FindApplicationVariable(FrameworkVariableStore(ctx), instance, index, false, &id))
    return status;
  return PushInstanceVariable(ctx, instance, 0, id);
}

int SetApplicationVariable(FrameworkContext* ctx, int32_t instance, int32_t index) {
  int32_t id = 0;
  if (const int status = FindApplicationVariable(FrameworkVariableStore(ctx), instance, index, false, &id))
    return status;
  // A refused value stays on the stack; it is popped only once it is stored. The result then comes
  // from the invalidation, so a failure there is returned although the variable has already
  // changed.
  if (const int status = SetInstanceVariable(ctx, instance, 0, id, 0)) return status;
  DeleteValues(FrameworkInterp(ctx), 0, 1);
  return InvalidateDependentVariables(ctx, instance, id, true);
}

int OpenHostUndoStep(FrameworkContext** holder, int32_t instance) {
  for (;;) {
    // The store is fetched through holder on each pass, since growing the memory may change the
    // context it points to.
    const int status = PushSnapshot(FrameworkVariableStore(*holder), instance, kHostChangesAction);
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) return status;
  }
}

void RequestRedraw(FrameworkContext* ctx, int32_t instance) {
  // An unknown instance is ignored. The flag is added to those already set, so a pending variable
  // change is kept.
  if (InstanceRecord* record = FindInstanceRecord(ctx, instance)) record->changeFlags |= kChangeRedraw;
}

int GetLocalVariableName(FrameworkContext* ctx, int n, const char** name, int* length) {
  return GetLocalName(FrameworkInterp(ctx), n, name, length);
}

int PushLocalVariable(FrameworkContext* ctx, int n) { return PushLocalVariable(FrameworkInterp(ctx), n); }

}  // namespace oxe
