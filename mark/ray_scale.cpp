/*
 * Solves, for each whole degree, where the ray from the centre meets the edge, then builds the
 * tick and, at tens, the label at that point. Ticks and labels gather in two records that are
 * joined at the end, so all ticks come before any lettering. A zero-length edge gives an empty
 * record, because every ray then counts as parallel.
 */
#include "mark/ray_scale.h"

#include <cmath>
#include <string>
#include <utility>

#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark/part_art.h"

namespace kolvo::mark {
namespace {

using geometry::Point;
using mark_base::Affine;
using mark_base::ArtRecord;
using mark_base::LineFont;
using mark_base::append_path_set;
using mark_base::flatten_glyph_paths;
using mark_base::line_font;
using mark_base::line_text_width;
using mark_base::number_label_radius;
using mark_base::stroke_text;
using mark_base::transform_path_set;

constexpr double kDegree = 0.017453292519943295;
constexpr double kParallel = 1e-9;
// Fractions of the edge's length: the slack keeps a ray through an end point from being lost to
// rounding.
constexpr double kAlongLow = -1e-9;
constexpr double kAlongHigh = 1.000000001;
constexpr double kLabelGap = 5.0;

double tick_length(int degree) {
  if (degree % 10 == 0) return 4.0;
  if (degree % 5 == 0) return 2.5;
  return 1.5;
}

// The number `degree` with its degree sign, its box (text width + 0.51 h by h)
// centred on `at`.
Result<ArtRecord> degree_label(int degree, double h, Point at) {
  const std::string text = std::to_string(degree);
  const LineFont& font = line_font();
  const double w = line_text_width(font, text, h);
  // The circle's right side falls at w + 0.51 h and its top at h, which is where the label's box
  // ends.
  auto sign = geometry::Polygon::circle(w + 0.15 * h + 0.18 * h, h - 0.18 * h, 0.18 * h);
  if (!sign) return fail(sign.error().text());
  ArtRecord label = flatten_glyph_paths(stroke_text(font, text, 0.0, h, h));
  label = append_path_set(label, art_from_lists({}, {std::move(*sign)}, {}));
  const double box_w = w + 0.51 * h;
  return transform_path_set(label, Affine{1, 0, 0, 1, at.x - box_w / 2, at.y - h / 2});
}

}  // namespace

Result<ArtRecord> draw_ray_scale(double h, Point c, Point f, Point t) {
  const double r = number_label_radius(h);
  const Point v = t - f;
  const double length = std::hypot(v.x, v.y);
  const Point p{-v.y / length, v.x / length};
  const double side = ((c.x - f.x) * p.x + (c.y - f.y) * p.y) > 0 ? 1.0 : -1.0;
  const Point n{side * p.x, side * p.y};
  // The gap is 1 mm more than the longest tick, so a label stays beyond its tick.
  const Point q{(r + kLabelGap) * n.x, (r + kLabelGap) * n.y};
  const Point d = f - c;
  // Solves lambda (cos, sin) = d + w v by cross products. From (0, 0) with the edge (50, 0) to (0,
  // 50), det is 2500; at 0 degrees a = 50, lambda = 50 and w = 0, the edge's start.
  const double det = v.y * d.x - d.y * v.x;

  ArtRecord ticks;
  ArtRecord labels;
  for (int k = 0; k <= 360; ++k) {
    const double theta = k * kDegree;
    const double cos_t = std::cos(theta);
    const double sin_t = std::sin(theta);
    const double a = v.y * cos_t - v.x * sin_t;
    if (std::abs(a) < kParallel) continue;
    const double lambda = det / a;
    // A negative lambda is a crossing behind the centre, which belongs to the opposite degree.
    if (!(lambda > 0)) continue;
    const double w = (sin_t * d.x - d.y * cos_t) / a;
    if (!(w >= kAlongLow && w <= kAlongHigh)) continue;
    const Point at{f.x + w * v.x, f.y + w * v.y};
    const double len = tick_length(k);
    ticks.paths.push_back(part::path_from_points({at, {at.x + len * n.x, at.y + len * n.y}}));
    ticks.path_tokens.push_back(-1);
    if (k % 10 != 0) continue;
    KOLVO_TRY(ArtRecord label, degree_label(k, h, {at.x + q.x, at.y + q.y}));
    labels = append_path_set(labels, label);
  }
  return append_path_set(ticks, labels);
}

}  // namespace kolvo::mark
