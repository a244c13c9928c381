// A patch panel's keystone row: openings in groups, each group a pocket cut
// from the front to a thin web the jacks latch on; centred, pockets a cut web
// apart. Millimetres, the panel's coordinates.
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
  double pitch = 0.0;  // centre to centre
  double web = 0.0;    // stock left under each pocket
  std::uint32_t ports = 0;  // 0: as many as fit
  std::uint32_t group = 0;  // jacks per pocket; 0: all in one
};

// The first rack_keystones mark: "{} has no keystone row", the panel's layout
// failures, then w, h, pitch, web, ports, group. More ports than fit are
// accepted; the product's check compares with keystone_max_ports.
Result<RackKeystones> rack_keystone_row(definition::EvalScope& scope, std::string_view part);

// Groups of `group` in order (the last takes the rest); 0 is one group; no
// ports, no group.
std::vector<std::uint32_t> keystone_groups(std::uint32_t ports, std::uint32_t group);

// The pockets plus a cut web between each two.
double keystone_row_width(const RackKeystones& row, std::uint32_t ports);

// Up to 48 fitting the work field (so clear of the mark strip); 0 when one
// does not fit. Fails with the field's rectangle messages.
Result<std::uint32_t> keystone_max_ports(const RackKeystones& row);

// Left to right, centred on the panel.
Result<std::vector<geometry::Rect>> keystone_pockets(const RackKeystones& row, std::uint32_t ports);

}  // namespace kolvo::product
