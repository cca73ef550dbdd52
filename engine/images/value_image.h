// Saved copies of values. A ValueImage is one value taken off the stacks into
// memory of the caller's own: its entry words, a zero word, then its payload
// byte for byte. It holds no address (list elements, headers and markers are
// all relative), so it survives any move of the memory block; the identifiers
// inside it (field names, class names, marker names) belong to the context
// that wrote it. The framework keeps variables and saved state in this form,
// and the deferred-call queue keeps arguments in it, so the layout is fixed.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

struct ValueImage {
  int32_t flags;
  int32_t size;  // payload units
  int32_t aux;
  int32_t reserved;  // written as 0, ignored when read
  // `size` units of payload follow
};
static_assert(sizeof(ValueImage) == 16);
inline constexpr int kValueImageHeaderUnits = 2;

// Units the image of the value at `depth` takes: its size + 2.
int GetValueCopySize(InterpContext* ctx, int depth, int* units);
// Writes the image of the value at `depth` into `buffer`, which holds
// GetValueCopySize units.
int CopyValueOut(InterpContext* ctx, int depth, void* buffer);
// Pushes the value an image holds; 1 or 3 without room, the stacks being
// unchanged then.
int PushValueCopy(InterpContext* ctx, const void* image);
// Whether the `units` units at `image` begin with the image of one value
// laid out as its kind requires (ValueLayoutIsSound), its payload inside
// them: for images read from outside (a saved store of variables), which
// the pushes above take as they are.
bool ValueImageIsSound(const void* image, int64_t units);

}  // namespace oxe
