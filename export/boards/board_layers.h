// The pieces of every board-export SVG: a group per placed part (veneer and
// engrave layers), the board's marks in their own group, and the stamp. The
// class and id words name layer, operation, block, glyph, item and part, and
// are part of the file format.
//
// Parts and marks are in board mm, y up from the bottom edge; documents are in
// page coordinates, y down: (x, y) is written (x, H - y), H the board length,
// and every arc flips its direction flag.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/settings/board_mark.h"
#include "base/xml/svg_error.h"
#include "formats/svg_writer.h"
#include "geometry/path.h"
#include "geometry/polygon.h"
#include "job/fill_styles.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

geometry::Path flipped_y(const geometry::Path& path, double height);

// "{layer} {operation}", then " blk-{block}" for a block, " gly-{glyph}" for a
// glyph not negative, " {scope}" for a scope, and " part-{part}". The block is
// user text (a decal's block, a fill name) and is written as one token: white
// space and control characters become "_", so that it cannot add class words.
std::string element_class(std::string_view layer, std::string_view operation, std::string_view block,
                          std::optional<std::int64_t> glyph, std::string_view scope, std::string_view part);

// "part", then " {scope}" for a scope, then " part-{name}".
std::string part_group_class(std::string_view scope, std::string_view name);

// True when the outline is cut or the part has holes.
bool cut_edges(const part::PartGeometry& placed);

struct LayerContext {
  std::string group_id;                           // the part group's id; element ids derive from it
  std::string scope;                              // the piece's scope text; may be empty
  const job::FillStyles* fill_styles = nullptr;   // the item's; none: no named styles, the default "filled"
  double height = 0.0;                            // the board length, for flipped_y
};

// Veneer score contours for a bit of `cutter_radius`, mirrored about x =
// width / 2, as the back face sees them once the board is turned over.
Result<std::vector<geometry::Polygon>, nest::NestError> back_veneer_polygons(const part::PartGeometry& placed,
                                                                             double width, double cutter_radius);

// The "veneer" group of closed score paths "{group id}-veneer-{n}"; nothing
// for a part without cut edges.
Result<void, nest::NestError> write_veneer_layer(formats::SvgWriter& writer, const part::PartGeometry& placed,
                                                 std::span<const geometry::Polygon> polygons,
                                                 const LayerContext& context);

// The back face as engraved once the board is turned about x = width / 2:
// outline, engraved polygons and fills mirrored (rings reversed, arc flags
// kept), score paths mirrored in point order (arc flags inverted), names and
// tokens carried (missing: empty, no glyph), the back's thickness and turn
// setting; nothing else, outline not cut. Without a back face: a copy, not cut.
Result<part::PartGeometry, nest::NestError> mirrored_back_face(const part::PartGeometry& placed, double width);

// Fill name to block id, for one placement.
using BlockIds = std::map<std::string, std::string, std::less<>>;

// The "engrave" group: filled regions "{group id}-fill-{k}" (by fill name in
// order of first use, then by glyph token; each region an outer ring with the
// rings inside it, alternating in direction), engraved polygons
// "{group id}-engrave-{n}" and score paths "{group id}-score-{i}"; nothing for
// a part with none of them. A fill's block word is its id in `block_ids` when
// given and known, else its name; its style the item's fill style for it.
Result<void, nest::NestError> write_engrave_layer(formats::SvgWriter& writer, const part::PartGeometry& placed,
                                                  const LayerContext& context, const BlockIds* block_ids);

// One region per ring inside no other: that ring and every ring inside it,
// those at odd depth run clockwise and the others anticlockwise; regions in
// order of their outer rings, a region's rings in list order. A ring holds
// another when the other's first vertex lies strictly inside it. Only rings
// whose boxes hold that vertex are tested, so rings side by side cost about
// one test each and nested ones one per ring around them. None once the
// calling thread's token is cancelled (looked for every few hundred rings).
std::optional<std::vector<std::vector<geometry::Polygon>>> fill_regions(
    std::span<const geometry::Polygon> polygons);

// Process-wide, for tests.
std::uint64_t fill_ring_containment_tests();

using MarkRoles = std::set<std::string, std::less<>>;
MarkRoles mark_role_set(std::string_view first, std::string_view second);

// The marks whose role (`layer`) is in `roles`, in order, each moved by
// `x_shift`, as path elements with the mark's id and its classes, closed when
// the mark is.
Result<void, nest::NestError> write_board_marks(formats::SvgWriter& writer, std::span<const document::BoardMark> marks,
                                                double x_shift, double height, const MarkRoles& roles);

// Per board, per placement, the block ids of its part's fill names: one
// counter per word across the whole job ("fill" for the empty name), so that
// every filled block of a job is "{word}-{n}" once. Fails with "no part {i}"
// (kind 0) for a placement naming no piece.
Result<std::vector<std::vector<BlockIds>>, nest::NestError> fill_block_ids(const job::JobNest& job);

// An SVG writer's error as a failure of kind 1: "invalid argument: {}",
// "invalid state: {}", or the message itself.
nest::NestError svg_error_message(const SvgError& error);

// The finished document with "\n  <desc>generated by lib-quessel 0.9.2</desc>"
// right after its root start tag; a text without "<svg" and a ">" after it
// unchanged.
std::string stamp_svg_desc(std::string_view svg);
// In place when the text has room (as SvgWriter::finish() && leaves it), so a
// large document is not copied.
std::string stamp_svg_desc_moved(std::string&& svg);

}  // namespace kolvo::exporting
