// The statements of a VZ text: each reads its words, checks the rules that
// tie statements together (figures, menus, languages, once-only handlers)
// and appends its record.
#include <cstring>
#include <initializer_list>

#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/name_table.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parse_state.h"
#include "framework/vz/vz_statements.h"

namespace oxe {
namespace {

// Figure-handler bits of the open figure.
enum : int32_t {
  kFigDraw = 0x1,
  kFigMouseDown = 0x2,
  kFigMouseDrag = 0x4,
  kFigMouseUp = 0x8,
  kFigDoubleClick = 0x10,
  kFigMouseOver = 0x20,
  kFigMouseOut = 0x40,
  kFigMouseScroll = 0x80,
  kFigDragIn = 0x100,
  kFigDragOut = 0x200,
  kFigHandlerBit = 0x400,
};
// Instance-wide bits.
enum : int32_t {
  // Handler bits for input, output, idle and a keydown without a key. Once one is set, a second
  // such statement is refused with kVzInvalidMultipleDeclaration.
  kAppInput = 0x4,
  kAppOutput = 0x8,
  kAppAnyKey = 0x10,
  kAppIdle = 0x20,
  // Each run bit leaves the next higher bit free, because EnterItemRun uses runBit << 1 to mark
  // the run as ended: 0x200 for menus, 0x800 for imports, 0x2000 for exports. A new bit must not
  // take one of these values.
  kAppMenuRun = 0x100,
  kAppImportRun = 0x400,
  kAppExportRun = 0x1000,
};

constexpr int kNotifyTitle = 128;
constexpr int kNotifyHandler = 129;
constexpr int kNotifyFigure = 133;
constexpr int kNotifyFigureClosed = 134;
// Sent just before kNotifyHandler when a mouse or drag handler has an id. The id travels as the
// eight bytes of a double.
constexpr int kNotifyHandlerId = 56;

// mousedrag and mousedragcont share one bit, so a figure takes one of the two without an id, not
// both. Kinds without a bit give 0.
int32_t FigureBitFor(int32_t kind) {
  switch (kind) {
    case kRecordDraw: return kFigDraw;
    case kRecordMouseDown: return kFigMouseDown;
    case kRecordMouseDrag:
    case kRecordMouseDragCont: return kFigMouseDrag;
    case kRecordMouseUp: return kFigMouseUp;
    case kRecordMouseDoubleClick: return kFigDoubleClick;
    case kRecordMouseOver: return kFigMouseOver;
    case kRecordMouseOut: return kFigMouseOut;
    case kRecordMouseScroll: return kFigMouseScroll;
    case kRecordDragIn: return kFigDragIn;
    case kRecordDragOut: return kFigDragOut;
    default: return 0;
  }
}

// A range test on the record kinds: it depends on their numbering, so a kind inserted between
// kRecordMouseDown and kRecordFigHandler becomes a figure handler.
bool IsFigureHandlerKind(int32_t kind) { return kind >= kRecordMouseDown && kind <= kRecordFigHandler; }
// For these kinds the payload starts with an id word. ReadHandlerStatement asks twice, once to
// read the id from the text and once to append it, so both steps must use this same test.
bool TakesId(int32_t kind) {
  return (kind >= kRecordMouseDown && kind <= kRecordMouseOver) ||
         (kind >= kRecordMouseScroll && kind <= kRecordDragOut);
}

// Does nothing when no figure is open, so statements can call it freely and one figure gives at
// most one closing notification. The figure's handler bits stay as they are until the next figure
// statement resets them.
int CloseFigure(VzParse& p) {
  if (!p.figureOpen) return 0;
  p.figureOpen = false;
  return Notify(p, kNotifyFigureClosed, 0, 0, nullptr, 0);
}

// Skips blanks and comments up to the line's end (not passed).
void SkipOnLine(VzParse& p) { SkipVzSeparators(p.cursor, true); }
void SkipAll(VzParse& p) { SkipVzSeparators(p.cursor, false); }

// Line ends are skipped too, so the string may stand on a line below its keyword.
int ReadString(VzParse& p, VzSpan* value) {
  SkipAll(p);
  return ReadVzString(p.cursor, value);
}

// A record holding one non-empty string.
int StringRecord(VzParse& p, int32_t kind, VzSpan* value) {
  // The string is read and tested before BeginRecord, so a missing or empty one returns without
  // having started a record.
  if (const int status = ReadString(p, value)) return status;
  if (value->length == 0) return kVzEmptyString;
  int32_t at = 0;
  if (const int status = BeginRecord(p, kind, &at)) return status;
  if (const int status = AppendText(p, value->text, value->length)) return status;
  EndRecord(p, at);
  return 0;
}

int TextBlockRecord(VzParse& p, int32_t kind, bool drop) {
  SkipAll(p);
  VzSpan block;
  int32_t firstLine = 0;
  if (const int status = ReadVzTextBlock(p.cursor, &block, &firstLine)) return status;
  // The block has been read by now, so the cursor stands behind it even when no record is wanted.
  if (drop) return 0;
  int32_t at = 0;
  if (const int status = BeginRecord(p, kind, &at)) return status;
  if (const int status = AppendText(p, block.text, block.length)) return status;
  EndRecord(p, at);
  return 0;
}

// The name part of a language string "code;name".
VzSpan LanguageName(const char* text, int32_t length) {
  // For "en;English" the semicolon is at offset 2 and the name starts at 3, which leaves 10 - 3 =
  // 7 bytes, "English". Without a semicolon the whole string serves as the name.
  const void* semicolon = std::memchr(text, ';', static_cast<size_t>(length));
  if (semicolon == nullptr) return VzSpan{text, length};
  const char* name = static_cast<const char*>(semicolon) + 1;
  return VzSpan{name, static_cast<int32_t>(text + length - name)};
}

// The first beginlanguage record of this text with the same name, relative
// to the header; -1 when none.
int32_t FindLanguageSection(VzParse& p, const VzSpan& name) {
  const auto found = p.languages.find(std::string(name.text, static_cast<size_t>(name.length)));
  return found == p.languages.end() ? -1 : found->second;
}

// The first section with a given name gets a full record and is remembered in p.languages. A later
// section with that name gets a short continuation record pointing back to the first. Only the
// part after the semicolon is compared, so "en;English" and "uk;English" count as the same
// language.
int BeginLanguage(VzParse& p) {
  VzSpan value;
  if (const int status = ReadString(p, &value)) return status;
  if (value.length == 0) return kVzEmptyString;
  const int32_t earlier = FindLanguageSection(p, LanguageName(value.text, value.length));
  int32_t at = 0;
  if (earlier >= 0) {
    if (const int status = BeginRecord(p, kRecordLanguageContinuation, &at)) return status;
    if (const int status = AppendWord(p, earlier)) return status;
    EndRecord(p, at);
    return 0;
  }
  if (const int status = BeginRecord(p, kRecordBeginLanguage, &at)) return status;
  if (const int status = AppendText(p, value.text, value.length)) return status;
  EndRecord(p, at);
  const VzSpan name = LanguageName(value.text, value.length);
  // The offset is kept relative to p.header, the same form that the continuation record and
  // currentLanguage store.
  p.languages.emplace(std::string(name.text, static_cast<size_t>(name.length)), at - p.header);
  // The first language of the text becomes the instance's current one; later sections leave it
  // alone.
  if (!p.languageSeen) {
    p.languageSeen = true;
    FindInstanceRecord(p.ctx, p.instance)->currentLanguage = at - p.header;
  }
  return 0;
}

// The value of an earlier define of this text; false when none has the name.
bool FindDefine(VzParse& p, const VzSpan& name, int32_t* value) {
  // Walks the records from this text's header on. Word 0 of a record is its kind and word 1 its
  // size in words, which is also the step to the next record.
  const int32_t* words = AppRecordWords(p.ctx);
  for (int32_t at = p.header; at < p.ctx->recordWords;) {
    const int32_t size = words[at + 1];
    // A size below 2 cannot cover the two leading words, and a size of 0 would keep the loop on
    // the same record forever.
    if (size < 2) break;
    TextPart part{};
    // part.next < size makes sure that at least one word follows the name, since the value is
    // taken from the record's last word. The scan runs forward, so the first define with the name
    // wins.
    if (words[at] == kRecordDefine && ReadTextPart(words + at, size, 2, &part) && part.next < size &&
        part.length == name.length && std::memcmp(part.text, name.text, static_cast<size_t>(name.length)) == 0) {
      *value = words[at + size - 1];
      return true;
    }
    at += size;
  }
  return false;
}

// Decimal digits of a value of at most 32 bits, with its sign; the count.
int32_t FormatDecimal(int64_t value, char* out) {
  char digits[24];
  int32_t n = 0;
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
  // counterpart does not fit the signed type.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Digits come out lowest first and are copied back in reverse: -120 collects '0', '2', '1' and
  // is written as "-120", count 4. The loop body runs at least once, so 0 gives "0". No
  // terminating zero is written.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int32_t k = 0;
  if (negative) out[k++] = '-';
  while (n > 0) out[k++] = digits[--n];
  return k;
}

// Reads "name = value", where the value is an integer, _auto or the name of an earlier define. The
// result goes two ways: into a define record, where FindDefine finds it for later statements, and
// as a rebuilt define line into the library, where code can use it.
int Define(VzParse& p) {
  VzCursor& c = p.cursor;
  SkipOnLine(p);
  VzSpan name;
  if (!ReadVzIdentifier(c, &name)) return kVzBadDefinition;
  SkipOnLine(p);
  if (c.Peek() != '=' || c.AtEnd()) return kVzBadDefinition;
  ++c.pos;
  SkipOnLine(p);
  int64_t value = 0;
  VzSpan word;
  if (ReadVzInteger(c, &value)) {
    // The value is stored in one 32-bit record word, so a larger one is refused instead of being
    // cut.
    if (value < INT32_MIN || value > INT32_MAX) return kVzBadDefinition;
  } else if (ReadVzIdentifier(c, &word)) {
    if (word.Equals("_auto")) {
      // _auto counts upwards across the text: with the counter at 4 this define gets 5 and the
      // next _auto gets 6. Defines with an explicit value do not move the counter.
      value = ++p.defineCounter;
    } else {
      int32_t earlier = 0;
      if (!FindDefine(p, word, &earlier)) return kVzBadDefinition;
      value = earlier;
    }
  } else {
    return kVzBadDefinition;
  }
  // This limit keeps the line built below within text[64]: 7 bytes for "define ", 40 for the name,
  // 1 for '=' and at most 11 for a value such as -2147483648 make 59.
  if (name.length > 40) return kVzBadDefinition;
  int32_t at = 0;
  if (const int status = BeginRecord(p, kRecordDefine, &at)) return status;
  if (const int status = AppendText(p, name.text, name.length)) return status;
  if (const int status = AppendWord(p, static_cast<int32_t>(value))) return status;
  EndRecord(p, at);
  char text[64];
  std::memcpy(text, "define ", 7);
  std::memcpy(text + 7, name.text, static_cast<size_t>(name.length));
  int32_t n = 7 + name.length;
  text[n++] = '=';
  n += FormatDecimal(value, text + n);
  // The library receives a line such as "define kMax=12", with names and _auto already replaced by
  // their number, under the line number the cursor has reached.
  return CompileIntoLibrary(p, text, n, c.line);
}

// One option word with the bits it turns on and the bits it turns off.
struct UiOption {
  const char* word;
  int32_t set;
  int32_t clear;
};
// Masks can overlap, so the order of words matters: noappmenus sets 0x22, and a following
// plotchoice clears 0x07, which leaves 0x20.
const UiOption kUiOptions[] = {
    {"noplotchoice", 0x07, 0}, {"plotchoice", 0, 0x07},  {"noselectall", 0x08, 0},
    {"selectall", 0, 0x08},    {"nofigoptions", 0x10, 0}, {"figoptions", 0, 0x10},
    {"noappmenus", 0x22, 0},   {"appmenus", 0, 0x20},     {"notoolbar", 0x40, 0},
    {"toolbar", 0, 0x40},      {"noresize", 0x80, 0},     {"resize", 0, 0x80},
};

int UserInterface(VzParse& p) {
  VzCursor& c = p.cursor;
  int32_t options = 0;
  for (;;) {
    while (!c.AtEnd() && c.Peek() == ',') ++c.pos;
    SkipOnLine(p);
    if (c.AtEnd() || IsVzLineEnd(c.Peek())) break;
    // Blanks may have hidden another comma from the loop above, as in "a , , b"; going round again
    // skips it.
    if (c.Peek() == ',') continue;
    VzSpan word;
    if (!ReadVzIdentifier(c, &word)) return kVzUnknownUiOption;
    const UiOption* found = nullptr;
    for (const UiOption& option : kUiOptions)
      if (word.Equals(option.word)) found = &option;
    if (found == nullptr) return kVzUnknownUiOption;
    // Words apply from left to right, so a later one overrides an earlier one. "noplotchoice,
    // noresize, plotchoice" goes through 0x07 and 0x87 to 0x80.
    options = (options | found->set) & ~found->clear;
  }
  int32_t at = 0;
  if (const int status = BeginRecord(p, kRecordUserInterface, &at)) return status;
  if (const int status = AppendWord(p, options)) return status;
  EndRecord(p, at);
  // The options start from 0 in each statement, so a second userinterface statement replaces the
  // instance's value and does not add to it.
  FindInstanceRecord(p.ctx, p.instance)->userInterfaceOptions = options;
  return 0;
}

// Handles the forms "_implicit", "_nondumpable" with names, "y = expression" and a plain list of
// names. The first word is read through a copy of the cursor, so that a form which does not match
// can still be read again as a list.
int Variable(VzParse& p) {
  VzCursor& c = p.cursor;
  SkipOnLine(p);
  VzCursor probe = c;
  VzSpan word;
  bool nondumpable = false;
  if (ReadVzIdentifier(probe, &word)) {
    if (word.Equals("_implicit")) {
      VzCursor after = probe;
      SkipVzSeparators(after, true);
      // _implicit is a switch only when nothing else follows it in the statement. Otherwise the
      // cursor has not moved and the word is declared below like an ordinary name.
      if (after.AtEnd() || IsVzLineEnd(after.Peek()) || after.Peek() == ';') {
        p.implicit = true;
        c = after;
        if (c.Peek() == ';') ++c.pos;
        return 0;
      }
    } else if (word.Equals("_nondumpable")) {
      // Holds for each name in the rest of this statement.
      nondumpable = true;
      c = probe;
    } else {
      VzCursor after = probe;
      while (IsVzBlank(after.Peek())) ++after.pos;
      // The second Peek keeps "==" from being taken for an assignment. The cursor still stands
      // before the name, so ParseHandler reads the assignment from its left side on.
      if (after.Peek() == '=' && after.Peek(1) != '=') {
        // "variable y = expression": y and a handler that sets it.
        int32_t id = 0;
        if (const int status = DeclareVariable(p, word, false, &id)) return status;
        int32_t at = 0;
        if (const int status = BeginRecord(p, kRecordInit, &at)) return status;
        if (const int status = ParseHandler(p, at, true)) return status;
        int32_t* words = AppRecordWords(p.ctx);
        // The record is begun as init because its kind depends on what ParseHandler finds: a first
        // payload word above 0 turns it into make.
        if (words[at + 2] > 0) words[at] = kRecordMake;
        EndRecord(p, at);
        const bool make = words[at] == kRecordMake;
        return Notify(p, kNotifyHandler, 3, 0, make ? "make" : "init", 4);
      }
    }
  }
  bool first = true;
  for (;;) {
    SkipOnLine(p);
    if (c.AtEnd() || IsVzLineEnd(c.Peek())) return 0;
    if (c.Peek() == ';') {
      ++c.pos;
      return 0;
    }
    // Commas between names are optional, so "a b, c" declares three variables. A comma before the
    // first name, a doubled one or one at the end of the line fails with
    // kVzBadVariableDeclaration, since a name must follow.
    if (!first && c.Peek() == ',') {
      ++c.pos;
      SkipOnLine(p);
    }
    VzSpan name;
    if (!ReadVzIdentifier(c, &name)) return kVzBadVariableDeclaration;
    int32_t id = 0;
    if (const int status = DeclareVariable(p, name, nondumpable, &id)) return status;
    first = false;
  }
}

int FunctionBlock(VzParse& p, int32_t statementStart, bool* libraryText) {
  VzCursor& c = p.cursor;
  SkipAll(p);
  // Without "{@" the text is taken for a library if no instance has been created yet; afterwards a
  // block is required.
  if (!(c.Peek() == '{' && c.Peek(1) == '@')) {
    if (p.created) return kVzBlockExpected;
    *libraryText = true;
    (void)statementStart;
    return 0;
  }
  if (const int status = CloseFigure(p)) return status;
  VzSpan block;
  int32_t firstLine = 0;
  if (const int status = ReadVzTextBlock(c, &block, &firstLine)) return status;
  // From here on an extension statement is refused.
  p.functionSeen = true;
  // The block is stored as an offset into the source text, not as a pointer. Use writes the same
  // three fields, so they describe the latest function block or use statement.
  p.blockAt = static_cast<int32_t>(block.text - c.text);
  p.blockLength = block.length;
  p.blockLine = firstLine;
  return CompileIntoLibrary(p, block.text, block.length, firstLine);
}

int Use(VzParse& p, int32_t statementStart) {
  VzCursor& c = p.cursor;
  SkipOnLine(p);
  VzSpan name;
  if (!ReadVzIdentifier(c, &name)) return kVzBadUse;
  p.functionSeen = true;
  // The compiled text starts at the keyword itself, so the library gets the complete statement.
  // "use stdlib" starting at offset 100 gives blockAt 100 and blockLength 10.
  const char* text = c.text + statementStart;
  const int32_t length = c.pos - statementStart;
  p.blockAt = statementStart;
  p.blockLength = length;
  p.blockLine = c.line;
  return CompileIntoLibrary(p, text, length, c.line);
}

// The key of keydown as its UTF-8 bytes; false for anything but one
// character of at most three bytes or a key name.
bool KeyBytes(const VzSpan& key, char* bytes, int32_t* length) {
  static const struct {
    const char* name;
    const char* utf8;
  } kNames[] = {{"right", "\xEF\x9C\x83"}, {"left", "\xEF\x9C\x82"}, {"up", "\xEF\x9C\x80"}, {"down", "\xEF\x9C\x81"}};
  // Key names are tried first, since a word such as "up" would fail the one-character test below.
  for (const auto& named : kNames)
    if (key.Equals(named.name)) {
      std::memcpy(bytes, named.utf8, 3);
      *length = 3;
      return true;
    }
  if (key.length < 1 || key.length > 3) return false;
  const auto lead = static_cast<unsigned char>(key.text[0]);
  // Stays 0 for lead bytes that cannot start a sequence of one to three bytes, and 0 never equals
  // the length. The bytes C3 A9 expect 2 and pass; "ab" expects 1 but has 2 and is refused.
  int32_t expected = 0;
  if (lead < 0x80) expected = 1;
  else if (lead >= 0xC2 && lead <= 0xDF) expected = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) expected = 3;
  if (expected != key.length) return false;
  // The bytes after the lead must have the form 10xxxxxx.
  for (int32_t k = 1; k < key.length; ++k)
    if ((static_cast<unsigned char>(key.text[k]) & 0xC0) != 0x80) return false;
  std::memcpy(bytes, key.text, static_cast<size_t>(key.length));
  *length = key.length;
  return true;
}

// Appends a count word followed by the ids of the watched variables. The names must already be
// variables of this instance, unless "variable _implicit" came before; then they are declared
// here.
int Watch(VzParse& p, int32_t at) {
  VzCursor& c = p.cursor;
  SkipAll(p);
  const int32_t countAt = p.ctx->recordWords;
  // Written as 0 and raised by one for each id appended. _all leaves it at 0 with no ids behind
  // it, and so does an empty list.
  if (const int status = AppendWord(p, 0)) return status;
  VzCursor probe = c;
  VzSpan word;
  if (ReadVzIdentifier(probe, &word) && word.Equals("_all")) {
    c = probe;
    return 0;
  }
  if (c.Peek() != '{' || c.AtEnd()) return kVzMissingVariableList;
  ++c.pos;
  for (;;) {
    while (!c.AtEnd() && c.Peek() == ',') ++c.pos;
    SkipAll(p);
    if (c.AtEnd()) return kVzUnterminatedVariableList;
    if (c.Peek() == ',') continue;
    if (c.Peek() == '}') {
      ++c.pos;
      break;
    }
    VzSpan name;
    if (!ReadVzIdentifier(c, &name)) return kVzUnexpectedCharInVariableList;
    int32_t id = 0;
    // A name in the name table is not enough: this instance must also hold a variable with that
    // id.
    const bool known = p.names.Find(FrameworkNameTable(p.ctx), name.text, name.length, &id) == 0 &&
                       StoreHasVariable(FrameworkVariableStore(p.ctx), p.instance, id);
    if (!known) {
      if (!p.implicit) {
        // Kept so that the failure can be reported with the name that caused it.
        p.failedName = name;
        return kVariableNotFound;
      }
      if (const int status = DeclareVariable(p, name, false, &id)) return status;
    }
    if (const int status = AppendWord(p, id)) return status;
    ++AppRecordWords(p.ctx)[countAt];
  }
  (void)at;
  return 0;
}

// Flags after the title of a menu, import or export item.
int ReadFlags(VzParse& p, char itemKind) {
  // Reads any number of "_enable" or ":enable" flags with their expressions, and for menus also
  // "checkmark". If a flag is repeated, the last expression counts. A flag not given stays an
  // empty span.
  VzCursor& c = p.cursor;
  VzSpan enable{c.text, 0};
  VzSpan check{c.text, 0};
  for (;;) {
    SkipAll(p);
    // A handler has to follow the flags, so the end of the text here is an error.
    if (c.AtEnd()) return kVzBadFunctionDeclaration;
    const char lead = c.Peek();
    if (lead != '_' && lead != ':') break;
    VzCursor probe = c;
    ++probe.pos;
    VzSpan word;
    if (!ReadVzIdentifier(probe, &word)) break;
    const bool isEnable = word.Equals("enable");
    const bool isCheck = word.Equals("checkmark") && itemKind == 'M';
    // The cursor has not moved past the lead character yet, so a word that is no flag is left for
    // the handler parser.
    if (!isEnable && !isCheck) break;
    c = probe;
    SkipAll(p);
    if (c.AtEnd()) return kVzBadFunctionDeclaration;
    VzSpan flag;
    if (const int status = ReadVzFlagExpression(c, &flag)) return status;
    (isEnable ? enable : check) = flag;
    p.flagSeen = true;
  }
  return AddMenuFlagItem(p, itemKind, enable, check);
}

// Menu, import and export statements each stand together in one run.
int EnterItemRun(VzParse& p, int32_t runBit) {
  // Entering one run ends the others. For menu, import, menu: the first sets 0x100, the import
  // adds 0x200 and 0x400, and the second menu finds 0x200 set and is refused.
  if (p.appBits & (runBit << 1)) return kVzInvalidMultipleDeclaration;
  for (const int32_t other : {kAppMenuRun, kAppImportRun, kAppExportRun})
    if (other != runBit && (p.appBits & other)) p.appBits |= other << 1;
  p.appBits |= runBit;
  return 0;
}

// An id is optional, and -1 means none. It may be an integer or the name of an earlier define. Any
// other word is left unread, because it may already begin the handler.
int MouseId(VzParse& p, int32_t* id) {
  VzCursor& c = p.cursor;
  *id = -1;
  SkipOnLine(p);
  VzCursor probe = c;
  int64_t value = 0;
  if (ReadVzInteger(probe, &value)) {
    if (value < INT32_MIN || value > INT32_MAX) return kVzSyntaxError;
    *id = static_cast<int32_t>(value);
    c = probe;
    return 0;
  }
  VzSpan name;
  int32_t defined = 0;
  if (ReadVzIdentifier(probe, &name) && FindDefine(p, name, &defined)) {
    *id = defined;
    c = probe;
  }
  return 0;
}

}  // namespace

