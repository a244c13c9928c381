/*
 * Draws one board's SVG files and lists its pockets for the setup sheet. write_step_file first
 * places each part's geometry on the board, then writes a group per piece that has something for
 * the chosen steps, then the furniture marks, and appends the finished text at the very end.
 * Pieces, placements and tabs are matched by position, so their order must agree. Titles come from
 * the same helpers for files and pocket lines, which keeps the two in step.
 */
#include "export/panel_svg/step_files.h"

#include <algorithm>
#include <map>
#include <optional>

#include "export/boards/veneer_score.h"
#include "export/panel_svg/cam_paths.h"
#include "export/panel_svg/panel_svg.h"
#include "geometry/point_location.h"
#include "job/board_layout_marks.h"
#include "part/piece_name.h"

namespace kolvo::exporting {
namespace {

using nest::NestError;

// Turns a writer's status into the error type used here, so that it can be passed up like the
// other failures.
Result<void, NestError> svg_status(SvgStatus status) {
  if (!status) return fail(svg_error_message(status.error()));
  return {};
}

bool engraves(const part::PartGeometry& p) {
  return !p.fill_areas.empty() || !p.score_paths.empty() || !p.engrave_contours.empty();
}

// Pin marks go into each step's file. Engrave alone adds just "engrave", while cut and engrave
// together add "datum", "island" and "engrave".
MarkRoles furniture_roles(const ExportStepSet& steps) {
  MarkRoles roles{"pin", "pincheck"};
  if (steps.contains(ExportStep::Cut) || steps.contains(ExportStep::Veneer) || steps.contains(ExportStep::Pocket))
    roles.insert("datum");
  if (steps.contains(ExportStep::Cut)) roles.insert("island");
  if (steps.contains(ExportStep::Engrave)) roles.insert("engrave");
  return roles;
}

// The board's pieces as placed, one per placement; a placement naming no
// part fails the file.
Result<std::vector<part::PartGeometry>, NestError> placed_pieces(const PanelStepContext& context) {
  // Entry i belongs to placement i. Nothing is skipped, since write_piece and the hole test use
  // the same position for both.
  std::vector<part::PartGeometry> placed;
  placed.reserve(context.placements.size());
  for (const nest::Placement& p : context.placements) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= context.parts.size() || !context.parts[p.part].geometry)
      return fail(NestError::input("no part " + std::to_string(p.part)));
    // Brings any turn count into 0 to 3. In C++ -1 % 4 is -1, so adding 4 and reducing again gives
    // 3; 5 gives 1.
    const auto turns = static_cast<std::uint32_t>(((p.turns % 4) + 4) % 4);
    KOLVO_TRY(part::PartGeometry piece,
              nest::nest_result(context.parts[p.part].geometry->placed({p.x, p.y, p.part, turns})));
    placed.push_back(std::move(piece));
  }
  return placed;
}

// The slack lets boxes whose edges coincide pass despite rounding in the placed coordinates.
bool box_within(const geometry::Rect& inner, const geometry::Rect& outer) {
  constexpr double kSlack = 1e-6;
  return inner.min_x >= outer.min_x - kSlack && inner.max_x <= outer.max_x + kSlack &&
         inner.min_y >= outer.min_y - kSlack && inner.max_y <= outer.max_y + kSlack;
}

// Per hole of piece `pos`: another piece of the board lies inside it (its
// box within the hole's and its first outline point inside the hole).
std::vector<bool> holes_holding_pieces(std::span<const part::PartGeometry> placed, std::size_t pos) {
  // Both pieces must already be in board coordinates, which is why the placed geometries are
  // passed and not the parts' own.
  const part::PartGeometry& host = placed[pos];
  std::vector<bool> holds(host.holes.size(), false);
  for (std::size_t i = 0; i < host.holes.size(); ++i) {
    const geometry::Polygon& hole = host.holes[i];
    if (hole.vertices().empty()) continue;
    // Stops at the first piece found. The box test is cheap and rules out most pairs before the
    // point test has to walk the hole's outline.
    for (std::size_t q = 0; q < placed.size() && !holds[i]; ++q) {
      if (q == pos || placed[q].outline.vertices().empty()) continue;
      if (!box_within(placed[q].outline.bounds(), hole.bounds())) continue;
      const geometry::Point p = placed[q].outline.vertices().front();
      // One point is enough for pieces that do not overlap their host; a point on the hole's edge
      // counts as inside.
      holds[i] = geometry::locate_point(hole, p.x, p.y) != geometry::Location::Outside;
    }
  }
  return holds;
}

