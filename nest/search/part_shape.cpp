#include "nest/search/part_shape.h"

#include <algorithm>
#include <array>
#include <bit>

#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "base/numeric.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "geometry/measures.h"
#include "nest/search/hull.h"
#include "nest/search/placement_key.h"
#include "nest/search/two_generations.h"
#include "part/polygon_parts.h"

namespace kolvo::nest {
namespace {

using geometry::EdgeArc;
using geometry::EdgeArcKind;
using geometry::Polygon;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kArcTolerance = 0.1;  // mm a ring may stand off its true arc
constexpr int kMostArcPieces = 1024;   // past this, fewer and longer pieces: still on their side, just looser
// The grown rings reach this much less than the spacing (a nanometre): the
// placement tests count a point on a ring's edge as touching, so a part whose
// grown outline meets a neighbour exactly (two parts that fill a board's length
// at exactly the spacing) would otherwise be refused by rounding alone.
constexpr double kTouchSlack = 1e-6;
// Without a gap there is no room for that slack: a ring a nanometre inside the
// outline would let two parts share a sliver that deep (a grid row a nanometre
// into a slanted edge). A gap that small keeps its ring inside the outline by
// only this much of the area's longer side: far above the positions' rounding,
// so outlines meeting exactly still fit, far below any overlap a tool measures.
constexpr double kRoundingSlackPerMm = 1e-12;

// The pieces an arc is cut into: none turns more than a quarter turn, and the
// tangent corner over each stands at most kArcTolerance off the arc (a chord
// under it then lies closer still).
int arc_pieces(double radius, double sweep) {
  double step = kHalfPi;
  if (radius > kArcTolerance) step = std::fmin(step, 2 * std::acos(radius / (radius + kArcTolerance)));
  const int n = saturating_cast<int>(std::ceil(std::fabs(sweep) / step - 1e-9));
  return clamp(n, 1, kMostArcPieces);
}

// Appends the points after the arc's start that replace it: the ends of
// chords inside the circle, or the corners of tangents outside it (the points
// where consecutive tangents meet; the tangent points between them lie on the
// straight run and are left out). The arc's end is left to the next edge.
void append_arc_points(const geometry::EdgeSegment& arc, bool outside, Ring& out) {
  const int pieces = arc_pieces(arc.radius, arc.sweep);
  const double step = arc.sweep / pieces;
  const Point c = arc.centre;
  if (outside) {
    const double reach = arc.radius / std::cos(step / 2);
    for (int k = 0; k < pieces; ++k) {
      const double a = arc.start_angle + (k + 0.5) * step;
      out.push_back({c.x + reach * std::cos(a), c.y + reach * std::sin(a)});
    }
    return;
  }
  for (int k = 1; k < pieces; ++k) {
    const double a = arc.start_angle + k * step;
    out.push_back({c.x + arc.radius * std::cos(a), c.y + arc.radius * std::sin(a)});
  }
}

// The ring with every corner moved `inset` into the region (counter-clockwise
// or not) along its corner's mitre, where the two edges moved in by `inset`
// meet; a corner that turns straight back, or whose edges have no length,
// moves along the one edge's normal it has.
Ring inset_ring(const Ring& ring, double inset) {
  const std::size_t n = ring.size();
  if (n < 3 || !(inset > 0)) return ring;
  double twice_area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = ring[i];
    const Point& q = ring[(i + 1) % n];
    twice_area += p.x * q.y - q.x * p.y;
  }
  if (!(std::fabs(twice_area) > 0)) return ring;
  const double side = twice_area > 0 ? 1.0 : -1.0;  // the region lies left of a counter-clockwise edge
  auto inward = [&](const Point& a, const Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    return length > 0 ? Point{-side * dy / length, side * dx / length} : Point{0, 0};
  };
  Ring out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point& v = ring[i];
    const Point a = inward(ring[(i + n - 1) % n], v);
    const Point b = inward(v, ring[(i + 1) % n]);
    const double along = 1 + a.x * b.x + a.y * b.y;
    Point move{a.x + b.x, a.y + b.y};
    if (along > 1e-3) {
      move = {move.x / along, move.y / along};
    } else {
      move = (a.x != 0 || a.y != 0) ? a : b;
    }
    out.push_back({v.x + inset * move.x, v.y + inset * move.y});
  }
  return out;
}

// The ring the tests of a gap use: the turned outline grown by the gap less
// kTouchSlack; for a gap no larger than that slack, the outline grown by the
// gap (by nothing for no gap) and then kept inside it by the rounding slack.
//
// grown_points makes the grown ring, gap_ring_of finishes it; a quarter turn
// is exact in floating point, so either may be done in the part's own frame
// and the ring turned between them.
Result<Ring, NestError> grown_points(const Polygon& outline, double gap) {
  const double by = gap > kTouchSlack ? gap - kTouchSlack : gap;
  if (!(gap > 0)) return polygon_points(outline);
  KOLVO_TRY(const Polygon grown, grow_outline(outline, by));
  return polygon_points(grown);
}

Ring gap_ring_of(Ring grown, double gap, const SearchSettings& settings) {
  if (gap > kTouchSlack) return grown;
  const double extent = std::fmax(settings.area_width, settings.area_length);
  return inset_ring(grown, kRoundingSlackPerMm * (std::isfinite(extent) && extent > 1 ? extent : 1.0));
}

}  // namespace

Ring turned_ring(Ring ring, unsigned n) {
  for (unsigned i = 0; i < (n & 3); ++i)
    for (Point& p : ring) p = {0.0 - p.y, p.x + 0.0};
  return ring;
}

Bounds turned_box(Bounds box, unsigned n) {
  if (!(box.min_x < box.max_x && box.min_y < box.max_y)) return kNoBox;
  for (unsigned i = 0; i < (n & 3); ++i) box = {0.0 - box.max_y, box.min_x + 0.0, 0.0 - box.min_y, box.max_x + 0.0};
  return box;
}

Bounds ring_bounds(const Ring& points) {
  // std::fmin and std::fmax without their library calls (every band build
  // starts here), to the bit: a NaN coordinate keeps the bound, a tie takes
  // the coordinate, as the library does.
  Bounds b{kInf, kInf, -kInf, -kInf};
  for (const Point& p : points) {
    b.min_x = b.min_x < p.x || std::isnan(p.x) ? b.min_x : p.x;
    b.min_y = b.min_y < p.y || std::isnan(p.y) ? b.min_y : p.y;
    b.max_x = b.max_x > p.x || std::isnan(p.x) ? b.max_x : p.x;
    b.max_y = b.max_y > p.y || std::isnan(p.y) ? b.max_y : p.y;
  }
  return b;
}

