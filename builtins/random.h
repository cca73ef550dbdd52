// Pseudo-random numbers: rand (uniform in [0, 1)), randn (normal) and randi
// (uniform integers), each reading or setting its generator's state through
// a string first argument, and single draws for the rest of the program.
//
// A generator is two 32-bit words of the context: c, a linear congruential
// word, and x, an xorshift word; a step advances both and gives (c xor x)
// / 2^32. rand and randi share one generator, randn has its own; both start
// at c = 0, x = 1. A normal number takes two uniform steps (Box-Muller, sine
// branch only), so sequences are exact and repeatable on every platform.
//
// rand('any text') gives the state [c; x]; rand('any text', state) sets it
// from one or two numbers (x then 1 for rand, 2 for randn). The words are
// taken modulo 2^32, so every state the query gives back restores exactly.
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// Advances the generator {c, x} one step; a multiple of 2^-32 in [0, 1).
double NextUniformRandom(uint32_t* generator);
// Selector 'n': one normal number from the randn generator; any other one
// uniform number from the rand generator.
double DrawRandomNumber(InterpContext* ctx, char selector);
// Selector 'r': the rand generator becomes {value, 1}; any other selector the
// randn generator becomes {value, 2}.
void SetRandomSeeds(InterpContext* ctx, char selector, uint32_t value);

// rand 'r' (87) and randn 'n' (88) over n size arguments, or a string and
// an optional state.
int RandBuiltin(InterpContext* ctx, BuiltinCall call);
// randi(imax, sizes... [, class]) and randi([imin imax], sizes... [, class])
// (89).
int RandiBuiltin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
