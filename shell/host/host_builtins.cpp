/*
 * Supplies builtins for time, file dialogs, URL launching, environment access and feature queries,
 * and assembles them into one function table. Each record with a function carries the address of a
 * HostLibraryState as its cookie; through it tic passes its moment to toc, and the dialog and
 * launch builtins find the host's callbacks. Builtins with arguments read them from the value
 * stack, remove them and then push their result. HostLibraryTable builds the table once around a
 * state of its own, while the two Append functions let a caller fill a table around another state.
 */
#include "shell/host/host_builtins.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/arguments/args.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "shell/host/host_records.h"
#include "shell/launchable_urls.h"
#include "shell/wide_strings.h"

namespace oxe {
namespace {

// Monotonic time does not jump when the system clock is set, so differences stay meaningful. The
// seconds are widened to 64 bits before the multiplication.
int64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// toc without tic counts from here, the start of the process.
const int64_t processStart = MonotonicNanos();

// The cookie is a plain address, so the state has to outlive every table whose records were made
// with it.
HostLibraryState& StateOf(intptr_t cookie) { return *reinterpret_cast<HostLibraryState*>(cookie); }

// A record without a function gets cookie 0, whatever state is passed. The four counts are the
// least and greatest number of inputs, then of outputs.
ExtFunctionRecord Record(const char* name, ExtFn function, HostLibraryState* state, uint8_t minIn, uint8_t maxIn,
                         uint8_t minOut, uint8_t maxOut) {
  const intptr_t cookie = function != nullptr ? reinterpret_cast<intptr_t>(state) : 0;
  return MakeHostRecord(name, function, cookie, minIn, maxIn, minOut, maxOut);
}

// An entry with a name but no function, placed among the callable records.
ExtFunctionRecord Marker(const char* name) { return Record(name, nullptr, nullptr, 0, 0, 0, 0); }

// The file types the open dialog offers for MIME types, first match first.
struct FileType {
  const char* extension;
  const char* mime;
};
// Order matters where a MIME type occurs more than once: BuildFileFilter stops at the first match,
// so text/plain yields txt and image/jpeg yields jpeg.
constexpr FileType kFileTypes[] = {
    {"txt", "text/plain"},          {"text", "text/plain"},
    {"c", "text/plain"},            {"cpp", "text/plain"},
    {"cs", "text/plain"},           {"h", "text/plain"},
    {"p", "text/plain"},            {"f", "text/plain"},
    {"f77", "text/plain"},          {"asm", "text/plain"},
    {"java", "text/plain"},         {"bas", "text/plain"},
    {"html", "text/html"},          {"htm", "text/html"},
    {"xml", "text/xml"},            {"css", "text/css"},
    {"vz", "application/x-vizimath"}, {"ps", "application/postscript"},
    {"eps", "application/postscript"}, {"epsf", "application/postscript"},
    {"pdf", "application/pdf"},     {"class", "application/java"},
    {"js", "application/javascript"}, {"wrl", "model/vrml"},
    {"gif", "image/gif"},           {"tiff", "image/tiff"},
    {"tif", "image/tiff"},          {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},          {"mdl", "application/x-simulink-mdl"},
};

// Title (and the second text) of a dialog builtin, then its arguments removed.
int ReadDialogTexts(InterpContext* ctx, int nargin, std::string* title, std::string* second) {
  // Index 0 is the last argument: with two arguments the title is at 1 and the second text at 0,
  // with one the title is at 0. Both are copied into strings before the values are deleted. On an
  // error status the arguments are left on the stack.
  char* text = nullptr;
  int length = 0;
  if (nargin >= 1) {
    if (const int status = GetByteStringInPlace(ctx, nargin - 1, &text, &length)) return status;
    title->assign(text, static_cast<size_t>(length));
  }
  if (nargin >= 2) {
    if (const int status = GetByteStringInPlace(ctx, 0, &text, &length)) return status;
    second->assign(text, static_cast<size_t>(length));
  }
  if (nargin > 0) DeleteValues(ctx, 0, nargin);
  return kOk;
}

// Save passes the second text to the dialog unchanged; open treats it as MIME lines and turns it
// into a filter. With no dialog installed, or one that answers false, the result is an empty
// string, and clearing path discards whatever the callback may have written.
int RunDialog(InterpContext* ctx, int nargin, intptr_t cookie, bool save) {
  std::string title, second;
  if (const int status = ReadDialogTexts(ctx, nargin, &title, &second)) return status;
  const HostLibraryParts& parts = StateOf(cookie).parts;
  std::string path;
  if (parts.dialog == nullptr || !parts.dialog(save, title, save ? second : BuildFileFilter(second), &path,
                                               parts.dialogData))
    path.clear();
  return PushUtf8String(ctx, static_cast<int>(path.size()), path.c_str());
}

}  // namespace

// Stands in when the host installs no launcher. Standard output is flushed first so that earlier
// output appears before the notice. Answering true makes launchurl report the URL as opened.
bool WriteLaunchNotice(const char* url, void*) {
  std::fflush(stdout);
  std::fprintf(stderr, "launchurl: %s\n", url);
  std::fflush(stderr);
  return true;
}

// For "text/html\nimage/gif" the result is "html/gif|*.html;*.gif|All files|*.*||". Any character
// below 32 ends a line, so CR LF merely adds an empty line that matches nothing. Unknown types are
// skipped, and if none is known the filter is empty.
std::string BuildFileFilter(const std::string& mimeLines) {
  std::string extensions, patterns;
  size_t start = 0;
  // The limit is tested before each line, so the last extension added may carry the list past 100
  // characters.
  while (start < mimeLines.size() && extensions.size() < 100) {
    size_t end = start;
    while (end < mimeLines.size() && static_cast<unsigned char>(mimeLines[end]) >= 32) ++end;
    const std::string line = mimeLines.substr(start, end - start);
    for (const FileType& type : kFileTypes) {
      if (line != type.mime) continue;
      if (!extensions.empty()) {
        extensions += '/';
        patterns += ';';
      }
      extensions += type.extension;
      patterns += std::string("*.") + type.extension;
      break;
    }
    start = end + 1;
  }
  if (extensions.empty()) return std::string();
  return extensions + "|" + patterns + "|All files|*.*||";
}

int HasfeatureBuiltin(InterpContext* ctx, int, int, intptr_t) {
  char* text = nullptr;
  int length = 0;
  if (const int status = GetByteStringInPlace(ctx, 0, &text, &length)) return status;
  // The lookup runs while the argument is still on the stack; an empty name answers false without
  // it.
  const bool found = length > 0 && HasExtensionLibrary(ctx, text);
  DeleteValues(ctx, 0, 1);
  return PushLogicalScalar(ctx, found);
}

int ClockBuiltin(InterpContext* ctx, int, int, intptr_t) {
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, 1, 6, &re, nullptr)) return status;
  // One reading gives every field, the seconds with their fraction.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  re[0] = local.tm_year + 1900;
  re[1] = local.tm_mon + 1;
  re[2] = local.tm_mday;
  re[3] = local.tm_hour;
  re[4] = local.tm_min;
  // 12 seconds and 500000000 nanoseconds give 12.5.
  re[5] = local.tm_sec + 1e-9 * static_cast<double>(now.tv_nsec);
  return kOk;
}

