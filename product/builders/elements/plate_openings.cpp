/*
 * Works out the shape of each opening in a plate and cuts it, keeping a copy among the part's
 * windows. `opening_shape` tries the capture form first, then the sharp nubbed one, and falls back
 * to the rounded ring polygon. The sharp form is walked side by side as a contour, with nubs and
 * reliefs added in travel order. Joints are found by their literal arguments in the definition,
 * while dimensions come from the scope, so the named values have to exist there.
 */
#include "product/builders/elements/plate_openings.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "mark/mark_readers.h"
#include "product/builders/elements/cap.h"
#include "product/builders/elements/ring_walk.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/expr/t_slide.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using definition::TomlValue;

namespace {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;
using part::PartGeometry;

// Compares the text as written; an expression that would evaluate to it does not match.
bool is_text(const TomlValue* value, std::string_view text) {
  return value != nullptr && value->is_string() && value->as_string() == text;
}

// The result points into the definition's joint list and is valid only as long as that list stays
// unchanged.
const NamedJoint* find_joint(const definition::Definition& definition, std::string_view kind, std::string_view key,
                             std::string_view part_name) {
  for (const NamedJoint& joint : definition.joints) {
    if (joint.second.name == kind && is_text(joint.second.arg(key), part_name)) return &joint;
  }
  return nullptr;
}

// A value of the nubs table: "nubs has no {key}" when it is absent (or nubs is
// no table).
Result<definition::ExprValue> nub_value(definition::EvalScope& scope, const TomlValue& nubs, std::string_view key) {
  const TomlValue* value = nubs.is_table() ? nubs.find(key) : nullptr;
  if (value == nullptr) return fail("nubs has no " + std::string(key));
  return definition::eval_toml_value(scope, *value);
}

Result<double> nub_number(definition::EvalScope& scope, const TomlValue& nubs, std::string_view key) {
  KOLVO_TRY(definition::ExprValue value, nub_value(scope, nubs, key));
  if (!value.is_num()) return fail(definition::expected_number(value));
  return value.as_num();
}

// The relief round a tab that stands into the opening's side: the tab's half
// width plus half a millimetre, how far its end lies inside the side line,
// and the half length of the side it takes.
struct Relief {
  double half_width = 0.0;  // e
  double inside = 0.0;      // M
  double gap = 0.0;         // G
  double half_run = 0.0;    // ℓ
};

Result<std::optional<Relief>> tab_relief(definition::EvalScope& scope, const definition::SpecTable& opening, double side, double nub_width) {
  const TomlValue* clear_of = opening.arg("clear_of");
  if (clear_of == nullptr || !clear_of->is_string()) return std::optional<Relief>();
  const std::string& other = clear_of->as_string();
  // Once `clear_of` names a part, a joint from it is required; only an absent or non-text
  // `clear_of` means no relief.
  const NamedJoint* joint = find_tab_mortise_from(scope.definition(), other);
  if (joint == nullptr) return fail("no tab_mortise from " + other);
  KOLVO_TRY(double flats, scope.number(other + ".flats"));
  KOLVO_TRY(double tab_length, definition::spec_table_require_number(scope, joint->second, "tab_length"));
  KOLVO_TRY(double apothem, scope.number("walls.apothem"));
  KOLVO_TRY(double offset, definition::spec_table_require_number(scope, opening, "offset"));
  KOLVO_TRY(double tab_width, definition::spec_table_require_number(scope, joint->second, "tab_width"));
  KOLVO_TRY(double gap, definition::spec_table_require_number(scope, opening, "clear_gap"));
  Relief relief;
  relief.half_width = tab_width / 2.0 + 0.5;
  // The side line lies at apothem + offset from the middle, the tab's end at flats + tab_length.
  // Positive means the tab stops short of the line, negative that it reaches into the plate.
  relief.inside = apothem + offset - (flats + tab_length);
  relief.gap = gap;
  // Circles of radius `gap` about the ends of the widened tab cross the side line this far from
  // its middle. Tab width 10, gap 5 and inside 3 give 5.5 + √(25 − 9) = 9.5.
  relief.half_run = relief.half_width + std::sqrt(gap * gap - relief.inside * relief.inside);
  // A NaN run (the tab's end out of reach) fails the first test: no relief.
  if (relief.half_run < side / 4.0 - nub_width / 2.0 - 0.5 && relief.inside < gap) return std::optional(relief);
  return std::optional<Relief>();
}

// The entry's id, "opening" unless it is a text.
std::string opening_id(const definition::TomlTable& entry) {
  const TomlValue* id = definition::table_entry(entry, "id");
  return id != nullptr && id->is_string() ? id->as_string() : "opening";
}

Result<Polygon> capture_shape(definition::EvalScope& scope, std::string_view part_name, const definition::TomlTable& entry,
                              const definition::SpecTable& capture, double flats) {
  const TomlValue* round_value = definition::table_entry(entry, "round");
  if (round_value == nullptr) return fail(std::string(part_name) + ": no round");
  KOLVO_TRY(definition::ExprValue round, definition::eval_toml_value(scope, *round_value));
  if (!round.is_num()) return fail(definition::expected_number(round));
  // `heads` here is the name of the slide joint; on the slide itself, `heads` is a table of sides
  // with a head of their own.
  const TomlValue* heads = capture.arg("heads");
  if (heads == nullptr || !heads->is_string()) return fail("capture has no heads");
  const definition::SpecTable* slide = definition::spec_table(scope.definition(), heads->as_string());
  if (slide == nullptr) return fail("no joint " + heads->as_string());
  KOLVO_TRY(definition::TSlideFoot standard, definition::t_slide_spec(scope, *slide));
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  const TomlValue* named = slide->arg("heads");
  std::vector<double> widths;
  // One width per wall side, in the order of `wall_sides`; sides without a head of their own get
  // the standard one.
  for (const std::string& side : sides) {
    if (named != nullptr && named->is_table() && named->find(side) != nullptr) {
      KOLVO_TRY(definition::TSlideFoot head, definition::t_slide_head(scope, *slide, side));
      widths.push_back(head.head_width);
    } else {
      widths.push_back(standard.head_width);
    }
  }
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double fit, scope.number("fit.slide"));
  KOLVO_TRY(double corner_radius, scope.number("corner_radius"));
  CaptureLugSpec spec;
  KOLVO_TRY(spec.nub_width, definition::spec_table_require_number(scope, capture, "nub_width"));
  KOLVO_TRY(spec.nub_height, definition::spec_table_require_number(scope, capture, "nub_height"));
  spec.flats = flats;
  spec.corner_radius = corner_radius;
  // Plate opening plus wall thickness plus half the slide fit: t = 2, flats = 40 and fit = 0.3
  // reach to 42.15.
  spec.reach = t + flats + fit * 0.5;
  spec.fit = fit;
  return capture_opening(scope, flats, round.as_num(), widths, spec);
}

