// Finding functions and libraries in the function table by name. Names are
// compared as identifiers, so a name that was never interned names nothing.

#include <cstring>

#include "base/strings.h"
#include "compiler/compiler.h"
#include "compiler/scanner.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Identifier of the leading name characters of text, 0 when there are none
// or they were never interned.
int32_t LeadingNameId(InterpContext* ctx, const char* text, int length) {
  const int run = NameRunLength(text, length, 0);
  return run > 0 ? FindIdentifier(ctx, text, run) : 0;
}

struct FunctionQuery {
  int32_t nameId;
  int32_t classId;  // 0: no class given
  bool anyClass;    // no class given and any qualifier accepted
};

// Whether a frame of the active chain runs function `index`.
bool IsRunning(InterpContext* ctx, int index) {
  for (int frame = ctx->currentFrame; frame >= 0; frame = PreviousFrame(ctx, frame))
    if (FrameAt(ctx, frame)[kFrameFunctionIndex] == index) return true;
  return false;
}

int FindInLibrary(InterpContext* ctx, const FunctionQuery& q, int library, bool ownLibrary,
                  int32_t* qualifier) {
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (entry[kEntryKey] != q.nameId || OwnerLibrary(entry) != library) continue;
    if (i == ctx->closedFunction && IsRunning(ctx, i)) continue;
    const int32_t entryClass = entry[kEntryQualifier];
    // Without a class, a plain function or the constructor of a class of
    // that name; with one, only its methods.
    const bool classMatches = q.anyClass || entryClass == q.classId ||
                              (q.classId == 0 && entryClass == q.nameId);
    if (!classMatches) continue;
    if (HasOwnerFlag(entry, kPrivateFunctionBit) && !ownLibrary && !ctx->privateAccess) continue;
    if (qualifier) *qualifier = entryClass;
    return i;
  }
  return -1;
}

}  // namespace

int FindFunctionEntry(InterpContext* ctx, const char* name, int nameLength, const char* className,
                      int classLength, int library, bool searchUsed, int32_t* qualifier) {
  FunctionQuery q{};
  q.nameId = LeadingNameId(ctx, name, TextLength(name, nameLength));
  if (q.nameId == 0) return -1;
  if (className != nullptr) {
    q.classId = LeadingNameId(ctx, className, TextLength(className, classLength));
    if (q.classId == 0) return -1;
  } else {
    q.anyClass = classLength < 0;
  }
  const int found = FindInLibrary(ctx, q, library, true, qualifier);
  if (found >= 0 || !searchUsed) return found;

  // The libraries this one uses, the one named last first.
  const int32_t* libraryEntry = FunctionEntryAt(ctx, library);
  if (libraryEntry == nullptr || !IsLibraryEntry(libraryEntry) || libraryEntry[kEntryCode] <= 0)
    return -1;
  const int32_t record = libraryEntry[kEntryCode];
  const auto* words = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + record;
  const int32_t firstSlot = record + words[kUsedLibraryFirstSlotWord];
  const int32_t slots = words[kUsedLibrarySlotCountWord];
  if (firstSlot < record || int64_t{firstSlot} + slots > ctx->codeEnd) return -1;
  for (int32_t s = slots - 1; s >= 0; --s) {
    const int used = reinterpret_cast<const int16_t*>(CodeArea(ctx))[firstSlot + s];
    if (used < 0) continue;
    const int inUsed = FindInLibrary(ctx, q, used, false, qualifier);
    if (inUsed >= 0) return inUsed;
  }
  return -1;
}

int FindQualifiedFunction(InterpContext* ctx, const char* text, int length, int library) {
  length = TextLength(text, length);
  const int run = NameRunLength(text, length, 0);
  if (run < length && text[run] == ':') {
    if (run + 1 >= length || text[run + 1] != ':') return -1;
    return FindFunctionEntry(ctx, text + run + 2, length - run - 2, text, run, library, true,
                             nullptr);
  }
  return FindFunctionEntry(ctx, text, length, nullptr, 0, library, true, nullptr);
}

int FindLibraryEntry(InterpContext* ctx, int32_t nameId) {
  if (nameId == 0) return -1;
  for (int i = 1; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (IsLibraryEntry(entry) && entry[kEntryOwner] == nameId) return i;
  }
  return -1;
}

int FindOrAddLibrary(InterpContext* ctx, const char* name, int nameLength, bool markRead,
                     int* index) {
  const int run = NameRunLength(name, TextLength(name, nameLength), 0);
  const int existing = FindLibraryEntry(ctx, run > 0 ? FindIdentifier(ctx, name, run) : 0);
  if (existing >= 0) {
    if (index) *index = existing;
    return kOk;
  }
  if (ctx->functionCount >= ctx->functionCapacity) return kTooManyUserFunctions;
  int nameId = 0;
  if (const int status = InternIdentifier(ctx, name, run, kMaxNameLength, &nameId)) return status;
  const int added = ctx->functionCount;
  int32_t* entry = FunctionEntry(ctx, added);
  entry[kEntryKey] = kLibraryKey;
  entry[kEntryOwner] = nameId;
  entry[kEntryCode] = markRead ? kCodeKnown : kCodePending;
  entry[kEntryQualifier] = 0;
  ++ctx->functionCount;
  NoteNamesChanged(ctx);
  if (index) *index = added;
  return kOk;
}

}  // namespace oxe
