/*
 * Maps builder kinds to the checks that try a part's layout and settings and hand back a problem
 * as a sentence. kind_check_table finds a kind's check in the rows, and its caller then runs it
 * with the scope, part name and settings. The checks written here read the part's section or
 * shape, pass parts whose role is not theirs, then either measure the layout or run a builder step
 * and keep only its failure. The cantilever and shelf checks both end in check_vent_border_web,
 * the baffle's in check_baffle_vents. The row table is built on first use and kept between calls.
 */
#include "product/builders/checks/kind_checks.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/float_text.h"
#include "geometry/flatten.h"
#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "mark/mark_readers.h"
#include "mark/qr/qr_plate.h"
#include "product/builders/checks/box_kind_checks.h"
#include "product/builders/checks/panel_kind_checks.h"
#include "product/builders/checks/readout_values.h"
#include "product/builders/kinds/dice_tower.h"
#include "product/builders/kinds/pumpkin_stem_hooks.h"
#include "product/builders/kinds/qr_plate_layout.h"
#include "product/builders/kinds/rack_baffle.h"
#include "product/builders/kinds/rack_cantilever_layout.h"
#include "product/builders/kinds/rack_shelf_faces.h"
#include "product/builders/kinds/rack_shelf_layout.h"
#include "product/builders/kinds/upright_fob.h"
#include "product/builders/kinds/upright_fob_shape.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using definition::EvalScope;
using definition::SpecTable;

// The span views a function-local static, so it and pointers to its rows stay valid after the
// call. A new kind needs its row here, or kind_check_table gives null for it.
std::span<const KindCheckRow> kind_check_rows() {
  static const std::vector<KindCheckRow> rows{
      {"tray",
       [](EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
         // check_tray is overloaded, so its bare name could not initialise the std::function; the
         // lambda picks the overload that uses the default trial.
         return check_tray(scope, part, settings);
       }},
      {"ur_box", check_ur_box},
      {"divider", check_divider},
      {"divider_tray", check_divider_tray},
      {"stackable_bin", check_stackable_bin},
      {"cabinet", check_cabinet},
      {"frustum", check_frustum},
      {"rack_panel", check_rack_panel},
      {"skadis_panel", check_skadis_panel},
      {"bin_clip", [](EvalScope& scope, std::string_view, const mark_base::Settings&) { return check_bin_clip(scope); }},
      {"qr_plate", check_qr_plate},
      {"dice_tower", check_dice_tower},
      {"upright_fob", check_upright_fob},
      {"rack_cantilever", check_rack_cantilever},
      {"rack_shelf", check_rack_shelf},
      {"rack_baffle", check_rack_baffle},
  };
  return rows;
}

const KindCheck* kind_check_table(std::string_view kind) {
  for (const KindCheckRow& row : kind_check_rows()) {
    if (row.key == kind) return &row.check;
  }
  return nullptr;
}

// Marks are taken in the part's own order and returned as copies. With a maker_mark whose
// condition is false followed by a brand_strip whose condition is true, the brand_strip is
// returned; if both are false, the maker_mark is.
Result<std::optional<SpecTable>> part_maker_mark_entry(EvalScope& scope, std::string_view name) {
  const definition::PartDef* part = definition::part_def(scope.definition(), name);
  if (part == nullptr) return std::optional<SpecTable>();
  const SpecTable* first = nullptr;
  for (const SpecTable& mark : part->marks) {
    if (mark.name != "maker_mark" && mark.name != "brand_strip") continue;
    // Remembered before its condition is evaluated, so a mark whose condition fails or is false
    // can still be the fallback.
    if (first == nullptr) first = &mark;
    Result<bool> holds = definition::eval_condition(scope, mark.when);
    if (holds.has_value() && *holds) return std::optional<SpecTable>(mark);
  }
  if (first == nullptr) return std::optional<SpecTable>();
  return std::optional<SpecTable>(*first);
}

// The readout values are dropped; only a failure to lay them out reaches the caller.
CheckOutcome check_bottom_maker_mark(double inside_length, double inside_width, const mark_base::Settings& settings) {
  KOLVO_TRY_STATUS(bottom_maker_mark_readouts(inside_length, inside_width, settings));
  return ok();
}

CheckOutcome check_vent_border_web(const mark_base::Settings& settings, double border) {
  const double t = settings.number("T", 5.0);
  const double tool = settings.number("TOOL", 3.175);
  const double web = std::min(tool, t);
  // The caller's border is only a fallback: a VENT_BORDER setting takes its place.
  const double vent_border = settings.number("VENT_BORDER", border);
  // With T 3 and TOOL 3.175 the web is 3, so a border of 2.5 is refused while one of exactly 3
  // passes.
  if (vent_border < web) {
    const std::string w = format_fixed_decimals(web, 2);
    return fail("VENT_BORDER (" + format_fixed_decimals(vent_border, 2) + " mm) is thinner than the " + w +
                " mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least " + w +
                " mm");
  }
  return ok();
}

// Fans are refused before any vent is laid out, so a fan face gets that sentence even when no vent
// would fit either.
CheckOutcome check_baffle_vents(const RackBaffle& face, bool fan_face, double vent_size) {
  if (fan_face) return fail("BAFFLE=yes: a baffle behind case fans blocks them — use a solid or vented face");
  // The plate's vents are the openings below the mid-height that clear the
  // cheeks; the face above is vented to match.
  KOLVO_TRY(std::vector<geometry::Polygon> vents, rack_baffle_vents(face));
  if (!vents.empty()) return ok();
  return fail("BAFFLE=yes: no vent fits the lower half of a " + std::to_string(face.layout.units) +
              "U baffle with BAFFLE_VENT_SIZE " + format_fixed(vent_size, 1) + " mm — lower it, or add a unit");
}

