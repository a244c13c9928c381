/*
 * Decides whether a cabinet, prism face, rack panel or pegboard can be made at its asked sizes,
 * and words the failure when it cannot. Each public check takes its sizes from the scope, mostly
 * through its kind's layout function, then tests them in a fixed order and returns the first
 * failure, so the order settles which sentence the user sees. Rack marks are handed to a vent or a
 * fan helper, and the fan helper uses the public rack_fan_fits_units both for the verdict and to
 * find a panel height to suggest. No state is kept between calls; the scope and settings are
 * passed down.
 */
#include "product/builders/checks/panel_kind_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "base/numeric.h"
#include "product/builders/kinds/cabinet_layout.h"
#include "product/builders/checks/text_template.h"
#include "product/builders/elements/prism_face.h"
#include "product/builders/kinds/cabinet_panels.h"
#include "product/builders/kinds/frustum_sign_text.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/kinds/rack_vents.h"
#include "product/builders/kinds/skadis_maker_mark.h"
#include "product/builders/kinds/skadis_panel_layout.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {
namespace {

std::string plain(double value) { return format_display(value); }

// The lengths roller drawer runners are made in.
constexpr std::array<double, 8> kRunnerLengths = {250, 300, 350, 400, 450, 500, 550, 600};
// Clear depth in front of the back, in mm, that an opening of kind shelves must have; other kinds
// are not held to it.
constexpr double kShelfPinDepth = 74;

// The half-height margins of a fan opening beyond the web, by fan size (in
// kFanSizes order): the opening's radius, and the screw holes' reach.
constexpr std::array<double, 8> kFanScrewMargins = {18.15, 22.15, 27.15, 32.15, 37.9, 43.4, 54.65, 64.4};

// An opening beyond the kinds list takes the last kind; no kinds at all means
// drawers everywhere.
std::string_view opening_kind(const std::vector<std::string>& kinds, std::size_t i) {
  // Returning here also keeps size() - 1 from wrapping round on an empty list. With the kinds
  // shelves and drawers, the third opening has i = 2, which is held to index 1 and gives drawers.
  if (kinds.empty()) return "drawers";
  return kinds[std::min(i, kinds.size() - 1)];
}

bool names(const std::vector<std::string>& panels, std::string_view panel) {
  return std::find(panels.begin(), panels.end(), panel) != panels.end();
}

bool is_runner_length(double length) {
  // A length that comes out of arithmetic can miss the table's value by a rounding error, so the
  // match allows 1e-9 mm rather than asking for equality.
  return std::any_of(kRunnerLengths.begin(), kRunnerLengths.end(),
                     [&](double made) { return std::abs(length - made) <= 1e-9; });
}

std::string runner_lengths_text() {
  std::string text;
  for (double length : kRunnerLengths) text += (text.empty() ? "" : ", ") + plain(length);
  return text;
}

// Applies only to roller slides in a cabinet with at least one drawers opening. The asked length
// is checked against the made lengths first, then the runner in use against the depth behind its
// set-back. clear_depth is the room in front of the back, as check_cabinet works it out.
CheckOutcome check_cabinet_runners(const CabinetLayout& c, double clear_depth) {
  bool drawers = false;
  for (std::size_t i = 0; i < c.openings.size(); ++i) drawers = drawers || opening_kind(c.fills, i) == "drawers";
  if (c.slides.slide != "roller" || !drawers) return ok();
  const double asked = c.slides.slide_length;
  // A length of 0 or below counts as not asked for and skips the table.
  if (asked > 0 && !is_runner_length(asked)) {
    return fail("SLIDE_LENGTH " + format_fixed_decimals(asked, 1) + " mm is not a roller runner length; they are made " +
                runner_lengths_text() + " mm long");
  }
  const double runner = c.slides.roller_length > 0 ? c.slides.roller_length : 250.0;
  const double behind = clear_depth - c.slides.slide_setback;
  // A runner needs 3 mm beyond its own length. With 300 mm clear and a 2 mm set-back, 298 mm is
  // left: a 250 mm runner needs 253 and passes, a 300 mm one needs 303 and fails. The 1e-9 lets an
  // exact fit through.
  if (runner + 3 > behind + 1e-9) {
    return fail("a " + plain(runner) + " mm roller runner needs " + plain(runner + 3) +
                " mm of clear depth; the carcass leaves " + format_fixed_decimals(behind, 1) +
                " mm behind the runners' set-back");
  }
  return ok();
}

// Why a prism face cannot be made, as the author's `check` text's {why}; none
// when it can. A failure that is not a sentence about the face (a step not
// built) is the outcome itself.
Result<std::optional<std::string>> prism_reason(definition::EvalScope& scope, std::string_view part) {
  using Reason = std::optional<std::string>;
  Result<PrismFace> face = frustum_face(scope, part);
  if (!face) {
    // Only not_built goes out as a failure of its own; any other error message becomes the reason
    // that check_frustum puts into the author's sentence.
    if (face.error().code == "not_built") return fail(face.error());
    return Reason(face.error().message);
  }
  const definition::CutParams& cut = face->cut;
  // The stock takes √3 times its thickness off each end of the face's width: a 60 mm face in 3 mm
  // stock keeps 60 − 10.39 = 49.61 mm of edge.
  const double edge = face->face - 2 * std::numbers::sqrt3 * face->t;
  // A negative fit must not add room for the tab, so it counts as 0.
  const double allowance = std::max(definition::effective_joint_fit(cut), 0.0);
  // Comes to the tool width, capped at the stock thickness or 2 mm, whichever is larger. A 6 mm
  // tool in 3 mm stock gives 3; a 0.2 mm tool gives 0.2.
  const double tab = std::max(std::min(face->t, face->tool), std::min(face->tool, 2.0));
  // The tab must be at least 4 mm longer than the stock is thick and no narrower than the tool,
  // with the allowance and the margin kept free at both ends. With 3 mm stock, a 3 mm tool and 0.1
  // mm allowance that is 7 + 2 × 3.1, so an edge under 13.2 mm fails.
  if (std::max(cut.material_thickness + 4, face->tool) > edge - 2 * (allowance + tab)) {
    // Thick stock can eat the whole end: then there is no edge to quote.
    if (!(edge >= 0.05)) {
      return Reason("the " + format_display(face->t) + " mm stock leaves the ends of the " +
                    format_display(round_half_away(face->face * 10.0) / 10.0) + " mm face no edge for a tab");
    }
    return Reason("the ends' " + format_fixed(edge, 1) + " mm edges leave no room for a tab");
  }
  Result<PrismField> field = frustum_face_field(*face);
  if (!field) {
    if (field.error().code == "not_built") return fail(field.error());
    return Reason(field.error().message);
  }
  // Written as a negated comparison so that a NaN extent is refused along with an empty or
  // reversed field.
  if (!(field->x1 - field->x0 > 0) || !(field->y1 - field->y0 > 0)) {
    return Reason("the back leaves no room inside its edges and the ends' mortises");
  }
  return Reason();
}

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty, since an empty one matches at
// every position.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Passes as soon as one vent can be laid out. The border is held against the web before any vent
// is laid out, so a border that is too thin gets its own sentence and not the one about no vent
// fitting.
CheckOutcome check_rack_vents(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& entry,
                              const mark_base::Settings& settings) {
  KOLVO_TRY(double border, definition::spec_table_require_number(scope, entry, "border"));
  KOLVO_TRY_STATUS(check_vent_border_web(settings, border));
  KOLVO_TRY(std::vector<geometry::Polygon> vents, rack_panel_vents(scope, part, entry));
  if (!vents.empty()) return ok();
  // From here on the panel has no vents; the layout and sizes are read only to put their numbers
  // into the message.
  KOLVO_TRY(RackPanelLayout layout, rack_panel_layout(scope, part));
  KOLVO_TRY(border, definition::spec_table_require_number(scope, entry, "border"));
  KOLVO_TRY(double size, definition::spec_table_require_number(scope, entry, "size"));
  return fail("no vent fits a " + std::to_string(layout.units) + "U panel with VENT_BORDER " + format_fixed(border, 1) +
              " mm and VENT_SIZE " + format_fixed(size, 1) +
              " mm beside the maker's mark — lower VENT_BORDER or VENT_SIZE, narrow BRAND_W, or add a unit");
}

CheckOutcome check_rack_fans(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& entry) {
  KOLVO_TRY(RackFans fans, rack_panel_fans(scope, part, entry));
  // The index is held to the last entry so that a larger one cannot read past the table.
  const double size = kFanSizes[std::min<std::size_t>(fans.size_index, kFanSizes.size() - 1)];
  const double web = fans.layout.cut_web;
  const std::uint32_t units = fans.layout.units;
  KOLVO_TRY(bool fits, rack_fan_fits_units(size, web, units));
  if (!fits) {
    std::string needs = "does not fit any panel";
    // Tries heights from the smallest up, so the message names the lowest panel that would take
    // this fan. If none up to 8U does, the opening wording stands.
    for (std::uint32_t n = 1; n <= 8; ++n) {
      KOLVO_TRY(bool fits_n, rack_fan_fits_units(size, web, n));
      if (fits_n) {
        needs = "needs a " + std::to_string(n) + "U panel";
        break;
      }
    }
    return fail("a " + plain(size) + " mm fan " + needs + " at this stock; this panel is " + std::to_string(units) + "U");
  }
  KOLVO_TRY(geometry::Rect face, rack_panel_face_rect(fans.layout, web));
  const double usable = face.max_x - face.min_x;
  // A row of n fans has n − 1 webs between them, so n × size + (n − 1) × web must stay within the
  // usable width; adding one web to both sides gives this division. With 120 mm fans and a 3 mm
  // web, 250 mm gives 253 / 123, so 2 fit, while 242 mm gives 245 / 123, so only 1 does. A
  // negative width counts as 0.
  const double row = std::max(std::floor((web + usable) / (web + size)), 0.0);
  if (row == 0) {
    return fail("no room for a " + plain(size) + " mm fan beside the maker's mark — narrow BRAND_W or turn MAKER_MARK off");
  }
  // The row holds at least one fan by now, so a count of 0 cannot fail here.
  if (row < fans.count) {
    return fail("only " + plain(row) + " × " + plain(size) + " mm fans fit this panel, not " +
                std::to_string(fans.count) + " — use FAN_COUNT=0 to fit as many as will");
  }
  return ok();
}

// The smallest clearance from the panel's rounded corners of any sample of a
// slot's outline: the end arcs at every whole degree and the straight sides
// at 21 heights. Infinite when no sample lies in a corner square.
double corner_clearance(const SlotLattice& lattice, double radius) {
  // Starts at infinity so that a board whose slots all stay out of the corner squares passes any
  // web.
  double least = std::numeric_limits<double>::infinity();
  auto sample = [&](double x, double y) {
    // Distances are taken to the nearer edge, which folds all four corners onto one and lets a
    // single formula serve them.
    const double dx = std::min(x, lattice.width - x);
    const double dy = std::min(y, lattice.height - y);
    // The corner arc is centred radius in from both edges, so the clearance is the radius less the
    // distance to that centre. With radius 10, a sample 7 and 6 mm in lies 5 from the centre and
    // has 5 mm to spare; one 4 and 2 mm in lies 10 away, right on the arc. Beyond the arc the
    // result is negative.
    if (dx < radius && dy < radius) least = std::min(least, radius - std::hypot(radius - dx, radius - dy));
  };
  // reach is half the length of the straight sides, so the end arcs are centred that far above and
  // below the slot's middle.
  const double half_w = skadis::kSlotW / 2, reach = (skadis::kSlotH - skadis::kSlotW) / 2;
  for (const geometry::Point& c : lattice.slots) {
    for (int degree = 0; degree < 360; ++degree) {
      const double a = degree * std::numbers::pi / 180;
      const double s = std::sin(a);
      // The upper half of the circle moves up by reach and the lower half down, which makes the
      // slot's two rounded ends out of one loop.
      sample(c.x + half_w * std::cos(a), c.y + half_w * s + (s >= 0 ? reach : -reach));
    }
    for (int k = 0; k <= 20; ++k) {
      // k runs from 0 to 20, so y goes from −reach to +reach about the slot's centre in steps of a
      // tenth of reach, both ends included.
      const double y = c.y - reach + k * reach / 10;
      sample(c.x - half_w, y);
      sample(c.x + half_w, y);
    }
  }
  return least;
}

}  // namespace

