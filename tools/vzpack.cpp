// vzpack: turns an application into a program of its own.
//
//   vzpack APP.vz -o OUT [--memory BYTES] [--about TEXT] [--window]
//
// A headless framework, started as vzrun starts it, loads APP.vz and starts
// it (its init and data handlers and its first draw), so that the image
// holds a running application; the state is saved with the undo history
// collapsed, after a copy of the vzrun beside this program, into OUT, which
// is made executable. Run without arguments, OUT restores the application
// and draws it; it takes vzrun's options. --memory is the largest block the
// packed program may use (8 MiB to 128 MiB, vzrun's own limit, which is
// also the default), --about the
// text its about window shows; with --window OUT is a copy of vzruntime
// instead, which shows the application in a window. What the application
// writes while it starts goes to standard output and standard error. OUT
// may not be APP.vz itself (nor the runtime copied into it) under any name.
// Exit status 0 when OUT was written, 1 when the application or OUT failed,
// 2 for a bad command line.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/status.h"
#include "framework/data/state_image.h"
#include "framework/framework_hooks.h"
#include "framework/status.h"
#include "framework/vz/vz_parser.h"
#include "shell/host/engine_host.h"
#include "shell/host/file_reader.h"
#include "shell/host/host_startup.h"
#include "shell/host/image_stream.h"
#include "tools/host_files.h"
#include "tools/runtime_start.h"

