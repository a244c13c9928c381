/*
 * Decides whether a product can be made with given settings, and words what to change when it
 * cannot. check_product runs its steps in a fixed order over one evaluation scope and returns the
 * first failure, with the tests of the whole product ahead of those of each part. Steps that lean
 * on the builders are reached through a ProductCheckSteps table, so a caller can pass other
 * functions in their place. product_warnings does not stop at the first finding: it collects the
 * texts, and only an evaluation error makes it fail.
 */
#include "product/product_checks.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "base/float_text.h"
#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "mark/part_holes.h"
#include "base/numeric.h"
#include "document/settings/machining_settings.h"
#include "document/settings/stock_settings.h"
#include "product/builders/assembly_grid.h"
#include "product/builders/checks/readout_values.h"
#include "product/builders/checks/text_template.h"
#include "product/builders/cut_list_parts.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/joinery/box_parts.h"
#include "product/builders/joinery/box_wall.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/upright_fob_shape.h"
#include "product/builders/part_builder.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "product/lettering_warnings.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"
#include "part/piece_name.h"
#include "product/readouts.h"

namespace kolvo::product {

using definition::EvalScope;
using definition::SpecTable;

namespace {

using Names = std::vector<std::string>;
using part::CutListEntry;
using part::PartGeometry;
using part::shown_part_name;

std::string fixed(double value, int decimals) { return format_fixed_decimals(value, decimals); }

// A length the user must reach, in whole millimetres: rounded up, so that the
// length named always suffices (116.35 mm needed is "117", never "116").
std::string whole_mm_needed(double needed) { return fixed(std::ceil(needed - 1e-9), 0); }

bool contains(const Names& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// False when only a lid is built; the box and jig checks use this to tell the two cases apart.
bool any_side_built(const Names& sides, const Names& parts) {
  return std::any_of(sides.begin(), sides.end(), [&](const std::string& side) { return contains(parts, side); });
}

// A bone's ends are two knuckles each side; the curve between them must be
// wide enough for the cutter.
Status check_bone_fobs(EvalScope& scope, const Names& parts, const ProductCheckSteps& steps) {
  for (const std::string& name : parts) {
    const definition::PartDef* part = definition::part_def(scope.definition(), name);
    // A part name without a definition is passed over, as is a part without an upright fob.
    if (part == nullptr || !part->upright_fob) continue;
    KOLVO_TRY(double tool, scope.number("tool"));
    KOLVO_TRY(FobShape shape, steps.upright_fob_shape(scope, name));
    if (shape.name != "bone") continue;
    const double length = shape.length;
    const double width = shape.width;
    // A 20 mm wide bone needs a length of at least 30 mm. Past this test u below is at least half
    // the width, so the knuckles of the two ends stay apart.
    if (1.5 * width > length) {
      return fail("a bone needs L (" + fixed(length, 1) + " mm) at least " + fixed(1.5, 1) + " times W (" +
                  fixed(width, 1) + " mm); lengthen it or narrow it");
    }
    KOLVO_TRY_STATUS(steps.bone_outline(width, length));
    // With W 20 and L 30: q = 5, v = 1, u = 10 and d = 4. The curve's radius is then (100 - 16) /
    // 8 - 1 = 9.5.
    const double q = width / 4;
    const double v = 0.3 * width - q;
    const double u = length / 2 - q;
    const double d = q - v;
    double r = (u * u - d * d) / (2 * d) - v;
    // The radius used is never larger than q, so the 9.5 of that example becomes 5 and cutters up
    // to 10 mm pass.
    r = std::isnan(r) ? q : std::min(q, r);
    // Written as a negated comparison so that a NaN tool diameter fails instead of slipping
    // through.
    if (!(2 * r >= tool - 1e-6)) {
      return fail("a bone " + fixed(width, 1) + " mm wide curves in at " + fixed(r, 2) +
                  " mm between its knuckles, tighter than the " + fixed(tool, 3) +
                  " mm TOOL can cut; widen it or use a smaller cutter");
    }
  }
  return ok();
}

Status check_box_size(EvalScope& scope, const Names& parts, const ProductCheckSteps& steps) {
  const definition::Definition& definition = scope.definition();
  // Other wall plans pass here without any test, and their handles and crowns are not looked at by
  // this function either.
  if (!definition.walls || definition.walls->plan.name != "rect" || parts.empty()) return ok();
  KOLVO_TRY(Names sides, scope.wall_sides());
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double inside_length, scope.number("walls.inside_length"));
  KOLVO_TRY(double inside_width, scope.number("walls.inside_width"));
  if (any_side_built(sides, parts)) {
    KOLVO_TRY(double depth, captured_bottom_cavity_height(scope));
    // The bottom's slots stand above its top face by half their play (more
    // where the cutter is wider than the plate and its fit): walls no taller
    // than the slots' top would have them break out of their top edges,
    // however much cavity the plate's own face leaves.
    KOLVO_TRY(double slots_top, captured_bottom_slots_top(scope));
    KOLVO_TRY(double height, scope.number("walls.height"));
    // Slots that reach the wall's top leave no usable box, so the depth is lowered to 0 and the
    // size check sees no cavity. std::min keeps a depth that is already negative, and the negated
    // comparison sends NaN the same way.
    if (!(slots_top < height - 1e-6)) depth = std::min(depth, 0.0);
    KOLVO_TRY_STATUS(check_inside_size("box", "internal size", t, inside_length, inside_width, depth));
  } else {
    // A lid alone: only its length and width can be too small.
    KOLVO_TRY_STATUS(check_inside_size("lid", "size", t, inside_length, inside_width, 1.0));
  }
  // One wall name can stand at several positions; each name is checked once. The loop does not
  // look at the list of built parts, so it also runs for a lid alone.
  Names handled;
  for (const std::string& side : sides) {
    // An unfilled position has no wall to check.
    if (side.empty() || contains(handled, side)) continue;
    handled.push_back(side);
    KOLVO_TRY_STATUS(steps.check_wall_handle_and_crown(scope, side));
  }
  return ok();
}

// The values are positional and must follow the member order of GridJigLayout. grid_of_jig below
// maps them back, so a measure added to one has to be added to the other.
GridJigLayout grid_jig_layout(const AssemblyGrid& grid) {
  return GridJigLayout{grid.cut.material_thickness, grid.cut.kerf, grid.cut.laser, grid.cut.fit_clearance,
                       grid.cut.joint_fit, grid.cut.corner_radius, grid.outer_length, grid.outer_width,
                       grid.cavity_height, grid.crown_half_width};
}

// The bars' measures back from what the check keeps of a grid; the bars'
// names are no concern of the check.
AssemblyGrid grid_of_jig(const GridJigLayout& g) {
  AssemblyGrid grid;
  grid.cut.material_thickness = g.thickness;
  grid.cut.kerf = g.kerf;
  grid.cut.laser = g.laser;
  grid.cut.fit_clearance = g.slot_allowance;
  grid.cut.joint_fit = g.notch_allowance;
  grid.cut.corner_radius = g.cutter_radius;
  grid.outer_length = g.outer_length;
  grid.outer_width = g.outer_width;
  grid.cavity_height = g.cavity_height;
  grid.crown_half_width = g.crown_half_width;
  return grid;
}

// The tests run from the slot's width to its place on the bar, and the bars themselves are built
// only when all have passed.
Status check_jig(const GridJigLayout& g, const ProductCheckSteps& steps) {
  const double t = g.thickness;
  const double bit = 2 * g.cutter_radius;
  // A laser removes its kerf on top of the drawn shape, so the drawn slot is narrower by that
  // much: thickness 6, allowance 0.2 and kerf 0.15 give 6.05, where a router's slot is 6.2.
  const double slot_width = t + (g.laser ? g.slot_allowance - g.kerf : g.slot_allowance);
  if (bit > slot_width) {
    return fail("a " + fixed(bit, 2) + " mm bit cannot cut the grid's " + fixed(slot_width, 2) +
                " mm wall slots; use a narrower bit, thicker stock, or JIG none");
  }
  // The space between the crown and the inner face of a long wall. An outer width of 200, a crown
  // half-width of 70 and 6 mm stock leave 24 mm. It can be negative, so the message shows at least
  // 0.
  const double room = g.outer_width / 2 - g.crown_half_width - t;
  if (t > room) {
    return fail("a long wall stands " + fixed(std::max(room, 0.0), 1) + " mm from the end walls' crown, short of the " +
                fixed(t, 1) + " mm a long bar needs; widen W or use JIG none");
  }
  // The slots take three thicknesses of the cavity's depth, and equality fails too: 6 mm stock
  // needs more than 18 mm.
  if (3 * t >= g.cavity_height) {
    return fail("a " + fixed(g.cavity_height, 0) + " mm deep cavity is too shallow for the grid's " + fixed(3 * t, 0) +
                " mm wall slots at T=" + fixed(t, 1) + " mm; use JIG none or thinner stock");
  }
  const double notch_width = t + (g.laser ? g.notch_allowance - g.kerf : g.notch_allowance);
  // Half of each width added together. Taken off the distance between two centres, it leaves the
  // clear material between the cuts.
  const double middle = std::midpoint(slot_width, notch_width);
  // Both bars start 6 mm in from the jig's edge.
  const double slots[] = {6 + t / 2, 6 + g.outer_length - t / 2};
  // The notches stand at a quarter and three quarters of the outer length. With length 200 and 6
  // mm stock the slots are at 9 and 203 and the notches at 56 and 156; the closest pairs are 47 mm
  // apart, which leaves 40.8 mm between cuts 6.2 mm wide. The 6 mm start cancels out in each
  // distance.
  const double notches[] = {6 + g.outer_length / 4, 6 + 3 * g.outer_length / 4};
  for (double slot : slots) {
    for (double notch : notches) {
      const double gap = std::abs(slot - notch) - middle;
      if (bit > gap) {
        return fail("a long bar's wall slot and a cross bar's notch stand " + fixed(std::max(gap, 0.0), 1) +
                    " mm apart, short of the " + fixed(bit, 2) + " mm bit; lengthen L or use JIG none");
      }
    }
  }
  // A trial build whose failure is reported like the tests above, for whatever the measures alone
  // do not show.
  return steps.build_assembly_grid_bars(g);
}

Status check_grid_jigs(EvalScope& scope, const Names& parts, const ProductCheckSteps& steps) {
  if (!scope.definition().walls) return ok();
  KOLVO_TRY(Names sides, scope.wall_sides());
  if (!any_side_built(sides, parts)) return ok();
  KOLVO_TRY(std::vector<SpecTable> grids, steps.assembly_grids(scope));
  for (const SpecTable& grid : grids) {
    KOLVO_TRY(GridJigLayout layout, steps.resolve_assembly_grid(scope, grid));
    Status jig = check_jig(layout, steps);
    // The prefix tells the user which setting the message belongs to; of the inner error only its
    // message is kept.
    if (!jig.has_value()) return fail("JIG: " + jig.error().message);
  }
  return ok();
}

// Gives a pointer to the joint's name inside the definition, valid as long as the definition is,
// or null when there is no such joint. With several, the first in the definition's order counts.
const std::string* first_captured_bottom(const definition::Definition& definition) {
  for (const auto& [name, joint] : definition.joints) {
    if (joint.name == "captured_bottom") return &name;
  }
  return nullptr;
}

Status check_lid_notches(EvalScope& scope) {
  const definition::Definition& definition = scope.definition();
  for (const auto& [name, joint] : definition.joints) {
    if (joint.name != "edge_notch") continue;
    KOLVO_TRY(bool holds, definition::eval_condition(scope, joint.when));
    if (!holds) continue;
    KOLVO_TRY(Names sides, scope.wall_sides());
    if (sides.empty()) continue;
    KOLVO_TRY(double t, scope.number("t"));
    KOLVO_TRY(double web, scope.number("web"));
    KOLVO_TRY(double tab_width, definition::spec_table_require_number(scope, joint, "tab_width"));
    KOLVO_TRY(double notch_width, scope.number(name + ".notch_width"));
    KOLVO_TRY(double inside_length, scope.number("walls.inside_length"));
    const double outside_length = inside_length + 2 * t;
    // The material left between the two notches, whose centres sit two thicknesses and half a tab
    // in from each end. Inside length 100, t 6, a 20 mm tab and a 22 mm notch give 112 - 44 - 22 =
    // 46. It grows one for one with the length, so web - room is exactly the length to add.
    const double room = outside_length - 2 * (2 * t + tab_width / 2) - notch_width;
    if (web > room) {
      return fail("a " + fixed(outside_length, 1) + " mm wall has no room for its two lid notches — make the box at least " +
                  fixed(web - room, 1) + " mm longer, or leave the lid off");
    }
    const std::string* bottom = first_captured_bottom(definition);
    // Without a captured bottom there are no slots below for the notches to meet, so the next
    // joint is taken.
    if (bottom == nullptr) continue;
    KOLVO_TRY(double height, scope.number("walls.height"));
    KOLVO_TRY(double band_top, scope.number(*bottom + ".band_top"));
    // The notches reach one thickness down from the wall's top. A height of 60, t 6 and a band top
    // at 12 leave 42 mm.
    const double gap = height - t - band_top;
    // The usual web is asked for, but never more than 4 mm.
    const double needed = std::min(web, 4.0);
    if (needed > gap) {
      // A gap that is gone is no distance to name: the notches reach the slots.
      const std::string where = gap > 0.0 ? "come within " + fixed(gap, 1) + " mm of" : "run into";
      return fail("the lid notches " + where + " the bottom slots — make the box at least " +
                  fixed(needed - gap, 1) + " mm taller, or leave the lid off");
    }
  }
  return ok();
}

Status check_definition_checks(EvalScope& scope) {
  for (const definition::Check& check : scope.definition().checks) {
    KOLVO_TRY(bool holds, definition::eval_condition(scope, check.when));
    if (!holds) continue;
    KOLVO_TRY(definition::ExprValue required, definition::eval_scalar(scope, check.require));
    // A requirement that gives a number or a text is an error in the definition, not a truth value
    // to be guessed.
    if (!required.is_bool()) return Unexpected{definition::expected_bool(required)};
    if (required.as_bool()) continue;
    // Rendered only once the check has failed, so a template that cannot be rendered shows up only
    // then.
    KOLVO_TRY(std::string text, render_template(check.text, scope));
    return fail(std::move(text));
  }
  return ok();
}

Status check_holes(EvalScope& scope, std::string_view part, const mark_base::Settings& effective) {
  KOLVO_TRY(std::vector<SpecTable> holes, mark::part_hole_specs(scope, part));
  // Only holes with a `check` argument are tested; that argument is the message to show.
  std::erase_if(holes, [](const SpecTable& hole) { return hole.arg("check") == nullptr; });
  // A part without checked holes is not built here.
  if (holes.empty()) return ok();
  KOLVO_TRY(PartGeometry built, build_part(scope, part, effective));
  const geometry::Polygon outline = built.outline.clone();
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double tool, scope.number("tool"));
  for (const SpecTable& table : holes) {
    KOLVO_TRY(geometry::Polygon hole, mark::build_hole(scope, table));
    KOLVO_TRY(bool inside, inset_contains(outline, hole, t, tool));
    if (inside) continue;
    const definition::TomlValue* message = table.arg("check");
    // A `check` that is not a string still fails the product, with a message rendered from an
    // empty template.
    const std::string_view text = message->is_string() ? std::string_view(message->as_string()) : std::string_view();
    KOLVO_TRY(std::string rendered, render_template(text, scope));
    return fail(std::move(rendered));
  }
  return ok();
}

// Within a part the maker's marks come first, then the checks of its kinds, then its holes. The
// first failure ends the run, so later parts are not reached.
Status check_parts(EvalScope& scope, const Names& parts, const mark_base::Settings& effective,
                   const ProductCheckSteps& steps) {
  for (const std::string& name : parts) {
    const definition::PartDef* part = definition::part_def(scope.definition(), name);
    // A part without a definition has no marks or kinds to test and goes straight to its holes.
    if (part != nullptr) {
      const bool branded = std::any_of(part->marks.begin(), part->marks.end(),
                                       [](const SpecTable& mark) { return mark.name == "bottom_branding"; });
      if (branded) {
        KOLVO_TRY(double inside_length, scope.number("walls.inside_length"));
        KOLVO_TRY(double inside_width, scope.number("walls.inside_width"));
        KOLVO_TRY_STATUS(check_bottom_maker_mark(inside_length, inside_width, effective));
      }
      KOLVO_TRY(std::optional<SpecTable> mark_entry, part_maker_mark_entry(scope, name));
      // Only a failure of the layout matters here (the art itself is engraved
      // by the part builder); the mark is dropped.
      if (mark_entry) KOLVO_TRY_STATUS(maker_mark_layout(scope, name, *mark_entry, effective));
      for (const definition::KindSection& section : definition::kind_sections(*part)) {
        // Null means that this kind of section has no check of its own.
        const KindCheck* check = steps.kind_check(section.kind);
        if (check != nullptr) KOLVO_TRY_STATUS((*check)(scope, name, effective));
      }
    }
    KOLVO_TRY_STATUS(check_holes(scope, name, effective));
  }
  return ok();
}

}  // namespace

