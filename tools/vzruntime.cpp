// vzruntime: the runtime of a packed application, in a window. It reads no
// command line: the application is the image at the end of its own file
// (vzpack --window puts it there).
#include "tools/window_runtime.h"

int main(int argc, char** argv) {
  oxe::WindowRunRequest request;
  return oxe::RunWindowRuntime(argc, argv, request);
}
