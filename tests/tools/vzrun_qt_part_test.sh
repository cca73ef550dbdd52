#!/bin/sh
# vzrun loads Qt only for what paints: a run of command lines and keys
# loads no Qt library; pictures and mouse events load its Qt part, which
# travels inside the file, so that a packed program alone in an empty
# folder paints too; the display check of --window comes before any of it.
#   vzrun_qt_part_test.sh VZRUN VZPACK APP.vz
set -u
vzrun=$1
vzpack=$2
app=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# The loader's log of the libraries it opens (LD_DEBUG=libs) goes to FILE.pid.
qt_loaded() { grep -l 'calling init: .*libQt6' "$1".* >/dev/null 2>&1; }

out=$(LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/plain" "$vzrun" "$app" -e "disp(1 + 1)" --key right)
[ "$(echo $out)" = 2 ] || fail "vzrun -e: printed '$out'"
qt_loaded "$work/plain" && fail "a run without pictures loaded Qt"

LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/painted" "$vzrun" "$app" --png pictures >/dev/null ||
  fail "vzrun --png: exit $?"
[ -s pictures/$(basename "$app" .vz).png ] || fail "vzrun --png wrote no picture"
qt_loaded "$work/painted" || fail "the picture was painted without Qt"

mkdir alone
"$vzpack" "$app" -o alone/packed >/dev/null || fail "vzpack: exit $?"
(cd alone && ./packed --drag 100,100,200,200 --png pictures >/dev/null) || fail "the packed program: exit $?"
[ -s alone/pictures/$(basename "$app" .vz).png ] || fail "the packed program wrote no picture"

err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/window" \
      "$vzrun" --window "$app" 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "--window without a display: exit $status"
case $err in
  "vzrun: the window needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set") ;;
  *) fail "--window without a display said '$err'" ;;
esac
qt_loaded "$work/window" && fail "--window loaded Qt before the display check"

[ "$failures" -eq 0 ] || exit 1
