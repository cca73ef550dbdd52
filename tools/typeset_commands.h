// The commands of oxe-typeset, one per part of the typesetting engine. Each
// takes the arguments after its name and answers the exit status.
#pragma once

namespace oxe::tools {

int RunMarkupCommand(int argc, char** argv);
int RunStyleRunsCommand(int argc, char** argv);
int RunLayoutCommand(int argc, char** argv);
int RunDrawCommand(int argc, char** argv);

}  // namespace oxe::tools
