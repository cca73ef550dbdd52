#!/bin/sh
# The examples of the user documentation: every fenced oxe, "oxe vzrun" or
# vz block of docs/*.md that is followed by an output block is run (each
# page in a fresh working directory of its own, its blocks in page order)
# and what it writes must equal the output block exactly. Every picture a
# page shows must have been painted by the build, and every relative link
# between the pages must name a file that exists.
#   docs_examples_test.sh SOURCE_DIR OXE VZRUN PICTURES_DIR
set -u
source_dir=$1 oxe=$2 vzrun=$3 pictures=$4
docs="$source_dir/docs"
. "$source_dir/cmake/docs_run_example.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window library wants a private runtime directory; without one it says so
# on standard error, which would end up in the outputs.
mkdir -m 700 "$work/xdg-runtime"
export XDG_RUNTIME_DIR="$work/xdg-runtime"
failures=0
ran=0
for page in "$docs"/*.md; do
  name=$(basename "$page" .md)
  mkdir -p "$work/$name/examples" "$work/$name/run"
  awk -v out="$work/$name/examples" -f "$source_dir/cmake/docs_blocks.awk" "$page" >"$work/$name/list"
  while read -r k line; do
    if [ -f "$work/$name/examples/$k.picture" ]; then
      picture=$(cat "$work/$name/examples/$k.picture")
      if [ ! -s "$pictures/$picture.png" ]; then
        echo "FAIL docs/$name.md:$line: the build did not paint pictures/$picture.png"
        failures=$((failures + 1))
      fi
    fi
    if [ ! -f "$work/$name/examples/$k.expected" ]; then
      # Kept for the blocks after it (a function file, a library ...).
      file=$(example_file_name "$work/$name/examples/$k.text")
      [ -n "$file" ] && cp "$work/$name/examples/$k.text" "$work/$name/run/$file"
      continue
    fi
    ran=$((ran + 1))
    run_example "$work/$name/examples" "$k" "$work/$name/run" "$oxe" "$vzrun" "$work/actual" </dev/null
    if cmp -s "$work/$name/examples/$k.expected" "$work/actual"; then
      echo "ok   docs/$name.md:$line"
    else
      echo "FAIL docs/$name.md:$line: the output differs (- expected, + actual)"
      diff -u "$work/$name/examples/$k.expected" "$work/actual" | tail -n +3 | head -n 40
      failures=$((failures + 1))
    fi
  done <"$work/$name/list"
  # Relative links: [text](target) whose target is no URL and no anchor.
  for target in $(grep -o '](\([^)#]*\)' "$page" | sed 's/^](//' | grep -v -E '^(https?|mailto):' | grep -v '^pictures/'); do
    if [ ! -e "$docs/$target" ]; then
      echo "FAIL docs/$name.md: the link $target names no file"
      failures=$((failures + 1))
    fi
  done
done
if [ "$ran" -eq 0 ]; then
  echo "FAIL no example with an output block in $docs"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
