#include "nest/search/board.h"

#include <atomic>
#include <optional>
#include <utility>

#include "nest/search/placement_cache.h"
#include "nest/search/placement_key.h"
#include "product/part/polygon_moves.h"
#include "product/part/polygon_parts.h"

namespace kolvo::nest {
namespace {

std::atomic<bool> board_caches_on{true};

unsigned low_turns(std::int32_t turns) { return static_cast<unsigned>(turns) & 3u; }

Result<geometry::Polygon, NestError> turned(const geometry::Polygon& polygon, std::int32_t turns) {
  return nest_result(product::turned_quarters(polygon, low_turns(turns)));
}

Result<geometry::Polygon, NestError> moved(const geometry::Polygon& polygon, double dx, double dy) {
  return nest_result(product::translated_polygon(polygon, dx, dy));
}

// The move that brings the rectangle width x height, turned `turns`, to the
// placed shape's position.
Result<Point, NestError> rectangle_shift(double width, double height, const PlacedShape& placed) {
  auto rect = geometry::Polygon::rect(0, 0, width, height);
  if (!rect) return fail(error_from_display(rect.error()));
  auto turned_rect = turned(*rect, placed.turns);
  if (!turned_rect) return fail(turned_rect.error());
  const geometry::Rect& b = turned_rect->bounds();
  return Point{placed.position.x - b.min_x, placed.position.y - b.min_y};
}

bool is_misfit(const BoardWork& board, const NestPart& item) {
  const ShapeKey key = ShapeKey::of(item);
  for (const NestPart& misfit : board.misfits)
    if (ShapeKey::of(misfit) == key) return true;
  return false;
}

// The members of the block standing for the placed shape, each pair expanded.
Result<std::vector<PlacedShape>, NestError> expand_block(const PlacedShape& placed, const Block& block,
                                                        const PairTable& pairs) {
  auto shift = rectangle_shift(block.width, block.height, placed);
  if (!shift) return fail(shift.error());
  std::vector<PlacedShape> out;
  for (const BlockMember& member : block.members) {
    auto shape = place_through_transform(member.part, {{member.x, member.y}, *shift, member.turns, placed.turns});
    if (!shape) return fail(shape.error());
    auto parts = expand_pair(*shape, pairs);
    if (!parts) return fail(parts.error());
    for (PlacedShape& part : *parts) out.push_back(std::move(part));
  }
  return out;
}

}  // namespace

std::vector<PlacedShape> keep_out_shapes(const std::vector<KeepOut>& rectangles) {
  std::vector<PlacedShape> shapes;
  shapes.reserve(rectangles.size());
  for (const KeepOut& k : rectangles) {
    PlacedShape s;
    s.footprint = {{k.x, k.y}, {k.x + k.width, k.y}, {k.x + k.width, k.y + k.height}, {k.x, k.y + k.height}};
    s.outline = s.footprint;
    s.position = {k.x, k.y};
    s.part = kKeepOutId;
    s.turns = 0;
    shapes.push_back(std::move(s));
  }
  return shapes;
}

BoardWork open_board(const std::vector<KeepOut>& keep_outs) {
  BoardWork board;
  board.placed = keep_out_shapes(keep_outs);
  board.obstacles = obstacles_of(board.placed);
  for (const PlacedShape& shape : board.placed) board.placed_key.add(shape);
  return board;
}

void invalidate_search_caches(ShapeCacheMap& caches, const Bounds& bounds) {
  for (auto& [key, cache] : caches) forget_near(cache, bounds);
}

void commit_to_board(BoardWork& board, const std::vector<PlacedShape>& shapes) {
  for (const PlacedShape& shape : shapes)
    if (!shape.holes.empty()) {
      board.misfits.clear();
      break;
    }
  for (const PlacedShape& shape : shapes) {
    Obstacle obstacle = remembered_obstacle(shape);
    invalidate_search_caches(board.search_caches, obstacle.bounds);
    board.obstacles.push_back(std::move(obstacle));
    board.placed.push_back(shape);
    board.placed_key.add(shape);
  }
}

Result<geometry::Polygon, NestError> transform_part_polygon(const geometry::Polygon& polygon,
                                                            const geometry::Polygon& reference,
                                                            const PartTransform& transform) {
  auto reference_turned = turned(reference, transform.inner_turns);
  if (!reference_turned) return fail(reference_turned.error());
  const geometry::Rect& corner = reference_turned->bounds();
  auto p1 = turned(polygon, transform.inner_turns);
  if (!p1) return fail(p1.error());
  auto p2 = moved(*p1, transform.offset.x - corner.min_x, transform.offset.y - corner.min_y);
  if (!p2) return fail(p2.error());
  auto p3 = turned(*p2, transform.outer_turns);
  if (!p3) return fail(p3.error());
  return moved(*p3, transform.shift.x, transform.shift.y);
}

Result<PlacedShape, NestError> place_through_transform(const NestPart& part, const PartTransform& transform) {
  auto outline = transform_part_polygon(*part.outline, *part.outline, transform);
  if (!outline) return fail(outline.error());
  auto points = polygon_points(*outline);
  if (!points) return fail(points.error());
  PlacedShape placed;
  if (part.holes)
    for (const geometry::Polygon& hole : *part.holes) {
      auto moved_hole = transform_part_polygon(hole, *part.outline, transform);
      if (!moved_hole) return fail(moved_hole.error());
      auto hole_points = polygon_points_on_side(*moved_hole, RingSide::Enclosed);
      if (!hole_points) return fail(hole_points.error());
      placed.holes.push_back(std::move(*hole_points));
    }
  placed.footprint = *points;
  placed.outline = std::move(*points);
  const geometry::Rect& b = outline->bounds();
  placed.position = {b.min_x, b.min_y};
  placed.part = part.id;
  placed.turns = static_cast<std::int32_t>(low_turns(transform.inner_turns + transform.outer_turns));
  return placed;
}

Result<std::vector<PlacedShape>, NestError> expand_pair(const PlacedShape& shape, const PairTable& pairs) {
  const auto found = pairs.find(shape.part);
  if (found == pairs.end()) return std::vector<PlacedShape>{shape.clone()};
  const PartPair& pair = found->second;
  auto shift = rectangle_shift(pair.width, pair.height, shape);
  if (!shift) return fail(shift.error());
  auto first = place_through_transform(pair.first, {pair.first_shift, *shift, 0, shape.turns});
  if (!first) return fail(first.error());
  auto second = place_through_transform(pair.second, {pair.partner_shift, *shift, 2, shape.turns});
  if (!second) return fail(second.error());
  std::vector<PlacedShape> out;
  out.push_back(std::move(*first));
  out.push_back(std::move(*second));
  return out;
}

Result<bool, NestError> place_on_board(const NestPart& item, std::uint64_t shape_index, BoardWork& board,
                                       const SearchSettings& settings, const PairTable& pairs,
                                       const BlockMap& blocks) {
  if (is_misfit(board, item)) return false;

  const PlacementKey key = stream_placement_key(item, board.placed_key, settings);
  std::optional<PlacedShape> place;
  if (auto stored = lookup_placement(key)) {
    place = std::move(*stored);
    if (place) place->part = item.id;
  } else {
    ShapeCacheMap* caches = board_search_caches_enabled() ? &board.search_caches : nullptr;
    auto found = search_placement(item, board.obstacles, settings, caches, shape_index);
    if (!found) return fail(found.error());
    store_placement(key, *found);
    place = std::move(*found);
  }

  if (!place) {
    board.misfits.push_back(item);
    return false;
  }

  Result<std::vector<PlacedShape>, NestError> parts = std::vector<PlacedShape>{};
  const auto block = blocks.empty() ? blocks.end() : blocks.find(place->part);
  if (block != blocks.end())
    parts = expand_block(*place, block->second, pairs);
  else
    parts = expand_pair(*place, pairs);
  if (!parts) return fail(parts.error());
  commit_to_board(board, *parts);
  return true;
}

void set_board_search_caches_enabled(bool enabled) { board_caches_on.store(enabled, std::memory_order_relaxed); }
bool board_search_caches_enabled() { return board_caches_on.load(std::memory_order_relaxed); }

}  // namespace kolvo::nest
