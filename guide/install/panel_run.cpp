/*
 * Reads panel products into slot positions and settings, then works out where a row of them hangs
 * on evenly spaced studs. build_panel_run checks each member through read_member, requires equal
 * settings, and passes the slots to lay_out_run. That places the panels in run coordinates,
 * collects candidate screw columns for the seams and both ends, and searches for the stud offset
 * that suits them. Only at the end are positions moved from run coordinates to stud 1's centre, so
 * the helpers before that point must all work in run coordinates. Bad input ends in an error,
 * while screws too far from a stud end in warnings on a finished run.
 */
#include "guide/install/panel_run.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "base/float_text.h"
#include "base/numeric.h"
#include "base/unicode.h"
#include "document/settings/settings_schema.h"
#include "geometry/point_order.h"
#include "product/builders/kinds/skadis_panel_layout.h"

namespace kolvo::guide {

namespace {

// kSame decides whether two lengths are equal, such as slot heights or settings. kTie is much
// finer and only absorbs rounding noise when distances are compared.
constexpr double kSame = 1e-6;
constexpr double kStep = 0.1;
constexpr double kTie = 1e-9;
constexpr double kPegPitch = 20.0;  // a seam spacer's pegs sit one slot pitch either side

// Returns the bare error, which converts to whichever Result the caller returns, so read_member
// and build_panel_run share one prefix.
Unexpected<Error> not_a_run(const std::string& reason) {
  return fail("not a run of pegboard panels on stud spacers: " + reason);
}

// Has no case that gives End: end spacers are not a product setting, and lay_out_run assigns that
// kind itself.
SpacerKind spacer_kind(product::SeamSpacer spacer) {
  switch (spacer) {
    case product::SeamSpacer::seam: return SpacerKind::Seam;
    case product::SeamSpacer::seam_slotted: return SpacerKind::SeamSlotted;
    case product::SeamSpacer::bridge: return SpacerKind::Bridge;
  }
  return SpacerKind::Seam;
}

// How far a spacer's screw sits above the slot of the right-hand panel it hangs in. With the
// slotted kind, a slot at 100 puts the screw at 109.8.
double screw_rise(SpacerKind kind) {
  switch (kind) {
    case SpacerKind::SeamSlotted: return 9.8;
    case SpacerKind::Bridge: return 20.0;
    default: return 0.0;
  }
}

std::int32_t whole_number(double value) { return saturating_cast<std::int32_t>(value); }

// The two halves part ways in build_panel_run: the slots are kept for every panel, while the
// settings are kept from the first and only compared for the others.
struct MemberRead {
  PanelSlots slots;
  RunSettings settings;
};

// The checks run from cheap to costly, settings before geometry, and the first that fails gives
// the reason. Nothing is cut for a product that is not a suitable panel.
Result<MemberRead> read_member(const RunMember& member) {
  const std::string& name = member.name;
  if (member.product == nullptr || member.product->id() != "skadis_panel") {
    return not_a_run(name + " is not a pegboard panel");
  }
  KOLVO_TRY(std::shared_ptr<const product::SettingsSchema> schema, member.product->product_settings_schema());
  const mark_base::Settings defaults =
      schema ? document::default_settings(schema->entries) : mark_base::Settings();
  // The member's own values are laid over the defaults, so a setting the member leaves out is
  // judged by the product's default in the checks below. Without a schema the fallbacks in each
  // call apply.
  const mark_base::Settings settings = mark_base::merge_settings(defaults, member.params);
  if (settings.text_or_number("MOUNT_HOLES", "") != "spacers") return not_a_run(name + " is not cut for stud spacers");
  const bool aligned = settings.text_or_number("ALIGN", "") == "yes";
  const bool joined_at_ends_only = settings.text_or_number("JOINS", "") == "ends";
  if (!aligned || joined_at_ends_only) return not_a_run(name + " is not aligned and joined at its sides");

  KOLVO_TRY(std::vector<part::CutListEntry> pieces, member.product->cut_pieces(settings));
  const part::PartGeometry* panel = nullptr;
  for (const part::CutListEntry& piece : pieces) {
    if (piece.geometry.name == "skadis_panel") {
      panel = &piece.geometry;
      break;
    }
  }
  if (panel == nullptr) return not_a_run(name + " cuts no panel");

  const geometry::Rect& box = panel->outline.bounds();
  std::vector<geometry::Point> centres;
  // Holes and their groups are parallel lists; stopping at the shorter keeps both indexes in
  // range.
  const std::size_t holes = std::min(panel->holes.size(), panel->holes_groups.size());
  for (std::size_t i = 0; i < holes; ++i) {
    // Fastener holes take screws, not pegs, and counting them would upset the columns and the slot
    // numbers.
    if (panel->holes_groups[i] == "fastener") continue;
    const geometry::Rect& hole = panel->holes[i].bounds();
    // Subtracting the outline's lower corner makes centres relative to the panel, wherever its
    // drawing sits. A hole from 110 to 116 in a panel starting at 100 has its centre at 13.
    centres.push_back({geometry::midpoint(hole.min_x, hole.max_x) - box.min_x, geometry::midpoint(hole.min_y, hole.max_y) - box.min_y});
  }
  MemberRead read;
  read.slots.name = name;
  read.slots.columns = slot_columns(std::move(centres));
  read.slots.width = box.max_x - box.min_x;
  read.slots.height = box.max_y - box.min_y;

  read.settings.stud_spacing = settings.number("STUD_SPACING", 406.4);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
  // limits also keep the later divisions by the spacing away from zero.
  if (!(read.settings.stud_spacing >= kMinStudSpacing && read.settings.stud_spacing <= kMaxStudSpacing)) {
    return not_a_run(name + " has a stud spacing of " + format_display(read.settings.stud_spacing) +
                     " mm; stud spacings run from 100 to 2000 mm");
  }
  KOLVO_TRY(product::SeamSpacer spacer, product::parse_seam_spacer(settings.text_or_number("STUD_SPACER", "")));
  read.settings.spacer = spacer_kind(spacer);
  read.settings.rows = whole_number(settings.number("STUD_ROWS", 5));
  read.settings.joint_gap = settings.number("JOINT_GAP", 0);
  // matches would refuse a NaN gap, but it is not called for the first panel, so the gap has to be
  // tested here.
  if (!std::isfinite(read.settings.joint_gap)) {
    return not_a_run(name + " has a joint gap of " + format_display(read.settings.joint_gap) + " mm");
  }
  // Copied into the settings so that matches also compares the panels' heights. Widths are not
  // compared and may differ within a run.
  read.settings.height = read.slots.height;
  return read;
}

bool matches(const RunSettings& a, const RunSettings& b) {
  const auto close = [](double x, double y) { return std::fabs(x - y) < kSame; };
  return close(a.stud_spacing, b.stud_spacing) && close(a.joint_gap, b.joint_gap) && close(a.height, b.height) &&
         a.spacer == b.spacer && a.rows == b.rows;
}

// Indices with no slot are dropped, so a short or empty column gives fewer heights, possibly none,
// and not an error.
std::vector<double> heights_at(const std::vector<double>& slots, const std::vector<std::int64_t>& indices) {
  std::vector<double> heights;
  for (std::int64_t i : indices) {
    if (i >= 0 && static_cast<std::size_t>(i) < slots.size()) heights.push_back(slots[static_cast<std::size_t>(i)]);
  }
  return heights;
}

std::vector<std::int64_t> spacer_rows(std::size_t slots, std::int32_t rows) {
  return product::spread_spacer_rows(static_cast<std::int64_t>(std::min<std::size_t>(slots, std::numeric_limits<std::int32_t>::max())), rows);
}

// A lasting empty column that seam_column can refer to when a panel has no such column, so its
// lookups find no slots and need no special case.
const SlotColumn kNoColumn{};

// The studs' offset search over one spacing S: stud centres at o + k S.
struct Studs {
  double spacing = 0.0;
  double offset = 0.0;

