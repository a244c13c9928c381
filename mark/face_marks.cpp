/*
 * Reads one mark table, evaluates its arguments in the definition's scope and adds the resulting
 * geometry to the part. build_face_mark picks a builder by the table's name; each builder takes
 * the part by value and returns it with its additions, or an error in its place. Rings and grids
 * work out their item count before making anything. The scales are drawn as art records and added
 * under "ticks", apart from an unflipped linear scale, which place_linear_scale handles whole.
 * Decorations only settle their face box and keep-outs here and leave the drawing to
 * decorate_face.
 */
#include "mark/face_marks.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "base/given_number.h"
#include "base/numeric.h"
#include "mark_base/art_transform.h"
#include "mark/engraved_scale.h"
#include "mark/face_decoration.h"
#include "mark/lettering_marks.h"
#include "mark/mark_readers.h"
#include "mark/part_art.h"
#include "mark/ray_scale.h"
#include "definition/expr/definition_values.h"

namespace kolvo::mark {
namespace {

using geometry::Point;
using mark_base::Affine;
using mark_base::ArtRecord;
using mark_base::Settings;
using mark_base::transform_path_set;
using definition::EvalScope;
using definition::ExprValue;
using part::PartGeometry;
using definition::SpecTable;
using definition::TomlValue;

// In mm. Keeps a line that rounding puts just past the far edge: 3 * 0.1 comes out slightly above
// 0.3 in doubles.
constexpr double kGridSlack = 1e-6;

Point point_of(const std::array<double, 2>& xy) { return {xy[0], xy[1]}; }

// Two numbers under `key` of a ring, with the ring's own messages.
Result<Point> ring_point(EvalScope& scope, const SpecTable& mark, const char* key) {
  const TomlValue* value = mark.arg(key);
  if (value == nullptr) return fail("a " + mark.name + " has no " + key);
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, *value));
  KOLVO_TRY(std::vector<double> xy, number_list(std::move(evaluated)));
  if (xy.size() != 2) return fail("a " + mark.name + "'s " + key + " is two numbers");
  return Point{xy[0], xy[1]};
}

// Rounds the count to the nearest whole number, halves upward, so 2.5 gives 3. A negative count
// becomes 0, and a row that is not a table is reported as having no count.
Result<std::int32_t> row_count(EvalScope& scope, const TomlValue& row) {
  const TomlValue* value = row.is_table() ? row.find("count") : nullptr;
  if (value == nullptr) return fail("a mark's row has a count");
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, *value));
  if (!evaluated.is_num()) return fail("expected a number, got " + evaluated.to_text());
  // The saturating cast keeps a huge count within the int32 range, where a plain cast would be
  // undefined; the caller's limit then rejects it.
  const std::int32_t count = saturating_cast<std::int32_t>(std::floor(evaluated.as_num() + 0.5));
  return count > 0 ? count : 0;
}

// The offset in x and y from one copy in the row to the next.
Result<Point> row_step(EvalScope& scope, const TomlValue& row) {
  const TomlValue* value = row.is_table() ? row.find("step") : nullptr;
  if (value == nullptr) return fail("a mark's row has a step");
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, *value));
  KOLVO_TRY(std::vector<double> xy, number_list(std::move(evaluated)));
  if (xy.size() != 2) return fail("a mark's row steps by two numbers");
  return Point{xy[0], xy[1]};
}

Unexpected<Error> too_many(const char* what, const char* items) {
  return fail(std::string(what) + " would need more than " + std::to_string(kMaxFaceMarkItems) + " " + items);
}

// Draws one circle of diameter d at `at`, repeated by each row in turn. Rows of 2 and 3 give 6
// circles, no rows give one, and a row with count 0 gives none.
Result<PartGeometry> build_ring(EvalScope& scope, PartGeometry part, const SpecTable& mark) {
  KOLVO_TRY(Point at, ring_point(scope, mark, "at"));
  KOLVO_TRY(double d, definition::spec_table_require_number(scope, mark, "d"));
  struct Row {
    std::int32_t count;
    Point step;
  };
  std::vector<Row> rows;
  std::int64_t total = 1;
  if (const TomlValue* value = mark.arg("rows")) {
    if (!value->is_array()) return fail("a " + mark.name + "'s rows are a list");
    for (const TomlValue& item : value->as_array()) {
      KOLVO_TRY(std::int32_t count, row_count(scope, item));
      KOLVO_TRY(Point step, row_step(scope, item));
      // Counted before anything is made: rows multiply.
      if (total > 0 && count > kMaxFaceMarkItems / total) return too_many("a ring's rows", "circles");
      total *= count;
      rows.push_back(Row{count, step});
    }
  }
  // Starts from one zero offset, and each row replaces the list with count shifted copies of it.
  // Rows of 2 by (10, 0) and 3 by (0, 5) give (0,0), (10,0), (0,5), (10,5), (0,10), (10,10).
  std::vector<Point> offsets{{0.0, 0.0}};
  for (const Row& row : rows) {
    std::vector<Point> next;
    next.reserve(offsets.size() * static_cast<std::size_t>(row.count));
    for (std::int32_t i = 0; i < row.count; ++i) {
      for (Point o : offsets) next.push_back({o.x + i * row.step.x, o.y + i * row.step.y});
    }
    offsets = std::move(next);
  }
  std::vector<geometry::Polygon> circles;
  circles.reserve(offsets.size());
  for (Point o : offsets) {
    // The table gives a diameter and the circle takes a radius. One circle that cannot be made
    // fails the whole ring.
    auto circle = geometry::Polygon::circle(at.x + o.x, at.y + o.y, d / 2);
    if (!circle) return fail(circle.error().text());
    circles.push_back(std::move(*circle));
  }
  return append_polygons(std::move(part), std::move(circles));
}

