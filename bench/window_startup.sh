#!/bin/sh
# The packed drag demo in the window runtime, from exec to its first paint:
# VZ_EXIT_AFTER_FIRST_PAINT ends the runtime right after that paint. Prints
# every run's time and the median in milliseconds (goal: at most 150 ms).
# Usage: bench/window_startup.sh [BUILD_DIR] [RUNS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
runs=${2:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/vzpack" "$top/examples/dragdemo.vz" -o "$work/dragdemo" --window >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" VZ_EXIT_AFTER_FIRST_PAINT=1
i=0
while [ "$i" -lt "$runs" ]; do
  start=$(date +%s%N)
  "$work/dragdemo" 2>/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
  i=$((i + 1))
done | sort -n | awk '{ t[NR] = $1; print "run " NR ": " $1 " ms" } END { print "median: " t[int((NR + 1) / 2)] " ms" }'