// Walls at odd positions of the side list are labelled by the plan's width, the others by its
// length. A wall that is not in the list, or a list that cannot be evaluated, also falls back to
// the length; a definition without walls gives the wall's own name.
std::string wall_size_label(EvalScope& scope, std::string_view wall) {
  std::string_view key = "length";
  if (auto sides = scope.wall_sides()) {
    const auto at = std::find(sides->begin(), sides->end(), wall);
    if (at != sides->end() && (at - sides->begin()) % 2 == 1) key = "width";
  }
  const auto& walls = scope.definition().walls;
  if (!walls) return std::string(wall);
  return literal_text(walls->plan, key, wall);
}

Status check_wall_handle_and_crown(EvalScope& scope, std::string_view wall) {
  KOLVO_TRY(std::vector<SpecTable> crowns, part_features_of_kind(scope, wall, "crown"));
  KOLVO_TRY(std::vector<SpecTable> handles, part_features_of_kind(scope, wall, "handle"));
  if (crowns.empty() && handles.empty()) return ok();
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double length, scope.wall_side_length(wall));
  double crown = 0.0;
  if (!crowns.empty()) {
    // Only the first crown of a wall is measured.
    KOLVO_TRY(crown, definition::spec_table_require_number(scope, crowns.front(), "width"));
  }
  // The crown needs one thickness of wall beyond it at each end.
  const double crown_needs = crown + 2 * t;
  // The handle follows the wall between fixed limits: 200 mm gives 88, raised to 100; 300 mm gives
  // 132; 400 mm gives 176, cut to 140.
  const double handle = clamp(0.44 * length, 100.0, 140.0);
  // Only a handle that a setting turns on can be turned off: the advice is
  // given where the product has one.
  const std::string or_off = !handles.empty() && handles.front().when ? " (or turn the handle off)" : "";
  auto too_narrow = [&](double value, std::string_view word, double needed) -> Status {
    return fail(wall_size_label(scope, wall) + " (" + fixed(length, 0) + " mm) is too narrow for the " +
                fixed(value, 0) + " mm " + std::string(word) + "; use at least " + whole_mm_needed(needed) + " mm" +
                or_off);
  };
  if (handles.empty()) {
    const double needed = std::max(crown_needs, 0.0);
    if (length < needed) return too_narrow(crown, "stacking crown", needed);
    return ok();
  }
  KOLVO_TRY(double web, scope.number("web"));
  // Each end needs a thickness and a web beside the handle: a 100 mm handle with t 6 and web 8
  // needs a wall of 128 mm.
  const double handle_needs = handle + 2 * (t + web);
  const double needed = std::max(crown_needs, handle_needs);
  if (length < needed) {
    // The message names the feature that asks for more, since meeting the smaller need would not
    // be enough; on a tie it is the crown.
    if (crown_needs < handle_needs) return too_narrow(handle, "handle", needed);
    return too_narrow(crown, "stacking crown", needed);
  }
  KOLVO_TRY(double height, scope.number("walls.height"));
  // The height taken up by the bottom and whatever lies under it. It stays 0 when no captured
  // bottom reduces the cavity.
  double below_cavity = 0.0;
  const auto& joints = scope.definition().joints;
  if (std::any_of(joints.begin(), joints.end(), [](const auto& joint) { return joint.second.name == "captured_bottom"; })) {
    KOLVO_TRY(double cavity, captured_bottom_cavity_height(scope));
    below_cavity = height - cavity;
  }
  // The handle's height is 0.3 of its width and at most 40 mm: 30 for a width of 100, and 40
  // instead of 42 for 140.
  const double handle_height = std::min(0.3 * handle, 40.0);
  // The handle needs 10 mm to spare within the cavity. The advice adds the part below the cavity
  // back on: a 30 mm handle over 12 mm asks for a wall of 52 mm.
  if (handle_height + 10 > height - below_cavity) {
    return fail("H (" + fixed(height, 0) + " mm) is too short for the " + fixed(handle_height, 0) +
                " mm handle; use at least " + whole_mm_needed(handle_height + 10 + below_cavity) + " mm" + or_off);
  }
  return ok();
}