int ReadStatement(VzParse& p, VzKeyword keyword, int32_t statementStart, bool* libraryText) {
  VzCursor& c = p.cursor;
  const char* word = VzKeywordText(keyword);
  // Handled before EnsureInstance, because FunctionBlock must still be able to see that no
  // instance exists and take the text for a library.
  if (keyword == kVzFunction || keyword == kVzFunctions) return FunctionBlock(p, statementStart, libraryText);
  if (const int status = EnsureInstance(p)) return status;

  int32_t kind = 0;
  switch (keyword) {
    case kVzVariable:
    case kVzVariables:
      if (const int status = CloseFigure(p)) return status;
      return Variable(p);
    case kVzUse:
      if (const int status = CloseFigure(p)) return status;
      return Use(p, statementStart);
    case kVzDefine:
      // The open figure is not closed, so defines may stand between the handlers of one figure.
      return Define(p);
    case kVzContents: {
      if (const int status = CloseFigure(p)) return status;
      // The string is checked for syntax and then dropped; no record is made.
      VzSpan ignored;
      return ReadString(p, &ignored);
    }
    case kVzTitle: {
      if (const int status = CloseFigure(p)) return status;
      VzSpan title;
      if (const int status = StringRecord(p, kRecordTitle, &title)) return status;
      return Notify(p, kNotifyTitle, 0, 0, title.text, title.length);
    }
    case kVzHeader:
    case kVzBeginMenu:
    case kVzBeginSubmenu:
    case kVzExtension: {
      if (const int status = CloseFigure(p)) return status;
      if (keyword == kVzBeginMenu) {
        if (p.menuDepth > 0) return kVzNestedMenu;
        // A text has either loose menus or menus inside beginmenu. One loose menu before this
        // point rules out beginmenu for the rest of the text.
        if (p.menuOutsideSeen) return kVzMenuOutsideBeginMenu;
        p.menuDepth = 1;
        p.beginMenuSeen = true;
      } else if (keyword == kVzBeginSubmenu) {
        if (p.submenuDepth > 0) return kVzNestedSubmenu;
        p.submenuDepth = 1;
      } else if (keyword == kVzExtension && p.functionSeen) {
        return kVzExtensionAfterFunctions;
      }
      // Must stay in the same order as the index chosen on the next line.
      const int32_t kinds[] = {kRecordHeaderText, kRecordBeginMenu, kRecordBeginSubmenu, kRecordExtension};
      const int32_t index = keyword == kVzHeader ? 0 : keyword == kVzBeginMenu ? 1 : keyword == kVzBeginSubmenu ? 2 : 3;
      VzSpan value;
      if (const int status = StringRecord(p, kinds[index], &value)) return status;
      // Called once the extension's record is complete; the callback's answer becomes the status
      // of the statement.
      if (keyword == kVzExtension && p.request->extension != nullptr)
        return p.request->extension(p.ctx, value.text, value.length, p.request->user);
      return 0;
    }
    case kVzFigure: {
      VzSpan title;
      if (const int status = StringRecord(p, kRecordFigure, &title)) return status;
      p.figureOpen = true;
      // Gives the new figure a fresh set of handlers, so it can declare again what the previous
      // figure had.
      p.figureBits = 0;
      return Notify(p, kNotifyFigure, 0, 0, title.text, title.length);
    }
    case kVzBeginLanguage:
      if (const int status = CloseFigure(p)) return status;
      return BeginLanguage(p);
    case kVzVersion:
    case kVzHelp:
    case kVzData:
      if (const int status = CloseFigure(p)) return status;
      // Only a data block is dropped, and only when the request supplies its own data text.
      return TextBlockRecord(p, keyword == kVzVersion ? kRecordVersion : keyword == kVzHelp ? kRecordHelp : kRecordData,
                             keyword == kVzData && p.request->dataText != nullptr);
    case kVzUserInterface:
      if (const int status = CloseFigure(p)) return status;
      return UserInterface(p);
    case kVzEmbeddedFile: {
      if (const int status = CloseFigure(p)) return status;
      VzSpan name;
      // Uses ReadString and not StringRecord, so an empty name is accepted here. Name and block
      // are both read before the record begins.
      if (const int status = ReadString(p, &name)) return status;
      SkipAll(p);
      VzSpan block;
      int32_t firstLine = 0;
      if (const int status = ReadVzTextBlock(c, &block, &firstLine)) return status;
      int32_t at = 0;
      if (const int status = BeginRecord(p, kRecordEmbeddedFile, &at)) return status;
      if (const int status = AppendText(p, name.text, name.length)) return status;
      if (const int status = AppendText(p, block.text, block.length)) return status;
      EndRecord(p, at);
      return 0;
    }
    case kVzEndLanguage:
    case kVzEndMenu:
    case kVzEndSubmenu:
    case kVzSeparator: {
      if (const int status = CloseFigure(p)) return status;
      if (keyword == kVzEndMenu) {
        if (p.menuDepth == 0) return kVzEndMenuMismatch;
        // beginMenuSeen stays set, so a menu after endmenu is refused unless another beginmenu
        // opens first.
        p.menuDepth = 0;
      } else if (keyword == kVzEndSubmenu) {
        if (p.submenuDepth == 0) return kVzEndSubmenuMismatch;
        p.submenuDepth = 0;
      }
      int32_t at = 0;
      const int32_t bare = keyword == kVzEndLanguage ? kRecordEndLanguage
                           : keyword == kVzEndMenu   ? kRecordEndMenu
                           : keyword == kVzEndSubmenu ? kRecordEndSubmenu
                                                      : kRecordSeparator;
      if (const int status = BeginRecord(p, bare, &at)) return status;
      EndRecord(p, at);
      return 0;
    }
    case kVzInit: kind = kRecordInit; break;
    case kVzRestore: kind = kRecordRestore; break;
    case kVzBeforeDump: kind = kRecordBeforeDump; break;
    case kVzTerminate: kind = kRecordTerminate; break;
    case kVzInput: kind = kRecordInput; break;
    case kVzOutput: kind = kRecordOutput; break;
    case kVzDocOpen: kind = kRecordDocOpen; break;
    case kVzDocSave: kind = kRecordDocSave; break;
    case kVzImport: kind = kRecordImport; break;
    case kVzExport: kind = kRecordExport; break;
    case kVzMake: kind = kRecordMake; break;
    case kVzPublicHandler: kind = kRecordPublicHandler; break;
    case kVzMenu: kind = kRecordMenu; break;
    case kVzMouseDown: kind = kRecordMouseDown; break;
    case kVzMouseDrag: kind = kRecordMouseDrag; break;
    case kVzMouseDragCont: kind = kRecordMouseDragCont; break;
    case kVzMouseUp: kind = kRecordMouseUp; break;
    case kVzMouseDoubleClick: kind = kRecordMouseDoubleClick; break;
    case kVzMouseOver: kind = kRecordMouseOver; break;
    case kVzMouseOut: kind = kRecordMouseOut; break;
    case kVzMouseScroll: kind = kRecordMouseScroll; break;
    case kVzDragIn: kind = kRecordDragIn; break;
    case kVzDragOut: kind = kRecordDragOut; break;
    case kVzKeyDown: kind = kRecordKeyDown; break;
    case kVzIdle: kind = kRecordIdle; break;
    case kVzResize: kind = kRecordResize; break;
    case kVzDraw: kind = kRecordDraw; break;
    case kVzFigHandler: kind = kRecordFigHandler; break;
    case kVzWatch: kind = kRecordWatch; break;
    default:
      return kVzUnknownKeyword;
  }
  return ReadHandlerStatement(p, kind, word);
}

