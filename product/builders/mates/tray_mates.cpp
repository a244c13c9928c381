/*
 * Turns a tray layout into the list of mates that holds the tray together, in a fixed order: the
 * outer box, the cross dividers' feet, the row boards' feet and half laps, and last the dividers'
 * ends in the walls. Positions are worked out once along the tray's outside and then moved into
 * each board's own coordinates, which mirrors them as L − x on the bottom and the back and as W −
 * y on the left side. The first step that fails ends the run with its error, so a caller gets the
 * full list or none.
 */
#include "product/builders/mates/tray_mates.h"

#include <cstdint>
#include <limits>
#include <string>

#include "product/builders/joinery/finger_box.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tab_slot_mates.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

// Copy numbers are 32 bits wide, so a larger index has to be refused before the cast, which would
// otherwise change its value.
Result<std::int32_t> copy_index(std::size_t b) {
  if (b > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return fail("number too large to fit in target type");
  }
  return static_cast<std::int32_t>(b);
}

std::string cross_name(std::uint64_t j) { return "cross_divider_" + std::to_string(j); }

// A run inside one bay is named by that bay alone, bay 2 giving row_divider_2, while bays 1 to 3
// give row_divider_1_3. The same name is built again for the wall mates, so both sets refer to one
// board.
std::string run_name(const TrayRowRun& run) {
  return run.start_bay == run.end_bay
             ? "row_divider_" + std::to_string(run.start_bay)
             : "row_divider_" + std::to_string(run.start_bay) + "_" + std::to_string(run.end_bay);
}

// A made mate bound to tab copy b.
Result<TabSlotMate> of_copy(Result<TabSlotMate> made, std::size_t b) {
  // An error from making the mate is passed on before the copy is looked at. Only the tab side is
  // bound to a copy; the slot side accepts any.
  KOLVO_TRY(TabSlotMate mate, std::move(made));
  KOLVO_TRY(std::int32_t copy, copy_index(b));
  return with_copies(mate, copy, kAnyCopy);
}

}  // namespace