// The initialisers are positional and must keep the member order of ProductCheckSteps. The lambdas
// convert between the builders' own types and the plain ones the checks use. The table is built
// once and returned by reference, so it outlives every caller.
const ProductCheckSteps& default_product_check_steps() {
  static const ProductCheckSteps steps{
      [](EvalScope& scope, std::string_view part) -> Result<FobShape> {
        KOLVO_TRY(UprightFobShape shape, upright_fob_shape(scope, part));
        return FobShape{shape.shape, shape.l, shape.w};
      },
      [](double width, double length) -> Status {
        KOLVO_TRY_STATUS(bone_check(width, length));
        return ok();
      },
      check_wall_handle_and_crown,
      assembly_grids,
      [](EvalScope& scope, const SpecTable& grid) -> Result<GridJigLayout> {
        KOLVO_TRY(AssemblyGrid resolved, resolve_assembly_grid(scope, grid));
        return grid_jig_layout(resolved);
      },
      [](const GridJigLayout& g) -> Status {
        KOLVO_TRY_STATUS(build_assembly_grid_bars(grid_of_jig(g)));
        return ok();
      },
      kind_check_table,
  };
  return steps;
}

// Tells whether the hole keeps its distance from the outline, by shrinking the outline and looking
// for any of the hole that lies outside the result.
Result<bool> inset_contains(const geometry::Polygon& outline, const geometry::Polygon& hole, double t, double tool) {
  // The margin is the smaller of the two: 3 mm for 6 mm stock and a 3 mm tool. A tool that is NaN
  // leaves the thickness as the margin.
  const double inset = std::isnan(tool) ? t : std::min(t, tool);
  auto shrunk = geometry::offset_polygon_set(geometry::PolygonSet::create({outline.clone()}), -inset,
                                             geometry::OffsetOptions{});
  if (!shrunk) return fail(shrunk.error().message);
  // An outline too small to survive the shrinking can hold no hole, which is an answer and not an
  // error.
  if (shrunk->empty()) return false;
  auto outside = geometry::polygon_difference(geometry::PolygonSet::create({hole.clone()}), shrunk->polygons());
  if (!outside) return fail(outside.error().message);
  // Slivers of up to 1e-6 square millimetres are taken as rounding, so a hole that just touches
  // the limit counts as inside.
  return geometry::polygons_area(outside->polygons()) <= 1e-6;
}

