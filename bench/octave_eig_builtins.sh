#!/bin/sh
# Reference timings from GNU Octave for bench/linalg_builtins_bench: eig(A)
# and [V, D] = eig(A) of the general matrix of sizes 200 and 500 from the
# splitmix64 stream of seed 1 (the matrix of the kernel benchmarks, written
# as raw doubles by python3 and read by Octave), on one BLAS thread unless
# OPENBLAS_NUM_THREADS says otherwise.
# Usage: bench/octave_eig_builtins.sh   (needs octave-cli and python3)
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
    with open(f"{sys.argv[1]}/m{n}.bin", "wb") as f:
        f.write(struct.pack(f"<{n * n}d", *stream(1, n * n)))
PY

cd "$dir"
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
  fa = fopen(sprintf("m%d.bin", n)); A = fread(fa, [n n], "double")'"'"'; fclose(fa);
  printf("Octave %s, n = %d (best of %d)\n", version(), n, reps);
  printf("  e = eig(A)          %9.2f ms\n", 1000 * best(@() eig(A), reps));
  printf("  [V, D] = eig(A)     %9.2f ms\n", 1000 * best(@() nthargout(1:2, @eig, A), reps));
end
' 2>&1 | grep -v 'execution_exception' || true
