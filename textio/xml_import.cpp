#include "textio/xml_import.h"

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "textio/xml_parser.h"

namespace oxe {

void InitXmlFdReader(XmlFdReader* reader, InterpContext* ctx, int32_t fd, uint8_t* bytes,
                     int32_t capacity) {
  *reader = XmlFdReader{ctx, fd, bytes, capacity, 0, 0, 0, 0};
}

namespace {

// Bytes the UTF-8 sequence led by `lead` needs (1 for a byte that leads none).
int32_t SequenceLength(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 1;
}

// Keeps the undecoded tail (at most an incomplete sequence) and reads more
// behind it. False at the end of the data.
int Refill(XmlFdReader* r) {
  const int32_t rest = r->held - r->position;
  std::memmove(r->bytes, r->bytes + r->position, static_cast<size_t>(rest));
  r->held = rest;
  r->position = 0;
  if (r->at_end) return kXmlEndOfFile;
  int count = 0;
  const int room = r->capacity - rest;
  const int status = ReadFromFd(r->ctx, r->fd, reinterpret_cast<char*>(r->bytes + rest), room, false, &count);
  if (count < 0 || count > room) count = 0;
  r->held += count;
  if (status == kEndOfFile || status == kWaiting || (status == kOk && count == 0)) {
    r->at_end = 1;
    return count > 0 ? kXmlOk : kXmlEndOfFile;
  }
  if (status == kOk) return kXmlOk;
  r->failure = status;
  return kXmlReadError;
}

}  // namespace

int XmlReadRefusal(const XmlFdReader& reader, int code) {
  return code == kXmlReadError && reader.failure == kSecurityViolation ? kSecurityViolation : kOk;
}

int ReadXmlFd(char16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* user) {
  auto* r = static_cast<XmlFdReader*>(user);
  int32_t n = 0;
  *count = 0;
  while (n < room && (limit == nullptr || *limit > 0)) {
    const bool need = r->position >= r->held ||
                      (!r->at_end && r->position + SequenceLength(r->bytes[r->position]) > r->held);
    if (need) {
      // Hand over what is decoded before a read that could fail.
      const int status = Refill(r);
      if (status == kXmlReadError) {
        if (n > 0) break;
        return kXmlReadError;
      }
      if (r->position >= r->held) break;
      continue;
    }
    int64_t position = r->position;
    char16_t c = 0;
    const bool valid = DecodeXmlUtf8Char(r->bytes, r->held, &position, &c);
    r->position = static_cast<int32_t>(position);
    if (!valid) continue;
    destination[n++] = c;
    if (limit != nullptr) --*limit;
  }
  *count = n;
  return n == 0 ? kXmlEndOfFile : kXmlOk;
}

namespace {

// Whether an attribute's full name is one of the filter's comma-separated
// pieces, compared character for character.
bool PassesFilter(const char16_t* filter, int32_t filterLength, const char16_t* name) {
  if (filter == nullptr) return true;
  const int32_t n = XmlStringLength(name);
  int32_t start = 0;
  for (int32_t i = 0; i <= filterLength; ++i) {
    if (i < filterLength && filter[i] != ',') continue;
    if (i - start == n && std::memcmp(filter + start, name, static_cast<size_t>(n) * 2) == 0) return true;
    start = i + 1;
  }
  return false;
}

int PushChars(InterpContext* ctx, const char16_t* text, int32_t n) {
  return PushWideString(ctx, n, reinterpret_cast<const uint16_t*>(text));
}

}  // namespace

int PushXmlAttributeArray(InterpContext* ctx, const char16_t* list, int nameId, int valueId,
                          const char16_t* filter, int32_t filterLength) {
  if (const int s = PushEmptyList(ctx)) return s;
  for (const char16_t* a = list; *a != 0;) {
    const char16_t* name = a;
    SkipXmlString(&a);
    const char16_t* value = a;
    SkipXmlString(&a);
    if (!PassesFilter(filter, filterLength, name)) continue;
    int s = PushEmptyStruct(ctx);
    if (!s) s = PushChars(ctx, name, XmlStringLength(name));
    if (!s) s = AppendStructField(ctx, nameId);
    if (!s) s = PushChars(ctx, value, XmlStringLength(value));
    if (!s) s = AppendStructField(ctx, valueId);
    if (!s) s = MakeList(ctx, 1, true, nullptr, 0);
    if (s) return s;
  }
  return ListToStructArray(ctx);
}

namespace {

constexpr int32_t kReaderBytes = 1024;

// The state of one import, reached by the callbacks. Everything in the data
// stack is kept as a byte offset: pointers are made afresh before each step.
struct Import {
  InterpContext* ctx;
  XmlParser parser;
  XmlFdReader reader;
  int64_t memory_offset;  // the string holding the reader's bytes and parser memory
  int64_t filter_offset;  // the "AttrList" characters, -1 for none
  int32_t filter_length;
  bool ignore_text;
  int32_t open;           // elements whose structures lie on the stack
  int status;             // an engine call's failure, or 31 past the depth bound
  int tag, attr, name, value, children;  // field identifiers
};

uint8_t* StackBytes(InterpContext* ctx, int64_t offset) {
  return reinterpret_cast<uint8_t*>(DataStack(ctx)) + offset;
}

void PointIntoStack(Import* im) {
  uint8_t* memory = StackBytes(im->ctx, im->memory_offset);
  im->reader.ctx = im->ctx;
  im->reader.bytes = memory;
  SetXmlBufferPointer(&im->parser, reinterpret_cast<char16_t*>(memory + kReaderBytes));
}

// The element's structure {tag, attr} and, above it, its empty children list.
bool OpenElement(const char16_t* name, int32_t length, const char16_t* attributes, bool, void* user) {
  auto* im = static_cast<Import*>(user);
  if (im->open >= kXmlImportMaxDepth) {
    im->status = kXmlUnsupported;
    return false;
  }
  InterpContext* ctx = im->ctx;
  int s = PushEmptyStruct(ctx);
  if (!s) s = PushChars(ctx, name, length);
  if (!s) s = AppendStructField(ctx, im->tag);
  if (!s) {
    const char16_t* filter = im->filter_offset < 0 ? nullptr
        : reinterpret_cast<const char16_t*>(StackBytes(ctx, im->filter_offset));
    s = PushXmlAttributeArray(ctx, attributes, im->name, im->value, filter, im->filter_length);
  }
  if (!s) s = AppendStructField(ctx, im->attr);
  if (!s) s = PushEmptyList(ctx);
  if (s) {
    im->status = s;
    return false;
  }
  ++im->open;
  return true;
}

// Folds the children list into its structure and appends that to the list
// below (the parent's children or the result).
int FoldElement(Import* im) {
  int s = AppendStructField(im->ctx, im->children);
  if (!s) s = MakeList(im->ctx, 1, true, nullptr, 0);
  if (!s) --im->open;
  return s;
}

bool CloseElement(const char16_t*, int32_t, bool, void* user) {
  auto* im = static_cast<Import*>(user);
  if (im->open == 0) return true;  // an end tag without a start: nothing to close
  if (const int s = FoldElement(im)) {
    im->status = s;
    return false;
  }
  return true;
}

bool AddText(const char16_t* text, int32_t length, void* user) {
  auto* im = static_cast<Import*>(user);
  if (im->ignore_text) return true;
  int s = PushChars(im->ctx, text, length);
  if (!s) s = MakeList(im->ctx, 1, true, nullptr, 0);
  if (s) {
    im->status = s;
    return false;
  }
  return true;
}

// Reads the arguments: the descriptor (the one positional argument), and the
// depths of the two options (-1 when absent).
int ReadArguments(InterpContext* ctx, int nargin, int32_t* fd, int* ignoreDepth, int* filterDepth) {
  if (const int s = CheckArgSignature(ctx, nargin, nullptr)) return s;
  const int ignoreId = FindIdentifier(ctx, "IgnoreText", -1);
  const int filterId = FindIdentifier(ctx, "AttrList", -1);
  *ignoreDepth = ignoreId ? FindNamedArg(ctx, nargin, ignoreId) : -1;
  *filterDepth = filterId ? FindNamedArg(ctx, nargin, filterId) : -1;
  const ArgumentCounts counts = CountArguments(ctx, nargin);
  const int named = counts.named, positional = counts.firstPositional,
            positionals = counts.positional;
  if (named > (*ignoreDepth >= 0 ? 1 : 0) + (*filterDepth >= 0 ? 1 : 0)) return kUnknownNamedArg;
  if (const int status = CheckArgCount(positionals, 1, 1)) return status;
  return GetIntScalarArg(ctx, positional, false, fd);
}

}  // namespace

int XmlImportBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  int32_t fd = 0;
  int ignoreDepth = -1, filterDepth = -1;
  if (const int s = ReadArguments(ctx, nargin, &fd, &ignoreDepth, &filterDepth)) return s;
  Import im{};
  im.ctx = ctx;
  im.filter_offset = -1;
  if (ignoreDepth >= 0) {
    uint8_t truth = 0;
    if (const int s = GetBoolArg(ctx, ignoreDepth, &truth)) return s == kWrongType ? kWrongTypeBuiltin : s;
    im.ignore_text = truth != 0;
  }
  if (filterDepth >= 0) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (GetStringArg(ctx, filterDepth, &chars, &length) != kOk) return kWrongTypeBuiltin;
    im.filter_offset = reinterpret_cast<uint8_t*>(chars) - StackBytes(ctx, 0);
    im.filter_length = length;
  }
  const struct {
    const char* text;
    int* id;
  } fields[] = {{"tag", &im.tag}, {"attr", &im.attr}, {"name", &im.name}, {"value", &im.value},
                {"children", &im.children}};
  for (const auto& f : fields)
    if (const int s = InternIdentifier(ctx, f.text, -1, kMaxNameLength, f.id)) return s;

  int32_t start = -1;
  if (IoControlFd(ctx, fd, kIocTell, 0, &start, nullptr) != kOk) start = -1;
  const StackMark mark(ctx);
  auto fail = [&](int status) {
    mark.Restore(ctx);
    if (start >= 0) IoControlFd(ctx, fd, kIocSeekStart, start, nullptr, nullptr);
    return status;
  };

  // The reader's bytes and the parser's memory share one string of half
  // the free space; the result is built above it.
  int length = -2;
  uint16_t* memory = nullptr;
  if (const int s = ReserveWideStringBuffer(ctx, &length, &memory)) return fail(s);
  CommitWideStringBuffer(ctx, length);
  const int32_t parserChars = length - kReaderBytes / 2;
  if (parserChars < 64) return fail(kDataOverflow);
  im.memory_offset = reinterpret_cast<uint8_t*>(memory) - StackBytes(ctx, 0);
  InitXmlFdReader(&im.reader, ctx, fd, nullptr, kReaderBytes);
  InitXmlParser(&im.parser);
  SetXmlReadCallback(&im.parser, &ReadXmlFd);
  SetXmlReadUserData(&im.parser, &im.reader);
  SetXmlBuffer(&im.parser, reinterpret_cast<char16_t*>(memory) + kReaderBytes / 2, parserChars);
  SetXmlStartElementCallback(&im.parser, &OpenElement);
  SetXmlEndElementCallback(&im.parser, &CloseElement);
  SetXmlCharactersCallback(&im.parser, &AddText);
  SetXmlCallbackUserData(&im.parser, &im);
  ResetXmlParser(&im.parser);
  if (const int s = PushEmptyList(ctx)) return fail(s);

  int code = kXmlOk;
  while (im.parser.state < kXmlFinished) {
    PointIntoStack(&im);
    code = StepXmlParser(&im.parser, nullptr);
    if (code != kXmlOk) break;
  }
  if (im.status == kXmlUnsupported) code = kXmlUnsupported;
  else if (im.status != kOk) return fail(im.status);
  if (const int refused = XmlReadRefusal(im.reader, code)) return fail(refused);
  // A text run or tag that outgrows the parser's half of the free space
  // fits after the block has grown: that is a memory shortage, not bad XML.
  if (code == kXmlTextTooLong || code == kXmlAttributesTooLong ||
      (code == kXmlIncompleteTag && im.parser.fill == im.parser.text_capacity))
    return fail(kDataOverflow);
  if (code != kXmlOk) {
    const char* text = GetXmlErrorText(&im.parser, code, nullptr);
    fail(0);
    return RaiseErrorById(ctx, "xml:sax", -1, text, -1);
  }
  // Elements never closed end with the document.
  while (im.open > 0)
    if (const int s = FoldElement(&im)) return fail(s);
  DeleteValues(ctx, 1, 1 + nargin);
  return kOk;
}

}  // namespace oxe
