// vzrun: the headless runtime of an application.
//
//   vzrun FILE     loads FILE, a VZ file or a data file naming the VZ file
//                  beside it, and starts the application
//   vzrun [FILE] [--key K | --idle N | --png DIR | -e TEXT | --click X,Y |
//          --drag X0,Y0,X1,Y1 | --dblclick X,Y | --wheel X,Y,D | --hover X,Y |
//          --save-data FILE | --save-vz FILE]... [--dump-figures]
//                  then runs the events in the order given: a key press
//                  (a character, or right, left, up, down, enter, tab,
//                  esc, backspace), the mouse on
//                  the application's picture (pixels; ",shift" holds
//                  Shift), N ticks of the
//                  view timer on a clock that reads 0.1 s at each tick, a
//                  picture of every figure (DIR/NAME.png for the
//                  application, DIR/ID.png for other figures), a command
//                  line in the current figure, the application's data
//                  saved as a data file or as the VZ file with its data as
//                  new defaults (doubles in the shortest exact text; FILE
//                  changes only when the whole save succeeded, through
//                  FILE.tmp); --dump-figures prints every
//                  figure's display list at the end
//   vzrun FILE [--menus | --menu T | --copy T | --paste T FILE | --language TEXT]...
//                  the application's menus as the host walks them, with
//                  their states; the menu item titled T; the text of the
//                  export item T on standard output as it is; FILE's bytes
//                  handed to the import item T; a language by code or name
//   vzrun --window [FILE]
//                  opens FILE (or the application packed after this
//                  executable) in the runtime's window instead; without a
//                  display, a message and status 2
//   vzrun --help   prints the usage, the options and the environment
//   vzrun [options] without FILE and -e: restores the application packed
//                  after this executable (vzpack), draws each instance and
//                  runs the options as for a FILE; without one, a message
//                  and status 1
//
// The host is the runtime's engine host and start-up, with a picture of
// 640 by 480 as its view. The application is laid out at the size it asks
// for (else the picture's) before it starts, so that the redraw its start
// ends with is the first paint's; after each event the restarts and
// redraws it asked for are done, as the window does them. A failed event
// prints its message and the run goes on; the exit status is then 1 (a key
// nothing handles and an idle tick that is not due are no failures; an
// event with nothing to act on is one). With a FILE no window can be created; without
// one it acts as a host with a command window, whose windows are always
// granted, so that `figure` makes plain figures. What the application
// writes on descriptors 1 and 2 goes to standard output and standard error
// as it is written (3 is dropped); code that waits for standard input
// (descriptor 0) reads vzrun's own, a line at a time; extension libraries
// come from the folder "VZRuntimeExt" beside vzrun; `quit` ends the run after the current
// event with status 0; an interrupt (SIGINT) stops the running code with
// the break message, status 1. Function files and library files are looked
// for in the current directory, then the application's. The block starts at 8 MiB and
// grows up to 128 MiB. A failure prints the framework's text of its status
// (with its line) on standard error and the exit status is 1; a bad command
// line exits with 2. With OXE_TEST_STRESS=1 the block starts at the
// smallest size and moves to a fresh allocation at every growth, as in the
// tests' stress mode.
//
// Pictures, the picture the mouse events act on and the window are vzrun's
// Qt part (tools/qt_part.h), loaded by the first event that needs them.
//
// Options are read in one place (ParseArguments) into VzrunOptions; a new
// option adds a row to kOptions and a field there.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/status.h"
#include "framework/data/data_writer.h"
#include "framework/instances/dialogs.h"
#include "framework/host_interface.h"
#include "framework/figure/figure_command_line.h"
#include "framework/instances/app_records.h"
#include "framework/events/app_commands.h"
#include "framework/figure/figure_dump.h"
#include "framework/framework_hooks.h"
#include "framework/events/idle_handler.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/events/key_events.h"
#include "framework/events/mouse_cursor.h"
#include "framework/events/mouse_events.h"
#include "framework/instances/languages.h"
#include "framework/events/menu_states.h"
#include "framework/events/menu_walk.h"
#include "framework/figure/redraw.h"
#include "framework/status.h"
#include "framework/figure/subplot_layout.h"
#include "framework/events/text_field_editing.h"
#include "textio/charsets.h"
#include "framework/vz/vz_parser.h"
#include "shell/host/engine_host.h"
#include "shell/host/file_reader.h"
#include "shell/host/host_startup.h"
#include "shell/host/image_stream.h"
#include "shell/host/url_reader.h"
#include "tools/display_check.h"
#include "tools/figure_pictures.h"
#include "tools/help_files.h"
#include "tools/host_files.h"
#include "tools/qt_part.h"
#include "tools/runtime_start.h"

