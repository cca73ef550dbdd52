// The control-design builtins: conversions of linear time-invariant models
// (c2dm, d2cm, ss2tf, tf2ss, zp2ss), stability margins (margin, dmargin) and
// the response options (responseset). Each is an extension function
// fn(ctx, nargin, nargout, selector); its results replace its arguments,
// the first output on top, and a refusal leaves the stacks as they were.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// c2dm(num, den, Ts [, method]) -> [numd, dend] (one output: dend);
// c2dm(A, B, C, D, Ts [, method]) -> [Ad, Bd, Cd, Dd]. Methods 'z' (zero-order
// hold), 'f' (first-order hold), 't' (bilinear), 'm' (matched, transfer
// functions only).
int C2dmBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// d2cm: the inverse bilinear map, same forms; method 't' only.
int D2cmBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [num, den] = ss2tf(A, B, C, D [, iu]) (one output: den).
int Ss2tfBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [A, B, C, D] = tf2ss(num, den): controllable companion form.
int Tf2ssBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [A, B, C, D] = zp2ss(z, p, k): a cascade of first- and second-order sections.
int Zp2ssBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [gm, pm, wgm, wpm] = margin(num, den), dmargin(num, den [, Ts]).
int MarginBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DmarginBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// responseset(...): a structure of the response options.
int ResponsesetBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