// Depends on the scope's cut parameters alone, which is why its row ignores the part and settings.
// check_stackable_bin ends in the same slot test when the bin has a clip pair.
CheckOutcome check_bin_clip(EvalScope& scope) { return check_clip_slot_tool(scope.cut_params()); }

// Both the layout and a full build of the plate must succeed; the built plate itself is discarded.
CheckOutcome check_qr_plate(EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(QrPlateLayout layout, qr_plate_layout(scope, part, settings));
  KOLVO_TRY_STATUS(mark::build_qr_plate(qr_plate_of(layout)));
  return ok();
}

CheckOutcome check_dice_tower(EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(SpecTable section, part_kind_section(scope.definition(), part, "dice_tower",
                                                 std::string(part) + " is not part of a dice tower"));
  KOLVO_TRY(std::string role, dice_tower_part_role(section));
  if (role != "back") return ok();
  KOLVO_TRY_STATUS(dice_tower_back_mark(scope, part, settings));
  return ok();
}

// The fob's hole keeps a rim of kFobHoleRim to the outline all round (a
// leaf or house narrows towards the top, where the hole is).
constexpr double kFobHoleRim = 1.5;

// Measures the shortest distance from the hole's centre to the outline and compares it with the
// hole's radius plus the rim, then tries the QR readouts.
CheckOutcome check_upright_fob(EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(UprightFobShape shape, upright_fob_shape(scope, part));
  KOLVO_TRY(geometry::Polygon outline, upright_fob_outline(shape));
  KOLVO_TRY(definition::ExprValue hole_y, upright_fob_value(shape, "hole_y"));
  const geometry::Point centre{shape.w / 2, hole_y.as_num()};
  // Arcs become straight segments first, because the distance below is measured to segments
  // between neighbouring vertices.
  auto flat = geometry::flatten_arcs(outline, 0.01);
  if (flat) {
    double room = std::numeric_limits<double>::infinity();
    const auto& v = flat->vertices();
    for (std::size_t i = 0; i < v.size(); ++i) {
      // The modulo joins the last vertex back to the first, so the closing edge is measured too.
      room = std::min(room, geometry::distance_to_segment(centre, v[i], v[(i + 1) % v.size()]));
    }
    // Distance to an edge has no sign: a centre well outside the outline could show plenty of
    // room, so being inside is tested separately.
    const bool inside = geometry::locate_point(*flat, centre.x, centre.y) == geometry::Location::Inside;
    // A hole of radius 3 needs 4.5 mm from its centre to the nearest edge. The 1e-9 lets an exact
    // fit through despite rounding.
    if (!inside || room < shape.ring_r + kFobHoleRim - 1e-9) {
      return fail("The " + format_display(2 * shape.ring_r) + " mm hole comes within " + format_display(kFobHoleRim) +
                  " mm of the edge of this " + format_display(shape.w) +
                  " mm wide fob: make the hole smaller or the fob wider, or choose another shape.");
    }
  }
  KOLVO_TRY_STATUS(upright_fob_qr_readouts(scope, part, settings));
  return ok();
}

CheckOutcome check_rack_cantilever(EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(SpecTable section, rack_cantilever_section(scope.definition(), part));
  // A section without a role reads as an empty text and passes like any other part that is not the
  // deck.
  if (literal_text(section, "role", "") != "deck") return ok();
  KOLVO_TRY(bool vent, mark::spec_table_flag(scope, section, "vent"));
  // Tested before the border is read, so an unvented deck need not have a valid border.
  if (!vent) return ok();
  KOLVO_TRY(double border, definition::spec_table_require_number(scope, section, "border"));
  return check_vent_border_web(settings, border);
}

CheckOutcome check_rack_shelf(EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(SpecTable section, rack_shelf_section(scope.definition(), part));
  if (rack_shelf_part_role(section) != "top") return ok();
  KOLVO_TRY(std::optional<ShelfVent> vent, rack_shelf_vent(scope, section));
  // An empty optional means the top has no vents, and its border is then never asked for.
  if (!vent) return ok();
  KOLVO_TRY(double border, definition::spec_table_require_number(scope, section, "border"));
  return check_vent_border_web(settings, border);
}

CheckOutcome check_rack_baffle(EvalScope& scope, std::string_view part, const mark_base::Settings&) {
  KOLVO_TRY(std::string role, rack_baffle_role(scope.definition(), part));
  if (role != "baffle") return ok();
  KOLVO_TRY(SpecTable section, part_kind_section(scope.definition(), part, "rack_baffle",
                                                 std::string(part) + " is not part of a baffle"));
  // A section without fan_face counts as having no fans. When present, the value is evaluated in
  // the scope and must come out as a bool, else the check fails with that error.
  bool fan_face = false;
  if (const definition::TomlValue* value = section.arg("fan_face")) {
    KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
    KOLVO_TRY(fan_face, mark::expect_bool(std::move(evaluated)));
  }
  KOLVO_TRY(double vent_size, definition::spec_table_require_number(scope, section, "vent_size"));
  // The vent size and the face are both read before fan_face is judged, so an error in either is
  // reported ahead of the fan sentence.
  KOLVO_TRY(RackBaffle face, rack_baffle_face(scope, part));
  return check_baffle_vents(face, fan_face, vent_size);
}

}  // namespace kolvo::product
