#include "framework/data/data_writer.h"

#include <algorithm>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frames.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "framework/figure/figure_builtins.h"
#include "framework/figure/subplot_builtins.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_lexer.h"
#include "textio/dump.h"

namespace oxe {
namespace {

constexpr char kSavedNote[] = "Saved as VZ file (default values are new).";

int Write(InterpContext* ictx, int32_t fd, const char* text, int64_t length) {
  return length > 0 ? WriteToFd(ictx, fd, text, static_cast<int>(length)) : kOk;
}

int WriteLine(InterpContext* ictx, int32_t fd, const char* text) {
  if (const int status = Write(ictx, fd, text, static_cast<int64_t>(std::strlen(text)))) return status;
  return WriteNewlineToFd(ictx, fd);
}

// Passes the rest of a statement the way the parser reads it: text blocks,
// strings and expressions, up to the line end or ';' that ends it.
void SkipStatementRest(VzCursor& c) {
  for (;;) {
    SkipVzSeparators(c, true);
    if (c.AtEnd() || IsVzLineEnd(c.Peek()) || c.Peek() == ';') return;
    const int32_t before = c.pos;
    VzSpan span;
    int32_t line = 0;
    if (c.Peek() == '{' && c.Peek(1) == '@') {
      ReadVzTextBlock(c, &span, &line);
    } else if (c.Peek() == '"') {
      ReadVzString(c, &span);
    } else {
      ReadVzExpression(c, &span);
    }
    // Whatever the text holds, the walk moves on.
    if (c.pos <= before) c.pos = before + 1;
  }
}

// The start of the line end that ends the line before `at` (the text's
// start when there is none).
int32_t PreviousLineEnd(const char* text, int32_t at) {
  int32_t p = at;
  while (p > 0 && !IsVzLineEnd(text[p - 1])) --p;
  if (p == 0) return 0;
  --p;
  if (text[p] == '\n' && p > 0 && text[p - 1] == '\r') --p;
  return p;
}

// The stored source without its data statements, each help text ending
// with the note that the file was saved with new defaults.
int WriteSourceText(InterpContext* ictx, int32_t fd, const char* text, int32_t length) {
  VzCursor c;
  c.text = text;
  c.length = length;
  int32_t written = 0;
  while (!c.AtEnd()) {
    SkipVzSeparators(c, false);
    if (c.AtEnd()) break;
    if (c.Peek() == ';') {
      ++c.pos;
      continue;
    }
    const int32_t start = c.pos;
    const VzKeyword keyword = ReadVzKeyword(c);
    if (keyword != kVzData && keyword != kVzHelp) {
      if (keyword == kVzNone) ++c.pos;
      SkipStatementRest(c);
      continue;
    }
    SkipVzSeparators(c, false);
    VzSpan block;
    int32_t line = 0;
    if (ReadVzTextBlock(c, &block, &line) != 0) continue;
    const int32_t close = c.pos - 2;
    if (keyword == kVzData) {
      const int32_t cut = std::max(PreviousLineEnd(text, start), written);
      if (const int status = Write(ictx, fd, text + written, cut - written)) return status;
      written = c.pos;
      // The section written at the end takes the place of one that ended
      // the text: its line end goes too, so that saving again adds no line.
      VzCursor rest = c;
      while (!rest.AtEnd() && (IsVzBlank(rest.Peek()) || IsVzLineEnd(rest.Peek()))) ++rest.pos;
      if (rest.AtEnd()) written = length;
      continue;
    }
    if (const int status = Write(ictx, fd, text + written, close - written)) return status;
    if (const int status = WriteNewlineToFd(ictx, fd)) return status;
    if (const int status = WriteLine(ictx, fd, kSavedNote)) return status;
    written = close;
  }
  return Write(ictx, fd, text + written, length - written);
}

// The name the "%VZ" line gives: the header's, or, when that was cut to
// its 31 bytes, the file name of the application's path, which the loader
// finds.
void DataFileName(FrameworkContext* ctx, int32_t instance, const char** name, int32_t* length) {
  GetInstanceName(ctx, instance, name, length);
  if (*length < kInstanceNameBytes - 1) return;
  int32_t p = -1;
  if (FindSectionTextRecord(ctx, instance, kRecordFilePath, &p) != 0) return;
  TextPart part{};
  if (!ReadTextPart(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), 2, &part)) return;
  int32_t from = part.length;
  while (from > 0 && part.text[from - 1] != '/' && part.text[from - 1] != '\\') --from;
  if (from < part.length) {
    *name = part.text + from;
    *length = part.length - from;
  }
}

// The value on top as "name = text", popped.
int DumpTop(InterpContext* ictx, int32_t fd, const char* name, int32_t nameLength, int precision) {
  const int status = DumpToFd(ictx, fd, *EntryAtDepth(ictx, 0), PayloadAtDepth(ictx, 0), name, nameLength, precision);
  DeleteValues(ictx, 0, 1);
  return status;
}

int WriteVariables(FrameworkContext* ctx, int32_t instance, int32_t fd, int precision) {
  InterpContext* ictx = FrameworkInterp(ctx);
  int32_t variable = 0;
  for (int32_t index = 0; FindApplicationVariable(FrameworkVariableStore(ctx), instance, index, true, &variable) == 0;
       ++index) {
    // A derived variable not made yet has no value to keep.
    if (!HasStoredValue(FrameworkVariableStore(ctx), instance, 0, variable)) continue;
    const char* name = nullptr;
    if (GetNameById(FrameworkNameTable(ctx), variable, &name) != 0) continue;
    int32_t n = 0;
    while (n < kNameBytes && name[n] != '\0') ++n;
    if (const int status = PushInstanceVariable(ctx, instance, 0, variable)) return status;
    if (const int status = DumpTop(ictx, fd, name, n, precision)) return status;
  }
  return kOk;
}

using GetterFn = int (*)(InterpContext*, int, int, intptr_t);

// A getter's single value as an assignment; its failure is returned.
int WriteGetter(InterpContext* ictx, int32_t fd, GetterFn getter, intptr_t cookie, const char* name, int precision) {
  if (const int status = getter(ictx, 0, 1, cookie)) return status;
  return DumpTop(ictx, fd, name, -1, precision);
}

int WriteLayoutValues(FrameworkContext* ctx, int32_t instance, int32_t fd, int precision) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const intptr_t cookie = reinterpret_cast<intptr_t>(&ctx->figureCall);
  if (const int status = SubplotsBuiltin(ictx, 0, 1, cookie)) return status;
  if (!IsString(ictx, 0)) {
    DeleteValues(ictx, 0, 1);
    return kWrongType;
  }
  if (const int status = DumpTop(ictx, fd, "_plots", -1, precision)) return status;
  if (const int status = SubplotpropsBuiltin(ictx, 0, 2, cookie)) return status;
  if (const int status = DumpTop(ictx, fd, "_plotprops", -1, precision)) {
    DeleteValues(ictx, 0, 1);
    return status;
  }
  if (const int status = DumpTop(ictx, fd, "_plot3d", -1, precision)) return status;
  if (const int status = WriteGetter(ictx, fd, &SubplotsyncBuiltin, cookie, "_plotsync", precision)) return status;
  bool anchored = false, proportional = false;
  if (GetFreeLayoutState(ctx, instance, &anchored, &proportional)) {
    if (const int status = WriteGetter(ictx, fd, &SubplotposBuiltin, cookie, "_plotpos", precision)) return status;
    if (const int status = WriteGetter(ictx, fd, &SubplotspringBuiltin, cookie, "_plotspring", precision))
      return status;
    if (const int status = WriteGetter(ictx, fd, &SubplotsizeBuiltin, cookie, "_plotsize", precision)) return status;
  }
  return WriteGetter(ictx, fd, &SubplotparamBuiltin, cookie, "_plotparam", precision);
}