namespace oxe {
namespace {

constexpr int64_t kSmallestBlock = kFrameworkHeaderBytes + 53248;
constexpr int64_t kMemMin = int64_t{8} << 20;
constexpr int64_t kMemMax = int64_t{128} << 20;

bool StressMode() {
  const char* value = std::getenv("OXE_TEST_STRESS");
  return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// The events run after the start, in the order given.
struct VzrunStep {
  enum Kind {
    kCommandLine, kKey, kIdle, kPictures, kClick, kDrag, kDoubleClick, kWheel, kHover,
    kSaveData, kSaveVz, kMenus, kMenu, kCopy, kPaste, kLanguage
  } kind;
  const char* value;
  const char* second = nullptr;  // --paste's file
  const char* word = nullptr;    // the option as given, for messages
};

struct VzrunOptions {
  const char* file = nullptr;
  std::vector<VzrunStep> steps;
  bool dumpFigures = false;
  bool help = false;
  bool idleTicks = false;
  bool packed = false;  // no FILE and no -e: the application packed after this executable
  bool window = false;
  // --size and --dpi: the picture's pixels (the application's own request
  // gives way to them) and the resolution it is laid out at.
  const char* size = nullptr;
  const char* dpi = nullptr;
  PictureSettings pictures;
  // The scripted prompt: one answer per dialog, in order (null: Cancel).
  bool scriptedPrompt = false;
  std::vector<const char*> answers;
};

// One row per option: its word, whether it takes a value, and what it sets.
struct OptionRow {
  const char* word;
  bool takesValue;
  void (*apply)(VzrunOptions* options, const char* value);
  const char* help;
  bool takesSecondValue = false;  // stored as the step's second value
};

const OptionRow kOptions[] = {
    {"-e", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kCommandLine, v}); },
     "run TEXT as a command line in the current figure"},
    {"--key", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kKey, v}); },
     "press the key K: a character, or right, left, up, down, enter, tab, esc, backspace"},
    {"--idle", true,
     [](VzrunOptions* o, const char* v) {
       o->steps.push_back({VzrunStep::kIdle, v});
       o->idleTicks = true;
     },
     "N ticks of the view timer; the clock reads 0.1 s more at each"},
    {"--png", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kPictures, v}); },
     "paint the application into DIR/NAME.png, other figures into DIR/ID.png"},
    {"--size", true, [](VzrunOptions* o, const char* v) { o->size = v; },
     "WxH: pictures of W x H pixels (default: the size the application asks for, else 640x480)"},
    {"--dpi", true, [](VzrunOptions* o, const char* v) { o->dpi = v; },
     "N: lay pictures out at N dots per inch (default 96: text and lines as on the screen)"},
    {"--click", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kClick, v}); },
     "X,Y[,shift]: press and release the mouse at picture pixel (X, Y)"},
    {"--drag", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kDrag, v}); },
     "X0,Y0,X1,Y1[,shift]: press at (X0, Y0), move to (X1, Y1), release"},
    {"--dblclick", true,
     [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kDoubleClick, v}); },
     "X,Y: a click, then a double click there"},
    {"--wheel", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kWheel, v}); },
     "X,Y,D: turn the wheel by D notches at (X, Y)"},
    {"--hover", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kHover, v}); },
     "X,Y[,shift]: move the pointer there; prints 'hover C [TEXT]', the cursor and status text"},
    {"--save-data", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kSaveData, v}); },
     "write the application's data as a data file FILE"},
    {"--save-vz", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kSaveVz, v}); },
     "write the application with its data as new defaults into FILE"},
    {"--menus", false, [](VzrunOptions* o, const char*) { o->steps.push_back({VzrunStep::kMenus, nullptr}); },
     "print the application's menus, import, export, plot and language items"},
    {"--menu", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kMenu, v}); },
     "run the menu item titled T"},
    {"--copy", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kCopy, v}); },
     "write the text of the export item T to standard output"},
    {"--paste", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kPaste, v}); },
     "--paste T FILE: hand FILE's bytes to the import item T", true},
    {"--language", true, [](VzrunOptions* o, const char* v) { o->steps.push_back({VzrunStep::kLanguage, v}); },
     "make the language with that code or name current"},
    {"--answer", true,
     [](VzrunOptions* o, const char* v) {
       o->scriptedPrompt = true;
       o->answers.push_back(v);
     },
     "answer the next dialog with OK and TEXT as its edited text"},
    {"--cancel", false,
     [](VzrunOptions* o, const char*) {
       o->scriptedPrompt = true;
       o->answers.push_back(nullptr);
     },
     "answer the next dialog with Cancel"},
    {"--dump-figures", false, [](VzrunOptions* o, const char*) { o->dumpFigures = true; },
     "print every figure's display list after the run"},
    {"--window", false, [](VzrunOptions* o, const char*) { o->window = true; },
     "open the application in a window (no other options)"},
    {"--help", false, [](VzrunOptions* o, const char*) { o->help = true; }, "print this help and exit"},
};

