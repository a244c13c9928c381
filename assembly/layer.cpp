/*
 * Works out where a part goes across a layer joint, tests whether two placed copies satisfy one,
 * and carries a whole placed piece to a new position. The frames' u, v and w are taken as
 * orthonormal, so dot products with them recover a point's own coordinates. A part that is a piece
 * by itself takes the frame from `place_across_layer` directly; a larger piece is laid out first,
 * and `move_piece` then brings its joined copy onto that frame.
 */
#include "assembly/layer.h"

#include <cmath>

namespace kolvo::assembly {
namespace {

using geometry::Point;
using part::Frame3;
using part::Vec3;

// Serves both for differences of unit directions and for distances between contact points in
// millimetres.
constexpr double kHoldTolerance = 1e-6;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scale(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// A line whose ends coincide gives 0 / 0; the NaN reaches `apart`, so the joint counts as not
// holding.
Point unit(const part::Line2& line) {
  const double dx = line[1].x - line[0].x;
  const double dy = line[1].y - line[0].y;
  const double len = std::hypot(dx, dy);
  return {dx / len, dy / len};
}

Vec3 in_plane(const Frame3& f, Point a) { return add(scale(f.u, a.x), scale(f.v, a.y)); }

// Not below the tolerance, NaN included.
bool apart(const Vec3& a, const Vec3& b) { return !(length(sub(a, b)) < kHoldTolerance); }

// The point X of the world moved by the move taking `from` to `to`.
Vec3 move_point(const Frame3& from, const Frame3& to, const Vec3& x) {
  // The old axes give the offset in `from`'s coordinates and the new ones rebuild it, so
  // `from.origin` lands on `to.origin`.
  const Vec3 r = sub(x, from.origin);
  return add(to.origin, add(add(scale(to.u, dot(r, from.u)), scale(to.v, dot(r, from.v))), scale(to.w, dot(r, from.w))));
}
// Leaves both origins out: an axis turns with the piece but does not shift.
Vec3 move_direction(const Frame3& from, const Frame3& to, const Vec3& y) {
  return add(add(scale(to.u, dot(y, from.u)), scale(to.v, dot(y, from.v))), scale(to.w, dot(y, from.w)));
}

}  // namespace

CopyPlacement place_across_layer(const TabSlotMate& joint, bool from_tab, const CopyPlacement& known,
                                 const std::shared_ptr<const PartGeometry>& other, double handedness) {
  const part::Line2& known_line = from_tab ? joint.tabEdge : joint.slotLine;
  const part::Line2& other_line = from_tab ? joint.slotLine : joint.tabEdge;
  // Height of the contact plane in each part's own z. With an 18 mm slot part and 0.1 mm
  // clearance, going from the slot gives c = 18.1 and b = 0; going from the tab gives c = 0 and b
  // = 18.1.
  const double c = from_tab ? 0.0 : known.part->thickness + joint.clearance;
  const double b = from_tab ? other->thickness + joint.clearance : 0.0;
  const Frame3& K = known.frame;
  const Point k = unit(known_line);
  const Point d = unit(other_line);
  const Vec3 kw = in_plane(K, k);
  const Vec3 pw = cross(K.w, kw);
  Frame3 f;
  f.w = K.w;
  // d.x · u + d.y · v comes to `kw`, as the `pw` terms cancel, so the two lines run the same way.
  // Here u × v = w, which is right-handed.
  f.u = sub(scale(kw, d.x), scale(pw, d.y));
  f.v = add(scale(kw, d.y), scale(pw, d.x));
  const double first = part::frame_handedness(f);
  // Reversing `pw` mirrors the part about its line, while the line's direction and w stay put. A
  // handedness of 0 keeps the first choice.
  if ((first > 0 && handedness < 0) || (first < 0 && handedness > 0)) {
    f.u = add(scale(kw, d.x), scale(pw, d.y));
    f.v = sub(scale(kw, d.y), scale(pw, d.x));
  }
  const Vec3 x = part::frame_point(K, {known_line[0].x, known_line[0].y, c});
  // Solved so that the start of the other line, at height b, falls exactly on x.
  f.origin = sub(sub(sub(x, scale(f.u, other_line[0].x)), scale(f.v, other_line[0].y)), scale(f.w, b));
  return CopyPlacement{other, f};
}

bool layer_joint_holds(const TabSlotMate& joint, const CopyPlacement& tab, const CopyPlacement& slot) {
  if (!tab.part || !slot.part) return false;
  // Parallel is not enough: opposite directions differ by 2 and are refused.
  if (apart(in_plane(tab.frame, unit(joint.tabEdge)), in_plane(slot.frame, unit(joint.slotLine)))) return false;
  if (apart(tab.frame.w, slot.frame.w)) return false;
  const double h = slot.part->thickness + joint.clearance;
  const Vec3 on_tab = part::frame_point(tab.frame, {joint.tabEdge[0].x, joint.tabEdge[0].y, 0});
  const Vec3 on_slot = part::frame_point(slot.frame, {joint.slotLine[0].x, joint.slotLine[0].y, h});
  return !apart(on_tab, on_slot);
}

// `from` and `to` must not refer to frames inside `builder`, since the loop rewrites those while
// still reading both. If the two differ in handedness, the move is a reflection and flips each
// copy it moves.
Status move_piece(AssemblyBuilder& builder, const std::string& part, const Frame3& from, const Frame3& to) {
  for (const std::string& name : parts_of_piece(builder, piece_of_part(builder, part))) {
    KOLVO_TRY(std::size_t at, part_index(builder, name));
    for (CopyPlacement& copy : builder.placements[at]) {
      if (!copy.placed()) continue;
      const Frame3 f = copy.frame;
      copy.frame = Frame3{move_point(from, to, f.origin), move_direction(from, to, f.u), move_direction(from, to, f.v),
                          move_direction(from, to, f.w)};
    }
  }
  if (!builder.index.contains(part)) return fail("no part named \"" + part + "\"");
  return ok();
}

}  // namespace kolvo::assembly
