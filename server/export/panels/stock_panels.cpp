/*
 * Turns a stock's nested job into SVG sheets and setup texts, going over the boards twice. The
 * first pass draws each board's files and lets the shared board export context gather what they
 * record; the second writes the setup sheets from that context, so it cannot be merged into the
 * first. Settings and the manual layout flag are copied under the session's mutex beforehand, and
 * the drawing then works without the lock. A manual layout is checked for misplaced pieces and
 * then for overlaps before a sheet is drawn. Nest errors are turned into edit failures by
 * `from_nest`.
 */
#include "server/export/panels/stock_panels.h"

#include "base/float_text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/cancellation.h"
#include "base/float_text.h"
#include "export/boards/board_files.h"
#include "export/boards/board_layers.h"
#include "export/panel_svg/export_prep.h"
#include "export/panel_svg/setup_sheet.h"
#include "export/panel_svg/step_files.h"
#include "export/panels/island_marks.h"
#include "export/panels/tab_warnings.h"
#include "job/board_layout_marks.h"
#include "job/layout_check.h"
#include "part/piece_name.h"
#include "part/part_edits.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/export/panels/export_snapshot.h"

namespace kolvo::server {
namespace {

using exporting::ExportStep;
using exporting::ExportStepSet;

constexpr double kDefaultTool = 3.175;

// What the export copies out of the session under its mutex.
struct ExportInputs {
  mark_base::Settings settings;
  bool manual_layout = false;
};

EditResult<mark_base::Settings> machine_values(const DesignSession& session) {
  // With no machine reader the result is empty settings, so the stock's own parameters stand
  // unchanged.
  if (!session.readers.machine) return mark_base::Settings();
  Result<mark_base::Settings> values = session.readers.machine();
  if (!values) return fail(invalid_from(values.error()));
  return std::move(values).value();
}

EditResult<ExportInputs> export_inputs(DesignSession& session, const std::optional<std::string>& stock_id) {
  KOLVO_TRY(const document::ParamSet params, session_stock_params(session, stock_id));
  // The machine section is read before the mutex is taken: it is the
  // settings store's, and nothing of the design's state goes into it.
  KOLVO_TRY(const mark_base::Settings machine, machine_values(session));
  std::lock_guard lock(session.mutex);
  ExportInputs inputs;
  // The threshold goes on last, so the design's value replaces, or when not finite removes, any
  // "SLUG_SMALL_MM2" that came from the stock or the machine.
  inputs.settings = with_slug_threshold(with_machine_params(machine, params_to_map(params)),
                                        session.state.cam.pocket_area_threshold_mm2);
  inputs.manual_layout = session.state.manual_layout.has_value();
  return inputs;
}

EditFailure cancelled() { return EditFailure::invalid(std::string(kCancelledText)); }

// Pieces as users see them in the Layout tab's palette, one
// group per part of an item in the order first met, items counted from 1:
// "side \u00D72 (item 1), shelf \u00D71 (item 2)". An id that reads as no
// piece name is given as it is.
std::string not_placed_names(const std::vector<std::string>& unplaced) {
  struct Group {
    std::string part;
    std::optional<std::uint64_t> item;  // from 1; none: the id as it is
    std::size_t count = 0;
    // The count is left out of the comparison, so a new group with count 1 finds the earlier group
    // of the same part and item whatever that one has reached.
    bool operator==(const Group& other) const { return part == other.part && item == other.item; }
  };
  std::vector<Group> groups;
  for (const std::string& id : unplaced) {
    const std::optional<part::PieceName> piece = part::parse_piece_id(id);
    // Parsed items count from 0, so item 0 is shown as 1. The index is widened to 64 bits before
    // the addition, so a narrower one cannot wrap round to 0.
    Group group = piece ? Group{piece->part, std::uint64_t{piece->item} + 1, 1} : Group{id, std::nullopt, 1};
    const auto found = std::ranges::find(groups, group);
    if (found != groups.end()) {
      ++found->count;
    } else {
      groups.push_back(std::move(group));
    }
  }
  std::string text;
  for (const Group& group : groups) {
    if (!text.empty()) text += ", ";
    text += group.part;
    // An id that did not parse has no item and gets neither count nor item number.
    if (group.item) text += " \u00D7" + std::to_string(group.count) + " (item " + std::to_string(*group.item) + ")";
  }
  return text;
}

// A manual layout that nothing nested: every piece must be placed and lie on
// its board. Pieces that overlap are left to the overlap test after it, whose
// sentence names them.
EditResult<> check_manual_layout(const job::JobNest& job) {
  // Only a job whose key is the `NoNestRunKey` alternative is checked here; a job with another key
  // passes at once.
  const auto* manual = std::get_if<job::NoNestRunKey>(&job.key);
  if (manual == nullptr) return {};
  auto check = job::check_layout(job.parts, manual->placements, job.sheet);
  if (!check) return fail(nest_error_to_message(check.error()));
  std::vector<std::string> off_board, in_border, too_close;
  for (const job::PlacementCheck& c : check->placements) {
    // The tests run from worst to mildest and a piece lands in one list only: one that is both off
    // its board and too close to a neighbour is reported just as off its board.
    if (!c.on_board) {
      off_board.push_back(c.piece_id);
    } else if (c.in_border) {
      in_border.push_back(c.piece_id);
    } else if (c.too_close) {
      too_close.push_back(c.piece_id);
    }
  }
  if (check->unplaced.empty() && off_board.empty() && in_border.empty() && too_close.empty()) return {};
  std::string amiss;
  // Joins the complaints with "; ", so a single failure names every kind of misplacement found,
  // not only the first.
  const auto say = [&amiss](const std::string& what) { amiss += (amiss.empty() ? "" : "; ") + what; };
  if (!check->unplaced.empty()) say("not placed: " + not_placed_names(check->unplaced));
  if (!off_board.empty()) say("off its board: " + not_placed_names(off_board));
  if (!in_border.empty())
    say("within the " + format_display(job.sheet.cut_plus_edge) +
        " mm the cut and the clamps keep from the board's edges, or on an extra border: " +
        not_placed_names(in_border));
  if (!too_close.empty())
    say("nearer another piece than the cut's " + format_display(job.sheet.cut_width) +
        " mm, which would cut into it: " + not_placed_names(too_close));
  return fail(EditFailure::layout_incomplete(std::move(amiss)));
}

std::vector<document::BoardMark> without_pin_checks(std::span<const document::BoardMark> marks) {
  std::vector<document::BoardMark> kept;
  for (const document::BoardMark& mark : marks)
    if (mark.layer != exporting::kPinCheckRole) kept.push_back(mark);
  return kept;
}

// The outlines of board `b`'s pieces as placed.
EditResult<std::vector<geometry::Polygon>> placed_outlines(const job::JobNest& job, std::size_t b) {
  std::vector<geometry::Polygon> outlines;
  for (const nest::Placement& p : job.boards[b].placements) {
    // Placements that name no part, or a part without geometry, are skipped, so the outlines can
    // be fewer than the placements and their indexes need not match.
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= job.parts.size() || !job.parts[p.part].geometry) continue;
    // Brings the turns into 0 to 3 before the cast. C++ keeps the sign in `%`, so -1 gives -1,
    // then 3, then 3; 6 gives 2, then 6, then 2.
    const auto turns = static_cast<std::uint32_t>(((p.turns % 4) + 4) % 4);
    Result<part::PartGeometry> placed = job.parts[p.part].geometry->placed({p.x, p.y, p.part, turns});
    if (!placed) return fail(invalid_from(placed.error()));
    outlines.push_back(placed->outline);
  }
  return outlines;
}

template <class T>
EditResult<T> from_nest(Result<T, nest::NestError> result) {
  if (!result) return fail(nest_error_to_message(result.error()));
  return std::move(result).value();
}
// A success without a value has nothing to move out, so this overload stands in for the template
// when the result is void.
EditResult<> from_nest(Result<void, nest::NestError> result) {
  if (!result) return fail(nest_error_to_message(result.error()));
  return {};
}

}  // namespace

