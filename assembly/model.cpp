#include "assembly/model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "assembly/builder.h"
#include "assembly/joint_frames.h"
#include "assembly/layer.h"
#include "assembly/same_placement.h"
#include "assembly/spread.h"
#include "part/part_faces.h"

namespace kolvo::assembly {
namespace {

using part::CopyPlacement;
using part::Frame3;
using part::MateKind;

constexpr double kHalfMax = 8.988465674311579e307;

Frame3 identity() { return Frame3{}; }

bool is_mirrored(const Frame3& f) { return !(part::frame_handedness(f) >= 0); }

// The builder over the grouped parts: one fresh copy of each entry's piece,
// shared by its copies; a part cut zero times keeps its name.
AssemblyBuilder group_parts(std::span<const CutListEntry> parts, std::span<const TabSlotMate> joints) {
  AssemblyBuilder b;
  for (const CutListEntry& entry : parts) {
    auto piece = std::make_shared<const part::PartGeometry>(entry.geometry.clone());
    const std::string& name = entry.geometry.name;
    auto [it, fresh] = b.index.try_emplace(name, b.names.size());
    if (fresh) {
      b.names.push_back(name);
      b.copies.emplace_back();
      b.pieces.piece_of.push_back(name);
    }
    auto& copies = b.copies[it->second];
    copies.insert(copies.end(), entry.quantity, piece);
  }
  b.placements.resize(b.names.size());
  for (std::size_t i = 0; i < b.names.size(); ++i) b.placements[i].resize(b.copies[i].size());
  b.joints.assign(joints.begin(), joints.end());
  for (const TabSlotMate& j : joints) {
    if (j.kind != MateKind::Layer) b.pieces.fixed_joints.push_back(j);
  }
  return b;
}

// Every fixed joint between two built parts of different pieces merges them;
// the piece met first in the table keeps its name.
void form_pieces(AssemblyBuilder& b) {
  for (const TabSlotMate& j : b.pieces.fixed_joints) {
    auto tab = b.index.find(j.tabPart);
    auto slot = b.index.find(j.slotPart);
    if (tab == b.index.end() || slot == b.index.end()) continue;
    const std::string a = b.pieces.piece_of[tab->second];
    const std::string c = b.pieces.piece_of[slot->second];
    if (a == c) continue;
    std::string keep;
    for (const std::string& piece : b.pieces.piece_of) {
      if (piece == a || piece == c) {
        keep = piece;
        break;
      }
    }
    const std::string& gone = keep == a ? c : a;
    for (std::string& piece : b.pieces.piece_of) {
      if (piece == gone) piece = keep;
    }
  }
}

// Copy 0 of the part placed at `frame`, then the fixed joints spread from it
// until a pass over them places nothing more. Each pass that goes on places a
// copy, so there are at most as many passes as copies.
Status place_piece_from(AssemblyBuilder& b, const std::string& name, const Frame3& frame) {
  KOLVO_TRY(std::size_t at, part_index(b, name));
  if (b.copies[at].empty()) return fail(name + " has no copy 0");
  b.placements[at][0] = CopyPlacement{b.copies[at][0], frame};
  const std::vector<TabSlotMate>& fixed = b.pieces.fixed_joints;
  for (bool changed = !fixed.empty(); changed;) {
    changed = false;
    for (const TabSlotMate& j : fixed) {
      KOLVO_TRY(bool from_tab, spread_across_joint(b, j, true));
      KOLVO_TRY(bool from_slot, spread_across_joint(b, j, false));
      changed = changed || from_tab || from_slot;
    }
  }
  return ok();
}

struct JointParts {
  std::size_t tab;
  std::size_t slot;
};

Result<JointParts> joint_parts(const AssemblyBuilder& b, const TabSlotMate& j) {
  KOLVO_TRY(std::size_t tab, part_index_for_joint(b, j, j.tabPart));
  KOLVO_TRY(std::size_t slot, part_index_for_joint(b, j, j.slotPart));
  return JointParts{tab, slot};
}

// The placed copies of the part that a joint's copy field admits: all of them
// for "any", else that one copy when it is placed.
std::vector<std::size_t> admitted(const AssemblyBuilder& b, std::size_t part, std::int32_t field) {
  std::vector<std::size_t> out;
  const auto& slots = b.placements[part];
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].placed()) continue;
    if (field == part::kAnyCopy || (field >= 0 && static_cast<std::size_t>(field) == i)) out.push_back(i);
  }
  return out;
}

