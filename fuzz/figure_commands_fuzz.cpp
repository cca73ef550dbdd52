// Figure commands drawn on values of every kind and shape, run in the draw
// handlers of an application's two figures, each figure then drawn,
// resized, zoomed to limits from the input, sent a key and drawn again, and
// painted into the tests' recording device after each drawing. With the
// mouse, the figures also take the presses, drags, releases, double clicks,
// hovers, wheel turns and leaves the input draws, in the mouse's modes,
// between the two drawings: the application has a handler of every mouse
// event and a point to drag.
//
// Input: a byte of settings (the subplots of the first figure, the view's
// size, the mouse, a block that moves), eight doubles' worth of bytes for the view limits, then
// the calls: each a name of the graphics and instance library by two bytes,
// a byte of counts (outputs, inputs) and a byte per input naming a value of
// the table (or the result of a call before). The first half of the calls
// goes to the first figure's handler, the rest to the second's. With the
// mouse, a byte of the count of its events and their bytes, three each
// (MouseEvents), come before the calls.
//
// Whatever the calls, every step must end with a status, and what reaches
// the device must be finite: the figures are drawn from what the commands
// left in the plot memory, whatever they were given.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/events/key_events.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/figure_painting.h"
#include "framework/framework_tables.h"
#include "framework/host_interface.h"
#include "framework/instances/instance_records.h"
#include "framework/vz/vz_parser.h"
#include "fuzz/drawn_values.h"
#include "fuzz/finite_device.h"
#include "fuzz/quiet_host.h"