// Checks the placement and repetition rules first, then writes the record: the id if the kind has
// one, the payload of the kind, and the handler last. The notifications follow once the record has
// ended.
int ReadHandlerStatement(VzParse& p, int32_t kind, const char* word) {
  VzCursor& c = p.cursor;
  // A watch leaves the figure open, so further figure handlers may come after it.
  if (!IsFigureHandlerKind(kind) && kind != kRecordWatch)
    if (const int status = CloseFigure(p)) return status;

  int32_t id = -1;
  if (IsFigureHandlerKind(kind)) {
    if (!p.figureOpen) return kVzDeclarationInvalidHere;
    if (TakesId(kind))
      if (const int status = MouseId(p, &id)) return status;
    // Handlers with an id may repeat; the limits apply to those without one. fighandler must be
    // the sole such handler of its figure, so after a mousedown, bits 0x2, it is refused, and
    // after a fighandler, bits 0x400, the others are.
    if (id == -1) {
      const int32_t bit = kind == kRecordFigHandler ? kFigHandlerBit : FigureBitFor(kind);
      const bool refused = kind == kRecordFigHandler ? p.figureBits != 0 : (p.figureBits & (bit | kFigHandlerBit)) != 0;
      if (refused) return kVzInvalidMultipleDeclaration;
      p.figureBits |= bit;
    }
  }
  const int32_t onceBit = kind == kRecordInput ? kAppInput : kind == kRecordOutput ? kAppOutput
                          : kind == kRecordIdle ? kAppIdle : 0;
  if (onceBit != 0) {
    if (p.appBits & onceBit) return kVzInvalidMultipleDeclaration;
    p.appBits |= onceBit;
  }
  if (kind == kRecordMenu) {
    if (const int status = EnterItemRun(p, kAppMenuRun)) return status;
    if (p.menuDepth == 0) {
      // Loose menus are allowed until the first beginmenu. The flag set below makes a later
      // beginmenu fail in turn.
      if (p.beginMenuSeen) return kVzMenuOutsideBeginMenu;
      p.menuOutsideSeen = true;
    }
  } else if (kind == kRecordImport) {
    if (const int status = EnterItemRun(p, kAppImportRun)) return status;
  } else if (kind == kRecordExport) {
    if (const int status = EnterItemRun(p, kAppExportRun)) return status;
  }

  int32_t at = 0;
  if (const int status = BeginRecord(p, kind, &at)) return status;
  // Written even when no id was given, as -1, so the payload of these kinds keeps one layout.
  if (TakesId(kind))
    if (const int status = AppendWord(p, id)) return status;
  switch (kind) {
    case kRecordDocOpen:
    case kRecordDocSave: {
      VzSpan first;
      if (const int status = ReadString(p, &first)) return status;
      if (const int status = AppendText(p, first.text, first.length)) return status;
      SkipAll(p);
      // The second string is optional. When missing it is stored with length 0, so the handler is
      // always preceded by two text parts.
      VzSpan second{c.text, 0};
      if (c.Peek() == '"' && !c.AtEnd())
        if (const int status = ReadVzString(c, &second)) return status;
      if (const int status = AppendText(p, second.text, second.length)) return status;
      break;
    }
    case kRecordImport:
    case kRecordExport:
    case kRecordMenu:
    case kRecordPublicHandler: {
      if (kind == kRecordImport) {
        // Import records carry two zero words before their text; export, menu and publichandler
        // records start with the text directly.
        const int32_t link[2] = {0, 0};
        if (const int status = AppendWords(p, link, 2)) return status;
      }
      VzSpan text;
      if (const int status = ReadString(p, &text)) return status;
      if (const int status = AppendText(p, text.text, text.length)) return status;
      if (kind != kRecordPublicHandler)
        if (const int status = ReadFlags(p, kind == kRecordMenu ? 'M' : kind == kRecordImport ? 'I' : 'E')) return status;
      break;
    }
    case kRecordKeyDown: {
      SkipAll(p);
      char bytes[4] = {};
      int32_t length = 0;
      if (c.Peek() == '"' && !c.AtEnd()) {
        VzSpan key;
        if (const int status = ReadVzString(c, &key)) return status;
        if (!KeyBytes(key, bytes, &length)) return kVzCharacterExpected;
      } else {
        // A keydown without a quoted key is stored with an empty key and allowed once. Those with
        // a key are not checked for repeats.
        if (p.appBits & kAppAnyKey) return kVzInvalidMultipleDeclaration;
        p.appBits |= kAppAnyKey;
      }
      if (const int status = AppendText(p, bytes, length)) return status;
      break;
    }
    case kRecordWatch:
      if (const int status = Watch(p, at)) return status;
      break;
    default:
      break;
  }
  // ParseHandler appends to the record begun above, so it must run after the payload and before
  // EndRecord.
  if (const int status = ParseHandler(p, at, false)) return status;
  EndRecord(p, at);
  if (id != -1) {
    const double asDouble = id;
    char bytes[8];
    std::memcpy(bytes, &asDouble, sizeof bytes);
    // A nonzero answer ends the statement here, and the handler notification below is not sent.
    if (const int answer = Notify(p, kNotifyHandlerId, 0, 1, bytes, 8)) return answer;
  }
  return Notify(p, kNotifyHandler, id != -1 ? 4 : 3, 0, word, static_cast<int32_t>(std::strlen(word)));
}

}  // namespace oxe