Result<PartGeometry> build_ray_scale(EvalScope& scope, PartGeometry part, const SpecTable& mark) {
  KOLVO_TRY(auto centre, require_point(scope, mark, "centre"));
  KOLVO_TRY(auto from, require_point(scope, mark, "from"));
  KOLVO_TRY(auto to, require_point(scope, mark, "to"));
  KOLVO_TRY(double label_height, definition::spec_table_require_number(scope, mark, "label_height"));
  KOLVO_TRY(ArtRecord art, draw_ray_scale(label_height, point_of(centre), point_of(from), point_of(to)));
  // The ticks go in first, then the same from and to points are handed on to mark the scale's
  // edges.
  KOLVO_TRY(part, add_part_art(art, std::move(part), "ticks", ""));
  return mark_scale_edges(std::move(part), point_of(from), point_of(to));
}

// How many of x0, x0 + pitch, ... stay within x1 (with the grid's slack); a
// NaN span counts none.
double grid_count(double x0, double x1, double pitch) {
  const double n = std::floor((x1 + kGridSlack - x0) / pitch) + 1;
  return n > 0 ? n : 0;
}

Result<PartGeometry> build_grid_lines(EvalScope& scope, PartGeometry part, const SpecTable& mark) {
  KOLVO_TRY(auto region, optional_box_spans(scope, mark, "region"));
  if (!region) return fail("grid_lines has no region");
  KOLVO_TRY(double pitch, definition::spec_table_require_number(scope, mark, "pitch"));
  // A pitch of 0 or less would never reach the far side.
  if (!(pitch > 0)) return fail("grid_lines pitch must be above 0, got " + format_given(pitch));
  KOLVO_TRY(double min_span, definition::spec_table_require_number(scope, mark, "min_span"));
  KOLVO_TRY(auto keep_out, optional_box_spans(scope, mark, "keep_out"));
  // Spans come as x0, x1, y0, y1, not in the corner order of a Rect.
  const auto [x0, x1, y0, y1] = *region;
  // A region too small in either direction is left without a grid, which is not an error. The
  // keep-out is read before this, so a broken one still fails the mark.
  if (min_span > x1 - x0 || min_span > y1 - y0) return part;
  const double columns = grid_count(x0, x1, pitch);
  const double rows = grid_count(y0, y1, pitch);
  // Columns and rows share one limit. This must come before the loops, whose casts to int64 rely
  // on the counts being small.
  if (columns + rows > static_cast<double>(kMaxFaceMarkItems)) return too_many("grid_lines", "lines");
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(columns); ++i) {
    // Each position is computed from the index, so rounding errors do not add up across the grid.
    const double x = x0 + static_cast<double>(i) * pitch;
    // Tests the position itself as well, since the division in grid_count and this multiplication
    // can round differently.
    if (!(x <= x1 + kGridSlack)) break;
    part = add_grid_line(std::move(part), x, y0, x, y1, keep_out, true);
  }
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(rows); ++i) {
    const double y = y0 + static_cast<double>(i) * pitch;
    if (!(y <= y1 + kGridSlack)) break;
    part = add_grid_line(std::move(part), x0, y, x1, y, keep_out, false);
  }
  return part;
}

