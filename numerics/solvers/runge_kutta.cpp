// The embedded pairs of ode45 (Dormand-Prince 5(4) with its fourth-degree
// continuous extension) and ode23 (Bogacki-Shampine 3(2) with its cubic
// Hermite extension), and the arithmetic of one step on state planes.

#include "numerics/solvers/runge_kutta.h"

#include <cmath>

namespace oxe {
namespace {

// Computes the pieces of one explicit Runge-Kutta step from a pair's coefficients, keeping no
// state of its own. StageArgument, PropagatedState and DenseState each turn a part of the table
// into weights times h and leave the sum over the stage derivatives to Combine; StepError sums the
// same columns with the error weights, and StepFactor turns that error into a change of step size.
// The caller owns the arrays and must fill the columns of K in stage order, because each argument
// uses the earlier ones.
constexpr RungeKuttaTableau kDormandPrince = {
    5,
    4,
    0.2,
    4,
    {1.0 / 5, 3.0 / 10, 4.0 / 5, 8.0 / 9, 1.0},
    {35.0 / 384, 0.0, 500.0 / 1113, 125.0 / 192, -2187.0 / 6784, 11.0 / 84},
    {71.0 / 57600, 0.0, -71.0 / 16695, 71.0 / 1920, -17253.0 / 339200, 22.0 / 525, -1.0 / 40},
    {{1.0 / 5, 3.0 / 40, 44.0 / 45, 19372.0 / 6561, 9017.0 / 3168},
     {0.0, 9.0 / 40, -56.0 / 15, -25360.0 / 2187, -355.0 / 33},
     {0.0, 0.0, 32.0 / 9, 64448.0 / 6561, 46732.0 / 5247},
     {0.0, 0.0, 0.0, -212.0 / 729, 49.0 / 176},
     {0.0, 0.0, 0.0, 0.0, -5103.0 / 18656}},
    {{1.0, -183.0 / 64, 37.0 / 12, -145.0 / 128},
     {0.0, 0.0, 0.0, 0.0},
     {0.0, 1500.0 / 371, -1000.0 / 159, 1000.0 / 371},
     {0.0, -125.0 / 32, 125.0 / 12, -375.0 / 64},
     {0.0, 9477.0 / 3392, -729.0 / 106, 25515.0 / 6784},
     {0.0, -11.0 / 7, 11.0 / 3, -55.0 / 28},
     {0.0, 3.0 / 2, -4.0, 5.0 / 2}},
};

// Entries not given here are zero, and s = 2 and m = 3 keep the loops away from them. Row j of a
// belongs to stage j + 1, so column 1 reads 0, 3/4: the third argument uses K_2 alone.
constexpr RungeKuttaTableau kBogackiShampine = {
    2,
    3,
    1.0 / 3,
    1,
    {1.0 / 2, 3.0 / 4},
    {2.0 / 9, 1.0 / 3, 4.0 / 9},
    {-5.0 / 72, 1.0 / 12, 1.0 / 9, -1.0 / 8},
    {{1.0 / 2, 0.0}, {0.0, 3.0 / 4}},
    {{1.0, -4.0 / 3, 5.0 / 9}, {0.0, 1.0, -2.0 / 3}, {0.0, 4.0 / 3, -8.0 / 9}, {0.0, -1.0, 1.0}},
};

// Column j of plane p of the stage table.
const double* Column(const StepShape& shape, const double* K, int p, int j) {
  // With s = 5 and n = 3, plane 1 and column 2 start at (7 + 2) * 3 = 27.
  return K + (size_t(p) * (shape.tableau->s + 2) + j) * shape.n;
}

// out = y + sum_j w[j] K_j over `count` columns, integrated states only.
void Combine(const StepShape& shape, const double* y, const double* K, const double* w,
             int count, double* out) {
  for (int p = 0; p < shape.planes; ++p) {
    const int o = p * shape.n;
    for (int i = 0; i < shape.n; ++i) out[o + i] = y[o + i];
    for (int j = 0; j < count; ++j) {
      // More than a saving: 0 times an infinite derivative would put a NaN into the state.
      if (w[j] == 0) continue;
      const double* k = Column(shape, K, p, j);
      for (int i = 0; i < shape.d; ++i) out[o + i] += w[j] * k[i];
    }
  }
}

}  // namespace

const RungeKuttaTableau* TableauOfSelector(intptr_t selector) {
  if (selector == 45) return &kDormandPrince;
  if (selector == 23) return &kBogackiShampine;
  return nullptr;
}

void StageArgument(const StepShape& shape, int k, double h, const double* y, const double* K,
                   double* out) {
  double w[5];
  for (int j = 0; j < k; ++j) w[j] = h * shape.tableau->a[j][k - 1];
  Combine(shape, y, K, w, k, out);
}

void PropagatedState(const StepShape& shape, double h, const double* y, const double* K,
                     double* yNew) {
  double w[6];
  const int s = shape.tableau->s;
  for (int j = 0; j <= s; ++j) w[j] = h * shape.tableau->b[j];
  Combine(shape, y, K, w, s + 1, yNew);
}

double StepError(const StepShape& shape, double h, const double* K, const double* yNew,
                 double threshold, bool normControl) {
  // Includes the last column, the derivative at yNew, so that must be evaluated first.
  const int columns = shape.tableau->s + 2;
  const double* e = shape.tableau->e;
  double worst = 0, errorSquares = 0, stateSquares = 0;
  for (int i = 0; i < shape.d; ++i) {
    double modulus2 = 0, state2 = 0;
    for (int p = 0; p < shape.planes; ++p) {
      double sum = 0;
      for (int j = 0; j < columns; ++j) sum += e[j] * Column(shape, K, p, j)[i];
      modulus2 += sum * sum;
      const double v = yNew[p * shape.n + i];
      state2 += v * v;
    }
    if (normControl) {
      errorSquares += modulus2;
      stateSquares += state2;
    } else {
      const double ratio = std::sqrt(modulus2) / std::fmax(std::sqrt(state2), threshold);
      // A NaN makes the step fail rather than vanish from the maximum.
      if (!(ratio <= worst)) worst = ratio;
    }
  }
  if (normControl)
    return h * std::sqrt(errorSquares) / std::fmax(std::sqrt(stateSquares), threshold);
  return h * worst;
}

void DenseState(const StepShape& shape, double h, double theta, const double* y,
                const double* K, double* out) {
  const RungeKuttaTableau& t = *shape.tableau;
  double w[7];
  for (int j = 0; j < t.s + 2; ++j) {
    double sum = 0, power = theta;
    // The powers start at theta^1, so theta = 0 returns y. At theta = 1 the weights equal b: for
    // stage 1 of ode23, 1 - 4/3 + 5/9 = 2/9.
    for (int q = 0; q < t.m; ++q, power *= theta) sum += t.dense[j][q] * power;
    w[j] = h * sum;
  }
  Combine(shape, y, K, w, t.s + 2, out);
}

double StepFactor(double relTol, double err, double exponent) {
  // With exponent 0.2, RelTol / err = 1 gives 0.8, 32 gives 0.8 * 2 = 1.6 and 1/32 gives 0.4,
  // raised to 0.5.
  const double factor = 0.8 * std::pow(relTol / err, exponent);
  if (!(factor >= 0.5)) return 0.5;
  return factor > 1.6 ? 1.6 : factor;
}

}  // namespace oxe
