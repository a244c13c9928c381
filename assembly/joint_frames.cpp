/*
 * Works out where a second piece sits when one piece is placed and a joint connects them.
 * place_across_joint picks the rule for the joint's kind, and each rule runs from either end of
 * the joint. The rules share one scheme: carry the known piece's line, side and face normal into
 * space, choose the directions the other piece's line, side and thickness must follow, write u, v
 * and w from those, then solve the origin so that a point of one line meets its counterpart.
 */
#include "assembly/joint_frames.h"

#include <cmath>
#include <numbers>

namespace kolvo::assembly {
namespace {

using geometry::Point;
using part::Frame3;
using part::MateKind;
using part::Vec3;

constexpr double kRightAngleTolerance = 1e-6;
// Above a right angle (with its tolerance) a butt or straddle tab leans over
// its other face.
constexpr double kPastRightAngle = 1.5707973267948965;

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 operator-(const Vec3& a) { return {-a[0], -a[1], -a[2]}; }
Vec3 operator*(double k, const Vec3& a) { return {k * a[0], k * a[1], k * a[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

struct Dir {
  Point d;  // unit direction
  Point n;  // left normal
};

// The ends must differ, or the division by a zero length leaves no usable direction. Their order
// fixes the left side: (0, 0) to (10, 0) gives n = (0, 1), the reverse gives (0, −1).
Dir dir_of(const Line2& line) {
  const double dx = line[1].x - line[0].x;
  const double dy = line[1].y - line[0].y;
  const double len = std::hypot(dx, dy);
  const Point d{dx / len, dy / len};
  return {d, Point{-d.y, d.x}};
}

Point negated(Point p) { return {-p.x, -p.y}; }

// K(a): a 2-D direction of the known part in space.
Vec3 k_dir(const Frame3& f, Point a) { return a.x * f.u + a.y * f.v; }
// K[p, z]: a point of the known part in space.
Vec3 k_point(const Frame3& f, Point p, double z) { return f.origin + p.x * f.u + p.y * f.v + z * f.w; }

bool is_tab_slot_family(MateKind kind) {
  switch (kind) {
    case MateKind::TabSlot:
    case MateKind::EdgeNotch:
    case MateKind::TwistLock:
    case MateKind::TSlide:
    case MateKind::Butt:
    case MateKind::Straddle:
      return true;
    default:
      return false;
  }
}

bool butt_or_straddle(MateKind kind) { return kind == MateKind::Butt || kind == MateKind::Straddle; }
bool centred(MateKind kind) {
  return kind == MateKind::TabSlot || kind == MateKind::TwistLock || kind == MateKind::TSlide;
}

// The tab's side: the left normal for a straddle, otherwise the tab edge's body side.
Result<Point> tab_side(BodySideCache& cache, const TabSlotMate& j, const std::shared_ptr<const PartGeometry>& tab) {
  if (j.kind == MateKind::Straddle) return dir_of(j.tabEdge).n;
  return part::body_side(cache, tab, j.tabEdge);
}

// A named side wins, 1 for the left normal and 2 for the right. The outline is asked only when no
// side is named and the kind is neither butt nor straddle.
Result<Point> slot_material_side(BodySideCache& cache, const TabSlotMate& j,
                                 const std::shared_ptr<const PartGeometry>& slot) {
  const Point ns = dir_of(j.slotLine).n;
  if (slot_side(j) == 1) return ns;
  if (slot_side(j) == 2) return negated(ns);
  if (butt_or_straddle(j.kind)) return ns;
  return part::body_side(cache, slot, j.slotLine);
}

Result<CopyPlacement> place_tab_slot(BodySideCache& cache, const TabSlotMate& j, bool from_tab,
                                     const CopyPlacement& known, const std::shared_ptr<const PartGeometry>& other) {
  const auto& tab_piece = from_tab ? known.part : other;
  const auto& slot_piece = from_tab ? other : known.part;
  // The known side's line is asked first.
  Point T{}, N{};
  // If both lookups would fail, this order makes the known side's failure the one returned.
  if (from_tab) {
    KOLVO_TRY(T, tab_side(cache, j, tab_piece));
    KOLVO_TRY(N, slot_material_side(cache, j, slot_piece));
  } else {
    KOLVO_TRY(N, slot_material_side(cache, j, slot_piece));
    KOLVO_TRY(T, tab_side(cache, j, tab_piece));
  }
  const Frame3& K = known.frame;
  const double tK = known.part->thickness;
  const double tU = other->thickness;
  const bool back = slot_from_back(j);
  // Only a butt joint leans; the other kinds here stand at a right angle whatever the angle says.
  // Near a right angle the cosine and sine are skipped too, so the axes pick up no rounding from
  // them.
  const bool tilted = j.kind == MateKind::Butt && std::fabs(j.angle - std::numbers::pi / 2) > kRightAngleTolerance;
  const bool past_right = j.angle > kPastRightAngle;
  const Dir e = dir_of(j.tabEdge);
  const Dir s = dir_of(j.slotLine);
  const double c = std::cos(j.angle);
  const double sn = std::sin(j.angle);
  const Point tE0 = j.tabEdge[0];
  const Point sL0 = j.slotLine[0];
  Frame3 f;
  if (!from_tab) {
    const Vec3 S = k_dir(K, s.d);
    const Vec3 N3 = k_dir(K, N);
    const Vec3 Wn = back ? -K.w : K.w;
    Vec3 D = Wn, W = N3;
    if (tilted) {
      // The angle runs from the slot's side N3 up to the tab: 60 degrees gives D = 0.5 N3 + 0.87
      // Wn. W stays perpendicular to D, and at 90 degrees the two return to Wn and N3.
      D = c * N3 + sn * Wn;
      W = sn * N3 - c * Wn;
    }
    // Sends the tab edge's direction to S and its side T to D: a tab vector p becomes (p · e.d) S
    // + (p · T) D.
    f.u = e.d.x * S + T.x * D;
    f.v = e.d.y * S + T.y * D;
    f.w = W;
    // Height at which the tab edge stops. On a slot piece 18 thick with clearance 0.2, a butt or
    // straddle tab stops at 18.2 in front or −0.2 behind; the other kinds sit on the face, at 18
    // or 0.
    const double z0 = butt_or_straddle(j.kind) ? (back ? -j.clearance : tK + j.clearance) : (back ? 0.0 : tK);
    // Depth in the tab's thickness that lies on the slot line: the middle for centred kinds, z = 0
    // for an edge notch. For butt and straddle it changes from z = tU to z = 0 once the angle
    // passes a right angle.
    const double off = centred(j.kind) ? tU / 2 : j.kind == MateKind::EdgeNotch ? 0.0 : (past_right ? 0.0 : tU);
    // Solved so that the tab edge's start, at depth off, lands on the slot line's start at height
    // z0.
    f.origin = k_point(K, sL0, z0) - tE0.x * f.u - tE0.y * f.v - off * W;
  } else {
    const Vec3 E = k_dir(K, e.d);
    const Vec3 T3 = k_dir(K, T);
    Vec3 M = K.w, W = back ? -T3 : T3;
    if (tilted) {
      // The other branch's tilt solved backwards: T3 stands for its D and K.w for its W, which
      // gives M as its N3 and W as its Wn.
      M = sn * K.w + c * T3;
      W = sn * T3 - c * K.w;
      // From the back face the tab's frame is mirrored through its thickness:
      // negating W after the tilt keeps this the inverse of placing the tab.
      if (back) W = -W;
    }
    f.u = s.d.x * E + N.x * M;
    f.v = s.d.y * E + N.y * M;
    f.w = W;
    const double z1 = centred(j.kind) ? tK / 2 : j.kind == MateKind::EdgeNotch ? 0.0 : (past_right ? 0.0 : tK);
    const double g = butt_or_straddle(j.kind) ? (back ? -j.clearance : tU + j.clearance) : (back ? 0.0 : tU);
    f.origin = k_point(K, tE0, z1) - sL0.x * f.u - sL0.y * f.v - g * W;
  }
  return CopyPlacement{other, f};
}

// Uses both left normals as they are and reads no angle, slot side or clearance, so no lookup is
// needed and nothing can fail. The tab edge runs into the slot piece from its front face, square
// to it, and the edge's normal follows the slot line.
CopyPlacement place_pivot(const TabSlotMate& j, bool from_tab, const CopyPlacement& known,
                          const std::shared_ptr<const PartGeometry>& other) {
  const Frame3& K = known.frame;
  const double tK = known.part->thickness;
  const double tU = other->thickness;
  const Dir e = dir_of(j.tabEdge);
  const Dir s = dir_of(j.slotLine);
  Frame3 f;
  if (!from_tab) {
    const Vec3 S = k_dir(K, s.d);
    const Vec3 N3 = k_dir(K, s.n);
    f.u = e.n.x * S - e.d.x * K.w;
    f.v = e.n.y * S - e.d.y * K.w;
    f.w = -N3;
    // f.w is −N3, so tU / 2 along N3 is half a thickness back, which centres the tab on the slot
    // line.
    f.origin = k_point(K, j.slotLine[0], tK) - j.tabEdge[0].x * f.u - j.tabEdge[0].y * f.v + (tU / 2) * N3;
  } else {
    const Vec3 E = k_dir(K, e.d);
    const Vec3 NT = k_dir(K, e.n);
    f.u = s.d.x * NT - s.n.x * K.w;
    f.v = s.d.y * NT - s.n.y * K.w;
    f.w = -E;
    // Stepping tU along E, against f.w, puts the slot piece's front face at the start of the tab
    // edge.
    f.origin = k_point(K, j.tabEdge[0], tK / 2) + tU * E - j.slotLine[0].x * f.u - j.slotLine[0].y * f.v;
  }
  return CopyPlacement{other, f};
}

// The frame turned over in place through a thickness t.
Frame3 turned_over_in_place(Frame3 f, double t) {
  // Depth z now reads t − z, so the piece fills the same space with its faces exchanged. u and v
  // stay, which reverses the frame's handedness. The origin has to move before w is negated.
  f.origin = f.origin + t * f.w;
  f.w = -f.w;
  return f;
}

}  // namespace

Result<CopyPlacement> finger_frame(BodySideCache& cache, const TabSlotMate& joint, bool from_tab,
                                   const CopyPlacement& known, const std::shared_ptr<const PartGeometry>& other) {
  const Line2& LK = from_tab ? joint.tabEdge : joint.slotLine;
  const Line2& LU = from_tab ? joint.slotLine : joint.tabEdge;
  KOLVO_TRY(Point BK, part::body_side(cache, known.part, LK));
  KOLVO_TRY(Point BU, part::body_side(cache, other, LU));
  const double a = joint.angle;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double cot_half = 1.0 / std::tan(a / 2);
  // Both terms are 1 at a right angle; below it the cotangent is larger, above it the sine. 60
  // degrees gives max(0.87, 1.73) = 1.73 and 120 degrees gives max(0.87, 0.58) = 0.87.
  const double k = std::isnan(cot_half) ? s : std::max(s, cot_half);
  const Frame3& K = known.frame;
  const Vec3 B = k_dir(K, BK);
  // The other piece's body side follows D, which leaves the known body's direction B by the
  // joint's angle; at 90 degrees D is K.w and W is B.
  const Vec3 D = c * B + s * K.w;
  const Vec3 W = s * B - c * K.w;
  const Dir dK = dir_of(LK);
  const Dir dU = dir_of(LU);
  Frame3 f;
  f.u = dU.d.x * k_dir(K, dK.d) + BU.x * D;
  f.v = dU.d.y * k_dir(K, dK.d) + BU.y * D;
  f.w = W;
  // At 90 degrees k is 1: with a known piece 18 thick and the other 12, the other line starts 18
  // up along K.w and 12 out from the known line, away from the body.
  f.origin = k_point(K, LK[0], 0) + (k * known.part->thickness) * D - (k * other->thickness) * B -
             LU[0].x * f.u - LU[0].y * f.v;
  return CopyPlacement{other, f};
}

Result<CopyPlacement> half_lap_frame(BodySideCache& cache, double angle, const Line2& known_line,
                                     const CopyPlacement& known, const Line2& other_line,
                                     const std::shared_ptr<const PartGeometry>& other, double depth_sum) {
  KOLVO_TRY(Point BK, part::body_side(cache, known.part, known_line));
  const Frame3& K = known.frame;
  const Dir dK = dir_of(known_line);
  const Vec3 S = k_dir(K, dK.d);
  const Vec3 B = k_dir(K, BK);
  const Vec3 X = cross(S, B);
  // In doubles cos(π/2) is about 6e-17, not 0, so a right-angled lap takes X itself to avoid that
  // slant. Other angles swing R from S towards X.
  const Vec3 R = std::fabs(angle - std::numbers::pi / 2) <= kRightAngleTolerance
                     ? X
                     : std::cos(angle) * S + std::sin(angle) * X;
  KOLVO_TRY(Point BU, part::body_side(cache, other, other_line));
  const Dir dU = dir_of(other_line);
  // The other body side goes to −B, so the two bodies face opposite ways. Whether that side is the
  // left or right normal of its line sets the sign of w, which keeps the frame right-handed in
  // both cases.
  const double sigma = BU.x * dU.n.x + BU.y * dU.n.y > 0 ? 1.0 : -1.0;
  Frame3 f;
  f.u = dU.d.x * R - BU.x * B;
  f.v = dU.d.y * R - BU.y * B;
  f.w = sigma * cross(B, R);
  const Point mK{known_line[0].x + 0.5 * (known_line[1].x - known_line[0].x),
                 known_line[0].y + 0.5 * (known_line[1].y - known_line[0].y)};
  const Point mU{other_line[0].x + 0.5 * (other_line[1].x - other_line[0].x),
                 other_line[0].y + 0.5 * (other_line[1].y - other_line[0].y)};
  // Depths of 20 and 30 put the other line's midpoint 50 along B from the known one. Matching
  // midpoints lets the lines differ in length, and both are taken at mid-thickness.
  const Vec3 M = k_point(K, mK, known.part->thickness / 2) + depth_sum * B;
  f.origin = M - mU.x * f.u - mU.y * f.v - (other->thickness / 2) * f.w;
  return CopyPlacement{other, f};
}

Result<CopyPlacement> place_across_joint(BodySideCache& cache, const TabSlotMate& joint, bool from_tab,
                                         const CopyPlacement& known, const CopyPlacement& other) {
  // The null check has to precede the rules, which read both parts. Of `other` only the part is
  // used, its frame is ignored, and a kind no test below catches ends in the finger rule.
  if (joint.kind == MateKind::Layer) return fail("a layer joins rigid pieces, not parts");
  if (!known.part || !other.part) return fail("a joint is placed from a placed copy onto a piece");
  if (is_tab_slot_family(joint.kind)) return place_tab_slot(cache, joint, from_tab, known, other.part);
  if (joint.kind == MateKind::Pivot) return place_pivot(joint, from_tab, known, other.part);
  const auto& tab_piece = from_tab ? known.part : other.part;
  const auto& slot_piece = from_tab ? other.part : known.part;
  if (joint.kind == MateKind::HalfLap) {
    KOLVO_TRY(double tab_depth, part::notch_depth(cache, tab_piece, joint.tabEdge));
    KOLVO_TRY(double slot_depth, part::notch_depth(cache, slot_piece, joint.slotLine));
    const Line2& known_line = from_tab ? joint.tabEdge : joint.slotLine;
    const Line2& other_line = from_tab ? joint.slotLine : joint.tabEdge;
    return half_lap_frame(cache, joint.angle, known_line, known, other_line, other.part, tab_depth + slot_depth);
  }
  // Finger: when the named slot side disagrees with the material, the tab goes in turned over.
  const Point ns = dir_of(joint.slotLine).n;
  Point V{};
  if (slot_side(joint) == 0) {
    KOLVO_TRY(V, part::body_side(cache, slot_piece, joint.slotLine));
  } else {
    V = slot_side(joint) == 1 ? ns : negated(ns);
  }
  // V is the side the joint names, H the side the outline gives. With left normal (0, 1), side 2
  // named and H on the left, V · H = −1 and the tab is turned over.
  KOLVO_TRY(Point H, part::body_side(cache, slot_piece, joint.slotLine));
  if (V.x * H.x + V.y * H.y > 0) return finger_frame(cache, joint, from_tab, known, other.part);
  if (from_tab) {
    // The tab is the piece turned in either direction: here the known one, before the slot piece
    // is placed from it, and below the one just placed. This is a local copy, so `known` keeps its
    // pose.
    const CopyPlacement turned{known.part, turned_over_in_place(known.frame, known.part->thickness)};
    return finger_frame(cache, joint, from_tab, turned, other.part);
  }
  KOLVO_TRY(CopyPlacement placed, finger_frame(cache, joint, from_tab, known, other.part));
  placed.frame = turned_over_in_place(placed.frame, other.part->thickness);
  return placed;
}

}  // namespace kolvo::assembly