const ContactSampling& ContactSamplingOnce::sampling() const {
  std::call_once(made_, [this] {
    sampling_ = contact_sampling(points_, spacing_);
    done_.store(true, std::memory_order_release);
  });
  return sampling_;
}

std::size_t ContactSamplingOnce::bytes() const {
  std::size_t bytes = sizeof(*this) + ring_bytes(points_);
  if (done_.load(std::memory_order_acquire))
    bytes += sampling_.samples.capacity() * sizeof(ContactSample) +
             (sampling_.groups.capacity() + sampling_.blocks.capacity()) * sizeof(ContactGroup);
  return bytes;
}

const Bounds& OutlineCore::core() const {
  if (!known_) std::call_once(found_, [this] { core_ = inner_box(points_); });
  return core_;
}

namespace {

// The band of height y among `count` bands (see EdgeBands::band_of).
std::size_t band_among(double y, double min_y, double bands_per_unit, std::size_t count) {
  const double t = (y - min_y) * bands_per_unit;
  const std::int32_t i = saturating_cast<std::int32_t>(t);
  if (std::isnan(t) || i < 1) return 0;
  const std::size_t last = count - 1;
  return static_cast<std::size_t>(i) > last ? last : static_cast<std::size_t>(i);
}

// The first and last of `count` bands the edge from p to q is listed in.
std::pair<std::size_t, std::size_t> band_run(const Point& p, const Point& q, double min_y, double bands_per_unit,
                                             std::size_t count) {
  // std::fmin and std::fmax without their library calls: a NaN end gives the
  // other, and one NaN of both fails every comparison.
  const double low = p.y < q.y || std::isnan(q.y) ? p.y : q.y, high = p.y > q.y || std::isnan(q.y) ? p.y : q.y;
  return {band_among(low, min_y, bands_per_unit, count), band_among(high, min_y, bands_per_unit, count)};
}

}  // namespace

std::size_t EdgeBands::band_of(double y) const { return band_among(y, min_y, bands_per_unit, count()); }

EdgeBands EdgeBands::build(const Ring& points) {
  EdgeBands out;
  const Bounds b = ring_bounds(points);
  out.min_x = b.min_x;
  out.max_x = b.max_x;
  out.min_y = b.min_y;
  out.max_y = b.max_y;
  const std::size_t n = points.size();
  std::size_t count = n < 2 ? 1 : (n < 128 ? n / 2 : 64);
  const double height = b.max_y - b.min_y;
  // Each edge's run of bands, counted first so that every band gets its room
  // in the one array, then the edges laid in, in ring order within each band.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs(n);
  // A run adds one to each of its bands' counts: one up at its first band
  // and one down past its last, summed over the bands, so that a long edge
  // costs no more than a short one here.
  auto lay_runs = [&] {
    out.bands_per_unit = height > 0 ? static_cast<double>(count) / height : 0.0;
    out.starts.assign(count + 1, 0);
    std::vector<std::uint32_t>& steps = out.starts;  // steps[k + 1]: runs from band k on, less those ended before it
    std::vector<std::uint32_t> ends(count + 1, 0);   // ends[k]: runs whose last band is k - 1
    std::size_t listed = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Point& p = points[i];
      const Point& q = points[i + 1 < n ? i + 1 : 0];
      const auto [lo, hi] = band_run(p, q, out.min_y, out.bands_per_unit, count);
      runs[i] = {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)};
      ++steps[lo + 1];
      ++ends[hi + 1];
      listed += hi - lo + 1;
    }
    // Band k holds the runs begun at or before it and not ended before it.
    std::uint32_t open = 0;
    for (std::size_t k = 0; k < count; ++k) {
      open += steps[k + 1];
      open -= ends[k];
      steps[k + 1] = open;
    }
    return listed;
  };
  const std::size_t listed = lay_runs();
  // Where long edges across the bands (a comb's notches) would list the ring
  // many times over, fewer bands list it about kBandListings times: a band then
  // holds much the same long edges and few more short ones, so a ring of a
  // thousand corners does not take a megabyte per build.
  if (listed > kBandListings * n) {
    count = std::max<std::size_t>(1, count * kBandListings * n / listed);
    lay_runs();
  }
  for (std::size_t k = 0; k < count; ++k) out.starts[k + 1] += out.starts[k];
  out.edges.resize(out.starts[count]);
  std::vector<std::uint32_t> fill(out.starts.begin(), out.starts.end() - 1);
  out.band_min_x.assign(count, kInf);
  out.band_max_x.assign(count, -kInf);
  for (std::size_t i = 0; i < n; ++i) {
    const Edge e{points[i], points[i + 1 < n ? i + 1 : 0]};
    // std::fmin and std::fmax without their library calls: a NaN end gives
    // the other, and one NaN of both fails every comparison below.
    const double a = e.from.x, b = e.to.x;
    const double lo = a < b || std::isnan(b) ? a : b, hi = a > b || std::isnan(b) ? a : b;
    for (std::size_t k = runs[i].first; k <= runs[i].second; ++k) {
      out.edges[fill[k]++] = e;
      if (lo < out.band_min_x[k]) out.band_min_x[k] = lo;
      if (hi > out.band_max_x[k]) out.band_max_x[k] = hi;
    }
  }
  return out;
}

EdgeBands EdgeBands::from_bands(const std::vector<std::vector<Edge>>& bands) {
  EdgeBands out;
  out.starts.assign(1, 0);
  for (const std::vector<Edge>& band : bands) {
    out.edges.insert(out.edges.end(), band.begin(), band.end());
    out.starts.push_back(static_cast<std::uint32_t>(out.edges.size()));
  }
  return out;
}

namespace {

Ring swapped_ring(const Ring& points) {
  Ring swapped;
  swapped.reserve(points.size());
  for (const Point& p : points) swapped.push_back({p.y, p.x});
  return swapped;
}

// build_transposed's level edges laid into `out`, the bands build made of
// `swapped` (the ring with x and y exchanged).
void lay_levels(EdgeBands& out, const Ring& swapped);

}  // namespace

EdgeBands EdgeBands::build_transposed(const Ring& points) {
  const Ring swapped = swapped_ring(points);
  EdgeBands out = build(swapped);
  lay_levels(out, swapped);
  return out;
}

