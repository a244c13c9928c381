/*
 * Builds rulers and protractors as stroke paths and lays a ruler along a segment of a part. Ticks
 * come first, after a check of their number that precedes any reservation; then the numbers, each
 * laid out at x = 0, measured and shifted into place. The unit comes last because its room is
 * measured from the drawn boxes of 1 and 2. For a part, the scale is drawn at the origin, turned
 * and moved onto the segment, added to the engraving, and the outline edges under it are marked.
 */
#include "mark/engraved_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "base/numeric.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark/part_art.h"
#include "definition/expr/line_text.h"

namespace kolvo::mark {
namespace {

using geometry::midpoint;
using geometry::Point;
using mark_base::Affine;
using mark_base::ArtRecord;
using mark_base::append_path_set;
using mark_base::line_font;
using mark_base::transform_path_set;

constexpr double kInchTickPitch = 1.5875;  // a sixteenth of an inch
constexpr double kInch = 25.4;
constexpr double kDegree = 0.017453292519943295;
constexpr double kEdgeTolerance = 1e-4;

// Starts inside out, so the first vertex sets both sides through min and max, and a box that met
// no vertex reads as empty. Test empty() before using the sides, which are infinite until then.
struct Box {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  double ylo = std::numeric_limits<double>::infinity();
  double yhi = -std::numeric_limits<double>::infinity();
  bool empty() const { return lo > hi; }
};

Box art_box(const ArtRecord& art) {
  Box box;
  for (const geometry::Path& path : art.paths) {
    for (Point p : path.vertices) {
      box.lo = std::min(box.lo, p.x);
      box.hi = std::max(box.hi, p.x);
      box.ylo = std::min(box.ylo, p.y);
      box.yhi = std::max(box.yhi, p.y);
    }
  }
  return box;
}

// The label text at `height`, laid out from x = 0 with its cap line at `top`.
ArtRecord label_strokes(std::string_view text, double height, double top) {
  return definition::LineText(text, height, line_font()).stroke_paths(0.0, top, 1.0);
}

// floor(length / pitch + 1e-9) counted in 64 bits, not below 0 (NaN gives 0).
std::int64_t whole_steps(double length, double pitch) {
  // The 1e-9 saves the last step when the division falls just short: an inch in sixteenths is 25.4
  // / 1.5875 = 16, and a quotient of 15.9999999999 would otherwise lose tick 16.
  return std::max<std::int64_t>(0, saturating_cast<std::int64_t>(length / pitch + 1e-9));
}

// `steps` + 1 ticks, refused past the cap (steps may be the saturated maximum).
Result<void> check_tick_count(std::int64_t steps, const std::string& what) {
  // Compares steps, not steps + 1, which would overflow at the saturated maximum: 99,999 steps
  // make 100,000 ticks and pass, 100,000 steps are refused.
  if (steps < kMaxScaleTicks) return {};
  return fail(what + " would need more than " + std::to_string(kMaxScaleTicks) + " ticks");
}

// Each path gets its token in the same call, which keeps the two lists equal in length and matched
// by index.
void add_stroke(ArtRecord& art, Point a, Point b) {
  art.paths.push_back(part::path_from_points({a, b}));
  art.path_tokens.push_back(-1);
}

// The major test must come first, since a multiple of it is also a multiple of the middle one. In
// millimetres i = 15 fails 10 and meets 5, a mid tick; in inches i = 24, one and a half inches,
// fails 16 and meets 8.
double linear_tick_length(const LinearScale& scale, std::int64_t i) {
  const std::int64_t major = scale.inches ? 16 : 10;
  const std::int64_t middle = scale.inches ? 8 : 5;
  if (i % major == 0) return scale.long_tick;
  if (i % middle == 0) return scale.mid_tick;
  return scale.short_tick;
}

// Negative degrees work too: the remainder of -10 by 10 is 0 in C++, so -10 gets a long tick.
double angular_tick_length(const AngularScale& scale, std::int64_t degree) {
  if (degree % 10 == 0) return scale.long_tick;
  if (degree % 5 == 0) return scale.mid_tick;
  return scale.short_tick;
}

// Gives the cap line, from which the text hangs down, so the height is added only when the labels
// go up. With y = 0, long ticks of 4 and labels of 3 beyond the ticks, the top is 8 upward (text
// from 5 to 8) and -5 downward (text from -5 to -8).
double label_top(const LinearScale& scale, double y) {
  if (scale.ticks_up) {
    return scale.labels_at_edge ? y + 0.5 + scale.label_height : y + scale.long_tick + 1 + scale.label_height;
  }
  return scale.labels_at_edge ? y - 0.5 : y - scale.long_tick - 1;
}

// An empty record list means that no edge is an arc; otherwise record i belongs to the edge from
// vertex i to the next.
bool is_straight_edge(const geometry::Polygon& outline, std::size_t i) {
  return outline.edge_arcs().empty() || outline.edge_arcs()[i].kind == geometry::EdgeArcKind::Straight;
}

// Projects p onto the segment and clamps to its ends, then measures the distance to that point.
// When a and b coincide, t stays 0, which avoids dividing by zero and measures to a.
bool near_segment(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  double t = 0.0;
  if (len2 > 0) t = clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0);
  const Point q = a + ab * t;
  return std::hypot(p.x - q.x, p.y - q.y) <= kEdgeTolerance;
}

std::string point_text(Point p) { return "(" + format_display(p.x) + ", " + format_display(p.y) + ")"; }

}  // namespace