// The texts only when the instance holds them as strings of its own.
void WriteTextValue(FrameworkContext* ctx, int32_t instance, int32_t fd, char selector, const char* name,
                    int precision) {
  InterpContext* ictx = FrameworkInterp(ctx);
  if (GetInstanceTextVariable(ctx, instance, selector, true) != kOk) return;
  if (!IsString(ictx, 0)) {
    DeleteValues(ictx, 0, 1);
    return;
  }
  DumpTop(ictx, fd, name, -1, precision);
}

// The standard values: failures are not returned; one among the layout
// values skips the rest of them, and each text and the window size are
// written when they are there.
void WriteStandardValues(FrameworkContext* ctx, int32_t instance, int32_t fd, int precision) {
  SetCurrentFigureContext(ctx, instance, 1);
  WriteLayoutValues(ctx, instance, fd, precision);
  WriteTextValue(ctx, instance, fd, 't', "_title", precision);
  WriteTextValue(ctx, instance, fd, 'v', "_version", precision);
  WriteTextValue(ctx, instance, fd, 'h', "_help", precision);
  WriteGetter(FrameworkInterp(ctx), fd, &VzwindowsizeBuiltin, reinterpret_cast<intptr_t>(&ctx->figureCall),
              "_winsize", precision);
  SetCurrentFigureContext(ctx, -1, 0);
}

