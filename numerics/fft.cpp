#include "numerics/fft.h"

#include <cmath>
#include <cstring>

#include "engine/tasks/user_break.h"
#include "base/math_constants.h"

namespace oxe {
namespace {

// While odd factors are combined, the user break is polled after about this
// many multiply-adds, and after each level.
constexpr int64_t kPollWork = int64_t{1} << 20;
// Radix-2 stages up to this width run on one cache-sized block at a time.
constexpr int64_t kCacheBlock = 4096;

bool IsPowerOfTwo(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

int64_t LevelRecords(int64_t n) {
  int64_t records = 2;
  for (int64_t m = n; m >= 3; m /= 3) ++records;
  return records;
}

// One level of the decomposition: every line at this level has `length`
// elements `stride` apart; its result is combined from `factor` decimated
// lines of the next level (factor 1 for the leaves). There are
// `decimations` lines per line of the top level, starting at
// top offset + d * top stride.
struct Level {
  int32_t length;
  int32_t stride;
  int32_t factor;
  int32_t decimations;
  int32_t unused[2];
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

// Output u of `count` lines whose elements lie `step` apart, starting at
// `out` (to) and `in` (from, the first decimated line): X = sum over v of
// Y_v W^(uv mod n), v in order. A short run of lines stays in the cache
// while every v adds its term; a single line adds in registers.
void CombineRun(const double* c, const double* s, int64_t n, int64_t p, int64_t u, int64_t vStep,
                const double* yr, const double* yi, double* xr, double* xi, int64_t count,
                int64_t step, double scale) {
  if (count == 1) {
    double sr = 0.0, si = 0.0;
    for (int64_t v = 0, t = 0; v < p; ++v) {
      const double ar = yr[v * vStep], ai = yi[v * vStep];
      sr += ar * c[t] - ai * s[t];
      si += ar * s[t] + ai * c[t];
      t += u;  // u * v mod n, with u < n
      if (t >= n) t -= n;
    }
    xr[0] = sr * scale;
    xi[0] = si * scale;
    return;
  }
  for (int64_t k = 0; k < count; ++k) xr[k * step] = xi[k * step] = 0.0;
  for (int64_t v = 0, t = 0; v < p; ++v) {
    const double cr = c[t], ci = s[t];
    const double* ar = yr + v * vStep;
    const double* ai = yi + v * vStep;
    for (int64_t k = 0; k < count; ++k) {
      const int64_t e = k * step;
      xr[e] += ar[e] * cr - ai[e] * ci;
      xi[e] += ar[e] * ci + ai[e] * cr;
    }
    t += u;
    if (t >= n) t -= n;
  }
  for (int64_t k = 0; k < count; ++k) {
    xr[k * step] *= scale;
    xi[k * step] *= scale;
  }
}

// Every line of one level from the lines of the next level, which were
// transformed into `from`: X[u] = sum over v of Y_v[u mod m] W^(uv mod n),
// written into `to`. Lines that lie side by side are done together.
bool CombineLevel(const Level& level, int64_t lines, int64_t lineStep, int64_t topStride,
                  Planes from, Planes to, double* c, double* s, bool inverse, InterpContext* ctx) {
  constexpr int64_t kRun = 256;
  const int64_t n = level.length, p = level.factor, m = n / p, stride = level.stride;
  FillRotation(c, s, n, n, inverse);
  const double scale = inverse ? 1.0 / static_cast<double>(p) : 1.0;
  const int64_t decimations = level.decimations;
  int64_t work = 0;
  for (int64_t u = 0; u < n; ++u) {
    const int64_t out = u * stride, in = (u % m) * stride * p;
    const auto run = [&](int64_t base, int64_t count, int64_t step) {
      CombineRun(c, s, n, p, u, stride, from.re + in + base, from.im + in + base, to.re + out + base,
                 to.im + out + base, count, step, scale);
    };
    if (lines == 1) {
      for (int64_t d = 0; d < decimations; d += kRun)
        run(d * topStride, decimations - d < kRun ? decimations - d : kRun, topStride);
    } else {
      for (int64_t d = 0; d < decimations; ++d)
        for (int64_t j = 0; j < lines; j += kRun)
          run(d * topStride + j * lineStep, lines - j < kRun ? lines - j : kRun, lineStep);
    }
    work += p * decimations * lines;
    if (ctx && work >= kPollWork) {
      work = 0;
      if (PollUserBreak(ctx)) return false;
    }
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

// One radix-2 stage of butterfly width w over `count` elements: the pairs
// (q + jw, q + jw + w/2) become (a + W_q b, a - W_q b).
template <bool kUnitStride>
void ButterflyStage(double* re, double* im, int64_t count, int64_t w, int64_t stride,
                    const double* wr, const double* wi) {
  const int64_t half = w / 2;
  const int64_t s = kUnitStride ? 1 : stride;
  for (int64_t j = 0; j < count; j += w) {
    double* ar = re + j * s;
    double* ai = im + j * s;
    double* br = ar + half * s;
    double* bi = ai + half * s;
    for (int64_t q = 0; q < half; ++q) {
      const int64_t e = q * s;
      const double tr = wr[q] * br[e] - wi[q] * bi[e];
      const double ti = wr[q] * bi[e] + wi[q] * br[e];
      br[e] = ar[e] - tr;
      bi[e] = ai[e] - ti;
      ar[e] += tr;
      ai[e] += ti;
    }
  }
}

// Butterflies (a, b) -> (a + t b, a - t b).
inline void Butterfly(double* re, double* im, int64_t a, int64_t b, double tr, double ti) {
  const double xr = tr * re[b] - ti * im[b];
  const double xi = tr * im[b] + ti * re[b];
  re[b] = re[a] - xr;
  im[b] = im[a] - xi;
  re[a] += xr;
  im[a] += xi;
}

// The stages of widths w and 2w in one pass: for each q < w/2 the four
// elements q, q + w/2, q + w, q + 3w/2 of a 2w-block go through the pairs of
// stage w and then those of stage 2w.
void ButterflyStagePair(double* re, double* im, int64_t count, int64_t w, int64_t s,
                        const double* wr, const double* wi, const double* w2r, const double* w2i) {
  const int64_t half = w / 2;
  for (int64_t j = 0; j < count; j += 2 * w) {
    for (int64_t q = 0; q < half; ++q) {
      const int64_t a0 = (j + q) * s, a1 = a0 + half * s, a2 = a0 + w * s, a3 = a2 + half * s;
      Butterfly(re, im, a0, a1, wr[q], wi[q]);
      Butterfly(re, im, a2, a3, wr[q], wi[q]);
      Butterfly(re, im, a0, a2, w2r[q], w2i[q]);
      Butterfly(re, im, a1, a3, w2r[q + half], w2i[q + half]);
    }
  }
}

// The next bit reversal over `top` (the highest bit of the field) of r.
inline int64_t NextReversed(int64_t r, int64_t top) {
  int64_t bit = top;
  while (bit > 0 && (r & bit)) {
    r ^= bit;
    bit >>= 1;
  }
  return r | bit;
}

// dst[d] = scale src[reverse(d)] over log2 n bits, source elements from
// `count` on being 0. The index is split into top, middle and low fields of
// t, m and t bits, reverse(x, y, z) = (rev z, rev y, rev x): for one middle
// value the 2^t x 2^t tile reads 2^t short runs and writes 2^t short runs,
// instead of touching a different page with every element.
void BitReversedCopy(const double* srcRe, const double* srcIm, int64_t count, int64_t srcStride,
                     double* dstRe, double* dstIm, int64_t n, int64_t dstStride, double scale) {
  int bits = 0;
  while ((int64_t{1} << bits) < n) ++bits;
  const auto copy = [&](int64_t to, int64_t from) {
    if (from < count) {
      dstRe[to * dstStride] = srcRe[from * srcStride] * scale;
      dstIm[to * dstStride] = srcIm[from * srcStride] * scale;
    } else {
      dstRe[to * dstStride] = 0.0;
      dstIm[to * dstStride] = 0.0;
    }
  };
  constexpr int t = 6;
  if (bits < 2 * t + 1) {
    for (int64_t d = 0, r = 0; d < n; ++d, r = NextReversed(r, n >> 1)) copy(d, r);
    return;
  }
  const int m = bits - 2 * t;
  constexpr int64_t side = int64_t{1} << t;
  int64_t rev[side];
  for (int64_t x = 0, r = 0; x < side; ++x, r = NextReversed(r, side >> 1)) rev[x] = r;
  const int64_t middle = int64_t{1} << m;
  for (int64_t y = 0, ry = 0; y < middle; ++y, ry = NextReversed(ry, middle >> 1)) {
    for (int64_t x = 0; x < side; ++x) {
      const int64_t to = (x << (m + t)) | (y << t);
      const int64_t from = (ry << t) | rev[x];
      for (int64_t z = 0; z < side; ++z) copy(to | z, (rev[z] << (m + t)) | from);
    }
  }
}

}  // namespace

int64_t FftScratchUnits(int64_t n) {
  return 2 * n + (LevelRecords(n) * static_cast<int64_t>(sizeof(Level)) + 7) / 8;
}

void FftRadix2(const double* srcRe, const double* srcIm, int64_t count, int64_t srcStride,
               double* dstRe, double* dstIm, int64_t n, int64_t dstStride, bool inverse,
               double* twiddles) {
  BitReversedCopy(srcRe, srcIm, count, srcStride, dstRe, dstIm, n, dstStride,
                  inverse ? 1.0 / static_cast<double>(n) : 1.0);
  // The stages up to kCacheBlock run block by block while the block stays in
  // the cache, from tables made once (stage w: w/2 cosines and w/2 sines at
  // w - 2); the longer ones run two at a time over the whole line. Every
  // butterfly is the same either way.
  const int64_t block = n < kCacheBlock ? n : kCacheBlock;
  for (int64_t w = 2; w <= block; w *= 2)
    FillRotation(twiddles + w - 2, twiddles + w - 2 + w / 2, w / 2, w, inverse);
  for (int64_t start = 0; start < n; start += block) {
    for (int64_t w = 2; w <= block; w *= 2) {
      const double* wr = twiddles + w - 2;
      const double* wi = wr + w / 2;
      if (dstStride == 1) ButterflyStage<true>(dstRe + start, dstIm + start, block, w, 1, wr, wi);
      else ButterflyStage<false>(dstRe + start * dstStride, dstIm + start * dstStride, block, w, dstStride, wr, wi);
    }
  }
  // Longer stages: tables of w and 2w entries after the short ones.
  double* wr = twiddles + 2 * block;
  int64_t w = 2 * block;
  for (; 2 * w <= n; w *= 4) {
    double* wi = wr + w / 2;
    double* w2r = wr + w;
    double* w2i = w2r + w;
    FillRotation(wr, wi, w / 2, w, inverse);
    FillRotation(w2r, w2i, w, 2 * w, inverse);
    ButterflyStagePair(dstRe, dstIm, n, w, dstStride, wr, wi, w2r, w2i);
  }
  if (w <= n) {
    double* wi = wr + w / 2;
    FillRotation(wr, wi, w / 2, w, inverse);
    if (dstStride == 1) ButterflyStage<true>(dstRe, dstIm, n, w, 1, wr, wi);
    else ButterflyStage<false>(dstRe, dstIm, n, w, dstStride, wr, wi);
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
  // The levels: odd factors split off until the length is a power of two.
  int depth = 0;
  levels[0] = {static_cast<int32_t>(n), static_cast<int32_t>(stride), 1, 1, {0, 0}};
  while (!IsPowerOfTwo(levels[depth].length) && levels[depth].length > 1) {
    Level& level = levels[depth];
    level.factor = static_cast<int32_t>(ChooseFactor(level.length));
    levels[depth + 1] = {level.length / level.factor, level.stride * level.factor, 1,
                         level.decimations * level.factor, {0, 0}};
    ++depth;
  }
  // Buffer 0 receives the result, buffer 1 is the input; level h writes its
  // lines into buffer h mod 2, reading the next level's from the other one.
  const Planes buffer[2] = {{outRe, outIm}, {inRe, inIm}};
  const Level& leaf = levels[depth];
  const Planes from = buffer[(depth + 1) % 2], to = buffer[depth % 2];
  if (depth % 2 == 1 && leaf.length > 1) {  // odd leaves read buffer 0: give it the input
    for (int64_t j = 0; j < lines; ++j)
      for (int64_t k = 0; k < n; ++k) {
        const int64_t e = j * lineStep + k * stride;
        outRe[e] = inRe[e];
        outIm[e] = inIm[e];
      }
  }
  // The leaves, in the order of their first elements.
  for (int64_t d = 0; d < leaf.decimations; ++d) {
    for (int64_t j = 0; j < lines; ++j) {
      const int64_t e = d * stride + j * lineStep;
      if (leaf.length == 1) {
        if (depth % 2 == 0) {
          to.re[e] = from.re[e];
          to.im[e] = from.im[e];
        }
      } else {
        FftRadix2(from.re + e, from.im + e, leaf.length, leaf.stride, to.re + e, to.im + e, leaf.length,
                  leaf.stride, inverse, cosines);
      }
    }
  }
  for (int h = depth - 1; h >= 0; --h) {
    if (!CombineLevel(levels[h], lines, lineStep, stride, buffer[(h + 1) % 2], buffer[h % 2], cosines,
                      sines, inverse, ctx))
      return FftResult::kInterrupted;
  }
  if (realInput) {
    for (int64_t j = 0; j < lines; ++j)
      UnpackRealPair(outRe, outIm, j * lineStep, j * lineStep + givenStep, n, stride);
  }
  return FftResult::kDone;
}

}  // namespace oxe
