// oxe-typeset: shows what the typesetting engine writes, for tests. The
// first argument names the command; the rest belong to it.
#include <cstdio>
#include <cstring>

#include "tools/typeset_commands.h"

namespace {

// Looks the first argument up in a fixed table and hands the remaining arguments to the command
// found there, whose result becomes the exit status. The table also feeds the usage line, so a new
// entry is dispatched and listed at once, while the long help text is separate and has to be
// extended by hand. A missing or unknown command ends with status 2 and the usage on standard
// error, which keeps standard output free for what the commands write.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"markup", oxe::tools::RunMarkupCommand},
    {"runs", oxe::tools::RunStyleRunsCommand},
    {"layout", oxe::tools::RunLayoutCommand},
    {"draw", oxe::tools::RunDrawCommand},
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: oxe-typeset COMMAND [ARGUMENTS]\ncommands:");
  for (const Command& c : kCommands) std::fprintf(to, " %s", c.name);
  std::fprintf(to, "\n");
}

// The whole of --help: every command with its options.
constexpr char kHelp[] =
    "Shows what the typesetting engine writes.\n"
    "\n"
    "  oxe-typeset markup [-f FORMAT] [-F FLAGS] [-n lf|cr|crlf] [-s SIZE] [-w BYTES] [FILE]\n"
    "      converts wiki markup from FILE (else standard input) and writes the\n"
    "      bytes the engine produced\n"
    "      -f FORMAT  text (the default), compact, xml, null, markup, html, rtf,\n"
    "                 latex, man or runs\n"
    "      -F FLAGS   the conversion flags, a number\n"
    "      -n NL      the line end written: lf (the default), cr or crlf\n"
    "      -s SIZE    the font size the formats with sizes use\n"
    "      -w BYTES   the work buffer's size; without it the buffer starts at\n"
    "                 twice the text's length plus 1024 bytes and doubles while\n"
    "                 it is too small\n"
    "  oxe-typeset runs [-c] [FILE]\n"
    "      writes the plain text of the markup, a line --, then START END CODE\n"
    "      LEVEL for each style run\n"
    "      -c         positions in UTF-16 characters instead of bytes\n"
    "  oxe-typeset layout [--utf16] [--arena BYTES] TEXT\n"
    "      typesets the TeX formula TEXT (- reads it from standard input) with\n"
    "      fixed font metrics and prints every node's box\n"
    "      --utf16        positions in UTF-16 characters\n"
    "      --arena BYTES  the work area's size\n"
    "  oxe-typeset draw [--curves] TEXT\n"
    "      typesets the formula and prints every drawing call\n"
    "      --curves       draws stretched symbols as curves\n"
    "  oxe-typeset --help\n"
    "      prints this help and exits\n"
    "\n"
    "Exit status: 0 on success, 1 when the engine failed (it prints status N),\n"
    "2 for a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  // Recognised only as the first argument: in "layout --help" the word goes to the command, which
  // rejects it as an unknown option.
  if (std::strcmp(argv[1], "--help") == 0) {
    PrintUsage(stdout);
    std::printf("\n%s", kHelp);
    return 0;
  }
  // Drops the program's and the command's names: for "oxe-typeset draw --curves x" argc is 4, and
  // the command gets 2 arguments with --curves at index 0.
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  std::fprintf(stderr, "oxe-typeset: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