  // Distance to the nearest stud, negative when x lies to its left, and at most half a spacing
  // either way. With spacing 400 and offset 0, x = 790 rounds to stud position 800 and gives -10.
  // The spacing must not be zero.
  double signed_off(double x) const {
    const double v = x - offset;
    return v - spacing * std::round(v / spacing);
  }
  double distance(double x) const { return std::fabs(signed_off(x)); }
};

// Gives infinity for an empty list, so best_offset asks only when there are candidates; an
// infinite total would leave its tie-break without effect.
double nearest(const Studs& studs, const std::vector<ColumnCandidate>& candidates) {
  double best = std::numeric_limits<double>::infinity();
  for (const ColumnCandidate& c : candidates) best = std::min(best, studs.distance(c.x));
  return best;
}

double best_offset(double spacing, const std::vector<ColumnCandidate>& seams, const std::vector<ColumnCandidate>& left,
                   const std::vector<ColumnCandidate>& right) {
  // A spacing of 406.4 gives 4064 steps, offsets 0 to 406.3; one more would repeat the first. The
  // half rounds to the nearest count.
  const std::int32_t steps = whole_number(std::floor(spacing / kStep + 0.5));
  double best = 0.0;
  double best_worst = std::numeric_limits<double>::infinity();
  double best_total = std::numeric_limits<double>::infinity();
  for (std::int32_t i = 0; i < steps; ++i) {
    const Studs studs{spacing, static_cast<double>(i) * kStep};
    double worst = 0.0;
    double total = 0.0;
    for (const ColumnCandidate& seam : seams) {
      const double d = studs.distance(seam.x);
      if (d > worst) worst = d;
      total += d;
    }
    if (!left.empty()) total += nearest(studs, left);
    if (!right.empty()) total += nearest(studs, right);
    // Without seams the worst stays 0 at every offset, so the ends alone decide. An improvement
    // must exceed kTie, so among equals the smallest offset stays.
    if (worst < best_worst - kTie || (std::fabs(worst - best_worst) <= kTie && total < best_total - kTie)) {
      best = studs.offset;
      best_worst = worst;
      best_total = total;
    }
  }
  return best;
}

// Null when there are no candidates. The pointer refers into the caller's vector, which must
// outlive it and stay unchanged. On a tie the earlier candidate stays, which is the one nearer the
// panel's edge in the order lay_out_run lists them.
const ColumnCandidate* chosen_end(const Studs& studs, const std::vector<ColumnCandidate>& candidates) {
  const ColumnCandidate* chosen = nullptr;
  for (const ColumnCandidate& c : candidates) {
    if (chosen == nullptr || studs.distance(c.x) < studs.distance(chosen->x)) chosen = &c;
  }
  return chosen;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

}  // namespace

std::string_view spacer_display_name(SpacerKind kind) {
  switch (kind) {
    case SpacerKind::Seam: return "Seam spacer";
    case SpacerKind::SeamSlotted: return "Seam spacer with hidden slots";
    case SpacerKind::Bridge: return "Bridge spacer";
    case SpacerKind::End: return "End spacer";
  }
  return "";
}

double spacer_reach(SpacerKind kind) {
  switch (kind) {
    case SpacerKind::Bridge: return 14.5;
    case SpacerKind::End: return 10.0;
    default: return 12.0;
  }
}

std::vector<SlotColumn> slot_columns(std::vector<geometry::Point> centres) {
  // Each centre is compared with the last column only, so without sorting one column would split
  // into several.
  geometry::sort_points_xy(centres);
  std::vector<SlotColumn> columns;
  for (const geometry::Point& c : centres) {
    if (!columns.empty() && std::fabs(c.x - columns.back().x) < kSame) {
      columns.back().slots.push_back(c.y);
    } else {
      columns.push_back({c.x, {c.y}});
    }
  }
  return columns;
}

// A height that matches no slot adds no number. Slots at 20, 60 and 100 with heights 60 and 100
// give "2, 3".
std::string slot_numbers(const std::vector<double>& slots, const std::vector<double>& heights) {
  std::vector<std::string> numbers;
  for (double h : heights) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (std::fabs(slots[i] - h) < kSame) {
        numbers.push_back(std::to_string(i + 1));
        break;
      }
    }
  }
  return joined(numbers);
}