Status check_product(const DefinedProduct& product, const mark_base::Settings& settings) {
  return check_product(product, settings, default_product_check_steps());
}

Status check_product(const DefinedProduct& product, const mark_base::Settings& settings, const ProductCheckSteps& steps) {
  // The scope and the part checks both use these completed settings; handing the raw ones to
  // either would let them disagree.
  const mark_base::Settings effective = settings_with_identity_defaults(product.definition(), settings);
  KOLVO_TRY(EvalScope scope, product.scope(effective));
  KOLVO_TRY(Names parts, parts_to_build(scope));
  // This order decides which message appears when several things are wrong: the built-in geometry
  // tests speak before the definition's own checks, and the parts come last.
  KOLVO_TRY_STATUS(check_bone_fobs(scope, parts, steps));
  KOLVO_TRY_STATUS(check_box_size(scope, parts, steps));
  KOLVO_TRY_STATUS(check_grid_jigs(scope, parts, steps));
  KOLVO_TRY_STATUS(check_lid_notches(scope));
  KOLVO_TRY_STATUS(check_definition_checks(scope));
  return check_parts(scope, parts, effective, steps);
}

namespace {

// Rounds to one decimal before formatting, with halves going away from zero: 116.25 becomes 116.3.
std::string tenths(double value) { return format_display(round_half_away(value * 10.0) / 10.0); }

}  // namespace

