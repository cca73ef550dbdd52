/*
 * Looks only at environment variables, without trying to connect to a display; a variable set to
 * the empty string counts as unset.
 */
#include "tools/display_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace oxe {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool DisplayAvailable() { return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

int RefuseWithoutDisplay(const char* program) {
  if (DisplayAvailable()) return 0;
  // "/opt/bin/vzrun" is reported as "vzrun"; a name without a slash is printed whole.
  const char* slash = std::strrchr(program, '/');
  std::fprintf(stderr, "%s: the window needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
               slash != nullptr ? slash + 1 : program);
  return 2;
}

}  // namespace oxe
