/*
 * Writes the SVG files a board needs besides its front: pin holes with an optional corner trim,
 * back veneer scoring, and back engraving. board_export_context gathers the settings once, and
 * export_board_files then runs per board, reading that context and adding to its lists of pinned
 * boards and boards with a back. Whether the marks contain pins decides where veneer scoring goes:
 * into the back file on a pinned board, into a file of its own otherwise. Errors from the writer,
 * the geometry and the settings all leave as NestError, and the first one ends the export of that
 * board.
 */
#include "export/boards/board_files.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string_view>

#include "base/float_text.h"
#include "export/boards/board_layers.h"
#include "export/boards/pin_hole_layer.h"
#include "part/part_edits.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

using formats::SvgWriter;
using geometry::Path;
using geometry::Point;
using nest::NestError;

namespace {

// Shared by both reads of MACHINING, so that a missing setting means the same to laser_only and
// router_only: both false.
constexpr std::string_view kMachiningDefault = "router_laser";

Result<void, NestError> svg_status(SvgStatus status) {
  if (!status) return fail(svg_error_message(status.error()));
  return {};
}

Result<std::string, NestError> finished(const SvgWriter& writer) {
  auto text = writer.finish();
  if (!text) return fail(svg_error_message(text.error()));
  return stamp_svg_desc(*text);
}

// Panels count from 0 inside and from 1 in names, so panel 0 with kind "back" gives
// panel-1-back.svg.
std::string file_name(std::uint64_t panel, std::string_view kind) {
  return "panel-" + std::to_string(panel + 1) + "-" + std::string(kind) + ".svg";
}

// Cuts the corner in L-shaped passes, two per offset with x and y swapped. Each path starts and
// ends at o, off the board: with a 3.175 mm cut, r is 1.5875 and o is -2.5875, which leaves the
// cutter's rim 1 mm outside the edge at 0.
Result<void, NestError> write_corner_trim(SvgWriter& writer, const BoardExportContext& context) {
  const double r = context.cut_width / 2;
  const double o = -(r + 1);
  const double length = context.trim.length;
  KOLVO_TRY(std::vector<double> passes, corner_trim_passes(context.trim.width, context.cut_width));
  const std::string cls = "pin trim depth@" + format_fixed(context.thickness + context.pin_row.overcut, 3);
  writer.begin_group("trim");
  // Counts paths and not passes, so the two paths of one offset get different ids.
  std::size_t k = 0;
  for (const double x : passes) {
    for (const Path& path : {part::path_from_points({{x, o}, {x, length}, {o, length}}),
                             part::path_from_points({{o, x}, {length, x}, {length, o}})}) {
      const Path page = flipped_y(path, context.sheet_l);
      KOLVO_TRY_STATUS(svg_status(writer.path({&page, 1}, false, "corner-trim-" + std::to_string(k++), cls)));
    }
  }
  return svg_status(writer.end_group());
}

// The piece of a placement, placed; "no part {i}" for a placement naming none.
Result<const part::JobPart*, NestError> piece_of(std::span<const part::JobPart> pieces,
                                                    const nest::Placement& p) {
  // The order of the tests matters: the index is proved to be in range before the piece is looked
  // at. Callers can then dereference the geometry without checking it. The returned pointer refers
  // into the caller's span.
  if (p.part < 0 || static_cast<std::size_t>(p.part) >= pieces.size() ||
      pieces[static_cast<std::size_t>(p.part)].geometry == nullptr)
    return fail(NestError::input("no part " + std::to_string(p.part)));
  return &pieces[static_cast<std::size_t>(p.part)];
}

// Masking keeps the quarter turns within 0 to 3, so 5 turns place the part as 1 does.
Result<part::PartGeometry, NestError> placed_part(const part::JobPart& piece, const nest::Placement& p) {
  return nest::nest_result(
      piece.geometry->placed({p.x, p.y, p.part, static_cast<std::uint32_t>(p.turns) & 3u}));
}

// The id carries the placement's part index, so differently numbered parts with the same name get
// different groups. The item handle is passed as a raw pointer, so the piece must outlive the
// context.
LayerContext layer_context(const part::PartGeometry& placed, const part::JobPart& piece,
                           const nest::Placement& p, double height) {
  return {placed.name + "." + std::to_string(p.part) + ".back", piece.item, piece.item_handle.get(), height};
}

}  // namespace

