/*
 * Scales art uniformly to touch a box, centres it and turns it by quarter turns. Art that wants
 * its curves fitted goes through a memo, whose entry holds the art scaled and centred on the
 * origin but neither turned nor placed; each placement then applies just a turn and a shift. Other
 * art is transformed in one step and skips the memo. The fit works ring by ring: arcs that bulge
 * enough are kept, and the straight runs between them are fitted again.
 */
#include "mark/art_fit.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "base/cancellation.h"
#include "geometry/fitted_path.h"
#include "mark_base/art_transform.h"
#include "mark/decal_art.h"
#include "mark/memo_cache.h"
#include "mark/part_art.h"
#include "part/polygon_parts.h"
#include "mark/shapes.h"

namespace kolvo::mark {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using mark_base::Affine;
using mark_base::ArtRecord;
using mark_base::art_record_bytes;
using mark_base::transform_path_set;

namespace {

// Scale and tolerance are held as the integers from float_bits, so equality and hashing work on
// integers; as doubles, a NaN would never equal itself and its entry could not be found.
struct FitKey {
  const Art* art = nullptr;
  std::uint64_t scale = 0;
  std::uint64_t tolerance = 0;
  friend bool operator==(const FitKey&, const FitKey&) = default;
};

struct FitKeyHash {
  std::size_t operator()(const FitKey& key) const {
    std::size_t h = std::hash<const Art*>{}(key.art);
    h = hash_combine(h, std::hash<std::uint64_t>{}(key.scale));
    return hash_combine(h, std::hash<std::uint64_t>{}(key.tolerance));
  }
};

// The fitted art keeps its source alive, so the address in its key cannot be
// reused by other art while the entry exists.
struct FittedArt {
  ArtRecord art;
  std::shared_ptr<const Art> source;
};

// An entry is weighed by its own struct and the fitted record. The source art it keeps alive is
// not part of that weight.
MemoCache<FitKey, FittedArt, FitKeyHash>& fit_memo() {
  static MemoCache<FitKey, FittedArt, FitKeyHash> memo(
      64, kFitMemoBytes, [](const FittedArt& fitted) { return sizeof fitted + art_record_bytes(fitted.art); });
  return memo;
}

// Adding two values above half the largest double would overflow to infinity, so those are halved
// first: 1.2e308 and 1.2e308 give 1.2e308.
double middle(double lo, double hi) {
  constexpr double kHalfMax = 8.988465674311579e307;
  if (std::abs(lo) > kHalfMax || std::abs(hi) > kHalfMax) return lo / 2.0 + hi / 2.0;
  return (lo + hi) / 2.0;
}

// A 2 × 2 matrix by rows: x' = a·x + b·y and y' = c·x + d·y.
struct Turn {
  double a, b, c, d;
};

// The entries are exact zeros and ones, so turning adds no rounding as sines and cosines would.
// One turn takes (3, 1) to (-1, 3), and 5 turns give the same matrix as 1.
Turn quarter_turn(std::uint32_t turns) {
  switch (turns % 4) {
    case 1: return {0.0, -1.0, 1.0, 0.0};
    case 2: return {-1.0, 0.0, 0.0, -1.0};
    case 3: return {0.0, 1.0, -1.0, 0.0};
    default: return {1.0, 0.0, 0.0, 1.0};
  }
}

// An arc is straightened when it bulges off its chord by no more than the tolerance.
bool is_flat_arc(Point start, Point end, const EdgeArc& arc, double tolerance) {
  const Point c = arc.centre;
  const double r = std::hypot(start.x - c.x, start.y - c.y);
  const double chord = std::hypot(end.x - start.x, end.y - start.y);
  // h is the distance from the centre to the chord. The clamp to zero matters when the chord is a
  // diameter, where rounding could make the difference slightly negative and the root NaN.
  const double h = std::sqrt(std::max(r * r - (chord / 2.0) * (chord / 2.0), 0.0));
  // The sign of the cross product, read with the arc's sense, tells whether the arc sweeps at most
  // half a circle. With r = 5 and a chord of 6, h is 4: the minor arc bulges by 1, the major one
  // by 9.
  const double cross = (start.x - c.x) * (end.y - c.y) - (start.y - c.y) * (end.x - c.x);
  const bool minor = arc.clockwise ? cross <= 0.0 : cross >= 0.0;
  return (minor ? r - h : r + h) <= tolerance;
}

Result<Polygon> fit_polygon_curves_impl(const Polygon& polygon, double tolerance) {
  const std::vector<Point>& v = polygon.vertices();
  const std::size_t n = v.size();
  if (n < 3) return polygon;
  const std::vector<EdgeArc>& source_arcs = polygon.edge_arcs();
  std::vector<bool> is_arc(n, false);
  bool any_arc = false;
  // The arc list may be shorter than the ring. Edges past its end stay marked straight, which also
  // keeps the later source_arcs[edge] lookup in range.
  for (std::size_t i = 0; i < n && i < source_arcs.size(); ++i) {
    if (!source_arcs[i].is_arc()) continue;
    is_arc[i] = !is_flat_arc(v[i], v[(i + 1) % n], source_arcs[i], tolerance);
    any_arc = any_arc || is_arc[i];
  }
  // Only the vertices are passed on, so each arc judged flat is replaced by its chord before the
  // fit.
  if (!any_arc) {
    auto fitted = geometry::fit_polygon(v, tolerance);
    if (!fitted) return fail(fitted.error().text());
    return std::move(fitted).value();
  }
  // Start after the first arc found looking from the last edge onward, so
  // that every run of straight edges is walked whole.
  std::size_t first_arc = n - 1;
  // With 5 edges and arcs on 1 and 3, the search visits 4, 0, 1 and stops. The walk then takes 2,
  // 3, 4, 0, 1, so the run over edges 4 and 0 is not cut where the vertex list wraps. The last
  // edge walked is an arc, so the final run is written out inside the loop.
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t edge = (n - 1 + k) % n;
    if (is_arc[edge]) {
      first_arc = edge;
      break;
    }
  }
  const std::size_t start = (first_arc + 1) % n;
  std::vector<Point> out_vertices;
  std::vector<EdgeArc> out_arcs;
  std::vector<Point> run{v[start]};
  for (std::size_t step = 0; step < n; ++step) {
    const std::size_t edge = (start + step) % n;
    if (!is_arc[edge]) {
      run.push_back(v[(edge + 1) % n]);
      continue;
    }
    // A run of one point means that two arcs meet directly, with nothing to fit between them.
    if (run.size() >= 2) {
      auto fitted = geometry::fit_path(run, tolerance, false);
      if (!fitted) return fail(fitted.error().text());
      const geometry::Path& path = fitted.value();
      // The path's last vertex is left out because it is added below as the start of the arc. Each
      // output vertex is paired with the edge that leaves it, so both lists must grow together.
      for (std::size_t i = 0; i + 1 < path.vertices.size(); ++i) {
        out_vertices.push_back(path.vertices[i]);
        out_arcs.push_back(i < path.arcs.size() ? path.arcs[i] : EdgeArc::straight());
      }
    }
    out_vertices.push_back(run.back());
    out_arcs.push_back(source_arcs[edge]);
    run.assign(1, v[(edge + 1) % n]);
  }
  if (out_arcs.empty()) return part::polygon_from_parts(std::move(out_vertices), std::nullopt);
  return part::polygon_from_parts(std::move(out_vertices), std::move(out_arcs));
}

Result<std::vector<Polygon>> fit_all(const std::vector<Polygon>& polygons, double tolerance) {
  std::vector<Polygon> fitted;
  fitted.reserve(polygons.size());
  for (const Polygon& polygon : polygons) {
    // Polled before each polygon, so a cancelled job stops between polygons and the rings fitted
    // so far are dropped.
    if (current_token_cancelled()) return fail(std::string(kArtCancelledText));
    KOLVO_TRY(Polygon one, fit_polygon_curves_impl(polygon, tolerance));
    fitted.push_back(std::move(one));
  }
  return fitted;
}

Result<FittedArt> scale_and_fit(const std::shared_ptr<const Art>& art, double s, Point m, double tolerance) {
  // The shift takes the centre m to the origin: with s = 0.5 and m = (10, 20) it is (-5, -10).
  // Scaling comes before fitting so that the tolerance applies at the placed size.
  KOLVO_TRY(ArtRecord scaled,
            transform_path_set(art->geometry(), Affine{s, 0.0, 0.0, s, -s * m.x, -s * m.y}));
  KOLVO_TRY(scaled.polygons, fit_all(scaled.polygons, tolerance));
  KOLVO_TRY(scaled.areas, fit_all(scaled.areas, tolerance));
  return FittedArt{std::move(scaled), art};
}

}  // namespace

