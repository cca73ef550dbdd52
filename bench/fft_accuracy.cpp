// Compares fft of the benchmark signal x(j) = sin(0.001 j) + i cos(0.0007 j)
// with a reference transform read from a file of raw doubles (real parts,
// then imaginary parts), as bench/octave_numerics.sh writes it from GNU
// Octave. Prints the largest error relative to the largest magnitude.
// Usage: fft_accuracy N FILE
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_engine.h"
#include "engine/arguments/args.h"
#include "engine/values/push.h"
#include "numerics/numerics.h"

int main(int argc, char** argv) {
  using namespace oxe;
  if (argc != 3) {
    std::fprintf(stderr, "usage: fft_accuracy N FILE\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  std::vector<double> want(2 * static_cast<size_t>(n));
  FILE* f = std::fopen(argv[2], "rb");
  if (!f || std::fread(want.data(), sizeof(double), want.size(), f) != want.size()) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  std::fclose(f);
  bench::Engine engine(8 * int64_t{n} + 4096);
  InterpContext* ctx = engine.ctx();
  double *re = nullptr, *im = nullptr;
  if (PushMatrix(ctx, 1, n, &re, &im) != 0) return 1;
  for (int j = 0; j < n; ++j) {
    re[j] = std::sin(0.001 * j);
    im[j] = std::cos(0.0007 * j);
  }
  if (FftBuiltin(ctx, 1, 1, 'f') != 0) return 1;
  if (GetRealMatrixArg(ctx, 0, nullptr, nullptr, &re, &im) != 0) return 1;
  double worst = 0, largest = 0;
  for (int k = 0; k < n; ++k) {
    worst = std::fmax(worst, std::hypot(re[k] - want[k], im[k] - want[n + k]));
    largest = std::fmax(largest, std::hypot(want[k], want[n + k]));
  }
  std::printf("fft of %d points: largest error / largest magnitude = %.3g\n", n, worst / largest);
  return 0;
}
