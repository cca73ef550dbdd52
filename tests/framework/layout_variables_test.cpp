// The figure's layout kept in _pl, _ssync and _3d: what saving writes, what
// restoring brings back, and restoring values that application code, data
// files or a damaged history could have left there, which must never be
// followed into the records or past the subplots.
#include <cmath>
#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/values/stack_ops.h"
#include "figures/scale_overview.h"
#include "figures/subplot_record.h"
#include "figures/subplot_zoom.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::RecordStream;

// Row-by-row copy of a stored variable, detached from the interpreter. The defaulted comparison
// covers both dimensions and the values, so an empty matrix that was stored (rows 0) differs from
// a variable that is missing (rows -1). An element that is NaN never compares equal.
struct Matrix {
  int rows = -1, columns = -1;  // -1: no value or no real matrix
  std::vector<double> values;
  bool operator==(const Matrix&) const = default;
};

// Lets googletest print a matrix in a failed comparison, and lets the tests stream one into their
// own messages.
std::ostream& operator<<(std::ostream& out, const Matrix& m) {
  out << m.rows << "x" << m.columns << " [";
  for (double v : m.values) out << " " << v;
  return out << " ]";
}

// An application of two plots, Alpha and Beta, each with its draw handler.
struct LayoutApp {
  AppFramework app;
  int32_t id = -1;
  RecordStream s;
  // Offsets as _pl stores them: a plot entry in that variable is one of these numbers written as a
  // double.
  int32_t alpha = 0, beta = 0, alphaDraw = 0;

  // The instance must exist before its header is written, since the header carries its id, and the
  // records are placed before the layout is initialised. The view runs from 0 to 600 across and 0
  // to 400 in height; the rectangles expected later follow from it, for example 300 to 600 for the
  // right half.
  LayoutApp() {
    id = app.AddInstance();
    s.Header(id, "layout");
    alpha = s.Relative(s.Text(kRecordFigure, "Alpha"));
    alphaDraw = s.Relative(s.Handler(kRecordDraw, {}, {}));
    beta = s.Relative(s.Text(kRecordFigure, "Beta"));
    s.Handler(kRecordDraw, {}, {});
    app.Place(s);
    InitInstanceLayout(app.ctx(), id, true);
    ResizeInstanceView(app.fw().holder(), id, 0, 600, 0, 400);
  }
  FrameworkContext* ctx() { return app.ctx(); }
  InstanceRecord* record() { return app.Record(id); }
  // Looks the record up on each call, so a test that calls it again after a restore does not
  // depend on a reference taken before.
  SubplotRecord& sub(int k) { return record()->subplots[k]; }

  void Save() { SaveFigureLayoutVariables(ctx(), id); }
  // Restores with the host's growth, as undo does.
  int Restore() { return app.Do([&](FrameworkContext* c) { return RestoreFromHistory(c, id); }); }
  // Checks for the variable first, so that a missing one keeps rows at -1. Otherwise the value is
  // pushed, its elements are copied out while it is still on the stack, and it is deleted again to
  // leave the stack balanced. A complex matrix leaves the values empty.
  Matrix Read(int32_t variable) {
    Matrix m;
    if (!HasStoredValue(FrameworkVariableStore(ctx()), id, 0, variable)) return m;
    // An ASSERT cannot be used here, because googletest allows it only in functions that return
    // void.
    EXPECT_EQ(app.Do([&](FrameworkContext* c) { return PushInstanceVariable(c, id, 0, variable); }), 0);
    double *re = nullptr, *im = nullptr;
    if (GetRealMatrixArg(app.interp(), 0, &m.rows, &m.columns, &re, &im) == 0 && im == nullptr)
      m.values.assign(re, re + int64_t{m.rows} * m.columns);
    DeleteValues(app.interp(), 0, 1);
    return m;
  }
  // The values are given row by row: for _ssync, {1, 4, 2, 5} in two columns means code 1 with
  // group 4, then code 2 with group 5.
  void Write(int32_t variable, int rows, int columns, std::vector<double> values) {
    app.Store(id, variable, test::Matrix(rows, columns, std::move(values)));
  }
  void Write(int32_t variable, const test::Build& build) { app.Store(id, variable, build); }
};

