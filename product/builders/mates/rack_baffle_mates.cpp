/*
 * Finds a baffle plate and a cheek among the cut parts and joins two copies of the cheek to both
 * the faceplate and the baffle plate. rack_baffle_mates settles the two part names first and
 * declines if either is absent; cheek_mates then reads the layout and emits a front and a rear
 * mate for the left copy, followed by the same pair for the right. Any step that fails ends the
 * run, so no partial list is returned.
 */
#include "product/builders/mates/rack_baffle_mates.h"

#include <cstdint>
#include <utility>

#include "product/builders/cut_list_parts.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/rack_baffle.h"
#include "product/builders/kinds/rack_constants.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

Result<Mates> cheek_mates(definition::EvalScope& scope, const std::string& baffle_part, const std::string& cheek) {
  KOLVO_TRY(RackBaffle baffle, rack_baffle_face(scope, baffle_part));
  const double margin = baffle.layout.cut_web;
  // One margin comes off the top and one off the bottom. The face line starts at the same margin,
  // so edge and line have equal length.
  const double cheek_h = rack::panel_h(baffle.layout.units) - 2 * margin;
  Mates mates;
  const CheekSide sides[] = {CheekSide::Left, CheekSide::Right};
  // j is both the index into sides and the cheek's copy number, so reordering sides would swap the
  // copies.
  for (std::int32_t j = 0; j < 2; ++j) {
    KOLVO_TRY(double x, rack_baffle_cheek_x(baffle, sides[j]));
    KOLVO_TRY(TabSlotMate front, make_tab_slot_mate(MateKind::TabSlot, cheek, {{{0, 0}, {0, cheek_h}}}, baffle.face,
                                                    {{{x, margin}, {x, margin + cheek_h}}}, baffle.joint_allowance,
                                                    baffle.mortise_w));
    KOLVO_TRY(front, with_copies(front, j, kAnyCopy));
    mates.push_back(std::move(front));
    KOLVO_TRY(geometry::Rect line, rack_baffle_cheek_line(baffle, sides[j]));
    // The rear edge lies at x = gap in the cheek's own frame. The rectangle's min_x serves for
    // both ends, which keeps the line upright and running upward like the edge.
    KOLVO_TRY(TabSlotMate rear, make_tab_slot_mate(MateKind::TabSlot, cheek, {{{baffle.gap, 0}, {baffle.gap, cheek_h}}},
                                                   baffle_part, {{{line.min_x, line.min_y}, {line.min_x, line.max_y}}},
                                                   baffle.joint_allowance, baffle.mortise_w));
    KOLVO_TRY(rear, with_copies(rear, j, kAnyCopy));
    mates.push_back(std::move(rear));
  }
  return mates;
}

}  // namespace

std::optional<std::string> part_with_baffle_role(const std::vector<std::string>& parts, const definition::Definition& definition,
                                                 std::string_view role) {
  for (const std::string& part : parts) {
    Result<std::string> found = rack_baffle_role(definition, part);
    // The first match in list order wins.
    if (found && *found == role) return part;
  }
  return std::nullopt;
}

MateAnswer rack_baffle_mates(definition::EvalScope& scope) {
  Result<std::vector<std::string>> parts = parts_to_build(scope);
  if (!parts) return MateAnswer::declined();
  std::optional<std::string> baffle = part_with_baffle_role(*parts, scope.definition(), "baffle");
  std::optional<std::string> cheek = part_with_baffle_role(*parts, scope.definition(), "cheek");
  if (!baffle || !cheek) return MateAnswer::declined();
  return MateAnswer::from(cheek_mates(scope, *baffle, *cheek));
}

}  // namespace kolvo::product
