// help and lookfor: documentation read out of library sources and help
// files. Help text is the comment that follows a function's header, or the
// comment of an entry of a help file (a text found like a library source,
// with the help extension). Both texts come from outside: every scan stays
// inside the text it read.
#include <cstring>

#include "base/strings.h"
#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "compiler/debugger_builtins.h"
#include "compiler/library_source.h"
#include "compiler/scanner.h"
#include "compiler/source_lines.h"
#include "compiler/stages.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/tasks/user_break.h"
#include "base/char_class.h"

namespace oxe {
namespace {

constexpr int kTopicBytes = 64;
constexpr int kMarkupFd = 4;
constexpr char kCoreHelp[] = "OXE";
constexpr char kOtherHelp[] = "other";
constexpr int kLineArea = 1024;  // the longest lookfor line written
constexpr int kFound = -1;       // a help search's answer besides 0 and the statuses

struct Span {
  const char* text = nullptr;
  int length = 0;
};


bool StartsWithAt(const char* text, int length, int at, const char* word) {
  const int n = StringLength(word);
  return at >= 0 && length - at >= n && std::memcmp(text + at, word, static_cast<size_t>(n)) == 0;
}

bool SpanIs(const Span& s, const char* text, int length) {
  return s.length == length && std::memcmp(s.text, text, static_cast<size_t>(length)) == 0;
}

bool IsMissing(int status) { return status == kLibraryNotFound || status == kSourceNotFound; }

// --- Reading texts --------------------------------------------------------------------

// Reads a library's source or help file into `buffer`; the error a failed
// reading raised is dropped (the callers decide what a missing text means).
int ReadText(InterpContext* ctx, const char* name, int nameLength, const char* extension, char* buffer,
             int capacity, Span* out) {
  if (capacity <= 0) return kDataOverflow;
  char suffixes[16] = {};
  std::strncpy(suffixes, extension != nullptr ? extension : "", sizeof suffixes - 2);
  const int pending = ctx->pendingError;
  int length = 0;
  const int status = ReadSource(ctx, name, nameLength, suffixes, true, nullptr, -1, false, buffer, capacity,
                                &length, nullptr, nullptr);
  if (status != kOk && ctx->pendingError != pending) SetErrorMessage(ctx, 0, nullptr, 0, false);
  if (status != kOk) return status;
  if (length < 0 || length > capacity) return kDataOverflow;
  *out = Span{buffer, length};
  return kOk;
}

// The type stack's free part: help reads its texts there and pushes
// nothing while it uses them.
void FreeTypeSpace(InterpContext* ctx, char** at, int* capacity) {
  const int64_t bytes = 4 * (int64_t{ctx->typeCapacity} - ctx->typeTop);
  *at = reinterpret_cast<char*>(TypeStack(ctx) + ctx->typeTop);
  *capacity = bytes <= 0 ? 0 : bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes);
}

// Past a function's header line and its continuation lines (those ending
// with "...").
int SkipHeaderLines(const char* text, int length, int at) {
  for (;;) {
    int last = SourceLineEnd(text, length, at);
    while (last > at && IsBlank(text[last - 1])) --last;
    const bool continues = last - at >= 3 && std::memcmp(text + last - 3, "...", 3) == 0;
    at = NextSourceLineStart(text, length, at);
    if (!continues || at >= length) return at;
  }
}

// The first '%', "//" or "/*" from `at` on; -1 when there is none.
int FindCommentStart(const char* text, int length, int at) {
  for (int i = at; i < length; ++i) {
    if (text[i] == '%') return i;
    if (text[i] == '/' && i + 1 < length && (text[i + 1] == '/' || text[i + 1] == '*')) return i;
  }
  return -1;
}

// Where a comment starts right after blanks and line breaks; -1 none.
int CommentRightAfter(const char* text, int length, int at) {
  while (at < length && (IsBlank(text[at]) || IsLineBreak(text[at]))) ++at;
  if (at >= length) return -1;
  return FindCommentStart(text, length, at) == at ? at : -1;
}

// --- Help files --------------------------------------------------------------------------

struct HelpEntry {
  Span qualifier;  // empty when unqualified
  Span name;
  int comment = -1;  // where its help comment starts, -1 none
};

// The next entry from *at: a line (never the first of the file) that does
// not begin with a blank, a tab or "//", outside "/*" ... "*/" blocks that
// open and close at the start of lines.
bool NextHelpFileEntry(const char* text, int length, int* at, HelpEntry* entry) {
  int position = *at == 0 ? NextSourceLineStart(text, length, 0) : *at;
  bool inBlock = false;
  for (; position < length; position = NextSourceLineStart(text, length, position)) {
    if (inBlock) {
      if (StartsWithAt(text, length, position, "*/")) inBlock = false;
      continue;
    }
    if (StartsWithAt(text, length, position, "/*")) {
      inBlock = true;
      continue;
    }
    const char c = text[position];
    if (IsBlank(c) || IsLineBreak(c) || StartsWithAt(text, length, position, "//")) continue;
    int end = position;
    while (end < length && !IsBlank(text[end]) && !IsLineBreak(text[end])) ++end;
    *entry = HelpEntry{};
    entry->name = Span{text + position, end - position};
    // qualifier::name, with a qualifier of name characters.
    for (int i = position; i + 1 < end; ++i) {
      if (text[i] != ':' || text[i + 1] != ':') continue;
      if (i > position && NameRunLength(text, i, position) == i - position) {
        entry->qualifier = Span{text + position, i - position};
        entry->name = Span{text + i + 2, end - i - 2};
      }
      break;
    }
    entry->comment = FindCommentStart(text, length, position);
    *at = NextSourceLineStart(text, length, position);
    return true;
  }
  *at = length;
  return false;
}

// --- Printing a help comment -------------------------------------------------------------

// The first non-empty line picks descriptor 4 when it begins with '=', else
// 1, unless the caller named one; output on it is held until the end.
class CommentPrinter {
 public:
  CommentPrinter(InterpContext* ctx, int namedFd) : ctx_(ctx), fd_(namedFd) {}
  ~CommentPrinter() {
    if (held_) SetFdBuffering(ctx_, fd_, 0);
  }

