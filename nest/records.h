// The records a nest request and its answer are made of. Millimetres. The
// caller's parts keep their ids (0 and up); the nest's own items take fixed
// ranges: keep-out rectangles -1; pairs -2, -3, ...; blocks of similar parts
// -1000000, -1000001, ...; array blocks -2000000, -2000001, .... No negative
// id reaches a NestResult.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/polygon.h"

namespace kolvo::nest {

inline constexpr std::int32_t kKeepOutId = -1;
inline constexpr std::int32_t kFirstPairId = -2;
inline constexpr std::int32_t kFirstSimilarBlockId = -1000000;
inline constexpr std::int32_t kFirstArrayBlockId = -2000000;

// One part of a request. The outline and the hole list are shared and never
// changed after they are made: copying a NestPart copies the references.
struct NestPart {
  std::shared_ptr<const std::vector<geometry::Polygon>> holes;  // inner contours; empty list for a bare polygon
  std::shared_ptr<const geometry::Polygon> outline;
  std::int32_t id = 0;
  bool spacing_b_x = false;  // array cells of this part spaced by spacing_b along x
  bool spacing_b_y = false;  // ... along y
  bool may_quarter_turn = false;  // false: only unturned or half a turn
};

// A part with the polygon as its outline and no holes, spacing flags clear.
NestPart nest_part_from_polygon(std::int32_t id, geometry::Polygon polygon, bool may_quarter_turn);

struct KeepOut {
  double x = 0;
  double y = 0;
  double width = 0;
  double length = 0;
};

struct NestOptions {
  std::vector<KeepOut> keep_outs;  // board areas no part may cover
  double board_width = 0;          // the board's extent along x
  double board_length = 0;         // along y
  double spacing = 0;              // gap kept between parts
  double margin = 0;               // clearance kept from the board edges
  double in_hole_clearance = 0;    // clearance around a part placed in another part's hole
  double spacing_b = 0;            // the second gap of arrays, along flagged axes
};

// The six lengths every placement search takes, in this order.
struct SearchSettings {
  double area_width = 0;         // extent along x of the area the parts go in
  double area_length = 0;        // along y
  double spacing = 0;
  double edge_clearance = 0;
  double in_hole_clearance = 0;
  double spacing_b = 0;          // read by the array pass only
};

// The outline and holes turned `turns` quarter turns counter-clockwise about
// the origin, then moved so the turned outline's bounding box starts at
// (x, y); holes move with the outline's corner, not their own.
struct Placement {
  double x = 0;
  double y = 0;
  std::int32_t part = 0;
  std::int32_t turns = 0;  // 0 to 3

  friend bool operator==(const Placement&, const Placement&) = default;
};

struct BoardSize {
  double width = 0;   // along x
  double length = 0;  // along y
  friend bool operator==(const BoardSize&, const BoardSize&) = default;
};

struct NestBoard {
  std::vector<Placement> placements;  // in the order they were placed
  BoardSize size;
  friend bool operator==(const NestBoard&, const NestBoard&) = default;
};

struct NestResult {
  std::vector<NestBoard> boards;       // in the order they were opened
  std::vector<std::uint32_t> unplaced;  // ids of the parts that found no place
  friend bool operator==(const NestResult&, const NestResult&) = default;
};

}  // namespace kolvo::nest
