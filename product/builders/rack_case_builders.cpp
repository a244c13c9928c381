/*
 * Builds the pieces of two cases, a cantilever shelf and a mini rack, along the same path: the
 * layout is read from the scope, a literal role selects the piece, and the maker's mark goes on
 * last. The cantilever's face and the mini rack's side are worked out here, while other roles go
 * to their own functions. Pieces that meet depend on the same layout values and row rules, so a
 * slot row changed here has to change with the tabs that enter it.
 */
#include "product/builders/rack_case_builders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "mark/mark_readers.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/rack_cantilever.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_fastener_slots.h"
#include "product/builders/kinds/rack_mini.h"
#include "product/builders/readers/spec_readers.h"
#include "part/contour_builder.h"
#include "part/part_edits.h"
#include "part/polygon_moves.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;
using part::add_polygons;
using part::cutter_radius;
using part::translated_polygon;

// Turns a geometry error into this module's error type, so polygon results can go through
// KOLVO_TRY.
Result<Polygon> checked(geometry::GeometryResult<Polygon> polygon) {
  if (!polygon) return fail(polygon.error().to_error());
  return std::move(polygon).value();
}

// The outline of a notched face: open from the top edge down to the deck's
// underside between the deck rectangle's sides, the notch's floor fingered
// into the deck's front. The floor grows the odd fingers: an end finger would
// run back up the notch's wall; the deck's front takes the even ones.
Result<Polygon> notched_face_outline(const CantileverLayout& l, double panel_w) {
  KOLVO_TRY(Rect deck, cantilever_face_opening(l));
  // deck_y is the deck's mid-thickness, so half of t below it is the underside: deck_y 20 and t 3
  // give 18.5.
  const double floor = l.deck_y - l.t / 2;
  KOLVO_TRY(Polygon outline, checked(Polygon::create({{0, 0},
                                                      {panel_w, 0},
                                                      {panel_w, l.face_h},
                                                      {deck.max_x, l.face_h},
                                                      {deck.max_x, floor},
                                                      {deck.min_x, floor},
                                                      {deck.min_x, l.face_h},
                                                      {0, l.face_h}})));
  KOLVO_TRY(std::int32_t fingers, opening_finger_count(l));
  // Edge 4 runs from corner 4 to corner 5 of the list above, the notch's floor. A corner added or
  // moved ahead of it would send the fingers to another edge. The last argument falls short of the
  // material thickness by the tab recess: 3 − 0.1 = 2.9.
  return cut_finger_joint(outline, 4, false, l.cut, fingers, l.cut.material_thickness - l.cut.tab_recess);
}

}  // namespace

// `opening` has three outcomes: "notch" shapes the outline itself and leaves out the tab seats,
// "yes" keeps the seats and cuts an opening at the end, and any other text gives a closed face
// with seats.
Result<PartGeometry> cantilever_face(const CantileverLayout& l, std::string name, std::string_view opening) {
  const double panel_w = rack::standard(l.face.ten_inch).panel_w;
  const bool notch = opening == "notch";
  KOLVO_TRY(Polygon outline, notch ? notched_face_outline(l, panel_w) : checked(Polygon::rect(0, 0, panel_w, l.face_h)));
  KOLVO_TRY(PartGeometry face,
            add_fastener_slots(l.face.units, l.face.ten_inch, std::move(name), l.t, std::move(outline)));
  if (!notch) {
    // The deck's front tabs drop into these seats as the sides' hooks engage.
    KOLVO_TRY(PositionRow seats, front_tab_positions(l.deck_w));
    KOLVO_TRY(face, cut_slots_along_edge(std::move(face), seats,
                                         Segment{Point{l.deck_x, l.deck_y}, Point{l.deck_x + l.deck_w, l.deck_y}},
                                         l.joint_fit, l.slot_w, l.drop));
  }
  KOLVO_TRY(std::vector<double> hooks, cantilever_hook_positions(l));
  // The middles of the two sides, half a thickness beyond each end of the deck: deck_x 20, deck_w
  // 200 and t 3 give 18.5 and 221.5. The line for the hooks is given from the top edge downward.
  for (double x : {l.deck_x - l.t / 2, l.deck_x + l.deck_w + l.t / 2}) {
    KOLVO_TRY(face, cut_hook_slots(l, std::move(face), Segment{Point{x, l.face_h}, Point{x, 0}}, hooks));
  }
  // A notch is already open in the outline, so it returns here as the closed face does.
  if (opening != "yes") return face;
  KOLVO_TRY(Rect deck, cantilever_face_opening(l));
  return cut_opening(l.face.tool, std::move(face), deck);
}

