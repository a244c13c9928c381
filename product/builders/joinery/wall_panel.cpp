/*
 * Builds the panel for one wall position by starting from an outline and passing it through a
 * fixed chain of steps. Each step takes the geometry by move and hands it back changed, and the
 * first failure ends the chain. The rect plan runs the box chain; every other plan runs the ring
 * chain, which first picks its two T-slide joints and grows them into the bare polygon. Only then
 * is that polygon wrapped as a part for the cuts and engravings.
 */
#include "product/builders/joinery/wall_panel.h"

#include <optional>
#include <string>
#include <utility>

#include "product/builders/elements/box_vents.h"
#include "product/builders/elements/holes.h"
#include "product/builders/joinery/box_wall.h"
#include "product/builders/joinery/box_wall_finish.h"
#include "product/builders/joinery/ring_face.h"
#include "product/builders/joinery/ring_marks.h"
#include "product/builders/joinery/ring_panel.h"
#include "product/builders/joinery/t_slide/panel_feet.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/item_values.h"
#include "definition/expr/t_slide.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using part::PartGeometry;

namespace {

Result<PartGeometry> build_box_wall(definition::EvalScope& scope, std::string_view part, std::uint32_t position,
                                    const mark_base::Settings& settings) {
  KOLVO_TRY(double height, scope.number("walls.height"));
  KOLVO_TRY(double finger_count, scope.number("walls.finger_count"));
  // The count has to be whole before its lowest bit is set below: 4 becomes 5, 5 stays 5 and 0
  // becomes 1.
  KOLVO_TRY(std::uint32_t fingers, definition::whole_number_in_range(finger_count));
  KOLVO_TRY(double length, scope.wall_side_length(part));
  KOLVO_TRY(double t, scope.number("t"));
  // An odd count puts a whole finger at both corners of every wall.
  const WallSpec spec{height, scope.cut_params(), fingers | 1u, 2};
  KOLVO_TRY(CrownSpec crown, read_crown_spec(scope, part, position, length));
  const bool even = position % 2 == 0;
  // Parity is all the outline learns of the position apart from the crown: positions 0 and 2 pass
  // the same flag, 1 the other.
  KOLVO_TRY(PartGeometry wall, box_wall_outline(spec, part, length, even, crown, t));
  KOLVO_TRY(wall, apply_captured_bottom(scope, std::move(wall), position, length));
  KOLVO_TRY(wall, apply_wall_handles(scope, std::move(wall), part, length));
  KOLVO_TRY(wall, add_part_holes(std::move(wall), scope, part));
  KOLVO_TRY(wall, reface_wall(scope.definition(), std::move(wall), position, length));
  KOLVO_TRY(wall, add_part_vents(std::move(wall), scope, part, position, settings));
  return engrave_ring_positions(scope, std::move(wall), part, position);
}

// A joint with no `from`, or one that is not text, counts as a mismatch rather than an error.
bool from_is(const definition::SpecTable& joint, std::string_view edge) {
  const definition::TomlValue* from = joint.arg("from");
  return from != nullptr && from->is_string() && from->as_string() == edge;
}

// Every t_slide's condition is evaluated before any is chosen, so a failing `when` on a joint the
// ring would not use still ends the build. Other joint kinds are skipped with their conditions
// unread.
Result<TSlidePair> ring_t_slides(definition::EvalScope& scope) {
  std::vector<std::pair<std::string, const definition::SpecTable*>> kept;
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != "t_slide") continue;
    KOLVO_TRY(bool enabled, definition::eval_condition(scope, joint.when));
    // The stored pointers refer to the scope's own joints table, which must stay unchanged until
    // the pair is made.
    if (enabled) kept.emplace_back(name, &joint);
  }
  auto first_from = [&](std::string_view edge) -> const std::pair<std::string, const definition::SpecTable*>* {
    // When several enabled joints start from the same edge, the first in the table's order wins
    // and the others are ignored.
    for (const auto& entry : kept) {
      if (from_is(*entry.second, edge)) return &entry;
    }
    return nullptr;
  };
  const auto* bottom = first_from("walls.bottom");
  // The bottom is tested first, so with both joints absent the message names walls.bottom.
  if (bottom == nullptr) return fail("a regular ring's panels need a t_slide from walls.bottom");
  const auto* top = first_from("walls.top");
  if (top == nullptr) return fail("a regular ring's panels need a t_slide from walls.top");
  return TSlidePair{*bottom->second, bottom->first, *top->second};
}