std::string board_leaves_words(const document::BoardRoom& room) {
  return "a " + tenths(room.board_width) + " × " + tenths(room.board_length) + " mm board leaves";
}

std::string board_within_words(const document::BoardRoom& room) {
  const std::string border = tenths(room.border) + " mm clamping border";
  // The room's edge includes the border, so the cut is the difference: an edge of 13 with a border
  // of 10 reads as a 3 mm cut.
  const std::string cut = tenths(room.edge - room.border) + " mm cut";
  if (!room.has_extra_border()) return "inside its " + border + " and " + cut;
  std::string sides;
  // Sides without an extra border are left out of the list, and the rest keep this order.
  const std::pair<const char*, double> extras[] = {
      {"left", room.extra_left}, {"right", room.extra_right}, {"bottom", room.extra_bottom}, {"top", room.extra_top}};
  for (const auto& [side, b] : extras)
    if (b > 0) sides += (sides.empty() ? "" : ", ") + std::string(side) + " " + tenths(b) + " mm";
  return "inside its " + border + ", " + cut + " and extra borders (" + sides + ")";
}

// The size given is that of the outline's bounding box, the same box the fit is judged by.
std::string board_fit_part_words(const part::PartGeometry& piece) {
  const geometry::Rect& box = piece.outline.bounds();
  return "The part \"" + shown_part_name(piece.name) + "\" (" + tenths(box.max_x - box.min_x) + " × " +
         tenths(box.max_y - box.min_y) + " mm)";
}