Result<BoardExportContext, NestError> board_export_context(const mark_base::Settings& settings, double sheet_w,
                                                           double sheet_l) {
  BoardExportContext context;
  context.sheet_w = sheet_w;
  context.sheet_l = sheet_l;
  context.thickness = settings.number("T", 5.0);
  context.score_edges = static_cast<std::uint8_t>(document::machining_settings(settings));
  context.laser_only = settings.text("MACHINING", kMachiningDefault) == "laser";
  context.cutter_radius = part::cutter_radius(settings);
  context.router_only = settings.text("MACHINING", kMachiningDefault) == "router";
  auto pins = document::pin_row_settings(settings);
  if (!pins) return fail(nest::error_from_display(pins.error()));
  context.pin_row = std::move(*pins);
  // Without a trim setting the context keeps its default trim; with one, the pair supplies width
  // and then length.
  if (const auto trim = document::trim_corner_settings(settings)) context.trim = {true, trim->first, trim->second};
  context.cut_width = document::cut_width_setting(settings);
  return context;
}

// Needs at least two holes. The page reaches one hole diameter beyond the last centre, which
// leaves half a diameter past its rim, and this counts on the last hole in the row having the
// largest x.
Result<std::string, NestError> spoilboard_pin_file(const document::PinRow& row) {
  if (row.holes.size() < 2) return fail(NestError::input("no pin row is set"));
  const double diameter = row.d + row.fit;
  std::vector<Point> centres;
  for (const double x : row.holes) centres.push_back({x, row.row_y});
  KOLVO_TRY(SvgWriter writer, write_pin_hole_layer(centres, diameter / 2, row.holes.back() + diameter,
                                                   row.row_y + diameter, row.depth, "spoilboard-pin-"));
  return finished(writer);
}

// A pin's centre is taken from the first true arc of its outline, so a pin mark without an arc
// yields no hole. The result runs from left to right whatever the order of the marks.
std::vector<Point> pin_hole_centres(std::span<const document::BoardMark> marks) {
  std::vector<Point> centres;
  for (const document::BoardMark& mark : marks) {
    if (mark.layer != "pin") continue;
    const auto arc = std::find_if(mark.path.arcs.begin(), mark.path.arcs.end(),
                                  [](const geometry::EdgeArc& a) { return a.is_arc(); });
    if (arc != mark.path.arcs.end()) centres.push_back(arc->centre);
  }
  // strong_order ranks every double, NaN included, which gives the sort the consistent ordering it
  // requires; a plain < would not. Pins with equal x keep the order of their marks.
  std::stable_sort(centres.begin(), centres.end(),
                   [](Point a, Point b) { return std::strong_order(a.x, b.x) < 0; });
  return centres;
}

Result<std::vector<double>, NestError> corner_trim_passes(double trim_width, double cut_width) {
  const double r = cut_width / 2;
  std::vector<double> offsets{trim_width - r};
  // The first condition ends the loop for a cut width of zero, where the step would be zero and
  // the offset would never shrink. The limit is tested before adding, so the list never grows past
  // it.
  while (1.6 * r > 0 && offsets.back() > r) {
    if (offsets.size() == MAX_CORNER_TRIM_PASSES)
      return fail(NestError::input("the corner trim " + format_display(trim_width) + " mm wide would take more than " +
                                   std::to_string(MAX_CORNER_TRIM_PASSES) + " passes of a " +
                                   format_display(cut_width) + " mm cut; narrow TRIM_WIDTH or widen the cut"));
    offsets.push_back(offsets.back() - 1.6 * r);
  }
  // Reversed so that cutting starts at the board's edge and moves inwards.
  std::reverse(offsets.begin(), offsets.end());
  return offsets;
}

