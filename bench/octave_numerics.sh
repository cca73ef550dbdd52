#!/bin/sh
# Reference timings and fft accuracy from GNU Octave for bench/numerics_bench
# on the same data: fft of x(j) = sin(0.001 j) + i cos(0.0007 j) for 2^20,
# 10^6 and the prime 100003 points and of its real part for 2^20; erf and
# gamma over 0.5 + 10 j / 10^6; interp1 linear of sin(x / 100) on 1000 nodes
# at 10^6 queries. Then the largest error of this runtime's fft against
# Octave's (FFTW) at 2^12 and 2^20 points, through build/release's
# fft_accuracy.
# Usage: bench/octave_numerics.sh [build directory, default build/release]
set -eu
build="${1:-build/release}"
if ! command -v octave-cli >/dev/null 2>&1; then
  echo "octave-cli is not installed: no reference timings" >&2
  exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
octave-cli --norc --quiet --eval "
  function t = best(f, reps)
    t = inf;
    for r = 1:reps, tic; f(); t = min(t, toc); end
  end
  signal = @(n) sin(0.001 * (0:n-1)) + 1i * cos(0.0007 * (0:n-1));
  x = signal(2^20); y = signal(1e6); p = signal(100003); r = real(x);
  printf('  fft 2^20 complex      %9.2f ms\n', 1000 * best(@() fft(x), 10));
  printf('  fft 2^20 real         %9.2f ms\n', 1000 * best(@() fft(r), 10));
  printf('  fft 1e6 complex       %9.2f ms\n', 1000 * best(@() fft(y), 10));
  printf('  fft 100003 complex    %9.2f ms\n', 1000 * best(@() fft(p), 3));
  e = 0.5 + 10 * (0:999999) / 1e6;
  printf('  erf 1e6               %9.2f ns per element\n', 1e3 * best(@() erf(e), 10));
  printf('  gamma 1e6             %9.2f ns per element\n', 1e3 * best(@() gamma(e), 10));
  nodes = 0:999; values = sin(nodes / 100); q = 999 * (0:999999) / 1e6;
  printf('  interp1 1e6 linear    %9.2f ns per element\n', 1e3 * best(@() interp1(nodes, values, q), 10));
  for n = [2^12 2^20]
    f = fft(signal(n));
    fid = fopen(sprintf('$dir/fft%d.bin', n), 'w');
    fwrite(fid, [real(f) imag(f)], 'double');
    fclose(fid);
  end
"
if [ -x "$build/bench/fft_accuracy" ]; then
  for n in 4096 1048576; do
    "$build/bench/fft_accuracy" "$n" "$dir/fft$n.bin"
  done
else
  echo "no $build/bench/fft_accuracy: build the release configuration for the accuracy check" >&2
fi
