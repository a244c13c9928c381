/*
 * Builds tab-in-slot mates and lets one out only after it passes the full set of checks.
 * make_tab_slot_mate fills in a mate with default angle and copies, and with_copies changes the
 * copies on a duplicate. Both end in check_tab_slot_mate, which returns the mate unchanged or the
 * first failure.
 */
#include "product/builders/joinery/tab_slot_mates.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "base/unicode.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

bool names_a_part(const std::string& name) { return !unicode::trim_white_space(name).empty(); }

// The comparison is false for NaN, so a segment with a NaN coordinate counts as having no length.
bool has_length(const MateSegment& s) { return std::hypot(s[1].x - s[0].x, s[1].y - s[0].y) > 0; }

// kAnyCopy is the lowest value accepted, and copy indices lie above it.
bool is_copy(std::int32_t copy) { return copy >= kAnyCopy; }

}  // namespace

Result<TabSlotMate> check_tab_slot_mate(TabSlotMate mate) {
  if (!names_a_part(mate.tabPart)) return fail("tabPart must name a part");
  if (!names_a_part(mate.slotPart)) return fail("slotPart must name a part");
  if (!has_length(mate.tabEdge)) return fail("tabEdge must have positive length");
  if (!has_length(mate.slotLine)) return fail("slotLine must have positive length");
  if (!(mate.depth > 0)) return fail("depth must be > 0, got " + format_display(mate.depth));
  // A negative clearance is allowed as long as some depth remains: at depth 6, -5.9 passes and -6
  // fails.
  if (!(mate.clearance > -mate.depth)) {
    return fail("clearance " + format_display(mate.clearance) + " closes a " + format_display(mate.depth) +
                " mm deep joint");
  }
  if (!is_copy(mate.tabCopy)) return fail("tabCopy must be a copy index or ANY, got " + std::to_string(mate.tabCopy));
  if (!is_copy(mate.slotCopy)) {
    return fail("slotCopy must be a copy index or ANY, got " + std::to_string(mate.slotCopy));
  }
  // Both ends are excluded, and the negated form also turns away NaN.
  if (!(mate.angle > 0 && mate.angle < std::numbers::pi)) {
    return fail("angle must lie strictly between 0 and π, got " + format_display(mate.angle));
  }
  return mate;
}

Result<TabSlotMate> make_tab_slot_mate(MateKind kind, std::string_view tab_part, const MateSegment& tab_edge,
                                       std::string_view slot_part, const MateSegment& slot_line, double clearance,
                                       double depth) {
  TabSlotMate mate;
  mate.kind = kind;
  mate.tabPart = std::string(tab_part);
  mate.tabEdge = tab_edge;
  mate.slotPart = std::string(slot_part);
  mate.slotLine = slot_line;
  mate.clearance = clearance;
  mate.depth = depth;
  mate.angle = std::numbers::pi / 2;
  mate.tabCopy = kAnyCopy;
  mate.slotCopy = kAnyCopy;
  return check_tab_slot_mate(std::move(mate));
}

Result<TabSlotMate> with_copies(const TabSlotMate& mate, std::int32_t tab_copy, std::int32_t slot_copy) {
  // Working on a duplicate leaves the caller's mate as it was, even when the check fails. Every
  // field is tested again, not just the two copies.
  TabSlotMate copied = mate;
  copied.tabCopy = tab_copy;
  copied.slotCopy = slot_copy;
  return check_tab_slot_mate(std::move(copied));
}

}  // namespace kolvo::product
