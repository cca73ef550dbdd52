#include "numerics/fft.h"

#include <cmath>
#include <cstring>

#include "engine/user_break.h"

namespace oxe {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// While a long odd factor is combined, the user break is polled every so
// many outputs as well as after each line.
constexpr int64_t kPollInterval = 1024;

bool IsPowerOfTwo(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

int64_t LevelRecords(int64_t n) {
  int64_t records = 2;
  for (int64_t m = n; m >= 3; m /= 3) ++records;
  return records;
}

// One level of the decomposition: the lines still to transform at this
// length, the first of them starting at `offset`.
struct Level {
  int32_t offset;
  int32_t length;
  int32_t lines;
  int32_t stride;
  int32_t step;
  int32_t done;
};
static_assert(sizeof(Level) == 24);

// 3 when it divides n; else the first of 5, 7, 11, 13, ... that divides it
// while its square stays below n; else n without its factors 2.
int64_t ChooseFactor(int64_t n) {
  if (n % 3 == 0) return 3;
  int64_t p = 5;
  int step = 2;
  for (; p * p < n; p += step, step = 6 - step)
    if (n % p == 0) return p;
  while (n % 2 == 0) n /= 2;
  return n;
}

struct Planes {
  double* re;
  double* im;
};

// cos and sin of 2 pi u / n (sign -1 forward) for u < count, by rotation.
void FillRotation(double* c, double* s, int64_t count, int64_t n, bool inverse) {
  const double cw = std::cos(kTwoPi / static_cast<double>(n));
  const double sw = inverse ? std::sin(kTwoPi / static_cast<double>(n))
                            : std::sin(-kTwoPi / static_cast<double>(n));
  c[0] = 1.0;
  s[0] = 0.0;
  for (int64_t u = 1; u < count; ++u) {
    c[u] = cw * c[u - 1] - sw * s[u - 1];
    s[u] = sw * c[u - 1] + cw * s[u - 1];
  }
}

// The parent's current line from its p child lines (decimated
// subsequences, already transformed in `from`) into `to`.
bool CombineLine(const Level& parent, int64_t p, Planes from, Planes to, double* c, double* s,
                 bool inverse, InterpContext* ctx) {
  const int64_t n = parent.length, m = n / p, stride = parent.stride;
  FillRotation(c, s, n, n, inverse);
  const double scale = inverse ? 1.0 / static_cast<double>(p) : 1.0;
  for (int64_t u = 0; u < n; ++u) {
    const int64_t base = parent.offset + (u % m) * stride * p;
    double xr = 0.0, xi = 0.0;
    int64_t t = 0;
    for (int64_t v = 0; v < p; ++v) {
      const int64_t e = base + v * stride;
      const double yr = from.re[e], yi = from.im[e];
      xr += yr * c[t] - yi * s[t];
      xi += yr * s[t] + yi * c[t];
      t += u;
      if (t >= n) t %= n;
    }
    const int64_t e = parent.offset + u * stride;
    to.re[e] = xr * scale;
    to.im[e] = xi * scale;
    if (ctx && p >= 64 && u % kPollInterval == kPollInterval - 1 && PollUserBreak(ctx)) return false;
  }
  return !(ctx && PollUserBreak(ctx));
}

// Separates the transforms of two real lines transformed as one complex
// line Z = X + iY (in the even line's place) into X (even) and Y (odd).
void UnpackRealPair(double* re, double* im, int64_t even, int64_t odd, int64_t n,
                    int64_t stride) {
  const double z0r = re[even], z0i = im[even];
  re[even] = z0r;
  im[even] = 0.0;
  re[odd] = z0i;
  im[odd] = 0.0;
  for (int64_t k = 1; k <= n / 2; ++k) {
    const int64_t ek = even + k * stride, en = even + (n - k) * stride;
    const double a = (re[ek] + re[en]) / 2, b = (im[ek] + im[en]) / 2;
    const double c = (re[ek] - re[en]) / 2, e = (im[ek] - im[en]) / 2;
    re[ek] = a;
    im[ek] = e;
    re[en] = a;
    im[en] = -e;
    re[odd + k * stride] = b;
    im[odd + k * stride] = -c;
    re[odd + (n - k) * stride] = b;
    im[odd + (n - k) * stride] = c;
  }
}

}  // namespace

int64_t FftScratchUnits(int64_t n) {
  return 2 * n + (LevelRecords(n) * static_cast<int64_t>(sizeof(Level)) + 7) / 8;
}

void FftRadix2(const double* srcRe, const double* srcIm, int64_t count, int64_t srcStride,
               double* dstRe, double* dstIm, int64_t n, int64_t dstStride, bool inverse,
               double* twiddles) {
  const double scale = inverse ? 1.0 / static_cast<double>(n) : 1.0;
  // Bit-reversed copy: j runs through the bit reversals of d = 0, 1, ...
  for (int64_t d = 0, j = 0; d < n; ++d) {
    const int64_t to = d * dstStride;
    if (j < count) {
      dstRe[to] = srcRe[j * srcStride] * scale;
      dstIm[to] = srcIm[j * srcStride] * scale;
    } else {
      dstRe[to] = 0.0;
      dstIm[to] = 0.0;
    }
    int64_t bit = n >> 1;
    while (bit > 0 && (j & bit)) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }
  double* wr = twiddles;
  double* wi = twiddles + n / 2;
  for (int64_t w = 2; w <= n; w *= 2) {
    const int64_t half = w / 2;
    FillRotation(wr, wi, half, w, inverse);
    for (int64_t j = 0; j < n; j += w) {
      double* ar = dstRe + j * dstStride;
      double* ai = dstIm + j * dstStride;
      double* br = ar + half * dstStride;
      double* bi = ai + half * dstStride;
      for (int64_t q = 0; q < half; ++q) {
        const int64_t e = q * dstStride;
        const double tr = wr[q] * br[e] - wi[q] * bi[e];
        const double ti = wr[q] * bi[e] + wi[q] * br[e];
        br[e] = ar[e] - tr;
        bi[e] = ai[e] - ti;
        ar[e] += tr;
        ai[e] += ti;
      }
    }
  }
}

FftResult FftMixedRadix(double* inRe, double* inIm, int64_t n, int64_t stride, int64_t lines,
                        int64_t lineStep, double* outRe, double* outIm, bool inverse,
                        double* scratch, int64_t scratchUnits, InterpContext* ctx) {
  const bool realInput = inIm == nullptr;
  const int64_t givenStep = lineStep;
  if (realInput) {
    inIm = inRe + lineStep;
    lineStep *= 2;
    lines /= 2;
  }
  if (scratchUnits < FftScratchUnits(n)) return FftResult::kScratchTooSmall;
  double* cosines = scratch;
  double* sines = scratch + n;
  auto* levels = reinterpret_cast<Level*>(scratch + 2 * n);
  // Buffer 0 receives the result, buffer 1 is the input; level h writes its
  // lines into buffer h mod 2, reading its children's from the other one.
  const Planes buffer[2] = {{outRe, outIm}, {inRe, inIm}};
  bool inputCopied = false;
  levels[0] = {0, static_cast<int32_t>(n), static_cast<int32_t>(lines), static_cast<int32_t>(stride),
               static_cast<int32_t>(lineStep), 0};
  int h = 0;
  for (;;) {
    Level& level = levels[h];
    if (level.done < level.lines) {
      const Planes from = buffer[(h + 1) % 2], to = buffer[h % 2];
      if (level.length == 1) {
        if (h % 2 == 0) {
          for (int64_t j = level.done; j < level.lines; ++j) {
            const int64_t e = level.offset + (j - level.done) * int64_t{level.step};
            to.re[e] = from.re[e];
            to.im[e] = from.im[e];
          }
        }
        level.offset += (level.lines - level.done) * level.step;
        level.done = level.lines;
      } else if (IsPowerOfTwo(level.length)) {
        if (h % 2 == 1 && !inputCopied) {  // odd levels read buffer 0: give it the input
          for (int64_t j = 0; j < lines; ++j)
            for (int64_t k = 0; k < n; ++k) {
              const int64_t e = j * lineStep + k * stride;
              outRe[e] = inRe[e];
              outIm[e] = inIm[e];
            }
          inputCopied = true;
        }
        for (; level.done < level.lines; ++level.done, level.offset += level.step)
          FftRadix2(from.re + level.offset, from.im + level.offset, level.length, level.stride,
                    to.re + level.offset, to.im + level.offset, level.length, level.stride, inverse,
                    cosines);
      } else {
        const int64_t p = ChooseFactor(level.length);
        levels[h + 1] = {level.offset, static_cast<int32_t>(level.length / p), static_cast<int32_t>(p),
                         static_cast<int32_t>(level.stride * p), level.stride, 0};
        ++h;
      }
      continue;
    }
    if (h == 0) break;
    Level& parent = levels[h - 1];
    const int64_t p = parent.length / level.length;
    if (!CombineLine(parent, p, buffer[h % 2], buffer[(h - 1) % 2], cosines, sines, inverse, ctx))
      return FftResult::kInterrupted;
    ++parent.done;
    parent.offset += parent.step;
    --h;
  }
  if (realInput) {
    for (int64_t j = 0; j < lines; ++j)
      UnpackRealPair(outRe, outIm, j * lineStep, j * lineStep + givenStep, n, stride);
  }
  return FftResult::kDone;
}

}  // namespace oxe
