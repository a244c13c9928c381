/*
 * Finds how the copies of an assembly step travel to their places. Joint hints first give the
 * start poses and perhaps a turn; the provider and the bends then make the scene in which the
 * motion is tested. A direction comes from a spread push, from the step itself or from a search,
 * and sweeps against the fixed parts decide whether it is clear. The sweeps work on the scene,
 * while the start poses handed back are those before the provider and the bends. Missing parts are
 * input failures; a motion that cannot be made is a blocked one.
 */
#include "assembly/step_motion.h"

#include <algorithm>
#include <cmath>

#include "assembly/oblique_slabs/vec3_math.h"

namespace kolvo::assembly {
namespace {

namespace sm = slab_math;
using part::MateKind;

// Compared with the dot product of unit vectors: directions less than about 0.00004 radians apart
// count as one.
constexpr double kSameDirection = 0.999999999;
constexpr int kMostHalvings = 200;  // the pushed-in bisection ends far sooner

// Zero means the same as NaN, no hint, since a turn or slide by nothing would not change the
// start.
bool hint_set(double x) { return !std::isnan(x) && x != 0.0; }

// As used here, further holds the turn's centre in the slot part's plane at 0 and 1, the slide in
// that plane at 2 and 3, the turn angle at 4 and the swing angle at 5.
double turn_angle(const PlacedJoint& j) { return j.mate.further[4]; }
double swing_angle(const PlacedJoint& j) { return j.mate.further[5]; }
bool has_slide(const PlacedJoint& j) { return hint_set(j.mate.further[2]) || hint_set(j.mate.further[3]); }
bool has_hint(const PlacedJoint& j) { return hint_set(turn_angle(j)) || has_slide(j) || hint_set(swing_angle(j)); }

// The pointer leads into the caller's poses and is valid only as long as they are. When a name
// occurs twice the first one is taken.
const PlacedPart* pose_named(std::span<const PlacedPart> poses, const std::string& name) {
  for (const PlacedPart& p : poses) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

MotionResult<const PlacedPart*> require_pose(std::span<const PlacedPart> poses, const std::string& name) {
  const PlacedPart* p = pose_named(poses, name);
  if (p == nullptr) return input_failure("no part " + name);
  return p;
}

// A direction, not a point: the frame's origin is left out, and callers that want a position add
// it.
Vec3 in_plane(const part::Frame3& f, double x, double y) { return sm::add(sm::scale(f.u, x), sm::scale(f.v, y)); }

// Written as a negated comparison so that a NaN length is refused together with one too short to
// divide by.
MotionResult<Vec3> unit_axis(const Vec3& a) {
  const double n = sm::length(a);
  if (!(n >= 1e-12)) return blocked_failure("a motion axis has no length");
  return sm::scale(a, 1.0 / n);
}

// The poses the step's motion starts from, with the start turn and the
// motion's name. Only for steps without a pose.
struct StartPoses {
  std::vector<PlacedPart> poses;
  std::optional<MoveTurn> turn;
  std::string name;
};

// The whole group turns about one pivot, so its parts keep their positions relative to each other.
void turn_named(std::vector<PlacedPart>& poses, const NameSet& names, const Vec3& pivot, const Vec3& axis,
                double angle) {
  for (PlacedPart& p : poses) {
    if (names.contains(p.name)) p.frame = part::turn_placement(p.frame, pivot, axis, angle);
  }
}

// Frames are read from the poses passed in and changes go to the copy in out. A T-slide comes
// before every hint; without one, the first hinted joint decides alone, its turn before its slide
// and its slide before its swing. With neither, the poses stay as they are and the name is empty.
MotionResult<StartPoses> start_poses(const SequenceStep& step, const NameSet& copies, const NameSet& placed,
                                     std::span<const PlacedPart> poses) {
  StartPoses out{std::vector<PlacedPart>(poses.begin(), poses.end()), std::nullopt, ""};
  // Joints touching an already placed part that bends in this step are left out and give no hint.
  NameSet bent_placed;
  for (const BentMember& m : step.step.bent_members) {
    if (placed.contains(m.name)) bent_placed.insert(m.name);
  }
  const std::vector<PlacedJoint> joints = joints_clear_of(step.closed, bent_placed);
  // A T-slide's slot copy going in is slid back along the slide first.
  bool slid_back = false;
  for (const PlacedJoint& j : joints) {
    if (j.mate.kind != MateKind::TSlide || copies.empty()) continue;
    if (!copies.contains(j.slot_copy) || copies.contains(j.tab_copy)) continue;
    KOLVO_TRY(const PlacedPart* r, require_pose(poses, j.slot_copy));
    const Vec3 s = in_plane(r->frame, j.mate.further[2], j.mate.further[3]);
    for (PlacedPart& p : out.poses) {
      // Only the joint's slot copy is moved here, not the other copies of the step.
      if (p.name == j.slot_copy) p.frame.origin = sm::sub(p.frame.origin, s);
    }
    slid_back = true;
  }
  if (slid_back) {
    out.name = "slid";
    return out;
  }
  const auto hinted = std::find_if(joints.begin(), joints.end(), has_hint);
  if (hinted == joints.end()) return out;
  const PlacedJoint& j = *hinted;
  if (hint_set(turn_angle(j))) {
    KOLVO_TRY(const PlacedPart* r, require_pose(poses, j.slot_copy));
    KOLVO_TRY(const Vec3 axis, unit_axis(sm::cross(r->frame.u, r->frame.v)));
    // The pivot lies at half the panel's thickness, so the turn is about the middle of the
    // material and not one of its faces.
    const Vec3 pivot = sm::add(sm::add(r->frame.origin, in_plane(r->frame, j.mate.further[0], j.mate.further[1])),
                               sm::scale(r->frame.w, r->part->thickness * 0.5));
    // The side that holds the slot copy turns, even if that is the assembly built so far and not
    // the copies going in.
    const NameSet& turning = copies.contains(j.slot_copy) ? copies : placed;
    // The poses are turned back by the angle and the MoveTurn carries the same angle forward. With
    // an angle of 0.5 the group starts at -0.5, and playing the turn brings it to where it was
    // given.
    turn_named(out.poses, turning, pivot, axis, -turn_angle(j));
    out.turn = MoveTurn{turning, pivot, axis, turn_angle(j)};
    out.name = "turned";
  } else if (has_slide(j)) {
    KOLVO_TRY(const PlacedPart* r, require_pose(poses, j.slot_copy));
    Vec3 s = in_plane(r->frame, j.mate.further[2], j.mate.further[3]);
    if (copies.contains(j.tab_copy)) s = sm::scale(s, -1.0);
    for (PlacedPart& p : out.poses) {
      // Here all copies of the step shift together, by a slide measured in the slot part's plane.
      if (copies.contains(p.name)) p.frame.origin = sm::add(p.frame.origin, s);
    }
    out.name = "slid";
  } else {
    KOLVO_TRY(const PlacedPart* r, require_pose(poses, j.tab_copy));
    const geometry::Point a = j.mate.tabEdge[0];
    const geometry::Point b = j.mate.tabEdge[1];
    // The swing is about the tab's edge, like a hinge. An edge whose two ends coincide has no
    // direction and ends the call as blocked.
    KOLVO_TRY(const Vec3 axis, unit_axis(in_plane(r->frame, b.x - a.x, b.y - a.y)));
    const Vec3 pivot = sm::add(sm::add(r->frame.origin, in_plane(r->frame, a.x, a.y)),
                               sm::scale(r->frame.w, r->part->thickness * 0.5));
    const NameSet& swinging = copies.contains(j.tab_copy) ? copies : placed;
    turn_named(out.poses, swinging, pivot, axis, -swing_angle(j));
    out.turn = MoveTurn{swinging, pivot, axis, swing_angle(j)};
    out.name = "swung";
  }
  return out;
}

// travel is the whole way, the pushed part included; distance is the pushed part alone and stays 0
// unless the step is a spread.
struct Way {
  Vec3 direction{};
  double travel = 0.0;
  double distance = 0.0;
};

// All tests of one step share this. The poser gives the poses with the moving group shifted by a
// distance along a direction, and the moving and fixed names have none in common.
struct Scene {
  std::vector<PlacedPart> poses;  // B: the provider's poses with the members bent
  NameSet moving;                 // MN
  NameSet fixed;                  // SN
  ShiftPoser poser;
};

// The plain sum of two values above half the largest double could overflow to infinity, so such
// values are halved before they are added.
double midpoint(double lo, double hi) {
  constexpr double kHalfMax = 8.988465674311579e307;
  if (std::fabs(lo) > kHalfMax || std::fabs(hi) > kHalfMax) return lo * 0.5 + hi * 0.5;
  return (lo + hi) * 0.5;
}

MotionResult<bool> overlaps_at(const Scene& scene, const MotionLengths& lengths, const Vec3& d0, double d) {
  KOLVO_TRY(const std::vector<PlacedPart> p, scene.poser(scene.poses, scene.moving, d0, d));
  return names_overlap(p, scene.moving, scene.fixed, lengths.clearance);
}

// A spread step's copies start overlapping: push them in until they are
// clear (to a hundredth of the step), then sweep on from there.
MotionResult<Way> pushed_in_way(const Scene& scene, const MotionLengths& lengths, const Vec3& d0) {
  const std::string refused = name_set_text(scene.moving) + " meet nothing clear going in to " +
                              name_set_text(scene.fixed) + " along " + vec3_text(d0);
  const part::Bounds3 all = part::placed_parts_bounds(scene.poses);
  // The diagonal of the box around all parts is added to the reach, because copies that start deep
  // inside the others may have to cross the whole assembly before they are clear.
  const double total = lengths.reach + sm::length(sm::sub(all.max, all.min));
  KOLVO_TRY(const std::int64_t n, sweep_sample_count(total, lengths.step));
  const double nf = static_cast<double>(n);
  // Each distance is worked out from its index, so rounding does not build up. With a total of 10
  // and n = 4 the samples are 0, 2.5, 5, 7.5 and 10.
  const auto sample = [&](std::int64_t i) { return total * static_cast<double>(i) / nf; };
  std::int64_t first_clear = -1;
  for (std::int64_t i = 0; i <= n; ++i) {
    KOLVO_TRY(const bool overlap, overlaps_at(scene, lengths, d0, sample(i)));
    if (!overlap) {
      first_clear = i;
      break;
    }
  }
  if (first_clear < 0) return blocked_failure(refused);
  double pushed = 0.0;
  // If the very first sample is clear there is nothing to push, and the sweep starts from the
  // scene as it is.
  if (first_clear > 0) {
    double lo = sample(first_clear - 1);
    double hi = sample(first_clear);
    // lo always overlaps and hi is always clear. A bracket one step wide is halved 7 times, to
    // 1/128 of the step, before it is below a hundredth. The cap on the rounds ends the loop even
    // where rounding stops the bracket from shrinking.
    for (int k = 0; k < kMostHalvings && hi - lo > 0.01 * lengths.step; ++k) {
      const double mid = midpoint(lo, hi);
      KOLVO_TRY(const bool overlap, overlaps_at(scene, lengths, d0, mid));
      (overlap ? lo : hi) = mid;
    }
    // The clear end of the bracket is taken; from lo the sweep would begin in an overlap.
    pushed = hi;
  }
  KOLVO_TRY(const std::vector<PlacedPart> p, scene.poser(scene.poses, scene.moving, d0, pushed));
  KOLVO_TRY(const ClearWay way, sweep_clear_way(lengths, p, scene.moving, scene.fixed, d0, scene.poser));
  if (!way.clear) return blocked_failure(refused);
  return Way{d0, pushed + way.travel, pushed};
}

// A direction given with the step is binding: if it is blocked the step fails, and no other
// direction is tried. It is passed on as given, without being brought to unit length.
MotionResult<Way> given_way(const Scene& scene, const MotionLengths& lengths, const Vec3& going_in) {
  KOLVO_TRY(const ClearWay way,
            sweep_clear_way(lengths, scene.poses, scene.moving, scene.fixed, going_in, scene.poser));
  if (!way.clear) {
    return blocked_failure(name_set_text(scene.moving) + " cannot go in to " + name_set_text(scene.fixed) +
                           " along " + vec3_text(going_in));
  }
  return Way{going_in, way.travel, 0.0};
}

// Unit candidates without near repeats, each followed by its reverse. A
// candidate too short to normalise is dropped: its sweep would never move the
// copies and could come out clear, a way in that goes nowhere.
std::vector<Vec3> kept_directions(std::span<const Vec3> candidates) {
  std::vector<Vec3> kept;
  const auto near_kept = [&](const Vec3& c) {
    return std::any_of(kept.begin(), kept.end(), [&](const Vec3& k) { return sm::dot(c, k) > kSameDirection; });
  };
  for (const Vec3& c : candidates) {
    const double n = sm::length(c);
    if (!(n >= 1e-12)) continue;
    const Vec3 unit = sm::scale(c, 1.0 / n);
    // The reverse is checked separately, as opposite directions have a dot product of -1 and do
    // not count as repeats. From (0, 0, 2) and (0, 0, -1) come +z and -z, and the second candidate
    // adds nothing.
    if (!near_kept(unit)) kept.push_back(unit);
    const Vec3 reverse = sm::scale(unit, -1.0);
    if (!near_kept(reverse)) kept.push_back(reverse);
  }
  return kept;
}

// Candidates come from the closed joints first (both panels' normals and the slot's line), then
// the world axes, then the moving parts' own v. The order matters: the first clear direction is
// returned, not the one with the shortest travel.
MotionResult<Way> searched_way(const Scene& scene, const MotionLengths& lengths, const SequenceStep& step) {
  std::vector<Vec3> candidates;
  for (const PlacedJoint& j : step.closed) {
    KOLVO_TRY(const PlacedPart* p, require_pose(scene.poses, j.slot_copy));
    KOLVO_TRY(const PlacedPart* q, require_pose(scene.poses, j.tab_copy));
    const geometry::Point a = j.mate.slotLine[0];
    const geometry::Point b = j.mate.slotLine[1];
    candidates.push_back(p->frame.w);
    candidates.push_back(q->frame.w);
    candidates.push_back(in_plane(p->frame, b.x - a.x, b.y - a.y));
  }
  candidates.push_back({1, 0, 0});
  candidates.push_back({0, 1, 0});
  candidates.push_back({0, 0, 1});
  for (const PlacedPart& p : scene.poses) {
    if (scene.moving.contains(p.name)) candidates.push_back(p.frame.v);
  }
  // Points from the fixed group's centroid to the moving one's, so that directions leading away
  // from the fixed parts are tried before those leading through them.
  const Vec3 reference =
      sm::sub(names_centroid(scene.poses, scene.moving), names_centroid(scene.poses, scene.fixed));
  for (const Vec3& direction : order_by_facing(kept_directions(candidates), reference)) {
    KOLVO_TRY(const ClearWay way,
              sweep_clear_way(lengths, scene.poses, scene.moving, scene.fixed, direction, scene.poser));
    if (way.clear) return Way{direction, way.travel, 0.0};
  }
  return blocked_failure(name_set_text(scene.moving) + " have no clear way in to " + name_set_text(scene.fixed));
}

Vec3 to_vec(const std::array<double, 3>& a) { return {a[0], a[1], a[2]}; }

}  // namespace

PoseProvider unchanged_poses() {
  return [](std::span<const PlacedPart> poses) -> MotionResult<std::vector<PlacedPart>> {
    return part::clone_placed_parts(poses);
  };
}

// A T-slide counts even when its slide values are unset, whereas any other joint needs a hint.
// Bent members are not looked at here, so a joint may pass and still be left out by start_poses.
bool joint_sets_start_pose(const PlacedJoint& joint) {
  return joint.mate.kind == MateKind::TSlide || has_hint(joint);
}

// Keeps the joints' order, on which start_poses relies when it takes the first one with a hint.
std::vector<PlacedJoint> joints_clear_of(std::span<const PlacedJoint> joints, const NameSet& names) {
  std::vector<PlacedJoint> out;
  for (const PlacedJoint& j : joints) {
    if (!names.contains(j.tab_copy) && !names.contains(j.slot_copy)) out.push_back(j);
  }
  return out;
}

// Splits into two groups and does not sort by angle; each group keeps its order. For a reference
// of +z, the list x, -z, +z becomes +z, x, -z. A direction at right angles goes to the back, and a
// NaN product to the front, so an undefined centroid leaves the order unchanged.
std::vector<Vec3> order_by_facing(std::span<const Vec3> directions, const Vec3& reference) {
  std::vector<Vec3> out;
  std::vector<Vec3> rest;
  for (const Vec3& d : directions) {
    const double facing = sm::dot(d, reference);
    (facing > 0 || std::isnan(facing) ? out : rest).push_back(d);
  }
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

MotionResult<StepMotion> find_step_motion(const SequenceStep& step, const NameSet& placed,
                                          std::span<const PlacedPart> poses, const MotionLengths& lengths,
                                          const PoseProvider& provider) {
  const AssemblyStep& record = step.step;
  const NameSet copies = names_to_set(step.copies);
  StartPoses start{std::vector<PlacedPart>(poses.begin(), poses.end()), std::nullopt, ""};
  // A step with a pose of its own starts from the poses as given, without turn or name.
  if (!record.pose) {
    KOLVO_TRY(start, start_poses(step, copies, placed, poses));
  }
  // Either the copies go in to what is built, or what is built moves on to them. Everything else
  // among the two sets stands still.
  const NameSet moving = record.built_moves ? placed : copies;
  NameSet fixed;
  for (const NameSet* side : {&copies, &placed}) {
    for (const std::string& name : *side) {
      if (!moving.contains(name)) fixed.insert(name);
    }
  }
  KOLVO_TRY(const std::vector<PlacedPart> provided, provider(start.poses));
  auto bent = bend_placed_parts(provided, distinct_member_bends(record.bent_members));
  if (!bent) return blocked_failure(bent.error().message);
  Scene scene{std::move(*bent), {}, {}, shift_poser()};
  // Both sets are matched against the bent poses, the ones the sweeps will move and compare.
  scene.moving = scene_names_in(scene.poses, moving);
  scene.fixed = scene_names_in(scene.poses, fixed);
  const bool tagged = std::any_of(record.bent_members.begin(), record.bent_members.end(),
                                  [](const BentMember& m) { return !m.into.empty(); });
  // Such a member bends along with the shift, so this poser is given the unbent provided poses;
  // the bent ones would have their bends applied twice.
  if (tagged) scene.poser = shift_and_bend_poser(provided, record.bent_members);
  Way way;
  // Asked before going_in, because copies that start in an overlap would fail the plain sweep of
  // given_way. Here going_in only sets the direction of the push, with +z when it is missing.
  if (record.pose && record.pose->kind == product::StepPose::Kind::Spread) {
    KOLVO_TRY(way, pushed_in_way(scene, lengths, record.going_in ? to_vec(*record.going_in) : Vec3{0, 0, 1}));
  } else if (record.going_in) {
    KOLVO_TRY(way, given_way(scene, lengths, to_vec(*record.going_in)));
  } else {
    KOLVO_TRY(way, searched_way(scene, lengths, step));
  }
  return StepMotion{std::move(start.turn), std::move(start.poses), std::move(start.name), step.closed, copies,
                    placed, moving, way.direction, way.travel, way.distance};
}

}  // namespace kolvo::assembly