// A number of the part's entry in the top joint's heads table.
Result<double> head_number(definition::EvalScope& scope, const definition::TomlValue& entry, std::string_view part, std::string_view key) {
  const definition::TomlValue* value = entry.find(key);
  if (value == nullptr) return fail(std::string(part) + ": no " + std::string(key));
  // The entry may be an expression, so it is evaluated in the scope before being required to be a
  // number.
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
  return definition::expect_number(evaluated);
}

// An entry for this part in the top joint's `heads` table selects a head in place of the plain
// foot. No `heads`, a `heads` that is not a table, or a table without the part all lead to the
// foot.
Result<geometry::Polygon> grow_top(definition::EvalScope& scope, const definition::SpecTable& top, std::string_view part,
                                   geometry::Polygon blank, std::size_t edge, double position, double height) {
  const definition::TomlValue* heads = top.arg("heads");
  const definition::TomlValue* entry = heads != nullptr && heads->is_table() ? heads->find(part) : nullptr;
  if (entry == nullptr) {
    KOLVO_TRY(definition::TSlideFoot foot, definition::t_slide_spec(scope, top));
    return grow_t_slide_foot(std::move(blank), edge, position, foot);
  }
  KOLVO_TRY(definition::TSlideFoot head, definition::t_slide_head(scope, top, part));
  KOLVO_TRY(double extend_to, head_number(scope, *entry, part, "extend_to"));
  KOLVO_TRY(double round, head_number(scope, *entry, part, "round"));
  // `extend_to` is measured from the same zero as the wall height, while the head wants only its
  // reach beyond the edge: 90 on a wall 80 high passes 10.
  return grow_t_head(std::move(blank), edge, position, head, extend_to - height, round);
}

Result<PartGeometry> build_ring_panel(definition::EvalScope& scope, std::string_view part, std::uint32_t position,
                                      const mark_base::Settings& settings) {
  KOLVO_TRY(TSlidePair pair, ring_t_slides(scope));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double middle, scope.number("walls.middle"));
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  KOLVO_TRY(geometry::Polygon blank, ring_side_panel(ring));
  KOLVO_TRY(double height, scope.number("walls.height"));
  // The top edge runs right to left, so its start is its right end and a position along it is
  // start_x minus x: a start at 60 and a middle at 40 give 20. The index belongs to this blank
  // alone, so nothing may add vertices between the search and grow_top.
  KOLVO_TRY(StraightEdge top_edge, find_straight_edge(blank.vertices(), height, EdgeRun::RightToLeft));
  KOLVO_TRY(blank, grow_top(scope, pair.top, part, std::move(blank), top_edge.index, top_edge.start_x - middle,
                            height));
  KOLVO_TRY(blank, grow_bottom_feet(scope, pair, std::move(blank)));
  // The outline has to carry both joints by now, since the growing steps work on a bare polygon
  // and the steps below on a part.
  PartGeometry panel(std::string(part), std::move(blank), t);
  KOLVO_TRY(panel, cut_tab_mortise(scope, std::move(panel), middle));
  KOLVO_TRY(panel, cut_face_feature(scope, std::move(panel), part, position, settings));
  KOLVO_TRY(panel, cut_pivot_keyhole(scope, std::move(panel), part, middle));
  KOLVO_TRY(panel, engrave_ring_positions(scope, std::move(panel), part, position));
  return engrave_pumpkin_ribs(scope, std::move(panel), part);
}

}  // namespace

Result<PartGeometry> build_wall_panel(definition::EvalScope& scope, std::string_view part, std::uint32_t position,
                                      const mark_base::Settings& settings) {
  const auto& walls = scope.definition().walls;
  // The plan's name lives inside the optional walls, so their presence is checked before it is
  // read.
  if (!walls) return fail("the product has no walls");
  if (walls->plan.name == "rect") return build_box_wall(scope, part, position, settings);
  return build_ring_panel(scope, part, position, settings);
}

}  // namespace kolvo::product