// One pass of the Layer joints; whether it placed anything.
Result<bool> layer_pass(AssemblyBuilder& b, std::span<const TabSlotMate> layers) {
  bool placed_any = false;
  for (const TabSlotMate& j : layers) {
    KOLVO_TRY(JointParts p, joint_parts(b, j));
    KOLVO_TRY(std::size_t tab_copy, joint_copy(b, j, JointSide::Tab, p.tab));
    KOLVO_TRY(std::size_t slot_copy, joint_copy(b, j, JointSide::Slot, p.slot));
    const bool tab_placed = b.placements[p.tab][tab_copy].placed();
    const bool slot_placed = b.placements[p.slot][slot_copy].placed();
    if (tab_placed == slot_placed) continue;
    const bool from_tab = tab_placed;
    const std::size_t known_part = from_tab ? p.tab : p.slot;
    const std::size_t known_copy = from_tab ? tab_copy : slot_copy;
    const std::size_t other_part = from_tab ? p.slot : p.tab;
    const std::size_t other_copy = from_tab ? slot_copy : tab_copy;
    const std::string& other_name = b.names[other_part];
    if (other_copy >= b.copies[other_part].size()) {
      return fail(other_name + " has no copy " + std::to_string(other_copy));
    }
    // Copied: the placement below may rewrite the slot it was read from.
    const CopyPlacement known = b.placements[known_part][known_copy];
    const double hand = part::frame_handedness(known.frame);
    const std::string piece = piece_of_part(b, other_name);
    if (parts_of_piece(b, piece).size() == 1) {
      b.placements[other_part][other_copy] =
          place_across_layer(j, from_tab, known, b.copies[other_part][other_copy], hand);
    } else {
      if (!piece_is_placed(b, piece)) {
        KOLVO_TRY_STATUS(place_piece_from(b, piece, identity()));
        mark_piece_placed(b, piece);
      }
      const CopyPlacement& at = b.placements[other_part][other_copy];
      if (!at.placed()) {
        return fail("the " + joint_label(j) + " lays copy " + std::to_string(other_copy) + " of " + other_name +
                    ", which no joint places");
      }
      const Frame3 from = at.frame;
      const CopyPlacement target = place_across_layer(j, from_tab, known, b.copies[other_part][other_copy], hand);
      KOLVO_TRY_STATUS(move_piece(b, other_name, from, target.frame));
    }
    placed_any = true;
  }
  return placed_any;
}

// Whether the fixed joint holds between the two placed copies: the tab
// placement the slot copy implies is where the tab copy lies.
Result<bool> fixed_joint_holds(AssemblyBuilder& b, const TabSlotMate& j, const CopyPlacement& tab,
                               const CopyPlacement& slot) {
  KOLVO_TRY(CopyPlacement implied, place_across_joint(b.body_sides, j, false, slot, tab));
  return same_placement(implied, tab);
}

Status check_fixed_joints(AssemblyBuilder& b) {
  for (const TabSlotMate& j : b.pieces.fixed_joints) {
    KOLVO_TRY(JointParts p, joint_parts(b, j));
    const std::vector<std::size_t> tabs = admitted(b, p.tab, j.tabCopy);
    const std::vector<std::size_t> slots = admitted(b, p.slot, j.slotCopy);
    if (tabs.empty() || slots.empty()) continue;
    bool holds = false;
    for (std::size_t s : slots) {
      for (std::size_t t : tabs) {
        KOLVO_TRY(holds, fixed_joint_holds(b, j, b.placements[p.tab][t], b.placements[p.slot][s]));
        if (holds) break;
      }
      if (holds) break;
    }
    if (!holds) {
      return fail("the " + joint_label(j) +
                  " holds between no placed copies of the two: the fold from the mates does not close");
    }
  }
  return ok();
}

Status check_layer_joints(AssemblyBuilder& b, std::span<const TabSlotMate> layers) {
  for (const TabSlotMate& j : layers) {
    KOLVO_TRY(JointParts p, joint_parts(b, j));
    bool pairs = false;
    bool holds = false;
    for (std::size_t t : admitted(b, p.tab, j.tabCopy)) {
      for (std::size_t s : admitted(b, p.slot, j.slotCopy)) {
        pairs = true;
        if (layer_joint_holds(j, b.placements[p.tab][t], b.placements[p.slot][s])) holds = true;
      }
    }
    if (pairs && !holds) {
      return fail("the " + joint_label(j) + " holds between no placed copies of the two: the fold does not close");
    }
  }
  return ok();
}

double midpoint(double a, double b) {
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
  return a / 2 + b / 2;
}