namespace {

void lay_levels(EdgeBands& out, const Ring& swapped) {
  // Each edge's first and last band as build found them (band_among of its
  // ends, in its last layout), and its place in each band as build filled
  // them (ring order): a band strictly between the two lies wholly within
  // the edge's span.
  const std::size_t n = swapped.size(), count = out.count();
  std::vector<std::uint8_t> level(out.edges.size(), 0);
  std::vector<std::uint32_t> fill(out.starts.begin(), out.starts.end() - 1);
  std::size_t levels = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = swapped[i];
    const Point& q = swapped[i + 1 < n ? i + 1 : 0];
    const auto [lo, hi] = band_run(p, q, out.min_y, out.bands_per_unit, count);
    const bool flat = p.x == q.x && std::isfinite(p.x);
    for (std::size_t k = lo; k <= hi; ++k) level[fill[k]++] = flat && k > lo && k < hi ? 1 : 0;
    if (flat && hi > lo + 1) levels += hi - lo - 1;
  }
  out.levels.reserve(levels);
  out.others.reserve(out.edges.size() - levels);
  out.level_starts.assign(count + 1, 0);
  out.others_starts.assign(count + 1, 0);
  for (std::size_t k = 0; k < count; ++k) {
    out.level_starts[k] = static_cast<std::uint32_t>(out.levels.size());
    out.others_starts[k] = static_cast<std::uint32_t>(out.others.size());
    for (std::uint32_t j = out.starts[k]; j < out.starts[k + 1]; ++j) {
      if (level[j] != 0) {
        out.levels.push_back(out.edges[j].to.x);
      } else {
        out.others.push_back(j);
      }
    }
    std::sort(out.levels.begin() + out.level_starts[k], out.levels.end());
  }
  out.level_starts[count] = static_cast<std::uint32_t>(out.levels.size());
  out.others_starts[count] = static_cast<std::uint32_t>(out.others.size());
}

// The bands build makes of the ring (0.0 - a, b + 0.0) from those it made of
// the ring (a, b): the same bands (b + 0.0 differs from b in a zero's sign
// alone), the same edges in each in the same order, each x mirrored, so each
// band's x range mirrored too. To the bit: neither 0.0 - a nor b + 0.0 is
// ever -0.0, so no tie of signed zeros is left to the order of a scan.
void mirror_in_place(EdgeBands& bands) {
  for (Edge& e : bands.edges) e = {{0.0 - e.from.x, e.from.y + 0.0}, {0.0 - e.to.x, e.to.y + 0.0}};
  const double min_x = bands.min_x;
  bands.min_x = 0.0 - bands.max_x;
  bands.max_x = 0.0 - min_x;
  bands.min_y = bands.min_y + 0.0;
  bands.max_y = bands.max_y + 0.0;
  for (std::size_t k = 0; k < bands.band_min_x.size(); ++k) {
    const double low = bands.band_min_x[k];
    bands.band_min_x[k] = 0.0 - bands.band_max_x[k];
    bands.band_max_x[k] = 0.0 - low;
  }
}

EdgeBands mirrored_bands(const EdgeBands& in) {
  EdgeBands out = in;
  mirror_in_place(out);
  return out;
}

}  // namespace

Result<Ring, NestError> polygon_points(const Polygon& polygon) {
  return polygon_points_on_side(polygon, RingSide::Enclosing);
}

Result<Ring, NestError> polygon_points_on_side(const Polygon& polygon, RingSide side) {
  const auto& v = polygon.vertices();
  const auto& segments = polygon.segments();
  if (segments.empty()) return v;
  // Ring order decides which side of an arc the region lies on: an arc turning
  // the way the ring runs has its centre inside (a convex arc), and the
  // region's outside is then outside the circle.
  const bool ring_counter_clockwise = polygon.signed_area() > 0;
  Ring out;
  out.reserve(v.size() * 2);
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    const geometry::EdgeSegment& e = segments[i];
    if (!e.is_arc()) continue;
    const bool convex = (e.sweep > 0) == ring_counter_clockwise;
    append_arc_points(e, (side == RingSide::Enclosing) == convex, out);
  }
  return out;
}

Result<Polygon, NestError> grow_outline(const Polygon& polygon, double distance) {
  geometry::PolygonSet set({polygon.clone()});
  geometry::OffsetOptions options;
  options.threads = geometry::ThreadCount::one();
  options.miter_limit = 2.0;
  options.join = geometry::JoinType::Round;
  // A NaN spacing grows nothing, as the search reads it as no spacing.
  if (std::isnan(distance)) return polygon.clone();
  auto grown = geometry::offset_polygon_set(set, distance, options);
  if (!grown) return fail(error_from_display(grown.error()));
  const Polygon* best = nullptr;
  double best_area = 0;
  for (const Polygon& p : grown->polygons()) {
    if (!(p.signed_area() > 0)) continue;
    const auto& r = p.bounds();
    const double box = (r.max_x - r.min_x) * (r.max_y - r.min_y);
    if (best == nullptr || box > best_area) {
      best = &p;
      best_area = box;
    }
  }
  return best != nullptr ? best->clone() : polygon.clone();
}

namespace {

// Calls reserve(count) with the number of samples when it is small enough to
// reserve, then emit(sample) for each sample in order (contact_samples).
template <class Reserve, class Emit>
void each_contact_sample(const Ring& points, double spacing, Reserve reserve, Emit emit) {
  const Ring hull = hull_or_points(points);
  const double sign = geometry::shoelace_area(hull) >= 0 ? 1.0 : -1.0;
  const double d = spacing + 0.5;
  std::vector<double> lengths(hull.size());
  double total = 0;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Point p = hull[i];
    const Point q = hull[(i + 1) % hull.size()];
    lengths[i] = std::hypot(q.x - p.x, q.y - p.y);
    if (lengths[i] >= 1e-6) total += std::ceil(lengths[i] / 2);
  }
  constexpr double kReserveAtMost = 1 << 20;
  if (total <= kReserveAtMost) reserve(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Point p = hull[i];
    const Point q = hull[(i + 1) % hull.size()];
    const Point k{q.x - p.x, q.y - p.y};
    const double n = lengths[i];
    if (!(n >= 1e-6)) continue;
    const std::int32_t pieces = saturating_cast<std::int32_t>(std::ceil(n / 2));
    const Point offset{sign * d * k.y / n, -sign * d * k.x / n};
    const double weight = n / pieces;
    for (std::int32_t j = 0; j < pieces; ++j) {
      const double t = (j + 0.5) / pieces;
      emit(ContactSample{{p.x + k.x * t, p.y + k.y * t}, offset, weight});
    }
  }
}

}  // namespace

std::vector<ContactSample> contact_samples(const Ring& points, double spacing) {
  std::vector<ContactSample> out;
  each_contact_sample(
      points, spacing, [&](std::size_t count) { out.reserve(count); },
      [&](const ContactSample& c) { out.push_back(c); });
  return out;
}

