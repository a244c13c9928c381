/*
 * Turns one section and the scope's cut settings into the dimensions that the stem, its side
 * pieces and the lid's cuts share, the two foot slots included. Since they read one layout, a tab
 * and its slot cannot drift apart. pumpkin_stem_cut_reach then measures how far those cuts extend
 * from the lid's centre, and pumpkin_stem_value hands that out by name, along with the web.
 */
#include "product/builders/kinds/pumpkin_stem_layout.h"

#include <cmath>
#include <string>

#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/kind_records/cut_params.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using geometry::Point;

namespace {

// The stem's tabs: a 10 mm head hooking 3 mm.
constexpr double kHeadWidth = 10.0;
constexpr double kHook = 3.0;


}  // namespace

Result<PumpkinStemLayout> pumpkin_stem_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  KOLVO_TRY(double chimney, definition::spec_table_require_number(scope, section, "chimney"));
  KOLVO_TRY(double height, definition::spec_table_require_number(scope, section, "height"));
  KOLVO_TRY(double inner_face, definition::spec_table_require_number(scope, section, "inner_face"));
  KOLVO_TRY(double side, definition::spec_table_require_number(scope, section, "side"));
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  KOLVO_TRY(std::uint32_t k, definition::whole_number_in_range(side));
  // Wall 0 is at -90 degrees and each further wall adds 360 / sides. With the sine negated below,
  // wall 0 gives direction (0, 1); in a ring of 8, wall 2 has theta 0 and gives (1, 0).
  const double theta = (k * 360.0 / ring.sides - 90.0) * (definition::kPi / 180.0);
  const Point direction{std::cos(theta), -std::sin(theta)};
  const definition::CutParams& cut = scope.cut_params();
  const double t = cut.material_thickness;
  const double joint = definition::effective_joint_fit(cut);
  const double c = slide_allowance(cut);
  KOLVO_TRY(double tool, scope.number("tool"));
  // A negative clearance counts as none for the hook and its slots.
  const double play = std::fmax(c, 0.0);
  const double round = cut.corner_radius;
  // Twice the stock, but at most 5: stock of 2 gives 4, stock of 3 gives 5.
  const double head_height = std::fmin(2 * t, 5.0);
  // Only the status of this trial is kept: the profile must be valid with a last argument of 0 as
  // well as with the t / 2 used next, and its failure is reported first.
  KOLVO_TRY_STATUS(HookProfile::create(kHeadWidth, kHook, t + play, head_height, play, round, 0.0));
  KOLVO_TRY(HookProfile hook, HookProfile::create(kHeadWidth, kHook, t + play, head_height, play, round, t / 2));
  const double web = definition::cut_web(t, tool);
  // Half the chimney plus a web, the base for all the slot positions. With web 3 and chimney 40, f
  // is 23 and inner_at 28; with c = 0.2 and round = 1.5, outer_at is 32.7.
  const double f = web + chimney / 2;
  const FootSlotRow row{direction, hook, c, t};
  const double outer_at = c + (f + 5 + 3) + round;
  KOLVO_TRY(FootSlot outer_slot, foot_slot_along(outer_at, row));
  const double inner_at = f + 5;
  // Negated because this slot lies across the centre from the outer one; the layout keeps inner_at
  // itself positive.
  KOLVO_TRY(FootSlot inner_slot, foot_slot_along(-inner_at, row));
  // The second operand is a floor for small lids: with t = 3 and web = 3 it is 11, so an
  // inner_face of 30 gives 11, not 9, while 60 gives 18.
  const double neck_width = std::fmax(0.3 * inner_face, t + 2 * web + 2);
  const double side_offset = safe_midpoint(joint, t);
  // Puts the near end of the side tab's slot, joint + t + 4 long, exactly f from the stem's centre
  // plane. Taking off side_offset restates the tab's centre from the side piece's inner end, the
  // frame in which that piece is drawn.
  const double side_tab_at = safe_midpoint(joint, t + 4) + f - side_offset;
  return PumpkinStemLayout{
      .outer_slot = std::move(outer_slot),
      .inner_slot = std::move(inner_slot),
      .thickness = t,
      .joint = joint,
      .clearance = c,
      .web = web,
      .height = height,
      .direction = direction,
      .across = {std::sin(theta), std::cos(theta)},
      .half_length = inner_face - c,
      .neck_width = neck_width,
      .bar_height = 2 * web,
      .eye_radius = std::fmax(web + neck_width / 2, web + 5),
      .hook = hook,
      .outer_at = outer_at,
      .inner_at = inner_at,
      .side_offset = side_offset,
      .side_tab = t + 4,
      .side_tab_at = side_tab_at,
      .side_length = web + (t + 4) / 2 + side_tab_at,
  };
}

double pumpkin_stem_cut_reach(const PumpkinStemLayout& layout) {
  double reach = 0.0;
  for (const FootSlot* slot : {&layout.outer_slot, &layout.inner_slot}) {
    // The absolute value matters: the inner slot's corners have negative distances along the
    // direction.
    for (Point corner : slot->outline.vertices()) reach = std::fmax(reach, std::fabs(dot(corner, layout.direction)));
  }
  // The side tabs' slots run along `across`, joint + t + 4 long.
  const double side_slot = layout.side_offset + layout.side_tab_at + (layout.joint + layout.thickness + 4) / 2;
  return std::fmax(reach, side_slot);
}

Result<definition::ExprValue> pumpkin_stem_value(const PumpkinStemLayout& layout, std::string_view member) {
  if (member == "web") return definition::ExprValue::num(layout.web);
  if (member == "cut_reach") return definition::ExprValue::num(pumpkin_stem_cut_reach(layout));
  return fail("a pumpkin stem gives no " + std::string(member));
}

}  // namespace kolvo::product
