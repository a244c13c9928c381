/*
 * Turns an anchor's name into its enum value, ignoring ASCII case, with Unknown for other text.
 */
#include "mark_base/anchor_point.h"

#include <array>
#include <cstddef>

#include "base/ascii.h"

namespace kolvo::mark_base {

AnchorPoint parse_anchor_point(std::string_view text) {
  // The index is cast to AnchorPoint, so this order must match the enum's.
  static constexpr std::array<std::string_view, 9> kNames{
      "center",       "top_left",    "top_center",    "top_right",   "middle_left",
      "middle_right", "bottom_left", "bottom_center", "bottom_right"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (equals_ignoring_ascii_case(text, kNames[i])) return static_cast<AnchorPoint>(i);
  }
  return AnchorPoint::Unknown;
}

}  // namespace kolvo::mark_base
