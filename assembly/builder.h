// The working state of one build of an item's assembly model, with rigid
// pieces (parts held together by fixed joints), the labels copies and joints
// have in messages, and the lookups from a joint's names to parts and copies.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "part/body_side.h"
#include "part/placed_part.h"
#include "part/tab_slot_mate.h"

namespace kolvo::assembly {

using part::BodySideCache;
using part::CopyPlacement;
using part::PartGeometry;
using part::TabSlotMate;

struct BuiltCopy {
  std::string name;
  std::shared_ptr<const PartGeometry> piece;
};

struct PieceTable {
  std::vector<std::string> piece_of;  // per part position, its piece's name
  std::set<std::string> placed;
  std::vector<TabSlotMate> fixed_joints;
};

struct AssemblyBuilder {
  std::vector<std::string> names;
  std::vector<std::vector<std::shared_ptr<const PartGeometry>>> copies;
  std::vector<std::vector<CopyPlacement>> placements;
  std::vector<TabSlotMate> joints;
  std::unordered_map<std::string, std::size_t> index;
  BodySideCache body_sides;
  PieceTable pieces;

  // Names in order of first appearance; every placement empty, every part its
  // own piece.
  static AssemblyBuilder make(std::span<const BuiltCopy> built, std::span<const TabSlotMate> joints);
};

// The name alone for a part cut once, else "{name}_{copy}".
std::string copy_label(const std::string& name, std::size_t copy, std::size_t count);
// "{kind} mate {tab} -> {slot}".
std::string joint_label(const TabSlotMate& joint);

Result<std::size_t> part_index(const AssemblyBuilder& builder, const std::string& name);
Result<std::size_t> part_index_for_joint(const AssemblyBuilder& builder, const TabSlotMate& joint,
                                         const std::string& name);
// The copy that one side of the joint lays: its copy number, or for "any" copy
// 0 of a part cut exactly once.
enum class JointSide : std::uint8_t { Tab, Slot };
Result<std::size_t> joint_copy(const AssemblyBuilder& builder, const TabSlotMate& joint, JointSide side,
                               std::size_t part);
Result<std::size_t> check_joint_copy(const AssemblyBuilder& builder, const TabSlotMate& joint, std::size_t part,
                                     std::int64_t copy);
// Stored when the part and copy exist; dropped otherwise.
void set_copy_placement(AssemblyBuilder& builder, std::size_t part, std::size_t copy, CopyPlacement placement);

std::vector<std::string> parts_of_piece(const AssemblyBuilder& builder, const std::string& piece);
// The part's piece name, or the name itself for a part the table does not hold.
std::string piece_of_part(const AssemblyBuilder& builder, const std::string& part);
bool piece_is_placed(const AssemblyBuilder& builder, const std::string& piece);
void mark_piece_placed(AssemblyBuilder& builder, const std::string& piece);

}  // namespace kolvo::assembly