Result<bool> rack_fan_fits_units(double fan_size, double web, std::uint32_t units) {
  KOLVO_TRY_STATUS(check_rack_units(units));
  // The size is matched exactly, so callers must pass a value out of kFanSizes itself; a nearly
  // equal one counts as non-standard. The position found also indexes the two margin tables, which
  // must keep the same order.
  const auto standard = std::find(kFanSizes.begin(), kFanSizes.end(), fan_size);
  if (standard == kFanSizes.end()) return false;
  const auto index = static_cast<std::size_t>(standard - kFanSizes.begin());
  // Everything is measured from the panel's mid-height. For the last fan size, whose screw margin
  // is 64.4, a web of 5 mm or more asks for 69.4 mm: a 3U half of 66.28 is too small, while a 4U
  // half of 88.505 passes that test. The opening needs the full web beyond it, but the screw holes
  // need at most 5 mm.
  const double half = rack::panel_h(units) / 2;
  return fan_size <= 2 * half && half >= web + kFanOpeningRadii[index] &&
         half >= std::min(web, 5.0) + kFanScrewMargins[index];
}

CheckOutcome check_cabinet(definition::EvalScope& scope, std::string_view part, const mark_base::Settings&) {
  KOLVO_TRY(std::string role, cabinet_part_role(scope.definition(), part));
  // The tests concern the whole carcass, so one part stands in for it and a fault is not reported
  // again by every other part.
  if (role != "side_right") return ok();
  KOLVO_TRY(CabinetLayout c, cabinet_layout(scope, part));
  if (c.openings.empty()) return fail("a cabinet needs at least one opening");
  const bool no_back = names(c.open_panels, "back");
  // Any one of the three panels is enough to join the sides, so only leaving out all of them
  // fails.
  if (no_back && names(c.open_panels, "top") && names(c.open_panels, "bottom")) {
    return fail("omitting the back, top and bottom leaves nothing tying the two sides together");
  }
  const double t = c.thickness, a = c.joint_allowance, web = c.web;
  const double width = c.w - 2 * t;
  if (width <= 0) {
    return fail("cabinet is too narrow for its " + plain(t) + " mm stock: the opening is " + plain(width) + " mm wide");
  }
  if (!no_back) {
    // The inset keeps one web and half the joint allowance on each side of the back. With a depth
    // of 300, 18 mm stock, a 6 mm web and 0.2 mm allowance, it may run from 6.1 to 275.9 mm. On a
    // very shallow carcass lo can exceed hi, and then every inset fails.
    const double lo = web + a / 2, hi = c.d - t - web - a / 2;
    if (c.back_inset < lo || c.back_inset > hi) {
      return fail("BACK_INSET (" + format_fixed_decimals(c.back_inset, 2) +
                  " mm) does not keep the back's mortise band clear of the wall panels by the " +
                  format_fixed_decimals(web, 2) +
                  " mm cut web (the stock's thickness or the cutter's width, whichever is less); use between " +
                  format_fixed_decimals(lo, 2) + " and " + format_fixed_decimals(hi, 2) + " mm");
    }
  }
  const double clear_depth = c.d - c.back_inset - t;
  // Reports the first shelves opening only, counted from 1 as the user numbers them.
  if (clear_depth < kShelfPinDepth) {
    for (std::size_t i = 0; i < c.openings.size(); ++i) {
      if (opening_kind(c.fills, i) != "shelves") continue;
      return fail("opening " + std::to_string(i + 1) + "'s shelf-pin ladder needs " + plain(kShelfPinDepth) +
                  " mm of clear depth; the carcass leaves " + plain(clear_depth) + " mm in front of the back");
    }
  }
  KOLVO_TRY_STATUS(check_cabinet_runners(c, clear_depth));
  // n openings have n − 1 dividers between them, plus the top and the bottom. Three 200 mm
  // openings in 18 mm stock give 4 × 18 + 600 = 672 mm.
  double height = 2 * t + (static_cast<double>(c.openings.size()) - 1) * t;
  for (double opening : c.openings) height += opening;
  // Least distance from a corner to the middle of a back tab: the web, the stock, and half of the
  // tab with its allowance. With a 6 mm web, 18 mm stock, 0.2 mm allowance and a 40 mm tab it is
  // 44.1 mm, so both width and height must reach 88.2 mm.
  const double corner = std::max(web + t + (a + c.tab_w) / 2, 0.0);
  if (2 * corner > c.w || 2 * corner > height) {
    return fail("the " + plain(c.tab_w) + " mm back tab (TABW) cannot sit clear of the corners on a " + plain(c.w) +
                " x " + plain(height) + " mm carcass; use a narrower tab or a bigger carcass");
  }
  return ok();
}

