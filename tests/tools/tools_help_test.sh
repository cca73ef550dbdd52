#!/bin/sh
# Every tool's --help: it exits with status 0, writes nothing on standard
# error, and names every option the tool accepts (the table below; a tool
# that learns an option gets its line here, and its --help must say it).
#   tools_help_test.sh TOOLS_DIRECTORY
set -u
tools=$1
failures=0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
check() {
  tool=$1
  shift
  QT_QPA_PLATFORM=offscreen "$tools/$tool" --help >"$out" 2>"$err"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL $tool --help: exit $status"; cat "$err"; failures=$((failures + 1)); return
  fi
  if [ -s "$err" ]; then
    echo "FAIL $tool --help: wrote on standard error"; cat "$err"; failures=$((failures + 1))
  fi
  for option in "$@"; do
    if ! grep -q -e "$option\([^a-z-]\|\$\)" "$out"; then
      echo "FAIL $tool --help does not name $option"; failures=$((failures + 1))
    fi
  done
  echo "ok   $tool"
}
check oxe -e --help OXE_MEM_MAX OXE_TEST_STRESS "Exit status"
check vzrun -e --key --idle --png --click --drag --dblclick --wheel --hover --save-data --save-vz \
  --menus --menu --copy --paste --language --answer --cancel --dump-figures --window --help "Exit status"
check vzpack -o --memory --about --window --help "Exit status"
check vzruntime --help "Exit status"
check oxe-typeset markup runs layout draw -f -F -n -s -w -c --utf16 --arena --curves --help "Exit status"
check oxe-disasm -b --help "Exit status"
[ "$failures" -eq 0 ]
