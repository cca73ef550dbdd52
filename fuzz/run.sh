#!/bin/sh
# Runs one fuzz target on its corpus with the dictionary of its grammar:
#   fuzz/run.sh TARGET [libFuzzer options...]     e.g. -max_total_time=60
# The shipped corpus fuzz/corpus/NAME (NAME is TARGET without "_fuzz") is
# read, not written: what the run finds goes to build/fuzz/corpus/TARGET.
# OXE_FUZZ_BUILD names another build folder of the fuzz configuration.
set -eu
target=${1:?usage: fuzz/run.sh TARGET [libFuzzer options...]}
shift
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXE_FUZZ_BUILD:-$top/build/fuzz}
program=$build/fuzz/$target
[ -x "$program" ] || { echo "run.sh: no $program; build the fuzz configuration first" >&2; exit 2; }

# The grammars a target's input is written in; binary inputs have none.
case $target in
  vz_parser_fuzz | data_import_fuzz) dicts="vz oxe" ;;
  exchange_text_fuzz | dialog_fuzz) dicts="exchange oxe" ;;
  compiler_fuzz | command_line_fuzz | statement_parser_fuzz | scanner_fuzz | library_source_fuzz | tokenizer_fuzz) dicts=oxe ;;
  tex_mathml_fuzz) dicts=tex ;;
  mathml_layout_fuzz | xml_parser_fuzz) dicts=mathml ;;
  markup_fuzz) dicts=markup ;;
  format_printf_fuzz | sscanf_fuzz | parse_number_fuzz | style_string_fuzz) dicts=format ;;
  *) dicts= ;;
esac

found=$build/corpus/$target
mkdir -p "$found"
set -- "$found" "$top/fuzz/corpus/${target%_fuzz}" "$@"
if [ -n "$dicts" ]; then
  # libFuzzer takes one dictionary: the grammars' files joined.
  mkdir -p "$build/dict"
  joined=$build/dict/$target.dict
  : >"$joined"
  for d in $dicts; do cat "$top/fuzz/dict/$d.dict" >>"$joined"; done
  set -- -dict="$joined" "$@"
fi
exec "$program" "$@"
