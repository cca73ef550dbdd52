// The table of vzrun's Qt part, the one symbol its module exports for vzrun.
#include "tools/qt_part.h"

#include "tools/window_runtime.h"

namespace {

int RunWindow(int argc, char** argv, const char* file, oxe::StandardWriter writer) {
  oxe::WindowRunRequest request;
  request.file = file;
  request.writer = writer;
  return oxe::RunWindowRuntime(argc, argv, request);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const oxe::VzrunQtPart* OxeVzrunQtPart() {
  static const oxe::VzrunQtPart part{&oxe::WriteFigurePictures, &oxe::RunOnPicture, &RunWindow};
  return &part;
}