constexpr char kUsage[] =
    "usage: vzrun FILE | vzrun [FILE] -e TEXT [--dump-figures] | vzrun --help\n"
    "       vzrun FILE [--key K | --idle N | --png DIR | -e TEXT | --save-data FILE |\n"
    "                   --save-vz FILE]... [--size WxH] [--dpi N]\n";

// A key by name (an arrow) or as one character; false for anything else.
bool ParseKey(const char* text, uint16_t* key) {
  const struct {
    const char* name;
    uint16_t key;
  } kNamed[] = {{"right", kKeyRight}, {"left", kKeyLeft}, {"up", kKeyUp},          {"down", kKeyDown},
                {"enter", kKeyEnter},  {"tab", kKeyTab},   {"esc", kKeyEscape}, {"backspace", kKeyBackspace}};
  uint16_t found = 0;
  for (const auto& named : kNamed)
    if (std::strcmp(text, named.name) == 0) found = named.key;
  if (found == 0) {
    const int length = static_cast<int>(std::strlen(text));
    int position = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!DecodeUtf8CharLenient(bytes, length, &position, &found) || position != length || found == 0) return false;
  }
  if (key != nullptr) *key = found;
  return true;
}

// The numbers of a mouse option, separated by commas: `count` of them, then
// an optional ",shift". False for anything else.
struct MouseArguments {
  double v[4] = {0, 0, 0, 0};
  bool shift = false;
};

bool ParseMouse(const char* text, int count, MouseArguments* out) {
  const char* at = text;
  for (int k = 0; k < count; ++k) {
    char* end = nullptr;
    out->v[k] = std::strtod(at, &end);
    if (end == at || !std::isfinite(out->v[k])) return false;
    at = end;
    if (k + 1 < count) {
      if (*at != ',') return false;
      ++at;
    }
  }
  if (*at == '\0') return true;
  if (std::strcmp(at, ",shift") != 0) return false;
  out->shift = true;
  return true;
}

// How many numbers a mouse step takes and whether it may end with ",shift".
bool MouseShape(VzrunStep::Kind kind, int* count, bool* shift) {
  switch (kind) {
    case VzrunStep::kClick: case VzrunStep::kHover: *count = 2; *shift = true; return true;
    case VzrunStep::kDrag: *count = 4; *shift = true; return true;
    case VzrunStep::kDoubleClick: *count = 2; *shift = false; return true;
    case VzrunStep::kWheel: *count = 3; *shift = false; return true;
    default: return false;
  }
}

bool ValidMouseStep(const VzrunStep& step) {
  int count = 0;
  bool shift = false;
  if (!MouseShape(step.kind, &count, &shift)) return true;
  MouseArguments a;
  return ParseMouse(step.value, count, &a) && (shift || !a.shift);
}

// A count of ticks from 0 to a million; -1 for anything else.
int ParseTicks(const char* text) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 0 || n > 1000000) return -1;
  return static_cast<int>(n);
}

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
      const size_t steps = options->steps.size();
      row->apply(options, value);
      if (options->steps.size() > steps) options->steps.back().word = row->word;
      if (row->takesSecondValue) {
        if (k + 1 >= argc) return Usage("this option needs two values:", word);
        options->steps.back().second = argv[++k];
      }
    } else if (options->file == nullptr) {
      options->file = word;
    } else {
      return Usage("too many arguments", nullptr);
    }
  }
  bool commandLine = false;
  for (const VzrunStep& step : options->steps) {
    commandLine = commandLine || step.kind == VzrunStep::kCommandLine;
    if (step.kind == VzrunStep::kKey && !ParseKey(step.value, nullptr)) return Usage("unknown key", step.value);
    if (step.kind == VzrunStep::kIdle && ParseTicks(step.value) < 0) return Usage("not a tick count:", step.value);
    if (!ValidMouseStep(step)) return Usage("not a pointer position:", step.value);
  }
  if (options->size != nullptr &&
      !ParsePictureSize(options->size, &options->pictures.width, &options->pictures.height))
    return Usage("not a picture size (WxH, each side from 1 pixel to the largest picture):", options->size);
  options->pictures.sizeGiven = options->size != nullptr;
  if (options->dpi != nullptr && !ParsePictureDpi(options->dpi, &options->pictures.dpi))
    return Usage("not a resolution (24 to 2400 dots per inch):", options->dpi);
  options->packed = !options->help && options->file == nullptr && !commandLine;
  if (options->window && !options->steps.empty()) return Usage("--window takes no other options", nullptr);
  return 0;
}

