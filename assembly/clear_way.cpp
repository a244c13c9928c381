/*
 * Slides the moving copies out of the finished item along a straight line and tests at sampled
 * distances whether they meet the fixed ones. sweep_clear_way drives this: a ShiftPoser poses the
 * parts for each distance, names_overlap runs the contact test, and the bounding boxes decide when
 * the copies are out. The poser either only shifts the parts or also bends their members, so the
 * sweep itself knows nothing of bending. Failures carry a blocked flag that separates a refused
 * way from faulty input.
 */
#include "assembly/clear_way.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assembly/oblique_slabs/vec3_math.h"
#include "assembly/slab_contact.h"
#include "base/float_text.h"
#include "formats/vec3.h"

namespace kolvo::assembly {
namespace {

namespace sm = slab_math;

constexpr double kHalfMax = 8.988465674311579e307;

// Adds first in the usual case and halves first only for huge values, whose sum could overflow to
// infinity.
double middle(double lo, double hi) {
  if (std::fabs(lo) > kHalfMax || std::fabs(hi) > kHalfMax) return lo * 0.5 + hi * 0.5;
  return (lo + hi) * 0.5;
}

std::vector<std::string> as_list(const NameSet& names) { return {names.begin(), names.end()}; }

bool boxes_overlap(const part::Bounds3& a, const part::Bounds3& b) {
  for (int k = 0; k < 3; ++k) {
    // Strict comparisons, so boxes that only share a face count as apart.
    if (!(a.min[k] < b.max[k] && b.min[k] < a.max[k])) return false;
  }
  return true;
}

double diagonal(const part::Bounds3& b) { return sm::length(sm::sub(b.max, b.min)); }

}  // namespace

// Thicknesses 3 and 6 give a reach of max(36, 30) = 36 and a step of 1.5, so a sample cannot jump
// over the thinnest sheet.
MotionLengths motion_lengths_for(std::span<const PlacedPart> poses, double clearance) {
  double thickest = -std::numeric_limits<double>::infinity();
  double thinnest = std::numeric_limits<double>::infinity();
  for (const PlacedPart& p : poses) {
    const double t = p.part->thickness;
    if (std::isnan(t)) continue;
    thickest = std::max(thickest, t);
    thinnest = std::min(thinnest, t);
  }
  const double reach = std::isinf(thickest) && thickest < 0 ? 30.0 : std::fmax(6 * thickest, 30.0);
  return MotionLengths{reach, 0.5 * thinnest, clearance};
}

std::string vec3_text(const Vec3& v) { return formats::debug_form(formats::Vec3{v[0], v[1], v[2]}); }

// Maps a bent free piece back to its part: "leg~free1" gives "leg". scene_names_in relies on this
// to gather a part together with its free pieces.
std::string_view base_name(std::string_view name) {
  const std::size_t at = name.find("~free");
  return at == std::string_view::npos ? name : name.substr(0, at);
}

NameSet scene_names_in(std::span<const PlacedPart> poses, const NameSet& names) {
  NameSet out;
  for (const PlacedPart& p : poses) {
    if (names.contains(std::string(base_name(p.name)))) out.insert(p.name);
  }
  return out;
}

MotionResult<bool> names_overlap(std::span<const PlacedPart> poses, const NameSet& a, const NameSet& b,
                                 double clearance) {
  if (a.empty() || b.empty()) return false;
  for (const PlacedPart& p : poses) {
    if (!a.contains(p.name)) continue;
    for (const PlacedPart& q : poses) {
      if (!b.contains(q.name)) continue;
      auto meet = slab_contact(p, q, clearance);
      // The pairs are tried in pose order and the first hit or failure ends the search, so a
      // failure in a later pair stays unseen after a hit.
      if (!meet) return blocked_failure(meet.error().message);
      if (*meet) return true;
    }
  }
  return false;
}

Vec3 names_centroid(std::span<const PlacedPart> poses, const NameSet& names) {
  Vec3 sum{0.0, 0.0, 0.0};
  std::size_t count = 0;
  for (const PlacedPart& p : poses) {
    if (!names.contains(p.name)) continue;
    const geometry::Rect& box = p.part->outline.bounds();
    const double cx = middle(box.min_x, box.max_x);
    const double cy = middle(box.min_y, box.max_y);
    // The centre is taken in the piece's own coordinates and then carried through its frame. Each
    // piece weighs the same, whatever its size.
    sum = sm::add(sum, part::frame_point(p.frame, {cx, cy, p.part->thickness * 0.5}));
    ++count;
  }
  if (count == 0) return {0.0, 0.0, 0.0};
  return sm::scale(sum, 1.0 / static_cast<double>(count));
}

std::vector<PlacedPart> shift_named(std::span<const PlacedPart> poses, const NameSet& moving, const Vec3& direction,
                                    double d) {
  std::vector<PlacedPart> out(poses.begin(), poses.end());
  for (PlacedPart& p : out) {
    // The distance is counted in lengths of direction, so d is in millimetres only for a unit
    // vector.
    if (moving.contains(p.name)) p.frame.origin = sm::add(p.frame.origin, sm::scale(direction, d));
  }
  return out;
}

MotionResult<std::vector<PlacedPart>> shift_and_bend(std::span<const PlacedPart> unbent,
                                                     std::span<const BentMember> members, const NameSet& moving,
                                                     const Vec3& direction, double d) {
  // Shifting comes before bending, so the free pieces are cut from parts already moved and travel
  // with them, though shift_named matches exact names.
  const std::vector<PlacedPart> shifted = shift_named(unbent, moving, direction, d);
  std::vector<MemberBend> bends;
  for (const MemberBend& bend : distinct_member_bends(members)) {
    double fraction = 1.0;
    // A tagged member relaxes as the parts draw apart: with length 20, d = 0 gives 1, d = 17 gives
    // 1/2 and d = 34 gives 1/3. The fmax keeps a negative d from bending it past full.
    if (!bend.member.into.empty()) fraction = 1.0 / (std::fmax(d, 0.0) / (0.85 * bend.member.length()) + 1.0);
    bends.push_back(MemberBend{bend.member, fraction});
  }
  auto bent = bend_placed_parts(shifted, bends);
  if (!bent) return blocked_failure(bent.error().message);
  return std::move(*bent);
}

ShiftPoser shift_poser() {
  return [](std::span<const PlacedPart> poses, const NameSet& moving, const Vec3& direction,
            double d) -> MotionResult<std::vector<PlacedPart>> { return shift_named(poses, moving, direction, d); };
}

ShiftPoser shift_and_bend_poser(std::vector<PlacedPart> unbent, std::vector<BentMember> members) {
  // Owns its poses and members, so the poser may outlive the caller's. Each call starts again from
  // the unbent poses, so bends do not add up from sample to sample.
  return [unbent = std::move(unbent), members = std::move(members)](
             std::span<const PlacedPart>, const NameSet& moving, const Vec3& direction, double d) {
    return shift_and_bend(unbent, members, moving, direction, d);
  };
}

MotionResult<std::int64_t> sweep_sample_count(double total, double step) {
  const double q = std::ceil(total / step);
  std::int64_t n = 0;
  if (std::isnan(q) || q <= 0) {
    n = 0;
  } else if (q > 9.223372036854775e18) {
    n = std::numeric_limits<std::int64_t>::max();
  } else {
    n = static_cast<std::int64_t>(q);
  }
  if (n > kMaxSweepSamples) {
    return input_failure("a way in of " + format_display(total) + " mm in steps of " + format_display(step) +
                         " mm needs more than " + std::to_string(kMaxSweepSamples) + " samples");
  }
  return n;
}

MotionResult<ClearWay> sweep_clear_way(const MotionLengths& lengths, std::span<const PlacedPart> poses,
                                       const NameSet& moving, const NameSet& fixed, const Vec3& direction,
                                       const ShiftPoser& poser) {
  const std::vector<std::string> moving_list = as_list(moving);
  const part::Bounds3 bm0 = part::placed_parts_bounds_named(poses, moving_list);
  const part::Bounds3 bs = part::placed_parts_bounds_named(poses, as_list(fixed));
  // Past the reach, this leaves room for both boxes to slide by each other along a unit direction.
  const double total = lengths.reach + diagonal(bm0) + diagonal(bs);
  KOLVO_TRY(const std::int64_t n, sweep_sample_count(total, lengths.step));
  const double nf = static_cast<double>(n);
  for (std::int64_t i = 0; i <= n; ++i) {
    // Rounding the count up keeps the spacing within the step: a total of 100 with step 1.5 gives
    // 67 intervals of about 1.49. Sample 0 is the finished position, so an overlap there blocks as
    // well.
    const double d = total * static_cast<double>(i) / nf;
    KOLVO_TRY(const std::vector<PlacedPart> p, poser(poses, moving, direction, d));
    if (d >= lengths.reach) {
      // The moving box is measured anew at each sample, while the fixed box stays as first
      // measured. Boxes apart end the sweep without the costlier contact test.
      const part::Bounds3 bm = part::placed_parts_bounds_named(p, moving_list);
      if (!boxes_overlap(bm, bs)) return ClearWay{true, d};
    }
    KOLVO_TRY(const bool overlap, names_overlap(p, moving, fixed, lengths.clearance));
    if (overlap) return ClearWay{false, 0.0};
  }
  // Reached when the boxes never parted but no sample met the fixed side.
  return ClearWay{true, total};
}

}  // namespace kolvo::assembly