  void Print(const char* text, int length, int at) {
    if (StartsWithAt(text, length, at, "/*"))
      PrintBlock(text, length, at + 2);
    else
      PrintLines(text, length, at);
  }

 private:
  void Choose(const char* line, int n) {
    if (fd_ < 0) fd_ = n > 0 && line[0] == '=' ? kMarkupFd : kFdOutput;
    SetFdBuffering(ctx_, fd_, 1);
    held_ = true;
  }
  void Line(const char* line, int n) {
    WriteToFd(ctx_, fd_, line, n);
    WriteNewlineToFd(ctx_, fd_);
  }

  static int MarkerLength(const char* text, int length, int at) {
    if (at < length && text[at] == '%') return 1;
    return StartsWithAt(text, length, at, "//") ? 2 : 0;
  }

  // Calls visit(start, end) for the first comment line and every following
  // line that begins with '%' or "//", without the marker.
  template <typename Visit>
  static void ForEachCommentLine(const char* text, int length, int at, Visit visit) {
    for (int line = at; line < length;) {
      const int marker = MarkerLength(text, length, line);
      if (marker == 0) return;
      const int start = line + marker;
      const int end = SourceLineEnd(text, length, start);
      visit(start, end);
      line = NextSourceLineStart(text, length, end);
    }
  }

  void PrintLines(const char* text, int length, int at) {
    bool chosen = false;
    ForEachCommentLine(text, length, at, [&](int start, int end) {
      if (!chosen && end > start) {
        Choose(text + start, end - start);
        chosen = true;
      }
    });
    if (!chosen) Choose("", 0);
    ForEachCommentLine(text, length, at, [&](int start, int end) { Line(text + start, end - start); });
    WriteNewlineToFd(ctx_, fd_);
  }

  void PrintBlock(const char* text, int length, int at) {
    while (at < length && (IsBlank(text[at]) || IsLineBreak(text[at]))) ++at;
    // The block ends at a line that begins with "*/" followed by a line
    // break or the end of the text.
    int end = length;
    for (int line = at; line < length; line = NextSourceLineStart(text, length, line)) {
      if (StartsWithAt(text, length, line, "*/") && (line + 2 >= length || IsLineBreak(text[line + 2]))) {
        end = line;
        break;
      }
    }
    Choose(text + at, SourceLineEnd(text, end, at) - at);
    if (fd_ == kMarkupFd) {
      WriteToFd(ctx_, fd_, text + at, end - at);
      return;
    }
    bool lastEmpty = false;
    for (int line = at; line < end; line = NextSourceLineStart(text, end, line)) {
      const int lineEnd = SourceLineEnd(text, end, line);
      if (lineEnd > line) {
        Line(text + line, lineEnd - line);
        lastEmpty = false;
      } else if (!lastEmpty) {
        Line("", 0);
        lastEmpty = true;
      }
    }
    WriteNewlineToFd(ctx_, fd_);
  }

