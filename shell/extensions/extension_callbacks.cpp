// The 34 callbacks of the table protocol-2 libraries receive: thin layers
// over the engine's value operations. Each answers 1, or 0 with the status
// in the table's error field.
#include <cstddef>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/indexing/array_view.h"
#include "engine/tasks/deferred_calls.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/vm/scalar_variables.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/tasks/user_break.h"
#include "engine/values/values.h"
#include "shell/extensions/extension_api.h"
#include "shell/extensions/extension_options.h"

namespace oxe {
namespace {

// The cast works because api is the first member of ExtensionCall, so both share one address. It
// holds only for a table that sits at the head of such a struct; a bare copy of the table has no
// reservedLength behind it.
ExtensionCall* CallOf(::ExtensionApi* api) { return reinterpret_cast<ExtensionCall*>(api); }
InterpContext* Ctx(::ExtensionApi* api) { return static_cast<InterpContext*>(api->context); }

// The 0 it returns lets a callback fail with a single return statement. The status stays in error
// until something overwrites it; CallExtensionFunction looks at it when the library function
// itself answers 0.
int Fail(::ExtensionApi* api, int status) {
  api->error = status;
  return 0;
}
int Answer(::ExtensionApi* api, int status) { return status == kOk ? 1 : Fail(api, status); }

// --- Results and the scratch block ------------------------------------------

// The value just pushed becomes a result unless its data reach beyond the
// scratch block, whose memory the function may still be using; the block
// then starts after the new data. Inlined: every push ends here.
[[gnu::always_inline]] inline int ClaimPushedValue(::ExtensionApi* api) {
  // Results grow into the scratch block from below while ExtAllocScratch takes from its end. With
  // a block at 1000 of 400 bytes, data ending at 1100 leave a block at 1100 of 300 bytes, so the
  // end stays at 1400. Data ending at 1500 would run over memory handed out from the end: the
  // value is deleted again and is not counted.
  InterpContext* ctx = Ctx(api);
  // The top value's data end where the data stack's used part ends.
  char* end = reinterpret_cast<char*>(DataStack(ctx) + ctx->dataUsed);
  if (api->scratchBase != nullptr) {
    char* blockEnd = api->scratchBase + api->scratchSize;
    if (end > blockEnd) {
      DeleteValues(ctx, 0, 1);
      return Fail(api, kDataOverflow);
    }
    // A value that adds no data past the block's start, as one without payload, leaves the block
    // as it is.
    if (end > api->scratchBase) {
      api->scratchSize -= static_cast<int32_t>(end - api->scratchBase);
      api->scratchBase = end;
    }
  }
  // ArgumentDepth, DropResults and FinishCall all rely on this count matching the values above the
  // arguments, so it rises only once the value is certain to stay.
  ++api->pushed;
  return 1;
}

// When the push itself failed there is nothing on the stack to claim, so only the status is
// recorded.
int Pushed(::ExtensionApi* api, int status) { return status == kOk ? ClaimPushedValue(api) : Fail(api, status); }

// -1 means that no buffer is open, while 0 is an open buffer whose text is empty. Libraries write
// this field themselves to say how much of the buffer they filled.
bool BufferOpen(::ExtensionApi* api) { return api->stringLength >= 0; }

// Depth of argument k, which moves down as results are pushed.
bool ArgumentDepth(::ExtensionApi* api, int k, int* depth) {
  // Arguments are numbered from 1 at the bottom, depths from 0 at the top. With nargin 2 and one
  // result pushed, argument 1 lies at depth 2 and argument 2 at depth 1, below the result at depth
  // 0.
  if (k < 1 || k > api->nargin) {
    api->error = kTooFewArgin;
    return false;
  }
  *depth = api->nargin + api->pushed - k;
  return true;
}

// --- Describing arrays ------------------------------------------------------

// The kind word and element size the library sees for an array view.
void KindOfView(const ArrayView& v, int* kind, int* elementSize) {
  // Characters and logicals are sorted out first because their element size is fixed. For the
  // remaining kinds the size comes from the view's width, so single and double share a kind and
  // differ by 4 and 8; a non-null imaginary part is what makes a value complex.
  if (v.kind == BLOB_CHAR) {
    *kind = VZ_KIND_CHAR;
    *elementSize = 2;
  } else if (v.kind == BLOB_LOGICAL) {
    *kind = VZ_KIND_LOGICAL;
    *elementSize = 1;
  } else if (IsDoubleView(v) || IsSingleView(v) || v.kind == 0) {
    *kind = v.im != nullptr ? VZ_KIND_COMPLEX : VZ_KIND_REAL;
    *elementSize = v.width;
  } else {
    *kind = v.isUnsigned ? VZ_KIND_UNSIGNED : VZ_KIND_SIGNED;
    *elementSize = v.width;
  }
}

// Each output may be null when the library has no use for it. For a complex array only the address
// of the real part is handed out; that there is an imaginary part shows in the kind.
void WriteArrayShape(const ArrayView& v, int* ndims, int32_t* dims, int* elementSize, int* kind, void** data) {
  int k = 0, size = 0;
  KindOfView(v, &k, &size);
  if (ndims != nullptr) *ndims = v.nd;
  // The size of dims is not passed in, so the caller must provide room for v.nd entries.
  if (dims != nullptr)
    for (int i = 0; i < v.nd; ++i) dims[i] = v.dims[i];
  if (elementSize != nullptr) *elementSize = size;
  if (kind != nullptr) *kind = k;
  if (data != nullptr) *data = v.re;
}

// The reference kind of a value: 1 arrays of numbers (plain or typed), 2
// lists, 3 structures, 4 structure arrays, 0 the rest.
int RefKind(int32_t flags, int32_t aux) {
  // The meaning of aux depends on the flags, so the family is tested before aux is compared. The
  // reference callbacks check the resulting number before they touch the addresses, and 0 makes
  // them fail with kWrongType.
  if (IsPlainNumeric(flags)) return 1;
  if (IsBlob(flags) && aux == BLOB_ARRAY) return 1;
  if (IsListFamily(flags)) {
    if (aux == LIST_PLAIN) return 2;
    if (aux == LIST_STRUCT) return 3;
    if (aux == LIST_STRUCT_ARRAY) return 4;
  }
  return 0;
}

// A reference to the value whose three header words are at `header` and
// whose payload follows at `data`.
void FillRef(ExtValueRef* ref, const void* header, const void* data) {
  // The header may be an entry of the value stack or the head of an element record inside a list's
  // data, so its words are copied out instead of being read through one type.
  int32_t words[3];
  std::memcpy(words, header, sizeof words);
  ref->kind = RefKind(words[0], words[2]);
  // A reference is a pair of plain addresses and owns nothing: it is good only as long as the
  // value it describes stays where it is. Unsupported values get null addresses along with kind 0.
  ref->header = ref->kind != 0 ? header : nullptr;
  ref->data = ref->kind != 0 ? data : nullptr;
}

// Callers must have checked that the kind is not 0, since the header is null then.
ValueEntry EntryOf(const ExtValueRef* ref) {
  ValueEntry e{};
  std::memcpy(&e, ref->header, sizeof e);
  return e;
}

// The kind must match exactly, so a callback for structures refuses a structure array. On failure
// the status is already in error and the caller just returns 0.
int RefShape(::ExtensionApi* api, const ExtValueRef* ref, int kind, ListShape* shape) {
  if (ref == nullptr || ref->kind != kind) return Fail(api, kWrongType);
  const ValueEntry e = EntryOf(ref);
  return Answer(api, DecodeListShape(&e, ref->data, '?', shape));
}

// The record of element `index` (from 1) among `count` records from `first`.
const unsigned char* RecordAt(const unsigned char* first, int index) {
  // Records are found by stepping from one to the next, so the cost grows with the index: visiting
  // 1000 elements one by one takes 499500 steps in all. There is no range check here; callers
  // compare the index with the shape first.
  const unsigned char* r = first;
  for (int i = 1; i < index; ++i) r = NextElementRecord(r);
  return r;
}

// The payload follows the record's header of kElementHeaderUnits units of 8 bytes. A null out is
// accepted, which lets a library ask only whether an element or field exists.
void RefOfRecord(const unsigned char* record, ExtValueRef* out) {
  if (out != nullptr) FillRef(out, record, record + 8 * kElementHeaderUnits);
}

// --- The callbacks ---------------------------------------------------------

int ExtGetRealMatrix(::ExtensionApi* api, int k, int* rows, int* columns, double** re, double** im) {
  int depth = 0;
  if (!ArgumentDepth(api, k, &depth)) return 0;
  return Answer(api, GetRealMatrixArg(Ctx(api), depth, rows, columns, re, im));
}

int ExtGetString(::ExtensionApi* api, int k, char** text, int* length) {
  int depth = 0;
  if (!ArgumentDepth(api, k, &depth)) return 0;
  const int status = GetByteStringInPlace(Ctx(api), depth, text, length);
  // Written on success too, so a string that was read clears a status left by an earlier callback.
  api->error = status;
  return status == kOk ? 1 : 0;
}

int ExtPushRealMatrix(::ExtensionApi* api, int rows, int columns, double** re, double** im) {
  // CommitByteStringBuffer gets no handle to the buffer, just the context and a length, so an open
  // buffer has to stay the top value. Pushing a matrix over it is therefore refused until it is
  // committed.
  if (BufferOpen(api)) return Fail(api, kIllegal);
  double* real = nullptr;
  double* imaginary = nullptr;
  // Whether the matrix is complex is decided by the caller passing a place for the imaginary part,
  // not by a flag.
  const int status = PushMatrix(Ctx(api), rows, columns, &real, im != nullptr ? &imaginary : nullptr);
  if (status != kOk) return Fail(api, status);
  // The addresses are handed out after the claim, because a failed claim has already deleted the
  // matrix.
  if (ClaimPushedValue(api) == 0) return 0;
  if (re != nullptr) *re = real;
  if (im != nullptr) *im = imaginary;
  return 1;
}

// The buffer counts as a result from here on, before it holds any text. For a three-character line
// demo_line reserves 8, fills 7 and sets stringLength to 7 before it commits; if it left the field
// alone, all reserved characters would be taken. FinishCall commits a buffer that is still open.
int ExtReserveString(::ExtensionApi* api, int length, char** buffer) {
  if (BufferOpen(api)) return Fail(api, kIllegal);
  int reserved = length;
  char* text = nullptr;
  const int status = ReserveByteStringBuffer(Ctx(api), &reserved, &text);
  if (status != kOk) return Fail(api, status);
  // The buffer is marked open after the claim: if the claim fails the value is gone, and
  // stringLength must still read -1.
  if (ClaimPushedValue(api) == 0) return 0;
  CallOf(api)->reservedLength = reserved;
  api->stringLength = reserved;
  if (buffer != nullptr) *buffer = text;
  return 1;
}

int ExtCommitString(::ExtensionApi* api) {
  if (!BufferOpen(api)) return Fail(api, kIllegal);
  // A length the library wrote beyond what it reserved is not taken on trust.
  int n = api->stringLength;
  if (n > CallOf(api)->reservedLength) n = CallOf(api)->reservedLength;
  CommitByteStringBuffer(Ctx(api), n);
  // Closing the buffer permits the next one and keeps FinishCall from committing a second time.
  // The count of results does not change, since the buffer was counted when it was reserved.
  api->stringLength = -1;
  return 1;
}

void* ExtAllocScratch(::ExtensionApi* api, int bytes) {
  if (bytes < 0 || api->scratchBase == nullptr || bytes > api->scratchSize) {
    api->error = kDataOverflow;
    return nullptr;
  }
  // Memory is taken from the end so that results can go on growing at the start. From a block at
  // 1000 of 400 bytes, a request for 100 returns 1300 and leaves 300. Nothing is rounded, so the
  // alignment follows from the sizes asked for, and pieces are not given back one by one.
  api->scratchSize -= bytes;
  return api->scratchBase + api->scratchSize;
}

int ExtPrintLine(::ExtensionApi* api, const char* text) {
  WriteToFd(Ctx(api), 1, text != nullptr ? text : "", -1);
  // Unlike its neighbours this returns a status, so 0 is success; draw in vzdemo.c compares with 0
  // for that reason.
  return WriteNewlineToFd(Ctx(api), 1);
}

int ExtGetArrayArg(::ExtensionApi* api, int k, int* ndims, int32_t* dims, int* elementSize, int* kind,
                   void** data) {
  int depth = 0;
  if (!ArgumentDepth(api, k, &depth)) return 0;
  InterpContext* ctx = Ctx(api);
  // A null argument is answered before DescribeArray is tried. It succeeds with 0 dimensions and
  // leaves dims untouched, so the library should look at kind or ndims first.
  if (IsNull(ctx, depth)) {
    if (ndims != nullptr) *ndims = 0;
    if (elementSize != nullptr) *elementSize = 0;
    if (kind != nullptr) *kind = VZ_KIND_NULL;
    if (data != nullptr) *data = nullptr;
    return 1;
  }
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  ArrayView v;
  if (DescribeArray(e->flags, e->size, e->aux, static_cast<unsigned char*>(PayloadAtDepth(ctx, depth)), &v) != kOk)
    return Fail(api, kWrongType);
  WriteArrayShape(v, ndims, dims, elementSize, kind, data);
  return 1;
}

// The address is stored through data unconditionally, so data must not be null; ExtPushArray puts
// a dummy in its place. Combinations of kind and element size that are not handled give kIllegal
// with nothing pushed.
int PushArrayOfKind(InterpContext* ctx, int ndims, const int32_t* dims, int elementSize, int kind, void** data) {
  double* re = nullptr;
  double* im = nullptr;
  float* sre = nullptr;
  float* sim = nullptr;
  switch (kind) {
    case VZ_KIND_SIGNED:
    case VZ_KIND_UNSIGNED:
      if (elementSize != 1 && elementSize != 2 && elementSize != 4) return kIllegal;
      return PushIntegerArray(ctx, ndims, dims, elementSize, kind == VZ_KIND_UNSIGNED, data);
    case VZ_KIND_REAL:
    case VZ_KIND_COMPLEX: {
      const bool complex = kind == VZ_KIND_COMPLEX;
      // Stays in force when the element size is neither 8 nor 4.
      int status = kIllegal;
      if (elementSize == 8) {
        status = PushDoubleArray(ctx, ndims, dims, &re, complex ? &im : nullptr);
        *data = re;
      } else if (elementSize == 4) {
        status = PushSingleArray(ctx, ndims, dims, &sre, complex ? &sim : nullptr);
        *data = sre;
      }
      return status;
    }
    case VZ_KIND_CHAR:
      if (elementSize != 2) return kIllegal;
      return PushCharArray(ctx, ndims, dims, reinterpret_cast<uint16_t**>(data));
    case VZ_KIND_LOGICAL:
      if (elementSize != 1) return kIllegal;
      return PushLogicalArray(ctx, ndims, dims, reinterpret_cast<uint8_t**>(data));
    default:
      return kIllegal;
  }
}

// A negative entry in dims turns the call into a question: how large may this dimension be? The
// answer replaces the entry, so a second call with the same arguments pushes the array.
int ExtPushArray(::ExtensionApi* api, int ndims, int32_t* dims, int elementSize, int kind, void** data) {
  if (BufferOpen(api)) return Fail(api, kIllegal);
  InterpContext* ctx = Ctx(api);
  void* unused = nullptr;
  if (data == nullptr) data = &unused;
  if (kind == VZ_KIND_NULL) return Pushed(api, PushNull(ctx));
  if (ndims < 0 || ndims > kMaxDims || (ndims > 0 && dims == nullptr)) return Fail(api, kBadSize);
  int open = -1;
  int64_t others = 1;
  int32_t shape[kMaxDims];
  for (int i = 0; i < ndims; ++i) {
    // The shape is built in a copy, with 1 for the open dimension, so that the caller's dims keep
    // the negative entry if the trial fails.
    shape[i] = dims[i];
    if (dims[i] < 0) {
      // Room for two unknown dimensions has no single answer, so just one may be open.
      if (open >= 0) return Fail(api, kBadSize);
      open = i;
      shape[i] = 1;
    } else {
      others *= dims[i];
    }
  }
  const int status = PushArrayOfKind(ctx, ndims, shape, elementSize, kind, data);
  if (status != kOk) return Fail(api, status);
  if (open < 0) return ClaimPushedValue(api);
  // A trial: how many of the open dimension fit between the new data's
  // start and the end of the scratch block (or of the free space). The
  // trial array goes again and nothing is counted.
  const char* dataStart = static_cast<char*>(*data);
  // The start of the data was noted first, as an address to measure from. The trial has to go
  // before the free space is asked for, or its own data would count as used.
  DeleteValues(ctx, 0, 1);
  int freeBytes = 0;
  void* freeStart = nullptr;
  GetFreeDataSpace(ctx, &freeBytes, &freeStart);
  const char* end = static_cast<const char*>(freeStart) + freeBytes;
  const char* blockEnd = api->scratchBase + api->scratchSize;
  if (api->scratchBase != nullptr && blockEnd < end) end = blockEnd;
  const int64_t planes = kind == VZ_KIND_COMPLEX ? 2 : 1;
  const int64_t room = end - dataStart;
  // For complex doubles with dims {3, -1} one step takes 8 * 2 * 3 = 48 bytes, so 1000 bytes of
  // room give 20 steps. A product of 0 from an empty dimension is replaced by 1 to keep the
  // division defined.
  const int64_t perStep = int64_t{elementSize} * planes * (others > 0 ? others : 1);
  const int64_t fit = room > 0 ? room / perStep : 0;
  dims[open] = static_cast<int32_t>(fit > INT32_MAX ? INT32_MAX : fit);
  return 1;
}

int ExtGetValueRef(::ExtensionApi* api, int k, ExtValueRef* ref) {
  int depth = 0;
  if (!ArgumentDepth(api, k, &depth)) return 0;
  InterpContext* ctx = Ctx(api);
  // A value of an unsupported kind is no error here: the call answers 1 with kind 0, which the
  // library has to check.
  FillRef(ref, EntryAtDepth(ctx, depth), PayloadAtDepth(ctx, depth));
  return 1;
}

int ExtGetRefArray(::ExtensionApi* api, const ExtValueRef* ref, int* ndims, int32_t* dims, int* elementSize,
                   int* kind, void** data) {
  if (ref == nullptr || ref->kind != 1) return Fail(api, kWrongType);
  const ValueEntry e = EntryOf(ref);
  ArrayView v;
  if (DescribeArray(e.flags, e.size, e.aux, static_cast<unsigned char*>(const_cast<void*>(ref->data)), &v) != kOk)
    return Fail(api, kWrongType);
  WriteArrayShape(v, ndims, dims, elementSize, kind, data);
  return 1;
}

int ExtGetRefCount(::ExtensionApi* api, const ExtValueRef* ref, int* count) {
  if (ref == nullptr || ref->kind < 2 || ref->kind > 4) return Fail(api, kWrongType);
  ListShape shape;
  // A structure answers its number of fields, the others their number of elements. A 2 by 3
  // structure array with 4 fields answers 6, although it holds 24 records.
  if (RefShape(api, ref, ref->kind, &shape) == 0) return 0;
  *count = ref->kind == 3 ? shape.fieldCount : shape.numel;
  return 1;
}

int ExtGetRefElement(::ExtensionApi* api, const ExtValueRef* ref, int index, ExtValueRef* element) {
  ListShape shape;
  if (RefShape(api, ref, 2, &shape) == 0) return 0;
  if (index < 1 || index > shape.records) return Fail(api, kIndexOutOfRange);
  RefOfRecord(RecordAt(shape.first, index), element);
  return 1;
}

int ExtGetRefFieldName(::ExtensionApi* api, const ExtValueRef* ref, int index, char name[32]) {
  ListShape shape;
  if (RefShape(api, ref, 3, &shape) == 0) return 0;
  if (index < 1 || index > shape.records) return Fail(api, kIndexOutOfRange);
  const int32_t id = ReadElementHeader(RecordAt(shape.first, index)).name;
  const char* text = nullptr;
  int length = 0;
  // A record without a name, or one whose identifier has no text, gives an empty string and still
  // counts as success.
  if (id == 0 || GetIdentifierText(Ctx(api), id, &text, &length) != kOk) length = 0;
  // The library's buffer has 32 bytes, so a longer name is cut to 31 characters and the
  // terminating zero always fits.
  if (length > 31) length = 31;
  if (length > 0) std::memcpy(name, text, size_t(length));
  name[length] = '\0';
  return 1;
}

// The record named `name` among `count` records from `first`, or null.
const unsigned char* FieldRecord(InterpContext* ctx, const unsigned char* first, int count, const char* name) {
  const int id = name != nullptr ? FindIdentifier(ctx, name, -1) : 0;
  // Fields are compared by identifier number, not by text. Without this test an unknown name,
  // whose number is 0, would match a record that has no name.
  if (id == 0) return nullptr;
  const unsigned char* r = first;
  for (int i = 0; i < count; ++i, r = NextElementRecord(r))
    if (ReadElementHeader(r).name == id) return r;
  return nullptr;
}

int ExtGetRefField(::ExtensionApi* api, const ExtValueRef* ref, const char* name, ExtValueRef* field) {
  ListShape shape;
  if (RefShape(api, ref, 3, &shape) == 0) return 0;
  const unsigned char* r = FieldRecord(Ctx(api), shape.first, shape.records, name);
  if (r == nullptr) return Fail(api, kUndefinedField);
  RefOfRecord(r, field);
  return 1;
}

int ExtGetRefArrayField(::ExtensionApi* api, const ExtValueRef* ref, int index, const char* name,
                        ExtValueRef* field) {
  ListShape shape;
  if (RefShape(api, ref, 4, &shape) == 0) return 0;
  if (index < 1 || index > shape.numel || shape.fieldCount <= 0) return Fail(api, kIndexOutOfRange);
  // The fields of one element lie together, element after element. With 3 fields, element 2 starts
  // at record (2 - 1) * 3 + 1 = 4, and the search covers records 4 to 6, so a field of the next
  // element cannot be found by mistake.
  const unsigned char* group = RecordAt(shape.first, (index - 1) * shape.fieldCount + 1);
  const unsigned char* r = FieldRecord(Ctx(api), group, shape.fieldCount, name);
  if (r == nullptr) return Fail(api, kUndefinedField);
  RefOfRecord(r, field);
  return 1;
}

int ExtPushNull(::ExtensionApi* api) { return Pushed(api, PushNull(Ctx(api))); }
int ExtPushEmptyList(::ExtensionApi* api) { return Pushed(api, PushEmptyList(Ctx(api))); }
int ExtPushEmptyStruct(::ExtensionApi* api) { return Pushed(api, PushEmptyStruct(Ctx(api))); }

int ExtAppendToList(::ExtensionApi* api) {
  // Both the list and the value to append must be results of this call; with fewer than two, the
  // operation would eat into the arguments below them.
  if (api->pushed < 2) return Fail(api, kIllegal);
  if (const int status = MakeList(Ctx(api), 1, true, nullptr, 0)) return Fail(api, status);
  // Two values have become one. The same bookkeeping applies in ExtAppendField.
  --api->pushed;
  return 1;
}

int ExtAppendField(::ExtensionApi* api, const char* name) {
  if (api->pushed < 2 || name == nullptr) return Fail(api, kIllegal);
  int id = 0;
  // The name is entered before the stack is touched, so a name that is refused leaves the
  // structure and the value as two separate results.
  if (const int status = InternIdentifier(Ctx(api), name, -1, kMaxNameLength, &id)) return Fail(api, status);
  if (const int status = AppendStructField(Ctx(api), id)) return Fail(api, status);
  --api->pushed;
  return 1;
}

int ExtMakeStructArray(::ExtensionApi* api, int ndims, const int32_t* dims) {
  if (api->pushed < 1) return Fail(api, kIllegal);
  if (const int status = ListToStructArray(Ctx(api))) return Fail(api, status);
  // The conversion replaces the list in place, so the count of results stays the same. If the
  // dimensions are refused, the converted array remains a result of the call.
  if (ndims > 0 && dims != nullptr) return Answer(api, SetListDims(Ctx(api), ndims, dims));
  return 1;
}

int ExtWriteText(::ExtensionApi* api, int fd, const char* text, int length, int lineMode) {
  if (text == nullptr) return Fail(api, kIllegal);
  InterpContext* ctx = Ctx(api);
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // Descriptors 4 and 5 get their text unchanged even in line mode, with its newline characters in
  // it.
  if (!lineMode || fd == 4 || fd == 5) return Answer(api, WriteToFd(ctx, fd, text, length));
  int start = 0;
  // Each newline character is replaced by a call of WriteNewlineToFd: "a\nbc" goes out as "a", a
  // newline and "bc". An empty line writes zero characters before its newline.
  for (int i = 0; i < length; ++i) {
    if (text[i] != '\n') continue;
    if (const int status = WriteToFd(ctx, fd, text + start, i - start)) return Fail(api, status);
    if (const int status = WriteNewlineToFd(ctx, fd)) return Fail(api, status);
    start = i + 1;
  }
  // Text after the last newline is written without adding one; when the text ended in a newline
  // nothing is left to write.
  return start < length ? Answer(api, WriteToFd(ctx, fd, text + start, length - start)) : 1;
}

int ExtRaiseError(::ExtensionApi* api, const char* identifier, const char* message) {
  const int code = RaiseErrorById(Ctx(api), identifier, identifier != nullptr ? -1 : 0, message,
                                  message != nullptr ? -1 : 0);
  // The answer is 0 in every case, so a library function can return this call's result directly to
  // end with the error.
  return Fail(api, code);
}

// Any other kind of scalar than a real double, kept out of the common
// case's way.
[[gnu::noinline]] int GetOtherScalar(::ExtensionApi* api, int depth, double* re, double* im) {
  InterpContext* ctx = Ctx(api);
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  ArrayView v;
  if (DescribeArray(e->flags, e->size, e->aux, static_cast<unsigned char*>(PayloadAtDepth(ctx, depth)), &v) != kOk)
    return Fail(api, kWrongTypeBuiltin);
  // An empty array fails here as well as one with several elements.
  if (v.numel != 1) return Fail(api, kNonScalarArg);
  if (re != nullptr) *re = ElementAsDouble(v, 0);
  if (im != nullptr) *im = ImaginaryAsDouble(v, 0);
  return 1;
}

int ExtGetScalar(::ExtensionApi* api, int k, double* re, double* im) {
  int depth = 0;
  if (!ArgumentDepth(api, k, &depth)) return 0;
  InterpContext* ctx = Ctx(api);
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  // Logicals, characters, integers, singles and complex numbers take the slower way, as do arrays.
  if (e->flags != VAL_REAL || e->size != 1 || e->aux != 1) return GetOtherScalar(api, depth, re, im);
  // A real double scalar, the common case, read where it lies: its one
  // unit ends where the payloads of the values above it begin.
  if (re != nullptr) {
    const ValueEntry* top = EntryAtDepth(ctx, 0);
    // Counted in units of the data stack. With two real scalars on top and dataUsed 10, the walk
    // for the lower one starts at unit 9 and subtracts the upper one's size of 1, which gives unit
    // 8.
    int32_t unit = ctx->dataUsed - 1;
    for (const ValueEntry* above = e + 1; above <= top; ++above) unit -= above->size;
    std::memcpy(re, DataStack(ctx) + unit, sizeof(double));
  }
  if (im != nullptr) *im = 0;
  return 1;
}

int ExtPushObject(::ExtensionApi* api, int bytes, void** data) {
  if (BufferOpen(api)) return Fail(api, kIllegal);
  // The bound leaves room for the 4 bytes added below, so the sum cannot overflow an int.
  if (bytes < 0 || bytes > INT32_MAX - 4) return Fail(api, kObjectTooLarge);
  void* payload = nullptr;
  if (const int status = PushObject(Ctx(api), bytes + 4, &payload)) return Fail(api, status);
  if (ClaimPushedValue(api) == 0) return 0;
  const int32_t size = bytes;
  // The library's byte count is kept in the first 4 bytes and its data start after them.
  // ExtGetObject reads the count back: 10 bytes are stored as an object of 14, and 10 is what the
  // library gets to see.
  std::memcpy(payload, &size, sizeof size);
  if (data != nullptr) *data = static_cast<char*>(payload) + 4;
  return 1;
}

int ExtGetObject(::ExtensionApi* api, int k, int* bytes, void** data) {
  int depth = 0;
  if (!ArgumentDepth(api, k, &depth)) return 0;
  int stored = 0;
  void* payload = nullptr;
  if (const int status = GetObjectArg(Ctx(api), depth, &stored, &payload)) return Fail(api, status);
  int32_t size = 0;
  if (stored >= 4) std::memcpy(&size, payload, sizeof size);
  // The size word is the library's own; it never reaches past the object.
  if (size < 0 || size > stored - 4) size = stored >= 4 ? stored - 4 : 0;
  if (bytes != nullptr) *bytes = size;
  if (data != nullptr) *data = static_cast<char*>(payload) + 4;
  return 1;
}

int ExtApplyOptionArgs(::ExtensionApi* api, int n) { return Answer(api, ApplyOptionArgs(api, n)); }

int ExtPushScalar(::ExtensionApi* api, double re, double im) {
  InterpContext* ctx = Ctx(api);
  // A real scalar where there is room, the usual result; without room the
  // general push gives the status.
  if (im == 0 && PushScalarInPlace(ctx, re) == kOk) return ClaimPushedValue(api);
  // A zero imaginary part gives a real value, so a library can pass both parts without testing
  // them.
  return Pushed(api, im == 0 ? PushRealScalar(ctx, re) : PushComplexScalar(ctx, re, im));
}

int ExtPushLogical(::ExtensionApi* api, int value) { return Pushed(api, PushLogicalScalar(Ctx(api), value != 0)); }

// Meant to be called inside long loops: after an answer of 0 the library function should return 0
// itself, and kHalted then becomes the status of the call.
int ExtCheckBreak(::ExtensionApi* api) { return PollUserBreak(Ctx(api)) ? Fail(api, kHalted) : 1; }

// The function value in argument k and the values after argument n, when
// they are still the top ones.
bool DeferredCallShape(::ExtensionApi* api, int k, int n, int* functionDepth, int* count) {
  // With nargin 5, k 3 and n 3 the function is argument 3, and count is 2 for arguments 4 and 5.
  // When n is nargin or more, the call is packed without arguments.
  if (k < 1 || k > api->nargin || n <= 0) {
    api->error = kTooFewArgin;
    return false;
  }
  *functionDepth = api->nargin + api->pushed - k;
  *count = n >= api->nargin ? 0 : api->nargin - n;
  return true;
}

int ExtGetDeferredCallSize(::ExtensionApi* api, int k, int n, int* bytes) {
  int depth = 0, count = 0;
  if (!DeferredCallShape(api, k, n, &depth, &count)) return 0;
  int size = 0;
  // The size covers the poster at the head of the buffer as well as the packed call, so the
  // library must allocate all of it and then pass the same k and n to ExtPackDeferredCall.
  if (const int status = GetDeferredCallSize(Ctx(api), depth, count, &size)) return Fail(api, status);
  *bytes = size + static_cast<int>(sizeof(DeferredCallPoster));
  return 1;
}

int ExtPackDeferredCall(::ExtensionApi* api, int k, int n, void* buffer) {
  int depth = 0, count = 0;
  if (!DeferredCallShape(api, k, n, &depth, &count)) return 0;
  if (buffer == nullptr) return Fail(api, kIllegal);
  DeferredCallPoster poster{};
  char* at = static_cast<char*>(buffer);
  if (const int status = PackDeferredCall(Ctx(api), depth, count, &poster, at + sizeof poster))
    return Fail(api, status);
  // The poster is built in a local and copied last: the buffer needs no particular alignment, and
  // its head is written only once the packing has succeeded.
  std::memcpy(at, &poster, sizeof poster);
  return 1;
}

int ExtReverseResults(::ExtensionApi* api) {
  // Only this call's results are turned around, not the arguments below them. Results pushed as 1,
  // 2, 3 end with 1 on top.
  if (api->pushed > 1) ReverseValues(Ctx(api), api->pushed);
  return 1;
}

}  // namespace

namespace {

::ExtensionApi MakeTemplate() {
  ::ExtensionApi api{};
  // The table starts out zeroed, so a callback added to ExtensionApi but not assigned here would
  // reach libraries as a null pointer.
  api.version = VZEXT_API_VERSION;
  api.version2 = VZEXT_API_VERSION;
  api.ExtGetRealMatrix = &ExtGetRealMatrix;
  api.ExtGetString = &ExtGetString;
  api.ExtPushRealMatrix = &ExtPushRealMatrix;
  api.ExtReserveString = &ExtReserveString;
  api.ExtCommitString = &ExtCommitString;
  api.ExtAllocScratch = &ExtAllocScratch;
  api.ExtPrintLine = &ExtPrintLine;
  api.ExtGetArrayArg = &ExtGetArrayArg;
  api.ExtPushArray = &ExtPushArray;
  api.ExtGetValueRef = &ExtGetValueRef;
  api.ExtGetRefArray = &ExtGetRefArray;
  api.ExtGetRefCount = &ExtGetRefCount;
  api.ExtGetRefElement = &ExtGetRefElement;
  api.ExtGetRefFieldName = &ExtGetRefFieldName;
  api.ExtGetRefField = &ExtGetRefField;
  api.ExtGetRefArrayField = &ExtGetRefArrayField;
  api.ExtPushNull = &ExtPushNull;
  api.ExtPushEmptyList = &ExtPushEmptyList;
  api.ExtAppendToList = &ExtAppendToList;
  api.ExtPushEmptyStruct = &ExtPushEmptyStruct;
  api.ExtAppendField = &ExtAppendField;
  api.ExtMakeStructArray = &ExtMakeStructArray;
  api.ExtWriteText = &ExtWriteText;
  api.ExtRaiseError = &ExtRaiseError;
  api.ExtGetScalar = &ExtGetScalar;
  api.ExtPushObject = &ExtPushObject;
  api.ExtGetObject = &ExtGetObject;
  api.ExtApplyOptionArgs = &ExtApplyOptionArgs;
  api.ExtPushScalar = &ExtPushScalar;
  api.ExtPushLogical = &ExtPushLogical;
  api.ExtCheckBreak = &ExtCheckBreak;
  api.ExtGetDeferredCallSize = &ExtGetDeferredCallSize;
  api.ExtPackDeferredCall = &ExtPackDeferredCall;
  api.ExtReverseResults = &ExtReverseResults;
  api.stringLength = -1;
  return api;
}

// Every call starts from this copy: filling the 34 slots one by one cost
// more than many a library function.
const ::ExtensionApi kTemplate = MakeTemplate();

}  // namespace

void FillExtensionApi(InterpContext* ctx, ExtensionCall* call) {
  // The version words and the callbacks in 16-byte pieces: a string copy
  // of the whole table takes longer to start than these moves take.
  using Piece = unsigned char[16];
  // Only what is declared before context is copied from the template. A field placed after it has
  // to be set by hand below, or it would hold whatever the stack held.
  constexpr size_t kFixedBytes = offsetof(::ExtensionApi, context);
  static_assert(kFixedBytes % 8 == 0);
  auto* to = reinterpret_cast<unsigned char*>(&call->api);
  const auto* from = reinterpret_cast<const unsigned char*>(&kTemplate);
  size_t done = 0;
#pragma GCC unroll 32
  for (; done + sizeof(Piece) <= kFixedBytes; done += sizeof(Piece)) std::memcpy(to + done, from + done, sizeof(Piece));
  // As the size is a multiple of 8, what remains after the 16-byte pieces is either nothing or
  // exactly 8 bytes: 280 bytes would be 17 pieces and this last move.
  if (done < kFixedBytes) std::memcpy(to + done, from + done, 8);
  ::ExtensionApi& api = call->api;
  api.context = ctx;
  // StartCall sets the real counts and the scratch block after this function returns; the other
  // order would lose them here.
  api.nargin = 0;
  api.nargout = 0;
  api.pushed = 0;
  api.error = 0;
  api.stringLength = -1;
  // With a null base, ClaimPushedValue leaves out its bounds check and ExtAllocScratch refuses
  // each request, so the table is usable before a scratch block is given.
  api.scratchBase = nullptr;
  api.scratchSize = 0;
  call->reservedLength = 0;
}

}  // namespace oxe