ContactSampling contact_sampling(const Ring& points, double spacing) {
  ContactSampling out;
  out.samples = contact_samples(points, spacing);
  const std::vector<ContactSample>& samples = out.samples;
  // The groups are bounded in a pass of their own over the samples, each
  // group's bounds folded in local variables, in the samples' order.
  out.groups.reserve((samples.size() + kContactGroupSize - 1) / kContactGroupSize);
  for (std::size_t first = 0; first < samples.size(); first += kContactGroupSize) {
    const std::size_t last = std::min(samples.size(), first + kContactGroupSize);
    double px0 = kInf, py0 = kInf, px1 = -kInf, py1 = -kInf;
    double ox0 = kInf, oy0 = kInf, ox1 = -kInf, oy1 = -kInf;
    bool nan = false;
    for (std::size_t i = first; i < last; ++i) {
      const ContactSample& c = samples[i];
      px0 = c.point.x < px0 ? c.point.x : px0;
      py0 = c.point.y < py0 ? c.point.y : py0;
      px1 = c.point.x > px1 ? c.point.x : px1;
      py1 = c.point.y > py1 ? c.point.y : py1;
      ox0 = c.offset.x < ox0 ? c.offset.x : ox0;
      oy0 = c.offset.y < oy0 ? c.offset.y : oy0;
      ox1 = c.offset.x > ox1 ? c.offset.x : ox1;
      oy1 = c.offset.y > oy1 ? c.offset.y : oy1;
      nan |= std::isnan(c.point.x + c.point.y + c.offset.x + c.offset.y);
    }
    // A NaN coordinate makes the group's box NaN, so that it meets every box
    // and lies inside none.
    if (nan) {
      constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
      px0 = py0 = px1 = py1 = kNaN;
    }
    out.groups.push_back({first, last, {px0, py0, px1, py1}, {ox0, oy0, ox1, oy1}});
  }
  const std::vector<ContactGroup>& groups = out.groups;
  out.blocks.reserve((groups.size() + kContactBlockSize - 1) / kContactBlockSize);
  for (std::size_t first = 0; first < groups.size(); first += kContactBlockSize) {
    ContactGroup b{first, std::min(groups.size(), first + kContactBlockSize), kNoBox, kNoBox};
    bool nan = false;
    auto widen = [](Bounds& to, const Bounds& by) {
      to = {by.min_x < to.min_x ? by.min_x : to.min_x, by.min_y < to.min_y ? by.min_y : to.min_y,
            by.max_x > to.max_x ? by.max_x : to.max_x, by.max_y > to.max_y ? by.max_y : to.max_y};
    };
    for (std::size_t i = b.first; i < b.last; ++i) {
      widen(b.points, groups[i].points);
      widen(b.offsets, groups[i].offsets);
      nan |= std::isnan(groups[i].points.min_x + groups[i].points.min_y + groups[i].points.max_x +
                        groups[i].points.max_y + groups[i].offsets.min_x + groups[i].offsets.min_y +
                        groups[i].offsets.max_x + groups[i].offsets.max_y);
    }
    if (nan) {
      constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
      b.points = {kNaN, kNaN, kNaN, kNaN};
    }
    out.blocks.push_back(b);
  }
  return out;
}

Result<GrownRings, NestError> grown_rings(const NestPart& part, const SearchSettings& settings) {
  GrownRings out;
  KOLVO_TRY(out.collision, grown_points(*part.outline, settings.spacing));
  if (settings.in_hole_clearance != settings.spacing) {
    KOLVO_TRY(out.in_hole, grown_points(*part.outline, settings.in_hole_clearance));
  }
  return out;
}

namespace {

std::optional<GrownRings> kept_grown_rings(const NestPart& part, const SearchSettings& settings);
void keep_grown_rings(const NestPart& part, const SearchSettings& settings, const GrownRings& rings);

}  // namespace

const Result<GrownRings, NestError>& GrownRingsOnce::rings(const NestPart& part, const SearchSettings& settings) const {
  std::call_once(made_, [&] {
    if (std::optional<GrownRings> kept = kept_grown_rings(part, settings)) {
      rings_.emplace(std::move(*kept));
      return;
    }
    rings_.emplace(grown_rings(part, settings));
    if (*rings_) keep_grown_rings(part, settings, **rings_);
  });
  return *rings_;
}

// With R the unturned collision ring and a quarter turn taking (x, y) to
// (0.0 - y, x + 0.0) (turned_ring), the orientations' rings are R, (-y, x),
// (-x, -y) and (y, -x), zeros aside, and mirroring x turns the bands of one
// frame into another's. Three frames are built once each: R with x and y
// exchanged (the columns of R, mirrored the bands of the once-turned ring),
// the once-turned ring exchanged (its columns, mirrored the twice-turned
// ring's bands) and the thrice-turned ring (its bands, mirrored the twice-
// turned ring's columns). R's bands and the thrice-turned ring's columns are
// built as ever: held for the last orientation, R's would keep a build more
// alive through every orientation's.
EdgeBands GrownRingsOnce::frame_bands(const Ring& collision, unsigned frame, bool mirrored) const {
  Frame& f = frames_[frame];
  std::lock_guard lock(f.mutex);
  if (f.taken && f.mirrored) f.made = f.taken = f.mirrored = false;  // handed over: a third use builds anew
  if (!f.made) {
    switch (frame) {
      case 0: f.bands = EdgeBands::build(swapped_ring(collision)); break;
      case 1: f.bands = EdgeBands::build(swapped_ring(turned_ring(collision, 1))); break;
      default: f.bands = EdgeBands::build(turned_ring(collision, 3)); break;
    }
    f.made = true;
  }
  // The second use takes the build itself, mirrored in place for a mirror.
  const bool last = mirrored ? f.taken : f.mirrored;
  (mirrored ? f.mirrored : f.taken) = true;
  if (!last) return mirrored ? mirrored_bands(f.bands) : f.bands;
  EdgeBands out = std::move(f.bands);
  if (mirrored) mirror_in_place(out);
  return out;
}

