// Registering functions in the function table and compiling them into the
// code area: one at a time on demand, or every pending one.

#include <algorithm>
#include <cstring>

#include "base/strings.h"
#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler/scanner.h"
#include "compiler/stages.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

int32_t SetBit(int32_t word, uint32_t bit, bool on) {
  const uint32_t bits = static_cast<uint32_t>(word);
  return static_cast<int32_t>(on ? bits | bit : bits & ~bit);
}

// Free bytes above the top of each value stack, capped to what an int counts.
int FreeTypeBytes(const InterpContext* ctx) {
  return static_cast<int>(std::min<int64_t>(4 * int64_t{ctx->typeCapacity - ctx->typeTop}, INT32_MAX));
}
int FreeDataBytes(const InterpContext* ctx) {
  return static_cast<int>(std::min<int64_t>(8 * int64_t{ctx->dataCapacity - ctx->dataUsed}, INT32_MAX));
}

// A function's name as a NUL-terminated string (for messages that quote it).
void CopyFunctionName(InterpContext* ctx, const int32_t* entry, char (&name)[kMaxNameLength + 1]) {
  const char* text = nullptr;
  int length = 0;
  name[0] = '\0';
  if (GetIdentifierText(ctx, entry[kEntryKey], &text, &length) != kOk) return;
  length = std::min(length, kMaxNameLength);
  std::memcpy(name, text, length);
  name[length] = '\0';
}

// A source text read into the free space above a stack's top is reserved
// there while it is compiled, so that the compiler's scratch lies above it.
class ReservedText {
 public:
  ReservedText(InterpContext* ctx, bool onTypeStack, int length)
      : ctx_(ctx), onTypeStack_(onTypeStack),
        amount_(onTypeStack ? (length + 3) / 4 : (length + 7) / 8) {
    (onTypeStack_ ? ctx_->typeTop : ctx_->dataUsed) += amount_;
  }
  ~ReservedText() { (onTypeStack_ ? ctx_->typeTop : ctx_->dataUsed) -= amount_; }
  ReservedText(const ReservedText&) = delete;
  ReservedText& operator=(const ReservedText&) = delete;

 private:
  InterpContext* ctx_;
  bool onTypeStack_;
  int amount_;
};

int CompileIntoCodeArea(InterpContext* ctx, int index, const char* text, int textLength,
                        bool stopAtNextFunction, int firstLine, bool stripNames) {
  ctx->errorFunction = index;
  // Blocks start on a multiple of 4 words; an end that would reach into the
  // identifiers stays where it is and the host grows the code area.
  const int32_t start = AlignCodeWords(ctx->codeEnd);
  if (ctx->codeSize + ctx->identifierFill / 2 - 1 - start < 0) return kCodeOverflow;
  ctx->codeEnd = start;
  // A capacity in whole blocks keeps the padded block clear of the identifiers.
  const int32_t capacity = FreeCodeWords(ctx) & ~(kCodeAlignment - 1);
  auto* buffer = reinterpret_cast<int16_t*>(CodeArea(ctx) + start);
  const int32_t* entry = FunctionEntry(ctx, index);
  int codeLength = 0;
  const int status = CompileFunctionBody(
      ctx, OwnerLibrary(entry), text, textLength, stopAtNextFunction, buffer, capacity,
      &codeLength, nullptr, nullptr, 0, index, firstLine, 0, nullptr, false, true, false,
      stripNames);
  if (status != kOk) return status;

  int32_t* compiled = FunctionEntry(ctx, index);
  int16_t flags = buffer[kHeaderFlags];
  if (HasOwnerFlag(compiled, kSandboxedFunctionBit)) flags |= kFlagSandboxed;
  if (HasOwnerFlag(compiled, kHiddenFunctionBit)) flags |= kFlagHidden;
  buffer[kHeaderFlags] = flags;
  compiled[kEntryCode] = start;
  ctx->codeEnd = start + AlignCodeWords(codeLength);
  NoteNamesChanged(ctx);  // a compiled text may define further functions
  return kOk;
}

}  // namespace