Result<Polygon> opening_shape(definition::EvalScope& scope, std::string_view part_name, const definition::TomlTable& entry, bool face_up) {
  const std::string name = std::string(part_name) + "." + opening_id(entry);
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  // Read before the form is chosen, so flats and corner radius must exist for capture and sharp
  // openings too, although the sharp one does not use the radius.
  KOLVO_TRY(double flats, scope.number(name + ".flats"));
  KOLVO_TRY(double round, scope.number(name + ".corner_radius"));
  // A capture joint wins over "sharp" corners on the same entry, and applies to every opening of
  // the plate.
  if (std::optional<NamedJoint> capture = find_capture_joint(scope.definition(), part_name)) {
    return capture_shape(scope, part_name, entry, capture->second, flats);
  }
  if (is_text(definition::table_entry(entry, "corners"), "sharp")) {
    KOLVO_TRY(definition::SpecTable opening, definition::SpecTable::from_pairs("opening", entry));
    // Half a side's angle before −90 degrees: −120 for 6 sides, −135 for 4.
    const double rotation = -180.0 / ring.sides - 90.0;
    KOLVO_TRY(Polygon corners, regular_polygon(ring.sides, 0.0, 0.0, 2.0 * flats, rotation));
    return nubbed_opening(scope, corners.vertices(), opening);
  }
  return ring_polygon(ring.sides, flats, round, face_up);
}

}  // namespace

// Returns a copy, which stays valid on its own, where `find_tab_mortise_from` hands out a pointer
// into the definition.
std::optional<NamedJoint> find_capture_joint(const definition::Definition& definition, std::string_view part_name) {
  if (const NamedJoint* joint = find_joint(definition, "capture", "part", part_name)) return *joint;
  return std::nullopt;
}