  InterpContext* ctx_;
  int fd_;
  bool held_ = false;
};

// --- help --------------------------------------------------------------------------------------

struct HelpRequest {
  InterpContext* ctx;
  const char* topic;
  int topicLength;
  int fd;        // -1: chosen by the text
  bool quietly;  // only whether there is help
};

// One help file: kFound (printed unless quietly), 0 not there, or the
// reading's status.
int SearchHelpFile(const HelpRequest& r, const char* file, int fileLength) {
  char* buffer = nullptr;
  int capacity = 0;
  FreeTypeSpace(r.ctx, &buffer, &capacity);
  Span text;
  if (const int status = ReadText(r.ctx, file, fileLength, r.ctx->helpExtension, buffer, capacity, &text))
    return status == kDataOverflow ? kStackOverflow : status;  // the type stack is what was short
  int at = 0;
  HelpEntry entry;
  while (NextHelpFileEntry(text.text, text.length, &at, &entry)) {
    // T::T documents T too.
    const bool same = SpanIs(entry.name, r.topic, r.topicLength) &&
                      (entry.qualifier.length == 0 || SpanIs(entry.qualifier, r.topic, r.topicLength));
    if (!same) continue;
    if (!r.quietly && entry.comment >= 0) CommentPrinter(r.ctx, r.fd).Print(text.text, text.length, entry.comment);
    return kFound;
  }
  return 0;
}

// The library's help file (null: none), then the core file (unless the
// library is the core), then "other". A library file that does not exist
// leads straight to "other".
int SearchHelpFiles(const HelpRequest& r, const char* library, int libraryLength) {
  const bool isCore = library != nullptr && libraryLength == 3 && std::memcmp(library, kCoreHelp, 3) == 0;
  bool skipCore = false;
  if (library != nullptr && !isCore) {
    const int found = SearchHelpFile(r, library, libraryLength);
    if (found == kFound) return kFound;
    if (IsMissing(found))
      skipCore = true;
    else if (found != 0)
      return found;
  }
  if (!skipCore) {
    const int core = SearchHelpFile(r, kCoreHelp, 3);
    if (core == kFound) return kFound;
    if (core != 0 && !IsMissing(core)) return core;
  }
  const int other = SearchHelpFile(r, kOtherHelp, 5);
  return IsMissing(other) ? 0 : other;
}

// A user function: its own comment, or its library's help files.
int HelpOnUserFunction(const HelpRequest& r, int function) {
  char* buffer = nullptr;
  int capacity = 0;
  FreeTypeSpace(r.ctx, &buffer, &capacity);
  int length = 0, first = 1;
  const int pending = r.ctx->pendingError;
  const int status = GetFunctionSourceText(r.ctx, function, buffer, capacity, &length, &first);
  if (status != kOk && r.ctx->pendingError != pending) SetErrorMessage(r.ctx, 0, nullptr, 0, false);
  if (status == kOk && length >= 0 && length <= capacity) {
    if (r.quietly) return kFound;
    const int comment = CommentRightAfter(buffer, length, SkipHeaderLines(buffer, length, 0));
    if (comment >= 0) {
      CommentPrinter(r.ctx, r.fd).Print(buffer, length, comment);
      return kFound;
    }
  } else if (!IsMissing(status) && status != kUndefinedFunOrVar) {
    return status;
  }
  const char* library = nullptr;
  int libraryLength = 0;
  if (GetFunctionLibraryName(r.ctx, function, &library, &libraryLength) != kOk) {
    const int other = SearchHelpFile(r, kOtherHelp, 5);
    return IsMissing(other) ? 0 : other;
  }
  // The name lives in the code area, which reading help does not move.
  char name[kTopicBytes];
  const int n = libraryLength < kTopicBytes - 1 ? libraryLength : kTopicBytes - 1;
  std::memcpy(name, library, static_cast<size_t>(n));
  return SearchHelpFiles(r, name, n);
}

int HelpOnTopic(const HelpRequest& r) {
  InterpContext* ctx = r.ctx;
  int function = FindFunctionEntry(ctx, r.topic, r.topicLength, nullptr, 0, GetCurrentLibrary(ctx), true,
                                   nullptr);
  if (function < 0) {
    // A function file not called yet is found as a call would find it.
    char text[kTopicBytes];
    std::memcpy(text, r.topic, static_cast<size_t>(r.topicLength));
    text[r.topicLength] = '\0';
    int opcode = 0;
    const int pending = ctx->pendingError;
    const int status = ResolveFunctionName(ctx, text, GetCurrentLibrary(ctx), 0, -1, &function, nullptr,
                                           nullptr, &opcode, nullptr);
    if (status != kOk && ctx->pendingError != pending) SetErrorMessage(ctx, 0, nullptr, 0, false);
    if (IsMemoryExhaustion(status)) return status;
    if (status != kOk) function = -1;
  }
  if (function >= 0) return HelpOnUserFunction(r, function);
  // A plain extension record decides; methods and constructors only when
  // nothing else has the name.
  const ExtFunctionRecord* method = nullptr;
  char name[kTopicBytes];
  std::memcpy(name, r.topic, static_cast<size_t>(r.topicLength));
  name[r.topicLength] = '\0';
  for (const ExtFunctionRecord* record = FindExtensionRecord(ctx, name, nullptr, 0, nullptr); record != nullptr;
       record = FindExtensionRecord(ctx, name, record, 0, nullptr)) {
    const char* library = GetRecordLibrary(ctx, record);
    if (record->classWord == 0)
      return SearchHelpFiles(r, library ? library : kCoreHelp, library ? StringLength(library) : 3);
    if (method == nullptr) method = record;
  }
  if (FindBuiltinByName(r.topic, r.topicLength) == nullptr && method != nullptr) {
    const char* library = GetRecordLibrary(ctx, method);
    return SearchHelpFiles(r, library ? library : kCoreHelp, library ? StringLength(library) : 3);
  }
  return SearchHelpFiles(r, kCoreHelp, 3);
}

// The named argument fd, the only one; *positional receives the depth of
// the one positional argument (-1 none). 130 for another named argument,
// 124 for more than one positional.
int ReadHelpArgs(InterpContext* ctx, int nargin, int* fd, int* positional, int* count) {
  int named = 0;
  *positional = -1;
  *count = 0;
  for (int depth = nargin - 1; depth >= 0; --depth) {
    if (depth >= 1 && IsNamedArgMarker(ctx, depth)) {
      ++named;
      --depth;
      continue;
    }
    *positional = depth;
    ++*count;
  }
  const int fdDepth = FindNamedArg(ctx, nargin, ctx->idFd);
  if (named > (fdDepth >= 0 ? 1 : 0)) return kUnknownNamedArg;
  if (fdDepth >= 0) return GetIntScalarArg(ctx, fdDepth, false, fd);
  return kOk;
}

// A topic or text argument as 8-bit text.
int ReadTextArg(InterpContext* ctx, int depth, char* buffer, int* length) {
  if (!IsString(ctx, depth)) return kWrongTypeBuiltin;
  if (!IsByteStringArgLossless(ctx, depth)) return kBadArg;
  return GetByteStringArg(ctx, depth, buffer, kTopicBytes - 1, length);
}

}  // namespace

int HelpBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  int fd = -1, positional = -1, count = 0;
  if (const int status = ReadHelpArgs(ctx, nargin, &fd, &positional, &count)) return status;
  if (const int status = CheckArgCount(count, 0, 1)) return status;
  bool found = true;
  if (count == 0) {
    if (nargout <= 0) {
      const int out = fd >= 0 ? fd : kFdOutput;
      static const char* const kLines[] = {
          "Type \"help fn\" to get help on function fn or \"help 'op'\" to get help on operator op.",
          "Type \"lookfor str\" to get a list of functions whose short description contains \"str\"."};
      for (const char* line : kLines) {
        WriteToFd(ctx, out, line, -1);
        WriteNewlineToFd(ctx, out);
      }
    }
  } else {
    char topic[kTopicBytes];
    int length = 0;
    if (const int status = ReadTextArg(ctx, positional, topic, &length)) return status;
    const HelpRequest request{ctx, topic, length, fd, nargout > 0};
    const int answer = length > 0 ? HelpOnTopic(request) : 0;
    if (answer != 0 && answer != kFound) return answer;
    found = answer == kFound;
    if (!found && nargout <= 0) {
      const int out = fd >= 0 ? fd : kFdOutput;
      WriteToFd(ctx, out, "Sorry, no help about ", -1);
      WriteToFd(ctx, out, topic, length);
      WriteNewlineToFd(ctx, out);
    }
  }
  if (nargout > 0) return ReplaceArgs(ctx, nargin, PushLogicalScalar(ctx, found));
  return EndWithoutResult(ctx, nargin, nargout);
}

