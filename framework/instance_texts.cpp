#include "framework/instance_texts.h"

#include "engine/stack_ops.h"
#include "engine/text_args.h"
#include "framework/instance_records.h"
#include "framework/instance_variables.h"
#include "framework/status.h"

namespace oxe {

int GetInstanceText(FrameworkContext* ctx, int32_t id, char conversion, double fontSize, const char** text,
                    int32_t* length, char which) {
  (void)conversion;
  (void)fontSize;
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
  // The byte array replaced the string; once popped its bytes stay in the
  // free space until the next operation.
  DeleteValues(ictx, 0, 1);
  if (n <= 0) return kUndefinedElement;
  *text = reinterpret_cast<const char*>(bytes);
  *length = n;
  return 0;
}

int GetInstanceTitle(FrameworkContext* ctx, int32_t id, const char** text, int32_t* length) {
  return GetInstanceText(ctx, id, 'n', 12, text, length, 't');
}
int GetInstanceVersion(FrameworkContext* ctx, int32_t id, char conversion, double fontSize, const char** text,
                       int32_t* length) {
  return GetInstanceText(ctx, id, conversion, fontSize, text, length, 'v');
}
int GetInstanceHelp(FrameworkContext* ctx, int32_t id, char conversion, double fontSize, const char** text,
                    int32_t* length) {
  return GetInstanceText(ctx, id, conversion, fontSize, text, length, 'h');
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