int TicBuiltin(InterpContext*, int, int, intptr_t cookie) {
  StateOf(cookie).ticMoment = MonotonicNanos();
  return kOk;
}

int TocBuiltin(InterpContext* ctx, int, int, intptr_t cookie) {
  // A negative ticMoment means that tic has not run on this state.
  const int64_t since = StateOf(cookie).ticMoment >= 0 ? StateOf(cookie).ticMoment : processStart;
  return PushRealScalar(ctx, 1e-9 * static_cast<double>(MonotonicNanos() - since));
}

int GetfileBuiltin(InterpContext* ctx, int nargin, int, intptr_t cookie) { return RunDialog(ctx, nargin, cookie, false); }
int PutfileBuiltin(InterpContext* ctx, int nargin, int, intptr_t cookie) { return RunDialog(ctx, nargin, cookie, true); }

int LaunchurlBuiltin(InterpContext* ctx, int, int nargout, intptr_t cookie) {
  uint16_t* chars = nullptr;
  int length = 0;
  // Whatever status the string read gives, the caller sees kWrongTypeBuiltin.
  if (GetStringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
  const std::string url = WideToUtf8(Utf16String(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length)));
  DeleteValues(ctx, 0, 1);
  const HostLibraryParts& parts = StateOf(cookie).parts;
  const UrlLauncherFn launch = parts.launch != nullptr ? parts.launch : &WriteLaunchNotice;
  // The URL test comes first, so a refused URL does not reach the launcher and counts as not
  // opened.
  const bool opened = IsLaunchableUrl(url) && launch(url.c_str(), parts.launchData);
  if (nargout > 0) return PushLogicalScalar(ctx, opened);
  // A negative nargout asks for a void value on the stack, whereas 0 leaves nothing there.
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

int GetenvBuiltin(InterpContext* ctx, int, int, intptr_t) {
  char* name = nullptr;
  if (const int status = GetByteStringInPlace(ctx, 0, &name, nullptr)) return status;
  const char* value = std::getenv(name);
  // An unset variable and an empty one both give the empty string.
  const std::string copy = value != nullptr ? value : "";
  DeleteValues(ctx, 0, 1);
  return PushByteString(ctx, static_cast<int>(copy.size()), copy.c_str());
}

// Serves both setenv and unsetenv: the names exist in the table, but a call answers kNotSupported
// and leaves the environment as it is.
int SetenvBuiltin(InterpContext*, int, int, intptr_t) { return kNotSupported; }

// The state's address is stored in the records, so it must stay in place while the table is used.
// The dialogs accept 0 to 2 inputs and give exactly one output.
void AppendClockAndDialogRecords(std::vector<ExtFunctionRecord>* table, HostLibraryState* state) {
  table->push_back(Marker("@OXE"));
  table->push_back(Record("clock", &ClockBuiltin, state, 0, 0, 1, 1));
  table->push_back(Record("tic", &TicBuiltin, state, 0, 0, 0, 0));
  table->push_back(Record("toc", &TocBuiltin, state, 0, 0, 1, 1));
  table->push_back(Marker("@VZdlg"));
  table->push_back(Record("getfile", &GetfileBuiltin, state, 0, 2, 1, 1));
  table->push_back(Record("putfile", &PutfileBuiltin, state, 0, 2, 1, 1));
}

void AppendLaunchAndEnvironmentRecords(std::vector<ExtFunctionRecord>* table, HostLibraryState* state) {
  table->push_back(Marker("@OXE"));
  table->push_back(Marker("@lnchurl"));
  // The 0 to 1 outputs here are why LaunchurlBuiltin looks at nargout; the other builtins of this
  // table have a fixed output count.
  table->push_back(Record("launchurl", &LaunchurlBuiltin, state, 1, 1, 0, 1));
  table->push_back(Marker("@unix"));
  table->push_back(Record("getenv", &GetenvBuiltin, state, 1, 1, 1, 1));
  table->push_back(Record("setenv", &SetenvBuiltin, state, 2, 2, 0, 0));
  table->push_back(Record("unsetenv", &SetenvBuiltin, state, 1, 1, 0, 0));
}

const ExtFunctionRecord* HostLibraryTable() {
  // Static, because the records keep its address; all users of this table therefore share one tic
  // moment and one set of callbacks.
  static HostLibraryState state;
  static const std::vector<ExtFunctionRecord> table = [] {
    std::vector<ExtFunctionRecord> t;
    t.push_back(Marker("@OXE"));
    t.push_back(Record("hasfeature", &HasfeatureBuiltin, &state, 1, 1, 1, 1));
    AppendClockAndDialogRecords(&t, &state);
    AppendLaunchAndEnvironmentRecords(&t, &state);
    // An empty record closes the table, since the returned pointer carries no length.
    t.push_back(ExtFunctionRecord{});
    return t;
  }();
  return table.data();
}

}  // namespace oxe
