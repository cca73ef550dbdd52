// The parse of a VZ text: the header and source records, the statements
// in order, the closing steps (source, menu flags, the make check, the
// application's library made visible) and the way out of a failure, which
// takes back everything the parse did or runs a text that is no VZ file
// as a plain script.
#include <algorithm>
#include <cstring>

#include "compiler/compiler.h"
#include "compiler/eval.h"
#include "compiler/library_source.h"
#include "engine/values/charset.h"
#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "figures/subplot_record.h"
#include "framework/figure/figure_painting.h"
#include "framework/framework_hooks.h"
#include "framework/instances/instance_records.h"
#include "framework/instances/make_order.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parse_state.h"
#include "framework/vz/vz_statements.h"

namespace oxe {
namespace {

constexpr int kNotifyVariableName = 132;
constexpr int kNotifyVariableCount = 99;
constexpr int kNotifyVariablesDone = 46;
constexpr int kNotifyScriptStart = 135;
constexpr int kNotifyScriptEnd = 136;
// Two NULs end it: the one written here and the literal's own.
constexpr char kVzSuffixes[] = ".vz\0";
constexpr int32_t kSourceFields = 4;  // block position, block length, block line, text length

// A null name counts as empty, a negative length means the name ends at its NUL, and other lengths
// are taken as given.
int32_t NameLength(const char* name, int32_t length) {
  if (name == nullptr) return 0;
  if (length < 0) return static_cast<int32_t>(std::strlen(name));
  return length;
}

// Writes the instance record's head and fixed words. In a normal parse no instance exists yet, so
// the ID word at header + 2 starts as -1 and EnsureInstance fills it in; the word at header + 3
// stays 0 until EnsureLibrary stores the library's index there.
int WriteHeader(VzParse& p) {
  int32_t at = 0;
  if (const int status = BeginRecord(p, kRecordInstance, &at)) return status;
  int32_t fixed[kInstanceHeaderWords - 2] = {};
  fixed[0] = p.instance;
  // The name is cut to one byte less than its field, so the zero fill of the array always leaves a
  // NUL after it.
  const int32_t n = std::min(NameLength(p.request->name, p.request->nameLength), kInstanceNameBytes - 1);
  if (n > 0) std::memcpy(&fixed[2], p.request->name, static_cast<size_t>(n));
  if (const int status = AppendWords(p, fixed, kInstanceHeaderWords - 2)) return status;
  EndRecord(p, at);
  return 0;
}

// Reads the VZ file named by the request into a source record; the text
// the parse reads is that record's.
int ReadSourceFromFile(VzParse& p, const char** text, int32_t* length, bool* untrusted) {
  FrameworkContext* ctx = p.ctx;
  int32_t at = 0;
  if (const int status = BeginRecord(p, kRecordSource, &at)) return status;
  // Block length -1 means that no block was seen. The text length is a placeholder until the file
  // has been read.
  const int32_t fields[kSourceFields] = {0, -1, 0, 0};
  if (const int status = AppendWords(p, fields, kSourceFields)) return status;
  // One byte is held back for the closing NUL: with 10 words free the text may take 39 bytes,
  // which with the NUL fill those 10 words exactly.
  const int64_t room = int64_t{p.capacity - ctx->recordWords} * 4 - 1;
  if (room <= 0) return kRecordsAreaTooSmall;
  int32_t nameLength = NameLength(p.request->name, p.request->nameLength);
  // The suffix is added by the reader.
  if (nameLength > 3 && std::memcmp(p.request->name + nameLength - 3, ".vz", 3) == 0) nameLength -= 3;
  // The file is read straight into its place behind the four fields, so no second buffer or copy
  // is needed. The record count moves only after the length is known.
  char* buffer = reinterpret_cast<char*>(AppRecordWords(ctx) + ctx->recordWords);
  int read = 0;
  int sandboxed = 0;
  const int status = ReadSource(FrameworkInterp(ctx), p.request->name, nameLength, kVzSuffixes, false,
                                p.request->path, -1, true, buffer, static_cast<int>(std::min<int64_t>(room, INT32_MAX)),
                                &read, nullptr, &sandboxed);
  // A file larger than the room is reported as a lack of record space, the status every other
  // record write gives, so that callers can treat both alike.
  if (status != 0) return status == kDataOverflow ? kRecordsAreaTooSmall : status;
  int32_t n = std::clamp<int32_t>(read, 0, static_cast<int32_t>(room));
  StripCharsetLine(buffer, &n);
  // Writes one to four zero bytes, so that a NUL always follows the text and the last word is
  // filled: 5 bytes get 3 zeros and take 2 words, 8 bytes get 4 zeros and take 3 words. The word
  // count added below, (n + 4) / 4, follows the same rule.
  std::memset(buffer + n, 0, 4 - static_cast<size_t>(n % 4));
  // Skips the two head words (kind and size) to reach the fourth field, the text length.
  AppRecordWords(ctx)[at + 2 + 3] = n;
  ctx->recordWords += (n + 4) / 4;
  EndRecord(p, at);
  // FinishText uses this position to drop the record or to fill in its block fields.
  p.fileSource = at;
  *text = buffer;
  *length = n;
  *untrusted = sandboxed != 0;
  return 0;
}

// The source record of a given text, stored without its charset line.
int AppendSourceRecord(VzParse& p, const char* text, int32_t length) {
  FrameworkContext* ctx = p.ctx;
  int32_t at = 0;
  if (const int status = BeginRecord(p, kRecordSource, &at)) return status;
  const int32_t fieldsAt = ctx->recordWords;
  const int32_t fields[kSourceFields] = {0, -1, 0, 0};
  if (const int status = AppendWords(p, fields, kSourceFields)) return status;
  // Gives the same word count as (length + 4) / 4, NUL included. It is checked for the full
  // length, before the charset line goes, because the whole text is copied first.
  if (1 + int64_t{length} / 4 > p.capacity - ctx->recordWords) return kRecordsAreaTooSmall;
  char* bytes = reinterpret_cast<char*>(AppRecordWords(ctx) + ctx->recordWords);
  std::memmove(bytes, text, static_cast<size_t>(length));
  int32_t n = length;
  StripCharsetLine(bytes, &n);
  int32_t blockAt = p.blockAt;
  int32_t blockLine = p.blockLine;
  if (n < length) {
    // The removed line lay before any block: positions and lines move up.
    int32_t cut = 0;
    while (cut < n && bytes[cut] == text[cut]) ++cut;
    // Only a block behind the removed line moves. If 20 of 100 bytes were removed and the block
    // began at 50, it now begins at 30, one line earlier.
    if (blockAt >= cut) {
      blockAt -= length - n;
      --blockLine;
    }
  }
  std::memset(bytes + n, 0, 4 - static_cast<size_t>(n % 4));
  ctx->recordWords += (n + 4) / 4;
  int32_t* words = AppRecordWords(ctx);
  // Without a block, position and line are stored as 0 and the length stays -1, the same values a
  // record read from a file starts with.
  words[fieldsAt] = p.blockLength < 0 ? 0 : blockAt;
  words[fieldsAt + 1] = p.blockLength;
  words[fieldsAt + 2] = p.blockLength < 0 ? 0 : blockLine;
  words[fieldsAt + 3] = n;
  EndRecord(p, at);
  return 0;
}

// Closes the gap by moving all later records down. Any word position beyond the removed record
// that was kept elsewhere is out of date afterwards.
void RemoveRecord(FrameworkContext* ctx, int32_t at) {
  int32_t* words = AppRecordWords(ctx);
  const int32_t size = words[at + 1];
  std::memmove(words + at, words + at + size, static_cast<size_t>(ctx->recordWords - at - size) * 4);
  ctx->recordWords -= size;
}

// Sends one notification per declared variable, then the count, then the end mark. The first
// non-zero answer from the host stops the sequence and becomes the status of the parse.
int ReportVariables(VzParse& p) {
  int32_t count = 0;
  const int stopped = ForEachAppVariableName(p, [&](const char* name, int32_t length) {
    ++count;
    return Notify(p, kNotifyVariableName, 0, 1, name, length);
  });
  if (stopped != 0) return stopped;
  if (const int answer = Notify(p, kNotifyVariableCount, count, 0, "$vzvar", 6)) return answer;
  return Notify(p, kNotifyVariablesDone, 0, 0, nullptr, 0);
}

// Command lines and the base library see the application's functions.
int PublishLibrary(VzParse& p) {
  InterpContext* ictx = FrameworkInterp(p.ctx);
  // The library name has at most 35 bytes, as AppLibraryName fills a 36-byte buffer with its NUL,
  // so the line needs at most 39. No NUL is added because the length is passed along.
  char text[48];
  std::memcpy(text, "use ", 4);
  std::memcpy(text + 4, p.libraryName, static_cast<size_t>(p.libraryNameLength));
  const int32_t n = 4 + p.libraryNameLength;
  // Library 0 is the base library; the same use line then goes to `_cli`, which is added if it is
  // not there yet.
  if (const int status = RegisterLibrarySource(ictx, 0, text, n, nullptr, 1, false, false)) return status;
  int cli = 0;
  if (const int status = FindOrAddLibrary(ictx, "_cli", -1, true, &cli)) return status;
  return RegisterLibrarySource(ictx, cli, text, n, nullptr, 1, false, false);
}

int FinishText(VzParse& p, const char* text, int32_t length) {
  ParseRequest& r = *p.request;
  // A text without a single statement reaches this point too, so even an empty one yields an
  // instance.
  if (const int status = EnsureInstance(p)) return status;
  AppRecordWords(p.ctx)[p.header + 2] = p.instance;
  // An open menu shows only once the text has run out, which is why the depths are tested here and
  // not while statements are read.
  if (p.menuDepth > 0) return kVzMissingEndMenu;
  if (p.submenuDepth > 0) return kVzMissingEndSubmenu;
  if (r.dataText != nullptr) {
    int32_t at = 0;
    if (const int status = BeginRecord(p, kRecordData, &at)) return status;
    if (const int status = AppendText(p, r.dataText, r.dataLength)) return status;
    EndRecord(p, at);
  }
  if (p.fileSource >= 0) {
    if (!r.keepSource) {
      RemoveRecord(p.ctx, p.fileSource);
    } else if (p.blockLength >= 0) {
      // The fields start after the record's two head words. Their first values stand when no block
      // was seen.
      int32_t* fields = AppRecordWords(p.ctx) + p.fileSource + 2;
      fields[0] = p.blockAt;
      fields[1] = p.blockLength;
      fields[2] = p.blockLine;
    }
  } else if (r.keepSource && r.text != nullptr) {
    if (const int status = AppendSourceRecord(p, text, length)) return status;
  }
  if (const int status = CompileMenuFlags(p)) return status;
  if (const int status = ReportVariables(p)) return status;
  // The steps from here on belong to no line of the text, so a failure in them is reported with
  // line -1.
  r.line = -1;
  p.cursor.line = -1;
  if (const int status = OrderMakeHandlers(p.ctx, p.instance)) return status;
  // Without a compiled function no library was made, and there is nothing to publish.
  if (p.libraryCreated) return PublishLibrary(p);
  return 0;
}

// A text that is no VZ file runs once and becomes a plain-script instance.
// Its instance and records are made first, so that a lack of room is met
// before the script has run (the load repeats after growth).
int RunAsPlainScript(VzParse& p, const char* text, int32_t length, int stackMark, int32_t segment,
                     int32_t offset) {
  FrameworkContext* ctx = p.ctx;
  InterpContext* ictx = FrameworkInterp(ctx);
  // Drops whatever records the failed parse wrote; the header is written anew below, this time
  // with the instance's ID already known.
  ctx->recordWords = p.header;
  if (const int status = EnsureInstance(p)) return status;
  if (const int status = WriteHeader(p)) return status;
  int32_t at = 0;
  if (const int status = BeginRecord(p, kRecordScript, &at)) return status;
  if (const int status = AppendText(p, text, length)) return status;
  EndRecord(p, at);
  // The text may have lain where its record now is: the record's copy runs.
  text = reinterpret_cast<const char*>(AppRecordWords(ctx) + at + 3);

  // A non-zero answer from the host ends the load here, before any of the script has run.
  if (const int answer = Notify(p, kNotifyScriptStart, 0, 0, nullptr, 0)) return answer;
  int status = PrepareScriptRun(ictx, text, length, p.request->sandboxed);
  // kSuspended means there is more to run. The host's cancel poll is asked each time execution
  // comes back suspended, and leaving the loop that way keeps kSuspended as the status, which is
  // handled below as a finished run.
  while (status == kSuspended) {
    status = ExecuteBytecode(ictx, true);
    if (status == kSuspended && ctx->cancelPoll != nullptr && ctx->cancelPoll(ctx->cancelUser)) break;
  }
  // Sent after a failed run as well. A non-zero answer replaces the script's own status.
  if (const int answer = Notify(p, kNotifyScriptEnd, 0, 0, nullptr, 0)) status = answer;
  if (status != 0 && status != kSuspended) {
    RecordErrorLocation(ictx, status, -1);
    UnwindFrames(ictx, stackMark > 0 ? stackMark : -1);
    return status;
  }
  // A halted run counts as done: its frames go.
  UnwindFrames(ictx, stackMark > 0 ? stackMark : -1);
  SetExecPosition(ictx, segment, offset);
  ctx = p.ctx;
  // The record is looked up only now because the script may have created or deleted instances, its
  // own included.
  InstanceRecord* record = FindInstanceRecord(ctx, p.instance);
  if (record == nullptr) return kNonexistentInstance;
  ResetSubplotScale(&record->subplots[0], false);
  // What the mouse last picked belongs to figures before this one.
  ClearObjectRef(&ctx->event);
  record->firstRun = 1;
  return 0;
}

// Everything the parse added goes again.
struct ParseUndo {
  int32_t nextInstanceId;
  int32_t names;
  FunctionTableMark functions;
};

// Safe to call more than once with the same marks: ParseAppText does so when the plain-script
// fallback fails after an earlier call. Afterwards the parse counts as having no instance, so
// EnsureInstance would create a new one.
void TakeBack(VzParse& p, const ParseUndo& undo) {
  FrameworkContext* ctx = p.ctx;
  // The parse's instance and any a plain script made while it ran (its
  // figures): their IDs are given out again.
  for (int32_t id = undo.nextInstanceId; id < ctx->nextInstanceId; ++id)
    if (FindInstanceRecord(ctx, id) != nullptr) DeleteInstanceRecord(ctx, id);
  // Catches the parse's own instance if its ID lies outside the range just walked.
  if (p.created && FindInstanceRecord(ctx, p.instance) != nullptr) DeleteInstanceRecord(ctx, p.instance);
  p.created = false;
  p.instance = -1;
  // The minimum keeps the count from being raised if deleting instances has already brought it
  // below the header.
  ctx->recordWords = std::min(ctx->recordWords, p.header);
  ctx->nextInstanceId = undo.nextInstanceId;
  // Lowering the count is enough to drop the names added since the mark.
  reinterpret_cast<NameTableHeader*>(FrameworkNameTable(ctx))->count = undo.names;
  RestoreFunctionTable(FrameworkInterp(ctx), undo.functions);
}

}  // namespace

// Writes the header, path and source records, then reads statements until the text ends or one
// fails. There are three other ways out besides success: an OXE library text is loaded into the
// base library, a text that fails before it has an instance is run as a plain script, and any
// remaining failure is taken back. The caller's instance stays -1 unless the load succeeds with an
// instance.
int ParseAppText(ParseRequest& r) {
  FrameworkContext* ctx = r.context;
  InterpContext* ictx = FrameworkInterp(ctx);
  *r.instance = -1;
  r.line = 1;
  ForgetFrameworkFailureDetail(ctx);
  const char* text = r.text;
  int32_t length = std::max(r.textLength, 0);
  if (text != nullptr) {
    const int bom = GetByteOrderMarkLength(ictx, reinterpret_cast<const unsigned char*>(text), length);
    text += bom;
    length -= bom;
  }
  if (r.dataText != nullptr) {
    // Here the request's own pointer and length move past the mark, whereas for the main text only
    // the local copies do.
    const int bom = GetByteOrderMarkLength(ictx, reinterpret_cast<const unsigned char*>(r.dataText), r.dataLength);
    r.dataText += bom;
    r.dataLength -= bom;
  }

  // A plain script run by the fallback may load another text: every parse
  // keeps its state on its own.
  VzParse p;
  p.request = &r;
  p.ctx = ctx;
  p.header = ctx->recordWords;
  p.capacity = ctx->areaSize[2] / 4;
  // A text placed above the records (vzload's) bounds them.
  const char* area = reinterpret_cast<const char*>(AppRecordWords(ctx));
  // The capacity then ends at the last whole word before the text: a text at byte 4002 of the area
  // leaves 1000 words, so records written during the parse cannot run into it.
  if (text != nullptr && text >= area + int64_t{p.header} * 4 && text < area + ctx->areaSize[2])
    p.capacity = static_cast<int32_t>((text - area) / 4);
  // Must be taken before the first record, name or function is added, or a failure would leave
  // some of them behind.
  const ParseUndo undo{ctx->nextInstanceId, reinterpret_cast<NameTableHeader*>(FrameworkNameTable(ctx))->count,
                       MarkFunctionTable(ictx)};
  int stackMark = 0;
  // The stack mark and execution position are for the plain-script fallback, which unwinds to the
  // one and restores the other after its run.
  GetStackMark(ictx, &stackMark);
  int32_t segment = 0;
  int32_t offset = 0;
  GetExecPosition(ictx, &segment, &offset);

  bool untrusted = false;
  bool libraryText = false;
  int status = WriteHeader(p);
  if (status == 0 && r.path != nullptr) {
    int32_t at = 0;
    status = BeginRecord(p, kRecordFilePath, &at);
    if (status == 0) status = AppendText(p, r.path, static_cast<int32_t>(std::strlen(r.path)));
    if (status == 0) EndRecord(p, at);
  }
  if (status == 0 && text == nullptr) status = ReadSourceFromFile(p, &text, &length, &untrusted);

  VzCursor& c = p.cursor;
  c.text = text;
  c.length = length;
  while (status == 0) {
    SkipVzSeparators(c, false);
    // Set before and after each statement, so the request shows the line of the current statement
    // while it is read and the line reached once it is done.
    r.line = c.line;
    if (c.AtEnd()) break;
    if (c.Peek() == ';') {
      ++c.pos;
      continue;
    }
    const int32_t start = c.pos;
    const char lead = c.Peek();
    const VzKeyword keyword = ReadVzKeyword(c);
    if (keyword == kVzNone) {
      // A word such as foo that is no keyword gives kVzUnknownKeyword and is named in the message;
      // a character such as ( gives kVzUnexpectedCharacter and names nothing.
      status = IsVzLetter(lead) || lead == '_' ? kVzUnknownKeyword : kVzUnexpectedCharacter;
      VzCursor word = c;
      // The word is read again from its start through a copy, leaving the parse's cursor alone.
      word.pos = start;
      if (status == kVzUnknownKeyword) ReadVzIdentifier(word, &p.failedName);
      break;
    }
    status = ReadStatement(p, keyword, start, &libraryText);
    r.line = c.line;
    if (libraryText) break;
  }

  if (libraryText) {
    // An OXE library: its functions go to the base library, no instance.
    ctx->recordWords = p.header;
    status = LoadLibraryText(ictx, 0, text, length, r.path, 1, ctx->defaultSandbox != 0, true, false);
    if (status == kFunctionNotFound) status = 0;
    if (status != 0) {
      PrintError(ictx, status, true);
      TakeBack(p, undo);
    }
    *r.instance = -1;
    return status;
  }
  if (status == 0) status = FinishText(p, text, length);

  // The fallback is open only until an instance exists: an unknown word at the very start makes
  // the text a script, while the same word after a statement that needed the instance is an error.
  // Memory failures are left out because the load repeats them with more room, and running the
  // script on such a failure would be wrong.
  if (status >= 10000 && !IsFrameworkMemoryStatus(status) && !p.created && text != nullptr) {
    TakeBack(p, undo);
    p.failedName = VzSpan{};
    p.header = ctx->recordWords;
    status = RunAsPlainScript(p, text, length, stackMark, segment, offset);
  }
  // A failed plain script arrives here as well, with failedName already cleared, so no keyword is
  // blamed for it.
  if (status != 0) {
    const int32_t line = p.cursor.line;
    TakeBack(p, undo);
    if (status >= 10000) RecordErrorLocation(ictx, status, line);
    if (p.failedName.length > 0) NameFrameworkFailure(ctx, status, p.failedName.text, p.failedName.length);
    return status;
  }
  InstanceRecord* record = FindInstanceRecord(ctx, p.instance);
  if (untrusted || r.sandboxed) {
    // The variables are marked as changed only if the sandbox state really changes.
    if (!record->sandbox) record->changeFlags |= kChangeVariables;
    record->sandbox = 1;
  }
  ResetHistory(FrameworkVariableStore(ctx), p.instance);
  FindInstanceRecord(ctx, p.instance)->changeFlags |= kChangeRedraw;
  ctx->event.subplot = 0;
  ctx->event.flags = 0;
  ctx->event.alternateAxis = 0;
  *r.instance = p.instance;
  return 0;
}

// --- Shared by the parser's files ----------------------------------------------------

int AppendWords(VzParse& p, const int32_t* words, int32_t count) {
  FrameworkContext* ctx = p.ctx;
  // Comparing with the room left, instead of adding to the count, avoids overflow. Nothing is
  // written when the words do not fit.
  if (count > p.capacity - ctx->recordWords) return kRecordsAreaTooSmall;
  std::memcpy(AppRecordWords(ctx) + ctx->recordWords, words, static_cast<size_t>(count) * 4);
  ctx->recordWords += count;
  return 0;
}

int AppendWord(VzParse& p, int32_t word) { return AppendWords(p, &word, 1); }

int AppendText(VzParse& p, const char* text, int32_t length) {
  FrameworkContext* ctx = p.ctx;
  length = std::max(length, 0);
  // One word for the length, then the bytes with at least one NUL: 5 bytes take 1 + 2 words, and
  // an empty text takes 2 in all.
  const int64_t words = 1 + (int64_t{length} + 4) / 4;
  if (words > p.capacity - ctx->recordWords) return kRecordsAreaTooSmall;
  int32_t* at = AppRecordWords(ctx) + ctx->recordWords;
  at[static_cast<int32_t>(words) - 1] = 0;  // the NUL and the word's padding
  at[0] = length;
  // The text may lie in the records area itself (a source record being
  // replaced), below where it goes.
  if (length > 0) std::memmove(at + 1, text, static_cast<size_t>(length));
  reinterpret_cast<char*>(at + 1)[length] = '\0';
  ctx->recordWords += static_cast<int32_t>(words);
  return 0;
}

// The size covers just the head until EndRecord sets it. A caller that fails in between leaves an
// incomplete record, which goes when the parse is taken back.
int BeginRecord(VzParse& p, int32_t kind, int32_t* at) {
  *at = p.ctx->recordWords;
  const int32_t head[2] = {kind, 2};
  return AppendWords(p, head, 2);
}

// The size counts the two head words too, so adding it to a record's position gives the next
// record.
void EndRecord(VzParse& p, int32_t at) { AppRecordWords(p.ctx)[at + 1] = p.ctx->recordWords - at; }

// Does its work once per parse; later calls return at once. Setting created also closes the
// plain-script fallback in ParseAppText.
int EnsureInstance(VzParse& p) {
  if (p.created) return 0;
  int32_t id = -1;
  if (const int status = CreateInstanceRecord(p.ctx, &id)) return status;
  p.created = true;
  p.instance = id;
  AppRecordWords(p.ctx)[p.header + 2] = id;
  return 0;
}

// The name "my-plot.vz" gives "_VZ_my_plot": the hyphen becomes '_' and the copy stops at the dot.
// A null or empty name gives just "_VZ_".
void AppLibraryName(const char* name, int32_t nameLength, char* buffer, int32_t* length) {
  std::memcpy(buffer, "_VZ_", 4);
  int32_t n = 4;
  const int32_t available = NameLength(name, nameLength);
  for (int32_t k = 0; k < available && n < 4 + kAppLibraryNameBytes && name[k] != '.'; ++k) {
    const char ch = name[k];
    buffer[n++] = IsVzNameChar(ch) ? ch : '_';
  }
  buffer[n] = '\0';
  *length = n;
}

// The instance comes first, so a text that compiles anything has one. The library's index goes
// into the header record, and libraryCreated later tells FinishText to publish the library.
int EnsureLibrary(VzParse& p) {
  if (const int status = EnsureInstance(p)) return status;
  if (p.libraryCreated) return 0;
  AppLibraryName(p.request->name, p.request->nameLength, p.libraryName, &p.libraryNameLength);
  int index = 0;
  if (const int status =
          FindOrAddLibrary(FrameworkInterp(p.ctx), p.libraryName, p.libraryNameLength, true, &index))
    return status;
  p.libraryCreated = true;
  p.library = index;
  AppRecordWords(p.ctx)[p.header + 3] = index;
  return 0;
}

int CompileIntoLibrary(VzParse& p, const char* text, int32_t length, int32_t firstLine) {
  if (const int status = EnsureLibrary(p)) return status;
  InterpContext* ictx = FrameworkInterp(p.ctx);
  // Either source of sandboxing is enough: the context's default or the request's own flag.
  int status = LoadLibraryText(ictx, p.library, text, length, p.request->path, firstLine,
                               p.ctx->defaultSandbox != 0 || p.request->sandboxed, true, false);
  if (status == kFunctionNotFound) status = 0;
  // Memory failures are not printed, since the load may repeat with more room and then succeed.
  if (status != 0 && !IsFrameworkMemoryStatus(status)) PrintError(ictx, status, true);
  return status;
}

int Notify(VzParse& p, int code, int a, int b, const char* text, int32_t length) {
  return CallHostNotify(FrameworkInterp(p.ctx), code, a, b, text, length);
}

}  // namespace oxe
