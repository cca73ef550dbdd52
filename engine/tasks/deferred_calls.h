// Posting deferred calls. Code that runs outside the interpreter's control
// (host callbacks, timers, extension modules) must not run language code
// directly; it posts a native callback or a packed language call into the
// context's queue, and the virtual machine runs the first entry between two
// instructions. A poster carries all the outside code needs to post without
// holding the context itself.
#pragma once

#include "engine/context.h"

namespace oxe {

struct DeferredCallPoster;
using PostFunctionFn = bool (*)(DeferredCallPoster poster, DeferredFn callback, void* data);
using PostValuesFn = bool (*)(DeferredCallPoster poster, void* packedCall);

// Four pointer-sized words, in this order: handed to hosts by value.
struct DeferredCallPoster {
  ContextResolverFn resolver;  // null: `target` is the context itself
  PostFunctionFn postFunction;
  PostValuesFn postValues;
  void* target;                // the resolver's data, or the context
};
static_assert(sizeof(DeferredCallPoster) == 4 * sizeof(void*));

void GetDeferredCallPoster(InterpContext* ctx, DeferredCallPoster* poster);

// A packed call is one 8-byte unit holding the argument count n as a double,
// then the value images of the function value and of its n arguments, first
// argument first. The buffer belongs to the poster until the call has run.
//
// Bytes to reserve for the packed call of the value at stack position
// `functionIndex` and the n top values (a generous figure: four times the
// images' size, which always covers the count unit).
int GetDeferredCallSize(InterpContext* ctx, int functionIndex, int n, int* bytes);
// Fills the poster and writes the packed call into `buffer`; the values stay
// on the stack.
int PackDeferredCall(InterpContext* ctx, int functionIndex, int n, DeferredCallPoster* poster,
                     void* buffer);

// Queue a callback, called as callback(ctx, data), or a packed call; false
// when the queue is full (the caller keeps its data).
bool PostDeferredFunction(DeferredCallPoster poster, DeferredFn callback, void* data);
bool PostDeferredValues(DeferredCallPoster poster, void* packedCall);

// The most arguments a packed call may carry; the runner refuses more.
inline constexpr int kMaxDeferredArguments = 256;

}  // namespace oxe
