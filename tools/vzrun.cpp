// vzrun: the headless runtime of an application.
//
//   vzrun FILE     loads FILE, a VZ file or a data file naming the VZ file
//                  beside it, and starts the application
//   vzrun [FILE] -e TEXT [--dump-figures] [--png DIR]
//                  then runs TEXT as a command line in the current figure;
//                  --dump-figures prints every figure's display list after
//                  the run, --png DIR paints every figure into DIR/ID.png
//                  (test aids)
//   vzrun --help   prints the usage, the options and the environment
//
// The host is the runtime's engine host and start-up, with a picture of
// 640 by 480 as its view. With a FILE no window can be created; without
// one it acts as a host with a command window, whose windows are always
// granted, so that `figure` makes plain figures. What the application
// writes on descriptors 1 and 2 goes to standard output and standard error
// as it is written (3 is dropped); `quit` ends the run after the current
// event with status 0; an interrupt (SIGINT) stops the running code with
// the break message, status 1. Library files are looked for in the
// current directory and the application's. The block starts at 8 MiB and
// grows up to 128 MiB. A failure prints the framework's text of its status
// (with its line) on standard error and the exit status is 1; a bad command
// line exits with 2. With OXE_TEST_STRESS=1 the block starts at the
// smallest size and moves to a fresh allocation at every growth, as in the
// tests' stress mode.
//
// Options are read in one place (ParseArguments) into VzrunOptions; a new
// option adds a row to kOptions and a field there.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/status.h"
#include "framework/figure_command_line.h"
#include "framework/figure_dump.h"
#include "framework/framework_hooks.h"
#include "framework/instance_lifecycle.h"
#include "framework/vz_parser.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_startup.h"
#include "shell/host/url_reader.h"
#include "tools/figure_pictures.h"
#include "tools/host_files.h"

namespace oxe {
namespace {

constexpr int64_t kSmallestBlock = kFrameworkHeaderBytes + 53248;
constexpr int64_t kMemMin = int64_t{8} << 20;
constexpr int64_t kMemMax = int64_t{128} << 20;
constexpr int64_t kLargestText = int64_t{64} << 20;

bool StressMode() {
  const char* value = std::getenv("OXE_TEST_STRESS");
  return value != nullptr && value[0] != '\0' && value[0] != '0';
}

struct VzrunOptions {
  const char* file = nullptr;
  const char* commandLine = nullptr;
  bool dumpFigures = false;
  const char* pngDirectory = nullptr;
  bool help = false;
};

// One row per option: its word, whether it takes a value, and what it sets.
struct OptionRow {
  const char* word;
  bool takesValue;
  void (*apply)(VzrunOptions* options, const char* value);
  const char* help;
};

const OptionRow kOptions[] = {
    {"-e", true, [](VzrunOptions* o, const char* v) { o->commandLine = v; },
     "run TEXT as a command line in the current figure"},
    {"--dump-figures", false, [](VzrunOptions* o, const char*) { o->dumpFigures = true; },
     "print every figure's display list after the run"},
    {"--png", true, [](VzrunOptions* o, const char* v) { o->pngDirectory = v; },
     "after the run, paint every figure at 640 x 480 into DIR/ID.png"},
    {"--help", false, [](VzrunOptions* o, const char*) { o->help = true; }, "print this help and exit"},
};

constexpr char kUsage[] = "usage: vzrun FILE | vzrun [FILE] -e TEXT [--dump-figures] | vzrun --help\n";

int Usage(const char* complaint, const char* argument) {
  std::fprintf(stderr, "vzrun: %s", complaint);
  if (argument != nullptr) std::fprintf(stderr, " '%s'", argument);
  std::fprintf(stderr, "\n%s", kUsage);
  return 2;
}

// 0 with the options filled in, or the exit status of a bad command line.
int ParseArguments(int argc, char** argv, VzrunOptions* options) {
  for (int k = 1; k < argc; ++k) {
    const char* word = argv[k];
    if (word[0] == '-' && word[1] != '\0') {
      const OptionRow* row = nullptr;
      for (const OptionRow& candidate : kOptions)
        if (std::strcmp(candidate.word, word) == 0) row = &candidate;
      if (row == nullptr) return Usage("unknown option", word);
      const char* value = nullptr;
      if (row->takesValue) {
        if (k + 1 >= argc) return Usage("this option needs a value:", word);
        value = argv[++k];
      }
      row->apply(options, value);
    } else if (options->file == nullptr) {
      options->file = word;
    } else {
      return Usage("too many arguments", nullptr);
    }
  }
  if (!options->help && options->file == nullptr && options->commandLine == nullptr)
    return Usage("no file given", nullptr);
  return 0;
}

void PrintHelp() {
  std::printf("%s\nRuns an application without windows: loads FILE (a VZ file, or a data file\n"
              "whose first line names the VZ file beside it) and starts it. What it writes\n"
              "on descriptors 1 and 2 goes to standard output and standard error.\n\n",
              kUsage);
  std::printf("  FILE           the application\n");
  for (const OptionRow& row : kOptions) std::printf("  %-14s %s\n", row.word, row.help);
  std::printf("\nEnvironment:\n"
              "  OXE_TEST_STRESS  1: start from the smallest block and move it at every\n"
              "                   growth, as the tests' stress mode does\n"
              "\nExit status: 0 when the application started, 1 after an error, 2 for a bad\n"
              "command line or a file that cannot be read.\n");
}

bool ReadFile(const char* path, std::string* text) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text->append(buffer, n);
    if (static_cast<int64_t>(text->size()) > kLargestText) break;
  }
  const bool ok = !std::ferror(in) && static_cast<int64_t>(text->size()) <= kLargestText;
  std::fclose(in);
  return ok;
}