// The eight values are the rows and columns of the grid followed by one entry of six: plot, flag
// word, then the fixed limits as x minimum, x maximum, y minimum and y maximum. The limits are
// zero here because none were set.
TEST(LayoutVariables, AOneByOneFigureSavesEightValues) {
  LayoutApp a;
  ASSERT_EQ(AssignPlot(a.ctx(), a.id, -1, -1, a.alpha, false), 0);
  a.sub(0).scaleValid = 1;
  a.Save();
  const Matrix pl = a.Read(kLayoutVariable);
  ASSERT_EQ(pl.values.size(), 8u) << pl;
  EXPECT_EQ(pl.rows, 1);
  // The flag word at index 3 is left out of both comparisons; its bits have a test of their own.
  EXPECT_EQ(std::vector<double>(pl.values.begin(), pl.values.begin() + 3), (std::vector<double>{1, 1, double(a.alpha)}));
  EXPECT_EQ(std::vector<double>(pl.values.begin() + 4, pl.values.end()), (std::vector<double>{0, 0, 0, 0}));
  // Nothing synchronised: an empty _ssync; no 3-D subplot: no camera rows.
  EXPECT_EQ(a.Read(kScaleSyncVariable).values.size(), 0u);
  EXPECT_EQ(a.Read(kCameraVariable).values.size(), 0u);
  // Read gives rows of -1 for a missing variable, so this tells an empty _ssync that was really
  // stored from one that was never written.
  EXPECT_NE(a.Read(kScaleSyncVariable).rows, -1);
}

// Each flag bit of _pl against the record field it stands for, both ways.
TEST(LayoutVariables, FlagWordBits) {
  struct Case {
    const char* name;
    uint32_t flag;
    uint32_t scale;    // scale flags restored
    uint32_t options;  // option bits restored under 0x1FF0084
  };
  // Frame, label and margin are on unless a bit says otherwise; grid style none.
  const uint32_t base = 0x10000 | OptionFrame | OptionLabel | OptionMargin;
  const Case cases[] = {
      {"log x", kLayoutLogX, ScaleLogX, base},
      {"x grid", kLayoutGridX, 0, base | 0x4},
      {"log y", kLayoutLogY, ScaleLogY, base},
      {"dB y", kLayoutDbY, ScaleDbY, base},
      {"log y wins over dB", kLayoutLogY | kLayoutDbY, ScaleLogY, base},
      {"y grid", kLayoutGridY, 0, base | 0x80},
      {"equal scales", kLayoutEqualScales, ScaleEqual, base},
      {"basic grid", kLayoutBasicGrid, 0, (base & ~0x70000u) | 0x20000},
      {"full grid", kLayoutFullGrid | kLayoutBasicGrid, 0, (base & ~0x70000u) | 0x40000},
      {"no frame", kLayoutNoFrame, 0, base & ~uint32_t(OptionFrame)},
      {"no label", kLayoutNoLabel, 0, base & ~uint32_t(OptionLabel)},
      {"legend", kLayoutLegend, 0, base | OptionLegend},
      {"no margin", kLayoutNoMargin, 0, base & ~uint32_t(OptionMargin)},
      {"legend corners", kLayoutLegendCorner1 | kLayoutLegendCorner2, 0, base | 0xC00000},
      {"one unit per pixel", kLayoutPixelScale, ScalePixel, base},
  };
  for (const Case& c : cases) {
    LayoutApp a;
    // A flag word of up to 32 bits fits a double exactly, so it survives the trip through the
    // variable unchanged. The four zeros after it are what a subplot without fixed limits saves.
    a.Write(kLayoutVariable, 1, 8, {1, 1, double(a.alpha), double(c.flag), 0, 0, 0, 0});
    ASSERT_EQ(a.Restore(), 0) << c.name;
    const SubplotRecord& s = a.sub(0);
    // The masks confine the comparison to the bits that the cases vary; other bits in the two
    // words may have any value.
    EXPECT_EQ(s.scaleFlags & 0x253u, c.scale) << c.name;
    EXPECT_EQ(s.optionWord & 0x1FF0084u, c.options) << c.name;
    EXPECT_EQ(s.optionsFixed, 1) << c.name;
    EXPECT_EQ(s.scaleInitialised, 1) << c.name;
    // Saved again (with a scale to frame and a title to label) the word comes
    // back, dB given way to log.
    a.sub(0).scaleValid = 1;
    a.Save();
    // Two cases do not come back as written, because the record keeps only the winner of each
    // pair: log with dB is saved as log alone, and full with basic grid as full alone. The other
    // cases must return the same word.
    const uint32_t expected = c.flag == (kLayoutLogY | kLayoutDbY)        ? kLayoutLogY
                              : c.flag == (kLayoutFullGrid | kLayoutBasicGrid) ? kLayoutFullGrid
                                                                               : c.flag;
    EXPECT_EQ(uint32_t(a.Read(kLayoutVariable).values.at(3)), expected) << c.name;
  }
}