namespace oxe {
namespace {

constexpr int64_t kMemMin = int64_t{8} << 20;
constexpr int64_t kMemMax = int64_t{128} << 20;

constexpr char kUsage[] = "usage: vzpack APP.vz -o OUT [--memory BYTES] [--about TEXT] [--window]\n";

constexpr char kHelp[] =
    "Packs an application into a program of its own: APP.vz (or a data file naming\n"
    "its VZ file) is loaded and started as vzrun starts it (init handlers, data and\n"
    "the first drawing; what they write appears), and OUT is written: an executable\n"
    "copy of the vzrun beside vzpack followed by the application's saved state.\n"
    "OUT run without FILE restores the application, draws it and takes vzrun's\n"
    "options.\n"
    "\n"
    "Options:\n"
    "  -o OUT          the program to write (required)\n"
    "  --memory BYTES  the largest block the packed program may use, 8388608\n"
    "                  (8 MiB) to 134217728 (128 MiB, the default)\n"
    "  --about TEXT    the text the packed program's About window shows\n"
    "  --window        OUT is a copy of vzruntime instead: the application in a\n"
    "                  window\n"
    "  --help          print this help and exit\n"
    "\n"
    "OUT may not be APP.vz itself nor the runtime it copies.\n"
    "\n"
    "Exit status: 0 when OUT was written, 1 when the application failed or OUT\n"
    "could not be written, 2 for a bad command line, an unreadable APP.vz or an\n"
    "OUT that is APP.vz or the runtime.\n";

struct PackOptions {
  const char* app = nullptr;
  const char* out = nullptr;
  int64_t memory = kMemMax;
  const char* about = "";
  bool window = false;  // the image after vzruntime instead of vzrun
};

int Usage(const char* complaint, const char* argument) {
  std::fprintf(stderr, "vzpack: %s", complaint);
  if (argument != nullptr) std::fprintf(stderr, " '%s'", argument);
  std::fprintf(stderr, "\n%s", kUsage);
  return 2;
}

// A block size within what vzrun, which runs the packed program, grows to.
bool ParseMemory(const char* text, int64_t* bytes) {
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || n < kMemMin || n > kMemMax) return false;
  *bytes = n;
  return true;
}

int ParseArguments(int argc, char** argv, PackOptions* options) {
  for (int k = 1; k < argc; ++k) {
    const char* word = argv[k];
    const bool takesValue =
        std::strcmp(word, "-o") == 0 || std::strcmp(word, "--memory") == 0 || std::strcmp(word, "--about") == 0;
    if (takesValue) {
      if (k + 1 >= argc) return Usage("this option needs a value:", word);
      const char* value = argv[++k];
      if (word[1] == 'o') options->out = value;
      else if (word[2] == 'a') options->about = value;
      else if (!ParseMemory(value, &options->memory)) return Usage("not a block size in bytes (8 MiB to 128 MiB):", value);
    } else if (std::strcmp(word, "--window") == 0) {
      options->window = true;
    } else if (word[0] == '-' && word[1] != '\0') {
      return Usage("unknown option", word);
    } else if (options->app == nullptr) {
      options->app = word;
    } else {
      return Usage("too many arguments", nullptr);
    }
  }
  if (options->app == nullptr) return Usage("no application given", nullptr);
  if (options->out == nullptr) return Usage("no output given (-o OUT)", nullptr);
  return 0;
}

// Whether two paths name one file, through symbolic and hard links alike;
// false when either is not there.
bool SameFile(const char* a, const char* b) {
  struct stat first, second;
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::string RuntimePath(const PackOptions& options) {
  return ExecutableDirectory() + (options.window ? "vzruntime" : "vzrun");
}

// Writing OUT truncates it first: OUT must be neither the application's
// file nor the runtime that is copied into it. 0, or 2 after a message.
int RefuseOutputOverInput(const PackOptions& options) {
  if (SameFile(options.out, options.app)) {
    std::fprintf(stderr, "vzpack: the output '%s' is the application '%s' itself\n", options.out, options.app);
    return 2;
  }
  if (SameFile(options.out, RuntimePath(options).c_str())) {
    std::fprintf(stderr, "vzpack: the output '%s' is the runtime itself\n", options.out);
    return 2;
  }
  return 0;
}

int Fail(EngineHost& host, int status) {
  std::fflush(stdout);
  std::fprintf(stderr, "vzpack: %s\n",
               host.HasFramework() ? host.GetFrameworkErrorText(status) : GetFrameworkErrorText(nullptr, status));
  return 1;
}

void WriteStandardStream(int fd, const char* bytes, int length, void*) {
  std::FILE* stream = fd == 2 ? stderr : stdout;
  if (fd == 2) std::fflush(stdout);
  std::fwrite(bytes, 1, static_cast<size_t>(length), stream);
}

bool CopyFile(std::FILE* from, std::FILE* to) {
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
    if (std::fwrite(buffer, 1, n, to) != n) return false;
  return !std::ferror(from);
}

// OUT: the runtime's bytes, then the image, whose positions are offsets
// in OUT; 0 or 1 after a message.
int WritePackedProgram(EngineHost& host, const PackOptions& options) {
  const std::string runtime = RuntimePath(options);
  std::FILE* in = std::fopen(runtime.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "vzpack: cannot read the runtime '%s'\n", runtime.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(options.out, "wb");
  if (out == nullptr) {
    std::fclose(in);
    std::fprintf(stderr, "vzpack: cannot write '%s'\n", options.out);
    return 1;
  }
  const bool copied = CopyFile(in, out);
  std::fclose(in);
  const int status = copied ? SaveStateImage(host.handle(), static_cast<int32_t>(options.memory), options.about,
                                             static_cast<int32_t>(std::strlen(options.about)), true,
                                             &WriteImageField, &SeekImageStream, out)
                            : kReadWriteError;
  const bool closed = std::fclose(out) == 0;
  if (status != 0 || !closed) {
    std::remove(options.out);
    if (status != 0 && status != kReadWriteError) return Fail(host, status);
    std::fprintf(stderr, "vzpack: cannot write '%s'\n", options.out);
    return 1;
  }
  if (::chmod(options.out, 0755) != 0) {
    std::fprintf(stderr, "vzpack: cannot make '%s' executable\n", options.out);
    return 1;
  }
  return 0;
}

int Main(int argc, char** argv) {
  PackOptions options;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (const int bad = ParseArguments(argc, argv, &options)) return bad;
  if (const int bad = RefuseOutputOverInput(options)) return bad;
  std::string text;
  if (!ReadApplicationFile(options.app, &text)) {
    std::fprintf(stderr, "vzpack: cannot read '%s'\n", options.app);
    return 2;
  }
  // Started as vzrun starts for a FILE, so that the packed program finds
  // the tables the compiled code was made against.
  EngineHost host(kMemMin, kMemMax);
  PictureView picture;
  HostParts parts;
  parts.hooks.writer = &WriteStandardStream;
  parts.view = &picture;
  if (const int status = StartEngineHost(host, parts)) return Fail(host, status);
  SetProgramDirectory(DirectoryOf(options.app));
  if (const int status = RegisterRuntimeTables(host)) return Fail(host, status);

  const char* slash = std::strrchr(options.app, '/');
  const char* name = slash != nullptr ? slash + 1 : options.app;
  int32_t id = -1;
  bool isDataFile = false;
  int status = LoadAppOrDataText(host.handle(), &id, name, -1, options.app, text.data(),
                                 static_cast<int32_t>(text.size()), true, &isDataFile, &LoadRequestedExtension,
                                 nullptr);
  if (status == 0 && id < 0) status = kNonexistentInstance;
  if (status != 0) return Fail(host, status);
  SizeFirstView(host, picture, id);
  if ((status = host.StartInstance(id)) != 0) return Fail(host, status);
  std::fflush(stdout);
  return WritePackedProgram(host, options);
}

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return oxe::Main(argc, argv); }
