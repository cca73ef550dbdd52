#!/bin/sh
# Reference timings from GNU Octave on the matrices of the linear-algebra
# benchmarks, sizes 200 and 500:
#   eig  for bench/linalg_eigen_bench and bench/linalg_builtins_bench: eig
#        (all eigenvalues, and eigenvalues and vectors, of a general matrix;
#        eigenvalues and vectors of a symmetric one) and schur (real with Q,
#        complex with U);
#   svd  for bench/linalg_svd_bench: svd (values only, and with U and V; real
#        and complex) and expm;
#   lapack for bench/lapack_bench: A \ b (b the first column of B), A * B,
#        eig and svd (values only, and with vectors or factors).
# The matrices come from the same splitmix64 stream as the benchmarks
# (written as raw doubles by python3, read by Octave). The kernels run on one
# core, so BLAS runs on one thread too unless OPENBLAS_NUM_THREADS says
# otherwise.
# Usage: bench/octave_linalg.sh eig|svd|lapack   (needs octave-cli and python3)
case "${1:-}" in
  eig) timings='
  printf("  eig(A)            eigenvalues only  %9.2f ms\n", 1000 * best(@() eig(A), reps));
  printf("  [V, D] = eig(A)   general           %9.2f ms\n", 1000 * best(@() nthargout(1:2, @eig, A), reps));
  printf("  [V, D] = eig(S)   symmetric         %9.2f ms\n", 1000 * best(@() nthargout(1:2, @eig, S), reps));
  printf("  [Q, T] = schur(A) real              %9.2f ms\n", 1000 * best(@() nthargout(1:2, @schur, A), reps));
  printf("  [U, T] = schur(C) complex           %9.2f ms\n", 1000 * best(@() nthargout(1:2, @schur, C), reps));' ;;
  svd) timings='
  printf("  svd(A)            values            %9.2f ms\n", 1000 * best(@() svd(A), reps));
  printf("  [U, S, V] = svd(A) real             %9.2f ms\n", 1000 * best(@() nthargout(1:3, @svd, A), reps));
  printf("  svd(C)            complex values    %9.2f ms\n", 1000 * best(@() svd(C), reps));
  printf("  [U, S, V] = svd(C) complex          %9.2f ms\n", 1000 * best(@() nthargout(1:3, @svd, C), reps));
  printf("  expm(A)                             %9.2f ms\n", 1000 * best(@() expm(A), reps));' ;;
  lapack) timings='
  b = B(:, 1);
  printf("  x = A \\ b                          %9.2f ms\n", 1000 * best(@() A \ b, reps));
  printf("  C = A * B                          %9.2f ms\n", 1000 * best(@() A * B, reps));
  printf("  e = eig(A)                         %9.2f ms\n", 1000 * best(@() eig(A), reps));
  printf("  [V, D] = eig(A)                    %9.2f ms\n", 1000 * best(@() nthargout(1:2, @eig, A), reps));
  printf("  s = svd(A)                         %9.2f ms\n", 1000 * best(@() svd(A), reps));
  printf("  [U, S, V] = svd(A)                 %9.2f ms\n", 1000 * best(@() nthargout(1:3, @svd, A), reps));' ;;
  *) echo "usage: $0 eig|svd|lapack" >&2; exit 2 ;;
esac
set -eu
export OPENBLAS_NUM_THREADS="${OPENBLAS_NUM_THREADS:-1}"
export OMP_NUM_THREADS="${OMP_NUM_THREADS:-1}"
if ! command -v octave-cli >/dev/null 2>&1; then
  echo "octave-cli is not installed: no reference timings" >&2
  exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" <<'PY'
import struct, sys
mask = (1 << 64) - 1
def stream(seed, count):
    state = seed
    out = []
    for _ in range(count):
        state = (state + 0x9E3779B97F4A7C15) & mask
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        z ^= z >> 31
        out.append((z >> 11) * 2.0 ** -52 - 1.0)
    return out
for n in (200, 500):
    for seed in (1, 2):
        with open(f"{sys.argv[1]}/m{n}_{seed}.bin", "wb") as f:
            f.write(struct.pack(f"<{n * n}d", *stream(seed, n * n)))
PY

cd "$dir"
# (Octave 7 may print a harmless "ignoring const execution_exception" when it
# exits; it is filtered out.)
octave-cli --no-gui --quiet --eval '
function t = best(f, reps)
  t = inf;
  for r = 1:reps
    tic; f(); t = min(t, toc);
  end
end
for n = [200 500]
  reps = 5;
  % Row-major file: read as columns, then transpose.
  fa = fopen(sprintf("m%d_1.bin", n)); A = fread(fa, [n n], "double")'"'"'; fclose(fa);
  fb = fopen(sprintf("m%d_2.bin", n)); B = fread(fb, [n n], "double")'"'"'; fclose(fb);
  S = (A + A'"'"') / 2;
  C = complex(A, B);
  printf("Octave %s, n = %d (best of %d)\n", version(), n, reps);
'"$timings"'
end
' 2>&1 | grep -v 'execution_exception' || true
