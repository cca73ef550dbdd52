#!/bin/sh
# The command-line runner as a process: what it prints on standard output and
# the status it exits with, errors and memory errors included.
#   oxe_exit_test.sh PATH_TO_OXE
# Runs in the tests' stress mode too (OXE_TEST_STRESS=1 in the environment).
oxe=$1
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check NAME EXPECTED_STATUS EXPECTED_STDOUT [ERR_PART] -- runs "$@" after
# the separator; ERR_PART must appear on standard error when given.
check() {
  name=$1 status=$2 out=$3 errpart=$4
  shift 4
  "$@" >"$work/out" 2>"$work/err"
  got=$?
  printf '%b' "$out" >"$work/want"
  if [ "$got" -ne "$status" ]; then
    echo "FAIL $name: exit $got, expected $status"; cat "$work/err"; failures=$((failures + 1))
  elif ! cmp -s "$work/out" "$work/want"; then
    echo "FAIL $name: stdout differs"; cat "$work/out"; failures=$((failures + 1))
  elif [ -n "$errpart" ] && ! grep -q -- "$errpart" "$work/err"; then
    echo "FAIL $name: stderr lacks '$errpart'"; cat "$work/err"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

printf 'function down(n)\ndown(n + 1);\nendfunction\ndown(1)\n' >"$work/endless.oxe"
printf 'function r = depth(n)\nif n\nr = depth(n - 1) + 1;\nelse\nr = 0;\nend\nendfunction\ndisp(depth(20000))\n' >"$work/deep.oxe"

check "success" 0 '         1\n' "" "$oxe" -e 'disp(1)'
check "user error" 1 '         0\n' "boom" "$oxe" -e "disp(0); error('boom'); disp(1)"
check "syntax error" 1 '' "" "$oxe" -e 'x = 1 +'
check "undefined function" 1 '' "Undefined function" "$oxe" -e 'nosuchfunction(1)'
check "error in a file" 1 '' "boom" sh -c "printf \"error('boom')\\n\" >'$work/e.oxe'; '$oxe' '$work/e.oxe'"
check "growth repeats the instruction" 0 '         0\n         1\n' "" \
  "$oxe" -e "disp(0); x = sprintf('%*d', 5000000, 1); disp(1)"
check "past the largest block" 1 '         0\n' "Data stack overflow" \
  env OXE_MEM_MAX=3000000 "$oxe" -e "disp(0); x = sprintf('%.1000f', 1:2000); disp(1)"
check "a known size past the largest block" 1 '         0\n' "Data stack overflow" \
  env OXE_MEM_MAX=3000000 "$oxe" -e "disp(0); x = sprintf('%*d', 5000000, 1); disp(1)"
check "a known size past any block" 1 '         0\n' "Object too large" \
  env OXE_MEM_MAX=3000000 "$oxe" -e "disp(0); x = sprintf('%99999999999d', 1); disp(1)"
check "caught past the largest block" 0 '         2\n' "" \
  env OXE_MEM_MAX=3000000 "$oxe" -e "try, x = sprintf('%*d', 5000000, 1); catch, end, disp(2)"
# A value too large to be resident twice leaves the data stack page by page
# as it is stored: what the variables hold afterwards is the value.
check "a large value stored" 0 '      2e12\n      2e12\n   1999999\n' "" \
  "$oxe" -e "x = reshape(1:2e6, 1000, 2000); y = x; x(1) = 0; disp(sum(y(:))); disp(sum(x(:)) + 1); disp(y(end - 1))"
check "a global in a deep recursion" 0 '     60000\n' "" sh -c "printf 'global G\\nG = 3;\\nfunction r = g(n)\\nglobal G\\nif n == 0\\nr = 0;\\nelse\\nr = g(n - 1) + G;\\nend\\nendfunction\\ndisp(g(20000))\\n' >'$work/global.oxe'; '$oxe' '$work/global.oxe'"
check "endless recursion" 1 '' "recursive calls" env OXE_MEM_MAX=2000000 "$oxe" "$work/endless.oxe"
check "deep recursion" 0 '     20000\n' "" "$oxe" "$work/deep.oxe"
check "a compilation that needs room" 0 'x =\n       300\n' "" \
  "$oxe" -e "x = 1$(i=1; while [ $i -lt 300 ]; do printf ' + 1'; i=$((i + 1)); done)"

[ "$failures" -eq 0 ]