// The output lists of step 10: `drawn` shows a mirrored copy as the mirror
// image of its piece, put back where it was; each piece's image made once.
Status list_copies(const AssemblyBuilder& b, const std::vector<std::string>& drawn_in, AssemblyModel& model) {
  std::map<const part::PartGeometry*, std::shared_ptr<const part::PartGeometry>> images;
  for (std::size_t part = 0; part < b.names.size(); ++part) {
    const std::string& name = b.names[part];
    const bool shown_built = std::find(drawn_in.begin(), drawn_in.end(), name) != drawn_in.end();
    const std::size_t count = b.copies[part].size();
    bool unplaced = false;
    for (std::size_t copy = 0; copy < count; ++copy) {
      const CopyPlacement& at = b.placements[part][copy];
      if (!at.placed()) {
        unplaced = true;
        continue;
      }
      const std::string label = copy_label(name, copy, count);
      if (shown_built) {
        model.drawn.push_back(turned_over_placement(at, label));
        model.built.push_back(turned_over_placement(at, label));
      } else if (!is_mirrored(at.frame)) {
        model.drawn.push_back(PlacedPart{label, at.part, at.frame});
        model.built.push_back(PlacedPart{label, at.part, at.frame});
      } else {
        const geometry::Rect& box = at.part->outline.bounds();
        const double m = midpoint(box.min_x, box.max_x);
        auto& image = images[at.part.get()];
        if (!image) {
          KOLVO_TRY(part::PartGeometry mirrored, part::turned_over_face(*at.part, m));
          image = std::make_shared<const part::PartGeometry>(std::move(mirrored));
        }
        Frame3 f = at.frame;
        for (int i = 0; i < 3; ++i) {
          f.origin[i] += 2 * m * f.u[i];
          f.u[i] = -f.u[i];
        }
        model.drawn.push_back(PlacedPart{label, image, f});
        model.built.push_back(turned_over_placement(at, label));
      }
    }
    if (unplaced) model.unplaced.push_back(name);
  }
  return ok();
}

// One PlacedJoint per unordered pair of copies that some joint holds, the
// first joint in input order kept.
Status list_joints(AssemblyBuilder& b, AssemblyModel& model) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const TabSlotMate& j : b.joints) {
    KOLVO_TRY(JointParts p, joint_parts(b, j));
    const std::size_t tab_count = b.copies[p.tab].size();
    const std::size_t slot_count = b.copies[p.slot].size();
    for (std::size_t t : admitted(b, p.tab, j.tabCopy)) {
      for (std::size_t s : admitted(b, p.slot, j.slotCopy)) {
        const CopyPlacement& tab = b.placements[p.tab][t];
        const CopyPlacement& slot = b.placements[p.slot][s];
        bool holds = false;
        if (j.kind == MateKind::Layer) {
          holds = layer_joint_holds(j, tab, slot);
        } else {
          KOLVO_TRY(holds, fixed_joint_holds(b, j, tab, slot));
        }
        if (!holds) continue;
        std::string tab_label = copy_label(j.tabPart, t, tab_count);
        std::string slot_label = copy_label(j.slotPart, s, slot_count);
        auto key = tab_label < slot_label ? std::pair{tab_label, slot_label} : std::pair{slot_label, tab_label};
        if (!seen.insert(std::move(key)).second) continue;
        model.joints.push_back(PlacedJoint{j, std::move(tab_label), std::move(slot_label)});
      }
    }
  }
  return ok();
}

}  // namespace

FoldPlan FoldPlan::from(const part::FoldFrame& fold) {
  return FoldPlan{fold.root, fold.drawn_in, Frame3{fold.origin, fold.u, fold.v, fold.w}};
}

Result<AssemblyModel> build_assembly_model(std::span<const CutListEntry> parts, std::span<const TabSlotMate> joints,
                                           const FoldPlan& fold) {
  // A left-handed fold is built from a root turned through its thickness
  // direction, so every placement's handedness is relative to a right-handed
  // final frame; the final frame puts the turn back.
  Frame3 start = identity();
  Frame3 last = fold.frame;
  if (part::frame_handedness(fold.frame) < 0) {
    start.w = {0, 0, -1};
    for (double& c : last.w) c = -c;
  }
  AssemblyBuilder b = group_parts(parts, joints);
  if (!b.index.contains(fold.root)) return fail("no part named \"" + fold.root + "\" to fold from");
  std::vector<TabSlotMate> layers;
  for (const TabSlotMate& j : joints) {
    if (j.kind == MateKind::Layer) layers.push_back(j);
  }
  form_pieces(b);

  KOLVO_TRY_STATUS(place_piece_from(b, fold.root, start));
  mark_piece_placed(b, piece_of_part(b, fold.root));
  // Each pass that goes on places a copy that was empty, so the passes end.
  for (bool again = true; again;) {
    KOLVO_TRY(again, layer_pass(b, layers));
  }
  KOLVO_TRY_STATUS(check_fixed_joints(b));
  KOLVO_TRY_STATUS(check_layer_joints(b, layers));

  AssemblyModel model;
  KOLVO_TRY_STATUS(list_copies(b, fold.drawn_in, model));
  KOLVO_TRY_STATUS(list_joints(b, model));
  model.drawn = part::transform_placed_parts(model.drawn, last);
  model.built = part::transform_placed_parts(model.built, last);
  return model;
}

}  // namespace kolvo::assembly