// Draws a ruler as long as the distance between from and to. Unflipped, place_linear_scale sets it
// between those points on the side the table asks for; flipped, it is built here and `side` is not
// read.
Result<PartGeometry> build_linear_scale(EvalScope& scope, PartGeometry part, const SpecTable& mark) {
  KOLVO_TRY(auto from, require_point(scope, mark, "from"));
  KOLVO_TRY(auto to, require_point(scope, mark, "to"));
  LinearScale scale;
  scale.length = std::hypot(to[0] - from[0], to[1] - from[1]);
  KOLVO_TRY(scale.label_height, definition::spec_table_require_number(scope, mark, "label_height"));
  const TomlValue* unit = mark.arg("unit");
  // Only the literal text "in" selects inches. A missing unit, another word or a value that is not
  // text leaves the flag false.
  scale.inches = unit != nullptr && unit->is_string() && unit->as_string() == "in";
  KOLVO_TRY(scale.zero_at_right, spec_table_flag(scope, mark, "zero_at_right"));
  KOLVO_TRY(scale.without_zero, spec_table_flag(scope, mark, "without_zero"));
  KOLVO_TRY(scale.with_unit, spec_table_flag(scope, mark, "with_unit"));
  KOLVO_TRY(scale.labels_at_edge, spec_table_flag(scope, mark, "labels_at_edge"));
  KOLVO_TRY(bool flip, spec_table_flag(scope, mark, "flip"));
  if (!flip) {
    return place_linear_scale(scale, std::move(part), point_of(from), point_of(to), scale_side_is_right(mark));
  }
  // Turned over to read from the other face: drawn with its ticks down from a
  // band above y = 0, then mirrored onto y = 0.
  double band = 4.0;
  // The band makes room for the labels: a label height of 3 gives 8 mm, or 8.5 with labels at the
  // edge. Without labels it stays at 4.
  if (scale.label_height > 0) band = scale.label_height + (scale.labels_at_edge ? 5.5 : 5.0);
  scale.ticks_up = false;
  // Only the x of from is passed on, together with the length held in the scale; the y of from and
  // to does not move the flipped drawing.
  KOLVO_TRY(ArtRecord art, linear_scale_paths(scale, from[0], band));
  // Maps (x, y) to (x, band - y). With a band of 8, a point at y = 8 lands on 0 and one at y = 3
  // lands on 5. The same band must be used for drawing and mirroring, or the scale leaves y = 0.
  KOLVO_TRY(ArtRecord mirrored, transform_path_set(art, Affine{1, 0, 0, -1, 0, band}));
  KOLVO_TRY(part, add_part_art(mirrored, std::move(part), "ticks", ""));
  return mark_scale_edges(std::move(part), point_of(from), point_of(to));
}

// Draws a half-circle scale from 0 to 180 degrees with inward ticks; the table sets only the
// radius, tick lengths, label height and end labels. The art is added without a shift, so its
// centre is the face's origin.
Result<PartGeometry> build_angular_scale(EvalScope& scope, PartGeometry part, const SpecTable& mark) {
  AngularScale scale;
  KOLVO_TRY(scale.radius, definition::spec_table_require_number(scope, mark, "radius"));
  const TomlValue* ticks = mark.arg("tick_lengths");
  if (ticks == nullptr) return fail("angular_scale has no tick_lengths");
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, *ticks));
  KOLVO_TRY(std::vector<double> lengths, number_list(std::move(evaluated)));
  if (lengths.size() != 3) return fail("tick_lengths are three lengths");
  // The list runs from long to short, and its order is not checked.
  scale.long_tick = lengths[0];
  scale.mid_tick = lengths[1];
  scale.short_tick = lengths[2];
  KOLVO_TRY(scale.label_height, definition::spec_table_require_number(scope, mark, "label_height"));
  KOLVO_TRY(bool without_end_labels, spec_table_flag(scope, mark, "without_end_labels"));
  scale.start = 0;
  scale.end = 180;
  scale.inward = true;
  scale.end_labels = !without_end_labels;
  KOLVO_TRY(ArtRecord art, angular_scale_paths(scale));
  // The centre the degrees are read about, marked up from the baseline as
  // long as a ten-degree tick.
  if (scale.long_tick > 0) {
    art.paths.push_back(part::path_from_points({geometry::Point{0, 0}, geometry::Point{0, scale.long_tick}}));
    // Paths and tokens are parallel lists, so the added path needs its own token.
    art.path_tokens.push_back(-1);
  }
  return add_part_art(art, std::move(part), "ticks", "");
}

