/*
 * Adapts the embedded-file builtin and descriptor hooks to the framework's application records.
 * Each entry point takes a cookie that addresses a FigureCallRecord, wraps its context and
 * instance in a FrameworkCall together with a table of record lookups, and forwards the remaining
 * arguments and the returned status unchanged. The reader calls back through that table with an
 * untyped context pointer.
 */
#include "framework/data/embedded_file_records.h"

#include "framework/framework_context.h"
#include "framework/instances/app_records.h"
#include "textio/embedded_files.h"

namespace oxe {
namespace {

FrameworkContext* ContextOf(void* framework) { return static_cast<FrameworkContext*>(framework); }

int FindHeader(void* framework, int32_t instance, int32_t* index) {
  return FindInstanceHeaderRecord(ContextOf(framework), instance, index);
}

int NextOfKind(void* framework, int32_t instance, int32_t* index, int32_t kind) {
  return NextAppRecordOfKind(ContextOf(framework), instance, index, kind);
}

// Pointer and count describe the records as they stand now; neither may be kept across anything
// that can move the block.
const int32_t* Words(void* framework, int32_t* count) {
  FrameworkContext* ctx = ContextOf(framework);
  *count = AppRecordWordsInUse(ctx);
  return AppRecordWords(ctx);
}

// Needs static storage, because each FrameworkCall holds only its address.
constexpr AppRecordServices kServices{&FindHeader, &NextOfKind, &Words};

// The reader's call record for the instance of the figure-call record;
// built afresh at every call, since the block may have moved in between.
FrameworkCall FrameworkCallOf(intptr_t cookie) {
  // The cast is unchecked: a cookie of another kind would be misread here.
  const auto* call = reinterpret_cast<const FigureCallRecord*>(cookie);
  return {&kServices, call->context, call->instance};
}

// The result is the address of the caller's object, so it must be a named local that outlives the
// forwarded call, not a temporary.
intptr_t AsCookie(const FrameworkCall& call) { return reinterpret_cast<intptr_t>(&call); }

}  // namespace

int FrameworkEfopenBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie) {
  const FrameworkCall call = FrameworkCallOf(cookie);
  return EfopenBuiltin(ictx, nargin, nargout, AsCookie(call));
}

int FrameworkEmbeddedWriteHook(InterpContext* ictx, int fd, const char* bytes, int length, intptr_t cookie) {
  const FrameworkCall call = FrameworkCallOf(cookie);
  return EmbeddedFileWriteHook(ictx, fd, bytes, length, AsCookie(call));
}

int FrameworkEmbeddedReadHook(InterpContext* ictx, int fd, char* buffer, int capacity, int* count,
                              intptr_t cookie) {
  const FrameworkCall call = FrameworkCallOf(cookie);
  // The reader fills `buffer` and `count` directly; nothing is copied on the way back.
  return EmbeddedFileReadHook(ictx, fd, buffer, capacity, count, AsCookie(call));
}

int FrameworkEmbeddedCloseHook(InterpContext* ictx, int fd, intptr_t cookie) {
  const FrameworkCall call = FrameworkCallOf(cookie);
  return EmbeddedFileCloseHook(ictx, fd, AsCookie(call));
}

int FrameworkEmbeddedIoControlHook(InterpContext* ictx, int fd, int code, int32_t* value, intptr_t cookie) {
  const FrameworkCall call = FrameworkCallOf(cookie);
  return EmbeddedFileIoControlHook(ictx, fd, code, value, AsCookie(call));
}

}  // namespace oxe
