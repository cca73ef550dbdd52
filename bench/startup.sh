#!/bin/sh
# Start-up of the runtimes, from exec to the end of a tiny run:
#   headless  `vzrun -e 1` against `oxe -e 1` (the same command line): the
#             median wall time of RUNS runs each, interleaved, and with
#             valgrind at hand the instructions callgrind counts for one
#             run of each, the dynamic loader's share included (goal:
#             vzrun at most 3 times oxe);
#   window    the packed drag demo in the window runtime to its first paint
#             (VZ_EXIT_AFTER_FIRST_PAINT ends it right after that paint):
#             every run's time and the median (goal: at most 150 ms).
# Quote figures pinned to one core: taskset -c 7 bench/startup.sh
# Usage: bench/startup.sh [BUILD_DIR] [RUNS] [headless|window|both]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/release}" && pwd)
runs=${2:-21}
which=${3:-both}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

if [ "$which" != window ]; then
  : >"$work/vzrun.ms"
  : >"$work/oxe.ms"
  i=0
  while [ "$i" -lt "$runs" ]; do
    for program in vzrun oxe; do
      start=$(now_ms)
      "$build/tools/$program" -e 1 >/dev/null
      echo $(( $(now_ms) - start )) >>"$work/$program.ms"
    done
    i=$((i + 1))
  done
  echo "headless: vzrun -e 1 median $(median <"$work/vzrun.ms") ms, oxe -e 1 median $(median <"$work/oxe.ms") ms"
  if command -v valgrind >/dev/null 2>&1; then
    for program in vzrun oxe; do
      valgrind --tool=callgrind --callgrind-out-file="$work/$program.callgrind" "$build/tools/$program" -e 1 \
        >/dev/null 2>"$work/$program.log"
      sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/$program.log" >"$work/$program.ir"
      # The loader's start (its relocations and symbol binding) before main.
      callgrind_annotate --inclusive=yes "$work/$program.callgrind" 2>/dev/null |
        sed -n 's/^ *\([0-9,]*\) .*:_dl_start .*$/\1/p' | tr -d , | head -n 1 >"$work/$program.loader"
    done
    vzrun_ir=$(cat "$work/vzrun.ir") oxe_ir=$(cat "$work/oxe.ir")
    echo "headless: vzrun -e 1 $vzrun_ir instructions ($(cat "$work/vzrun.loader") in the loader)," \
         "oxe -e 1 $oxe_ir ($(cat "$work/oxe.loader") in the loader):" \
         "$(awk -v a="$vzrun_ir" -v b="$oxe_ir" 'BEGIN { printf "%.2f", a / b }') x"
  fi
fi

if [ "$which" != headless ]; then
  "$build/tools/vzpack" "$top/examples/dragdemo.vz" -o "$work/dragdemo" --window >/dev/null
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now_ms)
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" \
      VZ_EXIT_AFTER_FIRST_PAINT=1 "$work/dragdemo" 2>/dev/null
    echo $(( $(now_ms) - start ))
    i=$((i + 1))
  done | sort -n | awk '{ t[NR] = $1; print "window: run " NR ": " $1 " ms" }
                       END { print "window: median " t[int((NR + 1) / 2)] " ms" }'
fi
