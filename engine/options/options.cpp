#include "engine/options/options.h"

#include <cstring>

#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "base/convert.h"
#include "engine/arguments/conversions.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// Longest option name a string argument is compared against; longer strings
// name no option.
constexpr int kOptionNameBytes = 64;

bool ValuesExist(InterpContext* ctx, int n) {
  return n >= 0 && int64_t{kEntryWords} * n <= ctx->typeTop;
}

bool HasEntryRoom(InterpContext* ctx, int entries) {
  return ctx->typeTop + kEntryWords * entries < ctx->typeCapacity;
}

bool IsEmptyPlain(const ValueEntry* e) { return IsPlainNumeric(e->flags) && e->size == 0; }
bool IsStructure(const ValueEntry* e) { return e->flags == VAL_LIST && e->aux == LIST_STRUCT; }

// The option a string argument names: its characters must all be those of a
// table name (no narrowing), else -1.
int FindOptionOfString(InterpContext* ctx, int depth, const OptionDef* table) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, depth, &chars, &length) != kOk || length >= kOptionNameBytes) return -1;
  char text[kOptionNameBytes];
  for (int i = 0; i < length; ++i) {
    if (chars[i] == 0 || chars[i] > 127) return -1;
    text[i] = static_cast<char>(chars[i]);
  }
  return FindOption(table, text, length);
}

int FindOptionOfIdentifier(InterpContext* ctx, int id, const OptionDef* table) {
  const char* text = nullptr;
  int length = 0;
  if (id == 0 || GetIdentifierText(ctx, id, &text, &length) != kOk) return -1;
  return FindOption(table, text, length);
}

int InternOptionName(InterpContext* ctx, const OptionDef& option, int* id) {
  return InternIdentifier(ctx, option.name, -1, kMaxNameLength, id);
}

// True when the list-family value at `depth` is a structure, or with
// `arrays` a structure array, with at least one field, every field an option.
bool IsOptionsStruct(InterpContext* ctx, int depth, const OptionDef* table, bool arrays) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  if (e->flags != VAL_LIST) return false;
  if (e->aux != LIST_STRUCT && !(arrays && e->aux == LIST_STRUCT_ARRAY)) return false;
  ListShape shape;
  if (GetListShapeArg(ctx, depth, 's', &shape) != kOk || shape.fieldCount <= 0) return false;
  const unsigned char* record = shape.first;
  for (int i = 0; i < shape.fieldCount; ++i, record = NextElementRecord(record))
    if (FindOptionOfIdentifier(ctx, ReadElementHeader(record).name, table) < 0) return false;
  return true;
}

// Pushes a copy of the element of a list-family value that `record` begins;
// the record lies below the top, so the copy never overlaps it.
int PushRecordCopy(InterpContext* ctx, const unsigned char* record) {
  const ListElementHeader h = ReadElementHeader(record);
  if (!HasEntryRoom(ctx, 1)) return kStackOverflow;
  if (!HasDataRoom(ctx, h.size)) return kDataOverflow;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, record + 8 * kElementHeaderUnits, 8 * size_t(h.size));
  ctx->dataUsed += h.size;
  *reinterpret_cast<ValueEntry*>(TypeStack(ctx) + ctx->typeTop) = {h.flags, h.size, h.aux};
  ctx->typeTop += kEntryWords;
  return kOk;
}

// Pushes an option's default value.
int PushOptionDefault(InterpContext* ctx, const OptionDef& option) {
  const double* v = option.fallback.value;
  switch (option.type) {
    case kOptionReal:
      return PushRealScalar(ctx, v[0]);
    case kOptionPair:
    case kOptionTriple:
    case kOptionQuad: {
      const int n = option.type + 1;
      double* re = nullptr;
      if (const int status = PushMatrix(ctx, 1, n, &re, nullptr)) return status;
      for (int i = 0; i < n; ++i) re[i] = v[i];
      return kOk;
    }
    case kOptionBool:
      return PushLogicalScalar(ctx, DoubleToInt64(v[0]) != 0);
    case kOptionEmpty:
      return PushEmptyMatrix(ctx);
    case kOptionList:
      return PushEmptyList(ctx);
    case kOptionChars0:
    case kOptionChars1:
    case kOptionChars2:
    case kOptionChars3:
    case kOptionChars4: {
      const int n = option.type - kOptionChars0;
      uint16_t* chars = nullptr;
      if (const int status = PushString(ctx, n, &chars)) return status;
      for (int i = 0; i < n; ++i) chars[i] = static_cast<uint16_t>(DoubleToInt64(v[i]));
      return kOk;
    }
    case kOptionText:
      return PushByteString(ctx, -1, option.fallback.text ? option.fallback.text : "");
    case kOptionNull:
      return PushNull(ctx);
    default:
      return kIllegal;
  }
}

