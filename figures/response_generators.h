// The curve generators of the control-design plots. A plot command hands a
// generator the model and the current figure's display list; the generator
// appends its curve objects at the fill index (type 1 lines, type 2
// Nyquist and Nichols curves, type 9 root loci) and widens the subplot's
// bounds, or, when the command asks for outputs, pushes the curves' values
// and appends nothing.
//
// The slots beyond the fill index up to the capacity are the generator's
// work space. Every check of room happens before anything is written: a
// generator that answers 10001 ("Plot memory overflow") leaves the fill
// index and the list as they were, so that the command can be run again once
// plot memory has grown.
#pragma once

#include <cstdint>

namespace oxe {

// The final time of a model that gives none (every pole at the origin, or at
// z = 1): the range of a model without poles, so that a time response has
// time to show and a period count is never 0.
inline constexpr double kFallbackFinalTime = 10.0;

struct InterpContext;
struct StyleRecord;
struct SubplotRecord;

// The model of a plot command. Pointers address the command's arguments on
// the value stack, which a generator may rewrite (balancing does).
struct ResponseModel {
  int32_t kind = 0;  // 1 state space, 0 transfer function
  double* A = nullptr;  // n x n, row by row
  double* B = nullptr;  // n x nu
  double* C = nullptr;  // ny x n
  double* D = nullptr;  // ny x nu, or null for zero
  int32_t n = 0, nu = 0, ny = 0;
  double* num = nullptr;  // descending powers, leading zeros skipped
  double* den = nullptr;
  int32_t numDegree = 0, denDegree = 0;
};

// nargout < 0: a statement (append, then push the void value); 0: append;
// > 0: push the results. optionDepth: stack depth of the gathered options
// structure, -1 none. freqs/nFreqs: the caller's frequencies or null.
// styles: one record per curve the call may produce. subplot may be null.
using PlotDataGenerator = int (*)(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                                  int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                                  int32_t optionDepth, const double* freqs, int32_t nFreqs,
                                  const StyleRecord* styles, double id, double lineIndex,
                                  SubplotRecord* subplot);

// Bode magnitude (linear), unwrapped phase (radians) and singular values over
// the default, visible, Range or given frequencies; 200 points by default.
int BodeMagResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                        int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                        int32_t optionDepth, const double* freqs, int32_t nFreqs,
                        const StyleRecord* styles, double id, double lineIndex,
                        SubplotRecord* subplot);
int BodePhaseResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                          int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                          int32_t optionDepth, const double* freqs, int32_t nFreqs,
                          const StyleRecord* styles, double id, double lineIndex,
                          SubplotRecord* subplot);
int SigmaResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                      int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                      int32_t optionDepth, const double* freqs, int32_t nFreqs,
                      const StyleRecord* styles, double id, double lineIndex,
                      SubplotRecord* subplot);

// A state-space model balanced in place: A by a diagonal similarity, B and C
// with it, so that C (sI - A)^-1 B is unchanged. scale: n doubles.
void BalanceStateSpaceModel(ResponseModel* model, double* scale);

// Step and impulse responses, continuous (exact discretisation on a grid of
// 201 points, two lead-in points before time zero) or discrete.
int StepResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                     int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                     int32_t optionDepth, const double* freqs, int32_t nFreqs,
                     const StyleRecord* styles, double id, double lineIndex,
                     SubplotRecord* subplot);
int ImpulseResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                        int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                        int32_t optionDepth, const double* freqs, int32_t nFreqs,
                        const StyleRecord* styles, double id, double lineIndex,
                        SubplotRecord* subplot);
// hstep: the step response of the discrete-time Dz = numD/denD (period Ts,
// output held) followed by the continuous-time G = numG/denG, sampled at
// least 6 times per period; one type-1 line. G must be proper (else 20).
int HstepResponseData(double* list, int32_t capacity, int32_t* fill, const double* numD,
                      int32_t numDDegree, const double* denD, int32_t denDDegree,
                      const double* numG, int32_t numGDegree, const double* denG,
                      int32_t denGDegree, double Ts, const StyleRecord* style, double id,
                      double lineIndex, SubplotRecord* subplot);

// lsim and dlsim: the response to given input samples (one row of nu values
// per sample; a transfer function has one input). times: one increasing
// time per sample (continuous time only, else ignored); x0: initial state
// of a state-space model, or null. A transfer function gives one line with
// the caller's line index, a state-space model one line per output numbered
// 1, 2, ... Continuous models are discretised with a first-order hold.
int LsimResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                     int32_t* fill, ResponseModel* model, uint8_t discrete, int32_t nSamples,
                     double Ts, const double* times, const double* inputs, const double* x0,
                     int32_t optionDepth, const StyleRecord* styles, double id, double lineIndex,
                     SubplotRecord* subplot);

// The model whose impulse response is the free response from the state x0
// (initial and dinitial): C e^(At) x0 through B = x0 and no D in continuous
// time, C A^k x0 through B = A x0 and D = C x0 in discrete time (the impulse
// enters through D at k = 0 and through B from k = 1 on). One input.
// work: n + ny doubles, used in discrete time only.
ResponseModel InitialStateModel(const ResponseModel& model, double* x0, bool discrete,
                                double* work);
int TimeResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                     int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                     int32_t optionDepth, const StyleRecord* styles, double id, double lineIndex,
                     SubplotRecord* subplot, bool impulse);

// Nyquist (real against imaginary part) and Nichols (unwrapped phase against
// magnitude) curves of a transfer function, sampled adaptively along the
// unit circle unless frequencies are given: one type-2 object with the
// frequency of every point.
int NyquistResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                        int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                        int32_t optionDepth, const double* freqs, int32_t nFreqs,
                        const StyleRecord* styles, double id, double lineIndex,
                        SubplotRecord* subplot);
int NicholsResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                        int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                        int32_t optionDepth, const double* freqs, int32_t nFreqs,
                        const StyleRecord* styles, double id, double lineIndex,
                        SubplotRecord* subplot);

// The roots of one polynomial (imaginary coefficients may be null) as a
// type-1 object of n points.
int RootsPlotData(double* list, int32_t capacity, int32_t* fill, const double* re,
                  const double* im, int32_t degree, const StyleRecord* style, double id,
                  double lineIndex, SubplotRecord* subplot);
// The root locus of a transfer function as a type-9 object, or a list of
// one complex row per branch when outputs are requested.
int RootLocusPlotData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                      int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                      int32_t optionDepth, const double* freqs, int32_t nFreqs,
                      const StyleRecord* styles, double id, double lineIndex,
                      SubplotRecord* subplot);

}  // namespace oxe
