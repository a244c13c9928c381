/*
 * Builds the flat geometry of one named part from the definition. build_part picks a route in a
 * fixed order: a joint that holds the part as its plate, then a kind builder, then an outline,
 * then a plain plate. The routes in this code pass one PartGeometry by move from step to step, so
 * a failing step returns its error and the half-made part is dropped. The element steps and the
 * kind lookup come in as arguments, and the short build_part fills in the program's own. The kind
 * tables are built once, on first use, and live as long as the program.
 */
#include "product/builders/part_builder.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "product/builders/bin_builders.h"
#include "product/builders/elements/bottom_branding.h"
#include "product/builders/elements/box_vents.h"
#include "product/builders/elements/captured_bottom.h"
#include "product/builders/elements/engraved_patterns.h"
#include "product/builders/elements/face_marks.h"
#include "product/builders/elements/holes.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/elements/notched_cover.h"
#include "product/builders/elements/text_marks.h"
#include "product/builders/elements/outline.h"
#include "product/builders/plate_builder.h"
#include "product/builders/elements/size_table.h"
#include "product/builders/game_builders.h"
#include "product/builders/pocket_stand_builder.h"
#include "product/builders/kinds/skadis_panel_geometry.h"
#include "product/builders/pumpkin_stem_builder.h"
#include "product/builders/qr_plate_builder.h"
#include "product/builders/tile_builder.h"
#include "product/builders/tray_builders.h"
#include "product/builders/upright_fob_builder.h"
#include "product/builders/rack_kind_builders.h"
#include "definition/builder_kinds.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/expr/plate_values.h"
#include "base/not_built.h"
#include "part/part_edits.h"

namespace kolvo::product {

using definition::EvalScope;
using definition::TomlValue;

namespace {

using geometry::Point;
using part::EdgeMark;
using part::PartGeometry;
using part::with_name;

bool is_text(const TomlValue* value, std::string_view text) {
  return value != nullptr && value->is_string() && value->as_string() == text;
}

// The first joint of one of the kinds whose `plate` (literal, not an
// expression) names the part.
const std::pair<std::string, definition::SpecTable>* plate_joint(const definition::Definition& definition, std::string_view part,
                                                     std::initializer_list<std::string_view> kinds) {
  // Joints form the outer loop, so the definition's order decides between two matches, not the
  // order of the kinds. The pointer returned points into the definition and lasts no longer than
  // it.
  for (const auto& joint : definition.joints) {
    for (std::string_view kind : kinds) {
      if (joint.second.name == kind && is_text(joint.second.arg("plate"), part)) return &joint;
    }
  }
  return nullptr;
}

struct WallSizes {
  double t = 0.0;
  double inside_length = 0.0;
  double inside_width = 0.0;
};

Result<WallSizes> wall_sizes(EvalScope& scope) {
  WallSizes sizes;
  KOLVO_TRY(sizes.t, scope.number("t"));
  KOLVO_TRY(sizes.inside_length, scope.number("walls.inside_length"));
  KOLVO_TRY(sizes.inside_width, scope.number("walls.inside_width"));
  return sizes;
}

// Engraves once for each bottom_branding mark whose condition holds, and hands the geometry back
// unchanged when there is none. Sizes are read after the condition, so a mark that is switched off
// can't fail on a missing value.
Result<PartGeometry> brand_bottom(PartGeometry geometry, EvalScope& scope, std::string_view part,
                                  const mark_base::Settings& settings, const PartElementSteps& steps) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr) return geometry;
  for (const definition::SpecTable& mark : def->marks) {
    if (mark.name != "bottom_branding") continue;
    KOLVO_TRY(bool applies, definition::eval_condition(scope, mark.when));
    if (!applies) continue;
    BottomBrandingSizes sizes;
    KOLVO_TRY(sizes.thickness, scope.number("t"));
    KOLVO_TRY(sizes.inside_length, scope.number("walls.inside_length"));
    KOLVO_TRY(sizes.inside_width, scope.number("walls.inside_width"));
    KOLVO_TRY(sizes.height, scope.number("walls.height"));
    // The cavity height belongs to the captured_bottom joint, so the mark needs one. A notched
    // plate that carries an active mark but has no such joint fails here.
    const auto* bottom = plate_joint(scope.definition(), part, {"captured_bottom"});
    if (bottom == nullptr) return fail(std::string(part) + " is not a captured bottom");
    KOLVO_TRY(sizes.cavity_height, scope.number(bottom->first + ".cavity_height"));
    sizes.volume_text = half_litre_volume_text(sizes.cavity_height, sizes.inside_length, sizes.inside_width);
    KOLVO_TRY(geometry, steps.engrave_bottom_branding(std::move(geometry), sizes, settings));
  }
  return geometry;
}