void PrintHelp() {
  std::printf("%s\nRuns an application without windows: loads FILE (a VZ file, or a data file\n"
              "whose first line names the VZ file beside it) and starts it. Without FILE\n"
              "and -e it restores the application that vzpack packed after this program\n"
              "and draws it. What it writes on descriptors 1 and 2 goes to standard\n"
              "output and standard error.\n\n",
              kUsage);
  std::printf("  FILE           the application\n");
  for (const OptionRow& row : kOptions) std::printf("  %-14s %s\n", row.word, row.help);
  std::printf("\nEnvironment:\n"
              "  OXE_TEST_STRESS  1: start from the smallest block and move it at every\n"
              "                   growth, as the tests' stress mode does\n"
              "\nExit status: 0 when the application started, 1 after an error, 2 for a bad\n"
              "command line or a file that cannot be read.\n");
}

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

// The clock of --idle: 0.1 s more at each tick, 0 before the first, so
// that idle runs give the same results on every run.
double fakeNow = 0;

double ReadTickClock(void* slot, bool, bool reset) {
  auto* moment = static_cast<double*>(slot);
  const double elapsed = fakeNow - *moment;
  if (reset) *moment = fakeNow;
  return elapsed;
}

// The application file's name without its directory and extension.
std::string PictureName(const char* file) {
  const char* slash = std::strrchr(file, '/');
  std::string name = slash != nullptr ? slash + 1 : file;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The application's first layout: the size --size gives, else the one it
// asks for (before it starts: a data file's; when it starts: its init
// handlers'), else the picture's default. The picture view takes it, so
// that the size stays at the later events.
void SizeView(EngineHost& host, PictureView& picture, int32_t id, const VzrunOptions& options) {
  if (options.size != nullptr) {
    int32_t width = 640, height = 480;
    picture.GetSize(&width, &height);
    ResizeInstanceView(host.handle(), id, 0, width, 0, height);
    return;
  }
  SizeFirstView(host, picture, id);
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (GetFigureExtents(host.framework(), id, &x0, &x1, &y0, &y1) == 0)
    picture.Resize(static_cast<int32_t>(std::lround(x1 - x0)), static_cast<int32_t>(std::lround(std::fabs(y1 - y0))));
}

// The application packed after this executable, restored and drawn as
// the window draws it; the restore's status.
int RestoreOwnImage(EngineHost& host, PictureView& picture, int32_t* app, std::string* pictureName,
                    const VzrunOptions& options) {
  std::FILE* self = std::fopen("/proc/self/exe", "rb");
  if (self == nullptr) return kFileNotFound;
  int64_t offset = 0;
  const int status = FindAppendedImage(self, &offset) ? host.RestoreImage(&ReadImageField, &SeekImageStream, self)
                                                      : kEndOfFile;
  std::fclose(self);
  if (status != 0) return status;
  *app = host.FindFirstAppInstance();
  const char* name = nullptr;
  int32_t length = 0;
  if (*app >= 0 && GetInstanceName(host.framework(), *app, &name, &length) == 0)
    *pictureName = PictureName(std::string(name, size_t(length)).c_str());
  for (int32_t k = 0; k < host.framework()->instanceCount; ++k) {
    const int32_t id = InstanceRecordAt(host.framework(), k)->id;
    SizeView(host, picture, id, options);
    if (const int redrawn = host.RedrawInstance(id)) return redrawn;
  }
  return 0;
}

// A mouse step on the application's picture: the event, the updates it
// asks for, the repaint; hover prints the cursor and the status text.
struct MouseStep {
  EngineHost* host;
  VzrunStep::Kind kind;
  MouseArguments a;
  int32_t id;
  std::string statusText;
};

void TakeStatusText(FrameworkContext*, int32_t, const char* text, void* user) {
  static_cast<MouseStep*>(user)->statusText = text != nullptr ? text : "";
}

// 10200 (no drag follows), 10201 (a text field has the focus) and 10202
// (too soon) are answers, not failures.
int MouseStatus(int status) {
  return status == kNoDragFollows || status == kTextFieldHasFocus || status == kMouseEventTooSoon ? 0 : status;
}

int RunMouseEvent(FrameworkContext** holder, void* data) {
  MouseStep& m = *static_cast<MouseStep*>(data);
  const double* v = m.a.v;
  const MessageFn savedMessage = (*holder)->message;
  void* savedUser = (*holder)->messageUser;
  (*holder)->message = &TakeStatusText;
  (*holder)->messageUser = &m;
  int status = 0;
  switch (m.kind) {
    case VzrunStep::kClick:
    case VzrunStep::kDoubleClick:
      status = MouseDown(holder, m.id, v[0], v[1], m.a.shift);
      if (status == 0) status = MouseUp(holder, m.id, m.a.shift);
      status = MouseStatus(status);
      if (status == 0 && m.kind == VzrunStep::kDoubleClick)
        status = MouseStatus(MouseDoubleClick(holder, m.id, v[0], v[1], false));
      break;
    case VzrunStep::kDrag:
      status = MouseDown(holder, m.id, v[0], v[1], m.a.shift);
      if (status == 0) {
        status = MouseDrag(holder, m.id, v[2], v[3], m.a.shift);
        const int up = MouseUp(holder, m.id, m.a.shift);
        if (MouseStatus(status) == 0) status = up;
      }
      status = MouseStatus(status);
      break;
    case VzrunStep::kWheel:
      status = MouseStatus(MouseScroll(holder, m.id, v[0], v[1], 0, v[2], false));
      break;
    case VzrunStep::kHover: {
      status = MouseStatus(MouseHover(holder, m.id, v[0], v[1], m.a.shift));
      const int32_t cursor = GetCursorAtPoint(*holder, m.id, v[0], v[1], m.a.shift);
      std::printf("hover %d%s%s\n", cursor, m.statusText.empty() ? "" : " ", m.statusText.c_str());
      break;
    }
    default:
      break;
  }
  (*holder)->message = savedMessage;
  (*holder)->messageUser = savedUser;
  return status;
}

int RunMouseStep(EngineHost& host, const VzrunStep& step, int32_t app) {
  if (app < 0) return 0;
  MouseStep m{&host, step.kind, {}, app, {}};
  int count = 0;
  bool shift = false;
  MouseShape(step.kind, &count, &shift);
  ParseMouse(step.value, count, &m.a);
  const VzrunQtPart* qt = LoadVzrunQtPart();
  if (qt == nullptr) return -1;
  return qt->runOnPicture(host.handle(), app, &RunMouseEvent,
                      [](void* data) { return static_cast<MouseStep*>(data)->host->ProcessPendingUpdates(); }, &m);
}

// The application's data (with its source: the whole VZ file) into path:
// written to path.tmp and renamed, so that a failure leaves the file as it
// was. 0, or -1 after the failure has been reported.
int SaveApplication(EngineHost& host, int32_t app, const char* path, bool withSource) {
  if (app < 0) {
    std::fprintf(stderr, "vzrun: no application to save into '%s'\n", path);
    return -1;
  }
  SaveSink& sink = RuntimeSaveSink();
  int status = 0;
  // A value too large for the block: it grows and the save starts again.
  for (;;) {
    sink.bytes.clear();
    status = SaveAppWithData(host.handle(), app, sink.fd, withSource, 0);
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(host.handle(), status)) break;
  }
  host.ProcessPendingUpdates();
  if (status != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "vzrun: %s\n", host.GetFrameworkErrorText(status));
    return -1;
  }
  const std::string temporary = std::string(path) + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  bool written = out != nullptr;
  if (written) {
    written = std::fwrite(sink.bytes.data(), 1, sink.bytes.size(), out) == sink.bytes.size();
    written = std::fclose(out) == 0 && written;
  }
  if (written) written = std::rename(temporary.c_str(), path) == 0;
  sink.bytes.clear();
  if (!written) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "vzrun: cannot write '%s'\n", path);
    return -1;
  }
  return 0;
}

