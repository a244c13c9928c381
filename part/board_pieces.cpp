#include "part/board_pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/parallel_map.h"
#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/point_location.h"
#include "part/polygon_moves.h"

namespace kolvo::part {

namespace {

using geometry::Polygon;
using geometry::PolygonSet;

// Every offset of the skeleton uses these: one thread, miter limit 2, no
// check of the result vertices.
geometry::OffsetOptions skeleton_offset_options() {
  geometry::OffsetOptions options;
  options.threads = geometry::ThreadCount::one();
  options.miter_limit = 2.0;
  options.check = false;
  return options;
}

Result<PolygonSet> offset(const PolygonSet& set, double distance) {
  auto grown = geometry::offset_polygon_set_checked(set, distance, skeleton_offset_options());
  if (!grown) return fail(grown.error().to_error());
  return std::move(grown).value();
}

Result<PolygonSet> difference(const PolygonSet& set, const PolygonSet& cut) {
  auto rest = geometry::polygon_difference(set, cut.polygons());
  if (!rest) return fail(rest.error().to_error());
  return std::move(rest).value();
}

// One region is copied as it is; several are united by the clip engine.
Result<PolygonSet> union_of(std::span<const PolygonSet> regions) {
  if (regions.size() == 1) return regions.front().clone();
  std::vector<Polygon> rings;
  for (const PolygonSet& region : regions) rings.insert(rings.end(), region.polygons().begin(), region.polygons().end());
  auto checked = geometry::polygon_clip(rings, {}, geometry::ClipOp::Union, geometry::FillRule::NonZero);
  if (!checked) return fail(checked.error().to_error());
  return std::move(checked).value();
}

bool box_within(const geometry::Rect& inner, const geometry::Rect& outer) {
  return outer.min_x <= inner.min_x && outer.min_y <= inner.min_y && inner.max_x <= outer.max_x &&
         inner.max_y <= outer.max_y;
}

// The geometry of the part a placement names, or why there is none.
Result<const PartGeometry*> placed_part(std::span<const JobPart> parts, const PiecePlacement& placement) {
  const std::int32_t index = placement.part_index;
  if (index < 0 || static_cast<std::size_t>(index) >= parts.size() ||
      parts[static_cast<std::size_t>(index)].geometry == nullptr) {
    return fail("no part " + std::to_string(index));
  }
  return parts[static_cast<std::size_t>(index)].geometry.get();
}

// The piece's outline and holes moved as PartGeometry::placed moves them:
// each quarter turn, then the turned outline's box corner to the
// placement's, by the same polygon moves in the same order, so the rings are
// the same to the bit and a failing move fails with the same message. Only
// the rings are moved, once a step: the whole piece's marks and the copies
// of every step are most of a placed piece's cost, and a measure of a
// layout places every piece of it.
Result<PartGeometry> placed_cut(const PartGeometry& whole, const PiecePlacement& placement) {
  std::optional<PartGeometry> cut;  // made at the first move, from its rings
  const auto move = [&](const auto& ring_move) -> Status {
    const Polygon& outline = cut ? cut->outline : whole.outline;
    const std::vector<Polygon>& holes = cut ? cut->holes : whole.holes;
    KOLVO_TRY(Polygon next_outline, ring_move(outline));
    std::vector<Polygon> next_holes;
    next_holes.reserve(holes.size());
    for (const Polygon& hole : holes) {
      KOLVO_TRY(Polygon next, ring_move(hole));
      next_holes.push_back(std::move(next));
    }
    if (cut) {
      cut->outline = std::move(next_outline);
      cut->holes = std::move(next_holes);
      return ok();
    }
    PartGeometry made(whole.name, std::move(next_outline), whole.thickness);
    made.holes = std::move(next_holes);
    made.press = whole.press;
    made.cut = whole.cut;
    made.orientation = whole.orientation;
    made.holes_groups = whole.holes_groups;
    made.block_tokens = whole.block_tokens;
    made.glyph_tokens = whole.glyph_tokens;
    // Every transform ends validated; no later move changes what it reads.
    KOLVO_TRY(PartGeometry valid, PartGeometry::validate(std::move(made)));
    cut.emplace(std::move(valid));
    return ok();
  };
  for (std::uint32_t turn = 0; turn < placement.quarter_turns; ++turn)
    KOLVO_TRY_STATUS(move([](const Polygon& ring) { return rotated_quarter_polygon(ring); }));
  const geometry::Rect& box = (cut ? cut->outline : whole.outline).bounds();
  const double dx = placement.x - box.min_x;
  const double dy = placement.y - box.min_y;
  KOLVO_TRY_STATUS(move([dx, dy](const Polygon& ring) { return translated_polygon(ring, dx, dy); }));
  return std::move(*cut);
}

}  // namespace

Result<std::vector<PartGeometry>> place_pieces(std::span<const JobPart> parts,
                                               std::span<const PiecePlacement> placements) {
  std::vector<PartGeometry> placed;
  placed.reserve(placements.size());
  for (const PiecePlacement& placement : placements) {
    KOLVO_TRY(const PartGeometry* whole, placed_part(parts, placement));
    KOLVO_TRY(PartGeometry piece, whole->placed(placement));
    placed.push_back(std::move(piece));
  }
  return placed;
}

Result<std::vector<PartGeometry>> place_piece_cuts(std::span<const JobPart> parts,
                                                   std::span<const PiecePlacement> placements) {
  std::vector<PartGeometry> placed;
  placed.reserve(placements.size());
  for (const PiecePlacement& placement : placements) {
    KOLVO_TRY(const PartGeometry* found, placed_part(parts, placement));
    KOLVO_TRY(PartGeometry piece, placed_cut(*found, placement));
    placed.push_back(std::move(piece));
  }
  return placed;
}

Result<std::vector<Polygon>> board_piece_outlines(std::span<const JobPart> parts,
                                                  std::span<const PiecePlacement> placements) {
  KOLVO_TRY(std::vector<PartGeometry> pieces, place_pieces(parts, placements));
  std::vector<Polygon> outlines;
  outlines.reserve(pieces.size());
  for (const PartGeometry& piece : pieces) outlines.push_back(piece.outline.clone());
  return outlines;
}

std::vector<std::vector<Polygon>> occupied_holes(std::span<const PartGeometry> pieces) {
  std::vector<std::vector<Polygon>> occupied(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (const Polygon& hole : pieces[i].holes) {
      const geometry::Rect& hole_box = hole.bounds();
      for (std::size_t j = 0; j < pieces.size(); ++j) {
        if (j == i) continue;
        const Polygon& other = pieces[j].outline;
        if (other.size() == 0 || !box_within(other.bounds(), hole_box)) continue;
        const geometry::Point first = other.vertices().front();
        if (geometry::locate_point(hole, first.x, first.y) != geometry::Location::Inside) continue;
        occupied[i].push_back(hole.clone());
        break;
      }
    }
  }
  return occupied;
}

Result<std::vector<PolygonSet>> board_cut_regions(std::span<const JobPart> parts,
                                                  std::span<const PiecePlacement> placements) {
  KOLVO_TRY(std::vector<PartGeometry> pieces, place_pieces(parts, placements));
  const std::vector<std::vector<Polygon>> occupied = occupied_holes(pieces);
  std::vector<PolygonSet> regions;
  regions.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    PolygonSet outline(std::vector<Polygon>{pieces[i].outline.clone()});
    if (occupied[i].empty()) {
      regions.push_back(std::move(outline));
      continue;
    }
    auto region = geometry::polygon_difference(outline, occupied[i]);
    if (!region) return fail(region.error().to_error());
    regions.push_back(std::move(region).value());
  }
  return regions;
}

