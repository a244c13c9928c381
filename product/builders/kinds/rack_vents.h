// Vent grilles and fan rows in a rack panel's work field (rack_vents and
// rack_fans marks), and the vent-settings and vent-hole readers other rack
// kinds share. Millimetres, the panel's coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/patterns/tile_pattern.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// A section's vent keys; the generator's own input is VentSpec.
struct RackVentSpec {
  double web = 0.0;   // narrowest wood between holes
  double size = 0.0;  // across flats
  TilePattern pattern = tile_pattern::kHexagons;
  bool clip = true;  // holes crossing the field's edge are cut off at it ("edge" not "whole")
};

// Standard fan frames (mm) and each one's opening radius.
inline constexpr std::array<double, 8> kFanSizes = {40, 50, 60, 70, 80, 92, 120, 140};
inline constexpr std::array<double, 8> kFanOpeningRadii = {18, 23, 28, 33, 38, 44, 58, 68};

struct RackFans {
  RackPanelLayout layout;
  std::uint32_t count = 0;     // 0: as many as fit
  std::uint8_t size_index = 0;  // into kFanSizes
};

struct FanPosition {
  double x = 0.0;
  double y = 0.0;
  std::uint8_t size_index = 0;

  friend bool operator==(const FanPosition&, const FanPosition&) = default;
};

// {prefix}web, {prefix}size (numbers), {prefix}edge, {prefix}pattern (texts)
// in order; "{} has no {}" for a missing key.
Result<RackVentSpec> read_vent_spec(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view prefix);

// For a bit of diameter `tool`; none for a field of no width or height.
Result<std::vector<geometry::Polygon>> rack_vent_cells(const RackVentSpec& spec, const geometry::Rect& field,
                                                       double tool, const std::vector<geometry::Rect>& keep_outs);

// The work field less the border (behind a baffle, its upper half); none when
// twice the border leaves no face. Fails with "expected true or false, got {}"
// for with_baffle, "a vent grille behind a baffle names it".
Result<std::vector<geometry::Polygon>> rack_panel_vents(definition::EvalScope& scope, std::string_view part,
                                                        const definition::SpecTable& section);

// Fails with "no standard fan size {}", the count rule's sentence, then the
// panel's layout failures.
Result<RackFans> rack_panel_fans(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& section);

// Along the mid-height, sharing the field's width equally; count 0: as many
// as fit one cut web apart.
Result<std::vector<FanPosition>> rack_fan_positions(const RackFans& fans);

}  // namespace kolvo::product