// --- lookfor -------------------------------------------------------------------------------------

namespace {

// The search: the free data-stack space holds the names of the libraries
// searched (at its front), the texts read (after them) and the link texts
// already written (its last eighth).
class Lookfor {
 public:
  Lookfor(InterpContext* ctx, const char* needle, int needleLength, int fd)
      : ctx_(ctx), needle_(needle), needleLength_(needleLength), fd_(fd) {
    int bytes = 0;
    void* space = nullptr;
    GetFreeDataSpace(ctx, &bytes, &space);
    char* base = static_cast<char*>(space);
    const int eighth = bytes / 8;
    printed_ = base + bytes - eighth;
    printedRoom_ = eighth;
    searched_ = base;
    searchedRoom_ = eighth;
    texts_ = base + eighth;
    textsRoom_ = bytes - 2 * eighth;
  }

  // A text too long for the room is no reason to list less, and a listing
  // cut short by a growth of the block would be written twice: a first
  // pass writes nothing and only finds out whether every text fits.
  int Measure() {
    measuring_ = true;
    Run();
    measuring_ = false;
    return tooLong_ ? kDataOverflow : kOk;
  }

  void Run() {
    SetFdBuffering(ctx_, fd_, 1);
    if (SearchLibraries() && SearchMarkedLibraries() && SearchHelp(kCoreHelp, 3)) SearchHelp(kOtherHelp, 5);
    SetFdBuffering(ctx_, fd_, 0);
  }

 private:
  // Every library of the function table: its functions' comments, then its
  // help file. False when a user break ends the search.
  bool SearchLibraries() {
    for (int index = 1; index < ctx_->functionCount; ++index) {
      const int32_t* entry = FunctionEntry(ctx_, index);
      if (!IsLibraryEntry(entry)) continue;
      const char* name = nullptr;
      int length = 0;
      if (GetIdentifierText(ctx_, entry[kEntryOwner], &name, &length) != kOk || length <= 0) continue;
      char library[kTopicBytes];
      length = length < kTopicBytes - 1 ? length : kTopicBytes - 1;
      std::memcpy(library, name, static_cast<size_t>(length));
      Remember(library, length);
      Span text;
      if (Read(library, length, ctx_->libraryExtension, &text)) MatchFunctions(text);
      SearchHelp(library, length);
      if (PollUserBreak(ctx_)) return false;
    }
    return true;
  }

  // The libraries that only extension tables mark ('@' or '!' records).
  bool SearchMarkedLibraries() {
    const int tables = ExtensionTableCount(ctx_);
    for (int t = 0; t < tables; ++t) {
      const ExtFunctionRecord* records = ExtensionTableRecords(ctx_, t);
      for (int i = 0; records != nullptr && records[i].name[0] != '\0'; ++i) {
        const char first = records[i].name[0];
        if (first != '@' && first != '!') continue;
        const char* library = records[i].name + 1;
        const int length = static_cast<int>(strnlen(library, kRecordNameBytes - 1));
        if ((length == 3 && std::memcmp(library, kCoreHelp, 3) == 0) || Searched(library, length)) continue;
        Remember(library, length);
        SearchHelp(library, length);
        if (PollUserBreak(ctx_)) return false;
      }
    }
    return true;
  }

  // False when the file cannot be read.
  bool SearchHelp(const char* file, int length) {
    Span text;
    if (!Read(file, length, ctx_->helpExtension, &text)) return false;
    int at = 0;
    HelpEntry entry;
    while (NextHelpFileEntry(text.text, text.length, &at, &entry))
      if (entry.comment >= 0) Match(text, entry.comment, entry.name, entry.qualifier);
    return true;
  }

  bool Read(const char* name, int length, const char* extension, Span* text) {
    const int status = ReadText(ctx_, name, length, extension, texts_, textsRoom_, text);
    if (status == kDataOverflow) tooLong_ = true;
    return status == kOk;
  }

  void MatchFunctions(const Span& text) {
    int position = -1, line = 1;
    for (;;) {
      const char *name = nullptr, *className = nullptr;
      int nameLength = 0, classLength = 0, isPrivate = 0, hidden = 0;
      const int status = ScanFunctionHeader(ctx_, text.text, text.length, &position, &line, &name, &nameLength,
                                            &className, &classLength, &isPrivate, &hidden, false, true);
      if (status != kOk || position < 0 || position >= text.length) return;
      if (isPrivate) continue;
      const int after = SkipHeaderLines(text.text, text.length, position);
      const int comment = CommentRightAfter(text.text, text.length, after);
      if (comment >= 0)
        Match(text, comment, Span{name, nameLength}, Span{className, className ? classLength : 0});
    }
  }