// Gives no text when the piece's box fits the room as built or, where allowed, after a quarter
// turn.
std::optional<std::string> board_fit_warning(const part::PartGeometry& piece, const document::BoardRoom& room) {
  const double room_w = room.width();   // across the board's width (x)
  const double room_l = room.length();  // along its length (y)
  const double room_long = std::max(room_w, room_l);
  const double room_short = std::min(room_w, room_l);
  constexpr double kSlack = 1e-6;  // the nest's own
  const geometry::Rect& box = piece.outline.bounds();
  const double a = box.max_x - box.min_x;
  const double b = box.max_y - box.min_y;
  const bool may_turn = piece.may_quarter_turn();
  // Both sides must fit in the same orientation. A 500 × 300 piece in a room of 320 × 600 fails as
  // built, since 500 exceeds 320, but fits when turned.
  const bool as_built = a <= room_w + kSlack && b <= room_l + kSlack;
  const bool turned = may_turn && b <= room_w + kSlack && a <= room_l + kSlack;
  if (as_built || turned) return std::nullopt;
  const std::string part = board_fit_part_words(piece) + " ";
  // A board narrower than its own borders and cut leaves no room at all: no
  // size of less than nothing is named.
  if (!(room_short > 0.0))
    return part + "cannot nest on this stock: " + board_leaves_words(room) + " no room " + board_within_words(room) +
           (room.has_extra_border() ? "; use a larger board or narrower borders."
                                    : "; use a larger board or a narrower clamping border.");
  // A piece that may turn is set against the board's long and short room;
  // one kept as built, against its width and length as they lie.
  const double first = may_turn ? room_long : room_w;
  const double second = may_turn ? room_short : room_l;
  return part + "is larger than the " + tenths(first) + " × " + tenths(second) + " mm " + board_leaves_words(room) +
         " " + board_within_words(room) + ": it will not nest on this stock.";
}

