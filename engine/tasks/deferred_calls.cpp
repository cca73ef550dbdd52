/*
 * Queues work for an interpreter context on behalf of code that does not hold the context.
 * GetDeferredCallSize and PackDeferredCall must get the same functionIndex and n with the stack
 * unchanged in between, since the first sizes the buffer that the second fills. PackDeferredCall
 * also fills a poster, whose function pointers lead back to Post, where both kinds of work enter
 * the context's one queue.
 */
#include "engine/tasks/deferred_calls.h"

#include <cstdint>
#include <cstring>

#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

bool Post(const DeferredCallPoster& poster, DeferredFn callback, void* data) {
  InterpContext* ctx = poster.resolver ? poster.resolver(poster.target)
                                       : static_cast<InterpContext*>(poster.target);
  if (ctx == nullptr) return false;
  ReleaseHeldWork(ctx);
  if (ctx->deferredCount < 0 || ctx->deferredCount >= kDeferredQueueSize) return false;
  // A null callback marks the entry as a packed call; PostDeferredFunction refuses one so that the
  // two kinds cannot be confused.
  ctx->deferredQueue[ctx->deferredCount++] = {callback, data};
  return true;
}

// The function value and its n arguments must all be on the stack.
bool ValidCall(InterpContext* ctx, int functionIndex, int n) {
  // Depths count from the top, so the arguments take n - 1 down to 0 and the function value must
  // lie below them: with n = 2, functionIndex is at least 2 and three values are needed.
  const int values = ctx->typeTop / kEntryWords;
  return n >= 0 && n <= kMaxDeferredArguments && functionIndex >= n && functionIndex < values;
}

}  // namespace

void GetDeferredCallPoster(InterpContext* ctx, DeferredCallPoster* poster) {
  poster->resolver = ctx->resolver;
  poster->postFunction = &PostDeferredFunction;
  poster->postValues = &PostDeferredValues;
  poster->target = ctx->resolver ? ctx->resolverData : ctx;
}

int GetDeferredCallSize(InterpContext* ctx, int functionIndex, int n, int* bytes) {
  if (!ValidCall(ctx, functionIndex, n)) return kBadArg;
  int units = 0;
  int64_t total = 0;
  if (const int status = GetValueCopySize(ctx, functionIndex, &units)) return status;
  total += units;
  for (int depth = n - 1; depth >= 0; --depth) {
    if (const int status = GetValueCopySize(ctx, depth, &units)) return status;
    total += units;
  }
  // A unit is 8 bytes and 32 is four times that: 10 units reserve 320 bytes. The product is tested
  // in 64 bits; 67108863 units still fit an int, one more does not.
  if (32 * total > INT32_MAX) return kObjectTooLarge;
  *bytes = static_cast<int>(32 * total);
  return kOk;
}

int PackDeferredCall(InterpContext* ctx, int functionIndex, int n, DeferredCallPoster* poster,
                     void* buffer) {
  if (!ValidCall(ctx, functionIndex, n)) return kBadArg;
  auto* at = static_cast<unsigned char*>(buffer);
  const double count = n;
  std::memcpy(at, &count, sizeof count);
  at += 8;
  const auto copy = [&](int depth) -> int {
    int units = 0;
    if (const int status = GetValueCopySize(ctx, depth, &units)) return status;
    if (const int status = CopyValueOut(ctx, depth, at)) return status;
    at += 8 * static_cast<int64_t>(units);
    return kOk;
  };
  if (const int status = copy(functionIndex)) return status;
  for (int depth = n - 1; depth >= 0; --depth)
    if (const int status = copy(depth)) return status;
  GetDeferredCallPoster(ctx, poster);
  return kOk;
}

bool PostDeferredFunction(DeferredCallPoster poster, DeferredFn callback, void* data) {
  return callback != nullptr && Post(poster, callback, data);
}

bool PostDeferredValues(DeferredCallPoster poster, void* packedCall) {
  return packedCall != nullptr && Post(poster, nullptr, packedCall);
}

}  // namespace oxe
