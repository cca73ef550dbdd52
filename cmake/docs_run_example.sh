# Shared by the docs' example test and the painting of their pictures:
# writes example K (extracted by docs_blocks.awk into EXAMPLES) into the
# page's working directory WORK and runs it there, output into OUT.
#   run_example EXAMPLES K WORK OXE VZRUN OUT [EXTRA VZRUN OPTIONS...]
# The first lines of a block may be comments that steer the run:
#   % file: NAME     the block is kept as NAME in WORK (function files,
#                    libraries, data files a later block of the page reads)
#   % vzrun: OPTIONS options given to vzrun, split at blanks as a shell
#                    would (quotes keep words together), without a shell
# An oxe block runs as a program file with oxe, an "oxe vzrun" block as
# vzrun -e TEXT, a vz block as vzrun FILE, a "help TOOL" block runs
# TOOL --help (TOOL beside oxe). OUT receives standard output,
# then standard error; the function answers the runner's exit status.
# Its variables start with re_: a shell function shares the caller's.
run_example() {
  re_examples=$1 re_k=$2 re_work=$3 re_oxe=$4 re_vzrun=$5 re_out=$6
  shift 6
  re_kind=$(cat "$re_examples/$re_k.kind")
  re_text="$re_examples/$re_k.text"
  re_file=$(example_file_name "$re_text")
  # The options, then the caller's, one argument a line, back into "$@".
  re_options=$(sed -n 's/^%[ \t]*vzrun:[ \t]*//p' "$re_text" | head -n 1)
  : >"$re_out.args"
  [ -z "$re_options" ] || printf '%s' "$re_options" | xargs printf '%s\n' >"$re_out.args"
  for re_a in "$@"; do printf '%s\n' "$re_a"; done >>"$re_out.args"
  set --
  while IFS= read -r re_a; do set -- "$@" "$re_a"; done <"$re_out.args"
  rm -f "$re_out.args"
  case "$re_kind" in
    oxe) [ -n "$re_file" ] || re_file=example.oxe ;;
    vz) [ -n "$re_file" ] || re_file=$(cat "$re_examples/$re_k.picture" 2>/dev/null || echo app).vz ;;
  esac
  case "$re_kind" in help-*) re_file="" ;; esac
  [ -z "$re_file" ] || cp "$re_text" "$re_work/$re_file"
  case "$re_kind" in
    oxe) (cd "$re_work" && "$re_oxe" "$re_file" >"$re_out.1" 2>"$re_out.2") ;;
    oxe-vzrun) (cd "$re_work" && "$re_vzrun" -e "$(cat "$re_text")" "$@" >"$re_out.1" 2>"$re_out.2") ;;
    vz) (cd "$re_work" && "$re_vzrun" "$re_file" "$@" >"$re_out.1" 2>"$re_out.2") ;;
    help-*) "$(dirname "$re_oxe")/${re_kind#help-}" --help >"$re_out.1" 2>"$re_out.2" ;;
    *) echo "unknown kind $re_kind" >"$re_out.2"; : >"$re_out.1"; false ;;
  esac
  re_status=$?
  cat "$re_out.1" "$re_out.2" >"$re_out"
  rm -f "$re_out.1" "$re_out.2"
  # An output without a final line end is compared as if it had one.
  if [ -s "$re_out" ] && [ -n "$(tail -c 1 "$re_out")" ]; then echo >>"$re_out"; fi
  return $re_status
}

# The NAME of a block's "% file: NAME" line, or nothing.
example_file_name() {
  sed -n 's/^%[ \t]*file:[ \t]*\([^ \t]*\).*$/\1/p' "$1" | head -n 1
}
