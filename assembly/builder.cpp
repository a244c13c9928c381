/*
 * Groups the cut copies by part name and gives each part a position, which names, copies,
 * placements and pieces.piece_of all share. make fills these in step; the lookups turn a joint's
 * part names and copy numbers into such positions, or fail with a sentence built on joint_label.
 * The piece functions read and mark the table of rigid pieces, whose entries are names, not
 * positions.
 */
#include "assembly/builder.h"

#include <string>

namespace kolvo::assembly {

AssemblyBuilder AssemblyBuilder::make(std::span<const BuiltCopy> built, std::span<const TabSlotMate> joints) {
  AssemblyBuilder b;
  for (const BuiltCopy& copy : built) {
    // The next free position is names.size(), so it must be read before the push below. Copies
    // named leg, top, leg give leg 0 and top 1, with two pieces under leg and one under top.
    auto [it, fresh] = b.index.try_emplace(copy.name, b.names.size());
    if (fresh) {
      b.names.push_back(copy.name);
      b.copies.emplace_back();
      b.placements.emplace_back();
      b.pieces.piece_of.push_back(copy.name);
    }
    b.copies[it->second].push_back(copy.piece);
    b.placements[it->second].emplace_back();
  }
  b.joints.assign(joints.begin(), joints.end());
  for (const TabSlotMate& j : joints) {
    // Layer mates stay in joints but do not count as fixed.
    if (j.kind != part::MateKind::Layer) b.pieces.fixed_joints.push_back(j);
  }
  return b;
}

std::string copy_label(const std::string& name, std::size_t copy, std::size_t count) {
  if (count == 1) return name;
  return name + "_" + std::to_string(copy);
}

std::string joint_label(const TabSlotMate& joint) {
  return std::string(part::mate_kind_name(joint.kind)) + " mate " + joint.tabPart + " -> " + joint.slotPart;
}

Result<std::size_t> part_index(const AssemblyBuilder& builder, const std::string& name) {
  auto it = builder.index.find(name);
  if (it == builder.index.end()) return fail("no part named \"" + name + "\"");
  return it->second;
}

Result<std::size_t> part_index_for_joint(const AssemblyBuilder& builder, const TabSlotMate& joint,
                                         const std::string& name) {
  auto it = builder.index.find(name);
  if (it == builder.index.end()) {
    return fail("the " + joint_label(joint) + " names a part not in the cut list: " + name);
  }
  return it->second;
}

// An unknown part counts as cut 0 times, so it fails here with an empty name instead of being
// indexed. Copy numbers start at 0: for a part cut twice, 1 passes and 2 fails.
Result<std::size_t> check_joint_copy(const AssemblyBuilder& builder, const TabSlotMate& joint, std::size_t part,
                                     std::int64_t copy) {
  const bool known = part < builder.names.size();
  const std::size_t count = known ? builder.copies[part].size() : 0;
  // The sign is tested before the cast, since a negative number would wrap to a huge unsigned one.
  if (copy < 0 || !known || static_cast<std::size_t>(copy) >= count) {
    return fail("the " + joint_label(joint) + " names copy " + std::to_string(copy) + " of " +
                (known ? builder.names[part] : std::string()) + ", cut " + std::to_string(count) + " time(s)");
  }
  return static_cast<std::size_t>(copy);
}

Result<std::size_t> joint_copy(const AssemblyBuilder& builder, const TabSlotMate& joint, JointSide side,
                               std::size_t part) {
  const std::int32_t copy = side == JointSide::Tab ? joint.tabCopy : joint.slotCopy;
  // An open copy number is settled only when there is a single copy to choose; with two or more
  // the joint is ambiguous and fails.
  if (copy == part::kAnyCopy) {
    if (part < builder.names.size() && builder.copies[part].size() == 1) return std::size_t{0};
    return fail("the " + joint_label(joint) + " must name which copy of " +
                (part < builder.names.size() ? builder.names[part] : std::string()) + " it lays");
  }
  return check_joint_copy(builder, joint, part, copy);
}

void set_copy_placement(AssemblyBuilder& builder, std::size_t part, std::size_t copy, CopyPlacement placement) {
  if (part >= builder.placements.size() || copy >= builder.placements[part].size()) return;
  builder.placements[part][copy] = std::move(placement);
}

// Scans the whole table because several parts may share one piece. The result keeps part order and
// is empty for an unknown piece.
std::vector<std::string> parts_of_piece(const AssemblyBuilder& builder, const std::string& piece) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < builder.names.size(); ++i) {
    if (builder.pieces.piece_of[i] == piece) out.push_back(builder.names[i]);
  }
  return out;
}

std::string piece_of_part(const AssemblyBuilder& builder, const std::string& part) {
  auto it = builder.index.find(part);
  return it == builder.index.end() ? part : builder.pieces.piece_of[it->second];
}

bool piece_is_placed(const AssemblyBuilder& builder, const std::string& piece) {
  return builder.pieces.placed.contains(piece);
}

void mark_piece_placed(AssemblyBuilder& builder, const std::string& piece) { builder.pieces.placed.insert(piece); }

}  // namespace kolvo::assembly