// A window asked to change its size (vzwindowsize) has the new size at the
// next event: the application is laid out for it, as the window's resize
// event would have it.
void FollowViewSize(EngineHost& host, PictureView& picture, int32_t id) {
  int32_t width = 640, height = 480;
  picture.GetSize(&width, &height);
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (GetFigureExtents(host.framework(), id, &x0, &x1, &y0, &y1) != 0) return;
  if (width < 1 || height < 1 || (x1 - x0 == width && std::fabs(y1 - y0) == height)) return;
  ResizeInstanceView(host.handle(), id, 0, width, 0, height);
  host.ProcessPendingUpdates();
}

// The menus as the host's menu bar walks them: the menu items with their
// menus and submenus, the import and export items, the plots and the
// languages, each item with its state byte.
void PrintMenuStep(const char* word, const MenuWalkStep& step, int state) {
  if (step.menu) std::printf("menu %.*s\n", static_cast<int>(step.titleLength), step.title);
  else if (step.submenu && step.title != nullptr) std::printf("submenu %.*s\n", static_cast<int>(step.titleLength), step.title);
  else if (step.submenu) std::printf("endsubmenu\n");
  else if (step.title == nullptr) std::printf("separator\n");
  else std::printf("%s %.*s %d\n", word, static_cast<int>(step.titleLength), step.title, state);
}

