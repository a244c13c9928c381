/*
 * Settles what a job export may contain before its files are written. check_router_hold builds the
 * tabbed panels and, for a job not cut on a laser, turns every loose piece or waste region into
 * one combined refusal. export_step_set derives the kinds of work and the engraving mode from the
 * machining settings. The other functions are small helpers, and nothing is kept between calls.
 */
#include "export/panel_svg/export_prep.h"

#include "base/float_text.h"
#include "document/settings/machining_settings.h"
#include "export/panels/tabbed_panels.h"
#include "mark/logo_art.h"
#include "product/decals_mounts.h"
#include "part/polygon_moves.h"

namespace kolvo::exporting {
namespace {

using nest::NestError;

// The router cut width a fit assumes when no stock says otherwise (TOOL's default).
constexpr double kDefaultCutWidth = 3.175;

// " (item N)" for a job part's label "{place from 0}/{part}#{copy}", none
// for a label of another form.
std::string item_place(std::string_view label) {
  const std::size_t slash = label.find('/');
  // Refuses a label with no digits before the slash, and one with more than nine, which keeps the
  // sum below far from overflow.
  if (slash == 0 || slash == std::string_view::npos || slash > 9) return {};
  std::uint64_t place = 0;
  for (const char c : label.substr(0, slash)) {
    if (c < '0' || c > '9') return {};
    place = place * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Places count from 0 in the label but from 1 in the message: "4/shelf#0" gives " (item 5)".
  return " (item " + std::to_string(place + 1) + ")";
}

}  // namespace

const char* export_step_word(ExportStep step) {
  switch (step) {
    case ExportStep::Cut:
      return "cut";
    case ExportStep::Engrave:
      return "engrave";
    case ExportStep::Veneer:
      return "veneer";
    case ExportStep::Pocket:
      return "pocket";
  }
  // Reached only by a value outside the four enumerators. The switch has no default, so a compiler
  // can warn when a new step is not handled.
  return "cut";
}

Result<std::vector<TabbedPanel>, NestError> check_router_hold(const job::JobNest& job,
                                                                      const mark_base::Settings& settings, double tool) {
  // Built before the machining is looked at, because a laser job needs the panels too and must
  // fail in the same way when they cannot be built.
  KOLVO_TRY(std::vector<TabbedPanel> built, build_tabbed_panels(job, tool));
  if (settings.text("MACHINING", "router_laser") == "laser") return built;
  // Problems are gathered over all panels instead of stopping at the first, so one refusal lists
  // everything to be changed.
  std::string problems;
  bool pieces_loose = false;
  bool waste_loose = false;
  const auto add = [&](const std::string& problem) {
    if (!problems.empty()) problems += "; ";
    problems += problem;
  };
  for (std::size_t b = 0; b < built.size(); ++b) {
    const std::string panel = "panel " + std::to_string(b + 1);
    const TabbedPanel& tabbed = built[b];
    const std::vector<nest::Placement> none;
    // holders[l] is matched with placements[l] by index. A built panel with no board behind it
    // gets the empty list, and the loop below then does nothing.
    const std::vector<nest::Placement>& placements = b < job.boards.size() ? job.boards[b].placements : none;
    for (std::size_t l = 0; l < tabbed.holders.size() && l < placements.size(); ++l) {
      if (tabbed.holders[l].held) continue;
      const std::int32_t part = placements[l].part;
      // Must come before the name is read, as the index or the geometry may be missing. Held
      // pieces have already been passed over and are not checked.
      if (part < 0 || static_cast<std::size_t>(part) >= job.parts.size() || !job.parts[part].geometry)
        return fail(NestError::input("no part " + std::to_string(part)));
      add(panel + ", " + job.parts[part].geometry->name + item_place(job.parts[part].label) + ": nothing holds it");
      pieces_loose = true;
    }
    for (const geometry::PolygonSet& waste : tabbed.loose_waste) {
      const geometry::Rect& box = waste.bounds();
      add(panel + ", waste at (" + format_fixed(box.min_x, 1) + ", " + format_fixed(box.min_y, 1) +
          "): enclosed between parts, nothing holds it");
      waste_loose = true;
    }
  }
  if (problems.empty()) return built;
  // What the maker can change: the piece's place or tabs, its machining, or
  // the item itself, which can be left out so that the rest exports.
  std::string advice;
  // The two flags pick the advice, so a job with only loose waste is not told to add tabs to a
  // piece.
  if (pieces_loose)
    advice += ". Nest a loose piece so an edge faces uncut stock, add a manual tab to it, or cut the stock on a "
              "laser; or turn its item off (or remove it) to export the rest";
  if (waste_loose) advice += ". Space the parts round enclosed waste apart so the stock between them joins the board";
  return fail(NestError::input("cannot export a router job that cuts pieces loose: " + problems + advice));
}

ExportSteps export_step_set(const mark_base::Settings& settings) {
  const document::ScoreEdges score = document::machining_settings(settings);
  const std::string machining = settings.text("MACHINING", "router_laser");
  // MACHINING has no effect on the result when edges are scored, yet the read is noted in that
  // case too.
  settings.note_read("MACHINING");
  ExportSteps out;
  // Pocket is never added here; a set holding it can be made with single_step_set.
  out.steps = {ExportStep::Cut, ExportStep::Engrave};
  out.scoring = score != document::ScoreEdges::None;
  if (out.scoring) out.steps.insert(ExportStep::Veneer);
  // Scoring takes precedence over the machine: a scored router job gets 2, not -1, and an unscored
  // laser job gets 1.
  out.engrave_mode = out.scoring ? 2 : (machining == "router" ? -1 : 1);
  return out;
}

ExportStepSet single_step_set(ExportStep step) { return {step}; }

Result<std::vector<part::CutListEntry>> apply_decals_default_fit(const std::vector<part::CutListEntry>& parts,
                                                                    const std::vector<document::Decal>& decals) {
  return product::apply_decals(parts, decals, product::CurveFit{mark::kDefaultCurveTolerance, kDefaultCutWidth, false});
}

Result<part::PartGeometry> shifted_x(const part::PartGeometry& part, double dx) {
  // Polygons and paths are moved whole because their arcs have centres of their own; moving the
  // vertices alone would distort each curved edge.
  return part.map_points([dx](const geometry::Polygon& p) { return part::translated_polygon(p, dx, 0); },
                         [dx](const geometry::Path& p) { return part::translated_path(p, dx, 0); },
                         [dx](geometry::Point p) { return geometry::Point{p.x + dx, p.y}; });
}

}  // namespace kolvo::exporting