int WriteDataText(FrameworkContext* ctx, int32_t instance, int32_t fd, bool withSource, int precision) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const char* name = nullptr;
  int32_t nameLength = 0;
  DataFileName(ctx, instance, &name, &nameLength);
  if (nameLength > 0) {
    if (const int status = Write(ictx, fd, "%VZ ", 4)) return status;
    if (const int status = Write(ictx, fd, name, nameLength)) return status;
    if (const int status = WriteNewlineToFd(ictx, fd)) return status;
    if (const int status = WriteNewlineToFd(ictx, fd)) return status;
  }
  if (!withSource && ctx->charsetName != nullptr && ctx->charsetName[0] != '\0') {
    if (const int status = Write(ictx, fd, "// charset=", 11)) return status;
    if (const int status = WriteLine(ictx, fd, ctx->charsetName)) return status;
  }
  if (const int status = WriteVariables(ctx, instance, fd, precision)) return status;
  WriteStandardValues(ctx, instance, fd, precision);
  return kOk;
}

// The "output" handler writes the data itself. A run repeated after growth
// writes its text once: what the failed attempt wrote is taken back by
// moving the descriptor back to where it began, when the descriptor can.
int RunOutputHandler(FrameworkContext** holder, int32_t instance, int32_t handler, int32_t fd) {
  for (;;) {
    InterpContext* ictx = FrameworkInterp(*holder);
    int begin = 0;
    const bool canTakeBack = IoControlFd(ictx, fd, kIocTell, 0, &begin, nullptr) == kOk;
    HandlerRun run;
    run.instance = instance;
    run.handler = handler;
    run.eventKind = kRecordOutput;
    run.descriptor = fd;
    run.name = "output";
    run.retry = false;
    const int status = RunHandler(holder, run);
    if (!canTakeBack || !IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) return status;
    IoControlFd(FrameworkInterp(*holder), fd, kIocSeekStart, begin, nullptr, nullptr);
  }
}

}  // namespace

int SaveAppWithData(FrameworkContext** holder, int32_t instance, int32_t fd, bool withSource, int precision) {
  FrameworkContext* ctx = *holder;
  int32_t header = 0;
  if (FindInstanceHeaderRecord(ctx, instance, &header) != 0) return kNonexistentInstance;
  InterpContext* ictx = FrameworkInterp(ctx);
  int status = kOk;
  if (withSource) {
    int32_t p = -1;
    TextPart source{};
    if (NextAppRecordOfKind(ctx, instance, &p, kRecordSource) != 0 ||
        !ReadTextPart(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), 5, &source))
      return kSourceNotAvailable;
    if (ctx->charsetName != nullptr && ctx->charsetName[0] != '\0') {
      status = Write(ictx, fd, "// charset=", 11);
      if (status == kOk) status = WriteLine(ictx, fd, ctx->charsetName);
    }
    if (status == kOk) status = WriteSourceText(ictx, fd, source.text, source.length);
    if (status == kOk) status = WriteNewlineToFd(ictx, fd);
    if (status == kOk) status = WriteLine(ictx, fd, "data");
    if (status == kOk) status = WriteLine(ictx, fd, "{@");
    if (status != kOk) return status;
  }
  SetFdBuffering(ictx, fd, 1);
  int32_t output = -1;
  if (NextAppRecordOfKind(ctx, instance, &output, kRecordOutput) == 0)
    status = RunOutputHandler(holder, instance, output + 2 - header, fd);
  else
    status = WriteDataText(ctx, instance, fd, withSource, precision);
  ctx = *holder;
  ictx = FrameworkInterp(ctx);
  if (status == kOk && withSource) {
    status = WriteNewlineToFd(ictx, fd);
    if (status == kOk) status = WriteLine(ictx, fd, "@}");
  }
  UnwindFrames(ictx, 0);
  SetFdBuffering(ictx, fd, 0);
  return status;
}

}  // namespace oxe