CheckOutcome check_frustum(definition::EvalScope& scope, std::string_view part, const mark_base::Settings&) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "frustum",
                                                 std::string(part) + " is not part of a prism"));
  const definition::TomlValue* check = section.arg("check");
  // Without a check text the face is not tested here, and only the text marks below can fail the
  // part.
  if (check != nullptr && check->is_string()) {
    KOLVO_TRY(std::optional<std::string> why, prism_reason(scope, part));
    if (why) {
      // The reason goes in before rendering, so render_template never meets the {why} placeholder;
      // the reason's own text is rendered along with the sentence.
      KOLVO_TRY(std::string text, render_template(replace_all(check->as_string(), "{why}", *why), scope));
      return fail(std::move(text));
    }
  }
  const std::vector<definition::SpecTable> marks = definition::part_def(scope.definition(), part)->marks;
  for (const definition::SpecTable& mark : marks) {
    if (mark.name != "sign_text") continue;
    KOLVO_TRY(bool holds, definition::eval_condition(scope, mark.when));
    if (!holds) continue;
    KOLVO_TRY(SignText decals, frustum_decals(scope, part, mark));
    // A mark that comes to no lines has nothing to fit, whatever its TEXT_H.
    if (decals.lines.empty()) continue;
    KOLVO_TRY(double most, frustum_text_fit_scale(decals));
    if (decals.height > most) {
      return fail("TEXT_H " + plain(decals.height) + " mm does not fit this face; " + format_fixed(most, 1) +
                  " mm is the most that does");
    }
  }
  return ok();
}