// Holes, bottom branding, text and vents of a notched plate or captured bottom.
Result<PartGeometry> plate_tail(PartGeometry geometry, EvalScope& scope, std::string_view part,
                                const mark_base::Settings& settings, const PartElementSteps& steps) {
  KOLVO_TRY(geometry, steps.add_part_holes(std::move(geometry), scope, part));
  KOLVO_TRY(geometry, brand_bottom(std::move(geometry), scope, part, settings, steps));
  KOLVO_TRY(geometry, steps.add_text_blocks(std::move(geometry), scope, part, false));
  return steps.add_part_vents(std::move(geometry), scope, part, settings);
}

// Takes the room size from the walls, the tab shape from the joint and the offset from the part's
// own plate section. All three are needed, so a part without a plate section or without an offset
// in it fails, even though the joint names it.
Result<PartGeometry> edge_notch_plate(EvalScope& scope, std::string_view part, const definition::SpecTable& joint,
                                      const mark_base::Settings& settings, const PartElementSteps& steps) {
  KOLVO_TRY(WallSizes sizes, wall_sizes(scope));
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  // The offset may be an expression, so it is evaluated and its type checked before use.
  const TomlValue* offset_value = def && def->plate ? definition::table_entry(*def->plate, "offset") : nullptr;
  if (offset_value == nullptr) return fail(std::string(part) + " is not a plate");
  KOLVO_TRY(definition::ExprValue offset, definition::eval_toml_value(scope, *offset_value));
  if (!offset.is_num()) return fail(definition::expected_number(offset));
  KOLVO_TRY(double tab_width, definition::spec_table_require_number(scope, joint, "tab_width"));
  KOLVO_TRY(double inset, definition::spec_table_require_number(scope, joint, "inset"));
  KOLVO_TRY(double tab_round, definition::spec_table_require_number(scope, joint, "tab_round"));
  // The sizes and tabs travel as bare arrays, so their order is the contract with the step:
  // length, width, thickness, then tab width, inset, round. The last argument is the negated
  // offset less one board: offset 2 with t 3 gives -5.
  KOLVO_TRY(PartGeometry geometry,
            steps.notched_plate(scope, part, {sizes.inside_length, sizes.inside_width, sizes.t},
                                {tab_width, inset, tab_round}, -offset.as_num() - sizes.t));
  return plate_tail(std::move(geometry), scope, part, settings, steps);
}

// Two shapes share one finish. A rabbet joint gets its plate whole from the rabbet step; otherwise
// an outline is cut from the inside sizes and given the thickness t. Both then go through
// plate_tail, so holes, branding, text and vents work alike for either.
Result<PartGeometry> captured_bottom(EvalScope& scope, std::string_view part, const std::string& joint_name,
                                     const mark_base::Settings& settings, const PartElementSteps& steps) {
  KOLVO_TRY(WallSizes sizes, wall_sizes(scope));
  const definition::SpecTable* joint = definition::spec_table(scope.definition(), joint_name);
  bool rabbet = false;
  // A joint that isn't found counts as not rabbeted, and the null pointer goes on to the outline
  // step.
  if (joint != nullptr) {
    KOLVO_TRY(rabbet, definition::is_rabbet_style(scope, *joint));
  }
  if (rabbet) {
    KOLVO_TRY(PartGeometry geometry, steps.rabbet_bottom(scope, part));
    return plate_tail(std::move(geometry), scope, part, settings, steps);
  }
  KOLVO_TRY(geometry::Polygon outline, steps.captured_bottom_outline(scope, joint_name, joint, sizes.t,
                                                                      sizes.inside_length, sizes.inside_width));
  return plate_tail(PartGeometry(std::string(part), std::move(outline), sizes.t), scope, part, settings, steps);
}

bool has_any_key(const TomlValue& table, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (table.find(key) != nullptr) return true;
  }
  return false;
}