  // The comment's second line is the short description.
  void Match(const Span& text, int comment, const Span& name, const Span& qualifier) {
    const char* t = text.text;
    const int length = text.length;
    int at = comment;
    if (StartsWithAt(t, length, at, "/*")) {
      at += 2;
      while (at < length && IsLineBreak(t[at])) ++at;
    }
    at = NextSourceLineStart(t, length, at);
    if (at < length && t[at] == '%') ++at;
    while (at < length && IsBlank(t[at])) ++at;
    const Span description{t + at, SourceLineEnd(t, length, at) - at};
    if (FindIgnoringCase(name) < 0 && FindIgnoringCase(description) < 0) return;

    char line[kLineArea];
    int pos = 0;
    auto qualified = [&](const Span& n) {
      if (qualifier.length > 0) {
        AppendBytes(line, &pos, qualifier.text, qualifier.length, kLineArea);
        AppendCString(line, &pos, "::", kLineArea);
      }
      AppendBytes(line, &pos, n.text, n.length, kLineArea);
    };
    const int need = description.length + 2 * (name.length + qualifier.length + 2) + 30;
    if (need > kLineArea) return;
    AppendCString(line, &pos, "##[[help:", kLineArea);
    qualified(name.length == 2 && std::memcmp(name.text, "||", 2) == 0 ? Span{"oror", 4} : name);
    AppendCString(line, &pos, "|", kLineArea);
    qualified(name);
    AppendCString(line, &pos, "]]## ", kLineArea);
    const int linkLength = pos;
    if (measuring_ || AlreadyPrinted(line, linkLength)) return;
    AppendBytes(line, &pos, description.text, description.length, kLineArea);
    WriteToFd(ctx_, fd_, line, pos);
    WriteNewlineToFd(ctx_, fd_);
  }

  int FindIgnoringCase(const Span& s) const {
    for (int i = 0; i + needleLength_ <= s.length; ++i)
      if (EqualStrings(s.text + i, needleLength_, needle_, needleLength_, true)) return i;
    return -1;
  }

  // Link texts, each NUL-terminated, one after another; when the room is
  // full they are still written but no longer remembered.
  bool AlreadyPrinted(const char* link, int length) {
    for (int at = 0; at < printedUsed_;) {
      const int n = StringLength(printed_ + at);
      if (n == length && std::memcmp(printed_ + at, link, static_cast<size_t>(n)) == 0) return true;
      at += n + 1;
    }
    if (printedUsed_ + length + 1 <= printedRoom_) {
      std::memcpy(printed_ + printedUsed_, link, static_cast<size_t>(length));
      printed_[printedUsed_ + length] = '\0';
      printedUsed_ += length + 1;
    }
    return false;
  }

  bool Searched(const char* library, int length) const {
    for (int at = 0; at < searchedUsed_;) {
      const int n = StringLength(searched_ + at);
      if (n == length && std::memcmp(searched_ + at, library, static_cast<size_t>(n)) == 0) return true;
      at += n + 1;
    }
    return false;
  }
  void Remember(const char* library, int length) {
    if (searchedUsed_ + length + 1 > searchedRoom_) return;
    std::memcpy(searched_ + searchedUsed_, library, static_cast<size_t>(length));
    searched_[searchedUsed_ + length] = '\0';
    searchedUsed_ += length + 1;
  }

  InterpContext* ctx_;
  const char* needle_;
  int needleLength_;
  int fd_;
  char* printed_ = nullptr;
  int printedRoom_ = 0, printedUsed_ = 0;
  char* searched_ = nullptr;
  int searchedRoom_ = 0, searchedUsed_ = 0;
  char* texts_ = nullptr;
  int textsRoom_ = 0;
  bool measuring_ = false;
  bool tooLong_ = false;
};

}  // namespace

int LookforBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  int fd = kMarkupFd, positional = -1, count = 0;
  if (const int status = ReadHelpArgs(ctx, nargin, &fd, &positional, &count)) return status;
  if (count != 1) return kBadArg;
  char needle[kTopicBytes];
  int length = 0;
  if (const int status = ReadTextArg(ctx, positional, needle, &length)) return status;
  if (const int status = Lookfor(ctx, needle, length, fd).Measure()) return status;
  Lookfor(ctx, needle, length, fd).Run();
  return EndWithoutResult(ctx, nargin, nargout);
}

}  // namespace oxe