// Pushes a structure of every option that is not hidden, with its default.
int PushDefaultStruct(InterpContext* ctx, const OptionDef* table) {
  if (const int status = PushEmptyStruct(ctx)) return status;
  for (const OptionDef* option = table; option->type != kOptionEnd; ++option) {
    if (option->hidden) continue;
    int id = 0;
    int status = InternOptionName(ctx, *option, &id);
    if (status == kOk) status = PushOptionDefault(ctx, *option);
    if (status != kOk) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
    if ((status = AppendStructField(ctx, id)) != kOk) {
      DeleteValues(ctx, 0, 2);
      return status;
    }
  }
  return kOk;
}

// Gives field `id` of the structure on top the value at `depth` (which lies
// below it): in place when the field exists, the payload behind it moving by
// the difference of sizes once the room for it is known; appended otherwise.
int SetTopStructField(InterpContext* ctx, int id, int depth) {
  const ValueEntry value = *EntryAtDepth(ctx, depth);
  ValueEntry* top = EntryAtDepth(ctx, 0);
  auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  unsigned char* end = payload + 8 * int64_t{top->size};
  unsigned char* field = payload;
  while (field < end && ReadElementHeader(field).name != id)
    field = const_cast<unsigned char*>(NextElementRecord(field));
  if (field >= end) {
    if (const int status = DuplicateValues(ctx, depth, 1)) return status;
    const int status = AppendStructField(ctx, id);
    if (status != kOk) DeleteValues(ctx, 0, 1);
    return status;
  }
  const int32_t oldSize = ReadElementHeader(field).size;
  const int64_t growth = int64_t{value.size} - oldSize;
  if (!HasDataRoom(ctx, growth)) return kDataOverflow;
  unsigned char* body = field + 8 * kElementHeaderUnits;
  unsigned char* tail = body + 8 * int64_t{oldSize};
  std::memmove(body + 8 * int64_t{value.size}, tail, static_cast<size_t>(end - tail));
  std::memcpy(body, PayloadAtDepth(ctx, depth), 8 * size_t(value.size));
  const ListElementHeader h{value.flags, value.size, value.aux, id};
  std::memcpy(field, &h, sizeof h);
  top->size += static_cast<int32_t>(growth);
  ctx->dataUsed += static_cast<int32_t>(growth);
  return kOk;
}

// The option a pair's name at `depth` gives, and the field identifier of
// that option; 130 or 108 when it names none.
int ResolvePairName(InterpContext* ctx, int depth, const OptionDef* table, int* id) {
  const ValueEntry* name = EntryAtDepth(ctx, depth);
  int index = -1;
  if (IsNamedMarker(name->flags)) {
    index = FindOptionOfIdentifier(ctx, name->aux, table);
    if (index < 0) return kUnknownNamedArg;
  } else if (IsString(ctx, depth)) {
    index = FindOptionOfString(ctx, depth, table);
    if (index < 0) return kUnknownOption;
  } else {
    return kUnknownOption;
  }
  return InternOptionName(ctx, table[index], id);
}

}  // namespace

int FindOption(const OptionDef* table, const char* name, int length) {
  if (table == nullptr || name == nullptr) return -1;
  const size_t n = length < 0 ? std::strlen(name) : static_cast<size_t>(length);
  for (int i = 0; table[i].type != kOptionEnd; ++i) {
    const char* candidate = table[i].name;
    if (candidate != nullptr && std::strlen(candidate) == n && std::memcmp(candidate, name, n) == 0)
      return i;
  }
  return -1;
}

