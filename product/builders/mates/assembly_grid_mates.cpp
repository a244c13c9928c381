/*
 * Lists the squaring jig's joints in each part's own drawing: first the half laps where long and
 * cross bars meet, then the straddles of the long bars over a wall. Both groups place the long
 * bars by the same distance m, so the notches and the wall lines agree; the first failure ends the
 * list.
 */
#include "product/builders/mates/assembly_grid_mates.h"

#include <array>
#include <cstdint>

#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tab_slot_mates.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;

Result<Mates> assembly_grid_mates(const AssemblyGrid& grid) {
  const double e = grid.cut.material_thickness;
  const double length = grid.outer_length;
  const double width = grid.outer_width;
  const double height = grid.wall_height;
  const Segment long_notches{{{0, 5 * e}, {length + 12, 5 * e}}};
  const Segment cross_notches{{{0, 0}, {width + 12, 0}}};
  // The long bars sit midway between a long wall and the crown's crest.
  const double m = (e + width / 2 - grid.crown_half_width) / 2;
  // Bar drawings start 6 mm outside the box, hence the + 6. With e = 3, width 200 and a crown half
  // width of 40, m is 31.5 and cross_at is 37.5 and 174.5.
  const std::array<double, 2> long_at = {length / 4 + 6, 3 * length / 4 + 6};
  const std::array<double, 2> cross_at = {m + 6, width - m + 6};
  const double notch_fit = definition::effective_joint_fit(grid.cut);
  const double straddle_fit = slide_gap(grid.cut) / 2;
  const double x = length + 6 - e - straddle_fit;

  Mates mates;
  for (std::int32_t p = 0; p < 2; ++p) {
    for (std::int32_t k = 0; k < 2; ++k) {
      KOLVO_TRY(Segment a, place_stretch_on_edge(long_notches, long_at[k], e));
      KOLVO_TRY(Segment b, place_stretch_on_edge(cross_notches, cross_at[p], e));
      KOLVO_TRY(TabSlotMate mate,
                make_tab_slot_mate(MateKind::HalfLap, grid.long_name, a, grid.cross_name, b, notch_fit, e));
      // The indices cross over: long bar p lies at cross_at[p] on the cross bar, and cross bar k
      // at long_at[k] on the long bar.
      KOLVO_TRY(mate, with_copies(mate, p, k));
      mates.push_back(std::move(mate));
    }
  }
  for (std::int32_t i = 0; i < 2; ++i) {
    // The wall's drawing has no 6 mm overhang, so q is m less half a board: 30 for m = 31.5 and e
    // = 3.
    const double q = (i == 0 ? m : width - m) - e / 2;
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::Straddle, grid.long_name, {{{x, 0}, {x, 3 * e}}},
                                                   grid.wall_part, {{{q, height - 3 * e}, {q, height}}},
                                                   straddle_fit, e));
    KOLVO_TRY(mate, with_copies(mate, i, 1));
    mates.push_back(std::move(mate));
  }
  return mates;
}

}  // namespace kolvo::product
