#include "framework/instances/instance_texts.h"

#include "base/convert.h"
#include "engine/arguments/args.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "textio/charsets.h"
#include "typeset/markup/markup_convert.h"

namespace oxe {
namespace {

const MarkupFormat* MarkupFormatFor(char conversion, char which) {
  if (conversion == 'r') return &kMarkupRtfFormat;
  if (conversion == 'h') return &kMarkupHtmlFormat;
  return which == 'h' ? &kMarkupTextFormat : &kMarkupCompactTextFormat;
}

const char* NewlineFor(int32_t lineEndMode) {
  if (lineEndMode == 0) return "\r";
  if (lineEndMode == 2) return "\r\n";
  return "\n";
}

// One attempt without growth. The text goes out as UTF-8, the encoding the
// setters take and the converter reads, written into the free space above
// the stack; a conversion works in the free space after it, so the stored
// bytes stay intact whatever the converter answers. *engineStatus receives
// the converter's answer (0 when the text was not converted); on any answer
// but 0 the text is the stored one.
int FetchInstanceText(FrameworkContext* ctx, int32_t id, char conversion, double fontSize, const char** text,
                      int32_t* length, char which, int* engineStatus) {
  *engineStatus = 0;
  if (FindInstanceRecord(ctx, id) == nullptr) return kNonexistentInstance;
  InterpContext* ictx = FrameworkInterp(ctx);
  // A plain figure has no records to give a default text: it has none.
  if (const int status = GetInstanceTextVariable(ctx, id, which, false))
    return status == kNonexistentInstance ? kUndefinedElement : status;
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ictx, 0, &chars, &n)) {
    DeleteValues(ictx, 0, 1);
    return status;
  }
  int64_t bytes = 0;
  for (int k = 0; k < n; ++k) bytes += EncodeUtf8Char(chars[k], nullptr);
  int freeBytes = 0;
  void* free = nullptr;
  GetFreeDataSpace(ictx, &freeBytes, &free);
  if (bytes + 1 > freeBytes) {
    DeleteValues(ictx, 0, 1);
    return kDataOverflow;
  }
  char* utf8 = static_cast<char*>(free);
  Utf16ToUtf8(chars, n, utf8);
  // Once the string is popped, everything written here lies in the free
  // space, and stays there until the next operation.
  DeleteValues(ictx, 0, 1);
  if (n == 0) return kUndefinedElement;
  *text = utf8;
  *length = static_cast<int32_t>(bytes);
  if (conversion == 'n' || which == 't') return 0;
  const char* converted = nullptr;
  int convertedLength = 0;
  *engineStatus = ConvertMarkup(utf8, static_cast<int>(bytes), utf8 + bytes + 1,
                                freeBytes - static_cast<int>(bytes) - 1, 0, NewlineFor(ctx->lineEndMode),
                                MarkupFormatFor(conversion, which), DoubleToInt32(fontSize), &converted,
                                &convertedLength, nullptr);
  if (*engineStatus == 0) {
    *text = converted;
    *length = convertedLength;
  }
  return 0;
}

}  // namespace

int GetInstanceText(FrameworkContext** holder, int32_t id, char conversion, double fontSize, const char** text,
                    int32_t* length, char which) {
  for (;;) {
    int engineStatus = 0;
    const int status = FetchInstanceText(*holder, id, conversion, fontSize, text, length, which, &engineStatus);
    if (status != 0) {
      if (IsFrameworkMemoryStatus(status) && GrowFrameworkMemory(holder, status)) continue;
      return status;
    }
    if (engineStatus != kMarkupBufferTooSmall) return 0;
    // The free space was too small: convert again in a grown block, or give
    // the stored text when the block cannot grow (fetched anew, since a
    // refused growth may still have re-laid the block).
    if (!GrowFrameworkMemory(holder, kDataOverflow))
      return FetchInstanceText(*holder, id, 'n', fontSize, text, length, which, &engineStatus);
  }
}

int GetInstanceTitle(FrameworkContext* ctx, int32_t id, const char** text, int32_t* length) {
  int engineStatus = 0;
  return FetchInstanceText(ctx, id, 'n', 12, text, length, 't', &engineStatus);
}
int GetInstanceVersion(FrameworkContext** holder, int32_t id, char conversion, double fontSize,
                       const char** text, int32_t* length) {
  return GetInstanceText(holder, id, conversion, fontSize, text, length, 'v');
}
int GetInstanceHelp(FrameworkContext** holder, int32_t id, char conversion, double fontSize, const char** text,
                    int32_t* length) {
  return GetInstanceText(holder, id, conversion, fontSize, text, length, 'h');
}
int SetInstanceTitle(FrameworkContext* ctx, int32_t id, const char* text, int32_t length) {
  return SetInstanceTextVariable(ctx, id, text, length, 't');
}
int SetInstanceVersion(FrameworkContext* ctx, int32_t id, const char* text, int32_t length) {
  return SetInstanceTextVariable(ctx, id, text, length, 'v');
}
int SetInstanceHelp(FrameworkContext* ctx, int32_t id, const char* text, int32_t length) {
  return SetInstanceTextVariable(ctx, id, text, length, 'h');
}

}  // namespace oxe