// The rows are chosen on the right panel's edge column, and the left panel's slots follow from
// them. A chosen height of 80 takes the left slots at 60 and 100, which are numbers 2 and 3 in a
// column at 20, 60, 100, so the pair reads "2+3".
ColumnCandidate seam_column(const PanelSlots& left, double left_edge, const PanelSlots& right,
                            const RunSettings& settings) {
  const SlotColumn& left_col = left.columns.empty() ? kNoColumn : left.columns.back();
  const SlotColumn& right_col = right.columns.empty() ? kNoColumn : right.columns.front();
  std::vector<double> chosen = heights_at(right_col.slots, spacer_rows(right_col.slots.size(), settings.rows));
  ColumnCandidate column;
  if (settings.spacer == SpacerKind::Bridge) {
    // A bridge sits one pitch higher, and the shift must come before the label and the heights,
    // which both use the moved values: 40 becomes 60.
    for (double& y : chosen) y += kPegPitch;
    const SlotColumn& second = right.columns.size() > 1 ? right.columns[1] : kNoColumn;
    column.label = left.name + ": right edge column, slots " + slot_numbers(left_col.slots, chosen) + "; " +
                   right.name + ": 2nd column, slots " + slot_numbers(second.slots, chosen);
    column.heights = chosen;
  } else {
    std::vector<std::string> pairs;
    for (double y : chosen) {
      pairs.push_back(slot_numbers(left_col.slots, {y - kPegPitch}) + "+" + slot_numbers(left_col.slots, {y + kPegPitch}));
    }
    column.label = left.name + ": right edge column, slots " + joined(pairs) + "; " + right.name +
                   ": left edge column, slots " + slot_numbers(right_col.slots, chosen);
    for (double y : chosen) column.heights.push_back(y + screw_rise(settings.spacer));
  }
  // The middle of the gap: a panel 360 wide starting at 1 with a gap of 2 puts the seam at 362.
  column.x = left_edge + left.width + settings.joint_gap / 2;
  return column;
}