namespace {

using namespace oxe;
using fuzz::kDrawnValueCount;
using fuzz::kDrawnValues;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr int64_t kSmallBlock = int64_t{1} << 20;
constexpr int64_t kLargestBlock = int64_t{32} << 20;
constexpr int kMostCalls = 8;

// The commands a call may name: the graphics and instance library's and
// the figure table's records, but those that read files (an application by
// its path). A call gives a record the counts it takes, as the compiler
// refuses the application's text otherwise.
const std::vector<const ExtFunctionRecord*>& FigureCommands() {
  static const std::vector<const ExtFunctionRecord*> records = [] {
    std::vector<const ExtFunctionRecord*> found;
    for (const ExtFunctionRecord* table : {FrameworkLibraryRecords(), FigureTable()})
      for (const ExtFunctionRecord* r = table; r->name[0] != '\0'; ++r)
        if (r->function != nullptr && std::strchr("+!@", r->name[0]) == nullptr &&
            std::strcmp(r->name, "vzload") != 0)
          found.push_back(r);
    return found;
  }();
  return records;
}

// Every figure painted into a fresh recording device.
void PaintAll(EngineHost& host) {
  FrameworkContext* ctx = host.framework();
  for (int32_t k = 0; k < ctx->instanceCount; ++k) {
    test::RecordingDevice device;
    fuzz::RequireFiniteCoordinates(device);
    PaintFigureOn(host.framework(), InstanceRecordAt(host.framework(), k)->id, &device.callbacks(), device.user());
  }
}

// The body of one handler: `count` calls drawn from the bytes at `at`.
std::string DrawnCalls(const uint8_t* data, size_t size, size_t* at, int count) {
  const std::vector<const ExtFunctionRecord*>& records = FigureCommands();
  auto next = [&]() -> unsigned { return *at < size ? data[(*at)++] : 0; };
  std::string body = "  r = 1; s = 'text'; t = {1, 2};\n";
  for (int call = 0; call < count && *at < size; ++call) {
    const ExtFunctionRecord& record = *records[(next() | next() << 8) % records.size()];
    const unsigned counts = next();
    // Up to five inputs and three outputs, within what the record takes
    // (any count counts as five and three).
    constexpr unsigned kMostInputs = 5, kMostOutputs = 3;
    const unsigned leastIn = std::min<unsigned>(record.minInputs, kMostInputs);
    const unsigned mostIn = std::max(leastIn, std::min<unsigned>(record.maxInputs, kMostInputs));
    const unsigned inputs = leastIn + (counts >> 2) % (mostIn - leastIn + 1);
    const unsigned outputs = std::min<unsigned>({counts & 3, record.maxOutputs, kMostOutputs});
    static const char* const kTargets[] = {"", "r = ", "[r, s] = ", "[r, s, t] = "};
    body += "  try, ";
    body += kTargets[outputs];
    body += std::string(record.name, strnlen(record.name, sizeof record.name)) + "(";
    for (unsigned k = 0; k < inputs; ++k) {
      if (k > 0) body += ", ";
      body += kDrawnValues[next() % kDrawnValueCount];
    }
    body += "); catch, end\n";
  }
  return body;
}

// The handlers of every mouse event, each changing the variable the figures
// are drawn from, and a point of drag id 1 in the first figure.
constexpr char kMouseHandlers[] =
    "mousedown a = a + 1\nmousedrag 1 a = _x1\nmousedragcont a = _y1\nmouseup a = a - 1\n"
    "mousedoubleclick a = 0\nmouseover _msg = 'over'\nmouseout a = a\nmousescroll a = a * 2\n";
constexpr char kDraggedPoint[] = "  try, plot(a, 2, 'ro', 1); catch, end\n";

// The mouse events, three bytes each: the event and its Shift (bits 0-2
// and 3), the figure (bit 4), then the point's x and y in steps of a 255th
// of the view's side, from a tenth of it outside the view on either side (a
// host passes whole pixels, inside or outside the view while a button is
// held). A mode event takes the mode from the second byte, a wheel event
// its notches. What each answers is its own affair: every answer is a
// status.
constexpr size_t kMouseEventBytes = 3;
void MouseEvents(EngineHost& host, const uint8_t* events, size_t count, double side) {
  constexpr int kModes = 18;
  FrameworkContext** holder = host.handle();
  SetMouseEventInterval(*holder, 0);
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* const e = events + kMouseEventBytes * k;
    const bool shift = (e[0] & 8) != 0;
    const int32_t figures = (*holder)->instanceCount;
    if (figures == 0) return;
    const int32_t figure = InstanceRecordAt(*holder, ((e[0] & 16) != 0 ? 1 : 0) % figures)->id;
    auto place = [&](uint8_t byte) { return std::round(side * (byte / 255.0 * 1.2 - 0.1)); };
    const double x = place(e[1]), y = place(e[2]) * 0.75;
    switch (e[0] & 7) {
      case 0: MouseDown(holder, figure, x, y, shift); break;
      case 1: MouseDrag(holder, figure, x, y, shift); break;
      case 2: MouseUp(holder, figure, shift); break;
      case 3: MouseDoubleClick(holder, figure, x, y, shift); break;
      case 4: MouseHover(holder, figure, x, y, shift); break;
      case 5: MouseScroll(holder, figure, x, y, 0, static_cast<int8_t>(e[1]) / 16.0, shift); break;
      case 6: SetInteractionMode(*holder, e[1] % kModes); break;
      default: {
        bool needsRedraw = false;
        MouseLeave(holder, figure, (e[0] & 32) != 0, &needsRedraw);
        break;
      }
    }
    host.ProcessPendingUpdates();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kLimitBytes = 4 * sizeof(double);
  if (size < 1 + kLimitBytes || size > 4096) return 0;
  fuzz::BreakingUser::NewInput();
  const uint8_t settings = data[0];
  double limits[4];
  std::memcpy(limits, data + 1, sizeof limits);
  size_t at = 1 + kLimitBytes;
  const bool mouse = (settings & 4) != 0;
  constexpr size_t kMostMouseEvents = 32;
  const uint8_t* const events = data + at + 1;
  size_t eventCount = 0;
  if (mouse && at < size) {
    eventCount = std::min({size_t{data[at]} % (kMostMouseEvents + 1), (size - at - 1) / kMouseEventBytes});
    at += 1 + kMouseEventBytes * eventCount;
  }
  std::string app = "title \"Fuzz\"\nvariable a\ninit a = 1\n";
  if (settings & 1) app += "init subplots(sprintf('One\\nTwo'))\n";
  // A figure's handlers follow its draw handler: the key's handler, which
  // is the application's, ends the first figure.
  app += "figure \"One\"\ndraw showone(a)\n";
  if (mouse) app += kMouseHandlers;
  app += "keydown \"right\" a = a + 1\nfigure \"Two\"\ndraw showtwo(a)\n";
  if (mouse) app += kMouseHandlers;
  app += "functions\n{@\nfunction showone(a)\n";
  if (mouse) app += kDraggedPoint;
  app += DrawnCalls(data, size, &at, kMostCalls / 2);
  app += "function showtwo(a)\n";
  app += DrawnCalls(data, size, &at, kMostCalls / 2);
  app += "@}\n";

  // With bit 3 every growth of the block moves it and frees where it was,
  // so that a pointer into it kept across a growth is caught.
  EngineHostSettings hostSettings;
  if (settings & 8) hostSettings.memory = &MovingBlockMemory();
  EngineHost host(kSmallBlock, kLargestBlock, hostSettings);
  PictureView picture;
  Check(fuzz::StartQuietHost(host, &picture));
  int32_t id = -1;
  bool isData = false;
  if (LoadAppOrDataText(host.handle(), &id, "fuzz.vz", -1, nullptr, app.data(), static_cast<int32_t>(app.size()),
                        true, &isData, nullptr, nullptr) != 0)
    return 0;
  if (host.StartInstance(id) != 0) return 0;

  auto drawAll = [&]() {
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < host.framework()->instanceCount; ++k)
      ids.push_back(InstanceRecordAt(host.framework(), k)->id);
    for (int32_t figure : ids) host.RedrawInstance(figure);
    host.ProcessPendingUpdates();
    PaintAll(host);
  };
  auto resizeAll = [&](double side) {
    for (int32_t k = 0; k < host.framework()->instanceCount; ++k)
      host.ResizeInstanceView(InstanceRecordAt(host.framework(), k)->id, 0, side, 0, side * 0.75);
  };
  drawAll();
  if (mouse) {
    // Laid out in a view of a known size, so that the events' points fall
    // inside and around the figures.
    constexpr double kMouseViewSide = 640;
    resizeAll(kMouseViewSide);
    drawAll();
    MouseEvents(host, events, eventCount, kMouseViewSide);
    drawAll();
  }
  // Another size of view, limits of any value and a key: the handlers run
  // again and the figures are laid out anew.
  resizeAll(settings & 2 ? 40 : 800);
  for (int32_t k = 0; k < host.framework()->instanceCount; ++k) {
    const int32_t figure = InstanceRecordAt(host.framework(), k)->id;
    host.SetViewLimits(figure, limits[0], limits[1], limits[2], limits[3]);
    host.HandleKeyDown(figure, kKeyRight);
  }
  drawAll();
  return 0;
}
