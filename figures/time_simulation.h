// Simulations behind lsim and dlsim: a discrete transfer function or
// state-space model driven by given input samples, written as curves into
// display-list slots, and the resampling of such curves at other times.
// Each kernel checks its room before writing anything.
#pragma once

#include <cstdint>

namespace oxe {

// The response of num/den (descending powers; den[0] the leading
// coefficient) to inputs[0 .. nInputs - 1], applied at t0, t0 + Ts, ...
// (later inputs count as 0), over [tmin, tmax]. Writes a point count at
// list[*fill], then the times and the values, and advances *fill past them.
// stairs: every point becomes the two corners (t, y), (t + Ts, y).
// Ts <= 0 gives a curve of no points. kOk or kPlotOverflow.
int SimulateDiscreteTf(const double* num, int32_t numDegree, const double* den,
                       int32_t denDegree, const double* inputs, int32_t nInputs, double Ts,
                       double tmin, double tmax, double t0, bool stairs, double* list,
                       int32_t capacity, int32_t* fill);

// x' = A x + B u, y = C x + D u (D may be null). inputs: one row of nu
// values per sample. x0: initial state, or null for zero. Writes N times
// followed by ny blocks of N values at dest, within `room` slots (its top
// 2n slots hold the state). Ts <= 0 gives curves of no points.
int SimulateDiscreteSs(const double* A, const double* B, const double* C, const double* D,
                       int32_t n, int32_t nu, int32_t ny, const double* inputs, int32_t nInputs,
                       double Ts, double tmin, double tmax, double t0, const double* x0,
                       bool stairs, double* dest, int64_t room, int32_t* pointCount);

// block: n times followed by `curves` blocks of n values, rewritten in place
// for the q new times (linear interpolation; 0 before the first old time,
// the last old values after the last one).
int ResampleCurves(double* block, int32_t curves, int32_t n, int64_t room, const double* newTimes,
                   int32_t q);

}  // namespace oxe