std::vector<ColumnCandidate> end_candidates(const PanelSlots& panel, double left_edge,
                                            const std::vector<std::int64_t>& indices, std::string_view side,
                                            std::int32_t rows) {
  std::vector<ColumnCandidate> candidates;
  const auto n = static_cast<std::int64_t>(panel.columns.size());
  for (std::int64_t index : indices) {
    if (index < 0 || index >= n) continue;
    const SlotColumn& column = panel.columns[static_cast<std::size_t>(index)];
    ColumnCandidate candidate;
    candidate.heights = heights_at(column.slots, spacer_rows(column.slots.size(), rows));
    // Counts from the named side, so in a panel of 9 columns index 7 is column 2 from the right.
    const std::int64_t number = side == "left" ? index + 1 : n - index;
    candidate.label = panel.name + ": column " + std::to_string(number) + " from the " + std::string(side) +
                      " edge, slots " + slot_numbers(column.slots, candidate.heights);
    candidate.x = left_edge + column.x;
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::vector<std::string> reach_warnings(const std::vector<SpacerColumn>& columns) {
  std::vector<std::string> warnings;
  for (const SpacerColumn& column : columns) {
    const double reach = spacer_reach(column.spacer);
    const double off = std::fabs(column.off_centre);
    // Screws exactly at the reach are accepted; an end spacer warns at 10.4 mm but not at 10.0.
    if (!(off > reach + kTie)) continue;
    std::string who;
    switch (column.position.kind) {
      case ColumnPosition::Kind::LeftEnd: who = "The left end spacers'"; break;
      case ColumnPosition::Kind::Seam: who = "Seam " + std::to_string(column.position.seam) + "'s"; break;
      case ColumnPosition::Kind::RightEnd: who = "The right end spacers'"; break;
    }
    const std::string kind = unicode::to_lower(spacer_display_name(column.spacer));
    warnings.push_back(who + " screws stand " + format_fixed(off, 1) + " mm off stud " + std::to_string(column.stud) +
                       "'s centre, past the " + format_fixed(reach, 1) + " mm reach of the " + kind +
                       ": shift the run or redraw it for the studs.");
  }
  return warnings;
}

Result<PanelRun> build_panel_run(const std::vector<RunMember>& members) {
  // Has to be refused here because lay_out_run takes front() and back() of the panels, and its
  // assert is gone in builds with NDEBUG.
  if (members.empty()) return not_a_run("a run needs at least one panel");
  std::vector<PanelSlots> panels;
  RunSettings run;
  for (const RunMember& member : members) {
    KOLVO_TRY(MemberRead read, read_member(member));
    if (panels.empty()) {
      run = read.settings;
    } else if (!matches(run, read.settings)) {
      return not_a_run(member.name +
                       " differs from the first panel in its stud spacing, seam spacer, rows, joint gap or height");
    }
    panels.push_back(std::move(read.slots));
  }
  return lay_out_run(panels, run);
}

PanelRun lay_out_run(const std::vector<PanelSlots>& panels, const RunSettings& run) {
  assert(!panels.empty() && "a run lays out at least one panel");
  std::vector<double> left_edges;
  // Half a gap lies before the first panel, so with a gap of 2 and panels 360 wide the left edges
  // are 1 and 363.
  double edge = run.joint_gap / 2;
  for (const PanelSlots& panel : panels) {
    left_edges.push_back(edge);
    edge += panel.width + run.joint_gap;
  }
  std::vector<ColumnCandidate> seams;
  for (std::size_t i = 0; i + 1 < panels.size(); ++i) {
    seams.push_back(seam_column(panels[i], left_edges[i], panels[i + 1], run));
  }
  const PanelSlots& last = panels.back();
  const auto n = static_cast<std::int64_t>(last.columns.size());
  // The edge column, index 0, is not offered: the ends choose among the second to fourth columns
  // from their side. Those a narrow panel lacks are skipped by end_candidates.
  const std::vector<ColumnCandidate> left =
      end_candidates(panels.front(), left_edges.front(), {1, 2, 3}, "left", run.rows);
  const std::vector<ColumnCandidate> right =
      n < 2 ? std::vector<ColumnCandidate>{} : end_candidates(last, left_edges.back(), {n - 2, n - 3, n - 4}, "right", run.rows);

  const Studs studs{run.stud_spacing, best_offset(run.stud_spacing, seams, left, right)};
  const ColumnCandidate* left_end = chosen_end(studs, left);
  const ColumnCandidate* right_end = chosen_end(studs, right);
  // Stud 1 is the stud nearest the left end column, or failing that the first seam, or failing
  // that the run's left edge. Taking the signed distance off that point gives the stud's centre in
  // run coordinates.
  const double reference = left_end ? left_end->x : (!seams.empty() ? seams.front().x : left_edges.front());
  const double stud1 = reference - studs.signed_off(reference);

  PanelRun result;
  const auto add_column = [&](const ColumnCandidate& c, ColumnPosition position, SpacerKind kind) {
    SpacerColumn column;
    column.position = position;
    column.heights = c.heights;
    column.label = c.label;
    column.x = c.x - stud1;
    column.off_centre = studs.signed_off(c.x);
    // Rounds to the nearest stud, counted from 0: 815 mm from stud 1 at spacing 406.4 gives 2, so
    // the column belongs to stud 3 and stands 2.2 off it.
    const double number = std::floor((c.x - stud1) / run.stud_spacing + 0.5);
    // The one is added as a double between two saturating casts, so a number already at the 32-bit
    // maximum stays there and does not overflow.
    column.stud = saturating_cast<std::int32_t>(static_cast<double>(saturating_cast<std::int32_t>(number)) + 1.0);
    column.spacer = kind;
    result.columns.push_back(std::move(column));
  };
  // Left end, seams, right end is the order of the guide's tables and of the warnings, which are
  // made from the finished list.
  if (left_end) add_column(*left_end, {ColumnPosition::Kind::LeftEnd, 0}, SpacerKind::End);
  for (std::size_t i = 0; i < seams.size(); ++i) add_column(seams[i], {ColumnPosition::Kind::Seam, i + 1}, run.spacer);
  if (right_end) add_column(*right_end, {ColumnPosition::Kind::RightEnd, 0}, SpacerKind::End);
  result.warnings = reach_warnings(result.columns);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    result.panels.push_back({panels[i].name, panels[i].width, left_edges[i] - stud1});
  }
  result.stud_spacing = run.stud_spacing;
  // The first panel's left edge is at half a gap in run coordinates, so this is the distance from
  // that edge to stud 1.
  result.first_stud = stud1 - run.joint_gap / 2;
  result.height = run.height;
  result.joint_gap = run.joint_gap;
  return result;
}

}  // namespace kolvo::guide