CheckOutcome check_skadis_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(SkadisPanelLayout layout, skadis_panel_layout(scope, part));
  // Called for its failure alone; the mark it lays out is not used.
  KOLVO_TRY_STATUS(skadis_maker_mark(layout, settings));
  KOLVO_TRY(double web, scope.number("web"));
  const double radius = layout.corner_r;
  if (radius > 0) {
    const double least = corner_clearance(layout.lattice, radius);
    // An infinite clearance passes here, as does one short of the web by no more than rounding.
    if (least < web - 1e-9) {
      // Below 0.05 mm the corner reaches the slot (or cuts into it): no gap to quote.
      const std::string gap = least >= 0.05 ? format_fixed(least, 1) + " mm from a slot" : "into a slot";
      return fail("CORNER_R (" + format_fixed(radius, 1) + " mm) brings the rounded corner " + gap + ", inside the " +
                  format_fixed(web, 1) + " mm web the board needs — make it smaller");
    }
  }
  // Strapping and strips are screwed on through holes of MOUNT_HOLE_D.
  if (layout.mount == SkadisMount::strapping || layout.mount == SkadisMount::strips) {
    KOLVO_TRY(double tool, scope.number("tool"));
    // A cutter cannot make a hole narrower than itself.
    if (layout.screw_d < tool - 1e-6) {
      return fail("MOUNT_HOLE_D (" + format_fixed(layout.screw_d, 1) + " mm) is narrower than the " +
                  format_fixed(tool, 3) + " mm TOOL; use a larger hole or a smaller cutter");
    }
  }
  // Backing strips take their screws in the borders above and below the
  // slots, each hole with a web on either side of it.
  if (layout.mount == SkadisMount::strips && !layout.lattice.slots.empty()) {
    KOLVO_TRY(definition::ExprValue bottom, skadis_panel_value(layout, "bottom"));
    KOLVO_TRY(definition::ExprValue top, skadis_panel_value(layout, "top"));
    // The narrower border decides, since the strips are screwed on at both the top and the bottom.
    const double border = std::min(bottom.as_num(), top.as_num());
    // A 4 mm screw hole with a 3 mm web needs 4 + 2 × 3 = 10 mm of border.
    const double needs = layout.screw_d + 2 * web;
    if (border < needs - 1e-9) {
      return fail("MOUNT_HOLES=strips: the " + format_fixed(std::max(border, 0.0), 1) +
                  " mm border beside the slots has no room for the " + format_fixed(layout.screw_d, 1) +
                  " mm screw holes and a " + format_fixed(web, 1) + " mm web either side (" +
                  format_fixed(needs, 1) + " mm) — widen BORDER_TOP and BORDER_BOTTOM, or screw through strapping");
    }
  }
  return ok();
}

CheckOutcome check_rack_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  // A part without a definition carries no marks, so it passes.
  if (def == nullptr) return ok();
  // Copied: the definition is only read, whatever the layouts evaluate.
  const std::vector<definition::SpecTable> marks = def->marks;
  for (const definition::SpecTable& entry : marks) {
    if (entry.name != "rack_vents" && entry.name != "rack_fans") continue;
    KOLVO_TRY(bool holds, definition::eval_condition(scope, entry.when));
    // A mark that is switched off is not checked, so its sizes may be impossible without failing
    // the part.
    if (!holds) continue;
    if (entry.name == "rack_vents") {
      KOLVO_TRY_STATUS(check_rack_vents(scope, part, entry, settings));
    } else {
      KOLVO_TRY_STATUS(check_rack_fans(scope, part, entry));
    }
  }
  return ok();
}

}  // namespace kolvo::product
