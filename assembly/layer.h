// Layer joints stack one rigid piece on another: the tab part lies flat on the
// slot part's far face, one clearance away, its tab edge over the slot line.
#pragma once

#include <string>

#include "assembly/builder.h"

namespace kolvo::assembly {

// `from_tab` set: `known` is the tab copy. `handedness` is the sign of the
// known frame's u · (v × w); the new frame keeps it, so a mirrored placement
// stays mirrored across the joint.
CopyPlacement place_across_layer(const TabSlotMate& joint, bool from_tab, const CopyPlacement& known,
                                 const std::shared_ptr<const PartGeometry>& other, double handedness);

// Whether the two placed copies sit as the joint says, within 1e-6 mm.
bool layer_joint_holds(const TabSlotMate& joint, const CopyPlacement& tab, const CopyPlacement& slot);

// Every placed copy of `part`'s piece moved rigidly as `from` goes to `to`
// (the inverse of `from` through its axes' transpose).
Status move_piece(AssemblyBuilder& builder, const std::string& part, const part::Frame3& from,
                        const part::Frame3& to);

}  // namespace kolvo::assembly