Result<std::vector<BoardFile>, NestError> export_board_files(BoardExportContext& context, std::uint64_t board_index,
                                                             std::span<const part::JobPart> pieces,
                                                             std::span<const nest::Placement> placements,
                                                             std::span<const document::BoardMark> marks) {
  const std::vector<Point> pins = pin_hole_centres(marks);
  // Names and the pinned board entry use the number with the offset added, while back_boards below
  // records the plain board index.
  const std::uint64_t panel = context.panel_offset + board_index;
  const double width = context.sheet_w;
  const double height = context.sheet_l;
  std::vector<BoardFile> files;
  bool veneer_in_back = false;
  bool pin_check = false;

  if (!pins.empty()) {
    context.pinned_boards.push_back(
        {context.trim, pins, panel, width, context.laser_only, context.router_only, context.score_edges});
    const double radius = (context.pin_row.d + context.pin_row.fit) / 2;
    KOLVO_TRY(SvgWriter writer, write_pin_hole_layer(pins, radius, width, height,
                                                     context.thickness + context.pin_row.overcut, "pin-hole-"));
    // The trim goes into the same file as the pin holes, so both are cut from one zero.
    if (context.trim.on) KOLVO_TRY_STATUS(write_corner_trim(writer, context));
    KOLVO_TRY(std::string text, finished(writer));
    files.push_back({file_name(panel, "pins"), std::move(text)});
    // On a pinned board the back veneer waits for the back file below, so no separate veneer file
    // is made.
    veneer_in_back = context.score_edges == 2;
    pin_check = veneer_in_back;
  } else if (context.score_edges == 2) {
    SvgWriter writer(width, height);
    for (const nest::Placement& p : placements) {
      KOLVO_TRY(const part::JobPart* piece, piece_of(pieces, p));
      // A piece without cut edges has nothing to score and gets no group.
      if (!cut_edges(*piece->geometry)) continue;
      KOLVO_TRY(part::PartGeometry placed, placed_part(*piece, p));
      const LayerContext layer = layer_context(placed, *piece, p, height);
      writer.begin_group(part_group_class(piece->item, placed.name), layer.group_id);
      KOLVO_TRY(std::vector<geometry::Polygon> veneer, back_veneer_polygons(placed, width, context.cutter_radius));
      KOLVO_TRY_STATUS(write_veneer_layer(writer, placed, veneer, layer));
      KOLVO_TRY_STATUS(svg_status(writer.end_group()));
    }
    writer.begin_group("furniture");
    KOLVO_TRY_STATUS(write_board_marks(writer, marks, 0, height, mark_role_set("datum", "pin")));
    KOLVO_TRY_STATUS(svg_status(writer.end_group()));
    KOLVO_TRY(std::string text, finished(writer));
    files.push_back({file_name(panel, "veneer-back"), std::move(text)});
    pin_check = true;
  }

  // The back file. Every placement's piece is looked up, whether or not the
  // board gets one; cut edges and a back face are the piece's own, so only
  // the parts written are placed.
  SvgWriter writer(width, height);
  // Stays false when no part has veneer or a back face to write, and then no back file is
  // produced.
  bool written = false;
  for (const nest::Placement& p : placements) {
    KOLVO_TRY(const part::JobPart* piece, piece_of(pieces, p));
    const bool with_veneer = veneer_in_back && cut_edges(*piece->geometry);
    const bool with_back = piece->geometry->back != nullptr;
    if (!with_veneer && !with_back) continue;
    KOLVO_TRY(part::PartGeometry placed, placed_part(*piece, p));
    const LayerContext layer = layer_context(placed, *piece, p, height);
    writer.begin_group(part_group_class(piece->item, placed.name), layer.group_id);
    if (with_veneer) {
      KOLVO_TRY(std::vector<geometry::Polygon> veneer, back_veneer_polygons(placed, width, context.cutter_radius));
      KOLVO_TRY_STATUS(write_veneer_layer(writer, placed, veneer, layer));
    }
    if (with_back) {
      // Mirrors the part after it has been placed, across the full board width, so that its
      // position on the board is turned over along with its shape.
      KOLVO_TRY(part::PartGeometry back, mirrored_back_face(placed, width));
      KOLVO_TRY_STATUS(write_engrave_layer(writer, back, layer, nullptr));
    }
    KOLVO_TRY_STATUS(svg_status(writer.end_group()));
    written = true;
  }
  if (written) {
    MarkRoles roles = mark_role_set("datum", "pin");
    // The pin check is left out in one case: a router-only job without back veneer scoring. With
    // laser work, or with scoring on both faces, the role is added.
    if (!(context.router_only && !pin_check)) roles.insert("pincheck");
    writer.begin_group("furniture");
    KOLVO_TRY_STATUS(write_board_marks(writer, marks, 0, height, roles));
    KOLVO_TRY_STATUS(svg_status(writer.end_group()));
    KOLVO_TRY(std::string text, finished(writer));
    files.push_back({file_name(panel, "back"), std::move(text)});
    context.back_boards.insert(board_index);
  }
  return files;
}

}  // namespace kolvo::exporting
