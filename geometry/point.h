// The point of the polygon library: millimetres, y axis pointing up.
#pragma once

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

// "(1.0, -2.5)": both coordinates in the message form of floats. Other layers put
// points into their messages in this form.
std::string to_string(const Point& point);

}  // namespace kolvo::geometry
