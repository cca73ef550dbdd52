/*
 * Implements the class-related builtins on the engine's value stack: giving a list a class, naming
 * a value's type, testing membership, listing parents and methods, and declaring precedence
 * between classes. An object is a list-family value whose aux holds a class identifier;
 * ClassBuiltin puts its parents in front of its own fields as elements whose name and aux both
 * hold the parent's class identifier, and SuperclassesBuiltin recognises them by that pair.
 * Arguments are addressed by depth from the top of the stack, so the first argument lies deepest
 * and every push or delete shifts the depths. Methods and precedence relations are both entries of
 * the context's function table, told apart by their key.
 */
#include "compiler/class_builtins.h"

#include <cstring>

#include "builtins/types.h"
#include "compiler/compiler.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/index_read.h"
#include "engine/values/lists.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/indexing/references.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// Status for a parent argument of class() that is not an object.
constexpr int kNonObjectArg = 105;

}  // namespace

// The aux values 0 to LIST_FIELD_VALUES are reserved for the built-in list kinds; a value outside
// that range is taken as a class identifier.
bool IsObjectEntry(const ValueEntry* e) {
  return IsListFamily(e->flags) && (e->aux < 0 || e->aux > LIST_FIELD_VALUES);
}

// Cuts the name to kMaxNameLength, so text must have room for kMaxNameLength + 1 bytes with the
// NUL. The result is always true, which lets GetTypeName return the call directly.
bool CopyName(const char* name, int length, char* text, int* size) {
  if (length > kMaxNameLength) length = kMaxNameLength;
  std::memcpy(text, name, size_t(length));
  text[length] = '\0';
  *size = length;
  return true;
}

namespace {

// The class name of the value at `depth` as a NUL-terminated byte string;
// 0 length for anything that is no short string.
int NameArg(InterpContext* ctx, int depth, char* buffer, int size, int* length) {
  // The NUL goes to buffer[*length], which may be one past size, so callers pass a size one less
  // than their array. Status 109 comes back unchanged, and each caller decides whether it is an
  // error or just a name that matches nothing.
  const int s = GetByteStringArg(ctx, depth, buffer, size, length);
  if (s == kOk) buffer[*length] = '\0';
  return s;
}

}  // namespace

// Looks only at the top value and leaves the stack as it is. False means the value has no type
// name, as for LIST_FIELD_VALUES; text and length are then not set.
bool GetTypeName(InterpContext* ctx, char* text, int* length) {
  const ValueEntry* top = EntryAtDepth(ctx, 0);
  const char* name = nullptr;
  if (IsBlob(top->flags)) {
    switch (top->aux) {
      case BLOB_LOGICAL: name = "logical"; break;
      case BLOB_CHAR: name = "char"; break;
      case BLOB_NULL: name = "null"; break;
      case BLOB_INLINE: name = "inline"; break;
      case BLOB_FUNCREF: name = "funref"; break;
      case BLOB_ARRAY: {
        int kind = 0, bytes = 0;
        void* payload = nullptr;
        // The payload begins with an int32 element code. A payload too short to hold one leaves
        // name null, and the function returns false.
        if (GetBlobArg(ctx, 0, &kind, &bytes, &payload) == kOk &&
            bytes >= int(sizeof(int32_t))) {
          int32_t code = 0;
          std::memcpy(&code, payload, sizeof code);
          name = ElementClassName(code);
        }
        break;
      }
      default:
        // Kinds from BLOB_NATIVE_BASE up may have a registered name; without one, or below that
        // base, the type is "binary".
        if (top->aux >= BLOB_NATIVE_BASE) name = GetClassNameOfKind(ctx, top->aux);
        if (name == nullptr) name = "binary";
    }
  } else if (IsListFamily(top->flags)) {
    switch (top->aux) {
      case LIST_PLAIN: name = "list"; break;
      case LIST_STRUCT: name = "struct"; break;
      case LIST_CELL: name = "cell"; break;
      case LIST_STRUCT_ARRAY: name = "structarray"; break;
      case LIST_FIELD_VALUES: break;
      default: {
        const char* idText = nullptr;
        int idLength = 0;
        if (GetIdentifierText(ctx, top->aux, &idText, &idLength) != kOk) return false;
        return CopyName(idText, idLength, text, length);
      }
    }
  } else if ((top->flags & ~VAL_COMPLEX) == 0) {
    name = "double";
  }
  if (name == nullptr) return false;
  return CopyName(name, int(std::strlen(name)), text, length);
}