Result<Mates> tray_mates(const TrayLayout& layout) {
  const double T = layout.t;
  const double L = layout.l;
  const double W = layout.w;
  const double H = layout.inner_h;
  const double c = layout.fit;
  const double iw = layout.inner_w;
  // The depth for tabs that go through a board: its thickness plus the fit. The half laps use
  // plain T instead.
  const double deep = T + c;
  // Measured from the tray's outer left end, so the wall is included: with T = 6 and bays of 50,
  // divider 2 is at 106.
  auto cross_x = [&](std::uint64_t j) { return T + static_cast<double>(j) * layout.bay_l; };

  // A: the box, its height the walls' plus the bottom's.
  FingerBox box;
  box.cut = layout.cut;
  box.thickness = T;
  box.length = L;
  box.width = W;
  box.front_height = H + T;
  box.height = H + T;
  box.finger_width = 18;
  KOLVO_TRY(Mates mates, finger_box_mates(box));

  // B: each cross divider's foot in its slot across the bottom.
  for (std::uint64_t j = 1; j < layout.bays; ++j) {
    const double x = L - cross_x(j);
    KOLVO_TRY(TabSlotMate m, make_tab_slot_mate(MateKind::TabSlot, cross_name(j), {{{0, 0}, {iw, 0}}}, "bottom",
                                                {{{x, T}, {x, T + iw}}}, c, deep));
    mates.push_back(std::move(m));
  }

  // C: each row board's foot in the bottom when a floor tab is left on it,
  // and its notches half-lapped with every cross divider it meets.
  const std::vector<TrayRowRun> runs = row_divider_runs(layout);
  for (const TrayRowRun& run : runs) {
    const std::string name = run_name(run);
    const double start = tray_run_start(layout, run.start_bay);
    const double len = tray_run_end(layout, run.end_bay) - start;
    const std::vector<std::uint64_t> crosses = tray_run_crossed_dividers(layout.bays, run.start_bay, run.end_bay);
    const std::vector<double> offsets = run_cross_positions(layout, run.start_bay, run.end_bay);
    // A board can be cut by so many crossings that no floor tab is left. It then gets no mate with
    // the bottom but still gets its half laps.
    const bool floor_tab = !row_divider_floor_tabs(T, layout.slot_w, len, offsets).empty();
    if (floor_tab) {
      for (std::size_t b = 0; b < run.ys.size(); ++b) {
        const double y = run.ys[b];
        // The slot runs backwards because the bottom is mirrored: with L = 300, a start of 6 and a
        // length of 100, it goes from 294 to 194. Both lines thus begin at the same end of the
        // board.
        KOLVO_TRY(TabSlotMate m, of_copy(make_tab_slot_mate(MateKind::TabSlot, name, {{{0, 0}, {len, 0}}}, "bottom",
                                                            {{{L - start, y}, {L - start - len, y}}}, c, deep),
                                         b));
        mates.push_back(std::move(m));
      }
    }
    for (std::size_t b = 0; b < run.ys.size(); ++b) {
      // Stops at the shorter of the two lists, so neither is read past its end.
      for (std::size_t k = 0; k < crosses.size() && k < offsets.size(); ++k) {
        // The row board is notched along its foot, at y = 0, and the cross divider along its top
        // edge, at H, so that one drops over the other. Each position is moved to its own board's
        // origin: less the run's start here, and less the wall's T on the divider, which begins
        // inside the wall.
        KOLVO_TRY(Segment tab, place_stretch_on_edge({{{0, 0}, {len, 0}}}, cross_x(crosses[k]) - start, T));
        KOLVO_TRY(Segment slot, place_stretch_on_edge({{{0, H}, {iw, H}}}, run.ys[b] - T, T));
        KOLVO_TRY(TabSlotMate m,
                  of_copy(make_tab_slot_mate(MateKind::HalfLap, name, tab, cross_name(crosses[k]), slot, c, T), b));
        mates.push_back(std::move(m));
      }
    }
  }

  // D: the dividers' ends tabbed into the walls' mortises, when the walls
  // are tall enough to take them.
  if (tray_wall_tab_height(layout) >= T) {
    for (std::uint64_t j = 1; j < layout.bays; ++j) {
      const double x = cross_x(j);
      // The walls stand on the outside and include the bottom, so a divider's height 0 is at T on
      // the wall and its top at H + T. The front uses x as it is; the back is seen from the other
      // side and takes L − x.
      KOLVO_TRY(TabSlotMate front, make_tab_slot_mate(MateKind::TabSlot, cross_name(j), {{{0, H}, {0, 0}}}, "front",
                                                      {{{x, H + T}, {x, T}}}, c, deep));
      mates.push_back(std::move(front));
      KOLVO_TRY(TabSlotMate back, make_tab_slot_mate(MateKind::TabSlot, cross_name(j), {{{iw, 0}, {iw, H}}}, "back",
                                                     {{{L - x, T}, {L - x, H + T}}}, c, deep));
      mates.push_back(std::move(back));
    }
    for (const TrayRowRun& run : runs) {
      const std::string name = run_name(run);
      const double len = tray_run_end(layout, run.end_bay) - tray_run_start(layout, run.start_bay);
      for (std::size_t b = 0; b < run.ys.size(); ++b) {
        const double y = run.ys[b];
        // Only a run that begins in the first bay reaches the left wall, and only one that ends in
        // the last bay reaches the right. A run across the whole tray gets both mates, and one in
        // the middle gets neither.
        if (run.start_bay == 0) {
          KOLVO_TRY(TabSlotMate m, of_copy(make_tab_slot_mate(MateKind::TabSlot, name, {{{0, H}, {0, 0}}}, "left_side",
                                                              {{{W - y, H + T}, {W - y, T}}}, c, deep),
                                           b));
          mates.push_back(std::move(m));
        }
        // Adding 1 to the end bay avoids taking 1 from an unsigned count, which would wrap at
        // zero.
        if (run.end_bay + 1 == layout.bays) {
          KOLVO_TRY(TabSlotMate m,
                    of_copy(make_tab_slot_mate(MateKind::TabSlot, name, {{{len, 0}, {len, H}}}, "right_side",
                                               {{{y, T}, {y, H + T}}}, c, deep),
                            b));
          mates.push_back(std::move(m));
        }
      }
    }
  }
  return mates;
}

}  // namespace kolvo::product
