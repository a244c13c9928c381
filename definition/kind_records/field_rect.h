// An engraving field of a product definition, evaluated: the low and high x
// and the low and high y of a rectangle in the part's coordinates (mm). The
// two values of a pair come in the order the definition gives them; callers
// that need low <= high test it themselves.
#pragma once

#include <array>

namespace kolvo::definition {

struct FieldRect {
  std::array<double, 2> x{};
  std::array<double, 2> y{};

  friend bool operator==(const FieldRect&, const FieldRect&) = default;
};

}  // namespace kolvo::definition
