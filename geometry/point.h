// The point of the polygon library: millimetres, y axis pointing up.
#pragma once

#include <string>

namespace kolvo::geometry {

struct Point {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point&, const Point&) = default;
};

// "(1.0, -2.5)": both coordinates in the message form of floats. Other layers put
// points into their messages in this form.
std::string to_string(const Point& point);

}  // namespace kolvo::geometry
