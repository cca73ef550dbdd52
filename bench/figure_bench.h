// Figures the drawing benchmarks share, built through the framework's test
// host: a figure of 2 x 2 subplots and the plot command that fills each.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "figures/display_list.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "support/framework_host.h"

namespace oxe::bench {

inline void CheckFigure(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "figure benchmark: check at line %d failed\n", line);
  std::abort();
}

// Figure 0, laid out as 2 x 2, after `setup` (OXE text) has run in it.
inline void OpenFourSubplotFigure(test::TestFramework& fw, const char* setup) {
  CheckFigure(fw.EnableFigureWindows() == 0);
  CheckFigure(fw.RunInFigure(setup) == 0);
  InstanceRecord* record = FindInstanceRecord(fw.ctx(), 0);
  record->rows = record->columns = 2;
}

// Rebuilds figure 0's display list: subplot s gets its marker and what
// parts[s] (OXE text) appends to it. The list stays open for appending.
inline void WriteFourSubplots(test::TestFramework& fw, const char* const parts[4]) {
  CheckFigure(fw.Run([](FrameworkContext* c) {
    if (const int status = SelectDisplayList(FrameworkPlotMemory(c), &c->window, 0, true)) return status;
    SetCurrentFigureContext(c, 0, 1);
    return 0;
  }) == 0);
  for (int s = 0; s < 4; ++s) {
    FrameworkContext* c = fw.ctx();
    SetCurrentSubplot(&c->window, s);
    if (s > 0)
      CheckFigure(AppendSubplotMarker(DisplayListWindowSlots(FrameworkPlotMemory(c), c->window),
                                      c->window.capacity, &c->window.fill, s));
    const int status = fw.Eval(parts[s]);
    if (status != 0) std::fprintf(stderr, "%d %s\n", status, fw.err().c_str());
    CheckFigure(status == 0);
  }
}

// The same with one plot command for all four, and the list committed.
inline void FillFourSubplots(test::TestFramework& fw, const char* plot) {
  const char* const parts[4] = {plot, plot, plot, plot};
  WriteFourSubplots(fw, parts);
  CommitDisplayList(FrameworkPlotMemory(fw.ctx()), &fw.ctx()->window);
}

}  // namespace oxe::bench