// A 2 × 2 figure with plots, selection, options, log flags, fixed limits,
// an overview, synchronisation, a 3-D camera and free layout comes back whole.
TEST(LayoutVariables, SavingAndRestoringGivesTheFigureBack) {
  LayoutApp a;
  // In a grid, subplot k lies at row k / columns and column k % columns, so the plot assigned to
  // row 1, column 0 is found in subplots[2].
  SetSubplotGrid(a.ctx(), a.id, 2, 2);
  ASSERT_EQ(AssignPlot(a.ctx(), a.id, 0, 0, a.alpha, false), 0);
  ASSERT_EQ(AssignPlot(a.ctx(), a.id, 0, 1, a.beta, false), 0);
  ASSERT_EQ(AssignPlot(a.ctx(), a.id, 1, 0, a.alpha, false), 0);
  SetSubplotScaleFlags(&a.sub(0), ScaleLogX, ScaleLogX);
  SetSubplotScaleFlags(&a.sub(1), ScaleDbY, ScaleDbY);
  SetSubplotOptionFlags(&a.sub(2), 0x40000 | OptionLegend, OptionGridStyle | OptionLegend);
  SetAxisLimits(&a.sub(1), 1, 5, 10, 20);
  SetOverviewRect(&a.sub(2), 2, 3, 4, 5, true);
  SetSubplotSync(a.ctx(), a.id, 0, 3, kSyncX);
  SetSubplotSync(a.ctx(), a.id, 1, 3, kSyncXY);
  // Subplot 3 has no plot. The camera values differ from one another wherever possible, so that
  // two fields swapped in the saved row would show up in the comparison further down.
  SubplotRecord& cam = a.sub(3);
  cam.is3D = 1;
  cam.cameraFlags = CameraFill;
  cam.orthographic = 1;
  cam.autoDataAspect = 0;
  const double position[3] = {4, 5, 6}, target[3] = {1, 2, 3}, up[3] = {0, 1, 0}, aspect[3] = {1, 2, 4};
  std::copy(position, position + 3, cam.cameraPosition);
  std::copy(target, target + 3, cam.cameraTarget);
  std::copy(up, up + 3, cam.upVector);
  std::copy(aspect, aspect + 3, cam.dataAspect);
  cam.viewFactor = 1.5;
  SetFreeLayout(a.ctx(), a.id, true);
  // Changed once the free layout is on, since the entries of a plain grid carry no rectangle.
  // Getting 555 back shows that the rectangle was read from _pl and not worked out again from the
  // grid.
  a.record()->subplots[1].subplotRect[1] = 555;
  // Bit k selects subplot k, so this selects the first and the last.
  a.record()->selection = 0b1001;
  for (SubplotRecord& s : a.record()->subplots) s.scaleValid = 1;
  a.Save();
  const Matrix pl = a.Read(kLayoutVariable), sync = a.Read(kScaleSyncVariable), cams = a.Read(kCameraVariable);
  // Each entry takes 14 values: the basic six, four for the overview and four for the rectangle.
  // Only subplot 2 shows an overview, yet all four entries get the wider form, because a row has a
  // single entry width.
  ASSERT_EQ(pl.values.size(), 2u + 4 * 14) << pl;
  // The free layout has turned the 2 × 2 grid into one column, so the digits read four rows, one
  // column.
  EXPECT_EQ(pl.values[0] * 10 + pl.values[1], 41);
  // One row per subplot, code then group: subplot 0 has code 1 in group 3, subplot 1 code 3 in
  // group 3, and the two others are not synchronised.
  EXPECT_EQ(sync, (Matrix{4, 2, {1, 3, 3, 3, 0, 0, 0, 0}}));
  // The 17 columns are subplot index, camera flags, orthographic, automatic data aspect, three
  // each for position, target and up vector, the view factor, and three for the data aspect. Only
  // the subplot marked 3-D gets a row.
  EXPECT_EQ(cams, (Matrix{1, 17, {3, CameraFill, 1, 0, 4, 5, 6, 1, 2, 3, 0, 1, 0, 1.5, 1, 2, 4}}));

  // Undo after the user changed everything.
  SetSubplotGrid(a.ctx(), a.id, 1, 1);
  ClearSubplotPlots(a.ctx(), a.id);
  a.record()->selection = 0;
  ASSERT_EQ(a.Restore(), 0);
  const InstanceRecord* r = a.record();
  EXPECT_EQ(r->rows * 10 + r->columns, 41);
  EXPECT_EQ(r->freeLayout, 1);
  EXPECT_EQ(r->selection, 0b1001);
  EXPECT_EQ(r->subplots[0].plot, a.alpha);
  EXPECT_EQ(r->subplots[1].plot, a.beta);
  EXPECT_EQ(r->subplots[2].plot, a.alpha);
  // -3 stands for a subplot without a plot, as opposed to -2 for one whose plot is unknown.
  EXPECT_EQ(r->subplots[3].plot, -3);
  EXPECT_EQ(std::string(r->subplots[1].title), "Beta");
  EXPECT_EQ(r->subplots[0].scaleFlags & ScaleLogX, ScaleLogX);
  EXPECT_EQ(r->subplots[1].scaleFlags & ScaleDbY, ScaleDbY);
  EXPECT_EQ(r->subplots[2].optionWord & (OptionGridStyle | OptionLegend), 0x40000u | OptionLegend);
  EXPECT_EQ(r->subplots[2].overviewShown, 1);
  EXPECT_EQ(r->subplots[2].overview[3], 5);
  EXPECT_EQ(r->subplots[1].subplotRect[1], 555);
  // Mode and group are packed into one number: 803 is mode 8 in group 3, and 100 is mode 1 in
  // group 0, a subplot that is not synchronised.
  EXPECT_EQ(r->subplots[1].syncMode * 100 + r->subplots[1].syncGroup, 803);
  EXPECT_EQ(r->subplots[2].syncMode * 100 + r->subplots[2].syncGroup, 100);
  EXPECT_EQ(r->subplots[3].viewFactor, 1.5);
  EXPECT_EQ(r->subplots[3].orthographic, 1);
  double lim[4] = {};
  GetFixedLimits(&r->subplots[1], &lim[0], &lim[1], &lim[2], &lim[3]);
  EXPECT_NEAR(lim[0], 1, 1e-9);
  EXPECT_NEAR(lim[3], 20, 1e-9);
  // Saved again, the variables read the same.
  for (SubplotRecord& s : a.record()->subplots) s.scaleValid = 1;
  // Marked by hand, because saving writes a camera row only for a subplot that is marked 3-D at
  // that moment.
  a.record()->subplots[3].is3D = 1;
  a.Save();
  const Matrix again = a.Read(kLayoutVariable);
  ASSERT_EQ(again.values.size(), pl.values.size());
  // The elements of _pl are compared with a tolerance, as the limits may pick up rounding on the
  // way through the record. _ssync and _3d have to match exactly.
  for (size_t k = 0; k < pl.values.size(); ++k) EXPECT_NEAR(again.values[k], pl.values[k], 1e-9) << k;
  EXPECT_EQ(a.Read(kScaleSyncVariable), sync);
  EXPECT_EQ(a.Read(kCameraVariable), cams);
}

