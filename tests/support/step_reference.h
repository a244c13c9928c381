// The tests' independent reader of STEP text: OpenCASCADE's STEP reader,
// compiled in this one file so that no test includes an OCCT header. It says
// what a CAD program would make of a file: the solids, their names, volumes,
// bounds and whether each one's shells close.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kolvo::testing {

struct StepSolidReadBack {
  double volume = 0.0;                 // mm³, from the exact surfaces
  std::array<double, 3> min{};         // tight bounding box, mm
  std::array<double, 3> max{};
  bool closed = false;                 // every shell closed and the shape valid
};

struct StepReadBack {
  bool read = false;                   // the reader parsed the text and transferred its roots
  std::string failure;                 // why not, when read is false
  std::vector<std::string> product_names;  // PRODUCT entities in file order
  std::vector<StepSolidReadBack> solids;   // in the order of the transferred roots
};

StepReadBack read_step_text(const std::string& text);

}  // namespace kolvo::testing
