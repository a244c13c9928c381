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

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
// z of the 3-D cross product: positive when b turns counter-clockwise from a.
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double norm2(Point a) { return dot(a, a); }
inline double dist2(Point a, Point b) { return norm2(a - b); }

// Finite whenever both are, even near the largest doubles.
inline double midpoint(double a, double b) noexcept {
  constexpr double kHalfMax = 8.988465674311579e307;  // half the largest finite double
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
  return a / 2 + b / 2;
}
inline Point midpoint(Point a, Point b) noexcept { return {midpoint(a.x, b.x), midpoint(a.y, b.y)}; }

// "(1.0, -2.5)": both coordinates in the message form of floats, as every
// layer's messages show points.
std::string to_string(const Point& point);

}  // namespace kolvo::geometry
