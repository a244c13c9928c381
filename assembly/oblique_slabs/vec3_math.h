// The 3-D vector operations the slab geometry needs, in millimetres. Plain
// arithmetic in IEEE order, so results are the same on every machine.
#pragma once

#include <cmath>

#include "part/frames.h"

namespace kolvo::assembly::slab_math {

using part::Vec3;

inline Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 scale(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
inline double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// Zero when a is shorter than 1e-12.
inline Vec3 unit_or_zero(const Vec3& a) {
  const double n = length(a);
  if (!(n >= 1e-12)) return {0.0, 0.0, 0.0};
  return scale(a, 1.0 / n);
}

// The first in-plane axis of the plane across n: the unit vector of Z × n, or
// (1, 0, 0) when n is (nearly) vertical or Z × n is too short to normalise.
inline Vec3 horizontal_axis_across(const Vec3& n) {
  const Vec3 z{0.0, 0.0, 1.0};
  const Vec3 c = cross(z, n);
  if (std::fabs(std::fabs(n[2]) - 1.0) < 1e-9 || !(length(c) >= 1e-12)) return {1.0, 0.0, 0.0};
  return unit_or_zero(c);
}

}  // namespace kolvo::assembly::slab_math
