/*
 * Resolves a rack_cantilever section into the CantileverLayout from which the shelf's parts are
 * drawn, and answers expression members from it. resolve_cantilever fills the fields in order of
 * dependence: face and cut settings first, then slack, slot width and drop, then the heights, and
 * last the widths. rack_cantilever_layout wraps it and repeats the whole resolve for each back
 * height it tries. The remaining functions only read a finished layout, apart from
 * cantilever_max_deck_w, which is also called while one is being filled.
 */
#include "product/builders/kinds/rack_cantilever_layout.h"

#include <algorithm>
#include <cmath>

#include "product/builders/kinds/rack_constants.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using definition::ExprValue;
using geometry::Rect;

namespace {

// The smaller of a and b, b when a is not a number.
double smaller_or(double a, double b) { return std::isnan(a) ? b : std::min(a, b); }

// Half a thickness and half the slack, kept finite for huge values.
double half_t_slack(const CantileverLayout& l) { return safe_midpoint(l.t, l.slack); }

}  // namespace

Result<definition::SpecTable> rack_cantilever_section(const definition::Definition& definition, std::string_view part) {
  return part_kind_section(definition, part, "rack_cantilever",
                           std::string(part) + " is not part of a cantilever shelf");
}

Result<CantileverLayout> resolve_cantilever(definition::EvalScope& scope, const definition::SpecTable& section, bool automatic,
                                            std::uint32_t back_count) {
  const definition::TomlValue* face = section.arg("face");
  if (face == nullptr || !face->is_string()) return fail("a shelf part names its face");
  CantileverLayout l;
  KOLVO_TRY(l.face, rack_panel_layout(scope, face->as_string()));
  l.cut = scope.cut_params();
  l.t = l.cut.material_thickness;
  l.joint_fit = definition::effective_joint_fit(l.cut);
  KOLVO_TRY(double deck_w, definition::spec_table_require_number(scope, section, "deck_w"));
  l.face_h = rack::panel_h(l.face.units);
  const rack::Standard& standard = rack::standard(l.face.ten_inch);
  if (section.arg("opening") != nullptr) {
    KOLVO_TRY(std::string opening, section_text(scope, section, "opening"));
    l.notch = opening == "notch";
  }
  std::uint32_t count = back_count;
  if (!automatic) {
    KOLVO_TRY(double back_u, definition::spec_table_require_number(scope, section, "back_u"));
    KOLVO_TRY(count, definition::whole_count(back_u));
  }
  // Zero means no back, so it skips the unit check.
  if (count > 0) KOLVO_TRY_STATUS(check_rack_units(count));
  l.back_units = count;
  l.back_h = count > 0 ? rack::panel_h(count) : 0.0;
  KOLVO_TRY(l.deck_d, definition::spec_table_require_number(scope, section, "deck_d"));
  l.slack = slide_allowance(l.cut);
  l.slot_w = definition::mortise_width(l.cut, l.face.tool);
  l.drop = l.slack + 4;
  l.cut_web = l.face.cut_web;
  // The first bound leaves a web under the deck's slot once it reaches down by the drop: web 3,
  // drop 4 and slot_w 4 give 9, and 9 - 2 - 4 = 3. The notched bound puts the deck's underside one
  // thickness above the face's foot.
  l.deck_y = std::max(l.cut_web + l.drop + l.slot_w / 2, l.notch ? 1.5 * l.t : 0.0);
  // Without a back the sides slope down to a low rear edge, 3 + 2 + 9 + 10 = 24 with those
  // numbers, but no higher than the face.
  l.side_h = count > 0 ? l.back_h : std::min(l.face_h, l.cut_web + l.slot_w / 2 + l.deck_y + 10);
  l.prefix = cantilever_part_prefix(section);
  // A width of zero or less asks for the widest deck. That call reads face, t, cut_web and slack,
  // so they must be set by now.
  l.deck_w = deck_w > 0 ? deck_w : cantilever_max_deck_w(l);
  l.deck_x = (standard.panel_w - l.deck_w) * 0.5;
  l.outer_w = 2 * (l.slack + l.cut_web) + (2 * l.t + l.deck_w);
  return l;
}

Result<CantileverLayout> rack_cantilever_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  bool automatic = false;
  if (section.arg("auto_back") != nullptr) {
    KOLVO_TRY(automatic, spec_bool(scope, section, "auto_back"));
  }
  if (!automatic) return resolve_cantilever(scope, section, false, 0);
  KOLVO_TRY(CantileverLayout layout, resolve_cantilever(scope, section, true, 1));
  const std::uint32_t units = layout.face.units;
  // A face of 3 units tries backs of 1, 2 and 3. The last is returned without a test here;
  // cantilever_rear_room tells whether its hooks fit.
  for (std::uint32_t n = 2; n <= units; ++n) {
    KOLVO_TRY(bool room, cantilever_rear_room(layout));
    if (room) break;
    KOLVO_TRY(layout, resolve_cantilever(scope, section, true, n));
  }
  return layout;
}

Result<HookProfile> cantilever_hook_profile(const CantileverLayout& l) {
  // A negative slack counts as none, so the neck does not become thinner than the stock.
  const double play = std::max(l.slack, 0.0);
  return HookProfile::create(14, 4, play + l.t, l.t, play, l.cut.corner_radius, 0);
}