void PrintMenus(FrameworkContext* ctx, int32_t id) {
  const struct {
    char kind;
    const char* word;
    bool menus;
  } kWalks[] = {{'m', "item", true}, {'i', "import", false}, {'e', "export", false}, {'f', "plot", false}};
  for (const auto& walk : kWalks) {
    const bool plots = walk.kind == 'f';
    for (int32_t p = -1;;) {
      MenuWalkStep step;
      if (NextMenuItem(ctx, id, walk.kind, &p, &step, !plots, walk.menus) != 0) break;
      const int state = plots ? GetPlotMenuState(ctx, id, p) : UpdateMenuStates(ctx, id, p, 0, nullptr, 0);
      PrintMenuStep(walk.word, step, state);
    }
  }
  for (int32_t p = -1;;) {
    LanguageNames names;
    if (NextLanguageName(ctx, id, &p, &names) != 0) break;
    std::printf("language %.*s %.*s %d\n", static_cast<int>(names.codeLength), names.code,
                static_cast<int>(names.nameLength), names.name, UpdateMenuStates(ctx, id, p, 0, nullptr, 0));
  }
}

// The menu, import or export item with the title, then what it does.
int RunItemStep(EngineHost& host, const VzrunStep& step, int32_t target) {
  const char kind = step.kind == VzrunStep::kMenu ? 'm' : step.kind == VzrunStep::kCopy ? 'e' : 'i';
  int32_t item = -1;
  if (const int status = FindMenuItemByTitle(host.framework(), target, kind, step.value, -1, &item)) return status;
  if (step.kind == VzrunStep::kMenu) return RunMenuHandler(host.handle(), target, item);
  if (step.kind == VzrunStep::kCopy) {
    const char* text = nullptr;
    int32_t length = 0;
    const int status = RunExportHandler(host.handle(), target, item, -1, &text, &length);
    // The text lies in plot memory: it is written before anything else runs.
    if (status == 0) std::fwrite(text, 1, static_cast<size_t>(length), stdout);
    return status;
  }
  std::string bytes;
  if (!ReadApplicationFile(step.second, &bytes)) {
    std::fflush(stdout);
    std::fprintf(stderr, "vzrun: cannot read '%s'\n", step.second);
    return -1;
  }
  return RunImportHandler(host.handle(), target, item, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The scripted input prompt of --answer and --cancel: each dialog is
// printed as "dialog ok[/cancel]: PROMPT[ = TEXT]", TEXT being what its
// field offers (the values, or the text edited before when it shows
// again), and then takes the next answer (none left: Cancel).
struct ScriptedAnswers {
  const std::vector<const char*>* answers;
  size_t next = 0;
};

bool AnswerDialog(InterpContext*, const void* request, void* user) {
  const auto& p = *static_cast<const DialogPrompt*>(request);
  auto& script = *static_cast<ScriptedAnswers*>(user);
  const char* answer = script.next < script.answers->size() ? (*script.answers)[script.next] : nullptr;
  if (script.next < script.answers->size()) ++script.next;
  std::printf("dialog %s: %.*s", p.showCancel ? "ok/cancel" : "ok", static_cast<int>(p.promptLength),
              p.prompt != nullptr ? p.prompt : "");
  if (p.editText != nullptr && p.editLength != nullptr) {
    const int offered = std::clamp(*p.editLength, 0, p.editCapacity);
    std::printf(" = %.*s", offered, p.editText);
  }
  std::printf("\n");
  if (answer != nullptr && p.editText != nullptr) {
    const size_t length = std::min(std::strlen(answer), static_cast<size_t>(p.editCapacity));
    std::memcpy(p.editText, answer, length);
    *p.editLength = static_cast<int32_t>(length);
  }
  return answer != nullptr;
}

void InstallScriptedPrompt(EngineHost& host, const VzrunOptions& options, ScriptedAnswers* script) {
  script->answers = &options.answers;
  if (options.scriptedPrompt) SetInputCallback(host.framework(), &AnswerDialog, script);
  else SetInputCallback(host.framework(), nullptr, nullptr);
}

// Code of a command line that waits for its standard input (descriptor 0)
// gets vzrun's own, a line at a time, until it stops waiting or the input
// ends; the status of the last line handed over.
int FeedStandardInput(EngineHost& host) {
  static std::string line;  // kept until the read has taken it
  int status = 0;
  char buffer[4096];
  while (status == 0 && IsStandardInputAwaited(host.framework()) && std::fgets(buffer, sizeof buffer, stdin)) {
    line = buffer;
    status = host.SubmitCommandLine(line.c_str(), static_cast<int32_t>(line.size()));
  }
  return status;
}

// An event that has nothing to act on is a failure the user is told of,
// not a quiet success: the mouse needs the application's picture, the
// other events the application or a figure. -1 after the message, else 0.
int RefuseWithoutTarget(EngineHost& host, const VzrunStep& step, int32_t app, int32_t target) {
  const char* missing = nullptr;
  switch (step.kind) {
    case VzrunStep::kCommandLine:
    case VzrunStep::kPictures:
    case VzrunStep::kSaveData:
    case VzrunStep::kSaveVz:
      return 0;
    case VzrunStep::kClick:
    case VzrunStep::kDrag:
    case VzrunStep::kDoubleClick:
    case VzrunStep::kWheel:
    case VzrunStep::kHover:
      if (app < 0) missing = "no application";
      break;
    default:
      if (target < 0 || !InstanceExists(host.framework(), target)) missing = "no application or figure";
      break;
  }
  if (missing == nullptr) return 0;
  std::fflush(stdout);
  std::fprintf(stderr, "vzrun: %s%s%s: %s to act on\n", step.word, step.value != nullptr ? " " : "",
               step.value != nullptr ? step.value : "", missing);
  return -1;
}

// One event of the command line and the updates it asks for; its status.
int RunStep(EngineHost& host, const VzrunStep& step, int32_t app, const std::string& pictureName,
            const PictureSettings& pictures, int* tick) {
  const int32_t target = app >= 0 ? app : host.framework()->currentInstance;
  if (RefuseWithoutTarget(host, step, app, target) != 0) return -1;
  int status = 0;
  switch (step.kind) {
    case VzrunStep::kCommandLine:
      // The line runs in the application's instance, whatever figure an
      // earlier step left current. It reports its own errors, and its
      // updates are part of it.
      if (app >= 0 && InstanceExists(host.framework(), app)) host.framework()->currentInstance = app;
      return host.SubmitCommandLine(step.value, -1);
    case VzrunStep::kKey: {
      uint16_t key = 0;
      ParseKey(step.value, &key);
      status = host.HandleKeyDown(target, key);
      if (status == kUndefinedElement) status = 0;
      break;
    }
    case VzrunStep::kIdle:
      for (int k = 0, n = ParseTicks(step.value); k < n && status == 0 && !quitRequested; ++k) {
        fakeNow = 0.1 * ++*tick;
        status = host.OnIdleStep(target);
        if (status == kIdleNotDue) status = 0;
        if (status == 0) status = host.ProcessPendingUpdates();
      }
      return status;
    case VzrunStep::kClick:
    case VzrunStep::kDrag:
    case VzrunStep::kDoubleClick:
    case VzrunStep::kWheel:
    case VzrunStep::kHover:
      return RunMouseStep(host, step, app);
    case VzrunStep::kSaveData:
    case VzrunStep::kSaveVz:
      return SaveApplication(host, app, step.value, step.kind == VzrunStep::kSaveVz);
    case VzrunStep::kMenus:
      PrintMenus(host.framework(), target);
      break;
    case VzrunStep::kMenu:
    case VzrunStep::kCopy:
    case VzrunStep::kPaste:
      status = RunItemStep(host, step, target);
      break;
    case VzrunStep::kLanguage:
      status = SelectLanguageByName(host.framework(), target, step.value, -1);
      break;
    case VzrunStep::kPictures: {
      int painted = 0;
      const VzrunQtPart* qt = LoadVzrunQtPart();
      if (qt == nullptr) return -1;
      if (qt->writeFigurePictures(host.handle(), step.value, app, app >= 0 ? pictureName.c_str() : nullptr, &painted,
                              pictures) != 0)
        return -1;
      if (painted > 0) return 0;
      std::fflush(stdout);
      std::fprintf(stderr, "vzrun: --png %s: no figure to paint\n", step.value);
      return -1;
    }
  }
  return status != 0 ? status : host.ProcessPendingUpdates();
}

int Main(int argc, char** argv) {
  VzrunOptions options;
  if (const int bad = ParseArguments(argc, argv, &options)) return bad;
  if (options.help) {
    PrintHelp();
    return 0;
  }
  if (options.window) {
    if (const int refused = RefuseWithoutDisplay(argv[0])) return refused;
    const VzrunQtPart* qt = LoadVzrunQtPart();
    return qt != nullptr ? qt->runWindow(argc, argv, options.file, &WriteStandardStream) : 1;
  }
  std::string text;
  if (options.file != nullptr && !ReadApplicationFile(options.file, &text)) {
    std::fprintf(stderr, "vzrun: cannot read '%s'\n", options.file);
    return 2;
  }

  // Output appears as the program writes it, a line at a time.
  std::setvbuf(stdout, nullptr, _IOLBF, 1 << 16);
  const bool stress = StressMode();
  EngineHostSettings settings;
  settings.memory = stress ? &MovingBlockMemory() : &HeapBlockMemory();
  EngineHost host(stress ? kSmallestBlock : kMemMin, kMemMax, settings);
  // The view is laid out in the screen's pixels: at a higher resolution the
  // same picture holds a smaller layout, drawn larger.
  PictureView picture(LayoutPixels(options.pictures.width, options.pictures.dpi),
                      LayoutPixels(options.pictures.height, options.pictures.dpi));
  HostParts parts;
  parts.hooks.writer = &WriteStandardStream;
  parts.hooks.quit = &RequestQuit;
  parts.cancel = &PollBreak;
  parts.createWindow = options.file == nullptr && !options.packed ? &GrantWindow : nullptr;
  parts.view = &picture;
  if (options.idleTicks) parts.clock = &ReadTickClock;
  if (const int status = StartEngineHost(host, parts)) return Fail(host, status);
  ScriptedAnswers script;
  InstallScriptedPrompt(host, options, &script);
  std::signal(SIGINT, &RequestBreak);
  UrlReaderSettings urls;
  urls.cancel = &PollBreak;
  SetUrlReaderSettings(urls);
  SetProgramDirectory(options.file != nullptr ? DirectoryOf(options.file)
                      : options.packed        ? ExecutableDirectory()
                                              : std::string());
  if (const int status = RegisterRuntimeTables(host)) return Fail(host, status);
  // help and lookfor with their files; a packed image counts on the tables
  // it was saved with.
  if (!options.packed) {
    const int status = host.Run([](FrameworkContext* c) {
      return AddExtensionTable(FrameworkInterp(c), HelpBuiltinTable(), true);
    });
    if (status != 0) return Fail(host, status);
    // Behind the file library: a help file of the current directory comes first.
    if (const int behind = host.Run([](FrameworkContext* c) {
          return AddExtensionTable(FrameworkInterp(c), HelpFileTable(), false);
        }))
      return Fail(host, behind);
  }

  int32_t app = -1;
  std::string pictureName;
  if (options.file != nullptr) {
    const char* slash = std::strrchr(options.file, '/');
    const char* name = slash != nullptr ? slash + 1 : options.file;
    int32_t id = -1;
    bool isDataFile = false;
    int status = LoadAppOrDataText(host.handle(), &id, name, -1, options.file, text.data(),
                                   static_cast<int32_t>(text.size()), true, &isDataFile, &LoadRequestedExtension,
                                   nullptr);
    if (status != 0) return Fail(host, status);
    if (id >= 0) {
      app = id;
      pictureName = PictureName(options.file);
      SizeView(host, picture, id, options);
      status = host.StartInstance(id);
      if (status == 0) {
        // A size asked for by the init handlers counts as asked before.
        int32_t width = 0, height = 0, nowWidth = 0, nowHeight = 0;
        picture.GetSize(&width, &height);
        SizeView(host, picture, id, options);
        picture.GetSize(&nowWidth, &nowHeight);
        if (nowWidth != width || nowHeight != height) host.ProcessPendingUpdates();
        FollowViewSize(host, picture, id);
      }
    }
    std::fflush(stdout);
    if (status != 0) return Fail(host, status);
  }
  if (options.packed) {
    const int status = RestoreOwnImage(host, picture, &app, &pictureName, options);
    std::fflush(stdout);
    if (status != 0) {
      std::fprintf(stderr, "vzrun: no application could be restored from this executable: %s\n",
                   host.GetFrameworkErrorText(status));
      return 1;
    }
  }
  int exitStatus = 0;
  int tick = 0;
  for (const VzrunStep& step : options.steps) {
    if (quitRequested) break;
    int status = RunStep(host, step, app, pictureName, options.pictures, &tick);
    if (status == 0) status = FeedStandardInput(host);
    if (app >= 0) FollowViewSize(host, picture, app);
    if (status == 0) continue;
    exitStatus = 1;
    // Pictures report their own failures, and so do command lines, except
    // for a lack of room that growth could not mend (the block at its
    // largest).
    const bool reported = status == -1 || (step.kind == VzrunStep::kCommandLine && !IsFrameworkMemoryStatus(status));
    if (!reported) Fail(host, status);
  }
  // quit ends the run after the event that asked for it, successfully.
  if (quitRequested) exitStatus = 0;
  if (options.dumpFigures) {
    DumpFigures(
        host.framework(),
        [](const char* bytes, int32_t length, void*) { std::fwrite(bytes, 1, static_cast<size_t>(length), stdout); },
        nullptr);
  }
  std::fflush(stdout);
  return exitStatus;
}

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return oxe::Main(argc, argv); }
