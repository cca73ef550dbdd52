#!/bin/sh
# The programs of examples/ run by the runner, each from a fresh working
# directory: what NAME.oxe prints on standard output must equal NAME.out,
# with nothing on standard error and the exit status 0. Every program there
# has its expected output; the function files beside them (whose first
# statement is a function header) are read by the programs that call them.
#   oxe_examples_test.sh PATH_TO_OXE EXAMPLES_DIRECTORY
oxe=$1
examples=$2
failures=0
ran=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$examples"/*.oxe; do
  name=$(basename "$program" .oxe)
  expected="$examples/$name.out"
  first=$(grep -v -E '^[[:space:]]*(%.*)?$' "$program" | head -n 1)
  case "$first" in
    function*) continue ;;
  esac
  if [ ! -f "$expected" ]; then
    echo "FAIL $name: no $name.out beside it"; failures=$((failures + 1)); continue
  fi
  run="$work/$name"
  mkdir "$run"
  (cd "$run" && "$oxe" "$program" >"$work/$name.stdout" 2>"$work/$name.stderr")
  status=$?
  ran=$((ran + 1))
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name: exit $status"; cat "$work/$name.stderr"; failures=$((failures + 1))
  elif [ -s "$work/$name.stderr" ]; then
    echo "FAIL $name: wrote on standard error"; cat "$work/$name.stderr"; failures=$((failures + 1))
  elif ! cmp -s "$work/$name.stdout" "$expected"; then
    echo "FAIL $name: output differs from $name.out"
    diff "$expected" "$work/$name.stdout" | head -n 40
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done

if [ "$ran" -eq 0 ]; then
  echo "FAIL no example found in $examples"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
