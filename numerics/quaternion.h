// The quaternion class: arrays of quaternions q = w + x*i + y*j + z*k with
// double components, kept as one native object on the value stack. Its
// records form one class of the core library; the engine calls a method
// when an operator, builtin, display, index or dump meets a quaternion, with
// the class's key as the running class key, so that the records can create
// and recognise quaternions.
//
// Every record is fn(ctx, nargin, nargout, selector) over the top of the
// value stack: on success its result replaces its arguments; a refusal
// (room included) leaves the stacks as they were.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// --- Storage ---------------------------------------------------------------------
// The payload: int32 ndims, numel, header size in 8-byte units, the
// dimensions, a zero pad up to the end of the header; then the doubles w, x,
// y and z of every element, one component array after the other.
struct QuaternionArray {
  int ndims = 2;
  int32_t dims[16] = {1, 1};
  int numel = 1;
  double* w = nullptr;
  double* x = nullptr;  // y and z follow x directly: x..z is one array of 3 * numel
  double* y = nullptr;
  double* z = nullptr;
};

// Pushes a zero-filled quaternion array of the running class (trailing
// dimensions of 1 dropped down to two; a zero dimension gives 0x0). 109 when
// it could not be addressed, 3 and 1 without room.
int NewQuaternionArray(InterpContext* ctx, int ndims, const int32_t* dims, QuaternionArray* q);
// Reads the quaternion at `depth`; 45 for anything else.
int GetQuaternionArg(InterpContext* ctx, int depth, QuaternionArray* q);
bool IsQuaternionArg(InterpContext* ctx, int depth);
// Pushes component k (0 w, 1 x, 2 y, 3 z) of the quaternion, or of the
// double array (its real part, then zeros), at `depth` as a double array.
int PushQuaternionComponentOf(InterpContext* ctx, int depth, int k);

// --- Element kernels ----------------------------------------------------------------
// ((z^2 + y^2) + x^2) + w^2, accumulated in extended precision.
long double QuaternionSquaredNorm(double w, double x, double y, double z);
struct Quat {
  double w, x, y, z;
};
inline Quat ElementOf(const QuaternionArray& q, int i) { return {q.w[i], q.x[i], q.y[i], q.z[i]}; }
inline void StoreElement(const QuaternionArray& q, int i, const Quat& v) {
  q.w[i] = v.w;
  q.x[i] = v.x;
  q.y[i] = v.y;
  q.z[i] = v.z;
}
Quat QuaternionProduct(const Quat& a, const Quat& b);
Quat QuaternionInverse(const Quat& q);
Quat QuaternionExp(const Quat& q);
Quat QuaternionLog(const Quat& q);
Quat QuaternionSqrt(const Quat& q);
Quat QuaternionSin(const Quat& q);
Quat QuaternionCos(const Quat& q);
// exp(p * log(q)).
Quat QuaternionPow(const Quat& q, const Quat& p);
// Roll, pitch and yaw (radians) of the rotation q; all 0 for a quaternion
// too small to normalise.
void QuaternionToRollPitchYaw(const Quat& q, double* roll, double* pitch, double* yaw);
Quat RollPitchYawToQuaternion(double roll, double pitch, double yaw);
// The 3x3 rotation matrix of q normalised, row by row (identity for a
// quaternion too small to normalise).
void QuaternionToRotationMatrix(const Quat& q, double m[9]);

// --- Records: storage, conversions, sizes, indexing (quaternion.cpp) ------------------
int QuaternionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int IsquaternionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// q2str (one output) and disp (none): "1+2i+3j+4k", "2x3 quaternion array",
// "empty quaternion array".
int QuaternionTextBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QuaternionDoubleBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// length 'l', ndims 'd', numel 'e'.
int QuaternionCountBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QuaternionIsemptyBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QuaternionSizeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// beginning 'b' and end 'e' of (q, k, n).
int QuaternionIndexWordBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QuaternionSubsrefBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QuaternionSubsasgnBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int Rpy2qBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int Q2rpyBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int Q2matBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// The value writer's hook ("+dump"): 8-bit source text of the quaternion on
// top, quaternion(w,x,y,z) or reshape(quaternion(...),[dims]); the
// quaternion is removed. 3 when `capacity` bytes are too few.
int QuaternionDumpHook(InterpContext* ctx, char* out, int capacity, int* count, intptr_t cookie);

// --- Records: arithmetic and functions (quaternion_arithmetic.cpp) --------------------
int QuaternionPlusBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QuaternionMinusBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QuaternionUminusBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QuaternionUplusBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// times 't', mtimes 'T', rdivide 'r', mrdivide 'R', ldivide 'l', mldivide 'L'.
int QuaternionProductBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// power 'p', mpower 'm'.
int QuaternionPowerBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// eq 'e', ne 'n'.
int QuaternionEqualBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// abs 'a', qnorm 'n' (the squared norm), real 'r'.
int QuaternionMeasureBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// conj 'c', qimag 'i', qinv 'v', sign 's', exp 'e', log 'l', sqrt 'q', sin 'S', cos 'C'.
int QuaternionElementBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QslerpBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// --- Records: shapes and concatenation (quaternion_shape.cpp) ----------------------
// The core builtin of the same name run on each component: ctranspose 'T',
// cumsum 'U', diff 'd', flipdim 'F', fliplr 'g', flipud 'f', ipermute 'P',
// mean 'm', permute 'p', repmat 'R', reshape 'r', rot90 '9', squeeze 's',
// sum 'u', transpose 't'.
int QuaternionShapeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// cat 'c', horzcat 'h', vertcat 'v'.
int QuaternionCatBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
