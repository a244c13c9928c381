/*
 * Maps value tree kinds and order placing modes to their names, and mode names back, through
 * tables indexed by position.
 */
#include "document/design_document.h"

#include <array>

namespace kolvo::document {
namespace {
// Follows the order of the variant's alternatives: a text is alternative 4 and reads entry 4.
// Reordering the variant means reordering this.
constexpr std::array<std::string_view, 7> kTreeKinds{"map", "list", "integer", "real", "text", "boolean", "null"};
constexpr std::array<std::string_view, 3> kPlacingModes{"auto", "fixed", "distribute"};
}  // namespace

std::string_view ValueTree::kind_name() const { return kTreeKinds[value.index()]; }

std::string_view order_placing_mode_name(OrderPlacing::Mode mode) {
  return kPlacingModes[static_cast<std::size_t>(mode)];
}

std::optional<OrderPlacing::Mode> parse_order_placing_mode(std::string_view text) {
  for (std::size_t i = 0; i < kPlacingModes.size(); ++i) {
    if (kPlacingModes[i] == text) return static_cast<OrderPlacing::Mode>(i);
  }
  return std::nullopt;
}

}  // namespace kolvo::document