std::optional<GrownRingsOnce::Bands> GrownRingsOnce::turned_bands(const NestPart& part, const SearchSettings& settings,
                                                                  const Ring& points, unsigned turns) const {
  if (!(settings.spacing > kTouchSlack)) return std::nullopt;
  const Result<GrownRings, NestError>& grown = rings(part, settings);
  if (!grown) return std::nullopt;
  const Ring& collision = grown->collision;
  std::call_once(finite_checked_, [&] {
    finite_ = std::all_of(collision.begin(), collision.end(),
                          [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
  });
  if (!finite_) return std::nullopt;
  Bands out;
  switch (turns & 3) {
    case 0:
      out.rows = EdgeBands::build(points);
      out.columns = frame_bands(collision, 0, false);
      break;
    case 1:
      out.rows = frame_bands(collision, 0, true);
      out.columns = frame_bands(collision, 1, false);
      break;
    case 2:
      out.rows = frame_bands(collision, 1, true);
      out.columns = frame_bands(collision, 2, true);
      break;
    default:
      out.rows = frame_bands(collision, 2, false);
      out.columns = EdgeBands::build_transposed(points);
      return out;
  }
  lay_levels(out.columns, swapped_ring(points));
  return out;
}

namespace {

// The corners by height (rising) or by x, as std::sort orders them.
Ring sorted_corners(const Ring& points, bool rising) {
  Ring out = points;
  if (rising) {
    std::sort(out.begin(), out.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
  } else {
    std::sort(out.begin(), out.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  }
  return out;
}

}  // namespace

std::optional<Ring> GrownRingsOnce::turned_sort(const NestPart& part, const SearchSettings& settings,
                                                const Ring& points, unsigned turns, bool rising) const {
  if (!(settings.spacing > kTouchSlack)) return std::nullopt;
  const Result<GrownRings, NestError>& grown = rings(part, settings);
  if (!grown) return std::nullopt;
  std::call_once(finite_checked_, [&] {
    finite_ = std::all_of(grown->collision.begin(), grown->collision.end(),
                          [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
  });
  if (!finite_) return std::nullopt;
  turns &= 3;
  // The ring turned t times sorted by height orders it as the unturned
  // ring's key t (height, x, -height, -x); by x, as key t + 1: a turn takes
  // (x, y) to (0.0 - y, x + 0.0), whose comparisons are those of x before.
  Sorted& slot = sorts_[(turns + (rising ? 0u : 1u)) & 3];
  auto sorted_here = [&] { return sorted_corners(points, rising); };
  std::unique_lock lock(slot.mutex);
  // Only forward: the ring turned u times is the ring turned t times turned
  // u - t times more, operation for operation, so the earlier sort turned
  // is the later one's, zeros' signs included; and as the comparisons agree,
  // so does std::sort's order among equal keys.
  if (slot.made && slot.turns < turns) {
    Ring earlier = std::move(slot.ring);
    const unsigned more = turns - slot.turns;
    slot.made = false;
    lock.unlock();
    return turned_ring(std::move(earlier), more);
  }
  if (slot.made) return sorted_here();
  Ring out = sorted_here();
  slot.ring = out;
  slot.turns = turns;
  slot.made = true;
  return out;
}

namespace {

struct OwnOutlineCores {
  std::mutex mutex;
  // By the part's vertices digest, the outlines compared in full (a design's
  // copies of a part hold equal outlines, not one).
  std::unordered_multimap<std::uint64_t, std::pair<std::shared_ptr<const Polygon>, std::shared_ptr<const OutlineCore>>>
      map;
  // The outlines' grown rings (grown_rings), by the same digest, for the
  // spacing and in-hole clearance they were grown by: an orientation first
  // wanted by a later pass (the block pass's strip takes quarter turns a
  // board may not) finds its part's offset made, not made again.
  struct Grown {
    std::shared_ptr<const Polygon> outline;
    std::uint64_t spacing = 0;
    std::uint64_t in_hole = 0;
    GrownRings rings;
  };
  std::unordered_multimap<std::uint64_t, Grown> grown;
  std::size_t bytes = 0;        // the rings of the cores' map
  std::size_t grown_bytes = 0;  // the grown rings, bounded apart so that they never empty the cores
};

OwnOutlineCores& own_outline_cores() {
  static OwnOutlineCores cores;
  return cores;
}

// The grown entry for the part's outline and the settings grown_rings reads,
// or null. Lock held.
const OwnOutlineCores::Grown* grown_entry(OwnOutlineCores& store, std::uint64_t digest, const NestPart& part,
                                          std::uint64_t spacing, std::uint64_t in_hole) {
  const auto [from, to] = store.grown.equal_range(digest);
  for (auto it = from; it != to; ++it) {
    const OwnOutlineCores::Grown& g = it->second;
    if (g.spacing == spacing && g.in_hole == in_hole &&
        (g.outline == part.outline || part::bit_equal(*g.outline, *part.outline)))
      return &g;
  }
  return nullptr;
}

// The settings grown_rings reads.
std::pair<std::uint64_t, std::uint64_t> grown_settings(const SearchSettings& settings) {
  return {std::bit_cast<std::uint64_t>(settings.spacing), std::bit_cast<std::uint64_t>(settings.in_hole_clearance)};
}

std::optional<GrownRings> kept_grown_rings(const NestPart& part, const SearchSettings& settings) {
  if (!part.outline) return std::nullopt;
  OwnOutlineCores& store = own_outline_cores();
  const std::uint64_t digest = part_digests(part).vertices;
  const auto [spacing, in_hole] = grown_settings(settings);
  std::lock_guard lock(store.mutex);
  if (const OwnOutlineCores::Grown* g = grown_entry(store, digest, part, spacing, in_hole)) return g->rings;
  return std::nullopt;
}

void keep_grown_rings(const NestPart& part, const SearchSettings& settings, const GrownRings& rings) {
  if (!part.outline) return;
  OwnOutlineCores& store = own_outline_cores();
  const std::uint64_t digest = part_digests(part).vertices;
  const auto [spacing, in_hole] = grown_settings(settings);
  const std::size_t bytes = ring_bytes(rings.collision) + ring_bytes(rings.in_hole);
  std::lock_guard lock(store.mutex);
  if (grown_entry(store, digest, part, spacing, in_hole)) return;  // grown beside another caller's
  if (store.grown_bytes + bytes > kOwnOutlineCoreBytes) {
    store.grown.clear();
    store.grown_bytes = 0;
  }
  store.grown.emplace(digest, OwnOutlineCores::Grown{part.outline, spacing, in_hole, rings});
  store.grown_bytes += bytes;
}

}  // namespace

std::shared_ptr<const OutlineCore> own_outline_core(const NestPart& part) {
  if (!part.outline) return nullptr;
  OwnOutlineCores& store = own_outline_cores();
  const std::uint64_t digest = part_digests(part).vertices;
  auto kept = [&]() -> std::shared_ptr<const OutlineCore> {
    const auto [from, to] = store.map.equal_range(digest);
    for (auto it = from; it != to; ++it)
      if (it->second.first == part.outline || part::bit_equal(*it->second.first, *part.outline))
        return it->second.second;
    return nullptr;
  };
  {
    std::lock_guard lock(store.mutex);
    if (auto found = kept()) return found;
  }
  auto ring = polygon_points(*part.outline);
  if (!ring) return nullptr;
  auto made = std::make_shared<const OutlineCore>(std::move(*ring));
  const std::size_t bytes = ring_bytes(made->points());
  std::lock_guard lock(store.mutex);
  // A core made beside another caller's for the same outline is the same one.
  if (auto found = kept()) return found;
  if (store.bytes + bytes > kOwnOutlineCoreBytes) {
    store.map.clear();
    store.bytes = 0;
  }
  store.map.emplace(digest, std::pair{part.outline, made});
  store.bytes += bytes;
  return made;
}

void clear_own_outline_cores() {
  OwnOutlineCores& store = own_outline_cores();
  std::lock_guard lock(store.mutex);
  store.map.clear();
  store.grown.clear();
  store.bytes = 0;
  store.grown_bytes = 0;
}

const Bounds& GrownRingsOnce::outline_core(const NestPart& part) const {
  std::call_once(outline_core_found_, [&] {
    own_core_ = own_outline_core(part);
    if (own_core_) outline_core_ = own_core_->core();
  });
  return outline_core_;
}

std::optional<Bounds> GrownRingsOnce::turned_outline_core(const NestPart& part, const Ring& points,
                                                          unsigned turns) const {
  const Bounds& core = outline_core(part);
  if (!own_core_ || own_core_->points().size() != points.size()) return std::nullopt;
  const Ring turned = turned_ring(own_core_->points(), turns);
  // Plain comparison: a zero's sign does not move a corner, a NaN fails.
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!(turned[i].x == points[i].x && turned[i].y == points[i].y)) return std::nullopt;
  return turned_box(core, turns);
}

const Bounds& GrownRingsOnce::collision_core(const NestPart& part, const SearchSettings& settings) const {
  std::call_once(core_found_, [&] {
    if (!rings_ || !*rings_) return;
    // The outline ring stands at most kArcTolerance outside the true part and
    // the collision ring holds the part grown by the spacing less the touch
    // slack; a square of half side g about any point within kArcTolerance of
    // the part reaches at most g * sqrt 2 further, so the outline's core grown
    // by g on every side lies inside the collision ring, a micrometre clear.
    const double g = (settings.spacing - kTouchSlack - kArcTolerance) / std::numbers::sqrt2 - 1e-3;
    const Bounds& k = outline_core(part);
    if (g > 0 && std::isfinite(g) && k.min_x < k.max_x && k.min_y < k.max_y) {
      core_ = {k.min_x - g, k.min_y - g, k.max_x + g, k.max_y + g};
      return;
    }
    core_ = inner_box((*rings_)->collision);
  });
  return core_;
}

namespace {

// The shapes build_part_shape made, by all they are made of but the area: the
// part's polygons, the turns, the spacing and in-hole clearance, and the area's
// longer side where a gap within the touch slack reads it (gap_ring_of). After
// the board's size changes, all of a shape but its position range comes out the
// same to the bit, so it is copied from here (offset, bands, sorts, core). At
// most kShapeLimit (a design's parts in every orientation, several times
// over), in two generations (two_generations.h).
constexpr std::size_t kShapeLimit = 1024;

struct AreaFreeKey {
  std::shared_ptr<const Polygon> outline;
  std::shared_ptr<const std::vector<Polygon>> holes;
  std::int32_t turns = 0;
  std::array<std::uint64_t, 3> settings{};  // spacing, in-hole clearance, the area's longer side or 0
};

struct AreaFreeShapes {
  std::mutex mutex;
  // By a hash of the key's sizes and bit patterns; the polygons are compared in full.
  using Map = std::unordered_multimap<std::uint64_t, std::pair<AreaFreeKey, std::shared_ptr<const PartShape>>>;
  TwoGenerations<Map> map{kShapeLimit};
};

AreaFreeShapes& area_free_shapes() {
  static AreaFreeShapes shapes;
  return shapes;
}

AreaFreeKey area_free_key(const NestPart& part, std::int32_t turns, const SearchSettings& settings) {
  // gap_ring_of reads the area's longer side only for a gap no larger than
  // the touch slack (or NaN).
  const bool reads_extent = !(settings.spacing > kTouchSlack) || !(settings.in_hole_clearance > kTouchSlack);
  const double extent = std::fmax(settings.area_width, settings.area_length);
  return {part.outline,
          part.holes,
          turns,
          {std::bit_cast<std::uint64_t>(settings.spacing), std::bit_cast<std::uint64_t>(settings.in_hole_clearance),
           reads_extent ? std::bit_cast<std::uint64_t>(extent) : 0}};
}

std::uint64_t area_free_hash(const AreaFreeKey& k) {
  const geometry::Rect& b = k.outline->bounds();
  std::uint64_t h = k.outline->size() * 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(k.turns);
  for (const double v : {b.min_x, b.min_y, b.max_x, b.max_y})
    h = (h ^ std::bit_cast<std::uint64_t>(v)) * 0x100000001b3ull;
  for (const std::uint64_t v : k.settings) h = (h ^ v) * 0x100000001b3ull;
  return h ^ (k.holes ? k.holes->size() : 0);
}

bool same_area_free_key(const AreaFreeKey& a, const AreaFreeKey& b) {
  if (a.turns != b.turns || a.settings != b.settings) return false;
  if (a.outline != b.outline && !part::bit_equal(*a.outline, *b.outline)) return false;
  if (a.holes == b.holes) return true;
  const std::size_t na = a.holes ? a.holes->size() : 0, nb = b.holes ? b.holes->size() : 0;
  if (na != nb) return false;
  for (std::size_t i = 0; i < na; ++i)
    if (!part::bit_equal((*a.holes)[i], (*b.holes)[i])) return false;
  return true;
}

// The entry of the map under the key, or the map's end. Lock held.
AreaFreeShapes::Map::iterator area_free_entry(AreaFreeShapes::Map& map, const AreaFreeKey& key, std::uint64_t hash) {
  const auto [from, to] = map.equal_range(hash);
  for (auto it = from; it != to; ++it)
    if (same_area_free_key(it->second.first, key)) return it;
  return map.end();
}

std::shared_ptr<const PartShape> kept_area_free(const AreaFreeKey& key, std::uint64_t hash) {
  AreaFreeShapes& store = area_free_shapes();
  std::lock_guard lock(store.mutex);
  const auto kept = store.map.find([&](AreaFreeShapes::Map& map) { return area_free_entry(map, key, hash); });
  return kept ? kept->second : nullptr;
}

void keep_area_free(AreaFreeKey key, std::uint64_t hash, std::shared_ptr<const PartShape> shape) {
  AreaFreeShapes& store = area_free_shapes();
  std::lock_guard lock(store.mutex);
  if (store.map.find([&](AreaFreeShapes::Map& map) { return area_free_entry(map, key, hash); })) return;
  store.map.emplace(hash, std::pair{std::move(key), std::move(shape)});
}

// The shape made into this area's: the part's own record, the fit of the
// turned outline and the range of positions.
std::optional<PartShape> for_area(const PartShape& kept, const NestPart& part, const SearchSettings& settings) {
  const double w = kept.bounds.max_x - kept.bounds.min_x;
  const double h = kept.bounds.max_y - kept.bounds.min_y;
  if (!(w <= settings.area_width - 2 * settings.edge_clearance + 1e-6) ||
      !(h <= settings.area_length - 2 * settings.edge_clearance + 1e-6)) {
    return std::nullopt;
  }
  PartShape shape = kept;
  shape.part = part;
  shape.position_range = Bounds{settings.edge_clearance, settings.edge_clearance,
                                settings.area_width - settings.edge_clearance - w,
                                settings.area_length - settings.edge_clearance - h};
  return shape;
}

Result<std::optional<PartShape>, NestError> build_part_shape_anew(const NestPart& part, std::int32_t turns,
                                                                  const SearchSettings& settings,
                                                                  const GrownRingsOnce* grown);

}  // namespace

void clear_area_free_shapes() {
  AreaFreeShapes& store = area_free_shapes();
  std::lock_guard lock(store.mutex);
  store.map.clear();
}

std::size_t area_free_shape_count() {
  AreaFreeShapes& store = area_free_shapes();
  std::lock_guard lock(store.mutex);
  return store.map.size();
}

std::shared_ptr<void> settle_area_free_shapes(GenerationStep step) {
  AreaFreeShapes& store = area_free_shapes();
  std::lock_guard lock(store.mutex);
  return store.map.step(step);
}

std::size_t area_free_shape_bytes() {
  AreaFreeShapes& store = area_free_shapes();
  std::lock_guard lock(store.mutex);
  std::size_t bytes = 0;
  store.map.each([&bytes](const auto& entry) {
    if (entry.second) bytes += part_shape_bytes(*entry.second);
  });
  return bytes;
}

std::size_t ring_bytes(const Ring& ring) { return ring.capacity() * sizeof(Point) + sizeof(Ring); }

std::size_t bands_bytes(const EdgeBands& bands) {
  return bands.edges.capacity() * sizeof(Edge) +
         (bands.starts.capacity() + bands.level_starts.capacity() + bands.others.capacity() +
          bands.others_starts.capacity()) *
             sizeof(std::uint32_t) +
         (bands.band_min_x.capacity() + bands.band_max_x.capacity() + bands.levels.capacity()) * sizeof(double);
}

std::size_t part_shape_bytes(const PartShape& shape) {
  std::size_t bytes = sizeof(PartShape);
  for (const Ring* ring : {&shape.points, &shape.collision_points, &shape.collision_rising,
                           &shape.collision_leftmost, &shape.in_hole_points})
    bytes += ring_bytes(*ring);
  bytes += bands_bytes(shape.collision_bands) + bands_bytes(shape.collision_columns);
  for (const Ring& hole : shape.holes) bytes += ring_bytes(hole);
  if (shape.outline_core) bytes += sizeof(OutlineCore) + ring_bytes(shape.outline_core->points());
  if (shape.contact) bytes += shape.contact->bytes();
  return bytes;
}

Result<std::optional<PartShape>, NestError> build_part_shape(const NestPart& part, std::int32_t turns,
                                                             const SearchSettings& settings,
                                                             const GrownRingsOnce* grown) {
  if (!part.outline || !part.holes) return build_part_shape_anew(part, turns, settings, grown);
  AreaFreeKey key = area_free_key(part, turns, settings);
  const std::uint64_t hash = area_free_hash(key);
  if (const auto kept = kept_area_free(key, hash)) return for_area(*kept, part, settings);
  auto built = build_part_shape_anew(part, turns, settings, grown);
  if (!built || !*built) return built;
  keep_area_free(std::move(key), hash, std::make_shared<const PartShape>(**built));
  return built;
}

Result<std::shared_ptr<const PartShape>, NestError> build_shared_part_shape(const NestPart& part, std::int32_t turns,
                                                                           const SearchSettings& settings,
                                                                           const GrownRingsOnce* grown) {
  auto shared = [](std::optional<PartShape> shape) {
    return shape ? std::make_shared<const PartShape>(std::move(*shape)) : std::shared_ptr<const PartShape>();
  };
  if (!part.outline || !part.holes) {
    auto built = build_part_shape_anew(part, turns, settings, grown);
    if (!built) return fail(std::move(built).error());
    return shared(std::move(*built));
  }
  AreaFreeKey key = area_free_key(part, turns, settings);
  const std::uint64_t hash = area_free_hash(key);
  if (const auto kept = kept_area_free(key, hash)) return shared(for_area(*kept, part, settings));
  auto built = build_part_shape_anew(part, turns, settings, grown);
  if (!built) return fail(std::move(built).error());
  std::shared_ptr<const PartShape> made = shared(std::move(*built));
  if (made) keep_area_free(std::move(key), hash, made);
  return made;
}

namespace {

Result<std::optional<PartShape>, NestError> build_part_shape_anew(const NestPart& part, std::int32_t turns,
                                                                  const SearchSettings& settings,
                                                                  const GrownRingsOnce* grown) {
  const unsigned quarter_turns = static_cast<unsigned>(turns & 3);
  auto turned_or = nest_result(part::turned_quarters(*part.outline, quarter_turns));
  if (!turned_or) return fail(std::move(turned_or).error());
  const Polygon turned = std::move(turned_or).value();

  const auto& box = turned.bounds();
  const double w = box.max_x - box.min_x;
  const double h = box.max_y - box.min_y;
  if (!(w <= settings.area_width - 2 * settings.edge_clearance + 1e-6) ||
      !(h <= settings.area_length - 2 * settings.edge_clearance + 1e-6)) {
    return std::optional<PartShape>{};
  }

  PartShape shape;
  // The grown rings come turned from the part's own frame, given or made here.
  const GrownRingsOnce own;
  const Result<GrownRings, NestError>& grown_or = (grown != nullptr ? *grown : own).rings(part, settings);
  if (!grown_or) return fail(grown_or.error());
  const GrownRings& rings = *grown_or;
  shape.collision_points = gap_ring_of(turned_ring(rings.collision, quarter_turns), settings.spacing, settings);
  // The in-hole ring holds the part grown by the clearance, the hole rings lie
  // in the true holes: a part accepted in a hole keeps the clearance.
  const double c = settings.in_hole_clearance;
  if (c == settings.spacing) {
    shape.in_hole_points = shape.collision_points;
    shape.in_hole_is_collision = true;
  } else {
    shape.in_hole_points = gap_ring_of(turned_ring(rings.in_hole, quarter_turns), c, settings);
  }
  std::vector<Ring> holes;
  holes.reserve(part.holes->size());
  for (const Polygon& hole : *part.holes) {
    auto hole_turned = nest_result(part::turned_quarters(hole, quarter_turns));
    if (!hole_turned) return fail(std::move(hole_turned).error());
    KOLVO_TRY(Ring ring, polygon_points_on_side(*hole_turned, RingSide::Enclosed));
    holes.push_back(std::move(ring));
  }
  shape.holes = SharedRings(std::move(holes));
  shape.part = part;
  KOLVO_TRY(shape.points, polygon_points(turned));
  shape.collision_bounds = ring_bounds(shape.collision_points);
  const GrownRingsOnce& once = grown != nullptr ? *grown : own;
  // Orientations that share their offset share their band builds too.
  std::optional<GrownRingsOnce::Bands> bands;
  if (grown != nullptr) bands = grown->turned_bands(part, settings, shape.collision_points, quarter_turns);
  if (bands) {
    shape.collision_bands = std::move(bands->rows);
    shape.collision_columns = std::move(bands->columns);
  } else {
    shape.collision_bands = EdgeBands::build(shape.collision_points);
    shape.collision_columns = EdgeBands::build_transposed(shape.collision_points);
  }
  // Orientations that share their offset share their sorts too.
  const auto sorted = [&](bool rising) {
    std::optional<Ring> shared;
    if (grown != nullptr) shared = grown->turned_sort(part, settings, shape.collision_points, quarter_turns, rising);
    return shared ? std::move(*shared) : sorted_corners(shape.collision_points, rising);
  };
  shape.collision_rising = sorted(true);
  shape.rising_ordered = std::none_of(shape.collision_points.begin(), shape.collision_points.end(),
                                      [](const Point& p) { return std::isnan(p.y); });
  shape.collision_leftmost = sorted(false);
  shape.leftmost_ordered = std::none_of(shape.collision_points.begin(), shape.collision_points.end(),
                                        [](const Point& p) { return std::isnan(p.x); });
  // Where the gap leaves the grown ring as made, each orientation's core is
  // the one core of the part's ring, turned with it.
  shape.collision_core = settings.spacing > kTouchSlack
                             ? turned_box(once.collision_core(part, settings), quarter_turns)
                             : inner_box(shape.collision_points, shape.collision_bands, shape.collision_columns);
  // Without a gap the collision ring is the outline's own ring moved inside
  // it by far less than a core's inset (gap_ring), so the collision core
  // lies inside the outline too and serves as its core.
  if (!(settings.spacing > 0)) {
    shape.outline_core = std::make_shared<const OutlineCore>(shape.points, shape.collision_core);
  } else if (const auto core = once.turned_outline_core(part, shape.points, quarter_turns)) {
    shape.outline_core = std::make_shared<const OutlineCore>(shape.points, *core);
  } else {
    shape.outline_core = std::make_shared<const OutlineCore>(shape.points);
  }
  shape.in_hole_bounds = ring_bounds(shape.in_hole_points);
  shape.bounds = Bounds{box.min_x, box.min_y, box.max_x, box.max_y};
  shape.position_range = Bounds{settings.edge_clearance, settings.edge_clearance,
                                settings.area_width - settings.edge_clearance - w,
                                settings.area_length - settings.edge_clearance - h};
  shape.turns = turns;
  shape.contact = std::make_shared<const ContactSamplingOnce>(shape.points, settings.spacing);
  shape.contact_spacing = settings.spacing;
  return std::optional<PartShape>(std::move(shape));
}

}  // namespace

GrownCover OutlineAreaBound::cover(const std::shared_ptr<const Polygon>& outline) {
  for (const auto& [known, value] : known_)
    if (known == outline || part::bit_equal(*known, *outline)) return value;
  const auto ring = polygon_points_on_side(*outline, RingSide::Enclosed);
  const GrownCover value = ring ? grown_cover(*ring, r_) : GrownCover{};
  if (known_.size() == kRemembered) known_.erase(known_.begin());
  known_.emplace_back(outline, value);
  return value;
}

std::optional<NestPart> box_stand_in(const NestPart& part, double spacing, OutlineAreaBound& bounds) {
  const Polygon& outline = *part.outline;
  if (outline.size() < kStandInCorners || outline.has_arcs() || !(spacing >= 0)) return std::nullopt;
  const geometry::Rect& b = outline.bounds();
  const double r = bounds.r();
  const double box = (b.max_x - b.min_x + 2 * r) * (b.max_y - b.min_y + 2 * r);
  if (!(bounds.of(part.outline) >= kStandInFill * box)) return std::nullopt;
  // The box's corners are the outline's extremes themselves, not sums.
  auto stand_in = Polygon::create({{b.min_x, b.min_y}, {b.max_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.max_y}});
  if (!stand_in) return std::nullopt;
  NestPart out = part;
  out.outline = std::make_shared<const Polygon>(std::move(*stand_in));
  return out;
}

std::optional<NestPart> reach_box_stand_in(const NestPart& part, const SearchSettings& settings,
                                           OutlineAreaBound& bounds) {
  const double s = settings.spacing;
  if (part.outline->size() < kStandInCorners || part.outline->has_arcs() || part.spacing_b_x || part.spacing_b_y)
    return std::nullopt;
  if (!(s > 0) || !std::isfinite(s) || bounds.r() != s || !(settings.in_hole_clearance >= s))
    return std::nullopt;
  if (!bounds.cover(part.outline).box_within_reach) return std::nullopt;
  return box_stand_in(part, s, bounds);
}

Result<Ring, NestError> placed_outline(const NestPart& part, std::int32_t turns, Point position) {
  auto turned = nest_result(part::turned_quarters(*part.outline, static_cast<unsigned>(turns & 3)));
  if (!turned) return fail(std::move(turned).error());
  KOLVO_TRY(Ring points, polygon_points(*turned));
  const geometry::Rect& box = turned->bounds();
  const double dx = position.x - box.min_x, dy = position.y - box.min_y;
  for (Point& p : points) p = {p.x + dx, p.y + dy};
  return points;
}

}  // namespace kolvo::nest
