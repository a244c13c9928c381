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

// Two solids of one file that share material, as OCCT's Boolean common of
// the two measures it (mm³); solids are counted from 0 in the order of
// read_step_text's.
struct StepOverlap {
  std::size_t first = 0;
  std::size_t second = 0;
  double volume = 0.0;
};

// Every pair of solids whose bounding boxes meet and whose common part is
// larger than `least` mm³, in pair order; a text the reader refuses gives
// none (read_step_text says why). The Boolean takes its time: meant for the
// tens of solids of one item. A pair the Boolean cannot decide is listed
// with volume -1.
std::vector<StepOverlap> read_step_overlaps(const std::string& text, double least);

}  // namespace kolvo::testing
