#include "product/builders/checks/box_kind_checks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/float_text.h"
#include "product/builders/checks/readout_values.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/joinery/box_parts.h"
#include "product/builders/mates/tray_mates.h"
#include "product/builders/kinds/divider.h"
#include "product/builders/kinds/divider_layouts.h"
#include "product/builders/kinds/divider_tray.h"
#include "product/builders/kinds/pumpkin_stem_hooks.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/stackable_bin.h"
#include "product/builders/kinds/stackable_bin_layout.h"
#include "product/builders/kinds/tray.h"
#include "product/builders/kinds/ur_box_geometry.h"
#include "product/builders/kinds/ur_box_layout.h"
#include "product/builders/tray_builders.h"
#include "product/builders/kinds/tray_dividers.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {
namespace {

std::string fixed(double value, int decimals) { return format_fixed_decimals(value, decimals); }

constexpr double kSqrt3 = std::numbers::sqrt3;
constexpr double kSqrt2 = std::numbers::sqrt2;

// Row dividers of an end bay split into n stand at t + inner_w·j/n; each
// needs its mortise clear of the corner fingers by a cut web.
CheckOutcome check_end_bay_mortises(const TrayLayout& layout, std::uint32_t n) {
  const double t = layout.t;
  for (std::uint32_t j = 1; j < n; ++j) {
    const double x = t + layout.inner_w * j / n;
    const double e = std::min(x, layout.w - x) - t;
    if (layout.web > e - layout.slot_w / 2) {
      return fail("a row divider " + fixed(e, 1) +
                  " mm from the wall's corner leaves no room for its mortise beside the corner fingers; split the "
                  "end bays less finely");
    }
  }
  return ok();
}

// What a board's edge feature that does not fit means to the maker, for the
// builder's accounts of it (an interval on the span, a depth past the web, a
// size of no length), which name no setting.
std::string crowded_boards(std::string_view builder_message) {
  if (builder_message.find("falls outside") != std::string_view::npos)
    return "a board's notch or tab comes too close to its end or to the next one";
  if (builder_message.find("leaves no material") != std::string_view::npos)
    return "a board is too low for the notches cut into it";
  return "there is no room left for the boards";
}

}  // namespace

std::string format_split_counts(const std::vector<std::uint32_t>& counts) {
  std::string text = "[";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(counts[i]);
  }
  return text + "]";
}

const TrayTrial& default_tray_trial() {
  static const TrayTrial trial = [](definition::EvalScope& scope, const TrayLayout& layout, const mark_base::Settings& settings) -> Status {
    // The tray's own panels, each as its part builds it.
    for (const auto& [name, part] : scope.definition().parts) {
      if (part.tray) KOLVO_TRY_STATUS(build_tray_part(scope, name, settings));
    }
    // Then the dividers cut with it, and the joints that place every board
    // in the assembled tray.
    KOLVO_TRY_STATUS(tray_extra_parts(layout));
    KOLVO_TRY_STATUS(tray_mates(layout));
    return ok();
  };
  return trial;
}

CheckOutcome check_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  return check_tray(scope, part, settings, default_tray_trial());
}

CheckOutcome check_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings,
                        const TrayTrial& trial) {
  KOLVO_TRY(std::string role, tray_part_role(scope.definition(), part));
  if (role != "bottom") return ok();
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "tray", std::string(part) + " is not part of a tray"));
  KOLVO_TRY(TrayLayout layout, tray_layout(scope, section));
  const double inner_l = layout.inner_l, inner_w = layout.inner_w;
  if (!(inner_l > 0) || !(inner_w > 0)) {
    // A side with no room left reads as 0, never as a negative length.
    auto room = [](double x) { return x > 0 ? x : 0.0; };
    return fail("tray is too small for its walls: internal footprint is " + fixed(room(inner_l), 0) + " × " +
                fixed(room(inner_w), 0) + " mm");
  }
  KOLVO_TRY_STATUS(check_bottom_maker_mark(inner_l, inner_w, settings));
  const std::size_t bays = layout.counts.size();
  const double bay_l = inner_l / static_cast<double>(std::max<std::size_t>(bays, 1));
  if (bay_l <= 30) {
    if (bays <= 1) return fail("the tray is too short: its one bay is only " + fixed(bay_l, 0) + " mm along the length");
    return fail("too many bays: each is only " + fixed(bay_l, 0) + " mm along the length");
  }
  for (std::uint32_t n : layout.counts) {
    if (n > 1 && layout.slot_w >= inner_w / n) {
      return fail("a bay split into " + std::to_string(n) + " is too fine: the " + fixed(layout.slot_w, 1) +
                  " mm slots overrun the " + fixed(inner_w / n, 1) + " mm row pitch");
    }
  }
  // The walls take mortises (and so corner fingers beside them) only when a
  // divider's wall tab is at least t high.
  if (layout.t <= std::min(layout.h - 2 * layout.slot_w, 15.0) && bays > 0) {
    KOLVO_TRY_STATUS(check_end_bay_mortises(layout, layout.counts.front()));
    KOLVO_TRY_STATUS(check_end_bay_mortises(layout, layout.counts.back()));
  }
  Status built = trial(scope, layout, settings);
  // Artwork that cannot be read is no fit of the boards: its own sentence.
  if (built || built.error().code == "not_built" || built.error().code == kUnreadableArt) return built;
  return fail("L=" + fixed(layout.l, 0) + ", W=" + fixed(layout.w, 0) + ", H=" + fixed(layout.h, 0) +
              ", T=" + fixed(layout.t, 1) + " mm, LAYOUT=" + format_split_counts(layout.counts) +
              " does not fit: " + crowded_boards(built.error().message) +
              "; make the tray larger or split it into fewer bays");
}