int RegisterFunction(InterpContext* ctx, const char* name, int nameLength, const char* qualifier,
                     int qualifierLength, int library, bool isPrivate, bool sandboxed, bool hidden,
                     int alternativeLibrary, int* index) {
  if (library < 0 || library >= ctx->functionCount) return kIllegal;
  nameLength = NameRunLength(name, TextLength(name, nameLength), 0);
  qualifierLength = qualifier ? NameRunLength(qualifier, TextLength(qualifier, qualifierLength), 0) : 0;

  int found = FindFunctionEntry(ctx, name, nameLength, qualifier, qualifierLength, library, false,
                                nullptr);
  if (found < 0 && alternativeLibrary >= 0 && !isPrivate) {
    const int moved = FindFunctionEntry(ctx, name, nameLength, qualifier, qualifierLength,
                                        alternativeLibrary, false, nullptr);
    if (moved >= 0) {
      // It moves to this library with its code; private and hidden clear.
      FunctionEntry(ctx, moved)[kEntryOwner] =
          static_cast<int32_t>(static_cast<uint32_t>(library) | (sandboxed ? kSandboxedFunctionBit : 0));
      NoteNamesChanged(ctx);
      if (index) *index = moved;
      return kOk;
    }
  }
  if (found < 0) {
    if (ctx->functionCount >= ctx->functionCapacity) GrowFunctionTable(ctx);
    if (ctx->functionCount >= ctx->functionCapacity) return kTooManyUserFunctions;
    int nameId = 0;
    int qualifierId = 0;
    if (const int status = InternIdentifier(ctx, name, nameLength, kMaxNameLength, &nameId))
      return status;
    if (qualifier != nullptr)
      if (const int status =
              InternIdentifier(ctx, qualifier, qualifierLength, kMaxNameLength, &qualifierId))
        return status;
    found = ctx->functionCount;
    int32_t* entry = FunctionEntry(ctx, found);
    entry[kEntryKey] = nameId;
    entry[kEntryOwner] = static_cast<int32_t>(
        static_cast<uint32_t>(library) | (isPrivate ? kPrivateFunctionBit : 0) |
        (sandboxed ? kSandboxedFunctionBit : 0) | (hidden ? kHiddenFunctionBit : 0));
    entry[kEntryCode] = kCodePending;
    entry[kEntryQualifier] = qualifierId;
    ++ctx->functionCount;
  } else {
    int32_t* entry = FunctionEntry(ctx, found);
    entry[kEntryOwner] = SetBit(entry[kEntryOwner], kPrivateFunctionBit, isPrivate);
    entry[kEntryOwner] = SetBit(entry[kEntryOwner], kHiddenFunctionBit, hidden);
  }
  NoteNamesChanged(ctx);
  if (index) *index = found;
  return kOk;
}

int DefineFunction(InterpContext* ctx, const char* name, const char* qualifier, int library,
                   const char* text, int textLength, int firstLine, bool sandboxed) {
  int index = -1;
  if (const int status = RegisterFunction(ctx, name, -1, qualifier, -1, library, false, sandboxed,
                                          false, -1, &index))
    return status;
  return CompileFunctionEntry(ctx, index, text, textLength, false, firstLine, false);
}

int CompileFunctionEntry(InterpContext* ctx, int index, const char* text, int textLength,
                         bool stopAtNextFunction, int firstLine, bool stripNames) {
  int32_t* entry = FunctionEntryAt(ctx, index);
  if (entry == nullptr || !IsFunctionEntry(entry)) return kIllegal;
  if (entry[kEntryCode] > 0) {
    ctx->errorFunction = -1;
    ctx->errorLine = 0;
    ctx->errorLocationFlag = 0;
    return RaiseCompileError(ctx, kFunctionAlreadyDefined, entry[kEntryKey], -1, nullptr);
  }
  entry[kEntryCode] = kCodeKnown;
  if (text != nullptr)
    return CompileIntoCodeArea(ctx, index, text, std::max(textLength, 0), stopAtNextFunction,
                               firstLine, stripNames);

  // Read the source above the type stack's top and keep it there meanwhile.
  char* buffer = reinterpret_cast<char*>(TypeStack(ctx) + ctx->typeTop);
  const int size = FreeTypeBytes(ctx);
  int length = 0;
  int line = 1;
  const int status = GetFunctionSourceText(ctx, index, buffer, size, &length, &line);
  if (status == kSourceNotFound) {
    char name[kMaxNameLength + 1];
    CopyFunctionName(ctx, FunctionEntry(ctx, index), name);
    return RaiseCompileError(ctx, kUndefinedFunOrVar, 0, -1, name);
  }
  if (status == kDataOverflow) return kStackOverflow;
  if (status != kOk) return status;
  length = std::clamp(length, 0, size);
  ReservedText reserved(ctx, true, length);
  return CompileIntoCodeArea(ctx, index, buffer, length, true, line, stripNames);
}

int LoadPendingFunctions(InterpContext* ctx, bool alsoKnownSources) {
  bool missing = false;
  for (int i = 0; i < ctx->functionCount;) {
    int32_t* entry = FunctionEntry(ctx, i);
    const int32_t code = entry[kEntryCode];
    const bool pending =
        IsFunctionEntry(entry) && (code == kCodePending || (alsoKnownSources && code == kCodeKnown));
    if (!pending) {
      ++i;
      continue;
    }
    ctx->errorFunction = -1;
    entry[kEntryCode] = kCodeKnown;
    // The source goes to the larger of the two free spaces.
    const bool onTypeStack = FreeTypeBytes(ctx) >= FreeDataBytes(ctx);
    char* buffer = onTypeStack ? reinterpret_cast<char*>(TypeStack(ctx) + ctx->typeTop)
                               : reinterpret_cast<char*>(DataStack(ctx) + ctx->dataUsed);
    const int size = onTypeStack ? FreeTypeBytes(ctx) : FreeDataBytes(ctx);
    int length = 0;
    int line = 1;
    if (GetFunctionSourceText(ctx, i, buffer, size, &length, &line) != kOk) {
      RaiseCompileError(ctx, kFunctionNotFound, entry[kEntryKey], -1, nullptr);
      missing = true;
      ++i;
      continue;
    }
    length = std::clamp(length, 0, size);
    int status = kOk;
    {
      ReservedText reserved(ctx, onTypeStack, length);
      status = CompileFunctionEntry(ctx, i, buffer, length, true, line, false);
    }
    if (status != kOk) return status;
    // Compiling marks the functions it calls pending: look again from the start.
    i = 0;
  }
  return missing ? kFunctionNotFound : kOk;
}

}  // namespace oxe
