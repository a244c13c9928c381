/*
 * Shows a member bent by cutting its copy's outline across the member and turning the cut piece
 * rigidly about a pivot near the member's start. Bends on one copy are applied in turn, each to
 * the outline the ones before it left. Both sides of a cut have to be one outer ring, or the whole
 * call fails. Copies that no bend names keep their outline, and free pieces follow their copy in
 * the output.
 */
#include "assembly/bent_parts.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "assembly/oblique_slabs/vec3_math.h"
#include "geometry/boolean_ops.h"

namespace kolvo::assembly {
namespace {

namespace sm = slab_math;
using geometry::Point;
using geometry::Polygon;
using part::Vec3;

constexpr double kPivotShare = 0.15000000000000002;  // 1 − 0.85 in floating point
constexpr double kHalfPlaneReach = 1e6;              // mm, far beyond any piece

// Compares representations, so 0.0 and -0.0 count as different.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
// Maps every NaN to one pattern, so two NaN coordinates are equal whatever their payloads.
std::uint64_t bits_nan_one(double x) { return std::isnan(x) ? 0x7ff8000000000000ull : bits(x); }
bool same_point(const Point& a, const Point& b) {
  return bits_nan_one(a.x) == bits_nan_one(b.x) && bits_nan_one(a.y) == bits_nan_one(b.y);
}

Result<std::vector<Polygon>> clip(const std::vector<Polygon>& subject, const std::vector<Polygon>& with,
                                  geometry::ClipOp op) {
  auto out = geometry::polygon_clip(subject, with, op, geometry::FillRule::NonZero);
  if (!out) return fail(out.error().text());
  return std::move(*out).take_polygons();
}

struct Turn {
  Vec3 point;
  Vec3 axis;
  double angle = 0.0;
};

// Leaves out the frame's origin, so it serves for directions as well as offsets; a point needs
// f.origin added.
Vec3 in_frame(const part::Frame3& f, double x, double y) {
  return sm::add(sm::scale(f.u, x), sm::scale(f.v, y));
}

Vec3 unit_or_up(const Vec3& a) {
  const double n = sm::length(a);
  // The negated test also sends a NaN length to the fallback.
  if (!(n >= 1e-12)) return {0.0, 0.0, 1.0};
  return sm::scale(a, 1.0 / n);
}

Turn member_turn(const MemberBend& bend, const part::Frame3& f, double thickness, const Point& pivot,
                 const Point& along) {
  const BentMember& m = bend.member;
  // The free piece reaches over the 0.85 of the length beyond the pivot, so this angle shifts its
  // end by tip: length 20 and tip 1.7 give asin(1.7 / 17), about 5.7 degrees. The tip must not
  // exceed that reach, or asin gives NaN.
  const double theta = std::asin(m.tip / (0.85 * m.length()));
  Vec3 point = sm::add(f.origin, in_frame(f, pivot.x, pivot.y));
  if (m.sliding) {
    point = sm::add(point, sm::scale(f.w, thickness / 2));
    // A sliding member bends out of the piece's plane, so its axis lies in that plane, square to
    // the member.
    const Vec3 axis = unit_or_up(in_frame(f, -along.y, along.x));
    const Vec3 member_dir = in_frame(f, along.x, along.y);
    // Picks the sign that sends a positive tip toward w, whichever way the frame is handed; with
    // no side to pick, sigma 0 leaves the piece unturned.
    const double side = sm::dot(f.w, sm::cross(axis, member_dir));
    const double sigma = side > 0 ? 1.0 : side < 0 ? -1.0 : 0.0;
    return {point, axis, bend.fraction * sigma * theta};
  }
  // Other members bend within the piece's plane, about its normal.
  return {point, unit_or_up(sm::cross(f.u, f.v)), bend.fraction * theta};
}

Polygon rect_ring(const Point& p, const Point& along, const Point& across) {
  const double r = kHalfPlaneReach;
  const auto at = [&](double a, double c) {
    return Point{p.x + r * a * along.x + r * c * across.x, p.y + r * a * along.y + r * c * across.y};
  };
  // Built from four distinct corners; cannot fail for a unit direction.
  return Polygon::create({at(0, 1), at(1, 1), at(1, -1), at(0, -1)}).value();
}

// Changes a clone, because the geometry is held by shared pointer and other copies may use it too.
std::shared_ptr<const part::PartGeometry> with_outline(const part::PartGeometry& piece, Polygon outline) {
  part::PartGeometry copy = piece.clone();
  copy.outline = std::move(outline);
  return std::make_shared<const part::PartGeometry>(std::move(copy));
}

}  // namespace

bool same_bent_member(const BentMember& a, const BentMember& b) {
  if (a.name != b.name || a.into != b.into || a.sliding != b.sliding) return false;
  if (bits(a.depth) != bits(b.depth) || bits(a.tip) != bits(b.tip) || bits(a.yoke) != bits(b.yoke)) return false;
  if (!same_point(a.hinge_start, b.hinge_start) || !same_point(a.hinge_end, b.hinge_end)) return false;
  const auto& va = a.outline.vertices();
  const auto& vb = b.outline.vertices();
  if (va.size() != vb.size()) return false;
  for (std::size_t i = 0; i < va.size(); ++i) {
    if (!same_point(va[i], vb[i])) return false;
  }
  return true;
}

// An equal member must not be bent twice: the first cut has already taken its free area away, so
// the second would find no free ring and fail.
std::vector<MemberBend> distinct_member_bends(std::span<const BentMember> members) {
  std::vector<MemberBend> out;
  for (const BentMember& m : members) {
    bool seen = false;
    for (const MemberBend& kept : out) seen = seen || same_bent_member(kept.member, m);
    if (!seen) out.push_back(MemberBend{m, 1.0});
  }
  return out;
}

Result<Polygon> single_outer_ring(const BentMember& member, std::span<const Polygon> polygons) {
  const Polygon* found = nullptr;
  std::size_t count = 0;
  for (const Polygon& p : polygons) {
    // Rings of zero or negative area, such as holes, are not counted as pieces.
    if (p.signed_area() > 0) {
      ++count;
      found = &p;
    }
  }
  if (count != 1) {
    return fail(member.name + ": the hinge cuts the part into " + std::to_string(count) + " pieces a side, not one");
  }
  return *found;
}

Result<std::vector<part::PlacedPart>> bend_placed_parts(std::span<const part::PlacedPart> parts,
                                                           std::span<const MemberBend> bends) {
  if (bends.empty()) return part::clone_placed_parts(parts);
  std::vector<part::PlacedPart> out;
  out.reserve(parts.size() + bends.size());
  for (const part::PlacedPart& part : parts) {
    part::PlacedPart current = part;
    std::vector<part::PlacedPart> free_pieces;
    for (const MemberBend& bend : bends) {
      const BentMember& m = bend.member;
      if (m.name != part.name) continue;
      const Point hinge = m.hinge_start;
      const Point end = m.hinge_end;
      const double length = m.length();
      // A unit vector only if the hinge's two ends differ, since the length divides.
      const Point along{(end.x - hinge.x) / length, (end.y - hinge.y) / length};
      // A clockwise quarter turn of along, which makes rect_ring run counterclockwise: along (1,
      // 0) gives across (0, -1).
      const Point across{along.y, -along.x};
      // With the hinge running from 0 to 20 the pivot sits at 3, and the first 3 stay with the
      // copy.
      const Point pivot{hinge.x + kPivotShare * (end.x - hinge.x), hinge.y + kPivotShare * (end.y - hinge.y)};
      // Reads current, not part, so a second bend cuts what the first one left.
      const std::vector<Polygon> piece{current.part->outline};
      KOLVO_TRY(const std::vector<Polygon> member_area, clip(piece, {m.outline}, geometry::ClipOp::Intersection));
      KOLVO_TRY(const std::vector<Polygon> free_region,
                clip(member_area, {rect_ring(pivot, along, across)}, geometry::ClipOp::Intersection));
      // Subtracts the free region instead of clipping with the other half-plane, so the rest of
      // the copy beyond the pivot stays.
      KOLVO_TRY(const std::vector<Polygon> staying_region, clip(piece, free_region, geometry::ClipOp::Difference));
      const Turn turn = member_turn(bend, current.frame, current.part->thickness, pivot, along);
      KOLVO_TRY(Polygon staying_ring, single_outer_ring(m, staying_region));
      KOLVO_TRY(Polygon free_ring, single_outer_ring(m, free_region));
      // Three bends on "leg" give "leg~free", "leg~free1" and "leg~free2".
      std::string free_name = current.name + "~free";
      if (!free_pieces.empty()) free_name += std::to_string(free_pieces.size());
      free_pieces.push_back(part::PlacedPart{
          std::move(free_name), with_outline(*current.part, std::move(free_ring)),
          part::turn_placement(current.frame, turn.point, turn.axis, turn.angle)});
      current.part = with_outline(*current.part, std::move(staying_ring));
    }
    out.push_back(std::move(current));
    for (part::PlacedPart& p : free_pieces) out.push_back(std::move(p));
  }
  return out;
}

}  // namespace kolvo::assembly
