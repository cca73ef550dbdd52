// Discrete Fourier transform kernels: a mixed-radix transform of many
// interleaved lines of a strided array (radix 2 where the length allows,
// direct combination of odd factors otherwise), and the radix-2 transform of
// one line. Forward X[k] = sum x[j] e^(-2 pi i jk/N); the inverse uses
// e^(+2 pi i jk/N) and divides by N. Twiddle factors come from a rotation
// recurrence, one table per combined length. Planes are separate arrays of
// doubles (real, imaginary); nothing is allocated.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

enum class FftResult { kDone = 0, kInterrupted = 1, kScratchTooSmall = 2 };

// Doubles of scratch FftMixedRadix needs for lines of length n: two tables of
// n doubles and a stack of floor(log3 n) + 2 level records of 24 bytes.
int64_t FftScratchUnits(int64_t n);

// Transforms `lines` lines of length n: element k of line j lies at
// j * lineStep + k * stride in every plane. The input planes serve as the
// second buffer and are destroyed, unless n is a power of two: then they are
// only read. A null inIm means real input: then lines
// must be even, and lines 2j and 2j + 1 are transformed together as one
// complex line (the odd one as its imaginary part) and separated afterwards.
// With a context, the user break is polled while odd factors are combined
// (never for a power-of-two length): kInterrupted when it is set.
FftResult FftMixedRadix(double* inRe, double* inIm, int64_t n, int64_t stride, int64_t lines,
                        int64_t lineStep, double* outRe, double* outIm, bool inverse,
                        double* scratch, int64_t scratchUnits, InterpContext* ctx);

// One complex line of length n (a power of two) from src to dst (distinct
// arrays), source elements from index `count` on counting as 0. twiddles:
// 2n doubles of scratch.
void FftRadix2(const double* srcRe, const double* srcIm, int64_t count, int64_t srcStride,
               double* dstRe, double* dstIm, int64_t n, int64_t dstStride, bool inverse,
               double* twiddles);

}  // namespace oxe
