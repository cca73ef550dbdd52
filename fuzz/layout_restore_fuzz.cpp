// The figure's layout variables (_pl, _ssync, _3d) on arbitrary matrices,
// restored into an instance of three plots as undo restores them, then
// saved, laid out again and changed by the plot-choice and layout
// operations. Whatever the matrices hold, the instance must keep a grid of
// 1 to 25 subplots, plots that are its own "figure" records or -3 and -2,
// a selection within the grid and finite rectangles; and restoring what was
// just saved must give the same layout.
//
// Input: a byte of which variables are given, then per variable a row and
// a column count and its values. A value is a tag byte: below 0xF0 a small
// number (tag / 8 - 8, in eighths), 0xF0 to 0xF3 a plot of the instance,
// 0xF4 to 0xF9 NaN, ±infinity, -3, -2 and 2^32, 0xFA to 0xFF eight raw
// bytes. The bytes left over drive the operations afterwards.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "figures/subplot_record.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_startup.h"
#include "tests/support/app_record_builder.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct App {
  EngineHost* host = nullptr;
  int32_t id = -1;
  int32_t plots[4] = {};  // three plots and a handler record
};

App& TheApp() {
  static App app = [] {
    App made;
    made.host = new EngineHost(kFrameworkHeaderBytes + 53248, int64_t{64} << 20);
    Check(StartEngineHost(*made.host, HostParts{}) == 0);
    Check(made.host->Run([&](FrameworkContext* c) { return test::AddBareInstance(c, &made.id); }) == 0);
    test::RecordStream s;
    s.Header(made.id, "fuzz");
    made.plots[0] = s.Relative(s.Text(kRecordFigure, "One"));
    made.plots[3] = s.Relative(s.Handler(kRecordDraw, {}, {}));
    s.Record(kRecordMouseDown, {{-1}, test::HandlerWords({}, {})});
    made.plots[1] = s.Relative(s.Text(kRecordFigure, "Two"));
    s.Handler(kRecordFigHandler, {}, {});
    made.plots[2] = s.Relative(s.Text(kRecordFigure, "Three"));
    Check(made.host->Run([&](FrameworkContext* c) { return test::PlaceRecords(c, s.words()); }) == 0);
    return made;
  }();
  return app;
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

double Value(Input& in, const App& app) {
  const uint8_t tag = in.Byte();
  if (tag < 0xF0) return tag / 8.0 - 8;
  if (tag < 0xF4) return app.plots[tag - 0xF0];
  switch (tag) {
    case 0xF4: return NAN;
    case 0xF5: return INFINITY;
    case 0xF6: return -INFINITY;
    case 0xF7: return -3;
    case 0xF8: return -2;
    case 0xF9: return 4294967296.0;
    default: break;
  }
  uint8_t raw[8];
  for (uint8_t& b : raw) b = in.Byte();
  double v = 0;
  std::memcpy(&v, raw, sizeof v);
  return v;
}

// Stores a matrix read from the input as the variable of the current row.
void WriteVariable(Input& in, const App& app, int32_t variable) {
  const int rows = in.Byte() % 32, columns = in.Byte() % 64;
  std::vector<double> values(size_t(rows) * columns);
  for (double& v : values) v = Value(in, app);
  EngineHost& host = *app.host;
  const int status = host.Run([&](FrameworkContext* c) {
    double* re = nullptr;
    if (const int pushed = PushMatrix(FrameworkInterp(c), rows, columns, &re, nullptr)) return pushed;
    if (!values.empty()) std::memcpy(re, values.data(), values.size() * sizeof(double));
    const int stored = SetInstanceVariable(c, app.id, 0, variable, 0);
    DeleteValues(FrameworkInterp(c), 0, 1);
    return stored;
  });
  Check(status == 0);
}

// What a sound layout keeps, whatever it was restored from.
void CheckLayout(const App& app) {
  FrameworkContext* ctx = app.host->framework();
  const InstanceRecord* r = FindInstanceRecord(ctx, app.id);
  Check(r != nullptr);
  Check(r->rows >= 1 && r->columns >= 1 && r->rows * r->columns <= kInstanceSubplots);
  Check(!r->freeLayout || r->columns == 1);
  const int32_t n = r->rows * r->columns;
  Check((static_cast<uint32_t>(r->selection) >> n) == 0);
  for (int32_t k = 0; k < n; ++k) {
    const SubplotRecord& s = r->subplots[k];
    Check(s.plot == -3 || s.plot == -2 || IsPlotOfInstance(ctx, app.id, s.plot));
    for (double v : s.subplotRect) Check(!std::isnan(v));
  }
}

struct Shape {
  int32_t rows, columns, selection;
  uint8_t free;
  int32_t plots[kInstanceSubplots];
  bool operator==(const Shape& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

Shape ShapeOf(const App& app) {
  Shape shape;
  std::memset(&shape, 0, sizeof shape);
  const InstanceRecord* r = FindInstanceRecord(app.host->framework(), app.id);
  shape.rows = r->rows;
  shape.columns = r->columns;
  shape.selection = r->selection;
  shape.free = r->freeLayout;
  for (int32_t k = 0; k < r->rows * r->columns; ++k) shape.plots[k] = r->subplots[k].plot;
  return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  App& app = TheApp();
  EngineHost& host = *app.host;
  // Every input starts from a new instance's layout and an empty history.
  Check(host.Run([&](FrameworkContext* c) { return ResetHistory(FrameworkVariableStore(c), app.id); }) == 0);
  InitInstanceLayout(host.framework(), app.id, true);
  {
    InstanceRecord* r = FindInstanceRecord(host.framework(), app.id);
    for (int k = 1; k < kInstanceSubplots; ++k) EmptySubplot(&r->subplots[k]);
    std::memset(r->layoutSprings, 0, sizeof r->layoutSprings);
    r->selection = 0;
    r->started = 0;
  }
  ResizeInstanceView(host.handle(), app.id, 0, 640, 0, 480);

  Input in{data, size};
  const uint8_t which = in.Byte();
  if (which & 1) WriteVariable(in, app, kLayoutVariable);
  if (which & 2) WriteVariable(in, app, kScaleSyncVariable);
  if (which & 4) WriteVariable(in, app, kCameraVariable);
  Check(host.Run([&](FrameworkContext* c) { return RestoreFromHistory(c, app.id); }) == 0);
  CheckLayout(app);

  // What was just saved restores to the same layout.
  SaveFigureLayoutVariables(host.framework(), app.id);
  const Shape saved = ShapeOf(app);
  Check(host.Run([&](FrameworkContext* c) { return RestoreFromHistory(c, app.id); }) == 0);
  CheckLayout(app);
  Check(ShapeOf(app) == saved);

  // The operations of the menus and the mouse on what came back.
  while (in.More()) {
    const uint8_t op = in.Byte(), a = in.Byte(), b = in.Byte();
    FrameworkContext* ctx = host.framework();
    switch (op % 8) {
      case 0: SetSubplotGrid(ctx, app.id, a % 8, b % 8); break;
      case 1: SetFreeLayout(ctx, app.id, a & 1); break;
      case 2: ResizeInstanceView(host.handle(), app.id, a - 128.0, b * 4.0, b - 128.0, a * 3.0); break;
      case 3: ResizeFreeLayout(ctx, app.id, a, b); break;
      case 4: {
        const int32_t plot = a < 4 ? app.plots[a] : a < 8 ? -3 : a - 128;
        host.Run([&](FrameworkContext*) { return ChoosePlot(host.handle(), app.id, plot); });
        break;
      }
      case 5: {
        InstanceRecord* r = FindInstanceRecord(ctx, app.id);
        r->selection = (a | (b << 8)) & ((1 << (r->rows * r->columns)) - 1);
        break;
      }
      case 6: {
        int32_t tracked = a % 26;
        BringSelectionToFront(ctx, app.id, &tracked);
        break;
      }
      default: RemoveSelectedSubplots(ctx, app.id); break;
    }
    CheckLayout(app);
  }
  return 0;
}
