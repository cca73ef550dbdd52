#!/bin/sh
# Paints the pictures of the user documentation during the build: every
# example of docs/*.md followed by a line ![...](pictures/NAME.png) is run by
# vzrun --png and its picture kept as OUTDIR/pictures/NAME.png; the pages are
# copied to OUTDIR beside them, so that their links show the pictures.
#   paint_docs_pictures.sh SOURCE_DIR VZRUN OXE DOCS_DIR OUTDIR
set -u
source_dir=$1 vzrun=$2 oxe=$3 docs=$4 outdir=$5
. "$source_dir/cmake/docs_run_example.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window library wants a private runtime directory; without one it says so
# on standard error, which would end up in the outputs.
mkdir -m 700 "$work/xdg-runtime"
export XDG_RUNTIME_DIR="$work/xdg-runtime"
mkdir -p "$outdir/pictures"
failures=0
for page in "$docs"/*.md; do
  name=$(basename "$page" .md)
  cp "$page" "$outdir/"
  mkdir -p "$work/$name/examples" "$work/$name/run"
  awk -v out="$work/$name/examples" -f "$source_dir/cmake/docs_blocks.awk" "$page" >"$work/$name/list"
  while read -r k line; do
    [ -f "$work/$name/examples/$k.picture" ] || continue
    picture=$(cat "$work/$name/examples/$k.picture")
    pngs="$work/$name/png$k"
    mkdir -p "$pngs"
    if ! run_example "$work/$name/examples" "$k" "$work/$name/run" "$oxe" "$vzrun" "$work/out" --png "$pngs"; then
      echo "docs/$name.md:$line: the picture $picture.png failed:"; cat "$work/out"
      failures=$((failures + 1)); continue
    fi
    set -- "$pngs"/*.png
    if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
      echo "docs/$name.md:$line: expected one picture for $picture.png, got: $*"
      failures=$((failures + 1)); continue
    fi
    mv "$1" "$outdir/pictures/$picture.png"
  done <"$work/$name/list"
done
[ "$failures" -eq 0 ]