// Each item's part names, by the item's number in piece names (from 0), so
// that a sheet names a part as the lists and guides do ("left cheek" where
// the item also has a "right_cheek"). Linear in the parts, as the labels are.
using ItemPartNames = std::map<std::uint64_t, std::vector<std::string>>;

// A name repeated within an item is listed once, so identical parts do not look like different
// ones when names are told apart. Labels that do not parse are passed over.
ItemPartNames item_part_names(std::span<const part::JobPart> parts) {
  ItemPartNames names;
  for (const part::JobPart& part : parts) {
    const std::optional<part::PieceName> piece = part::parse_piece_id(part.label);
    if (!piece) continue;
    std::vector<std::string>& list = names[piece->item];
    if (std::find(list.begin(), list.end(), piece->part) == list.end()) list.push_back(piece->part);
  }
  return names;
}

// "Item 4: cross divider 1 (4-2)": the item as every text numbers it (from
// 1), the part's name and the piece's label, for a viewer's tooltip; the
// class words keep their own numbering.
std::string piece_title(const part::JobPart& entry, const std::string& label, const ItemPartNames& names) {
  // A label that does not parse becomes the title unchanged. Otherwise the item, stored from 0, is
  // shown from 1: item 3 reads "Item 4".
  const std::optional<part::PieceName> name = part::parse_piece_id(entry.label);
  if (!name) return entry.label;
  const auto item = names.find(name->item);
  const std::string part = item == names.end() ? part::shown_part_name(name->part)
                                               : part::shown_part_name_among(name->part, item->second);
  return "Item " + std::to_string(std::uint64_t{name->item} + 1) + ": " + part + " (" + label + ")";
}

// Indexes parts without a check, relying on placed_pieces having refused bad part numbers first. A
// failure midway leaves the group open, which does no harm as the caller then drops the writer.
Result<void, NestError> write_piece(formats::SvgWriter& writer, const PanelStepContext& context, const ExportStepSet& steps,
                                    std::span<const part::PartGeometry> pieces, std::span<const std::string> labels,
                                    const ItemPartNames& names, std::size_t pos) {
  const nest::Placement& p = context.placements[pos];
  const part::JobPart& entry = context.parts[p.part];
  const part::PartGeometry& placed = pieces[pos];
  // Holes count on their own, so a piece whose outline is not cut still gets its holes written.
  const bool cut = steps.contains(ExportStep::Cut) && (placed.cut || !placed.holes.empty());
  const bool pocket = steps.contains(ExportStep::Pocket) && !placed.pockets.empty();
  const bool engrave = steps.contains(ExportStep::Engrave) && engraves(placed);
  const bool veneer = steps.contains(ExportStep::Veneer) && (placed.cut || !placed.holes.empty());
  // Leaves before the group is begun, so a piece with nothing for these steps adds no empty group.
  if (!cut && !pocket && !engrave && !veneer) return {};

  const std::string id = placed.name + "." + std::to_string(p.part);
  const LayerContext layer{id, scope_class_words(entry.item), entry.item_handle.get(), context.sheet_length};
  writer.begin_group(part_group_class(scope_class_words(entry.item), class_token(placed.name)), id);
  writer.title(piece_title(entry, static_cast<std::size_t>(p.part) < labels.size() ? labels[p.part] : "?", names));
  if (veneer) {
    KOLVO_TRY(const auto scores, veneer_score_contours(placed, context.cutter_radius));
    KOLVO_TRY_STATUS(write_veneer_layer(writer, placed, scores, layer));
  }
  if (cut || pocket) {
    CamPathOptions options;
    // Without an entry for this position the options keep their default tabs.
    if (pos < context.holding.size()) {
      options.outline_tabs = context.holding[pos].tabs;
      options.inner_tabs = context.holding[pos].inner_tabs;
    }
    options.tool_radius = context.tool_radius;
    options.relief_radius = context.cutter_radius;
    options.slug_small_mm2 = context.slug_small_mm2;
    options.through_cuts = cut;
    options.pockets = pocket;
    // Needs the whole board's pieces, because what matters is whether some other piece sits in
    // this one's holes.
    options.hole_holds_piece = holes_holding_pieces(pieces, pos);
    KOLVO_TRY_STATUS(write_cam_paths(writer, placed, {id, entry.item, context.sheet_length}, options));
  }
  if (engrave) {
    // Stays null unless there are ids for both this board and this position; otherwise it points
    // into the caller's lists, which must outlive the call.
    const BlockIds* ids = nullptr;
    if (context.style_ids != nullptr && context.board_index < context.style_ids->size() &&
        pos < (*context.style_ids)[context.board_index].size())
      ids = &(*context.style_ids)[context.board_index][pos];
    KOLVO_TRY_STATUS(write_engrave_layer(writer, placed, layer, ids));
  }
  return svg_status(writer.end_group());
}

}  // namespace

