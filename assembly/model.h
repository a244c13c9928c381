// The assembly model of one item: where every copy sits once put together.
// Pieces are folded up from the fold's root across the fixed joints (each rigid
// piece at once), stacked across Layer joints, then every joint is checked.
// Millimetres; a few dozen copies take well under a millisecond, so the
// assembled preview can follow every edit.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "part/cut_list_entry.h"
#include "part/frames.h"
#include "part/placed_part.h"
#include "part/tab_slot_mate.h"

namespace kolvo::assembly {

using part::CutListEntry;
using part::PlacedPart;
using part::TabSlotMate;

// The product's fold for the current parameters.
struct FoldPlan {
  std::string root;                   // the part the item folds up from
  std::vector<std::string> drawn_in;  // parts shown drawn face in
  part::Frame3 frame;                 // of the root's first copy

  static FoldPlan from(const part::FoldFrame& fold);
  friend bool operator==(const FoldPlan&, const FoldPlan&) = default;
};

struct PlacedJoint {
  TabSlotMate mate;
  std::string tab_copy;
  std::string slot_copy;
  friend bool operator==(const PlacedJoint&, const PlacedJoint&) = default;
};

struct AssemblyModel {
  // Parts in order of first appearance, copies in copy order, unplaced copies
  // left out; both lists have the same labels in the same order. `drawn` keeps
  // each drawn face where the fold put it (a mirrored copy as its mirror-image
  // piece); `built` holds the real pieces, every frame right-handed.
  std::vector<PlacedPart> drawn;
  std::vector<PlacedPart> built;
  std::vector<PlacedJoint> joints;  // one per pair of copies a joint holds, the first joint found kept
  std::vector<std::string> unplaced;  // parts with a copy that no joint reached
};

// Fails with the user's sentence when the root is not built, a joint names a
// part or copy not cut, or a joint does not hold between the copies it places
// ("... the fold from the mates does not close"). The model's pieces are
// copies of the built parts, shared by all copies of an entry and both lists.
Result<AssemblyModel> build_assembly_model(std::span<const CutListEntry> parts, std::span<const TabSlotMate> joints,
                                           const FoldPlan& fold);

}  // namespace kolvo::assembly