// Works out the face box, either the outline's bounds or four evaluated numbers, and passes it to
// decorate_face. The prefix must be literal text, as it is not evaluated.
Result<PartGeometry> build_decoration(EvalScope& scope, PartGeometry part, const SpecTable& mark,
                                      const Settings& settings) {
  const TomlValue* prefix = mark.arg("prefix");
  if (prefix == nullptr || !prefix->is_string()) return fail("decoration has no prefix");
  const TomlValue* field = mark.arg("field");
  if (field == nullptr) return fail("decoration has no field");
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (field->is_string() && field->as_string() == "outline") {
    const geometry::Rect& bounds = part.outline.bounds();
    x0 = bounds.min_x;
    y0 = bounds.min_y;
    x1 = bounds.max_x;
    y1 = bounds.max_y;
  } else {
    KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, *field));
    KOLVO_TRY(std::vector<double> box, number_list(std::move(evaluated)));
    if (box.size() != 4) return fail("a field is x0, y0, x1, y1");
    x0 = box[0];
    y0 = box[1];
    x1 = box[2];
    y1 = box[3];
  }
  // An empty or reversed field leaves the part as it is. Testing here keeps such a box from
  // reaching Rect::create.
  if (x1 <= x0 || y0 >= y1) return part;
  std::vector<geometry::Rect> keep_outs;
  // Only the presence of keep_cuts counts, as its value is not read. It keeps out each hole's
  // whole bounding box, on top of the border that decorate_face leaves around the hole's true
  // shape. For a round 10 mm hole that also frees the corners of a 10 x 10 box.
  if (mark.arg("keep_cuts") != nullptr) keep_outs = polygon_bounds_list(part.holes);
  auto face = geometry::Rect::create(x0, y0, x1, y1);
  if (!face) return fail(face.error().text());
  // With "none" as the default, nothing is drawn unless the settings hold a DECOR key under this
  // prefix.
  return decorate_face(std::move(part), *face, keep_outs, settings, prefix->as_string(), "none");
}

}  // namespace

bool scale_side_is_right(const SpecTable& mark) {
  const TomlValue* side = mark.arg("side");
  return !(side != nullptr && side->is_string() && side->as_string() == "left");
}

PartGeometry add_grid_line(PartGeometry part, double x0, double y0, double x1, double y1,
                           const std::optional<std::array<double, 4>>& keep_out, bool vertical) {
  // Captures the part by reference and replaces it on each call, so two pieces of one line both
  // end up in it.
  auto line = [&](Point a, Point b) {
    part = add_named_path(std::move(part), part::path_from_points({a, b}), "grid", -1);
  };
  if (!keep_out) {
    line({x0, y0}, {x1, y1});
    return part;
  }
  // The keep-out uses the order x0, x1, y0, y1, like the grid's region, while the line's own
  // arguments are two corner points.
  const auto [kx0, kx1, ky0, ky1] = *keep_out;
  if (vertical) {
    // A vertical line has one x, so testing x0 is enough. The comparisons include equality, which
    // is why a line on the keep-out's edge stays whole.
    if (x0 <= kx0 || x0 >= kx1) {
      line({x0, y0}, {x1, y1});
      return part;
    }
    // A line at x = 5 from y 0 to 20, with a keep-out of x 3 to 8 and y 6 to 12, becomes 0 to 6
    // and 12 to 20. A line wholly within the keep-out draws nothing.
    if (y0 < ky0) line({x0, y0}, {x0, ky0});
    if (y1 > ky1) line({x0, ky1}, {x0, y1});
    return part;
  }
  // The same cut with the axes swapped: y0 decides whether the line crosses, and the pieces lie
  // left and right.
  if (y0 <= ky0 || y0 >= ky1) {
    line({x0, y0}, {x1, y1});
    return part;
  }
  if (x0 < kx0) line({x0, y0}, {kx0, y0});
  if (x1 > kx1) line({kx1, y0}, {x1, y0});
  return part;
}

// Gives one bounding box per polygon, in the same order; an empty list gives an empty list.
std::vector<geometry::Rect> polygon_bounds_list(const std::vector<geometry::Polygon>& polygons) {
  std::vector<geometry::Rect> bounds;
  bounds.reserve(polygons.size());
  for (const geometry::Polygon& polygon : polygons) bounds.push_back(polygon.bounds());
  return bounds;
}

Result<PartGeometry> build_face_mark(EvalScope& scope, PartGeometry part, const SpecTable& mark,
                                     const Settings& settings) {
  const std::string& kind = mark.name;
  if (kind == "ring") return build_ring(scope, std::move(part), mark);
  if (kind == "grid_lines") return build_grid_lines(scope, std::move(part), mark);
  if (kind == "ray_scale") return build_ray_scale(scope, std::move(part), mark);
  if (kind == "linear_scale") return build_linear_scale(scope, std::move(part), mark);
  if (kind == "angular_scale") return build_angular_scale(scope, std::move(part), mark);
  if (kind == "text_line" || kind == "ruled_lines" || kind == "safety_sign" || kind == "warning_sign" ||
      kind == "place_logo" || kind == "logo_brand" || kind == "award_face") {
    return add_lettering_mark(scope, std::move(part), mark, settings);
  }
  // A misspelt kind also ends up here, so it is usually reported as a decoration without a prefix.
  return build_decoration(scope, std::move(part), mark, settings);
}

}  // namespace kolvo::mark
