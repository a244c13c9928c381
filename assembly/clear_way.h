// The clear-way sweep: can a step's moving copies travel straight from where
// they sit in the finished item until clear of the static copies, without
// passing through them? The travel is sampled at fixed steps with the slab
// contact test; the way in is the way out reversed. Also the small tools the
// motion search shares with it.
//
// Millimetres. A copy's pose is the PlacedPart entry with its name. Nothing
// here changes its inputs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/bent_parts.h"
#include "assembly/name_sets.h"
#include "base/result.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

using part::PlacedPart;
using part::Vec3;

// A longer sweep (a tiny or zero step) is refused before the first sample.
inline constexpr std::int64_t kMaxSweepSamples = 100000;

struct MotionLengths {
  double reach = 30.0;      // extra travel beyond the two sides' sizes; least travel before the box test
  double step = 0.0;
  double clearance = 0.0;   // for the slab contact test
};

// Reach max(6 × the greatest thickness, 30), step half the smallest thickness
// (+∞ with no poses), NaN thicknesses skipped.
MotionLengths motion_lengths_for(std::span<const PlacedPart> poses, double clearance);

// A refusal (blocked: the copies cannot go in that way, or a geometric step
// failed) or a fault of the input (not blocked: the poses lack a copy, or a
// sweep too long to sample).
struct MotionFailure {
  bool blocked = true;
  std::string message;
  friend bool operator==(const MotionFailure&, const MotionFailure&) = default;
};

template <class T>
using MotionResult = Result<T, MotionFailure>;

inline Unexpected<MotionFailure> blocked_failure(std::string message) {
  return Unexpected<MotionFailure>{MotionFailure{true, std::move(message)}};
}
inline Unexpected<MotionFailure> input_failure(std::string message) {
  return Unexpected<MotionFailure>{MotionFailure{false, std::move(message)}};
}

struct ClearWay {
  bool clear = false;
  double travel = 0.0;
};

// The poses with the moving side displaced by d along the direction.
using ShiftPoser = std::function<MotionResult<std::vector<PlacedPart>>(
    std::span<const PlacedPart> poses, const NameSet& moving, const Vec3& direction, double d)>;

// "Vec3 { x: 0.0, y: 0.0, z: 1.0 }": the text form of directions in messages.
std::string vec3_text(const Vec3& v);

// The text before the first "~free"; the name itself without one.
std::string_view base_name(std::string_view name);
NameSet scene_names_in(std::span<const PlacedPart> poses, const NameSet& names);
// Whether some pose named in `a` meets some pose named in `b` beyond the
// clearance (exact names); a failure of the contact test comes back blocked.
MotionResult<bool> names_overlap(std::span<const PlacedPart> poses, const NameSet& a, const NameSet& b,
                                 double clearance);
// The mean of the named poses' piece centres (box middle, half thickness);
// (0, 0, 0) when none is named.
Vec3 names_centroid(std::span<const PlacedPart> poses, const NameSet& names);
std::vector<PlacedPart> shift_named(std::span<const PlacedPart> poses, const NameSet& moving, const Vec3& direction,
                                    double d);
// shift_named on `unbent`, then the members bent: fully for an untagged one,
// by 1 / (max(d, 0) / (0.85 × length) + 1) for a tagged one. The poses handed
// in are not read. Bending failures come back blocked.
MotionResult<std::vector<PlacedPart>> shift_and_bend(std::span<const PlacedPart> unbent,
                                                     std::span<const BentMember> members, const NameSet& moving,
                                                     const Vec3& direction, double d);
ShiftPoser shift_poser();
// Over copies of `unbent` and `members`.
ShiftPoser shift_and_bend_poser(std::vector<PlacedPart> unbent, std::vector<BentMember> members);

// Samples after the first: ⌈total / step⌉ saturated (NaN and negative give 0).
// Fails (not blocked) above kMaxSweepSamples.
MotionResult<std::int64_t> sweep_sample_count(double total, double step);

// Samples the travel from 0 to reach + the two sides' box diagonals; the first
// overlap blocks, a sample past `reach` whose moving box is apart from the
// static box ends it clear. Poser and contact failures pass on unchanged.
MotionResult<ClearWay> sweep_clear_way(const MotionLengths& lengths, std::span<const PlacedPart> poses,
                                       const NameSet& moving, const NameSet& fixed, const Vec3& direction,
                                       const ShiftPoser& poser);

}  // namespace kolvo::assembly
