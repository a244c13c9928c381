/*
 * Turns an anchor name into its enum value, ignoring ASCII case; text that matches no name gives
 * Unknown.
 */
#include "mark/base/anchor_point.h"

#include <array>
#include <cstddef>

namespace kolvo::mark {

AnchorPoint parse_anchor_point(std::string_view text) {
  static constexpr std::array<std::string_view, 9> kNames{
      "center",       "top_left",    "top_center",    "top_right",   "middle_left",
      "middle_right", "bottom_left", "bottom_center", "bottom_right"};
  auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::string_view name = kNames[i];
    if (name.size() != text.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k) same = lower(text[k]) == name[k];
    // The index becomes the enum value, so kNames must follow the enumerators' values: "top_right"
    // at index 3 yields value 3.
    if (same) return static_cast<AnchorPoint>(i);
  }
  return AnchorPoint::Unknown;
}

}  // namespace kolvo::mark
