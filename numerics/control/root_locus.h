// The root locus of den(s) + k num(s) for k from 0 to infinity, traced in a
// parameter x in [0, 1] (the roots of (1 - x) P + (x/|q0|) Q, P the
// polynomial of the higher degree): regular steps of 0.02, halved up to nine
// times where a complex root moves by more than the resolution, the new roots
// matched to the branches by the assignment of least total distance, few
// points outside the visible box.
#pragma once

#include <cstdint>

namespace oxe {

// The a + 1 coefficients of (1 - x) P + (x/|q0|) Q, Q (degree b <= a)
// aligned at the low-order end.
void FormLocusPolynomial(const double* P, int32_t a, const double* Q, int32_t b, double x,
                         double* result);

// Each new root l goes to the previous point assign[l] (distinct points,
// never across the real axis); the total L1 distance is returned and the
// largest distance of a pair with a complex point goes to *largest (may be
// null). Greedy: the closest admissible pair first. taken: nPrev doubles.
double MatchRootsGreedy(const double* prevRe, const double* prevIm, int32_t nPrev,
                        const double* newRe, const double* newIm, int32_t nNew, double* assign,
                        double* taken, double* largest);
// The best assignment found by a bounded search (10000 increments) from the
// greedy one; conjugate new roots go to conjugate previous points. work and
// partial: nNew doubles each; best receives the assignment.
double MatchLocusBranches(const double* prevRe, const double* prevIm, int32_t nPrev,
                          const double* newRe, const double* newIm, int32_t nNew, double* best,
                          double* work, double* partial, double* largest);

struct LocusBox {
  double xmin, xmax, ymin, ymax;
};

// Traces the locus into the area (avail slots, at most `max` points): the
// branches one after another as {count c, c real parts, c imaginary parts},
// then -1. Answers the slots written (1: the area holds no locus).
int32_t TraceRootLocus(const double* den, int32_t dd, const double* num, int32_t nn,
                       double resolution, const LocusBox& box, double* area, int32_t avail,
                       int32_t max);

}  // namespace oxe