namespace {

Result<PartGeometry> cantilever_piece(definition::EvalScope& scope, const definition::SpecTable& section, const CantileverLayout& layout,
                                      std::string name, const mark_base::Settings& settings) {
  std::string opening = "no";
  // Read before the role is known, so an `opening` that cannot be evaluated fails the back, side
  // and deck too, although just the face uses it.
  if (section.arg("opening") != nullptr) {
    KOLVO_TRY(opening, section_text(scope, section, "opening"));
  }
  const std::string role = literal_text(section, "role", "");
  if (role == "face") return cantilever_face(layout, std::move(name), opening);
  if (role == "back") {
    KOLVO_TRY(bool back_opening, mark::spec_table_flag(scope, section, "back_opening"));
    return cantilever_back(layout, std::move(name), back_opening);
  }
  if (role == "side") return cantilever_side(layout, std::move(name));
  if (role == "deck") return cantilever_deck(scope, layout, section, std::move(name), cutter_radius(settings));
  return fail("no shelf role " + role);
}

// The faceplate is the one role that is not given the part's name.
Result<PartGeometry> mini_rack_piece(const RackMiniLayout& layout, const std::string& role, std::string name) {
  if (role == "top_bottom") return rack_mini_ring_board(layout, std::move(name), rack_mini_ring_width(layout), true);
  if (role == "side") return mini_rack_side(layout, std::move(name));
  if (role == "rail") return rack_mini_rail(layout, std::move(name));
  if (role == "face") return rack_mini_faceplate(layout);
  return fail("no mini rack role " + role);
}

}  // namespace

Result<PartGeometry> build_rack_cantilever(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, rack_cantilever_section(scope.definition(), part));
  KOLVO_TRY(CantileverLayout layout, rack_cantilever_layout(scope, section));
  KOLVO_TRY(PartGeometry piece, cantilever_piece(scope, section, layout, std::string(part), settings));
  return add_maker_marks(std::move(piece), scope, part, settings);
}

// Starts from a plain ring board, cuts the slot rows for the rails and then, if asked, a handle
// hole. In this piece x runs along the height and y along the depth. The rows come first because
// the hole may have to shrink to stay clear of them.
Result<PartGeometry> mini_rack_side(const RackMiniLayout& l, std::string name) {
  const double inside = rack_mini_inside_height(l);
  KOLVO_TRY(PartGeometry side, rack_mini_ring_board(l, std::move(name), rack_mini_ring_height(l), false));
  // The rails' tab row: the same rule and span as the rail's own edge.
  const double end_room = l.cut_web;
  // A negative fit counts as 0 here, so it does not bring the row nearer the ends.
  KOLVO_TRY(PositionRow row, tab_row_positions(inside, end_room + std::max(l.fit, 0.0), 45));
  // Centre lines of the rows, each one web in from its edge: cut_web 5 and slot_w 3.2 put the
  // front row at 6.6 and, at depth 200, the rear row at 193.4.
  std::vector<double> rows{end_room + l.slot_w / 2};
  if (l.rear_rails) rows.push_back(l.depth - end_room - l.slot_w / 2);
  for (double y : rows) {
    KOLVO_TRY(side, cut_slots_along_line(std::move(side), row, Segment{Point{l.t, y}, Point{l.t + inside, y}}, l.fit,
                                         l.slot_w));
  }
  if (!l.handles) return side;
  // fmax passes over a depth that is not a number, as the handle_w readout does.
  double length = std::fmin(std::fmax(0.44 * l.depth, 100.0), 140.0);
  // With the length held between 100 and 140, depth 200 gives 100 by 30, and depth 400 gives 140
  // by 40, since 0.3 · 140 = 42 is over the limit.
  double width = std::fmin(0.3 * length, 40.0);
  const double side_length = rack_mini_ring_height(l);
  // Where a slot of the rails' rows stands across the hole (thick stock makes
  // the rows deep), the hole keeps 0.5 mm of the side from the row (the
  // least depth leaves 0.7 mm in 6 mm stock).
  const double least_end = l.cut_web + l.slot_w + 0.5;
  // Tests for overlap along the height, with each slot widened by 0.5 mm on both sides. For a hole
  // from 85 to 115 and a slot 20 wide with fit 0.2, the half is 10.6: a centre at 75 reaches 85.6
  // and crosses, one at 74 reaches 84.6 and does not.
  const bool crosses_a_slot = std::any_of(row.positions.begin(), row.positions.end(), [&](double at) {
    const double x = l.t + at;
    const double half = (row.width + l.fit) / 2 + 0.5;
    return x + half > side_length / 2 - width / 2 && x - half < side_length / 2 + width / 2;
  });
  // Shortened just when the hole also reaches into a row's depth. With least_end 8.7 and depth
  // 110, a length of 100 starts at 5, so it becomes 110 − 17.4 = 92.6 and the width 27.78. Both
  // ends give way equally, even without rear rails, which keeps the hole centred.
  if (crosses_a_slot && l.depth / 2 - length / 2 < least_end) {
    length = l.depth - 2 * least_end;
    width = std::fmin(0.3 * length, 40.0);
  }
  KOLVO_TRY(Polygon handle, mark::obround_any_orientation(width, length));
  // Uses the final length and width, so the hole's middle lands on the side's middle after
  // shortening too.
  KOLVO_TRY(handle, translated_polygon(handle, side_length / 2 - width / 2, l.depth / 2 - length / 2));
  // The window is a copy taken after the shift and before the next line moves the handle away, so
  // it matches the hole that is cut.
  side.windows.push_back(handle.clone());
  return add_polygons(std::move(side), {std::move(handle)}, "", 0, 0);
}

Result<PartGeometry> build_rack_mini(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(RackMiniLayout layout, rack_mini_layout(scope, part));
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "rack_mini",
                                                 std::string(part) + " is not part of a mini rack"));
  // A missing role is read as an empty text and ends in the "no mini rack role" failure.
  KOLVO_TRY(PartGeometry piece, mini_rack_piece(layout, literal_text(section, "role", ""), std::string(part)));
  return add_maker_marks(std::move(piece), scope, part, settings);
}

}  // namespace kolvo::product