Result<ArtRecord> linear_scale_paths(const LinearScale& scale, double x, double y) {
  ArtRecord art;
  // Written as a negated comparison so that a NaN length also gives the empty set.
  if (!(scale.length > 0)) return art;
  const double pitch = scale.inches ? kInchTickPitch : 1.0;
  const std::int64_t n = whole_steps(scale.length, pitch);
  KOLVO_TRY_STATUS(check_tick_count(n, "a scale of " + format_display(scale.length) + " mm"));

  const double g = scale.ticks_up ? 1.0 : -1.0;
  // Room for labels between the base line and the ticks: labels of 3 start 0.5 from the line and
  // end at 3.5, and the ticks begin at 4.5, leaving 1 mm.
  const double h = (scale.labels_at_edge && scale.label_height > 0) ? scale.label_height + 1.5 : 0.0;
  const double y0 = y + g * h;
  art.paths.reserve(static_cast<std::size_t>(n + 1));
  art.path_tokens.reserve(static_cast<std::size_t>(n + 1));
  for (std::int64_t i = 0; i <= n; ++i) {
    const double u = static_cast<double>(i) * pitch;
    // With zero at the right, the part of the length beyond the last whole step falls at the left:
    // on 100.5 mm, tick 100 stands at x + 0.5.
    const double tick_x = scale.zero_at_right ? x + scale.length - u : x + u;
    add_stroke(art, {tick_x, y0}, {tick_x, y0 + g * linear_tick_length(scale, i)});
  }
  if (!(scale.label_height > 0)) return art;

  const double label_pitch = scale.inches ? kInch : 10.0;
  const std::int64_t last = whole_steps(scale.length, label_pitch);
  const double top = label_top(scale, y);
  // The numbers 1 and 2 bound the unit's room (the labels are all drawn
  // alike, so the room sits the same on a scale zeroed at the right).
  Box one;
  Box two;
  for (std::int64_t j = scale.without_zero ? 1 : 0; j <= last; ++j) {
    KOLVO_TRY(ArtRecord label,
              scale_label_paths(scale, std::to_string(j), label_pitch * static_cast<double>(j), x, top));
    if (j == 1) one = art_box(label);
    if (j == 2) two = art_box(label);
    art = append_path_set(art, label);
  }
  if (scale.with_unit && scale.length >= 1.5 * label_pitch) {
    // The unit between 1 and 2 keeps a word space of two thirds of the label
    // height from each (a third read as letter spacing, "1cm2"), set smaller
    // where the full height would run into them, and is left off where even
    // half the height does not fit.
    const std::string_view unit_text = scale.inches ? "in" : "cm";
    const double gap = scale.label_height * 2.0 / 3.0;
    double height = scale.label_height;
    double centre = 1.5 * label_pitch;
    // A metric scale from 15 mm to just under 20 mm has no label 2, so that box is empty and the
    // unit keeps its full height, aimed at 15 mm along.
    if (!one.empty() && !two.empty()) {
      // On a scale zeroed at the right, 2 stands left of 1; the min and max pick the facing sides
      // in either order. With labels 3 high the gap is 2, so digits ending at 11 and starting at
      // 19 leave room from 13 to 17.
      const double left = std::min(one.hi, two.hi) + gap;   // the room, in absolute x
      const double right = std::max(one.lo, two.lo) - gap;
      const Box full = art_box(label_strokes(unit_text, scale.label_height, top));
      const double width = full.empty() ? 0.0 : full.hi - full.lo;
      const double at = scale.zero_at_right ? x + scale.length - centre : x + centre;
      if (at - width / 2 < left || at + width / 2 > right) {
        // Centred in the room instead, and smaller where even that is short.
        const double middle = (left + right) / 2.0;
        // Turns the absolute middle back into a distance from the scale's zero, which is what
        // scale_label_paths expects.
        centre = scale.zero_at_right ? x + scale.length - middle : middle - x;
        const double room = right - left;
        // Width grows in step with height: 5 wide at height 3 in a room of 4 becomes 2.4 high. No
        // room at all gives 0, which the half-height test below turns away.
        if (width > room) height = room > 0.0 ? scale.label_height * room / width : 0.0;
      }
    }
    if (height >= scale.label_height / 2.0) {
      LinearScale unit_scale = scale;
      unit_scale.label_height = height;
      // Centred in the room, cap line level with the numbers'.
      KOLVO_TRY(ArtRecord unit, scale_label_paths(unit_scale, unit_text, centre, x, top));
      art = append_path_set(art, unit);
    }
  }
  return art;
}