// With one argument, replaces it by its type name. With more, the arguments are object, class
// name, then parents: for n = 4 the object is at depth 3, the name at depth 2 and the two parents
// at depths 1 and 0. The result is built inside the object's own stack slot, so the values above
// it must stay until their payloads are copied.
int ClassBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (n < 1) return kBadArg;
  if (n == 1) {
    char name[kMaxNameLength + 1];
    int length = 0;
    if (!GetTypeName(ctx, name, &length)) length = CopyName("???", 3, name, &length) ? 3 : 0;
    // The push is evaluated before ReplaceArgs is entered, so the result already lies above the
    // argument it replaces.
    return ReplaceArgs(ctx, 1, PushByteString(ctx, length, name));
  }
  if (!IsListFamily(EntryAtDepth(ctx, n - 1)->flags)) return kWrongTypeBuiltin;
  // Every check comes before anything changes, so that a refusal leaves the
  // arguments as they were.
  const int parents = n - 2;
  int32_t parentIds[64];
  if (parents > 64) return kBadArg;
  int64_t added = 0;
  for (int i = 0; i < parents; ++i) {
    const ValueEntry* p = EntryAtDepth(ctx, parents - 1 - i);
    if (!IsObjectEntry(p)) return kNonObjectArg;
    parentIds[i] = p->aux;
    // Two parents of one class would become two elements with the same name, so the second is
    // refused.
    for (int j = 0; j < i; ++j) {
      if (parentIds[j] == p->aux) return kUndefinedField;
    }
    // Each parent needs its payload plus an element header in the object's data.
    added += kElementHeaderUnits + int64_t{p->size};
  }
  const ValueEntry* object = EntryAtDepth(ctx, n - 1);
  {
    const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, n - 1));
    const unsigned char* end = data + 8 * int64_t{object->size};
    // Walks the object's own elements, each a 16-byte header followed by size units of 8 bytes,
    // and refuses a parent whose class name is already the name of a field. Unnamed elements have
    // name 0 and cannot clash.
    for (const unsigned char* at = data; at + 16 <= end;) {
      const ListElementHeader h = ReadElementHeader(at);
      for (int i = 0; i < parents; ++i) {
        if (h.name != 0 && h.name == parentIds[i]) return kUndefinedField;
      }
      at += 8 * (kElementHeaderUnits + int64_t{h.size});
    }
  }
  char name[kMaxNameLength + 2];
  int length = 0;
  if (const int s = NameArg(ctx, n - 2, name, sizeof name - 1, &length)) {
    return s == 109 ? kNameTooLong : s;
  }
  int classId = 0;
  // An empty name leaves classId at 0, and the object then keeps the aux it came with.
  if (length > 0) {
    if (const int s = InternIdentifier(ctx, name, length, kMaxNameLength, &classId)) return s;
  }
  // Last check before the payloads move: nothing after this point can fail.
  if (ctx->dataUsed + added > ctx->dataCapacity) return kDataOverflow;

  // The parts go in front of the object's own fields, in argument order.
  // The object's payload moves up by the parts' size; the parents and the
  // name lie above it and move up with it.
  const int32_t objectUnit = PayloadUnitAtDepth(ctx, n - 1);
  uint64_t* stack = DataStack(ctx);
  const int32_t aboveUnits = ctx->dataUsed - objectUnit;
  // Source and target can overlap, hence memmove. With the object at unit 10 and 6 units long, a
  // 1-unit name and one 4-unit parent, added is 2 + 4 = 6: the object moves to unit 16, the name
  // to 22 and the parent to 23.
  std::memmove(stack + objectUnit + added, stack + objectUnit, 8 * size_t(aboveUnits));
  ctx->dataUsed += int32_t(added);
  // Once dataUsed has grown, the entry sizes no longer add up to it until target->size is raised,
  // so payload positions are tracked by hand here.
  int32_t parentUnit = objectUnit + int32_t(added) + object->size;
  parentUnit += EntryAtDepth(ctx, n - 2)->size;  // the name
  int32_t write = objectUnit;
  for (int i = 0; i < parents; ++i) {
    const ValueEntry* p = EntryAtDepth(ctx, parents - 1 - i);
    // Writing the class identifier as both name and aux marks the element as a parent part rather
    // than an ordinary field.
    ListElementHeader h{p->flags, p->size, p->aux, p->aux};
    std::memcpy(stack + write, &h, sizeof h);
    std::memcpy(stack + write + kElementHeaderUnits, stack + parentUnit, 8 * size_t(p->size));
    write += kElementHeaderUnits + p->size;
    parentUnit += p->size;
  }
  ValueEntry* target = EntryAtDepth(ctx, n - 1);
  target->size += int32_t(added);
  if (classId != 0) target->aux = classId;
  // Drops the name and the parents; their contents now lie inside the object.
  DeleteValues(ctx, 0, n - 1);
  return kOk;
}

