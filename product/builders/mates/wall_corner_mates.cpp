/*
 * Walks the ring once, pairing each side with the one before it, and makes a finger mate for a
 * corner not met yet. Sides that share a part name give equal corners, so a ring of two
 * alternating parts yields two mates instead of four. corner_copies then tells the real corners
 * apart again by copy number.
 */
#include "product/builders/mates/wall_corner_mates.h"

#include <span>
#include <string>
#include <vector>

#include "product/builders/joinery/tab_slot_mates.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

struct Corner {
  std::string tab;
  std::string slot;
  double tab_x;
  double slot_x;
  friend bool operator==(const Corner&, const Corner&) = default;
};

bool already_made(const std::vector<Corner>& made, const Corner& corner) {
  for (const Corner& c : made) {
    if (c == corner) return true;
  }
  return false;
}

}  // namespace

Result<Mates> wall_corner_mates(definition::EvalScope& scope) {
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double height, scope.number("walls.height"));
  KOLVO_TRY(double fingers, scope.number("walls.finger_count"));
  // The count enters no mate; checking it here makes a bad one fail before a corner is built.
  KOLVO_TRY_STATUS(definition::whole_number_in_range(fingers));
  const definition::CutParams& cut = scope.cut_params();
  const double clearance = definition::effective_joint_fit(cut);
  const double depth = cut.material_thickness - cut.tab_recess;
  const definition::SpecTable& plan = scope.definition().walls->plan;  // wall_sides has found the walls

  const std::size_t n = sides.size();
  std::vector<Corner> made;
  Mates mates;
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n first keeps the unsigned index from wrapping at side 0, whose neighbour is side n -
    // 1.
    const std::size_t before = (i + n - 1) % n;
    KOLVO_TRY(double along, definition::spec_table_require_number(scope, plan, before % 2 == 0 ? "length" : "width"));
    const double inner = along - t;
    // The tab goes to the even side of the pair. With t 3, length 100 and width 60, side 0 meets
    // side 3 at x = 3 into 57, and side 1 at x = 97 into 3.
    const Corner corner = i % 2 == 0 ? Corner{sides[i], sides[before], t, inner}
                                     : Corner{sides[before], sides[i], inner, t};
    // Exact comparison of the doubles works because a repeated corner is computed from the same
    // inputs.
    if (already_made(made, corner)) continue;
    KOLVO_TRY(TabSlotMate mate,
              make_tab_slot_mate(MateKind::Finger, corner.tab, {{{corner.tab_x, 0}, {corner.tab_x, height}}},
                                 corner.slot, {{{corner.slot_x, 0}, {corner.slot_x, height}}}, clearance, depth));
    mates.push_back(std::move(mate));
    made.push_back(corner);
  }
  return corner_copies(scope.definition(), std::move(mates));
}

Result<Mates> corner_copies(const definition::Definition& definition, Mates mates) {
  const bool copies = definition.walls && definition.walls->corner.arg("copies") != nullptr;
  if (!copies || (mates.size() != 2 && mates.size() != 4)) return mates;
  struct Bound {
    std::size_t mate;
    std::int32_t tab_copy;
    std::int32_t slot_copy;
  };
  // The copies follow the ring: sides 0 and 2 are tab copies 0 and 1, sides 1 and 3 slot copies 0
  // and 1.
  static constexpr Bound kTwo[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
  static constexpr Bound kFour[] = {{0, kAnyCopy, 1}, {2, kAnyCopy, 0}, {1, kAnyCopy, 0}, {3, kAnyCopy, 1}};
  Mates spread;
  for (const Bound& b : mates.size() == 2 ? std::span<const Bound>(kTwo) : std::span<const Bound>(kFour)) {
    KOLVO_TRY(TabSlotMate mate, with_copies(mates[b.mate], b.tab_copy, b.slot_copy));
    spread.push_back(std::move(mate));
  }
  return spread;
}

}  // namespace kolvo::product
