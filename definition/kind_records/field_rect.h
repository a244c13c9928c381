// An engraving field of a product definition, evaluated: a rectangle's x and y
// spans in the part's coordinates (mm), each pair in the definition's order;
// callers that need low <= high test it themselves.
#pragma once

#include <array>

namespace kolvo::definition {

struct FieldRect {
  std::array<double, 2> x{};
  std::array<double, 2> y{};

  friend bool operator==(const FieldRect&, const FieldRect&) = default;
};

}  // namespace kolvo::definition
