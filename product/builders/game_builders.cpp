/*
 * Turns a part's name into its section, reads layout and role from that section and passes both to
 * the code that draws the piece. For the game box the role is chosen here: panels start from
 * ur_box_faces and may then be engraved, while pieces are drawn from the cell size alone. The dice
 * tower's role is handed on as it is.
 */
#include "product/builders/game_builders.h"

#include <string>
#include <utility>

#include "product/builders/kinds/ur_board_marks.h"
#include "product/builders/kinds/dice_tower.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/ur_box_geometry.h"

namespace kolvo::product {

using part::PartGeometry;

namespace {

// A playing piece is 0.7 cell across.
constexpr double kPieceRadius = 0.35;

}  // namespace

Result<PartGeometry> engrave_ur_board(const UrBoxLayout& layout, PartGeometry bottom) {
  // Centred on the panel: half its surplus over 3 × 8 cells in from each side.
  const geometry::Rect& panel = bottom.outline.bounds();
  const double c = layout.cell;
  // With a cell of 40 on a panel 130 by 330, the board covers 120 by 320 and starts 5 in from the
  // left and 5 up from the bottom. The origin must be worked out before bottom is moved from, as
  // panel refers into its outline.
  const double ox = panel.min_x + ((panel.max_x - panel.min_x) - 3 * c) / 2;
  const double oy = panel.min_y + ((panel.max_y - panel.min_y) - 8 * c) / 2;
  return ur_board_marks(std::move(bottom), ox, oy, c);
}

Result<PartGeometry> build_ur_box_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "ur_box",
                                                 std::string(part) + " is not part of the Royal Game of Ur"));
  KOLVO_TRY(UrBoxLayout layout, ur_box_layout(scope, section));
  KOLVO_TRY(std::string role, ur_part_role(section));
  const UrTextFrame frame = ur_text_frame(layout);
  if (role == "plain") return ur_box_faces(layout, part);
  if (role == "bottom") {
    KOLVO_TRY(PartGeometry bottom, ur_box_faces(layout, part));
    return engrave_ur_board(layout, std::move(bottom));
  }
  if (role == "left_side" || role == "right_side") {
    KOLVO_TRY(PartGeometry side, ur_box_faces(layout, part));
    return ur_side_title(std::move(side), frame);
  }
  if (role == "lid") {
    KOLVO_TRY(PartGeometry lid, ur_box_faces(layout, "lid"));
    // The maker's mark is optional and is passed on even when absent, so the lid's rules are drawn
    // either way.
    KOLVO_TRY(std::optional<mark_base::ArtRecord> mark, ur_box_maker_mark(frame, settings));
    return ur_lid_rules(std::move(lid), frame, mark);
  }
  if (role == "piece_light" || role == "piece_dark") {
    // The radius follows the cell: 14 for a cell of 40, so the piece is 28 across.
    return ur_piece(layout.cell, std::string(part), kPieceRadius * layout.cell, layout.t, role == "piece_dark");
  }
  // Reached by a role that the reader accepts but no branch above handles; a new role needs its
  // branch before this line.
  return fail("no Ur role " + role);
}

Result<PartGeometry> build_dice_tower_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "dice_tower", std::string(part) + " is not part of a dice tower"));
  KOLVO_TRY(DiceTowerLayout layout, dice_tower_layout(scope, section));
  KOLVO_TRY(std::string role, dice_tower_part_role(section));
  return dice_tower_piece(layout, role, settings);
}

}  // namespace kolvo::product
