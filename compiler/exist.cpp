// exist: whether a name denotes a variable of the running frame, a compiled
// user function or a builtin (a core builtin or a record of a registered
// table).
#include <cstring>

#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/variables.h"

namespace oxe {
namespace {

// Longer texts name nothing: no slot, entry or record holds more.
constexpr int kLongestQueriedName = 64;

int ReadText(InterpContext* ctx, int depth, char (&text)[kLongestQueriedName + 1], int* length,
             bool* tooLong) {
  *tooLong = false;
  const int status = GetByteStringArg(ctx, depth, text, kLongestQueriedName + 1, length);
  if (status == kObjectTooLarge) {
    *tooLong = true;
    return kOk;
  }
  if (status == kWrongType) return kWrongTypeBuiltin;
  return status;
}

bool IsVariableName(InterpContext* ctx, const char* name, int length) {
  if (length > kLocalNameBytes) return false;
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx, &names, &count);
  for (int i = 0; i < count; ++i) {
    const char* slot = names + static_cast<int64_t>(i) * kLocalNameBytes;
    if (std::memcmp(slot, name, length) == 0 && (length == kLocalNameBytes || slot[length] == '\0'))
      return true;
  }
  return false;
}

// Only a function whose code is compiled counts: one whose source is known
// but not compiled yet does not.
bool IsCompiledFunction(InterpContext* ctx, const char* name, int length, int library) {
  const int entry = FindFunctionEntry(ctx, name, length, nullptr, 0, library, true, nullptr);
  if (entry < 0) return false;
  return FunctionEntry(ctx, entry)[kEntryCode] > 0;
}

bool IsBuiltinName(InterpContext* ctx, const char* name, int length) {
  if (length < kRecordNameBytes && FindExtensionRecord(ctx, name, nullptr, 0, nullptr) != nullptr)
    return true;
  const BuiltinRecord* builtin = FindBuiltinByName(name, length);
  return builtin != nullptr &&
         strnlen(builtin->name, kBuiltinNameBytes) == static_cast<size_t>(length);
}

// Only a whole name is looked up: the look-ups take a name's leading run.
bool IsWholeName(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && (i == 0 || c < '0' || c > '9')) return false;
  }
  return length > 0;
}

}  // namespace

int ExistBuiltin(InterpContext* ctx, BuiltinCall call) {
  int library = call.key;
  int n = call.nargin;
  if (n < 1 || n > 2) return kIllegal;
  char name[kLongestQueriedName + 1] = {};
  int length = 0;
  bool tooLong = false;
  if (const int status = ReadText(ctx, n - 1, name, &length, &tooLong)) return status;
  char kind = 'a';
  if (n == 2) {
    char kindText[kLongestQueriedName + 1] = {};
    int kindLength = 0;
    bool kindTooLong = false;
    if (const int status = ReadText(ctx, 0, kindText, &kindLength, &kindTooLong)) return status;
    if (kindLength > 0 || kindTooLong) kind = kindText[0];
  }
  name[tooLong ? 0 : length] = '\0';
  bool found = false;
  if (!tooLong) {
    const bool plain = IsWholeName(name, length);
    const bool all = kind != 'v' && kind != 'f' && kind != 'b';
    if (plain && (all || kind == 'v')) found = IsVariableName(ctx, name, length);
    if (plain && !found && (all || kind == 'f'))
      found = IsCompiledFunction(ctx, name, length, library);
    if (plain && !found && (all || kind == 'b')) found = IsBuiltinName(ctx, name, length);
  }
  return ReplaceArgs(ctx, n, PushLogicalScalar(ctx, found));
}

}  // namespace oxe
