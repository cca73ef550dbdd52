// What ode45 and ode23 share between the plain driver and the integrator
// with events: the embedded Runge-Kutta pairs, the option table and the
// arithmetic of one step (stage arguments, the propagated solution, the
// error estimate, the continuous extension, the step-size factor).
//
// States are held as planes: the real parts of n elements, then the
// imaginary parts (zero in a real run). Stage derivatives K hold the s + 2
// columns of n rows of one plane, then those of the other.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct OptionDef;

// The ODE option table ("AbsTol" ... "Stats").
extern const OptionDef kOdeOptions[];

// An embedded pair with its continuous extension. a[j][k] is the weight of
// stage j + 1 in the argument of stage k + 2; dense[j][q] the coefficient of
// theta^(q + 1) in the weight of stage j + 1 at theta.
struct RungeKuttaTableau {
  int s;            // intermediate stages; a step uses s + 2 derivatives
  int m;            // coefficients of each dense-output polynomial
  double exponent;  // of the step-size factor
  int refine;       // default output rows per step
  double c[5];
  double b[6];
  double e[7];
  double a[5][5];
  double dense[7][4];
};

// The pair of a builtin's selector word: 45 Dormand-Prince, 23
// Bogacki-Shampine; null for any other word.
const RungeKuttaTableau* TableauOfSelector(intptr_t selector);

// One step's arithmetic on planes (see above); `planes` is 1 or 2, n the
// state length, d <= n the integrated states (the others keep their values).
struct StepShape {
  const RungeKuttaTableau* tableau;
  int n, d, planes;
};

// The argument of stage k (1 .. s): y + h * sum_{j<k} a[j][k-1] K_j.
void StageArgument(const StepShape& shape, int k, double h, const double* y, const double* K,
                   double* out);
// y + h * sum_{j<=s} b[j] K_j.
void PropagatedState(const StepShape& shape, double h, const double* y, const double* K,
                     double* yNew);
// The scaled error of the step (compared with RelTol by the callers).
double StepError(const StepShape& shape, double h, const double* K, const double* yNew,
                 double threshold, bool normControl);
// The continuous extension at theta in [0, 1] of the step from y.
void DenseState(const StepShape& shape, double h, double theta, const double* y,
                const double* K, double* out);
// 0.8 (RelTol/err)^exponent limited to [0.5, 1.6]; a NaN error gives 0.5.
double StepFactor(double relTol, double err, double exponent);

}  // namespace oxe