Result<ArtRecord> scale_label_paths(const LinearScale& scale, std::string_view text, double centre, double x,
                                    double top) {
  const double wanted = scale.zero_at_right ? x + scale.length - centre : x + centre;
  ArtRecord label = label_strokes(text, scale.label_height, top);
  const Box box = art_box(label);
  // Text without strokes has infinite sides, from which no shift can be worked out.
  if (box.empty()) return label;
  double s = wanted - midpoint(box.lo, box.hi);
  // A 0 that is 2 wide and centred on the start would reach from x - 1 to x + 1; it is moved to x
  // .. x + 2. The start is tested first, so it wins when the label is wider than the scale.
  if (box.lo + s < x) {
    s = x - box.lo;
  } else if (box.hi + s > x + scale.length) {
    s = x + scale.length - box.hi;
  }
  return transform_path_set(label, Affine{1, 0, 0, 1, s, 0});
}

Result<ArtRecord> angular_scale_paths(const AngularScale& scale) {
  ArtRecord art;
  if (scale.start >= scale.end || !(scale.radius > 0)) return art;
  // Widened to 64 bits so that neither end - start nor the loop counters can overflow, even at the
  // limits of the 32-bit fields.
  const std::int64_t start = scale.start;
  const std::int64_t end = scale.end;
  KOLVO_TRY_STATUS(check_tick_count(end - start, "a protractor from " + std::to_string(start) + " to " +
                                                         std::to_string(end) + " degrees"));

  const double r = scale.radius;
  art.paths.reserve(static_cast<std::size_t>(end - start + 1));
  art.path_tokens.reserve(static_cast<std::size_t>(end - start + 1));
  for (std::int64_t i = start; i <= end; ++i) {
    const double g = angular_tick_length(scale, i);
    const double a = static_cast<double>(i) * kDegree;
    const double inner = scale.inward ? r - g : r;
    const double outer = scale.inward ? r : r + g;
    add_stroke(art, {inner * std::cos(a), inner * std::sin(a)}, {outer * std::cos(a), outer * std::sin(a)});
  }

  const double middle = (static_cast<double>(start) + static_cast<double>(end)) / 2.0;
  // Tells which side of y = 0 the scale lies on by its middle angle: 0 to 180 has 90 and is upper,
  // 180 to 360 has 270 and is lower.
  const bool upper = std::sin(middle * kDegree) >= 0.0;
  for (std::int64_t k = start; k <= end; k += 10) {
    // The end is met only when the span is a multiple of ten: 0 to 175 stops at 170, which is
    // labelled either way.
    if (!scale.end_labels && (k == start || k == end)) continue;
    ArtRecord label = label_strokes(std::to_string(k), scale.label_height, scale.label_height);
    const Box box = art_box(label);
    if (box.empty()) continue;
    // Half the diagonal is the radius of a circle round the label, so the clearance holds at any
    // angle. With radius 50, long ticks of 4 and a label 4 by 3, d is 2.5 and rho is 42: the label
    // reaches 44.5 at most, 1.5 short of the tick ends at 46.
    const double d = std::hypot((box.hi - box.lo) / 2, (box.yhi - box.ylo) / 2);
    double rho = r - scale.long_tick - 1.5 - d;
    if (!scale.inward) {
      const double reach = r + scale.long_tick + 1.5;
      const double near = reach + scale.label_height - d;
      // The smaller value keeps rho + d within reach + label_height, so wide labels do not stick
      // out further than that.
      rho = std::isnan(near) ? reach + scale.label_height / 2 : std::min(reach + scale.label_height / 2, near);
    }
    const double a = static_cast<double>(k) * kDegree;
    const double dx = rho * std::cos(a) - midpoint(box.lo, box.hi);
    double dy = rho * std::sin(a) - midpoint(box.ylo, box.yhi);
    // Labels near the ends would straddle y = 0, as the 0 of a half circle does; they are slid
    // along y until their box just touches that line.
    if (upper && box.ylo + dy < 0) dy = -box.ylo;
    if (!upper && box.yhi + dy > 0) dy = -box.yhi;
    KOLVO_TRY(ArtRecord moved, transform_path_set(label, Affine{1, 0, 0, 1, dx, dy}));
    art = append_path_set(art, moved);
  }
  return art;
}