std::shared_ptr<const ArtPiece> ArtPiece::make(ArtRecord geometry, bool fits_curves) {
  geometry::Rect box = paths_bounds(geometry).value_or(geometry::Rect{});
  return std::make_shared<const ArtPiece>(std::move(geometry), box, fits_curves);
}

Result<Polygon> fit_polygon_curves(const Polygon& polygon, double tolerance) {
  return fit_polygon_curves_impl(polygon, tolerance);
}

Result<ArtRecord> fit_art(const std::shared_ptr<const Art>& art, double cx, double cy, double width, double height,
                          std::uint32_t quarter_turns, double tolerance) {
  const geometry::Rect box = art->bounds();
  const double art_width = box.max_x - box.min_x;
  const double art_height = box.max_y - box.min_y;
  // Written as "not above" so that NaN sizes place nothing as well.
  if (!(height > 1e-9) || !(width > 1e-9) || !(art_width > 1e-9) || !(art_height > 1e-9)) return ArtRecord{};
  const double sx = width / art_width;
  const double sy = height / art_height;
  // The smaller ratio wins: a 20 × 10 piece in a 40 × 30 box has ratios 2 and 3, so it is placed
  // at 40 × 20. Infinity over infinity gives NaN, and then the other ratio is taken.
  const double s = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
  const Point m{middle(box.min_x, box.max_x), middle(box.min_y, box.max_y)};
  const Turn r = quarter_turn(quarter_turns);
  if (!art->fits_curves()) {
    const double ox = r.a * (-s * m.x) + r.b * (-s * m.y) + cx;
    const double oy = r.c * (-s * m.x) + r.d * (-s * m.y) + cy;
    return transform_path_set(art->geometry(), Affine{r.a * s, r.b * s, r.c * s, r.d * s, ox, oy});
  }
  // Turn and box centre are left out of the key because the fit does not depend on them. Neither
  // is m needed, as it follows from the art's bounds.
  const FitKey key{art.get(), float_bits(s), float_bits(tolerance)};
  KOLVO_TRY(std::shared_ptr<const FittedArt> fitted,
            fit_memo().get_or_render(key, [&] { return scale_and_fit(art, s, m, tolerance); }));
  return transform_path_set(fitted->art, Affine{r.a, r.b, r.c, r.d, cx, cy});
}

Result<part::PartGeometry> place_art_on_part(part::PartGeometry part, const std::shared_ptr<const Art>& art,
                                                double cx, double cy, double width, double height,
                                                const ArtPlacement& placement, double tolerance) {
  KOLVO_TRY(ArtRecord fitted, fit_art(art, cx, cy, width, height, placement.quarter_turns, tolerance));
  return add_part_art(std::move(fitted), std::move(part), placement.block, placement.block);
}

void release_fit_memo_unused_since(std::uint64_t time) { fit_memo().drop_unused_since(time); }
std::size_t fit_memo_bytes() { return fit_memo().bytes(); }

void release_fits_of_unheld_art() {
  // Only a memo hands the source out again, and its memo no longer holds it:
  // a count of one cannot rise while the fit memo's lock is held.
  fit_memo().drop_if([](const FitKey&, const FittedArt& fitted) { return fitted.source.use_count() == 1; });
}

std::uint64_t art_fit_render_count() { return fit_memo().render_count(); }

}  // namespace kolvo::mark