mark_base::Settings with_slug_threshold(const mark_base::Settings& settings, double threshold) {
  // Works on a copy, leaving the caller's settings as they were; the keys already noted as read
  // are carried over to the new settings.
  mark_base::Settings::Map values = settings.values();
  if (std::isfinite(threshold)) {
    values.insert_or_assign("SLUG_SMALL_MM2", mark_base::SettingValue(threshold));
  } else {
    // Erasing matters because the incoming settings may already hold a value for the key, which
    // would otherwise outlive a NaN or infinite threshold.
    values.erase("SLUG_SMALL_MM2");
  }
  return mark_base::Settings(std::move(values), settings.read_keys());
}

EditResult<mark_base::Settings> stock_export_settings(DesignSession& session, const std::optional<std::string>& stock_id) {
  KOLVO_TRY(ExportInputs inputs, export_inputs(session, stock_id));
  return std::move(inputs.settings);
}

EditResult<StockPanels> export_stock_panels(DesignSession& session, const std::optional<std::string>& stock_id,
                                            std::uint64_t panel_offset, std::uint64_t panel_count,
                                            const std::function<bool(BundleFile&&)>& take) {
  KOLVO_TRY(const NestedJob nested, await_stock_job(session, stock_id));
  KOLVO_TRY(const ExportInputs inputs, export_inputs(session, stock_id));
  // `job` refers into `nested`, which must therefore stay in scope for the whole call.
  const job::JobNest& job = *nested;
  if (inputs.manual_layout) KOLVO_TRY_STATUS(check_manual_layout(job));
  const mark_base::Settings& settings = inputs.settings;
  if (current_token_cancelled()) return fail(cancelled());

  // Only the success or failure of the placing is used here. It comes before the overlap test and
  // the drawing, so a job that cannot be placed ends the call before any sheet exists.
  KOLVO_TRY_STATUS(from_nest(job::place_board_parts(job)));
  // The set holds each name once and in sorted order, so the message below is the same for the
  // same overlaps.
  KOLVO_TRY(const std::set<std::string> overlapping, from_nest(job::manual_layout_overlaps(job)));
  if (!overlapping.empty()) {
    std::string names;
    for (const std::string& name : overlapping) names += (names.empty() ? "" : ", ") + name;
    return fail(EditFailure::invalid("cannot export a manual layout with overlapping parts: " + names));
  }

  const double tool = settings.number("TOOL", kDefaultTool);
  // The hold check and the skeleton take the full diameter, the step sheets the radius: the
  // default 3.175 gives 1.5875.
  const double tool_radius = settings.number("TOOL", kDefaultTool) / 2;
  // When `with_slug_threshold` has left the key out, the value used here is 0.
  const double slug_small = settings.number("SLUG_SMALL_MM2", 0.0);
  KOLVO_TRY(const std::vector<exporting::TabbedPanel> tabbed, from_nest(exporting::check_router_hold(job, settings, tool)));
  const exporting::ExportSteps plan = exporting::export_step_set(settings);
  // Not const, because drawing the boards adds to it: the pinned boards and the pin row are read
  // back after the loop. The offset is set before the first board is drawn.
  KOLVO_TRY(exporting::BoardExportContext furniture,
            from_nest(exporting::board_export_context(settings, job.sheet.width, job.sheet.length)));
  furniture.panel_offset = panel_offset;
  KOLVO_TRY(const auto style_ids, from_nest(exporting::fill_block_ids(job)));
  // These two flags decide which sheets show the pin check marks. Mode 1 puts them on both the
  // engrave and the combined sheet, mode -1 on neither, and any other mode on the combined sheet
  // only. The veneer sheet shows them in every mode, the cut and pocket sheets in none.
  const bool laser_style = plan.engrave_mode == 1;
  const bool router_only = plan.engrave_mode == -1;

  StockPanels out;
  for (std::size_t b = 0; b < job.boards.size(); ++b) {
    // Panels count across the whole job: with an offset of 2, this stock's first board is
    // "panel-3".
    const std::string n = std::to_string(panel_offset + b + 1);
    const std::string stem = "panel-" + n;
    if (current_token_cancelled()) return fail(cancelled());
    // `tabbed` and `board_marks` are indexed by board, so both sizes are checked before use. A
    // failure on a later board does not call back sheets that `take` has already received.
    if (b >= tabbed.size()) return fail(EditFailure::invalid("no hold for panel " + n));
    if (b >= job.board_marks.size()) return fail(EditFailure::invalid("no furniture for panel " + n));
    KOLVO_TRY(const std::vector<geometry::Polygon> outlines, placed_outlines(job, b));
    // The label gets the number within this stock and within the whole job. The total is never
    // below what this stock needs: offset 2 with three boards gives 5, even when `panel_count` is
    // left at 0.
    const std::vector<document::BoardMark> numbered = job::renumber_board_label(
        job.board_marks[b], b + 1, job.boards.size(), panel_offset + b + 1,
        std::max<std::uint64_t>(panel_count, panel_offset + job.boards.size()));
    const std::vector<document::BoardMark> full =
        exporting::island_marks(numbered, panel_offset + b + 1, tabbed[b].web_cuts, outlines);
    // Filtered from `full` after the label and island marks are in, so the two sets differ only in
    // the pin check marks.
    const std::vector<document::BoardMark> plain = without_pin_checks(full);

    exporting::PanelStepContext context;
    context.parts = job.parts;
    context.placements = job.boards[b].placements;
    context.holding = tabbed[b].holders;
    context.style_ids = &style_ids;
    context.sheet_width = job.sheet.width;
    context.sheet_length = job.sheet.length;
    context.tool_radius = tool_radius;
    context.cutter_radius = part::cutter_radius(settings);
    context.slug_small_mm2 = slug_small;
    context.board_index = b;

    std::vector<exporting::BoardFile> files;
    // Each call hands the board's `files` and context on under a name such as "panel-3-cut.svg".
    const auto step = [&](const char* word, ExportStepSet steps, const std::vector<document::BoardMark>& marks) {
      return from_nest(exporting::write_step_file(files, context, stem + "-" + word + ".svg", std::move(steps), marks));
    };
    KOLVO_TRY_STATUS(step("cut", {ExportStep::Cut}, plain));
    const std::vector<exporting::PocketLine> pockets =
        exporting::board_pockets(job.parts, job.boards[b].placements);
    if (!pockets.empty()) KOLVO_TRY_STATUS(step("pocket", {ExportStep::Pocket}, plain));
    KOLVO_TRY_STATUS(step("engrave", {ExportStep::Engrave}, laser_style ? full : plain));
    if (plan.scoring) KOLVO_TRY_STATUS(step("veneer", {ExportStep::Veneer}, full));
    // A copy, since `plan` serves every board and the set is changed and then moved away.
    ExportStepSet combined = plan.steps;
    combined.insert(ExportStep::Pocket);  // the CAM side reads every front layer from this file
    KOLVO_TRY_STATUS(step("combined", std::move(combined), router_only ? plain : full));
    KOLVO_TRY(std::string skeleton,
              from_nest(exporting::write_skeleton_file(job.parts, job.boards[b].placements, job.sheet.width,
                                                       job.sheet.length, tool)));
    files.emplace_back(stem + "-skeleton.svg", std::move(skeleton));
    // Given the full marks, and run for every board before any setup sheet is written, because the
    // setup sheets depend on what it records in `furniture`.
    KOLVO_TRY(std::vector<exporting::BoardFile> extra,
              from_nest(exporting::export_board_files(furniture, b, job.parts, job.boards[b].placements, full)));
    for (auto& file : extra) files.push_back(std::move(file));
    // Runs once the board's files are complete but before any of them is handed over.
    run_export_step_hook("board drawn");
    for (auto& [name, content] : files) {
      if (!take) {
        out.files.push_back({std::move(name), std::move(content)});
      } else if (!take({std::move(name), std::move(content)})) {
        // Stopping here counts as success, but the answer then has no setup texts, job warnings or
        // spoilboard pins.
        return out;
      }
    }
  }

  // The setup sheets read what every board's files recorded in the context.
  const exporting::SheetContext sheet{&settings, panel_offset, furniture.score_edges};
  // Worked out once for the job and lent to each board's tab report.
  const exporting::RepeatedParts repeated = exporting::repeated_parts(job);
  for (std::size_t b = 0; b < job.boards.size(); ++b) {
    if (current_token_cancelled()) return fail(cancelled());
    KOLVO_TRY(const exporting::TabReports report,
              from_nest(exporting::tabs_on_flagged_edges(job, tabbed, b, panel_offset, &repeated)));
    const std::vector<exporting::PocketLine> pockets =
        exporting::board_pockets(job.parts, job.boards[b].placements);
    out.setup_texts.push_back(exporting::write_setup_sheet(sheet, furniture, b, report, pockets));
  }
  out.job_warnings = job.warnings;
  // The setup sheets of pinned boards send the operator to this file.
  if (!furniture.pinned_boards.empty()) {
    // Goes into the result even when `take` receives the sheets. One file covers the stock, drawn
    // from the pin row in the shared context.
    KOLVO_TRY(std::string pins, from_nest(exporting::spoilboard_pin_file(furniture.pin_row)));
    out.spoilboard_pins = BundleFile{std::string(kSpoilboardPinsFile), std::move(pins)};
  }
  return out;
}

}  // namespace kolvo::server
