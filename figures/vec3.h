// Three-vectors of the 3-D view and the camera moves: plain values read from
// and written back to the record's arrays of three doubles.
#pragma once

#include <cmath>

namespace oxe {

struct Vec3 {
  double x, y, z;
};

inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Scaled(Vec3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
inline Vec3 Sum(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Difference(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Load(const double* v) { return {v[0], v[1], v[2]}; }
inline void Store(Vec3 a, double* v) {
  v[0] = a.x;
  v[1] = a.y;
  v[2] = a.z;
}

}  // namespace oxe
