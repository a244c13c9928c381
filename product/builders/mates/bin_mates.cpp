/*
 * Builds a stackable bin's joints from its layout, each as an edge on one part paired with a line
 * on another. The bottom's edges come first, then the back and retainer, then the clips and jig
 * bars if the layout has them. Most go through bound, which adds a marker, a clip flag and a tab
 * copy; any failure returns its error in place of the whole list.
 */
#include "product/builders/mates/bin_mates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "product/builders/bin_builders.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/stackable_bin.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

constexpr double kHalfRoot2 = 0.7071067811865476;
constexpr double kRoot2 = 1.4142135623730951;

// Takes the Result itself, so a failed make passes straight through. Marker and flag are set after
// the mate is made, so it is checked again with them; a copy number binds the tab side only, and
// the slot side stays any copy.
Result<TabSlotMate> bound(Result<TabSlotMate> made, std::int32_t tab_copy, std::uint8_t marker, bool clip) {
  KOLVO_TRY(TabSlotMate mate, std::move(made));
  mate.marker = marker;
  if (clip) mate.flags[1] = 1;
  KOLVO_TRY(mate, check_tab_slot_mate(std::move(mate)));
  if (tab_copy == kAnyCopy) return mate;
  return with_copies(mate, tab_copy, kAnyCopy);
}

}  // namespace

Result<TabSlotMate> bin_side_mate(const std::array<TabRow, 4>& edges, const StackableBinLayout& layout,
                                  const std::string& side, std::size_t edge) {
  if (edge >= edges.size()) return fail("no bottom edge " + std::to_string(edge));
  const TabRow& row = edges[edge];
  // The slot line takes the edge's full length, corner to corner, so a sloping edge works too: (0,
  // 0) to (30, 40) gives 50.
  const double d = std::hypot(row.end.x - row.start.x, row.end.y - row.start.y);
  const double y = layout.bottom_mid;
  return make_tab_slot_mate(MateKind::TabSlot, "bottom", {{row.end, row.start}}, side, {{{0, y}, {d, y}}},
                            layout.joint_gap, layout.slot_width);
}

Result<Mates> stackable_bin_mates(const StackableBinLayout& layout) {
  const double t = layout.t;
  const double u = layout.joint_gap;
  const double e = layout.cut_web;
  const double E = layout.slot_width;
  const double L0 = layout.floor;
  const double Hh = layout.h;
  const double D = layout.d;
  const double Wb = layout.w;
  // Total play of the straddling parts, halved per side where it is used. On a laser the kerf
  // comes off: a clearance of 0.3 and a kerf of 0.1 leave 0.2.
  const double up = layout.cut.fit_clearance - (layout.cut.laser ? layout.cut.kerf : 0.0);
  const double K = Hh - L0;
  // A back that takes the clips' notches stops short of them.
  const double Kb = layout.back_notches ? K - (t + 4 + up) : K;
  // Middle of the back's slot. The two sides are mirrored drawings, so the left uses c and the
  // right D - c: D = 200, e = 4 and E = 3.2 give 194.4 and 5.6.
  const double c = D - e - E / 2;
  // Length along a 45 degree slope: K = 90 and front = 0.5 rise 45 and run 45, so R is about 63.6.
  const double R = K * layout.front * kRoot2;
  const double rc = layout.cut.corner_radius;
  const double half = t / 2;

  Mates mates;
  const std::array<TabRow, 4> edges = stackable_bin_bottom_edges(layout);
  KOLVO_TRY(TabSlotMate right, bin_side_mate(edges, layout, "right_side", 1));
  mates.push_back(std::move(right));
  KOLVO_TRY(TabSlotMate left, bin_side_mate(edges, layout, "left_side", 3));
  mates.push_back(std::move(left));

  auto plain = [&](const char* tab, Segment edge, const char* slot, Segment line, std::uint8_t marker) {
    return bound(make_tab_slot_mate(MateKind::TabSlot, tab, edge, slot, line, u, E), kAnyCopy, marker, false);
  };
  // Starts at (0, L0) moved half a thickness square to the slope, then runs R up and towards
  // negative x. The right side's line is the same with x mirrored about D.
  const Segment retainer_left{{{-half * kHalfRoot2, L0 - half * kHalfRoot2},
                               {-(half + R) * kHalfRoot2, L0 + (R - half) * kHalfRoot2}}};
  const Segment retainer_right{{{D - retainer_left[0].x, retainer_left[0].y}, {D - retainer_left[1].x, retainer_left[1].y}}};
  const Result<TabSlotMate> five[] = {
      plain("back", {{{0, 0}, {0, Kb}}}, "right_side", {{{D - c, L0}, {D - c, L0 + Kb}}}, 1),
      plain("back", {{{Wb - 2 * t, 0}, {Wb - 2 * t, Kb}}}, "left_side", {{{c, L0}, {c, L0 + Kb}}}, 2),
      plain("back", {{{0, 0}, {Wb - 2 * t, 0}}}, "bottom", {{{Wb - 2 * t, c}, {0, c}}}, 2),
      plain("retainer", {{{0, 0}, {0, R}}}, "left_side", retainer_left, 0),
      plain("retainer", {{{Wb - 2 * t, 0}, {Wb - 2 * t, R}}}, "right_side", retainer_right, 0),
  };
  for (const Result<TabSlotMate>& m : five) {
    if (!m) return fail(m.error());
    mates.push_back(*m);
  }

  if (layout.clip_pair) {
    const double a = std::clamp(t, 3.0, 6.0);
    // Equals the clip edge's length from a to 12 - rc, so both side lines match it: t = 3 and rc =
    // 0.5 give a = 3 and b = 8.5. A t above 6 still gives a = 6.
    const double b = 12 - a - rc;
    KOLVO_TRY(double m, bin_side_front_reach(layout));
    const double Lc = half + L0 + ((E + e) * 2 + R - (e + half + E / 2)) * kHalfRoot2;
    const Segment lines[2] = {{{{D - m - b, Lc}, {D - m, Lc}}}, {{{b, Hh - 4 - t}, {0, Hh - 4 - t}}}};
    for (std::int32_t i = 0; i < 2; ++i) {
      // In the bound call, i is the clip's copy and the 0 after it is the marker, not a copy of
      // the side.
      KOLVO_TRY(TabSlotMate clip, bound(make_tab_slot_mate(MateKind::Straddle, "clip", {{{5, a}, {5, 12 - rc}}},
                                                           "right_side", lines[i], up / 2, t),
                                        i, 0, true));
      mates.push_back(std::move(clip));
    }
  }

  if (layout.jig_bars) {
    const double x = Wb + 6 - t - up / 2;
    const double rise = 3 * t - rc;
    // Distances back from x = D; the third bar is centred between D - 4 t and the back's near face
    // less the joint gap.
    const double a[3] = {1.5 * t, D / 2 - half, ((D - 4 * t) + (c - half - u)) / 2 - half};
    // The middle bar sits 2 t higher. With Hh = 100, t = 3 and rc = 0.5, its line runs from 97.5
    // to 106, the others from 91.5 to 100.
    const double z[3] = {Hh, Hh + 2 * t, Hh};
    for (std::int32_t i = 0; i < 3; ++i) {
      KOLVO_TRY(TabSlotMate bar,
                bound(make_tab_slot_mate(MateKind::Straddle, "cross_bar", {{{x, 0}, {x, rise}}}, "right_side",
                                         {{{D - a[i], z[i] - rise}, {D - a[i], z[i]}}}, up / 2, t),
                      i, 0, false));
      mates.push_back(std::move(bar));
    }
  }
  return mates;
}

}  // namespace kolvo::product