int IsObjectBuiltin(InterpContext* ctx, BuiltinCall) {
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, IsObjectEntry(EntryAtDepth(ctx, 0))));
}

// Only the null blob counts; an empty list or an empty string does not.
int IsNullBuiltin(InterpContext* ctx, BuiltinCall) {
  const ValueEntry* e = EntryAtDepth(ctx, 0);
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, IsBlob(e->flags) && e->aux == BLOB_NULL));
}

// The type name is on top and the value below it. A name that is empty or too long gives false
// instead of an error.
int IsaBuiltin(InterpContext* ctx, BuiltinCall) {
  char name[kMaxNameLength + 2];
  int length = 0;
  const int s = NameArg(ctx, 0, name, sizeof name - 1, &length);
  if (s != kOk && s != 109) return s;
  if (s == 109 || length == 0) return ReplaceArgs(ctx, 2, PushLogicalScalar(ctx, false));
  const ValueEntry* x = EntryAtDepth(ctx, 1);
  bool answer = false;
  // Objects are compared by class identifier only, so words such as "numeric" or "cell" have no
  // special meaning for them. A name with no identifier answers false.
  if (IsObjectEntry(x)) {
    const int id = FindIdentifier(ctx, name, length);
    if (id != 0) {
      const unsigned char* part = nullptr;
      int64_t partUnits = 0;
      // True for the object's own class, or when LocateClassPart finds a part of the asked class
      // inside the object.
      answer = id == x->aux ||
               LocateClassPart(static_cast<const unsigned char*>(PayloadAtDepth(ctx, 1)), x->size,
                               x->aux, id, &part, &partUnits) == kOk;
    }
  } else if (std::strcmp(name, "numeric") == 0) {
    answer = (x->flags & ~VAL_COMPLEX) == 0 || (IsBlob(x->flags) && x->aux == BLOB_ARRAY);
  } else if (std::strcmp(name, "integer") == 0) {
    int ndims = 0, numel = 0, width = 0;
    int32_t dims[kMaxDims];
    uint8_t isUnsigned = 0;
    void* data = nullptr;
    answer = GetIntegerArrayArg(ctx, 1, &ndims, dims, &numel, &width, &isUnsigned, &data) == kOk;
  } else if (std::strcmp(name, "float") == 0) {
    int ndims = 0, numel = 0;
    int32_t dims[kMaxDims];
    double* re = nullptr;
    double* im = nullptr;
    float* fre = nullptr;
    float* fim = nullptr;
    answer = GetDoubleArrayArg(ctx, 1, &ndims, dims, &numel, &re, &im) == kOk ||
             GetSingleArrayArg(ctx, 1, &ndims, dims, &numel, &fre, &fim) == kOk;
  } else if (std::strcmp(name, "cell") == 0) {
    // A plain list counts as a cell here, although GetTypeName calls it "list".
    answer = IsListFamily(x->flags) && (x->aux == LIST_PLAIN || x->aux == LIST_CELL);
  } else {
    char type[kMaxNameLength + 1];
    int typeLength = 0;
    // GetTypeName reads the top value, so the name, already copied to the local buffer, is popped
    // for the call and then restored. Nothing may be pushed in between.
    DeleteValues(ctx, 0, 1);
    const bool named = GetTypeName(ctx, type, &typeLength);
    RestorePoppedValue(ctx);
    answer = named && std::strcmp(type, name) == 0;
  }
  return ReplaceArgs(ctx, 2, PushLogicalScalar(ctx, answer));
}