TEST(LayoutVariables, AFreeGridIsRestoredAsOneColumn) {
  LayoutApp a;
  // 2 × 2 in free layout, each subplot at its own rectangle.
  std::vector<double> pl{2, 2};
  // Ten values per subplot, the basic six and a rectangle, make 42 in all. The four numbers depend
  // on k, so a rectangle given to the wrong subplot is noticed: subplot 3 must get 30, 35, 60, 67.
  for (int k = 0; k < 4; ++k)
    for (double v : {-3.0, 0.0, 0.0, 0.0, 0.0, 0.0, 10.0 * k, 10.0 * k + 5, 20.0 * k, 20.0 * k + 7}) pl.push_back(v);
  a.Write(kLayoutVariable, 1, int(pl.size()), pl);
  ASSERT_EQ(a.Restore(), 0);
  EXPECT_EQ(a.record()->rows * 10 + a.record()->columns, 41);
  EXPECT_EQ(a.record()->freeLayout, 1);
  for (int k = 0; k < 4; ++k) {
    const double* q = a.sub(k).subplotRect;
    EXPECT_EQ(std::vector<double>(q, q + 4), (std::vector<double>{10.0 * k, 10.0 * k + 5, 20.0 * k, 20.0 * k + 7}));
  }
}

TEST(LayoutVariables, SynchronisationComesBackFromItsCodes) {
  struct Case {
    const char* name;
    Matrix ssync;
    std::vector<int32_t> modeAndGroup;  // mode × 100 + group per subplot
  };
  // Codes 1, 2 and 3 become modes 2, 4 and 8, so {1, 4} gives 204. Any other code gives mode 1 but
  // keeps its group, while a row whose group is no whole number is dropped and leaves 100. A
  // matrix without exactly two columns is ignored as a whole.
  const Case cases[] = {
      {"codes", {3, 2, {1, 4, 2, 5, 3, 6}}, {204, 405, 806}},
      {"empty", {0, 0, {}}, {100, 100, 100}},
      {"no code", {3, 2, {0, 4, 9, 5, -1, 6}}, {104, 105, 106}},
      {"a group that is no whole number", {3, 2, {1, 4.5, 1, 5, 1, NAN}}, {100, 205, 100}},
      {"rows beyond the grid", {5, 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, {201, 201, 201}},
      {"other than two columns", {1, 3, {1, 4, 0}}, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    LayoutApp a;
    SetSubplotGrid(a.ctx(), a.id, 1, 3);
    a.Save();
    a.Write(kScaleSyncVariable, c.ssync.rows, c.ssync.columns, c.ssync.values);
    // Leaves a synchronisation in the record that the variable does not contain. The cases
    // expecting 100 for subplot 0 show that restoring clears the old state before it applies the
    // rows.
    SetSubplotSync(a.ctx(), a.id, 0, 7, kSyncY);
    ASSERT_EQ(a.Restore(), 0) << c.name;
    std::vector<int32_t> got;
    for (int k = 0; k < 3; ++k) got.push_back(a.sub(k).syncMode * 100 + a.sub(k).syncGroup);
    EXPECT_EQ(got, c.modeAndGroup) << c.name;
    // Subplot 3 lies just past the 1 × 3 grid, so the surplus rows of the five-row case must not
    // have reached it.
    EXPECT_EQ(a.sub(3).syncMode * 100 + a.sub(3).syncGroup, 100) << c.name;
  }
}

TEST(LayoutVariables, CameraRowsThatNameNoSubplotArePassedOver) {
  // Subplot 0 with camera flags 16 and view factor 2.5, the two values checked below. The indexes
  // changed in the cases are 0 for the subplot, 1 for the flags, 5 for the y position, 13 for the
  // view factor and 15 for the middle data aspect.
  const std::vector<double> good = {0, 16, 0, 1, 4, 5, 6, 1, 2, 3, 0, 0, 1, 2.5, 1, 1, 1};
  // Works on a copy, so each case differs from the good row in exactly one element.
  auto with = [&](int at, double v) {
    std::vector<double> row = good;
    row[size_t(at)] = v;
    return row;
  };
  struct Case {
    const char* name;
    int columns;
    std::vector<double> values;
    bool applied;
  };
  const Case cases[] = {
      {"a good row", 17, good, true},
      {"sixteen columns", 16, std::vector<double>(good.begin(), good.end() - 1), false},
      {"a subplot outside the grid", 17, with(0, 2), false},
      {"past the 25 subplots", 17, with(0, 25), false},
      {"a negative subplot", 17, with(0, -1), false},
      {"a fractional subplot", 17, with(0, 0.5), false},
      {"flags that are no word", 17, with(1, 0.25), false},
      {"a camera at infinity", 17, with(5, INFINITY), false},
      {"a data aspect of zero", 17, with(15, 0), false},
      {"a view factor that is NaN", 17, with(13, NAN), false},
  };
  for (const Case& c : cases) {
    LayoutApp a;
    SetSubplotGrid(a.ctx(), a.id, 1, 2);
    // Saving first gives _pl a matching 1 × 2 grid, so that the camera row is the only thing that
    // can be refused.
    a.Save();
    a.Write(kCameraVariable, int(c.values.size()) / c.columns, c.columns, c.values);
    ASSERT_EQ(a.Restore(), 0) << c.name;
    EXPECT_EQ(a.sub(0).viewFactor == 2.5, c.applied) << c.name;
    EXPECT_EQ(a.sub(0).cameraFlags == 16, c.applied) << c.name;
    // Covers the whole array of subplot records and not just the two in the grid, since a bad
    // index or an infinite camera could disturb any of them.
    for (const SubplotRecord& s : a.record()->subplots) EXPECT_TRUE(std::isfinite(s.xFactor)) << c.name;
  }
}

// _pl values that do not describe a figure: the layout stays as it was.
TEST(LayoutVariables, ALayoutThatDoesNotFitIsPassedOver) {
  struct Case {
    const char* name;
    int rows, columns;
    std::vector<double> values;
  };
  // Builds a _pl row for the given number of subplots with w values each: no plot, the flag word,
  // then zeros. The subplot count is separate from r and c, so a case can have a length that fits
  // its grid and still fail for another reason.
  auto grid = [&](double r, double c, int subplots, int w, double flags = 0) {
    std::vector<double> v{r, c};
    for (int k = 0; k < subplots; ++k) {
      v.push_back(-3);
      v.push_back(flags);
      for (int j = 2; j < w; ++j) v.push_back(0);
    }
    return v;
  };
  // Several cases pass a simpler check. -1 by -1 multiplies to one subplot, so each dimension has
  // to be tested by itself; 26 by 1 has the right length but too many subplots; 4294967296 is the
  // first whole number that does not fit 32 bits. Entries of 14 values are accepted only when the
  // flag word announces an overview.
  const Case cases[] = {
      {"fractional rows", 1, 8, grid(1.5, 1, 1, 6)},
      {"no rows", 1, 2, grid(0, 1, 0, 6)},
      {"no columns", 1, 2, grid(3, 0, 0, 6)},
      {"more than 25", 1, 2 + 30 * 6, grid(6, 5, 30, 6)},
      {"26 rows", 1, 2 + 26 * 6, grid(26, 1, 26, 6)},
      {"negative rows", 1, 8, grid(-1, -1, 1, 6)},
      {"NaN rows", 1, 8, grid(NAN, 1, 1, 6)},
      {"a value too many", 1, 9, [&] { auto v = grid(1, 1, 1, 6); v.push_back(0); return v; }()},
      {"eight values per subplot", 1, 2 + 8, grid(1, 1, 1, 8)},
      {"only the grid", 1, 2, grid(1, 1, 0, 6)},
      {"a fractional flag word", 1, 8, grid(1, 1, 1, 6, 0.5)},
      {"a negative flag word", 1, 8, grid(1, 1, 1, 6, -2)},
      {"a flag word past 32 bits", 1, 8, grid(1, 1, 1, 6, 4294967296.0)},
      {"fourteen values without an overview", 1, 16, grid(1, 1, 1, 14)},
      {"empty", 0, 0, {}},
  };
  for (const Case& c : cases) {
    LayoutApp a;
    SetSubplotGrid(a.ctx(), a.id, 1, 2);
    // Gives the layout something to lose: a refused _pl must leave both the 1 × 2 grid and this
    // plot in place. Refusing is no error, so the restore still returns 0.
    ASSERT_EQ(AssignPlot(a.ctx(), a.id, 0, 1, a.beta, false), 0);
    a.Write(kLayoutVariable, c.rows, c.columns, c.values);
    ASSERT_EQ(a.Restore(), 0) << c.name;
    EXPECT_EQ(a.record()->rows * 10 + a.record()->columns, 12) << c.name;
    EXPECT_EQ(a.record()->freeLayout, 0) << c.name;
    EXPECT_EQ(a.sub(1).plot, a.beta) << c.name;
  }
  // Not a real matrix at all.
  for (const test::Build& build : {test::Text("1 1"), test::Matrix(1, 8, {1, 1, -3, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0})}) {
    // Text and a matrix with an imaginary part have no plain row of doubles to read, so they are
    // passed over like a row of the wrong length.
    LayoutApp a;
    SetSubplotGrid(a.ctx(), a.id, 1, 2);
    a.Write(kLayoutVariable, build);
    ASSERT_EQ(a.Restore(), 0);
    EXPECT_EQ(a.record()->rows * 10 + a.record()->columns, 12);
  }
}

TEST(LayoutVariables, PlotReferencesThatAreNoPlotsBecomeUnknown) {
  // Each LayoutApp builds its records by the same calls, so the offsets taken from this one hold
  // for the applications created in the loop.
  LayoutApp probe;
  struct Case {
    const char* name;
    double plot;
    int32_t stored;
  };
  // A reference counts only if it is the start of a figure record. Handlers, the header and the
  // word after a record's start lie within the records but are still refused. The range has to be
  // checked on the double, because converting 1e12 or NaN to int32_t is undefined in C++.
  const Case cases[] = {
      {"a plot", double(probe.alpha), probe.alpha},
      {"none", -3, -3},
      {"unknown", -2, -2},
      {"another negative", -1, -2},
      {"a handler record", double(probe.alphaDraw), -2},
      {"a word inside a record", double(probe.alpha + 1), -2},
      {"the header", 0, -2},
      {"past the records", 1e6, -2},
      {"past 32 bits", 1e12, -2},
      {"a fraction", probe.alpha + 0.5, -2},
      {"NaN", NAN, -2},
  };
  for (const Case& c : cases) {
    LayoutApp a;
    a.Write(kLayoutVariable, 1, 8, {1, 1, c.plot, 0, 0, 0, 0, 0});
    ASSERT_EQ(a.Restore(), 0) << c.name;
    EXPECT_EQ(a.sub(0).plot, c.stored) << c.name;
    if (c.stored == -2) {
      EXPECT_EQ(std::string(a.sub(0).title), "???") << c.name;
    }
  }
}

TEST(LayoutVariables, RestoringLeavesTheSubplotParameters) {
  LayoutApp a;
  a.record()->started = 1;
  ASSERT_EQ(AssignPlot(a.ctx(), a.id, -1, -1, a.alpha, false), 0);
  // The value 9 is pushed first and then taken from the stack as parameter 0 of the subplot. It is
  // read back after the plot has changed from Alpha to Beta, so restoring must exchange the plot
  // without resetting the parameters.
  ASSERT_EQ(a.app.Push(test::Scalar(9)), 0);
  ASSERT_EQ(a.app.Do([&](FrameworkContext* c) { return SetSubplotParameter(c, a.id, 0); }), 0);
  a.Write(kLayoutVariable, 1, 8, {1, 1, double(a.beta), 0, 0, 0, 0, 0});
  ASSERT_EQ(a.Restore(), 0);
  EXPECT_EQ(a.sub(0).plot, a.beta);
  ASSERT_EQ(a.app.Do([&](FrameworkContext* c) { return GetSubplotParameter(c, a.id, 0, false); }), 0);
  EXPECT_EQ(a.app.Pop(), "9");
  EXPECT_EQ(RestoreFromHistory(a.ctx(), 999), kNonexistentInstance);
}

TEST(LayoutVariables, SetFreeLayoutSavesTheLayout) {
  LayoutApp a;
  SetSubplotGrid(a.ctx(), a.id, 1, 2);
  SetFreeLayout(a.ctx(), a.id, false);
  // Read without a call to Save, so SetFreeLayout must have written the variable itself. Two
  // subplots of ten values follow the grid, which has become two rows and one column.
  const Matrix pl = a.Read(kLayoutVariable);
  ASSERT_EQ(pl.values.size(), 2u + 2 * 10) << pl;
  EXPECT_EQ(pl.values[0] * 10 + pl.values[1], 21);
  // The rectangle of subplot 1 ends the row.
  EXPECT_EQ(std::vector<double>(pl.values.end() - 4, pl.values.end()), (std::vector<double>{300, 600, 0, 400}));
}

// A 2 x 2 grid whose cells k show x limits k to k + 1, saved, then _pl
// replaced by `pl` when given; the x minima of the cells after the move.
std::vector<double> MovedCells(int32_t mask, int32_t columnShift, int32_t rowShift, bool copy,
                               const std::vector<double>& pl = {}, int32_t variable = kLayoutVariable,
                               Matrix replacement = {}) {
  // The x minimum serves as the name of a cell's contents: a result of {1, 0, 2, 3} means that
  // cells 0 and 1 changed places. The replacements are written after saving, which would otherwise
  // overwrite them, and a replacement with rows of -1 means none.
  LayoutApp a;
  SetSubplotGrid(a.ctx(), a.id, 2, 2);
  for (int k = 0; k < 4; ++k) SetAxisLimits(&a.sub(k), k, k + 1, 0, 1);
  a.Save();
  if (!pl.empty()) a.Write(kLayoutVariable, 1, static_cast<int>(pl.size()), pl);
  if (replacement.rows >= 0) a.Write(variable, replacement.rows, replacement.columns, replacement.values);
  EXPECT_EQ(a.app.Do([&](FrameworkContext* c) {
    return MoveSelectedSubplots(c, a.id, mask, columnShift, rowShift, copy);
  }), 0);
  std::vector<double> cells;
  for (int k = 0; k < 4; ++k) cells.push_back(a.sub(k).currentMin[AxisX]);
  return cells;
}

TEST(MoveSelectedSubplots, ContentsMoveOverTheGrid) {
  struct Case {
    const char* name;
    int32_t mask, columnShift, rowShift;
    bool copy;
    std::vector<double> cells;
  };
  // Bit k of the mask selects cell k, and in two columns the target is k + columnShift + 2 *
  // rowShift, so the diagonal case sends cell 0 to cell 3. Contents displaced from the target go
  // back to the source unless the move copies.
  const Case cases[] = {
      {"onto the next cell: a swap", 0b0001, 1, 0, false, {1, 0, 2, 3}},
      {"copied: the source keeps its own", 0b0001, 1, 0, true, {0, 0, 2, 3}},
      {"down a row", 0b0001, 0, 1, false, {2, 1, 0, 3}},
      {"a column to the right", 0b0101, 1, 0, false, {1, 0, 3, 2}},
      {"diagonally", 0b0001, 1, 1, false, {3, 1, 2, 0}},
      {"back from the last column", 0b1010, -1, 0, false, {1, 0, 3, 2}},
      {"no shift", 0b0011, 0, 0, false, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(MovedCells(c.mask, c.columnShift, c.rowShift, c.copy), c.cells) << c.name;
}

// Layout variables that application code may have written: the move is
// abandoned rather than divided by a grid of nothing or read past a row.
TEST(MoveSelectedSubplots, VariablesThatDoNotFitAbandonTheMove) {
  const std::vector<double> unmoved{0, 1, 2, 3};
  std::vector<double> cells(2 + 4 * 6, 0);
  cells[0] = cells[1] = 2;
  for (int k = 0; k < 4; ++k) {
    // Offsets 2 and 3 of an entry are the x limits, 4 and 5 the y limits. Cell k gets x from 10 +
    // k to 11 + k and y from 0 to 1, values that cannot be confused with the 0 to 3 already in the
    // records.
    cells[2 + k * 6 + 2] = 10 + k;
    cells[2 + k * 6 + 3] = 11 + k;
    cells[2 + k * 6 + 5] = 1;
  }
  // The layout written in _pl itself moves: cell 1 takes cell 0's limits.
  EXPECT_EQ(MovedCells(1, 1, 0, false, cells), (std::vector<double>{11, 10, 12, 13}));
  struct Case {
    const char* name;
    std::vector<double> pl;
    int32_t variable;
    Matrix replacement;
  };
  // Each variant keeps the 26 values of the good row and changes only its grid. 4 by 1 even has
  // the right number of subplots and is refused solely because the figure is 2 by 2.
  std::vector<double> zeroRows = cells, fractional = cells, tooLarge = cells, otherGrid = cells;
  zeroRows[0] = 0;
  fractional[1] = 1.5;
  tooLarge[0] = 5;
  tooLarge[1] = 6;
  otherGrid[0] = 4;
  otherGrid[1] = 1;
  const Case cases[] = {
      {"no rows", zeroRows, kLayoutVariable, {}},
      {"a fractional column count", fractional, kLayoutVariable, {}},
      {"more than 25 subplots", tooLarge, kLayoutVariable, {}},
      {"entries of fewer than six values", std::vector<double>(cells.begin(), cells.begin() + 2 + 4 * 5),
       kLayoutVariable, {}},
      {"another grid than the figure's", otherGrid, kLayoutVariable, {}},
      {"a short camera entry", {}, kCameraVariable, {1, 16, std::vector<double>(16, 1)}},
      {"a short synchronisation pair", {}, kScaleSyncVariable, {2, 1, {1, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MovedCells(1, 1, 0, false, c.pl, c.variable, c.replacement), unmoved) << c.name;
  }
  // The temporary application lives until the end of the full expression, so its context stays
  // valid for the whole call.
  EXPECT_EQ(MoveSelectedSubplots(LayoutApp().ctx(), 999, 1, 1, 0, false), kNonexistentInstance);
}

}  // namespace
}  // namespace oxe
