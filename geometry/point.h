// The point of the polygon library: millimetres, y axis pointing up.
#pragma once

#include <cmath>
#include <string>

namespace kolvo::geometry {

struct Point {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point&, const Point&) = default;
};

// Vector arithmetic on points, shared by every geometry file that needs it.
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
// z of the 3-D cross product: positive when b turns counter-clockwise from a.
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
// Squared length of a and squared distance between a and b.
inline double norm2(Point a) { return dot(a, a); }
inline double dist2(Point a, Point b) { return norm2(a - b); }

// Halfway between a and b; finite whenever both are (the halves are added when
// the sum could overflow near the largest doubles).
inline double midpoint(double a, double b) noexcept {
  constexpr double kHalfMax = 8.988465674311579e307;  // half the largest finite double
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
  return a / 2 + b / 2;
}
inline Point midpoint(Point a, Point b) noexcept { return {midpoint(a.x, b.x), midpoint(a.y, b.y)}; }

// "(1.0, -2.5)": both coordinates in the message form of floats. Other layers put
// points into their messages in this form.
std::string to_string(const Point& point);

}  // namespace kolvo::geometry