// The edge marks of the outline path's line steps that say `tab`.
Result<std::vector<EdgeMark>> outline_tab_lines(EvalScope& scope, const TomlValue& outline,
                                                const PartElementSteps& steps) {
  std::vector<EdgeMark> marks;
  // These outline forms have no steps to mark, so they give an empty list before `start` is read.
  if (has_any_key(outline, {"rectangle", "rounded", "mirror"})) return marks;
  KOLVO_TRY(Point previous, steps.path_point(scope, outline.find("start")));
  const TomlValue* path = outline.find("path");
  if (path == nullptr || !path->is_array()) return fail("an outline has a path");
  for (const TomlValue& element : path->as_array()) {
    KOLVO_TRY(std::optional<OutlinePathStep> step, steps.path_step(scope, element));
    // An element that yields no step leaves `previous` where it was, so the next line still starts
    // at the last real point.
    if (!step) continue;
    // An arc keeps its end point under `to` in its argument; for other steps the argument is the
    // end point itself.
    const TomlValue* target =
        step->kind == "arc" ? (step->argument ? step->argument->find("to") : nullptr) : step->argument;
    KOLVO_TRY(Point end, steps.path_point(scope, target));
    const TomlValue* tab = step->table ? definition::table_entry(*step->table, "tab") : nullptr;
    if (tab != nullptr && step->kind == "line") {
      KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *tab));
      if (!value.is_bool()) return fail(definition::expected_bool(value));
      // The flag's value is stored, so `tab = false` also leaves a mark. From start (0, 0), a
      // plain line to (10, 0) and a tabbed one to (10, 5) give one mark, from (10, 0) to (10, 5).
      marks.push_back(EdgeMark{previous, end, value.as_bool(), false});
    }
    // Moves on after arcs and unmarked lines too; otherwise a later mark would start at the wrong
    // corner.
    previous = end;
  }
  return marks;
}

// Uses the first pivot joint that names the part and returns the geometry untouched when none
// does. Of the arm's two distances, the second finds the foot edges on the outline and the first
// places tab points.
Result<PartGeometry> add_pivot(PartGeometry geometry, EvalScope& scope, std::string_view part,
                               const PartElementSteps& steps) {
  const definition::SpecTable* pivot = nullptr;
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name == "pivot" && is_text(joint.arg("part"), part)) {
      pivot = &joint;
      break;
    }
  }
  if (pivot == nullptr) return geometry;
  const TomlValue* arm_value = pivot->arg("arm");
  if (arm_value == nullptr) return fail("pivot has no arm");
  KOLVO_TRY(definition::ExprValue arm, definition::eval_toml_value(scope, *arm_value));
  if (!arm.is_list()) return fail("expected a list of numbers, got " + arm.to_text());
  KOLVO_TRY(std::vector<double> distances, definition::values_to_numbers(arm.as_list()));
  if (distances.size() != 2) return fail("a pivot's arm is two distances");
  KOLVO_TRY(double foot_width, definition::spec_table_require_number(scope, *pivot, "foot_width"));
  KOLVO_TRY(double hook, definition::spec_table_require_number(scope, *pivot, "hook"));
  double half = foot_width / 2.0;
  // With foot_width 8 and hook 2, half is 4 and reach is 6.
  double reach = half + hook;
  KOLVO_TRY(double walls_inner, scope.number("walls.inner"));
  KOLVO_TRY(double slide, scope.number("fit.slide"));
  // The slide fit comes off the room between the walls: 50 less 0.3 puts the outer tab points at x
  // = 49.7 and -49.7.
  double inner = walls_inner - slide;
  KOLVO_TRY(std::vector<EdgeMark> feet, steps.pin_feet_lines(geometry.outline, distances[1], reach));
  geometry.edge_marks.insert(geometry.edge_marks.end(), feet.begin(), feet.end());
  double a = distances[0];
  // Two points on each side of x = 0, mirrored, and all at the height of half a foot.
  geometry.tab_points.insert(geometry.tab_points.end(), {Point{a, half}, Point{inner, half}, Point{-a, half},
                                                         Point{-inner, half}});
  return geometry;
}

