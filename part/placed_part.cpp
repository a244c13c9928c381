/*
 * Sets flat parts in space by a frame of an origin and three axes, and measures, moves, mirrors
 * and turns whole sets of them. The moves rewrite frames only; their results point at the same
 * part records as the input. The mirror and the turn to a view first measure the set, because both
 * work about its middle. Axes are not normalised here, so a frame that is skewed or scaled stays
 * so.
 */
#include "part/placed_part.h"

#include <cmath>
#include <limits>
#include <utility>

namespace kolvo::part {
namespace {

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scale(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The vector's image under the frame's axes (no origin).
Vec3 frame_vector(const Frame3& t, const Vec3& x) {
  return add(add(scale(t.u, x[0]), scale(t.v, x[1])), scale(t.w, x[2]));
}

// Rodrigues: x cos a + (k × x) sin a + k (k · x)(1 − cos a).
Vec3 rotate(const Vec3& x, const Vec3& k, double c, double s) {
  // Holds only for a k of unit length. The caller passes cosine and sine so that one pair serves
  // several vectors.
  return add(add(scale(x, c), scale(cross(k, x), s)), scale(k, dot(k, x) * (1.0 - c)));
}

// minNum / maxNum: a NaN newcomer leaves the field as it was.
void widen(Bounds3& into, const Bounds3& b) {
  for (int i = 0; i < 3; ++i) {
    into.min[i] = std::fmin(into.min[i], b.min[i]);
    into.max[i] = std::fmax(into.max[i], b.max[i]);
  }
}

template <typename Keep>
Bounds3 union_bounds(std::span<const PlacedPart> parts, Keep keep) {
  // Starts from the first kept part, so a selection that keeps none gives a default Bounds3 and
  // not an inverted infinite box.
  std::optional<Bounds3> out;
  for (const PlacedPart& p : parts) {
    if (!keep(p)) continue;
    const Bounds3 b = placed_part_bounds_3d(p);
    if (!out) {
      out = b;
    } else {
      widen(*out, b);
    }
  }
  return out.value_or(Bounds3{});
}

}  // namespace

PlacedPart PlacedPart::make(std::string name, PartGeometry part, const Frame3& frame) {
  return PlacedPart{std::move(name), std::make_shared<const PartGeometry>(std::move(part)), frame};
}

Vec3 frame_point(const Frame3& frame, const Vec3& p) { return add(frame.origin, frame_vector(frame, p)); }

Frame3 compose_frames(const Frame3& t, const Frame3& f) {
  // Applies f first, then t. The origin is mapped as a point, the axes as directions, which the
  // origin of t must not shift.
  return Frame3{frame_point(t, f.origin), frame_vector(t, f.u), frame_vector(t, f.v), frame_vector(t, f.w)};
}

// The triple product is 1 for a right-handed frame of unit, square axes and -1 for a mirrored one.
double frame_handedness(const Frame3& frame) { return dot(frame.u, cross(frame.v, frame.w)); }

Bounds3 placed_part_bounds_3d(const PlacedPart& placed) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starts inside out so that the first corner sets both ends. A placed part without geometry
  // returns this box, which changes nothing when widened into another.
  Bounds3 out{{inf, inf, inf}, {-inf, -inf, -inf}};
  if (!placed.part) return out;
  const geometry::Rect& r = placed.part->outline.bounds();
  const double t = placed.part->thickness;
  // A turned frame can carry any of the eight corners to an extreme, so all are tried. They are
  // corners of the outline's box, so for a turned round piece the result can exceed the piece
  // itself.
  for (double x : {r.min_x, r.max_x}) {
    for (double y : {r.min_y, r.max_y}) {
      for (double z : {0.0, t}) {
        const Vec3 p = frame_point(placed.frame, {x, y, z});
        for (int i = 0; i < 3; ++i) {
          if (std::isnan(p[i])) continue;
          out.min[i] = std::min(out.min[i], p[i]);
          out.max[i] = std::max(out.max[i], p[i]);
        }
      }
    }
  }
  return out;
}

std::vector<PlacedPart> clone_placed_parts(std::span<const PlacedPart> parts) {
  // Names and frames are copied, but the part records stay shared with the input.
  return std::vector<PlacedPart>(parts.begin(), parts.end());
}

std::vector<PlacedPart> transform_placed_parts(std::span<const PlacedPart> parts, const Frame3& t) {
  std::vector<PlacedPart> out;
  out.reserve(parts.size());
  for (const PlacedPart& p : parts) out.push_back(PlacedPart{p.name, p.part, compose_frames(t, p.frame)});
  return out;
}

Bounds3 placed_parts_bounds(std::span<const PlacedPart> parts) {
  return union_bounds(parts, [](const PlacedPart&) { return true; });
}

Bounds3 placed_parts_bounds_named(std::span<const PlacedPart> parts, std::span<const std::string> names) {
  return union_bounds(parts, [&](const PlacedPart& p) {
    // Every part that bears a listed name counts, and a name that matches no part is ignored.
    for (const std::string& n : names) {
      if (n == p.name) return true;
    }
    return false;
  });
}

std::vector<PlacedPart> mirror_placed_parts_x(std::span<const PlacedPart> parts) {
  const Bounds3 b = placed_parts_bounds(parts);
  std::vector<PlacedPart> out;
  out.reserve(parts.size());
  for (const PlacedPart& p : parts) {
    Frame3 f = p.frame;
    // Reflects about the middle of the set, so its x extent stays the same: with bounds 10 and 50,
    // an origin at x = 20 goes to 40. Negating the x of all three axes completes the mirror and
    // flips the frame's handedness, while the part record stays as it is.
    f.origin[0] = b.min[0] + b.max[0] - f.origin[0];
    f.u[0] = -f.u[0];
    f.v[0] = -f.v[0];
    f.w[0] = -f.w[0];
    out.push_back(PlacedPart{p.name, p.part, f});
  }
  return out;
}

std::vector<PlacedPart> turn_parts_to_view(std::span<const PlacedPart> parts, double dx, double dy) {
  std::vector<PlacedPart> mirrored = mirror_placed_parts_x(parts);
  const Bounds3 b = placed_parts_bounds(mirrored);
  const double cx = (b.min[0] + b.max[0]) / 2;
  const double cy = (b.min[1] + b.max[1]) / 2;
  const double cz = (b.min[2] + b.max[2]) / 2;
  // The mirror has turned the direction (dx, dy) into (-dx, dy), and this is its angle. The frame
  // below turns by -theta and so brings it onto +x: for (0, 1) theta is 90 degrees, and the y axis
  // lands on (1, 0).
  const double theta = std::atan2(dy, -dx);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // The origin is the centre less its turned image, which keeps the centre of the set in place.
  const Frame3 turn{{cx - (c * cx + s * cy), cy - (c * cy - s * cx), cz - cz}, {c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  return transform_placed_parts(mirrored, turn);
}

Frame3 turn_placement(const Frame3& frame, const Vec3& point, const Vec3& axis, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // The origin turns as an offset from the point, the axes as bare directions. The axis must be a
  // unit vector and the angle is in radians.
  return Frame3{add(point, rotate(sub(frame.origin, point), axis, c, s)), rotate(frame.u, axis, c, s),
                rotate(frame.v, axis, c, s), rotate(frame.w, axis, c, s)};
}

}  // namespace kolvo::part
