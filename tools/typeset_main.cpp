// oxe-typeset: shows what the typesetting engine writes, for tests. The
// first argument names the command; the rest belong to it.
#include <cstdio>
#include <cstring>

#include "tools/typeset_commands.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  std::fprintf(stderr, "oxe-typeset: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