namespace {

// What the pieces' engraved texts lost to their room, each sentence once
// however many pieces or faces carry it.
std::vector<std::string> text_fit_warnings(const std::vector<CutListEntry>& pieces) {
  std::vector<std::string> texts;
  std::set<std::string> said;
  for (const CutListEntry& entry : pieces) {
    // Follows the chain of back faces until there is none, so notes on the reverse of a piece are
    // collected too.
    for (const part::PartGeometry* face = &entry.geometry; face != nullptr; face = face->back.get()) {
      for (const std::string& note : face->text_notes)
        if (said.insert(note).second) texts.push_back(note);
    }
  }
  return texts;
}

// Warns of each piece the nest cannot place on an empty board for its size.
// An extra border the product names as a parameter of its own (a pegboard's
// margins) is the item's, not the stock's, and counts as none here.
std::vector<std::string> board_fit_warnings(const std::vector<CutListEntry>& pieces, const mark_base::Settings& settings,
                                            const definition::Definition& definition) {
  // Works on a copy because the borders are zeroed below, and the caller's settings must keep
  // theirs.
  mark_base::Settings stock = settings;
  for (const char* key : {"BORDER_LEFT", "BORDER_RIGHT", "BORDER_BOTTOM", "BORDER_TOP"})
    if (definition.params.contains(key)) stock.set(key, 0.0);
  document::BoardRoom room = document::board_room(stock);
  // What the stock's form shows for a missing board size: the schema's
  // default (a design's stocks always carry theirs).
  const mark_base::Settings& defaults = document::stock_default_settings();
  // Replaces the board size that board_room worked out: the setting comes first, then the schema's
  // default, then 0 if there is no default either.
  room.board_width = settings.number("SHEET_W", defaults.number("SHEET_W", 0.0));
  room.board_length = settings.number("SHEET_L", defaults.number("SHEET_L", 0.0));
  std::vector<std::string> texts;
  for (const CutListEntry& entry : pieces)
    if (std::optional<std::string> text = board_fit_warning(entry.geometry, room)) texts.push_back(std::move(*text));
  return texts;
}

}  // namespace

