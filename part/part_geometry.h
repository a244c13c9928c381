// One cut piece: the flat geometry of a built part with everything cut,
// engraved, pocketed or marked on it. Millimetres in the piece's own frame, x
// right, y up (on a board the datum corner, bottom left, is (0, 0)). Rings keep
// their built vertex order.
//
// Invariants (checked by `validate`, which every transform ends with):
//  1. Parallel lists: holes / holes_groups / block_tokens / glyph_tokens have one
//     length; so do fill_areas / fill_groups / fill_tokens and score_paths /
//     score_groups / score_tokens. Element i of each group is one element.
//  2. press >= 0 (NaN breaks it).
// A record is grown by its single owner, then frozen: once shared (as
// std::shared_ptr<const PartGeometry>) it is only read; the transforms never
// change their input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/piece_placement.h"

namespace kolvo::part {

struct Pocket {
  std::optional<double> countersink;  // set: machined as a countersink of this value
  geometry::Polygon region;
  double depth = 0.0;       // mm, 0 < depth < the piece's thickness when added
  bool from_front = true;   // false: machined from the back
  bool second_flag = false;  // carried unchanged

  friend bool operator==(const Pocket&, const Pocket&) = default;
};

// A stretch of the outline that carries joint tabs or an engraved scale.
struct EdgeMark {
  geometry::Point from;
  geometry::Point to;
  bool tab = false;
  bool scale = false;

  friend bool operator==(const EdgeMark&, const EdgeMark&) = default;
};

class PartGeometry {
 public:
  // Every list empty, no back, press 0, cut true, orientation 2.
  PartGeometry(std::string name, geometry::Polygon outline, double thickness);

  // Copies are deep, the back face included.
  PartGeometry(const PartGeometry& other);
  PartGeometry& operator=(const PartGeometry& other);
  PartGeometry(PartGeometry&&) noexcept = default;
  PartGeometry& operator=(PartGeometry&&) noexcept = default;
  ~PartGeometry() = default;

  std::string name;
  geometry::Polygon outline;
  std::vector<geometry::Polygon> holes;  // through cut-outs
  std::vector<std::string> holes_groups;  // per hole, e.g. "window", "handle", or empty
  std::vector<std::uint8_t> block_tokens;  // per hole, 1: frees a block of stock
  std::vector<std::uint8_t> glyph_tokens;  // per hole, 1: a small glyph-like cut, never tabbed
  std::vector<geometry::Polygon> engrave_contours;
  std::vector<geometry::Polygon> fill_areas;
  std::vector<std::string> fill_groups;
  std::vector<std::uint32_t> fill_tokens;  // which art block or glyph each area came from
  std::vector<geometry::Polygon> windows;  // openings that are also holes, free for nesting
  std::vector<geometry::Path> score_paths;  // open single-stroke lines
  std::vector<std::string> score_groups;
  std::vector<std::uint32_t> score_tokens;
  std::vector<Pocket> pockets;
  std::vector<EdgeMark> edge_marks;
  std::vector<geometry::Point> tab_points;  // where the outside cut keeps holding tabs
  double thickness = 0.0;  // mm
  std::unique_ptr<PartGeometry> back;  // engraved on the back face, in this piece's frame
  double press = 0.0;  // mm, press-fit allowance
  bool cut = true;
  // 2: the nester may turn the piece a quarter turn; 0 and 1 keep it as built.
  std::uint8_t orientation = 2;
  // What an engraved text of the piece lost to its room (left off, or set
  // below the height its letters can be cut at), one sentence each, for the
  // item's warnings.
  std::vector<std::string> text_notes;
  bool may_quarter_turn() const { return orientation == 2; }

  using PolygonMap = std::function<Result<geometry::Polygon>(const geometry::Polygon&)>;
  using PathMap = std::function<geometry::Path(const geometry::Path&)>;
  using PointMap = std::function<geometry::Point(geometry::Point)>;

  // The record unchanged when its invariants hold; otherwise
  // "block/glyph tokens must be parallel to their geometry" or
  // "a part's press must not be negative, got {}". Checks this record only, not its back.
  static Result<PartGeometry> validate(PartGeometry geometry);

  // Computed polygon caches included. Not validated.
  PartGeometry clone() const { return *this; }

  // Every coordinate mapped, the back recursively, all else carried over. The
  // first failing polygon map's error ends it; the result is validated.
  Result<PartGeometry> map_points(const PolygonMap& polygon_map, const PathMap& path_map,
                                  const PointMap& point_map) const;

  // Turned `quarter_turns` times by (x, y) -> (-y, x) about the origin; the
  // count is not reduced modulo 4. 0 gives the plain copy, not validated.
  Result<PartGeometry> turned(std::uint32_t quarter_turns) const;

  // Turned by the placement's quarter turns, then moved so that the outline's
  // bounding box starts at (placement.x, placement.y).
  Result<PartGeometry> placed(const PiecePlacement& placement) const;

  friend bool operator==(const PartGeometry& a, const PartGeometry& b);
};

// A path of straight segments through the points: one Straight arc entry per point.
geometry::Path path_from_points(std::vector<geometry::Point> points);

// The part with `lines` appended to its edge marks, in order; cannot fail.
PartGeometry append_lines(PartGeometry part, std::vector<EdgeMark> lines);

}  // namespace kolvo::part
