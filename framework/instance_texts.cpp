#include "framework/instance_texts.h"

#include "base/convert.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/text_args.h"
#include "framework/instance_records.h"
#include "framework/instance_variables.h"
#include "framework/status.h"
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

// One attempt without growth. *engineStatus receives the converter's answer
// (0 when the text was not converted); on any answer but 0 the text is the
// stored one.
int FetchInstanceText(FrameworkContext* ctx, int32_t id, char conversion, double fontSize, const char** text,
                      int32_t* length, char which, int* engineStatus) {
  *engineStatus = 0;
  if (FindInstanceRecord(ctx, id) == nullptr) return kNonexistentInstance;
  InterpContext* ictx = FrameworkInterp(ctx);
  // A plain figure has no records to give a default text: it has none.
  if (const int status = GetInstanceTextVariable(ctx, id, which, false))
    return status == kNonexistentInstance ? kUndefinedElement : status;
  uint8_t* bytes = nullptr;
  int n = 0;
  const int status = ConvertArgToByteString(ictx, 0, true, &bytes, &n);
  if (status != 0) {
    DeleteValues(ictx, 0, 1);
    return status;
  }
  if (n <= 0) {
    DeleteValues(ictx, 0, 1);
    return kUndefinedElement;
  }
  *text = reinterpret_cast<const char*>(bytes);
  *length = n;
  if (conversion != 'n' && which != 't') {
    // The free space above the byte array is the work buffer, so the stored
    // bytes stay intact whatever the converter answers.
    int workSize = 0;
    void* work = nullptr;
    GetFreeDataSpace(ictx, &workSize, &work);
    const char* converted = nullptr;
    int convertedLength = 0;
    *engineStatus = ConvertMarkup(reinterpret_cast<const char*>(bytes), n, static_cast<char*>(work), workSize, 0,
                                  NewlineFor(ctx->lineEndMode), MarkupFormatFor(conversion, which),
                                  DoubleToInt32(fontSize), &converted, &convertedLength, nullptr);
    if (*engineStatus == 0) {
      *text = converted;
      *length = convertedLength;
    }
  }
  // Both the byte array and the work buffer lie in the free space once the
  // array is popped, and stay there until the next operation.
  DeleteValues(ictx, 0, 1);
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
    // The work space was too small: convert again in a grown block, or give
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
