// Where a joint puts its second part once the first is placed: from the known
// frame, the joint's two lines and their body sides. Layer joins whole rigid
// pieces and is refused here.
#pragma once

#include <memory>

#include "base/result.h"
#include "part/body_side.h"
#include "part/placed_part.h"
#include "part/tab_slot_mate.h"

namespace kolvo::assembly {

using part::BodySideCache;
using part::CopyPlacement;
using part::Line2;
using part::PartGeometry;
using part::TabSlotMate;

// Set: the tab meets the slot part's back face (z = 0) instead of its top face.
inline bool slot_from_back(const TabSlotMate& mate) { return mate.flags[0] != 0; }
// Which side of the slot line is the slot part's material side: 0 found from
// the material, 1 the line's left, 2 its right.
inline std::uint8_t slot_side(const TabSlotMate& mate) { return mate.marker; }

// Its line along the known line, start on start, its material rising at the
// joint's angle.
Result<CopyPlacement> finger_frame(BodySideCache& cache, const TabSlotMate& joint, bool from_tab,
                                   const CopyPlacement& known, const std::shared_ptr<const PartGeometry>& other);

// The middles of the two lines meet `depth_sum` into the known part's
// material, mid-thickness on mid-thickness, the notches facing each other.
Result<CopyPlacement> half_lap_frame(BodySideCache& cache, double angle, const Line2& known_line,
                                     const CopyPlacement& known, const Line2& other_line,
                                     const std::shared_ptr<const PartGeometry>& other, double depth_sum);

// `from_tab` set: `known` is the tab copy and the slot part is placed; clear:
// the other way round. Of `other` only its piece is read.
Result<CopyPlacement> place_across_joint(BodySideCache& cache, const TabSlotMate& joint, bool from_tab,
                                         const CopyPlacement& known, const CopyPlacement& other);

}  // namespace kolvo::assembly