// The texts come in a fixed order: the definition's own warnings, lettering, board fit, text fit
// and last the maker's mark. `built` lets a caller that already has the pieces avoid a second
// build; null means they are built here.
Result<std::vector<std::string>> product_warnings(const DefinedProduct& product, const mark_base::Settings& settings,
                                                  const std::vector<CutListEntry>* built) {
  // Unlike the checks and readouts, the settings are used as given.
  KOLVO_TRY(EvalScope scope, product.scope(settings));
  std::vector<std::string> texts;
  for (const definition::Warning& warning : product.definition().warnings) {
    KOLVO_TRY(definition::ExprValue value, definition::eval_scalar(scope, warning.when));
    // A condition that is not a boolean ends the call with an error, and the texts gathered so far
    // are lost.
    if (!value.is_bool()) return Unexpected{definition::expected_bool(value)};
    if (!value.as_bool()) continue;
    KOLVO_TRY(std::string text, render_template(warning.text, scope));
    texts.push_back(std::move(text));
  }
  KOLVO_TRY(std::vector<std::string> lettering, lettering_warnings(product, scope, settings));
  for (std::string& text : lettering) texts.push_back(std::move(text));
  // Pieces that cannot be built are the checks' and the build's to report.
  std::optional<std::vector<CutListEntry>> own;
  if (built == nullptr) {
    if (auto pieces = product.cut_pieces(settings)) own = std::move(*pieces);
  }
  // The caller's pieces win over the ones built here. With neither, the three piece-based warnings
  // are skipped and the texts so far still come back as a success.
  if (const std::vector<CutListEntry>* pieces = built != nullptr ? built : own ? &*own : nullptr) {
    for (std::string& text : board_fit_warnings(*pieces, settings, product.definition()))
      texts.push_back(std::move(text));
    for (std::string& text : text_fit_warnings(*pieces)) texts.push_back(std::move(text));
    if (std::optional<std::string> left_off = maker_mark_left_off(product, scope, settings, *pieces))
      texts.push_back(std::move(*left_off));
  }
  return texts;
}

}  // namespace kolvo::product