std::string DirectoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

// "+readfn" for the VZ file a data file names: NAME.vz beside the data file
// (the reference), and nothing else.
int ReadVzFileBeside(InterpContext*, const char* name, const char* suffix, const char* reference, char* buffer,
                     int bufferSize, int* length, int* firstLine, int* sandboxed, intptr_t) {
  if (suffix == nullptr || std::strcmp(suffix, ".vz") != 0 || reference == nullptr) return kFileNotFound;
  if (name[0] == '\0' || std::strpbrk(name, "/\\:") != nullptr || std::strcmp(name, "..") == 0) return kFileNotFound;
  const std::string path = DirectoryOf(reference) + name + suffix;
  std::string text;
  if (!ReadFile(path.c_str(), &text)) return kFileNotFound;
  if (buffer != nullptr) {
    if (static_cast<int64_t>(text.size()) >= bufferSize) return kDataOverflow;
    std::memcpy(buffer, text.data(), text.size());
  }
  *length = static_cast<int>(text.size());
  if (firstLine != nullptr) *firstLine = 1;
  if (sandboxed != nullptr) *sandboxed = 0;
  return kOk;
}

const ExtFunctionRecord kVzFileTable[] = {
    {AsExtFn(&ReadVzFileBeside), 0, 0, "+readfn", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

// Extension libraries are loaded by the shell's extension loader; until it
// exists an application that needs one cannot run here: a table the
// runtime does not load would leave calls going to the wrong records.
int RefuseExtension(FrameworkContext*, const char*, int32_t, void*) { return kNotSupported; }

int Fail(EngineHost& host, int status) {
  std::fflush(stdout);
  // Without a framework only the fixed texts are there.
  std::fprintf(stderr, "vzrun: %s\n",
               host.HasFramework() ? host.GetFrameworkErrorText(status) : GetFrameworkErrorText(nullptr, status));
  return 1;
}

// Descriptor 1 to standard output (line-buffered), 2 to standard error
// after what standard output holds.
void WriteStandardStream(int fd, const char* bytes, int length, void*) {
  if (fd == 2) {
    std::fflush(stdout);
    std::fwrite(bytes, 1, static_cast<size_t>(length), stderr);
    std::fflush(stderr);
  } else {
    std::fwrite(bytes, 1, static_cast<size_t>(length), stdout);
  }
}

volatile std::sig_atomic_t breakRequested = 0;
bool quitRequested = false;

void RequestBreak(int) { breakRequested = 1; }
bool PollBreak(void*) { return breakRequested != 0; }
void RequestQuit(void*) { quitRequested = true; }

// The command window's host grants every window.
bool GrantWindow(FrameworkContext*, int32_t, intptr_t* window, void*) {
  static intptr_t made = 0;
  *window = ++made;
  return true;
}

int Main(int argc, char** argv) {
  VzrunOptions options;
  if (const int bad = ParseArguments(argc, argv, &options)) return bad;
  if (options.help) {
    PrintHelp();
    return 0;
  }
  std::string text;
  if (options.file != nullptr && !ReadFile(options.file, &text)) {
    std::fprintf(stderr, "vzrun: cannot read '%s'\n", options.file);
    return 2;
  }

  // Output appears as the program writes it, a line at a time.
  std::setvbuf(stdout, nullptr, _IOLBF, 1 << 16);
  const bool stress = StressMode();
  EngineHostSettings settings;
  settings.memory = stress ? &MovingBlockMemory() : &HeapBlockMemory();
  EngineHost host(stress ? kSmallestBlock : kMemMin, kMemMax, settings);
  PictureView picture;
  HostParts parts;
  parts.hooks.writer = &WriteStandardStream;
  parts.hooks.quit = &RequestQuit;
  parts.cancel = &PollBreak;
  parts.createWindow = options.file == nullptr ? &GrantWindow : nullptr;
  parts.view = &picture;
  if (const int status = StartEngineHost(host, parts)) return Fail(host, status);
  std::signal(SIGINT, &RequestBreak);
  UrlReaderSettings urls;
  urls.cancel = &PollBreak;
  SetUrlReaderSettings(urls);
  SetProgramDirectory(options.file != nullptr ? DirectoryOf(options.file) : std::string());
  if (const int status = host.Run([](FrameworkContext* c) {
        return AddExtensionTable(FrameworkInterp(c), kVzFileTable, false);
      }))
    return Fail(host, status);

  if (options.file != nullptr) {
    const char* slash = std::strrchr(options.file, '/');
    const char* name = slash != nullptr ? slash + 1 : options.file;
    int32_t id = -1;
    bool isDataFile = false;
    int status = LoadAppOrDataText(host.handle(), &id, name, -1, options.file, text.data(),
                                   static_cast<int32_t>(text.size()), true, &isDataFile, &RefuseExtension,
                                   nullptr);
    if (status != 0) return Fail(host, status);
    if (id >= 0) status = host.StartInstance(id);
    std::fflush(stdout);
    if (status != 0) return Fail(host, status);
  }
  // The command line reports its own errors on descriptor 2, as the
  // command window shows them.
  int exitStatus = 0;
  if (options.commandLine != nullptr && !quitRequested) {
    const int status = RunFigureCommandLine(host.handle(), options.commandLine, -1);
    // A lack of room that growth could not mend (the block at its largest)
    // comes back unreported.
    if (IsFrameworkMemoryStatus(status)) Fail(host, status);
    if (status != 0) exitStatus = 1;
  }
  // quit ends the run after the event that asked for it, successfully.
  if (quitRequested) exitStatus = 0;
  if (options.dumpFigures) {
    DumpFigures(
        host.framework(),
        [](const char* bytes, int32_t length, void*) { std::fwrite(bytes, 1, static_cast<size_t>(length), stdout); },
        nullptr);
  }
  if (options.pngDirectory != nullptr && WriteFigurePictures(host.handle(), options.pngDirectory) != 0)
    exitStatus = 1;
  std::fflush(stdout);
  return exitStatus;
}

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return oxe::Main(argc, argv); }
