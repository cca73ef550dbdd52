// The md5 and sha1 builtins over strings, integer arrays and descriptors.
#include "engine/arguments/args.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "textio/byte_args.h"
#include "textio/digests.h"
#include "engine/descriptors/fd.h"
#include "engine/tasks/user_break.h"
#include "engine/arguments/builtin_support.h"

namespace oxe {
namespace {

// Feeds everything that can still be read from fd to `update`, through a
// buffer of this function's own: a descriptor's hook may push, so the free
// data stack is no place for it.
template <typename Update>
int HashDescriptor(InterpContext* ctx, int fd, Update update) {
  IoControlFd(ctx, fd, kIocBeforeBinaryRead, 0, nullptr, nullptr);  // a notice; its answer does not matter
  constexpr int kChunk = 1 << 14;
  uint8_t chunk[kChunk];
  for (;;) {
    int count = 0;
    const int status = ReadFromFd(ctx, fd, reinterpret_cast<char*>(chunk), kChunk, false, &count);
    if (status == kEndOfFile) return kOk;
    if (status != kOk) return status;
    // A read that succeeds with nothing also ends the data: no hook can keep
    // the builtin waiting forever.
    if (count <= 0) return kOk;
    update(chunk, count > kChunk ? kChunk : count);
    if (PollUserBreak(ctx)) return kHalted;
  }
}

// Hashes the top value with `engine` (a digest context type with its
// functions) and replaces it by the hexadecimal text. The digest is complete
// before anything is pushed, so no address into the stack outlives a push.
template <typename Context, int HexLength>
int DigestBuiltin(InterpContext* ctx, void (*init)(Context*),
                  void (*update)(Context*, const void*, int64_t), void (*final)(Context*),
                  void (*hex)(const Context*, char*)) {
  Context c;
  init(&c);
  ByteArg arg;
  if (GetByteArg(ctx, 0, &arg) == kOk) {
    ForEachBytePiece(arg, [&](const uint8_t* bytes, int64_t n) { update(&c, bytes, n); });
  } else {
    int32_t fd = 0;
    if (const int status = GetIntScalarArg(ctx, 0, false, &fd))
      return status == kWrongType ? kWrongTypeBuiltin : status;
    if (const int status = HashDescriptor(ctx, fd, [&](const uint8_t* bytes, int n) { update(&c, bytes, n); }))
      return status;
  }
  final(&c);
  char text[HexLength];
  hex(&c, text);
  return ReplaceArgs(ctx, 1, PushByteString(ctx, HexLength, text));
}

}  // namespace

int Md5Builtin(InterpContext* ctx, int, int, intptr_t) {
  return DigestBuiltin<Md5Context, 32>(ctx, &Md5Init, &Md5Update, &Md5Final, &Md5HexDigest);
}

int Sha1Builtin(InterpContext* ctx, int, int, intptr_t) {
  return DigestBuiltin<Sha1Context, 40>(ctx, &Sha1Init, &Sha1Update, &Sha1Final, &Sha1HexDigest);
}

}  // namespace oxe
