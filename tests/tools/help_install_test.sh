#!/bin/sh
# cmake --install of the build tree given: the programs land in bin/ of the
# prefix and find the core help file from there, in both runners.
set -eu
build=$1
prefix=$(mktemp -d /tmp/help_install_XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$prefix"
for runner in oxe vzrun; do
  out=$("./bin/$runner" -e "disp([help('sin'), help('plot'), help('getenv'), help('nosuchname')])")
  if [ "$out" != " T T T F" ]; then
    echo "$runner after install: '$out'"
    exit 1
  fi
done
