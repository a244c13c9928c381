/*
 * Turns a part's keystone mark into measurements and lays out its pockets. One grouping function
 * feeds the row's width, the fitting count and the pocket rectangles, so the three agree on how
 * jacks are split. The record from rack_keystone_row is the input to the others, which change
 * nothing in it.
 */
#include "product/builders/kinds/rack_keystones.h"

#include <string>

#include "product/builders/kinds/rack_constants.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using geometry::Rect;

namespace {

// 2 mm of pocket round the openings on every side.
constexpr double kPocketMargin = 2.0;
// Bounds the search below, which would otherwise not end for a row that never outgrows its room.
constexpr std::uint32_t kMostPorts = 48;

double pocket_width(const RackKeystones& row, std::uint32_t jacks) {
  // Expects at least one jack. With w 15, pitch 20 and 3 jacks it gives 15 + 40 + 4 = 59.
  return row.w + row.pitch * (jacks - 1.0) + 2 * kPocketMargin;
}

}  // namespace

Result<RackKeystones> rack_keystone_row(definition::EvalScope& scope, std::string_view part) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  const definition::SpecTable* mark = nullptr;
  if (def != nullptr) {
    for (const definition::SpecTable& entry : def->marks) {
      // The first mark of this name wins, and later ones are ignored.
      if (entry.name == "rack_keystones") {
        mark = &entry;
        break;
      }
    }
  }
  if (mark == nullptr) return fail(std::string(part) + " has no keystone row");
  RackKeystones row;
  KOLVO_TRY(row.layout, rack_panel_layout(scope, part));
  KOLVO_TRY(row.w, definition::spec_table_require_number(scope, *mark, "w"));
  KOLVO_TRY(row.h, definition::spec_table_require_number(scope, *mark, "h"));
  KOLVO_TRY(row.pitch, definition::spec_table_require_number(scope, *mark, "pitch"));
  KOLVO_TRY(row.web, definition::spec_table_require_number(scope, *mark, "web"));
  KOLVO_TRY(double ports, definition::spec_table_require_number(scope, *mark, "ports"));
  KOLVO_TRY(row.ports, definition::whole_count(ports));
  KOLVO_TRY(double group, definition::spec_table_require_number(scope, *mark, "group"));
  KOLVO_TRY(row.group, definition::whole_count(group));
  return row;
}

std::vector<std::uint32_t> keystone_groups(std::uint32_t ports, std::uint32_t group) {
  std::vector<std::uint32_t> groups;
  if (ports == 0) return groups;
  if (group == 0) return {ports};
  // Ten ports in groups of 4 give 4, 4, 2. The size is never more than what is left, so the
  // unsigned count ends exactly at 0.
  for (std::uint32_t left = ports; left > 0;) {
    const std::uint32_t size = left < group ? left : group;
    groups.push_back(size);
    left -= size;
  }
  return groups;
}

double keystone_row_width(const RackKeystones& row, std::uint32_t ports) {
  const std::vector<std::uint32_t> groups = keystone_groups(ports, row.group);
  if (groups.empty()) return 0.0;
  // Subtracting 1.0 makes this double arithmetic. The empty case has returned already, since it
  // would give minus one web here.
  double width = row.layout.cut_web * (groups.size() - 1.0);
  for (std::uint32_t jacks : groups) width += pocket_width(row, jacks);
  return width;
}

Result<std::uint32_t> keystone_max_ports(const RackKeystones& row) {
  KOLVO_TRY(Rect field, rack_panel_face_rect(row.layout, row.layout.cut_web));
  const double room = field.max_x - field.min_x;
  std::uint32_t most = 0;
  // Stops at the first count too wide for the room. The width is worked out anew for each n,
  // because a jack that opens a new group adds a pocket and a web, not just a pitch.
  for (std::uint32_t n = 1; n <= kMostPorts && keystone_row_width(row, n) <= room; ++n) most = n;
  return most;
}

Result<std::vector<Rect>> keystone_pockets(const RackKeystones& row, std::uint32_t ports) {
  KOLVO_TRY(Rect face, rack_panel_inset_rect(row.layout.units, row.layout.ten_inch, row.layout.cut_web));
  const double pocket_h = row.h + 2 * kPocketMargin;
  // The height is centred on the whole panel, while the face rectangle supplies just the
  // horizontal centre.
  const double bottom = rack::panel_h(row.layout.units) / 2 - pocket_h / 2;
  // Starts half the row's full width left of centre. Here ports is taken literally, so 0 gives no
  // pockets, unlike a 0 in the row record.
  double x = (face.min_x + face.max_x) / 2 - keystone_row_width(row, ports) / 2;
  std::vector<Rect> pockets;
  for (std::uint32_t jacks : keystone_groups(ports, row.group)) {
    const double width = pocket_width(row, jacks);
    pockets.push_back(Rect{x, bottom, x + width, bottom + pocket_h});
    x += width + row.layout.cut_web;
  }
  return pockets;
}

}  // namespace kolvo::product
