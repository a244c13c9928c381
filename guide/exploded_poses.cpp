/*
 * Works out how far apart an item's pieces are drawn in its guide and hands the result to the move
 * planner. build_exploded_poses takes the assembly plan's steps, records how leaning copies lean,
 * finds a motion for each step and gives it a starting distance. clear_exploded_layout then
 * lengthens those distances one push at a time, placing the parts anew after each push, until
 * neither group_push nor sweep_push asks for another. Motions, distances and steps are matched by
 * index throughout, so the three lists must stay the same length and in the same order.
 */
#include "guide/exploded_poses.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "assembly/assembled_view.h"
#include "assembly/clear_way.h"
#include "assembly/exploded.h"
#include "assembly/exploded_view.h"
#include "assembly/guide_view_parts.h"
#include "assembly/name_sets.h"
#include "assembly/step_motion.h"
#include "guide/plan.h"

namespace kolvo::guide {
namespace {

using part::Bounds3;
using part::Vec3;

// Returns the first part of that name as a pointer into the caller's parts, valid only as long as
// they are, or null when there is none.
const PlacedPart* find_part(std::span<const PlacedPart> parts, const std::string& name) {
  for (const PlacedPart& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

Error no_part(const std::string& name) { return Error("no part " + name); }

// The middle of the piece's outline bounds at half its thickness, in item coordinates.
Vec3 part_centre(const PlacedPart& p) {
  const geometry::Rect& box = p.part->outline.bounds();
  return part::frame_point(p.frame,
                              {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2, p.part->thickness / 2});
}

// On every axis min(upper ends) − max(lower ends) > c.
bool overlap_more_than(const Bounds3& a, const Bounds3& b, double c) {
  for (int k = 0; k < 3; ++k) {
    // Written as a negated test so that a NaN difference counts as no overlap. The comparison is
    // strict: boxes from 0 to 10 and from 9 to 20 overlap by 1, which is not more than a c of 1.
    if (!(std::fmin(a.max[k], b.max[k]) - std::fmax(a.min[k], b.min[k]) > c)) return false;
  }
  return true;
}

// The union, NaN coordinates ignored; an empty side leaves the other.
Bounds3 join_boxes(const std::optional<Bounds3>& a, const Bounds3& b) {
  if (!a) return b;
  Bounds3 out = *a;
  for (int k = 0; k < 3; ++k) {
    if (!std::isnan(b.min[k])) out.min[k] = std::isnan(out.min[k]) ? b.min[k] : std::fmin(out.min[k], b.min[k]);
    if (!std::isnan(b.max[k])) out.max[k] = std::isnan(out.max[k]) ? b.max[k] : std::fmax(out.max[k], b.max[k]);
  }
  return out;
}

// Names without a part add nothing to the box. When none of them matches, the result is a default
// box, not a failure.
Bounds3 named_box(std::span<const PlacedPart> parts, const assembly::NameSet& names) {
  std::optional<Bounds3> box;
  for (const PlacedPart& p : parts) {
    if (names.contains(p.name)) box = join_boxes(box, part::placed_part_bounds_3d(p));
  }
  return box.value_or(Bounds3{});
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

bool is_lean(const assembly::SequenceStep& step) {
  return step.step.pose && step.step.pose->kind == product::StepPose::Kind::Lean;
}

// The pushes of one pass: the first step a collision asks to push, or none.
struct Push {
  std::size_t step = 0;
  double distance = 0.0;
};

// Goes through the pairs of groups in step order, the earlier as g and the later as h, and returns
// the first push found. Overlap is tested piece against piece, but the separation is asked for
// against the whole box of the earlier group. An overlap for which separating_step has no answer
// is passed over and the search goes on.
Result<std::optional<Push>> group_push(const assembly::ExplodedModel& model, std::span<const PlacedPart> placed,
                                       const std::vector<assembly::NameSet>& groups, double c) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Bounds3 box_g = named_box(placed, groups[g]);
    for (std::size_t h = g + 1; h < groups.size(); ++h) {
      for (const std::string& x : groups[h]) {
        const PlacedPart* px = find_part(placed, x);
        if (px == nullptr) return fail(no_part(x));
        const Bounds3 box_x = part::placed_part_bounds_3d(*px);
        for (const std::string& y : groups[g]) {
          const PlacedPart* py = find_part(placed, y);
          if (py == nullptr) return fail(no_part(y));
          if (!overlap_more_than(part::placed_part_bounds_3d(*py), box_x, c)) continue;
          const auto push = assembly::separating_step(c, model.motions, &groups[g], box_g, x, box_x, 0);
          if (push) return std::optional(Push{push->step, push->distance});
        }
      }
    }
  }
  return std::optional<Push>();
}

// Plays the steps in order on its own copy of the layout, f, which holds where every part stands
// before step i. The moving copies are placed at the motion's start, then as the step's copies,
// then assembled if the motion has a name, and their path is tested against the parts that stay
// still.
Result<std::optional<Push>> sweep_push(const assembly::ExplodedModel& model, std::vector<PlacedPart> f, double c) {
  for (std::size_t i = 0; i < model.motions.size(); ++i) {
    const std::optional<assembly::StepMotion>& motion = model.motions[i];
    if (!motion) continue;
    KOLVO_TRY(std::vector<PlacedPart> a,
              assembly::place_exploded(model, f, assembly::collect_text_set(*motion), motion->start, i));
    KOLVO_TRY(std::vector<PlacedPart> b, assembly::place_step_copies(model, a, i));
    std::vector<PlacedPart> end = b;
    if (!motion->name.empty()) {
      KOLVO_TRY(end, assembly::place_step_assembled(model, b, i));
    }
    // One box around all three positions stands for the whole motion. For a diagonal move it also
    // covers corners the copies never pass through, so a part there still counts as in the way.
    Bounds3 s = join_boxes(join_boxes(named_box(a, motion->moving), named_box(b, motion->moving)),
                           named_box(end, motion->moving));
    for (const PlacedPart& p : f) {
      if (motion->moving.contains(p.name)) continue;
      const Bounds3 box = part::placed_part_bounds_3d(p);
      if (!overlap_more_than(box, s, c)) continue;
      const auto push = assembly::separating_step(c, model.motions, &motion->moving, s, p.name, box, i + 1);
      if (push) return std::optional(Push{push->step, push->distance});
    }
    // The next step starts from where this one left its copies. Without this, later steps would be
    // tested against parts that are still drawn apart.
    f = std::move(end);
  }
  return std::optional<Push>();
}

}  // namespace

// For each leaning copy it finds the edge it stands on, the face it hinges about and the sense of
// turn that tips it outwards, measured from the middle of all the parts seen from above.
Result<assembly::FlexTable> lean_records(std::span<const assembly::SequenceStep> steps,
                                         std::span<const PlacedPart> parts, double clearance) {
  assembly::FlexTable table;
  table.clearance = clearance;
  Vec3 centre{0, 0, 0};
  if (!parts.empty()) {
    const Bounds3 all = part::placed_parts_bounds(parts);
    centre = {(all.min[0] + all.max[0]) / 2, (all.min[1] + all.max[1]) / 2, 0};
  }
  for (const assembly::SequenceStep& step : steps) {
    if (!is_lean(step)) continue;
    for (const std::string& name : step.copies) {
      const PlacedPart* p = find_part(parts, name);
      if (p == nullptr) return fail(no_part(name));
      const Vec3 pc = part_centre(*p);
      const assembly::PlacedJoint* contact = nullptr;
      const PlacedPart* q = nullptr;
      for (const assembly::PlacedJoint& joint : step.closed) {
        // Takes the first joint in which this copy has the tab and the slotted piece's centre is
        // strictly lower. Breaking out at once matters: q must still be that joint's slotted piece
        // when the shift is worked out below.
        if (joint.tab_copy != name) continue;
        q = find_part(parts, joint.slot_copy);
        if (q == nullptr) return fail(no_part(joint.slot_copy));
        if (part_centre(*q)[2] < pc[2]) {
          contact = &joint;
          break;
        }
      }
      if (contact == nullptr) return fail(name + " leans but stands on nothing lower in its step");
      const Vec3& pz = p->frame.w;
      // Puts the hinge on the face that looks away from the middle. With the middle at x = 100, a
      // piece centred at x = 200 and its w axis along +x, the product is 100 * 1 > 0, so the hinge
      // lies at full thickness; with w along -x it lies at 0.
      const double hinge_z =
          (pc[0] - centre[0]) * pz[0] + (pc[1] - centre[1]) * pz[1] > 0 ? p->part->thickness : 0.0;
      const geometry::Point a = contact->mate.tabEdge[0];
      const geometry::Point b = contact->mate.tabEdge[1];
      assembly::FlexRecord record;
      record.hinge_from = {a.x, a.y, hinge_z};
      record.hinge_to = {b.x, b.y, hinge_z};
      Vec3 d{};
      // Turns the edge from the piece's own coordinates into item directions. The w axis plays no
      // part because both hinge ends share one hinge_z.
      for (int k = 0; k < 3; ++k) d[k] = (b.x - a.x) * p->frame.u[k] + (b.y - a.y) * p->frame.v[k];
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // An edge of almost no length has no direction, so the vertical is used instead of dividing
      // by zero.
      const Vec3 u = length < 1e-12 ? Vec3{0, 0, 1} : Vec3{d[0] / length, d[1] / length, d[2] / length};
      const Vec3 ha = part::frame_point(p->frame, record.hinge_from);
      // The cross product is the way the piece's centre sets off under a positive turn about the
      // edge. With the edge along +y and the centre 50 above it, that is (50, 0, 0). For a piece
      // on the +x side this points outwards and the factor is 1; on the -x side it points inwards
      // and the factor is -1.
      const Vec3 w = cross(u, {pc[0] - ha[0], pc[1] - ha[1], pc[2] - ha[2]});
      record.angle_factor = w[0] * (pc[0] - centre[0]) + w[1] * (pc[1] - centre[1]) >= 0 ? 1.0 : -1.0;
      record.flex_angle = step.step.pose->angle;
      const double d0 = contact->mate.further[2];
      const double d1 = contact->mate.further[3];
      if (d0 != 0 || d1 != 0) {
        // The two offsets run along the slotted piece's u and v axes and are applied in reverse:
        // d0 = 2 and d1 = 0 with u along +x shift the copy by -2 in x. When both are zero the
        // record keeps its default shift.
        for (int k = 0; k < 3; ++k) record.shift[k] = -(d0 * q->frame.u[k] + d1 * q->frame.v[k]);
      }
      table.records.insert_or_assign(name, record);
    }
  }
  return table;
}

// Changes the model in place, so after a failure it keeps the pushes made so far. A layout counts
// as clear only when a pass finds nothing to push; if the last pass allowed still pushes, the call
// fails without looking at the result.
Status clear_exploded_layout(assembly::ExplodedModel& model, std::span<const assembly::SequenceStep> steps,
                             double clearance, std::size_t most_passes) {
  std::vector<assembly::NameSet> groups;
  for (const assembly::SequenceStep& step : steps) {
    // Steps without copies, and steps that have steps of their own, form no group.
    if (step.copies.empty() || !step.step.steps.empty()) continue;
    groups.push_back(assembly::names_to_set(step.copies));
  }
  // The small extra keeps rounding from turning an overlap of exactly the clearance into a push.
  const double c = clearance + 1e-6;
  for (std::size_t pass = 0; pass < most_passes; ++pass) {
    KOLVO_TRY(std::vector<PlacedPart> placed, assembly::resolve_placed_parts(model));
    KOLVO_TRY(std::optional<Push> push, group_push(model, placed, groups, c));
    // The sweep is tried only once no two groups overlap. A push found there leads to a new pass,
    // which checks the groups again first.
    if (!push) {
      KOLVO_TRY(push, sweep_push(model, std::move(placed), c));
    }
    if (!push) return {};
    // The list may be shorter than the step's index; new entries start at 0. Pushes add up, so 10
    // and later 5 on one step make 15.
    if (model.spread_weights.size() <= push->step) model.spread_weights.resize(push->step + 1, 0.0);
    model.spread_weights[push->step] += push->distance;
  }
  return fail("no exploded layout leaves every piece clear");
}

std::vector<AssemblyPose> with_turned_over_pose(std::vector<AssemblyPose> poses,
                                                std::span<const PlacedPart> exploded,
                                                std::span<const PlacedPart> assembled) {
  if (poses.empty()) return poses;
  // A reference into poses, so it must not be read after the push_back below, which may move the
  // elements.
  const AssemblyPose& last = poses.back();
  AssemblyPose turned = assembly::new_assembly_move("turned over", part::clone_placed_parts(assembled), last.hold,
                                                    last.step.value_or(0));
  const Bounds3 box = part::placed_parts_bounds(exploded);
  PoseTurn turn;
  for (const PlacedPart& p : exploded) turn.parts.insert(p.name);
  turn.pivot = {(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2, (box.min[2] + box.max[2]) / 2};
  // Half a turn about this axis keeps y and mirrors x and z through the pivot: with the pivot at x
  // = 50 and z = 20, the point (10, 7, 5) goes to (90, 7, 35).
  turn.axis = {0, 1, 0};
  turn.angle = std::numbers::pi;
  turned.turn = std::move(turn);
  poses.push_back(std::move(turned));
  return poses;
}

Result<std::optional<std::vector<AssemblyPose>>> build_exploded_poses(const product::Product& product,
                                                                      const product::Settings& settings) {
  KOLVO_TRY(const std::optional<std::vector<PlacedPart>> view_parts, assembly::guide_view_parts(product, settings));
  // An item without view parts is not an error: the result is an empty optional, which callers can
  // tell from a failure.
  if (!view_parts) return std::optional<std::vector<AssemblyPose>>();
  KOLVO_TRY(std::vector<AssemblyPose> poses, build_exploded_poses(product, settings, *view_parts));
  return std::optional(std::move(poses));
}

Result<std::vector<AssemblyPose>> build_exploded_poses(const product::Product& product,
                                                       const product::Settings& settings,
                                                       const std::vector<PlacedPart>& parts) {
  KOLVO_TRY(std::optional<GuideAssemblyPlan> plan, guide_assembly_plan(product, settings));
  if (!plan) return fail(assembly::no_assembled_view(product));
  std::vector<assembly::SequenceStep> steps = std::move(plan->steps);

  const double clearance = assembly::assembly_fit_clearance(settings);
  const assembly::MotionLengths lengths = assembly::motion_lengths_for(parts, clearance);
  KOLVO_TRY(assembly::FlexTable flex, lean_records(steps, parts, clearance));

  // Shared with the poser, so that the index the loop below writes before each motion search is
  // the one the poser sees.
  auto checking = std::make_shared<std::size_t>(0);
  auto poser = std::make_shared<assembly::ScenePoser>(assembly::ScenePoser{flex, checking, steps});
  const assembly::PoseProvider provider = assembly::flexed_scene_provider(poser);

  double diagonal = 0.0;
  if (!parts.empty()) {
    const Bounds3 all = part::placed_parts_bounds(parts);
    diagonal = std::hypot(all.max[0] - all.min[0], all.max[1] - all.min[1], all.max[2] - all.min[2]);
  }
  // The least distance for a step that moves. A reach of 200 and a diagonal of 1000 give 500; a
  // motion with a travel of 620 then gets 620, while one of 450, or with a NaN travel, gets 500.
  const double base = lengths.reach + 0.3 * diagonal;
  std::vector<std::optional<assembly::StepMotion>> motions;
  std::vector<double> distances;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const assembly::SequenceStep& step = steps[i];
    // With nothing placed before it, a step has nothing to move towards. It still gets an empty
    // motion and a distance of 0, so that both lists stay in line with the steps.
    if (step.placed_before.empty()) {
      motions.emplace_back();
      distances.push_back(0.0);
      continue;
    }
    *checking = i;
    auto motion = assembly::find_step_motion(step, assembly::names_to_set(step.placed_before), parts, lengths,
                                             provider);
    if (!motion) return fail(motion.error().message);
    distances.push_back(std::isnan(motion->travel) ? base : std::fmax(base, motion->travel));
    motions.push_back(std::move(*motion));
  }
  assembly::ExplodedModel model = assembly::ExplodedModel::over(parts, std::move(motions), std::move(distances));
  // Must come before the planner, which takes over the model and its distances in the next
  // statement.
  KOLVO_TRY_STATUS(clear_exploded_layout(model, steps, clearance));

  assembly::MoveInput input{parts, std::move(steps), std::move(model), std::move(flex), clearance};
  KOLVO_TRY(std::vector<AssemblyPose> poses, assembly::plan_assembly_moves(input));
  // The turned-over pose goes last and needs the finished item's own placement, so a product built
  // upside down fails here when it has none.
  if (product.is_built_upside_down(settings)) {
    KOLVO_TRY(const std::optional<std::vector<PlacedPart>> assembled,
              assembly::assembly_model_for_view(product, settings));
    if (!assembled) return fail(assembly::no_assembled_view(product));
    poses = with_turned_over_pose(std::move(poses), parts, *assembled);
  }
  return poses;
}

}  // namespace kolvo::guide