int BuildOptionStruct(InterpContext* ctx, int n, const OptionDef* table) {
  if (table == nullptr || !ValuesExist(ctx, n)) return kIllegal;
  const bool fromStart = n % 2 == 1;
  if (fromStart) {
    const ValueEntry* start = EntryAtDepth(ctx, n - 1);
    if (!IsEmptyPlain(start) && !IsStructure(start)) return kWrongTypeBuiltin;
  }
  // Every name is checked (and interned) before the stacks change.
  const int pairs = n / 2;
  for (int k = 0; k < pairs; ++k) {
    int id = 0;
    if (const int status = ResolvePairName(ctx, 2 * (pairs - k) - 1, table, &id)) return status;
  }
  // The result is built above the arguments, which stay untouched until it
  // is complete: a refusal on the way only drops it again.
  int status = kOk;
  if (!fromStart)
    status = PushDefaultStruct(ctx, table);
  else if (IsEmptyPlain(EntryAtDepth(ctx, n - 1)))
    status = PushEmptyStruct(ctx);
  else
    status = DuplicateValues(ctx, n - 1, 1);
  if (status != kOk) return status;
  for (int k = 0; k < pairs; ++k) {
    const int nameDepth = 2 * (pairs - k);  // the structure lies above the pairs
    int id = 0;
    status = ResolvePairName(ctx, nameDepth, table, &id);
    if (status == kOk) status = SetTopStructField(ctx, id, nameDepth - 1);
    if (status != kOk) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

int CollectOptionArgs(InterpContext* ctx, int* count, int position, bool optional,
                      const OptionDef* table) {
  if (count == nullptr || table == nullptr || !ValuesExist(ctx, *count)) return kIllegal;
  const int nargs = *count;
  if (position >= nargs || position < -4) return kIllegal;
  // The trailing named arguments: marker/value pairs at the top.
  int trailing = 0;
  while (2 * trailing + 1 < nargs && IsNamedArgMarker(ctx, 2 * trailing + 1)) ++trailing;
  const int below = 2 * trailing;  // depth just below them

  int p = position;
  int moveFrom = -1;  // -4: the structure of options that goes to depth `below`
  if (position == -4) {
    for (int depth = 0; depth < nargs && moveFrom < 0; ++depth) {
      const bool namedValue = depth + 1 < nargs && IsNamedArgMarker(ctx, depth + 1);
      if (!namedValue && !IsNamedArgMarker(ctx, depth) && IsOptionsStruct(ctx, depth, table, false))
        moveFrom = depth;
    }
    if (moveFrom >= 0) p = below;
  }
  if (p < 0) {
    p = trailing > 0 ? below - 1 : -1;
    if (below < nargs) {
      const ValueEntry* e = EntryAtDepth(ctx, below);
      const bool takesStructure = position == -2 || position == -3;
      if ((takesStructure && IsStructure(e)) || (position == -3 && IsEmptyPlain(e))) p = below;
    }
    if (p < 0) {
      if (optional) return kOk;
      if (const int status = PushEmptyStruct(ctx)) return status;
      *count = nargs + 1;
      return kOk;
    }
  }

  // What is at p once the -4 structure sits at `below`.
  const int startFrom = moveFrom >= 0 ? moveFrom : p;
  const ValueEntry* candidate = EntryAtDepth(ctx, startFrom);
  const bool startGiven =
      IsPlainNumeric(candidate->flags) || IsOptionsStruct(ctx, startFrom, table, true);
  if (startGiven && !IsEmptyPlain(candidate) && !IsStructure(candidate)) return kWrongTypeBuiltin;

  // The named arguments that will move: their names are checked and interned
  // and the room of the build is made sure of before anything moves, so that
  // every refusal leaves the arguments as they were.
  int moved = 0;
  int64_t units = startGiven ? candidate->size : 0;
  for (int depth = p; depth >= 1; --depth) {
    if ((startGiven && depth == startFrom) || !IsNamedArgMarker(ctx, depth)) continue;
    const int option = FindOptionOfIdentifier(ctx, EntryAtDepth(ctx, depth)->aux, table);
    if (option >= 0) {
      int id = 0;
      if (const int status = InternOptionName(ctx, table[option], &id)) return status;
      units += EntryAtDepth(ctx, depth - 1)->size + kElementHeaderUnits;
      ++moved;
    }
    --depth;  // skip the value
  }
  if (optional && !startGiven && moved == 0) return kOk;
  if (!HasEntryRoom(ctx, 3)) return kStackOverflow;
  if (!HasDataRoom(ctx, units)) return kDataOverflow;

  if (moveFrom >= 0 && moveFrom != p) {
    RollValues(ctx, moveFrom + 1, 1);
    RollValues(ctx, p + 1, p);
  }
  int n = *count;
  if (startGiven) {
    RollValues(ctx, p + 1, 1);  // the start to the top
  } else {
    PushEmptyStruct(ctx);  // room checked above
    ++n;
    ++p;
  }
  // Every named option between the start (on top) and depth p goes above it,
  // deepest first, so that the pairs keep their call order.
  int taken = 0;
  for (int depth = p; depth >= 2 * taken + 2;) {
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    if (IsNamedMarker(e->flags) && FindOptionOfIdentifier(ctx, e->aux, table) >= 0) {
      RollValues(ctx, depth + 1, 2);
      ++taken;
      continue;  // what was above the pair now lies at this depth
    }
    depth -= IsNamedMarker(e->flags) ? 2 : 1;
  }
  n -= 2 * taken;
  p -= 2 * taken;
  const int status = BuildOptionStruct(ctx, 2 * taken + 1, table);
  if (status != kOk) return status;  // not reached: names and room were checked
  RollValues(ctx, p + 1, p);
  *count = n;
  return kOk;
}

bool IsOptionStructure(InterpContext* ctx, int depth, const OptionDef* table) {
  return table != nullptr && ValuesExist(ctx, depth + 1) && depth >= 0 &&
         IsOptionsStruct(ctx, depth, table, false);
}

int PushOptionValue(InterpContext* ctx, int index, const char* name, const OptionDef* table) {
  if (name == nullptr || table == nullptr || !ValuesExist(ctx, index + 1) || index < 0)
    return kIllegal;
  const ValueEntry* value = EntryAtDepth(ctx, index);
  const int id = IsEmptyPlain(value) ? 0 : FindIdentifier(ctx, name, -1);
  if (id != 0) {
    void* payload = nullptr;
    if (const int status = GetListArg(ctx, index, nullptr, &payload)) return status;
    ListShape shape;
    if (GetListShapeArg(ctx, index, '?', &shape) == kOk) {
      const auto* end = static_cast<const unsigned char*>(payload) + 8 * int64_t{value->size};
      for (const unsigned char* r = shape.first; r < end; r = NextElementRecord(r)) {
        const ListElementHeader h = ReadElementHeader(r);
        if (h.name != id) continue;
        if (IsPlainNumeric(h.flags) && h.size == 0) break;  // [] stands for the default
        return PushRecordCopy(ctx, r);
      }
    }
  }
  const int option = FindOption(table, name, -1);
  if (option < 0) return kUndefinedField;
  return PushOptionDefault(ctx, table[option]);
}

int PopRealScalarOrDefault(InterpContext* ctx, double fallback, double* value) {
  if (!ValuesExist(ctx, 1) || ctx->typeTop < kEntryWords) return kIllegal;
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  if (const int status = GetArraySize(ctx, 0, &ndims, dims, &numel)) return status;
  if (numel > 1) return kBadSize;
  // Anything but a double becomes one first, in place.
  if (!IsPlainNumeric(EntryAtDepth(ctx, 0)->flags))
    if (const int status = ConvertArgToFloat(ctx, 0, false, nullptr)) return status;
  double* re = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &re, nullptr))
    return status;
  const double x = numel == 0 ? fallback : re[0];
  DeleteValues(ctx, 0, 1);
  if (value) *value = x;
  return kOk;
}

int GetRealOption(InterpContext* ctx, int index, const char* name, const OptionDef* table,
                  double fallback, double* value) {
  if (const int status = PushOptionValue(ctx, index, name, table)) return status;
  const int option = FindOption(table, name, -1);
  const bool ownDefault =
      option >= 0 && (table[option].type == kOptionReal || table[option].type == kOptionBool);
  const int status =
      PopRealScalarOrDefault(ctx, ownDefault ? table[option].fallback.value[0] : fallback, value);
  if (status != kOk) DeleteValues(ctx, 0, 1);
  return status;
}

int GetBoolOption(InterpContext* ctx, int index, const char* name, const OptionDef* table,
                  uint8_t fallback, uint8_t* value) {
  double x = 0;
  if (const int status = GetRealOption(ctx, index, name, table, fallback ? 1.0 : 0.0, &x))
    return status;
  if (value) *value = (x < 0 || x > 0) ? 1 : 0;
  return kOk;
}

}  // namespace oxe
