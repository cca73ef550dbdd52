/*
 * Turns a text argument of running code into a new application instance, and gives the compiler
 * the source of a loaded instance's functions. Both entries take the framework context from their
 * cookie and work on the same record words. Loading copies the text as UTF-8 to the top of the
 * records area, parses it from there, asks the host for a window and then marks the instance for
 * restart. The library entry finds an instance by name and joins the blocks of its source records
 * without changing them, so the instance must have been parsed first.
 */
#include "framework/vz/app_loading_hooks.h"

#include <algorithm>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/vz/vz_parser.h"

namespace oxe {
namespace {

constexpr char kAppLibraryPrefix[] = "_VZ_";
constexpr int kPrefixLength = 4;
// Room kept below a text placed above the records, so that its parse has
// some words to write before asking for more.
constexpr int64_t kLeastRecordRoom = 256;

FrameworkContext* ContextOf(intptr_t cookie) {
  const auto* call = reinterpret_cast<const FigureCallRecord*>(cookie);
  return call != nullptr ? call->context : nullptr;
}

// The argument's text in UTF-8 at the top of the records area, where a
// parse can read it while the compiler uses the interpreter's free space.
int PlaceTextAboveRecords(FrameworkContext* ctx, InterpContext* ictx, const char** text, int* length) {
  uint16_t* chars = nullptr;
  int count = 0;
  if (const int status = GetStringArg(ictx, 0, &chars, &count)) return status;
  int64_t bytes = 0;
  // The size is needed before the copy, because the text is written upwards to the end of the
  // area. Each half of a surrogate pair counts three bytes, so the sum may be too large but not
  // too small.
  for (int k = 0; k < count; ++k) bytes += chars[k] < 0x80 ? 1 : chars[k] < 0x800 ? 2 : 3;
  char* area = reinterpret_cast<char*>(AppRecordWords(ctx));
  // Rounded down to a multiple of four, with a byte left for the end. With an area of 4096 bytes
  // and 10 bytes of text, 4085 becomes 4084: the text fills 4084 to 4093 and its zero byte goes to
  // 4094.
  const int64_t at = (int64_t{ctx->areaSize[2]} - bytes - 1) & ~int64_t{3};
  // recordWords counts words of four bytes, areaSize bytes. Nothing has been written when this
  // refuses, so the records stay as they were.
  if (at < int64_t{ctx->recordWords} * 4 + kLeastRecordRoom) return kRecordsAreaTooSmall;
  char* out = area + at;
  for (int k = 0; k < count; ++k) {
    uint32_t c = chars[k];
    // A surrogate pair is one character of four bytes (its six counted).
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < count && chars[k + 1] >= 0xDC00 && chars[k + 1] < 0xE000) {
      // For D83D DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (chars[k + 1] - 0xDC00);
      ++k;
    }
    // A surrogate without its partner keeps its value and takes the three-byte form below.
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  *out = '\0';
  *text = area + at;
  *length = static_cast<int>(out - (area + at));
  return 0;
}

}  // namespace

int VzloadBuiltin(InterpContext* ictx, int, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = ContextOf(cookie);
  if (ctx == nullptr) return kBadContext;
  if (ctx->createWindow == nullptr) return kVzCreateFigureUnsupported;
  const char* text = nullptr;
  int length = 0;
  if (const int status = PlaceTextAboveRecords(ctx, ictx, &text, &length)) return status;
  int32_t id = -1;
  ParseRequest request;
  request.context = ctx;
  request.instance = &id;
  request.text = text;
  request.textLength = length;
  request.keepSource = true;
  // A sandboxed caller loads a sandboxed instance: it may not make code run
  // outside the sandbox by loading it.
  request.sandboxed = IsWithinSandbox(ictx);
  if (const int status = ParseAppText(request)) return status;
  // The parse may answer 0 and still leave no ID. The argument is deleted first, so that the
  // result takes its place on the stack.
  if (id < 0) {
    DeleteValues(ictx, 0, 1);
    return nargout > 0 ? PushRealScalar(ictx, -1) : 0;
  }
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  record->changeFlags |= kChangeLoading;
  intptr_t window = -1;
  if (!ctx->createWindow(ctx, id, &window, ctx->figureUser)) {
    // Without a window the instance must not stay: its records and its instance record are both
    // taken back before the error is returned.
    RemoveInstanceRecords(ctx, id);
    DeleteInstanceRecord(ctx, id);
    return kVzCannotCreateFigure;
  }
  // Looked up again after each host callback, since a pointer taken before the call may no longer
  // hold.
  record = FindInstanceRecord(ctx, id);
  record->hostWindow = static_cast<int32_t>(window);
  int32_t title = 0;
  TextPart part{};
  if (ctx->notifyFigure != nullptr && FindSectionTextRecord(ctx, id, kRecordTitle, &title) == 0 &&
      ReadTextPart(AppRecordWords(ctx) + title, AppRecordSizeAt(ctx, title), 2, &part))
    ctx->notifyFigure(ctx, id, 't', part.text, nullptr, window, ctx->figureUser);
  record = FindInstanceRecord(ctx, id);
  record->changeFlags = kChangeRestart;
  record->startFailed = 0;
  DeleteValues(ictx, 0, 1);
  if (nargout > 0) return PushRealScalar(ictx, id);
  return 0;
}

int ReadAppLibraryHook(InterpContext* ictx, const char* name, const char* suffix, const char*, char* buffer,
                       int bufferSize, int* length, int* firstLine, int* sandboxed, intptr_t cookie) {
  FrameworkContext* ctx = ContextOf(cookie);
  const char* extension = GetDefaultExtension(ictx, 'l');
  // A name shorter than the prefix differs at its zero byte, so the name after the prefix lies
  // within the string: "_VZ_Demo" looks up "Demo".
  if (ctx == nullptr || suffix == nullptr || extension == nullptr || suffix[0] != extension[0] ||
      std::strncmp(name, kAppLibraryPrefix, kPrefixLength) != 0)
    return kFileNotFound;
  const int32_t instance = FindInstanceByName(ctx, name + kPrefixLength);
  if (instance < 0) return kFileNotFound;
  *length = 0;
  if (firstLine != nullptr) *firstLine = 0;
  if (sandboxed != nullptr) *sandboxed = FindInstanceRecord(ctx, instance)->sandbox;
  int64_t total = 0;
  for (int32_t p = -1; NextAppRecordOfKind(ctx, instance, &p, kRecordSource) == 0;) {
    const int32_t size = AppRecordSizeAt(ctx, p);
    const int32_t* record = AppRecordWords(ctx) + p;
    constexpr int32_t kFixedWords = 6;
    if (size < kFixedWords) continue;
    const int32_t at = record[2];
    const int32_t blockLength = record[3];
    const int32_t textLength = record[5];
    // Every field comes from the stream: the block must lie in the text,
    // and the text in the record.
    if (blockLength < 0 || at < 0 || textLength < 0 || int64_t{at} + blockLength > textLength ||
        int64_t{textLength} + 1 > (int64_t{size} - kFixedWords) * 4)
      continue;
    if (firstLine != nullptr && *firstLine == 0) *firstLine = record[4];
    const char* block = reinterpret_cast<const char*>(record + kFixedWords) + at;
    if (buffer != nullptr) {
      // With a buffer of 100 bytes, 80 of them filled, a block of 50 copies 20. The next block
      // finds 100 - 130 below zero and copies nothing.
      const int64_t n = std::clamp<int64_t>(bufferSize - total, 0, blockLength);
      if (n > 0) std::memcpy(buffer + total, block, static_cast<size_t>(n));
    }
    // The whole block counts even when it was cut or no buffer was given, so *length tells the
    // caller the size it needs.
    total += blockLength;
  }
  *length = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
  return 0;
}

}  // namespace oxe