CheckOutcome check_divider(definition::EvalScope& scope, std::string_view part, const mark_base::Settings&) {
  KOLVO_TRY(DividerLayout layout, part_divider_layout(scope, part));
  std::vector<Result<part::PartGeometry>> boards;
  if (layout.y > 1) boards.push_back(divider_long_board(layout));
  if (layout.x > 1) boards.push_back(divider_cross_board(layout));
  for (const Result<part::PartGeometry>& board : boards) {
    // Other refusals are the builder's to report, with its own sentence.
    if (board || board.error().code != kDividerDoesNotFit) continue;
    // The builder's own account (an edge feature's interval on its span) is
    // no maker's: say what crowds and what to change.
    return fail("grid X=" + std::to_string(layout.x) + ", Y=" + std::to_string(layout.y) + " does not fit the " +
                format_size_triple(layout.internal_length, layout.internal_width, layout.internal_height) +
                " internal size at T=" + fixed(layout.t, 1) + " mm: " + crowded_boards(board.error().message) +
                "; use fewer compartments along or across, a larger size or thinner stock");
  }
  return ok();
}

CheckOutcome check_divider_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "divider_tray",
                                                 std::string(part) + " is not part of a divider tray"));
  if (literal_text(section, "role", "") != "bottom") return ok();
  KOLVO_TRY(DividerTrayLayout layout, divider_tray_layout(scope, section));
  return check_divider_tray_combs(layout, settings);
}

CheckOutcome check_divider_tray_combs(const DividerTrayLayout& layout, const mark_base::Settings& settings) {
  const double t = layout.t;
  KOLVO_TRY_STATUS(check_inside_size("tray", "inside size", t, layout.l - 2 * t, layout.w - 2 * t, layout.h - t));
  const double comb = layout.comb_h;
  const double web = layout.web;
  const double room = std::min(comb - 2 * (web + std::max(layout.fit, 0.0)), 12.0);
  if (web > comb - t - 1 || web > room) {
    return fail("H " + fixed(layout.h, 0) + " mm leaves the combs no room for notches");
  }
  const std::size_t notches = divider_slot_positions(layout).size();
  // No notch at all is the tray's length against its walls, whatever the
  // pitch: "use at most 0 dividers" would send the maker to the wrong value.
  if (notches == 0 && layout.dividers > 0) {
    return fail("A " + format_display(layout.l) + " mm tray in " + format_display(t) +
                " mm stock leaves its combs no room for a divider's notch: make the tray longer or use thinner stock");
  }
  if (notches < layout.dividers) {
    return fail(std::to_string(layout.dividers) + " dividers do not fit the " + std::to_string(notches) +
                (notches == 1 ? " notch a " : " notches a ") + fixed(layout.l, 0) + " mm tray has at a " +
                fixed(layout.pitch, 0) + " mm pitch: use at most " + std::to_string(notches) +
                (notches == 1 ? " divider" : " dividers") + ", a smaller pitch or a longer tray");
  }
  // Two dividers in notches closer than a notch is wide have no comb between
  // them and stand into each other: the tray cuts, but cannot go together.
  const std::vector<double> positions = divider_slot_positions(layout);
  const std::vector<std::size_t> stands = divider_notch_indices(layout, positions.size());
  const double notch_w = t + layout.fit;
  for (std::size_t i = 1; i < stands.size(); ++i) {
    const double apart = positions[stands[i]] - positions[stands[i - 1]];
    if (apart < notch_w - 1e-9) {
      return fail(std::to_string(layout.dividers) + " DIVIDERS at a " + fixed(layout.pitch, 1) +
                  " mm pitch stand " + fixed(apart, 1) + " mm apart, closer than their " + fixed(t, 0) +
                  " mm stock: use fewer dividers or a pitch of at least " + fixed(std::ceil(notch_w * 10) / 10, 1) +
                  " mm");
    }
  }
  KOLVO_TRY_STATUS(divider_tray_maker_mark(layout, settings));
  return ok();
}

