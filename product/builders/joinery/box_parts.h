// Shared by the box-like products: a box face as a part, parts as cut-list entries.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "product/builders/joinery/finger_box.h"
#include "part/cut_list_entry.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// finger_box_face's outline, the part named after the face.
Result<part::PartGeometry> box_face_part(const FingerBox& box, std::string_view face, double thickness);

// In order; a quantity of 0 fails with "quantity must be >= 1, got 0", returning nothing.
Result<std::vector<part::CutListEntry>> collect_cut_entries(std::vector<std::pair<part::PartGeometry, std::uint32_t>> entries);

// Room inside a box's, bin's, tray's or lid's walls: a size not above 0 (NaN
// included) fails with "{noun} is too small for its {t} mm walls: {size name} is {a} × {b} × {c} mm",
// numbers without decimals, one of 0 or less written 0.
Status check_inside_size(std::string_view noun, std::string_view size_name, double thickness, double a, double b,
                         double c);

}  // namespace kolvo::product
