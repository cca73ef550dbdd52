// The control-design plot commands: the frequency and time responses, the
// simulations of given inputs, the free response from an initial state, the
// hybrid step, the root locus, the roots of polynomials, the eigenvalue
// region plot and the grids of the s, z, h and Nichols planes.
//
// A response command reads the linear system from its arguments, appends a
// system object that records it (unless it was asked for outputs) and hands
// the system to its curve generator (figures/response_generators.h), whose
// curves follow the system object; with outputs it appends nothing and
// leaves the generator's results in place of its arguments. The system
// objects carry no style slots; the renderer steps over them.
//
// Arguments are read where they lie and removed only when the command
// succeeds; a refusal leaves them (merged option arguments stay merged).
// Objects appended before a later failure stay, as does the advanced fill.
#pragma once

#include <cstdint>

#include "figures/plot_args.h"
#include "figures/response_generators.h"

namespace oxe {

struct InterpContext;
struct StyleRecord;
struct SubplotRecord;

// One response builtin: the type codes of its system objects (0: the form
// is refused), its generator and what it reads.
struct ResponseCommandRow {
  const char* name;
  int tfType;
  int ssType;
  PlotDataGenerator generator;
  uint8_t properness;  // 0 none, 1 proper, 2 strictly proper
  bool singleInput;
  bool discrete;
  bool readsTs;
  bool frequencies;
  bool options;
};

// bodemag, bodephase, nyquist, nichols, sigma, their discrete twins, impulse,
// step, dimpulse, dstep and rlocus, in that order.
inline constexpr int kResponseCommandCount = 15;
const ResponseCommandRow& ResponseCommandAt(int row);

// A window whose base is null means no display list (outputs without a
// current subplot): the generator then computes into the free data stack.
int ResponsePlotCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot,
                        const PlotWindow& window, const StyleRecord* defaultStyle,
                        const ResponseCommandRow& row);
// lsim (discrete false) and dlsim.
int LsimCommand(bool discrete, InterpContext* ctx, int nargin, int nargout,
                SubplotRecord* subplot, const PlotWindow& window,
                const StyleRecord* defaultStyle);
// initial (discrete false) and dinitial: the free response from x0.
int InitialResponseCommand(bool discrete, InterpContext* ctx, int nargin, int nargout,
                           SubplotRecord* subplot, const PlotWindow& window,
                           const StyleRecord* defaultStyle);
// hstep(num1, den1, Ts, num2, den2 [, style or id ...]).
int HybridStepCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                      const PlotWindow& window, const StyleRecord* defaultStyle);
// plotroots(p [, style [, id]]).
int PlotRootsCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                     const PlotWindow& window, const StyleRecord* defaultStyle);
// erlocus(c, M) or erlocus(c, M, values, colours).
int ErlocusCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                   const PlotWindow& window);
// zgrid ('z'), sgrid ('s'), hgrid ('h') and ngrid ('n').
int ControlGridCommand(InterpContext* ctx, char plane, int nargin, SubplotRecord* subplot,
                       const PlotWindow& window, const StyleRecord* gridStyle);

}  // namespace oxe
