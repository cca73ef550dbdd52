/*
 * Gives the interpreter a pull-style XML reader: a script creates a parser object on a file
 * descriptor and then asks for one event at a time. The object on the stack holds just a heap cell
 * and a serial, while the real state lives in a heap block that TakeBlock finds and checks. Asking
 * for an event rebuilds the parser and reader around that block, steps until a callback has pushed
 * an event struct, and saves the state after each step. Parser callbacks report failure through
 * the block, because they can answer only true or false.
 */
#include "textio/xml_sax.h"

#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "textio/xml_import.h"
#include "textio/xml_parser.h"

namespace oxe {

// Each value is a single character in UTF-8, as the parser requires: "\xC2\xA9" gives 0x02 * 64 +
// 0x29 = 0xA9. The null pair ends the search, so it must stay last.
const XmlEntity kSaxEntities[] = {
    {"&nbsp;", "\xC2\xA0"},   {"&iexcl;", "\xC2\xA1"},  {"&cent;", "\xC2\xA2"},
    {"&pound;", "\xC2\xA3"},  {"&curren;", "\xC2\xA4"}, {"&yen;", "\xC2\xA5"},
    {"&brvbar;", "\xC2\xA6"}, {"&sect;", "\xC2\xA7"},   {"&uml;", "\xC2\xA8"},
    {"&copy;", "\xC2\xA9"},   {"&ordf;", "\xC2\xAA"},   {"&reg;", "\xC2\xAE"},
    {"&macr;", "\xC2\xAF"},   {"&deg;", "\xC2\xB0"},    {"&plusmn;", "\xC2\xB1"},
    {"&sup2;", "\xC2\xB2"},   {"&sup3;", "\xC2\xB3"},   {"&acute;", "\xC2\xB4"},
    {"&micro;", "\xC2\xB5"},  {"&middot;", "\xC2\xB7"}, {"&ordm;", "\xC2\xBA"},
    {"&Agrave;", "\xC3\x80"}, {"&Auml;", "\xC3\x84"},   {"&Aring;", "\xC3\x85"},
    {"&AElig;", "\xC3\x86"},  {"&Ccedil;", "\xC3\x87"}, {"&Egrave;", "\xC3\x88"},
    {"&Eacute;", "\xC3\x89"}, {"&Ecirc;", "\xC3\x8A"},  {"&Icirc;", "\xC3\x8E"},
    {"&Ntilde;", "\xC3\x91"}, {"&Ocirc;", "\xC3\x94"},  {"&Ouml;", "\xC3\x96"},
    {"&times;", "\xC3\x97"},  {"&Oslash;", "\xC3\x98"}, {"&Ugrave;", "\xC3\x99"},
    {"&Ucirc;", "\xC3\x9B"},  {"&Uuml;", "\xC3\x9C"},   {"&szlig;", "\xC3\x9F"},
    {"&agrave;", "\xC3\xA0"}, {"&aacute;", "\xC3\xA1"}, {"&acirc;", "\xC3\xA2"},
    {"&auml;", "\xC3\xA4"},   {"&aring;", "\xC3\xA5"},  {"&aelig;", "\xC3\xA6"},
    {"&ccedil;", "\xC3\xA7"}, {"&egrave;", "\xC3\xA8"}, {"&eacute;", "\xC3\xA9"},
    {"&ecirc;", "\xC3\xAA"},  {"&euml;", "\xC3\xAB"},   {"&icirc;", "\xC3\xAE"},
    {"&iuml;", "\xC3\xAF"},   {"&ntilde;", "\xC3\xB1"}, {"&ocirc;", "\xC3\xB4"},
    {"&ouml;", "\xC3\xB6"},   {"&divide;", "\xC3\xB7"}, {"&ugrave;", "\xC3\xB9"},
    {"&ucirc;", "\xC3\xBB"},  {"&uuml;", "\xC3\xBC"},   {nullptr, nullptr},
};

namespace {

constexpr uint32_t kSaxMagic = 0x50584153;  // "SAXP"
constexpr int32_t kSaxInputBytes = 256;
// SetXmlBuffer halves this: 2048 characters for text and 2048 for attributes. A construct that
// does not fit its half ends in a parser error.
constexpr int32_t kSaxParserChars = 4096;

// Indexes into SaxBlock::fields. The order must match kFieldNames in SaxNewBuiltin, or events
// would carry wrong field names.
enum SaxField { kEvent, kTag, kAttr, kText, kName, kValue, kSaxFieldCount };

// The parser's state between calls: numbers only, so that the block can
// move with the heap; the parser record and the reader are rebuilt around
// it at every call.
struct SaxBlock {
  uint32_t magic;
  int32_t serial;
  int32_t fd;
  // Set by Finish once an event struct is complete and cleared before each step, so it speaks for
  // the current step alone.
  uint8_t event_ready;
  uint8_t trim_blanks;
  uint8_t trim_pending;
  uint8_t trim_after_cr;
  // The interpreter status of a failed callback, kept here because the parser's own code says
  // merely which callback stopped it.
  int32_t event_status;
  int32_t wants_data;
  int32_t fill, scan, scan_source, offset, depth, line, state;
  // The reader's progress through `input`; saved with those bytes so that input already taken from
  // the descriptor carries over to the next call.
  int32_t held, position, at_end;
  // Identifiers interned once at creation, so building an event needs no name lookup.
  int32_t fields[kSaxFieldCount];
  uint8_t input[kSaxInputBytes];
  char16_t memory[kSaxParserChars];
};

// The object's data.
struct SaxHandle {
  int32_t cell;
  int32_t serial;
};

// Serials never repeat within the process, so neither a released parser nor
// a copy of it can pass for a parser made later in the same heap cell.
int32_t g_next_serial = 0;

// One saxnext: the live parser record and reader around the block.
struct SaxCall {
  InterpContext* ctx;
  SaxBlock* block;
  XmlParser parser;
  XmlFdReader reader;
};

// The saved numbers go in after InitXmlParser, SetXmlBuffer and InitXmlFdReader, so that nothing
// these set up can overwrite them. Pointers are derived afresh from the block's present address.
void LoadState(SaxCall* call) {
  SaxBlock* b = call->block;
  XmlParser* p = &call->parser;
  InitXmlParser(p);
  SetXmlBuffer(p, b->memory, kSaxParserChars);
  p->fill = b->fill;
  p->scan = b->scan;
  p->scan_source = b->scan_source;
  p->offset = b->offset;
  p->depth = b->depth;
  p->line = b->line;
  p->state = b->state;
  p->trim_blanks = b->trim_blanks;
  p->trim_pending = b->trim_pending;
  p->trim_after_cr = b->trim_after_cr;
  p->wants_data = static_cast<uint8_t>(b->wants_data);
  SetXmlEntityTable(p, kSaxEntities);
  InitXmlFdReader(&call->reader, call->ctx, b->fd, b->input, kSaxInputBytes);
  call->reader.held = b->held;
  call->reader.position = b->position;
  call->reader.at_end = b->at_end;
  SetXmlReadCallback(p, &ReadXmlFd);
  SetXmlReadUserData(p, &call->reader);
  SetXmlCallbackUserData(p, call);
}

// The text buffer and input bytes need no copying, since parser and reader were pointed straight
// at the block. trim_blanks is left out because it is fixed at creation.
void SaveState(SaxCall* call) {
  SaxBlock* b = call->block;
  const XmlParser* p = &call->parser;
  b->fill = p->fill;
  b->scan = p->scan;
  b->scan_source = p->scan_source;
  b->offset = p->offset;
  b->depth = p->depth;
  b->line = p->line;
  b->state = p->state;
  b->trim_pending = p->trim_pending;
  b->trim_after_cr = p->trim_after_cr;
  b->wants_data = p->wants_data;
  b->held = call->reader.held;
  b->position = call->reader.position;
  b->at_end = call->reader.at_end;
}

// {event: name} on top, then one more field per call of AddField.
int BeginEvent(SaxCall* call, const char* name) {
  InterpContext* ctx = call->ctx;
  int s = PushEmptyStruct(ctx);
  if (!s) s = PushByteString(ctx, -1, name);
  if (!s) s = AppendStructField(ctx, call->block->fields[kEvent]);
  return s;
}

int AddTextField(SaxCall* call, SaxField field, const char16_t* text, int32_t n) {
  int s = PushWideString(call->ctx, n, reinterpret_cast<const uint16_t*>(text));
  if (!s) s = AppendStructField(call->ctx, call->block->fields[field]);
  return s;
}

// Answering false makes the parser stop without consuming the construct, so offset and line still
// describe it.
bool Finish(SaxCall* call, int status) {
  if (status != kOk) {
    call->block->event_status = status;
    return false;
  }
  call->block->event_ready = 1;
  return true;
}

bool OnStartDocument(void* user) {
  auto* call = static_cast<SaxCall*>(user);
  return Finish(call, BeginEvent(call, "docBegin"));
}

bool OnEndDocument(void* user) {
  auto* call = static_cast<SaxCall*>(user);
  return Finish(call, BeginEvent(call, "docEnd"));
}

// The attribute list is valid only during this callback, so it is turned into an array here. For
// `<a x="1">` the struct holds event "elBegin", tag "a" and attr with that one pair.
bool OnStartElement(const char16_t* name, int32_t n, const char16_t* attributes, bool empty, void* user) {
  auto* call = static_cast<SaxCall*>(user);
  const int32_t* fields = call->block->fields;
  int s = BeginEvent(call, empty ? "elEmpty" : "elBegin");
  if (!s) s = AddTextField(call, kTag, name, n);
  if (!s) s = PushXmlAttributeArray(call->ctx, attributes, fields[kName], fields[kValue], nullptr, 0);
  if (!s) s = AppendStructField(call->ctx, fields[kAttr]);
  return Finish(call, s);
}

bool OnEndElement(const char16_t* name, int32_t n, bool, void* user) {
  auto* call = static_cast<SaxCall*>(user);
  // Without this test `<br/>` would push a second struct above the "elEmpty" one, and
  // SaxNextBuiltin would then remove the wrong stack entry.
  if (call->block->event_ready) return true;  // the "elEmpty" of the same tag
  int s = BeginEvent(call, "elEnd");
  if (!s) s = AddTextField(call, kTag, name, n);
  return Finish(call, s);
}

bool OnSaxCharacters(const char16_t* text, int32_t n, void* user) {
  auto* call = static_cast<SaxCall*>(user);
  int s = BeginEvent(call, "text");
  if (!s) s = AddTextField(call, kText, text, n);
  return Finish(call, s);
}

int RaiseSaxError(InterpContext* ctx, const char* text) {
  return RaiseErrorById(ctx, "xml:sax", -1, text, -1);
}

// The block of the parser object at the top of the stack, or null (with the
// status in *status) when it is no parser of this class or a released one.
SaxBlock* TakeBlock(InterpContext* ctx, int classKey, int* status) {
  const ValueEntry* entry = EntryAtDepth(ctx, 0);
  int kind = 0, bytes = 0;
  void* payload = nullptr;
  // Class and size are checked before the payload is copied, so the memcpy below cannot read past
  // a shorter blob.
  if (!IsBlob(entry->flags) || entry->aux != classKey ||
      GetBlobArg(ctx, 0, &kind, &bytes, &payload) != kOk || bytes < static_cast<int>(sizeof(SaxHandle))) {
    *status = kWrongTypeBuiltin;
    return nullptr;
  }
  SaxHandle handle;
  std::memcpy(&handle, payload, sizeof handle);
  // The cell is checked for a block of the right size before its contents are read. If a parser
  // with serial 1 is released and its cell goes to one with serial 2, the old handle still fails
  // on the serial.
  if (IsHeapBlockInUse(ctx, handle.cell, static_cast<int>(sizeof(SaxBlock)))) {
    auto* block = reinterpret_cast<SaxBlock*>(GetHeapCell(ctx, handle.cell));
    if (block->magic == kSaxMagic && block->serial == handle.serial) return block;
  }
  *status = RaiseSaxError(ctx, "Released SAX parser");
  return nullptr;
}

}  // namespace

int SaxNewBuiltin(InterpContext* ctx, int nargin, int classKey) {
  if (const int s = CheckArgSignature(ctx, nargin, nullptr)) return s;
  const int trimId = FindIdentifier(ctx, "trim", -1);
  const int trimDepth = trimId ? FindNamedArg(ctx, nargin, trimId) : -1;
  const ArgumentCounts counts = CountArguments(ctx, nargin);
  const int named = counts.named, positional = counts.firstPositional,
            positionals = counts.positional;
  // With "trim" present one named argument is allowed, otherwise none; "trim" plus another name
  // counts 2 and is refused.
  if (named > (trimDepth >= 0 ? 1 : 0)) return kUnknownNamedArg;
  if (const int status = CheckArgCount(positionals, 1, 1)) return status;
  int32_t fd = 0;
  if (const int s = GetIntScalarArg(ctx, positional, false, &fd)) return s == kWrongType ? kWrongTypeBuiltin : s;
  uint8_t trim = 0;
  if (trimDepth >= 0)
    if (const int s = GetBoolArg(ctx, trimDepth, &trim)) return s == kWrongType ? kWrongTypeBuiltin : s;

  static const char* const kFieldNames[kSaxFieldCount] = {"event", "tag", "attr", "text", "name", "value"};
  int32_t fields[kSaxFieldCount];
  // Interning comes before anything is pushed or allocated, so a failure here leaves nothing to
  // undo.
  for (int i = 0; i < kSaxFieldCount; ++i)
    if (const int s = InternIdentifier(ctx, kFieldNames[i], -1, kMaxNameLength, &fields[i])) return s;

  void* payload = nullptr;
  // The object is pushed before its block is allocated: a failed allocation then just pops it,
  // whereas the reverse order could leave a block that no handle names.
  if (const int s = PushBlob(ctx, classKey, sizeof(SaxHandle), &payload)) return s;
  int32_t cell = 0;
  if (const int s = AllocHeapBytes(ctx, sizeof(SaxBlock), &cell)) {
    DeleteValues(ctx, 0, 1);
    return s;
  }
  auto* block = reinterpret_cast<SaxBlock*>(GetHeapCell(ctx, cell));
  std::memset(block, 0, sizeof *block);
  block->magic = kSaxMagic;
  // Incrementing first makes the first serial 1, distinct from the 0 that release writes.
  block->serial = ++g_next_serial;
  block->fd = fd;
  block->trim_blanks = trim ? 1 : 0;
  block->line = 1;
  block->state = kXmlStart;
  block->wants_data = 1;
  std::memcpy(block->fields, fields, sizeof fields);
  const SaxHandle handle{cell, block->serial};
  // The payload address is fetched again instead of reusing `payload`, because a heap allocation
  // has happened since the push.
  std::memcpy(PayloadAtDepth(ctx, 0), &handle, sizeof handle);
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

int SaxNextBuiltin(InterpContext* ctx, int classKey) {
  int status = kOk;
  SaxBlock* block = TakeBlock(ctx, classKey, &status);
  if (block == nullptr) return status;
  // Taken while the parser object is on top, so restoring drops a half-built event but keeps the
  // object.
  const StackMark mark(ctx);
  SaxCall call{ctx, block, {}, {}};
  LoadState(&call);
  SetXmlStartDocCallback(&call.parser, &OnStartDocument);
  SetXmlEndDocCallback(&call.parser, &OnEndDocument);
  SetXmlStartElementCallback(&call.parser, &OnStartElement);
  SetXmlEndElementCallback(&call.parser, &OnEndElement);
  SetXmlCharactersCallback(&call.parser, &OnSaxCharacters);
  // Comments, instructions and declarations give no event: step again.
  do {
    block->event_ready = 0;
    block->event_status = kOk;
    const int code = StepXmlParser(&call.parser, nullptr);
    // Saving comes before the error exits, so the block matches the parser even after a failure
    // and the current line can still be asked for.
    SaveState(&call);
    // The callback's status is tested first: the parser code is then just one of the "stopped"
    // codes and would hide the real cause. The reader's refusal likewise goes before the parser's
    // general error text.
    if (block->event_status != kOk) return mark.Restore(ctx, block->event_status);
    if (const int refused = XmlReadRefusal(call.reader, code)) return mark.Restore(ctx, refused);
    if (code != kXmlOk) {
      mark.Restore(ctx);
      return RaiseSaxError(ctx, GetXmlErrorText(&call.parser, code, nullptr));
    }
  } while (!block->event_ready);
  // The event struct is on top, so depth 1 is the parser object it replaces.
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// Reports the line as saved after the latest step, or 1 before the first one.
int SaxCurrentLineBuiltin(InterpContext* ctx, int classKey) {
  int status = kOk;
  SaxBlock* block = TakeBlock(ctx, classKey, &status);
  if (block == nullptr) return status;
  if (const int s = PushRealScalar(ctx, block->line)) return s;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int SaxReleaseBuiltin(InterpContext* ctx, int, int classKey) {
  int status = kOk;
  SaxBlock* block = TakeBlock(ctx, classKey, &status);
  if (block == nullptr) return status;
  SaxHandle handle;
  std::memcpy(&handle, PayloadAtDepth(ctx, 0), sizeof handle);
  // Cleared before the cell is freed, so remaining copies of the handle fail in TakeBlock even if
  // the old bytes stay in place. The file descriptor is not closed here.
  block->magic = 0;
  block->serial = 0;
  FreeHeapCell(ctx, handle.cell);
  DeleteValues(ctx, 0, 1);
  return kOk;
}

// Checks the class but not the block, so a released parser can still be displayed. The object is
// popped only after both writes succeed.
int SaxDispBuiltin(InterpContext* ctx, int, int classKey) {
  const ValueEntry* entry = EntryAtDepth(ctx, 0);
  if (!IsBlob(entry->flags) || entry->aux != classKey) return kWrongTypeBuiltin;
  if (const int s = WriteToFd(ctx, 1, "SAX parser", 10)) return s;
  if (const int s = WriteNewlineToFd(ctx, 1)) return s;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

}  // namespace oxe