CheckOutcome check_stackable_bin(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "stackable_bin",
                                                 std::string(part) + " is not part of a stackable bin"));
  KOLVO_TRY(std::string role, stackable_bin_part_role(section));
  if (role != "bottom") return ok();
  KOLVO_TRY(StackableBinLayout b, stackable_bin_layout(scope, section));
  const double t = b.t, web = b.cut_web, slot = b.slot_width;
  KOLVO_TRY_STATUS(
      check_inside_size("bin", "inside size", t, b.w - 2 * t, b.d - web - slot / 2 - t / 2, b.h - b.floor));
  const double reach = b.rise * kSqrt3 + b.foot;
  if (b.d < 2 * reach) {
    // Rounded up: the depth named always holds both ends.
    return fail("D must be at least " + fixed(std::ceil(2 * reach - 1e-9), 0) +
                " mm, for a foot and a ramp at each end");
  }
  if (web > b.tab_len) {
    return fail(fixed(t, 1) + " mm stock leaves the feet too short for the bottom's tabs; use thicker stock");
  }
  const double retainer = (b.h - b.floor) * b.front * kSqrt2;
  const double needs_h = b.floor + (2 * (slot + web) + retainer - (web + t / 2 + slot / 2)) * kSqrt2 / 2;
  if (b.h < needs_h || retainer < 2 * (web + b.joint_play) + t + 4) {
    return fail("FRONT " + fixed(b.front, 2) + " leaves no room for the retainer's mortises in the sides; change it or H");
  }
  if (b.jig_bars) KOLVO_TRY_STATUS(check_stackable_bin_jig(b));
  KOLVO_TRY_STATUS(stackable_bin_maker_mark(b, settings));
  if (b.clip_pair) return check_clip_slot_tool(b.cut);
  return ok();
}

CheckOutcome check_ur_box(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "ur_box",
                                                 std::string(part) + " is not part of the Royal Game of Ur"));
  KOLVO_TRY(std::string role, ur_part_role(section));
  if (role != "lid") return ok();
  KOLVO_TRY(UrBoxLayout box, ur_box_layout(scope, section));
  // The box's length runs across the board, its width along it.
  KOLVO_TRY_STATUS(check_inside_size("box", "inside size", box.t, box.inside_across, box.inside_along, box.depth));
  // A die is a regular tetrahedron: it stands edge × √(2/3) tall.
  const double standing = box.dice_edge * 0.816496580927726;
  if (box.depth < standing + 1) {
    return fail("DEPTH " + fixed(box.depth, 0) + " mm is too shallow for " + fixed(box.dice_edge, 0) +
                " mm dice standing " + fixed(standing, 1) + " mm tall");
  }
  // Each side's seven pieces lie in a row; the dice lie beside it.
  const double pieces = (0.7 * box.cell + 2) * 7 + 2;
  if (box.dice_edge * kSqrt3 + 4 > box.inside_along - pieces) {
    return fail("a " + fixed(box.cell, 0) + " mm CELL leaves no room in the box for " + fixed(box.dice_edge, 0) +
                " mm DICE_EDGE dice beside the pieces");
  }
  KOLVO_TRY_STATUS(ur_box_maker_mark(ur_text_frame(box), settings));
  return ok();
}

CheckOutcome check_stackable_bin_jig(const StackableBinLayout& b) {
  const double t = b.t;
  const double bit = 2 * b.cut.corner_radius;
  const double slot = t + slide_gap(b.cut);
  if (bit > slot) {
    return fail("TOOL: a " + fixed(bit, 2) + " mm bit cannot cut the cross bar's " + fixed(slot, 2) +
                " mm slots; use a narrower bit or thicker stock, or JIG none");
  }
  const double middle = b.d - 2 * (b.foot + b.rise * kSqrt3);
  if (t > middle) {
    return fail("JIG: the raised middle is " + fixed(std::max(middle, 0.0), 1) + " mm flat, short of the " +
                fixed(t, 1) + " mm a cross bar stands on; lengthen D or use JIG none");
  }
  const double back = b.d - b.cut_web - b.slot_width / 2 - t / 2 - b.joint_gap - (b.d - b.foot);
  if (t > back) {
    return fail("JIG: the back foot has " + fixed(std::max(back, 0.0), 1) + " mm in front of the back, short of the " +
                fixed(t, 1) + " mm a cross bar stands on; use JIG none");
  }
  return ok();
}

}  // namespace kolvo::product