Result<PolygonSet> board_skeleton(std::span<const Polygon> outlines, std::span<const PolygonSet> regions,
                                  double width, double height, double clearance) {
  auto board_ring = Polygon::rect(0.0, 0.0, width, height);
  if (!board_ring) return fail(board_ring.error().to_error());
  const PolygonSet board(std::vector<Polygon>{std::move(board_ring).value()});
  if (outlines.empty()) return board;

  // The smallest side of any piece sets how narrow an offcut may be before it
  // counts as skeleton.
  double smallest_side = std::numeric_limits<double>::infinity();
  for (const Polygon& outline : outlines) {
    const geometry::Rect& box = outline.bounds();
    for (double side : {box.max_x - box.min_x, box.max_y - box.min_y}) {
      if (!std::isnan(side) && side < smallest_side) smallest_side = side;
    }
  }

  KOLVO_TRY(const PolygonSet cut, union_of(regions));

  // The web and the offcuts are two chains of offsets and differences of
  // their own, the skeleton's longest steps: they run beside each other.
  const double r = std::isnan(smallest_side) ? clearance : std::max(clearance, smallest_side);
  const double n = 0.5 * r;
  auto web_or_offcuts = [&](bool web) -> Result<PolygonSet> {
    if (web) {
      // Stock at least `clearance` from every cut.
      KOLVO_TRY(PolygonSet near_cuts, offset(cut, clearance));
      return difference(board, near_cuts);
    }
    // Candidate offcuts: `clearance` inside the edge, 2 x `clearance` from any cut.
    KOLVO_TRY(PolygonSet inner_board, offset(board, -clearance));
    KOLVO_TRY(PolygonSet far_from_cuts, offset(cut, 2.0 * clearance));
    KOLVO_TRY(PolygonSet free_area, difference(inner_board, far_from_cuts));
    // An opening keeps only the parts of the free area that are wide enough.
    KOLVO_TRY(PolygonSet eroded, offset(free_area, -n));
    return offset(eroded, n);
  };
  std::array<bool, 2> chains{true, false};
  KOLVO_TRY(std::vector<Result<PolygonSet>> both, parallel_map(std::span<bool>(chains), 2, [&](bool& web) {
              return web_or_offcuts(web);
            }));
  KOLVO_TRY(PolygonSet web, std::move(both[0]));
  KOLVO_TRY(PolygonSet offcuts, std::move(both[1]));
  return difference(web, offcuts);
}

}  // namespace kolvo::part
