// framework/figure/ holds an instance's figure; this header is its entry.
// Also here: figure_builtins.h and subplot_builtins.h (the builtins that act
// on figures and subplots), plot_frame.h with the workers of the control,
// frame and text commands (the frame around every plot command),
// figure_command_line.h (lines run in the current figure),
// figure_options.h, plot_choice.h, subplot_layout.h, layout_variables.h,
// subplot_arrangement.h and view_selection.h (what each subplot shows and
// where), redraw.h (rebuilding the display list), figure_painting.h
// (handing it to render/) and figure_dump.h (its text dump).
//
// The figure commands: named operations on the figure of one instance (the
// mouse mode, selecting subplots, zooming, scales, synchronisation, 3-D
// camera options, frame, margin, label, legend and grids, idle processing,
// the sandbox and the subplot layout). They are the vocabulary of the
// `vzguicmd` builtin, of the figure menus and tool bar and of the keys;
// each is a thin layer over the figure options of the selected subplots.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Codes the keys and the builtin name directly.
enum FigureCommandCodes : int32_t {
  kFigureCommandScaleLock = 12,
  kFigureCommandLogX = 17,
  kFigureCommandLogY = 18,
  kFigureCommandDbY = 19,
  kFigureCommandBasicGrid = 34,
  kFigureCommandSandbox = 40,
};
inline constexpr int32_t kFigureCommandCount = 68;

// The code of the command whose name equals the bytes (ASCII letters in
// either case, the exact length; the "x" of "layout/RxC" lower case only);
// 0 when none does.
int32_t FigureCommandCode(const char* name, int32_t length);

// Does nothing and answers 0 when the command is not enabled; otherwise
// marks the instance's variables changed and runs it: 0, or 1000 for a
// code that names no operation.
int ExecuteFigureCommand(FrameworkContext* ctx, int32_t id, int32_t code);
// Both answer false for an unknown instance. `mixed` may be null; when
// given it tells whether the selected subplots disagree.
bool FigureCommandEnabled(FrameworkContext* ctx, int32_t id, int32_t code);
bool FigureCommandChecked(FrameworkContext* ctx, int32_t id, int32_t code, bool* mixed);

}  // namespace oxe
