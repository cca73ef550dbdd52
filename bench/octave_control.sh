#!/bin/sh
# The control-design responses of this runtime against GNU Octave's control
# package on the same systems: Bode magnitude and phase of
# 1/(s^2 + 0.5 s + 1), step and impulse of 1/(s + 1) and of that system, the
# Nyquist curve at given frequencies, the step of a two-output state-space
# model, the step of a discrete system with Ts 0.1, and the step and Bode
# magnitude of a third-order system with a zero. vzrun writes its curves;
# Octave evaluates its own at the same frequencies and times and prints the
# largest differences.
# Usage: bench/octave_control.sh [build directory, default build/release]
set -eu
build="${1:-build/release}"
if ! command -v octave-cli >/dev/null 2>&1; then
  echo "octave-cli is not installed: no comparison" >&2
  exit 0
fi
if ! octave-cli --norc --quiet --eval "pkg load control" >/dev/null 2>&1; then
  echo "Octave's control package is not installed: no comparison" >&2
  exit 0
fi
if [ ! -x "$build/tools/vzrun" ]; then
  echo "no $build/tools/vzrun: build the release configuration first" >&2
  exit 0
fi
build_abs=$(cd "$build" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# put FILE EXPR: OXE text that writes the rows of the matrix EXPR to FILE.
put() {
  printf "m = %s; fd = fopen('%s', 'w'); for r = 1:size(m, 1), fprintf(fd, '%%.17g ', m(r, :)); fprintf(fd, '\\\\n'); end; fclose(fd);\n" "$2" "$1"
}
{
  echo "w = logspace(-1, 1, 40)';"
  put bode_mag.txt "[w bodemag(1, [1 0.5 1], w)]"
  put bode_phase.txt "[w bodephase(1, [1 0.5 1], w)]"
  echo "[y, t] = step(1, [1 1]);"; put step1.txt "[t y]"
  echo "[y, t] = impulse(1, [1 1]);"; put impulse1.txt "[t y]"
  echo "[y, t] = step(1, [1 0.5 1]);"; put step2.txt "[t y]"
  echo "[y, t] = impulse(1, [1 0.5 1]);"; put impulse2.txt "[t y]"
  echo "[re, im] = nyquist(1, [1 0.5 1], w);"; put nyquist.txt "[w re im]"
  echo "[y, t] = step([-1 1; -2 -3], [0; 1], [1 0; 0 1], [0; 0]);"; put step_ss.txt "[t y]"
  echo "[y, t] = dstep([0.1 0], [1 -1.5 0.7], 0.1);"; put dstep.txt "[t y]"
  echo "[y, t] = step([1 2], [1 3 3 1]);"; put step3.txt "[t y]"
  put bode3.txt "[w bodemag([1 2], [1 3 3 1], w)]"
} > cases.oxe
"$build_abs/tools/vzrun" -e "$(cat cases.oxe)"
octave-cli --norc --quiet --eval "
  pkg load control
  function report(name, d)
    printf('  %-14s largest difference %.3g\n', name, max(abs(d(:))));
  end
  function y = after_leadin(t, y, sys)
    k = t >= 0; y = y(k, :);
  end
  s1 = tf(1, [1 1]); s2 = tf(1, [1 0.5 1]);
  m = load('bode_mag.txt'); [mag, ph] = bode(s2, m(:, 1)); report('bodemag', m(:, 2) - mag(:));
  p = load('bode_phase.txt'); report('bodephase', p(:, 2) - unwrap(ph(:) * pi / 180));
  n = load('nyquist.txt'); [re, im] = nyquist(s2, n(:, 1)); report('nyquist', [n(:, 2) - re(:); n(:, 3) - im(:)]);
  c = {'step1.txt', s1, @step; 'impulse1.txt', s1, @impulse; 'step2.txt', s2, @step; ...
       'impulse2.txt', s2, @impulse; 'step3.txt', tf([1 2], [1 3 3 1]), @step; ...
       'step_ss.txt', ss([-1 1; -2 -3], [0; 1], eye(2), [0; 0]), @step};
  for j = 1:rows(c)
    d = load(c{j, 1}); t = d(3:end, 1); y = c{j, 3}(c{j, 2}, t);
    report(c{j, 1}, d(3:end, 2:end) - reshape(y, rows(t), []));
  end
  d = load('dstep.txt'); k = d(:, 1) >= 0 & [false; false; true(rows(d) - 2, 1)];
  % Octave samples from t = 0 up to the final time; ours start one period in.
  tt = d(k, 1); y = step(tf([0.1 0], [1 -1.5 0.7], 0.1), tt(end)); y = y(:);
  report('dstep', d(k, 2) - y(2:rows(tt) + 1));
  b = load('bode3.txt'); mag = bode(tf([1 2], [1 3 3 1]), b(:, 1)); report('bodemag 3rd', b(:, 2) - mag(:));
"
