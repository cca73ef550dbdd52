// vzrun's Qt part is carried in its own read-only data (the build puts the
// module's bytes there): it is handed to the loader as an anonymous file in
// memory, so that neither vzrun nor a program packed from it needs a file
// beside it.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/qt_part.h"

extern "C" const unsigned char oxe_vzrun_qt_bytes[];
extern "C" const unsigned char oxe_vzrun_qt_bytes_end[];

namespace oxe {
namespace {

// The module's bytes in a file of memory; its descriptor, or -1 with errno.
int ModuleFile() {
  const int fd = memfd_create(kVzrunQtModule, MFD_CLOEXEC);
  if (fd < 0) return -1;
  const unsigned char* at = oxe_vzrun_qt_bytes;
  while (at < oxe_vzrun_qt_bytes_end) {
    const ssize_t written = write(fd, at, static_cast<size_t>(oxe_vzrun_qt_bytes_end - at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      close(fd);
      errno = error;
      return -1;
    }
    at += written;
  }
  return fd;
}

}  // namespace

const VzrunQtPart* LoadVzrunQtPart() {
  static const VzrunQtPart* part = nullptr;
  if (part != nullptr) return part;
  std::string failure;
  const int fd = ModuleFile();
  if (fd < 0) {
    failure = std::strerror(errno);
  } else {
    // Never closed or unloaded: Qt's objects live until the process ends.
    void* module = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = module != nullptr ? reinterpret_cast<VzrunQtEntry>(dlsym(module, kVzrunQtEntry)) : nullptr;
    if (entry != nullptr) part = entry();
    else failure = dlerror();
  }
  if (part == nullptr) {
    std::fflush(stdout);
    std::fprintf(stderr, "vzrun: cannot load its pictures and window: %s\n", failure.c_str());
  }
  return part;
}

}  // namespace oxe
