// The keystone-jack row of a patch panel: a rack faceplate with keystone
// openings in groups, each group in one pocket cut from the front down to a
// thin web the jacks latch on. The row is centred on the panel; neighbouring
// pockets stand a cut web apart. Millimetres, the panel's coordinates.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/rect.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct RackKeystones {
  RackPanelLayout layout;
  double w = 0.0;      // a jack's opening
  double h = 0.0;
  double pitch = 0.0;  // between neighbouring jacks' centres
  double web = 0.0;    // stock left under each pocket
  std::uint32_t ports = 0;  // 0: as many as fit
  std::uint32_t group = 0;  // jacks per pocket; 0: all in one
};

// Resolves the part's first rack_keystones mark: "{} has no keystone row",
// the panel's layout failures, then w, h, pitch, web and the counts ports and
// group. Accepts more ports than fit; the product's check compares them with
// keystone_max_ports.
Result<RackKeystones> rack_keystone_row(definition::EvalScope& scope, std::string_view part);

// The ports split in order into groups of `group` (the last takes the rest);
// group 0 is one group; no ports, no group.
std::vector<std::uint32_t> keystone_groups(std::uint32_t ports, std::uint32_t group);

// The row's width for that many ports: the pockets plus a cut web between each two.
double keystone_row_width(const RackKeystones& row, std::uint32_t ports);

// The most ports (up to 48) whose row fits the panel's work field, so a full
// row keeps clear of the maker's-mark strip; 0 when one port does not fit.
// Fails with the field's rectangle messages.
Result<std::uint32_t> keystone_max_ports(const RackKeystones& row);

// The pockets of a row of that many ports, left to right, centred on the panel.
Result<std::vector<geometry::Rect>> keystone_pockets(const RackKeystones& row, std::uint32_t ports);

}  // namespace kolvo::product