// The outline comes first because the later steps work on its geometry; add_pivot, for one,
// searches the finished polygon for the foot edges. Tab marks are read from the section in a
// second pass, since the polygon alone doesn't say which lines had a `tab`.
Result<PartGeometry> outline_part(EvalScope& scope, std::string_view part, const TomlValue& outline_section,
                                  const mark_base::Settings& settings, const PartElementSteps& steps) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(geometry::Polygon outline, steps.outline_from_steps(scope, outline_section));
  PartGeometry geometry(std::string(part), std::move(outline), t);
  KOLVO_TRY(std::vector<EdgeMark> tab_lines, outline_tab_lines(scope, outline_section, steps));
  geometry.edge_marks.insert(geometry.edge_marks.end(), tab_lines.begin(), tab_lines.end());
  KOLVO_TRY(geometry, steps.add_part_holes(std::move(geometry), scope, part));
  KOLVO_TRY(geometry, steps.add_face_marks(std::move(geometry), scope, part, settings));
  KOLVO_TRY(geometry, add_pivot(std::move(geometry), scope, part, steps));
  KOLVO_TRY(geometry, steps.place_part_maker_mark(std::move(geometry), scope, part, settings));
  KOLVO_TRY(geometry, steps.add_engraved_pattern(std::move(geometry), scope, part));
  return steps.add_text_blocks(std::move(geometry), scope, part, false);
}

// The cover an `edge_notch` joint holds, with the dips its `lift_dips`
// feature asks for, under the part's name.
Result<PartGeometry> notched_plate(EvalScope& scope, std::string_view part, std::array<double, 3> dims,
                                   std::array<double, 3> tabs, double offset_x) {
  KOLVO_TRY(std::optional<LiftDips> dips, lift_dips_spec(scope, part));
  // Without a lift_dips feature the count and depth are 0, which asks for a cover with no dips.
  KOLVO_TRY(PartGeometry cover, notched_cover(CoverSize{dims[0], dims[1], dims[2]}, CoverTabs{tabs[0], tabs[1], tabs[2]},
                                              offset_x, dips ? dips->count : 0, dips ? dips->depth : 0.0));
  return with_name(std::move(cover), std::string(part));
}

// Adapts a plain build function, which can't decline, to the KindBuilder form. The outcome it
// returns is always filled, with either a part or an error, so build_part never falls through to
// the outline or plate after it.
KindBuilder always_builds(Result<PartGeometry> (*build)(EvalScope&, std::string_view, const mark_base::Settings&)) {
  return [build](EvalScope& scope, std::string_view part, const mark_base::Settings& settings) -> KindOutcome {
    return build(scope, part, settings);
  };
}

// The builder of a kind, else none (a kind of the table without one is a bug
// that kind_builders refuses).
KindBuilder program_builder(std::string_view key) {
  if (key == "tile") return always_builds(build_tile);
  if (key == "upright_fob") return always_builds(build_upright_fob);
  if (key == "skadis_panel") return always_builds(skadis_panel_part);
  if (key == "ur_box") return always_builds(build_ur_box_part);
  if (key == "dice_tower") return always_builds(build_dice_tower_part);
  if (key == "pocket_stand") return always_builds(build_pocket_stand_part);
  // Rack kinds have their own lookup. An empty function means the key isn't one of them, and the
  // tests below go on.
  if (KindBuilder rack = rack_kind_builder(key)) return rack;
  if (key == "qr_plate") return always_builds(build_qr_plate_part);
  if (key == "pumpkin_stem") return always_builds(build_pumpkin_stem_part);
  if (key == "tray") return always_builds(build_tray_part);
  if (key == "divider") return always_builds(build_divider_part);
  if (key == "divider_tray") return always_builds(build_divider_tray_part);
  if (key == "stackable_bin") return always_builds(build_stackable_bin_part);
  if (key == "bin_clip") return always_builds(build_bin_clip_part);
  return {};
}

}  // namespace

// One row per kind, in the order of the builder table. The static is filled on the first call, and
// the span stays valid because the vector isn't changed afterwards.
std::span<const KindBuilderRow> kind_builders() {
  static const std::vector<KindBuilderRow> rows = [] {
    std::vector<KindBuilderRow> filled;
    for (const definition::BuilderKind& kind : definition::builder_kinds()) {
      filled.push_back({kind.name, program_builder(kind.name)});
      // A kind added to the table also needs a branch in program_builder or in the rack lookup;
      // without one this stops a build that has asserts on.
      assert(filled.back().build && "a builder kind of the table has no builder");
    }
    return filled;
  }();
  return rows;
}

