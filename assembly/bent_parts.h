// Placed parts posed with their members bent. A member's free piece is cut off
// across the member through its pivot and turned about it, as the rigid bar of
// the pseudo-rigid-body model of a cantilever: pivot at 0.15 of the length from
// the hinge, radius 0.85 of it, full bend angle asin(tip / (0.85 × length)).
// The clear-way sweep poses parts so at every sample, so a part no member
// names is only copied (its piece shared).
//
// Millimetres and radians; member coordinates are the piece's own 2-D ones.
// Clips run under the non-zero rule.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/checks/bent_member.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

using product::BentMember;

struct MemberBend {
  BentMember member;
  double fraction = 1.0;  // of its full bend
};

// Texts by bytes, the flag, depth, tip and yoke by bit pattern, the hinge,
// free end and outline vertices by bit pattern with every NaN one value.
bool same_bent_member(const BentMember& a, const BentMember& b);

// The members in order, repeats dropped, each with fraction 1.
std::vector<MemberBend> distinct_member_bends(std::span<const BentMember> members);

// The one polygon of positive area among `polygons`, or
// "{name}: the hinge cuts the part into {count} pieces a side, not one".
Result<geometry::Polygon> single_outer_ring(const BentMember& member, std::span<const geometry::Polygon> polygons);

// In input order, each part followed by its free pieces ("{name}~free", then
// "{name}~free1", ...), copies of its piece with only the outline replaced.
// Fails with the first clip's or single_outer_ring's sentence. Expects members
// that passed check_bent_member.
Result<std::vector<part::PlacedPart>> bend_placed_parts(std::span<const part::PlacedPart> parts,
                                                           std::span<const MemberBend> bends);

}  // namespace kolvo::assembly