Result<part::PartGeometry> place_linear_scale(const LinearScale& scale, part::PartGeometry part, Point from,
                                                 Point to, bool right_side) {
  const Point d = to - from;
  const double length = std::hypot(d.x, d.y);
  if (!(length > 0) || !std::isfinite(length)) {
    return fail("a scale needs two different, finite end points, got " + point_text(from) + " and " +
                point_text(to));
  }
  LinearScale drawn = scale;
  // The side asked for overrides the caller's ticks_up: +y in the scale's own frame becomes the
  // left of the direction from -> to.
  drawn.ticks_up = !right_side;
  KOLVO_TRY(ArtRecord art, linear_scale_paths(drawn, 0.0, 0.0));
  const double ux = d.x / length;
  const double uy = d.y / length;
  // Turns +x onto the direction of the segment and moves the origin to `from`: going from (0, 0)
  // to (0, 10), ux = 0 and uy = 1, so (1, 0) lands on (0, 1).
  KOLVO_TRY(ArtRecord placed, transform_path_set(art, Affine{ux, -uy, uy, ux, from.x, from.y}));
  KOLVO_TRY(part::PartGeometry marked, add_part_art(placed, std::move(part), "ticks", ""));
  return mark_scale_edges(std::move(marked), from, to);
}

std::vector<part::EdgeMark> outline_edges_along(const part::PartGeometry& part, Point from, Point to) {
  std::vector<part::EdgeMark> edges;
  const std::vector<Point>& v = part.outline.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i];
    const Point b = v[(i + 1) % v.size()];
    // Both ends near a straight edge put the whole segment near it. A segment that runs across two
    // collinear edges is held by neither and gives no mark.
    if (is_straight_edge(part.outline, i) && near_segment(from, a, b) && near_segment(to, a, b)) {
      edges.push_back(part::EdgeMark{a, b, false, true});
    }
  }
  return edges;
}

part::PartGeometry mark_scale_edges(part::PartGeometry part, Point from, Point to) {
  std::vector<part::EdgeMark> edges = outline_edges_along(part, from, to);
  // A scale drawn away from the outline is no failure; the part comes back without marks.
  if (edges.empty()) return part;
  return part::append_lines(std::move(part), std::move(edges));
}

}  // namespace kolvo::mark