// Skips a placement with a bad part number or no geometry, where write_step_file would fail. A
// part placed twice has its pockets listed twice.
std::vector<PocketLine> board_pockets(std::span<const part::JobPart> parts,
                                      std::span<const nest::Placement> placements) {
  // Labels are made with the same arguments as in write_step_file, so a pocket line carries the
  // title of its group.
  const std::vector<std::string> labels = job::item_mark_labels(parts, {}, 1);
  const ItemPartNames part_names = item_part_names(parts);
  std::vector<PocketLine> lines;
  for (const nest::Placement& p : placements) {
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= parts.size() || !parts[p.part].geometry) continue;
    const part::JobPart& entry = parts[p.part];
    for (const part::Pocket& pocket : entry.geometry->pockets)
      lines.push_back({piece_title(entry, static_cast<std::size_t>(p.part) < labels.size() ? labels[p.part] : "?",
                                   part_names),
                       pocket.depth, pocket.countersink, pocket.from_front});
  }
  return lines;
}

Result<void, NestError> write_step_file(std::vector<BoardFile>& files, const PanelStepContext& context,
                                        std::string name, ExportStepSet steps,
                                        std::span<const document::BoardMark> marks) {
  formats::SvgWriter writer(context.sheet_width, context.sheet_length);
  // Done before any piece is written, so a bad placement ends the call with files untouched.
  KOLVO_TRY(const std::vector<part::PartGeometry> pieces, placed_pieces(context));
  const std::vector<std::string> labels = job::item_mark_labels(context.parts, {}, 1);
  const ItemPartNames names = item_part_names(context.parts);
  for (std::size_t pos = 0; pos < context.placements.size(); ++pos)
    KOLVO_TRY_STATUS(write_piece(writer, context, steps, pieces, labels, names, pos));
  // Written after the pieces, so the marks are painted over them; the group is present even if no
  // mark suits the steps.
  writer.begin_group("furniture");
  KOLVO_TRY_STATUS(write_board_marks(writer, marks, 0, context.sheet_length, furniture_roles(steps)));
  KOLVO_TRY_STATUS(svg_status(writer.end_group()));
  auto svg = std::move(writer).finish();
  if (!svg) return fail(svg_error_message(svg.error()));
  // The one change to files, reached after the last step that can return an error.
  files.emplace_back(std::move(name), stamp_svg_desc_moved(std::move(*svg)));
  return {};
}

// Hands the parts and placements on as they are, without placed_pieces, so a bad part number is
// for write_skeleton_group to deal with.
Result<std::string, NestError> write_skeleton_file(std::span<const part::JobPart> parts,
                                                   std::span<const nest::Placement> placements, double sheet_width,
                                                   double sheet_length, double tool) {
  formats::SvgWriter writer(sheet_width, sheet_length);
  KOLVO_TRY_STATUS(
      write_skeleton_group(writer, parts, placements, {"skeleton", sheet_width, sheet_length, tool, 0, sheet_length}));
  auto svg = std::move(writer).finish();
  if (!svg) return fail(svg_error_message(svg.error()));
  return stamp_svg_desc_moved(std::move(*svg));
}

}  // namespace kolvo::exporting