// Finds the builder by the kind's index instead of searching the rows. An unknown key gives null,
// which build_part takes as "not a builder section". The pointer stays good for the whole run,
// since the slots are never resized.
const KindBuilder* kind_builder(std::string_view key) {
  // The dispatch slots, by the kind's index.
  static const std::vector<KindBuilder> slots = [] {
    std::vector<KindBuilder> filled(definition::builder_kinds().size());
    for (const KindBuilderRow& row : kind_builders()) {
      // The rows' keys come from the same table, so this lookup finds its kind and needs no null
      // check. The indices must stay below the table's size.
      filled[definition::builder_kind(row.key)->index] = row.build;
    }
    return filled;
  }();
  const definition::BuilderKind* kind = definition::builder_kind(key);
  return kind == nullptr ? nullptr : &slots[kind->index];
}

const PartElementSteps& default_part_element_steps() {
  using geometry::Polygon;
  // Filled by position, so the entries must keep the order of the struct's fields. The lambdas are
  // there where a step's signature differs from the function that does the work.
  static const PartElementSteps steps{
      notched_plate,
      rabbet_bottom_plate,
      captured_bottom_outline,
      add_part_holes,
      [](PartGeometry part, const BottomBrandingSizes& sizes, const mark_base::Settings& settings) -> Result<PartGeometry> {
        const double t = sizes.thickness, length = sizes.inside_length, width = sizes.inside_width;
        // The first size is the outside, one board more at each end, with the full wall height;
        // the second is the inside with the cavity height. For 100 by 60 inside and t 3, the
        // outside is 106 by 66.
        const std::vector<SizeRow> rows =
            size_table(format_dimensions(length + 2 * t, width + 2 * t, sizes.height),
                       format_dimensions(length, width, sizes.cavity_height), sizes.volume_text);
        return engrave_bottom_branding(std::move(part), length, width, rows, settings);
      },
      add_text_marks,
      // The part builder's own pass: no copy index (the cut list's finishing
      // pass gives one).
      [](PartGeometry part, EvalScope& scope, std::string_view name,
         const mark_base::Settings& settings) -> Result<PartGeometry> {
        return add_part_vents(std::move(part), scope, name, std::nullopt, settings);
      },
      outline_from_steps,
      read_path_point,
      read_path_step,
      [](PartGeometry part, EvalScope& scope, std::string_view name,
         const mark_base::Settings& settings) -> Result<PartGeometry> {
        return add_face_marks(std::move(part), scope, name, settings);
      },
      [](const Polygon& outline, double arm, double reach) -> Result<std::vector<EdgeMark>> {
        return pivot_foot_edges(outline, arm, reach);
      },
      add_maker_marks,
      add_engraved_patterns,
      build_plate,
  };
  return steps;
}

Result<PartGeometry> build_part(EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  return build_part(scope, part, settings, default_part_element_steps(),
                    [](std::string_view key) { return kind_builder(key); });
}

// Joints come before the part's own sections, so a part that an edge_notch or captured_bottom
// joint holds never reaches a kind builder, even if it has a kind section. Passing other steps or
// another lookup changes what is built without changing this order.
Result<PartGeometry> build_part(EvalScope& scope, std::string_view part, const mark_base::Settings& settings,
                                const PartElementSteps& steps,
                                const std::function<const KindBuilder*(std::string_view)>& builder_for) {
  const definition::Definition& definition = scope.definition();
  if (const auto* joint = plate_joint(definition, part, {"edge_notch", "captured_bottom"})) {
    if (joint->second.name == "edge_notch") return edge_notch_plate(scope, part, joint->second, settings, steps);
    return captured_bottom(scope, part, joint->first, settings, steps);
  }

  const definition::PartDef* def = definition::part_def(definition, part);
  if (def != nullptr) {
    for (const definition::KindSection& section : definition::kind_sections(*def)) {
      const KindBuilder* builder = builder_for(section.kind);
      // A section whose kind has no builder is passed over and doesn't use up the one try.
      if (builder == nullptr) continue;
      // A filled outcome ends the search even when it holds an error; an empty one means the
      // builder declined, and the outline or plate below gets its turn.
      if (KindOutcome outcome = (*builder)(scope, part, settings)) return std::move(*outcome);
      break;  // declined: only the first builder section is tried
    }
  }

  // An outline wins over a plate when a part has both.
  if (def != nullptr && def->outline) return outline_part(scope, part, *def->outline, settings, steps);
  if (def != nullptr && def->plate) return steps.build_plate_part(scope, part, *def->plate, settings);
  // Also reached by a name with no part definition, unless a joint claimed it above.
  return internal_error(std::string(part) + ": a part that is neither a wall nor a plate has no builder");
}

}  // namespace kolvo::product
