#!/bin/sh
# Peak memory and time of the programs that fill much memory, run as a user
# runs them (each a fresh process), in both runners: a 200 MB matrix stored
# in a variable, a runaway recursion to the default limit, a global read at
# every level of a deep recursion. `/usr/bin/time -v` reports the largest
# resident set and the user and system time. Pin it to one core, e.g.
#   taskset -c 7 bench/memory_peaks.sh build/release/tools
# The runaway's first run after other work on the machine may pay for pages
# the system backs afresh; run it twice to see both figures.
set -u
tools=${1:-build/release/tools}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'function r = f(n)\nr = f(n + 1);\nendfunction\nf(1)\n' >"$work/runaway.oxe"
printf 'global G\nG = 3;\nfunction r = g(n)\nglobal G\nif n == 0\nr = 0;\nelse\nr = g(n - 1) + G;\nend\nendfunction\ndisp(g(20000))\n' \
  >"$work/global.oxe"

measure() {
  name=$1
  shift
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || true
  awk -v name="$name" '
    /Maximum resident set size/ { peak = $NF / 1024 }
    /User time/ { user = $NF }
    /System time/ { sys = $NF }
    /Elapsed \(wall clock\)/ { wall = $NF }
    END { printf "%-34s peak %8.1f MB  user %6.2f s  sys %6.2f s  wall %s\n", name, peak, user, sys, wall }' "$work/time"
}

measure "oxe zeros(5000) stored" "$tools/oxe" -e 'x = zeros(5000);'
measure "oxe start" "$tools/oxe" -e '1;'
# The windowless runner grows to 128 MiB: a 50 MB matrix.
measure "vzrun zeros(2500) stored" "$tools/vzrun" -e 'x = zeros(2500);'
measure "vzrun start" "$tools/vzrun" -e '1;'
measure "oxe runaway recursion (2 GiB)" "$tools/oxe" "$work/runaway.oxe"
measure "oxe runaway recursion again" "$tools/oxe" "$work/runaway.oxe"
measure "oxe runaway recursion (256 MiB)" env OXE_MEM_MAX=268435456 "$tools/oxe" "$work/runaway.oxe"
measure "oxe global in recursion 2e4" "$tools/oxe" "$work/global.oxe"
