/*
 * Small helpers that wrap a box face as a part, gather parts with their quantities and refuse a
 * box whose walls leave no room inside.
 */
#include "product/builders/joinery/box_parts.h"

#include <string>

#include "base/float_text.h"

namespace kolvo::product {

using part::CutListEntry;
using part::PartGeometry;

Result<PartGeometry> box_face_part(const FingerBox& box, std::string_view face, double thickness) {
  KOLVO_TRY(geometry::Polygon outline, finger_box_face(box, face));
  return PartGeometry(std::string(face), std::move(outline), thickness);
}

// Takes the list by value so that each geometry can be moved out instead of copied; the first bad
// quantity drops what was collected so far.
Result<std::vector<CutListEntry>> collect_cut_entries(std::vector<std::pair<PartGeometry, std::uint32_t>> entries) {
  std::vector<CutListEntry> collected;
  collected.reserve(entries.size());
  for (auto& [part, quantity] : entries) {
    if (quantity < 1) return fail("quantity must be >= 1, got " + std::to_string(quantity));
    collected.push_back(CutListEntry{std::move(part), quantity});
  }
  return collected;
}

// The sizes are those left after the caller has taken off the walls. Inside sizes of 100, 80 and
// -3 fail and read "100 × 80 × 0".
Status check_inside_size(std::string_view noun, std::string_view size_name, double thickness, double a, double b,
                         double c) {
  if (a > 0 && b > 0 && c > 0) return ok();
  // A size with no room left reads as 0: a maker has no use for "-3" or "-0".
  auto whole = [](double x) { return format_fixed_decimals(x <= 0 ? 0.0 : x, 0); };
  return fail(std::string(noun) + " is too small for its " + whole(thickness) + " mm walls: " +
              std::string(size_name) + " is " + whole(a) + " × " + whole(b) + " × " + whole(c) +
              " mm; make it larger or use thinner stock");
}

}  // namespace kolvo::product
