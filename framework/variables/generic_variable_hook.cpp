/*
 * Resolves a name in handler code to a stored variable of the instance given by the cookie, in two
 * phases chosen by run. While a handler is compiled, the variable's ID is added to the input list
 * in the handler's payload; at run time the name is looked up again and the value replaces the
 * arguments. Both phases share FindApplicationVariableId, so they accept names by the same rules.
 */
#include "framework/variables/generic_variable_hook.h"

#include "engine/arguments/builtin_support.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

// The application variable of that name which the instance declares.
int FindApplicationVariableId(FrameworkContext* ctx, int32_t instance, const char* name, int length,
                              int32_t* id) {
  // FindVariableIdByName would take a length of 0 as a zero-terminated string, so an empty name
  // must be refused first.
  if (length <= 0) return kVariableNotFound;
  if (FindVariableIdByName(FrameworkNameTable(ctx), name, length, id) != 0) return kVariableNotFound;
  // The name table belongs to the whole context; only the store tells whether this instance has
  // the variable.
  if (*id < kFirstApplicationVariableId || !StoreHasVariable(FrameworkVariableStore(ctx), instance, *id))
    return kVariableNotFound;
  return 0;
}

// Appends the ID to the inputs of the handler being compiled, whose
// payload {inputs, outputs, output IDs, input IDs} ends the words written
// so far: the loader counts the input words as used once the code is
// compiled.
int AddHandlerInput(FrameworkContext* ctx, int32_t payloadField, int32_t id) {
  const int64_t areaWords = ctx->areaSize[2] / 4;
  // The field holds the payload's offset plus 1, which leaves 0 to mean that no handler is being
  // compiled.
  const int64_t p = int64_t{payloadField} - 1;
  if (p < 0 || p + 2 > areaWords) return kVariableNotFound;
  int32_t* words = AppRecordWords(ctx);
  const int32_t inputs = words[p];
  const int32_t outputs = words[p + 1];
  if (inputs < 0 || outputs < 0) return kVariableNotFound;
  // With p = 10, 2 outputs and 1 input, the output IDs are words 12 and 13, the input is word 14,
  // and a new ID goes to word 15. The 64-bit sums cannot overflow before the bounds are checked.
  const int64_t firstInput = p + 2 + outputs;
  const int64_t end = firstInput + inputs;
  if (end > areaWords) return kVariableNotFound;
  for (int64_t k = firstInput; k < end; ++k)
    if (words[k] == id) return 0;
  // An ID already listed has returned by now, so a full area refuses only new inputs.
  if (end >= areaWords) return kRecordsAreaTooSmall;
  words[end] = id;
  words[p] = inputs + 1;
  return 0;
}

}  // namespace

int GenericVariableHook(InterpContext* ictx, const char* name, int length, int library, int run, int nargin,
                        int, intptr_t cookie) {
  const auto* call = reinterpret_cast<const FigureCallRecord*>(cookie);
  FrameworkContext* ctx = call->context;
  const int32_t instance = call->instance;
  if (!run) {
    // Only the code of the instance's own handlers names its variables.
    if (library != GetInstanceLibraryIndex(ctx, instance)) return kVariableNotFound;
    const InstanceRecord* record = FindInstanceRecord(ctx, instance);
    if (record == nullptr) return kBadContext;
    if (record->handlerPayload == 0) return kVariableNotFound;
    int32_t id = 0;
    if (const int status = FindApplicationVariableId(ctx, instance, name, length, &id)) return status;
    return AddHandlerInput(ctx, record->handlerPayload, id);
  }

  if (nargin < 1) return kTooFewArgin;
  const InstanceRecord* record = FindInstanceRecord(ctx, instance);
  if (record == nullptr) return kBadContext;
  char* text = nullptr;
  int n = 0;
  // The first argument lies deepest, at depth nargin - 1.
  if (const int status = GetByteStringInPlace(ictx, nargin - 1, &text, &n)) return status;
  int32_t id = 0;
  if (const int status = FindApplicationVariableId(ctx, instance, text, n, &id)) return status;
  // Row 0 is the current one; 1 goes one step back in the history.
  const int32_t back = record->previousRow ? 1 : 0;
  return ReplaceArgs(ictx, nargin, PushInstanceVariable(ctx, instance, back, id));
}

}  // namespace oxe