double cantilever_hook_reach(const CantileverLayout& l) { return l.slack + 4 + l.cut.corner_radius; }

Result<bool> cantilever_rear_room(const CantileverLayout& l) {
  KOLVO_TRY_STATUS(cantilever_hook_profile(l));
  const double r = cantilever_hook_reach(l);
  // The same ends as in cantilever_rear_hook_positions; change both together. With web 3, drop 4,
  // deck_y 9, slot_w 4, slack 0 and corner radius 1, start is 30. A back 44 high ends at 36 and
  // has room; one 36 high ends at 28 and has none. Equal ends still hold one hook.
  const double start = l.cut_web + (l.drop + (l.deck_y + l.slot_w / 2)) + 7 + r;
  const double end = std::min(l.side_h - 8, l.back_h - l.cut_web - (l.slack / 2 + 3));
  return start <= end;
}

Result<bool> cantilever_front_room(const CantileverLayout& l) {
  KOLVO_TRY_STATUS(cantilever_hook_profile(l));
  const double r = cantilever_hook_reach(l);
  const double start = r + 7 + l.cut_web;
  const double end = smaller_or(l.face_h - 8, l.face_h - (l.cut_web + l.drop + l.deck_y + l.slot_w / 2) -
                                                  (l.slack / 2 + 3));
  return start <= end;
}

Result<Rect> cantilever_face_opening(const CantileverLayout& l) {
  // deck_x - t / 2 is the left side's centre plane, and the opening keeps half a thickness, half
  // the slack and a web from it. With deck_x 41, t 4, slack 0 and web 3 that is 39 + 2 + 3 = 44.
  const double min_x = half_t_slack(l) + l.cut_web + (l.deck_x - l.t / 2);
  const double max_x = l.t / 2 + (l.deck_x + l.deck_w) - (half_t_slack(l) + l.cut_web);
  const double min_y = l.cut_web + (l.slot_w / 2 + l.deck_y + l.drop);
  const double max_y = l.face_h - l.cut_web;
  return checked_rect(min_x, min_y, max_x, max_y);
}

Result<Rect> cantilever_brand_strip(const CantileverLayout& l) {
  // Half the strip's width, at most 60. A deck 400 by 240 with web 3 gets a strip from x 140 to
  // 260 and y 213 to 237, at its rear.
  const double h = std::min(l.deck_w - 2 * l.cut_web, 120.0) / 2;
  const double top = l.deck_d - l.cut_web;
  return checked_rect(l.deck_w / 2 - h, top - std::min(l.deck_d * 0.25, 24.0), l.deck_w / 2 + h, top);
}

double cantilever_max_deck_w(const CantileverLayout& l) {
  const rack::Standard& standard = rack::standard(l.face.ten_inch);
  // Solves outer_w for the deck: at this width outer_w comes to face_right - ear_w - 2.
  return standard.face_right() - standard.ear_w() - 2 - 2 * l.t - 2 * (l.cut_web + l.slack);
}

std::string cantilever_part_prefix(const definition::SpecTable& section) { return literal_text(section, "prefix", ""); }

Result<ExprValue> rack_cantilever_value(const CantileverLayout& l, std::string_view member) {
  if (member == "deck_w") return ExprValue::num(l.deck_w);
  if (member == "deck_d") return ExprValue::num(l.deck_d);
  if (member == "max_deck_w") return ExprValue::num(cantilever_max_deck_w(l));
  if (member == "min_deck_w") return ExprValue::num(100);
  if (member == "back_units") return ExprValue::num(l.back_units);
  if (member == "has_back") return ExprValue::boolean(l.back_units != 0);
  if (member == "brand_w" || member == "brand_h") {
    KOLVO_TRY(Rect strip, cantilever_brand_strip(l));
    return ExprValue::num(member == "brand_w" ? strip.max_x - strip.min_x : strip.max_y - strip.min_y);
  }
  if (member == "face_opening_room") {
    // Plain arithmetic without a rect, so missing room comes out as a negative number.
    return ExprValue::num(l.face_h - l.cut_web - (l.cut_web + l.slot_w / 2 + l.deck_y + l.drop));
  }
  if (member == "back_opening_room") {
    return ExprValue::num(l.back_h - l.cut_web - (l.cut_web + l.slot_w / 2 + l.deck_y));
  }
  if (member == "box_w" || member == "box_left") {
    KOLVO_TRY(Rect opening, cantilever_face_opening(l));
    const double box_w = (opening.max_x - opening.min_x) - 3;
    // The box is 3 narrower than the opening and centred on the deck: an opening of 394 on a deck
    // of 400 gives 391, starting at 4.5.
    return ExprValue::num(member == "box_w" ? box_w : (l.deck_w - box_w) / 2);
  }
  if (member == "box_h") return ExprValue::num(l.face_h - 1.5 - (l.t / 2 + l.deck_y));
  if (member == "box_d") return ExprValue::num(l.deck_d + l.t - 1.5);
  if (member == "front_room") {
    KOLVO_TRY(bool room, cantilever_front_room(l));
    return ExprValue::boolean(room);
  }
  if (member == "rear_room") {
    KOLVO_TRY(bool room, cantilever_rear_room(l));
    return ExprValue::boolean(room);
  }
  return fail("a cantilever shelf gives no " + std::string(member));
}

}  // namespace kolvo::product