const NamedJoint* find_tab_mortise_from(const definition::Definition& definition, std::string_view part_name) {
  return find_joint(definition, "tab_mortise", "from", part_name);
}

Result<Polygon> nubbed_opening(definition::EvalScope& scope, std::span<const Point> corners, const definition::SpecTable& opening) {
  if (corners.size() < 2) return fail("a plan has corners");
  const TomlValue* nubs = opening.arg("nubs");
  if (nubs == nullptr) return fail("no nubs");
  KOLVO_TRY(definition::ExprValue at, nub_value(scope, *nubs, "at"));
  KOLVO_TRY(std::vector<double> shares, mark::number_list(std::move(at)));
  if (shares.size() != 2) return fail("nubs.at takes two shares of a side");
  KOLVO_TRY(double width, nub_number(scope, *nubs, "width"));
  KOLVO_TRY(double height, nub_number(scope, *nubs, "height"));
  const Point first = corners[0];
  const double side = std::hypot(corners[1].x - first.x, corners[1].y - first.y);
  // Worked out once from the first side and repeated on all of them, so the corners are expected
  // to form equal sides.
  KOLVO_TRY(std::optional<Relief> relief, tab_relief(scope, opening, side, width));

  ContourBuilder contour(first);
  const std::size_t count = corners.size();
  // Side j runs from corner j − 1 to corner j; the remainder brings the last one back to corner 0.
  for (std::size_t j = 1; j <= count; ++j) {
    const Point from = corners[j - 1];
    const Point to = corners[j % count];
    const Point d = to - from;
    const double length = std::hypot(d.x, d.y);
    // Unit direction of travel. Neighbouring corners must differ, or there is no length to divide
    // by.
    const Point u = d * (1.0 / length);
    // Outward is to the right of travel, away from the opening into the plate.
    const RingSideFrame frame{{u.y, -u.x}, u, 0.0, from};
    // Nub, relief, nub, corner: the contour is drawn in travel order, so the first share has to
    // lie before the middle of the side and the second after it. A share of 0.25 on a side of 80
    // puts the nub at 20.
    contour = append_bump(std::move(contour), frame, 0.0, shares[0] * length, width, height, false);
    if (relief) {
      const double middle = length / 2.0;
      const double e = relief->half_width;
      const double inside = relief->inside;
      auto edge = [&](double h, double s, EdgeArc kind) {
        contour = ContourBuilder::edge_to(std::move(contour), frame.at(h, s), kind);
      };
      // With the numbers 5.5, 3, 5 and 9.5 on a side of 80, the relief leaves the line at 30.5,
      // curves out to depth 2 at 34.5, runs straight to 45.5 and curves back to the line at 49.5.
      // Both arcs are centred on the tab's end, 3 inside the line.
      edge(0.0, middle - relief->half_run, EdgeArc::straight());
      edge(relief->gap - inside, middle - e, EdgeArc::arc(frame.at(-inside, middle - e), false));
      edge(relief->gap - inside, middle + e, EdgeArc::straight());
      edge(0.0, middle + relief->half_run, EdgeArc::arc(frame.at(-inside, middle + e), false));
    }
    contour = append_bump(std::move(contour), frame, 0.0, shares[1] * length, width, height, false);
    // The last side is left to `close`, which returns to the first corner; an edge drawn here
    // would put that corner in twice.
    if (j < count) contour = ContourBuilder::edge_to(std::move(contour), to, EdgeArc::straight());
  }
  return ContourBuilder::close(std::move(contour));
}

Result<PartGeometry> add_plate_openings(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                        bool face_up) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  // A part the definition does not know comes back unchanged, not as an error.
  if (def == nullptr) return part;
  for (const definition::TomlTable& entry : def->openings) {
    KOLVO_TRY(Polygon opening, opening_shape(scope, part_name, entry, face_up));
    // The cut takes a copy of the opening and has to come first, since the next line moves the
    // polygon into the windows.
    part = part::add_polygons(std::move(part), {opening}, "", 0, 0);
    part.windows.push_back(std::move(opening));
  }
  return part;
}

}  // namespace kolvo::product
