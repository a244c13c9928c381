// What every SVG file of the board export is built from: a group per placed
// part holding its veneer and engrave layers, the board's marks in a group of
// their own, and the stamp naming the library that made the file. The class
// and id words of the elements name each one's layer, operation, block,
// glyph, item and part, and so are part of the file format.
//
// Coordinates: parts and marks are in board millimetres, y up from the
// board's bottom edge; the documents are in page coordinates, y down from its
// top edge: (x, y) is written (x, H - y), H the board length, and every arc
// changes its direction flag.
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

// The path in page coordinates of a board `height` long.
geometry::Path flipped_y(const geometry::Path& path, double height);

// "{layer} {operation}", then " blk-{block}" for a block, " gly-{glyph}" for a
// glyph not negative, " {scope}" for a scope, and " part-{part}". The block is
// user text (a decal's block, a fill name) and is written as one token: white
// space and control characters become "_", so that it cannot add class words.
std::string element_class(std::string_view layer, std::string_view operation, std::string_view block,
                          std::optional<std::int64_t> glyph, std::string_view scope, std::string_view part);

// "part", then " {scope}" for a scope, then " part-{name}".
std::string part_group_class(std::string_view scope, std::string_view name);

// The outline is cut or the part has holes.
bool cut_edges(const part::PartGeometry& placed);

// What the layer writers are handed for one placed part.
struct LayerContext {
  std::string group_id;                           // the part group's id; element ids derive from it
  std::string scope;                              // the piece's scope text; may be empty
  const job::FillStyles* fill_styles = nullptr;   // the item's; none: no named styles, the default "filled"
  double height = 0.0;                            // the board length, for flipped_y
};

// The veneer score contours of the placed part (for a bit of `cutter_radius`)
// mirrored about the board's centre line x = width / 2, as the back face sees
// them once the board is turned over.
Result<std::vector<geometry::Polygon>, nest::NestError> back_veneer_polygons(const part::PartGeometry& placed,
                                                                             double width, double cutter_radius);

// The "veneer" group of closed score paths "{group id}-veneer-{n}"; nothing
// for a part without cut edges.
Result<void, nest::NestError> write_veneer_layer(formats::SvgWriter& writer, const part::PartGeometry& placed,
                                                 std::span<const geometry::Polygon> polygons,
                                                 const LayerContext& context);

// The placed part's back face as engraved once the board is turned over about
// x = width / 2: the outline, the back's engraved polygons and fill areas
// mirrored (rings reversed, arcs keeping their flags), its score paths
// mirrored keeping their point order (arc flags inverted), names and tokens
// carried (missing names empty, missing tokens no glyph), the back's
// thickness and turn setting; nothing else, and the outline not cut. A part
// without a back face gives a copy with its outline not cut.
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

// How many ring-in-ring tests fill_regions has made in this process, for tests.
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
// The same stamped into the document's own text (in place when it has room,
// as SvgWriter::finish() && leaves it): a large document is not copied.
std::string stamp_svg_desc_moved(std::string&& svg);

}  // namespace kolvo::exporting
