#!/bin/sh
# Lists the Debian packages a program needs on the machine it runs on: every
# shared library the dynamic loader resolves for it (ldd), mapped to the
# package that installed that file (dpkg -S), one package a line, sorted.
# An argument that is itself a shared object (a plugin the program loads at
# run time, such as Qt's platform plugin) counts with its package too. A
# library no package owns (one built here, say) is reported on standard
# error and makes the exit status 1.
#   tools/debian-packages.sh PROGRAM_OR_PLUGIN...
set -u
case "${1:-}" in
  "") echo "usage: tools/debian-packages.sh PROGRAM_OR_PLUGIN..." >&2; exit 2 ;;
  --help) echo "usage: tools/debian-packages.sh PROGRAM_OR_PLUGIN..."; exit 0 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for program in "$@"; do
  if ! ldd "$program" >/dev/null 2>&1; then
    echo "debian-packages: not a dynamic program or library: $program" >&2
    exit 2
  fi
  case "$program" in *.so | *.so.*) readlink -f "$program" ;; esac
  # "name => /path (address)" and the loader's own "/path (address)".
  ldd "$program" | sed -n -e 's/^.*=> \(\/[^ ]*\) (.*$/\1/p' -e 's/^[ \t]*\(\/[^ ]*\) (.*$/\1/p'
done | sort -u >"$work/libraries"
# dpkg knows a file by the path its package installed, which on a merged
# /usr may be another spelling of the same path: every spelling is asked,
# all in one run of dpkg (it reads its whole database each time).
while IFS= read -r library; do
  real=$(readlink -f "$library")
  for path in "$library" "$real" "/usr$library" "${library#/usr}" "/usr$real" "${real#/usr}"; do
    printf '%s\t%s\n' "$library" "$path"
  done
done <"$work/libraries" | sort -u >"$work/spellings"
cut -f 2 "$work/spellings" | xargs dpkg -S 2>/dev/null >"$work/owners"
# owners: "package[:arch][, package...]: /path"; spellings: "library<TAB>path".
awk -F'\t' -v owners="$work/owners" '
  BEGIN {
    while ((getline line < owners) > 0) {
      split(line, parts, ": ")
      package = parts[1]; sub(/[:,].*$/, "", package)
      path = substr(line, length(parts[1]) + 3)
      owner[path] = package
    }
  }
  ($2 in owner) && !($1 in found) { found[$1] = owner[$2] }
  { seen[$1] = 1 }
  END {
    status = 0
    for (library in seen) {
      if (library in found) print found[library]
      else { print "debian-packages: no package owns " library > "/dev/stderr"; status = 1 }
    }
    exit status
  }' "$work/spellings" >"$work/packages"
status=$?
sort -u "$work/packages"
exit $status