int SuperclassesBuiltin(InterpContext* ctx, BuiltinCall) {
  const ValueEntry* object = EntryAtDepth(ctx, 0);
  if (!IsObjectEntry(object)) return kWrongTypeBuiltin;
  const int32_t units = object->size;
  int pushed = 0;
  const auto undo = [&](int s) {
    DeleteValues(ctx, 0, pushed);
    return s;
  };
  for (int64_t offset = 0; offset + kElementHeaderUnits <= units;) {
    // Each pushed name puts the object one deeper, so its payload is looked up again at depth
    // pushed on every round.
    const auto* at = static_cast<const unsigned char*>(PayloadAtDepth(ctx, pushed)) + 8 * offset;
    const ListElementHeader h = ReadElementHeader(at);
    // Advances before the tests below, so that skipped elements are stepped over too.
    offset += kElementHeaderUnits + int64_t{h.size};
    if (h.name == 0 || h.aux != h.name) continue;
    const char* text = nullptr;
    int length = 0;
    if (GetIdentifierText(ctx, h.name, &text, &length) != kOk) continue;
    char copy[kMaxNameLength + 1];
    CopyName(text, length, copy, &length);
    if (const int s = PushByteString(ctx, length, copy)) return undo(s);
    ++pushed;
  }
  // Packs the pushed names into one list, in the order of the parts; the object then lies directly
  // beneath it and is deleted.
  if (const int s = MakeList(ctx, pushed, false, nullptr, 0)) return undo(s);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// With nargout 1 the method names are returned as a list; otherwise they are printed to descriptor
// 1, one per line. A name that is too long or has no identifier is handled as a class without
// methods.
int MethodsBuiltin(InterpContext* ctx, BuiltinCall call) {
  int m = call.nargout;
  char name[kMaxNameLength + 2];
  int length = 0;
  const int s = NameArg(ctx, 0, name, sizeof name - 1, &length);
  if (s != kOk && s != 109) return s;
  const int classId = s == kOk && length > 0 ? FindIdentifier(ctx, name, length) : 0;
  if (classId == 0) {
    if (m == 1) return ReplaceArgs(ctx, 1, PushEmptyList(ctx));
    // PushVoid needs a free entry when nargout is negative, so room is checked before the argument
    // is dropped and anything is printed.
    if (m < 0 && ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
    char text[kMaxNameLength + 2];
    int textLength = 0;
    if (s == kOk) {
      std::memcpy(text, name, size_t(length));
      textLength = length;
    }
    DeleteValues(ctx, 0, 1);
    WriteToFd(ctx, 1, "No method for class ", 20);
    WriteToFd(ctx, 1, text, textLength);
    WriteNewlineToFd(ctx, 1);
    return m < 0 ? PushVoid(ctx) : kOk;
  }
  int pushed = 0;
  const auto undo = [&](int status) {
    DeleteValues(ctx, 0, pushed);
    return status;
  };
  // Output is buffered while the names are printed. The early returns in the loop happen only when
  // m is 1, so they cannot leave buffering switched on.
  if (m != 1) SetFdBuffering(ctx, 1, 1);
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    // The qualifier holds a class only in function entries; DeclarePrecedence stores a direction
    // in the same field, so the entry's kind is tested first.
    if (!IsFunctionEntry(entry) || entry[kEntryQualifier] != classId) continue;
    // Private methods are listed only while the context has private access.
    if (HasOwnerFlag(entry, kPrivateFunctionBit) && !ctx->privateAccess) continue;
    const char* text = nullptr;
    int textLength = 0;
    if (GetFunctionName(ctx, i, &text, &textLength) != kOk) continue;
    if (m == 1) {
      char copy[kMaxNameLength + 1];
      CopyName(text, textLength, copy, &textLength);
      if (const int status = PushByteString(ctx, textLength, copy)) return undo(status);
      ++pushed;
    } else {
      WriteToFd(ctx, 1, text, textLength);
      WriteNewlineToFd(ctx, 1);
    }
  }
  if (m != 1) {
    SetFdBuffering(ctx, 1, 0);
    return EndWithoutResult(ctx, 1, m);
  }
  if (const int status = MakeList(ctx, pushed, false, nullptr, 0)) return undo(status);
  DeleteValues(ctx, 1, 1);
  return kOk;
}

namespace {

// Status when the running frame belongs to no class, or no frame is active.
constexpr int kNotInMethod = 134;

// superiorto (direction 1) and inferiorto (0) with n class names.
int DeclarePrecedence(InterpContext* ctx, int n, int direction) {
  const int32_t* frame = ctx->currentFrame >= 0 ? FrameAt(ctx, ctx->currentFrame) : nullptr;
  const int32_t owner = frame != nullptr ? frame[kFrameClassKey] : 0;
  if (owner == 0) return kNotInMethod;
  if (n <= 0) return kOk;
  if (const int s = CheckArgSignature(ctx, n, nullptr)) return s;
  // Every name is read and interned before anything is written, so that a
  // refusal leaves the code area and the table as they were.
  int32_t ids[256];
  if (n > 255) return kBadArg;
  for (int i = 0; i < n; ++i) {
    char name[kMaxNameLength + 2];
    int length = 0;
    int s = NameArg(ctx, n - 1 - i, name, sizeof name - 1, &length);
    if (s == 109) s = kNameTooLong;
    if (s != kOk) return s;
    int id = 0;
    if ((s = InternIdentifier(ctx, name, length, kMaxNameLength, &id)) != kOk) return s;
    ids[i] = id;
  }
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (entry[kEntryKey] != kPrecedenceKey || entry[kEntryOwner] != owner) continue;
    const int32_t offset = entry[kEntryCode];
    if (offset <= 0 || offset >= ctx->codeEnd) continue;
    const auto* words = reinterpret_cast<const int16_t*>(CodeArea(ctx)) + offset;
    // Checks the count word first, and that all n names lie below codeEnd, before comparing any of
    // them.
    if (words[0] != n || offset + 1 + n > ctx->codeEnd) continue;
    bool same = true;
    for (int k = 0; k < n && same; ++k) same = words[1 + k] == static_cast<int16_t>(ids[k]);
    if (same) {
      DeleteValues(ctx, 0, n);
      return kOk;
    }
  }
  // Growing may fail, so the capacity is tested again. The new entry's address is taken only after
  // this.
  if (ctx->functionCount >= ctx->functionCapacity) GrowFunctionTable(ctx);
  if (ctx->functionCount >= ctx->functionCapacity) return kTooManyUserFunctions;
  if (FreeCodeWords(ctx) < n + 1) return kCodeOverflow;
  const int32_t offset = ctx->codeEnd;
  auto* words = reinterpret_cast<int16_t*>(CodeArea(ctx)) + offset;
  // The record is the count followed by one 16-bit word per identifier: two names with identifiers
  // 300 and 301 give 2, 300, 301, and codeEnd advances by 3.
  words[0] = static_cast<int16_t>(n);
  for (int k = 0; k < n; ++k) words[1 + k] = static_cast<int16_t>(ids[k]);
  ctx->codeEnd = offset + n + 1;
  int32_t* entry = FunctionEntry(ctx, ctx->functionCount);
  entry[kEntryKey] = kPrecedenceKey;
  entry[kEntryOwner] = owner;
  entry[kEntryCode] = offset;
  entry[kEntryQualifier] = direction;
  // The entry starts to count only once all its fields are filled.
  ++ctx->functionCount;
  // A new relation can change which class's method a name resolves to, so the change has to be
  // announced.
  NoteNamesChanged(ctx);
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace

int SuperiortoBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin; return DeclarePrecedence(ctx, n, 1); }
int InferiortoBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin; return DeclarePrecedence(ctx, n, 0); }

}  // namespace oxe
