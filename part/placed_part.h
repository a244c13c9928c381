// Parts placed in 3-D: one copy of a cut piece with the frame it stands in. A
// frame maps a point (x, y, z) of the piece (z from 0 to the thickness) to
// origin + x·u + y·v + z·w; a general affine map, mirrored (left-handed)
// frames being ordinary.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "part/frames.h"
#include "part/part_geometry.h"

namespace kolvo::part {

using PlacementFrame = Frame3;

struct PlacedPart {
  std::string name;
  // Shared between copies and lists; never changed once placed.
  std::shared_ptr<const PartGeometry> part;
  Frame3 frame;

  // The piece moved into a new shared handle.
  static PlacedPart make(std::string name, PartGeometry part, const Frame3& frame);
};

// An axis-aligned box; the bounds of nothing are all zero.
struct Bounds3 {
  Vec3 min{};
  Vec3 max{};
  friend bool operator==(const Bounds3&, const Bounds3&) = default;
};

// Where one copy of a part lies while an assembly is worked out: empty, or a
// shared piece with its frame.
struct CopyPlacement {
  std::shared_ptr<const PartGeometry> part;
  Frame3 frame;

  bool placed() const { return part != nullptr; }
};

Vec3 frame_point(const Frame3& frame, const Vec3& p);
// The frame `t` applied after `f`: a point goes through f, then through t.
Frame3 compose_frames(const Frame3& t, const Frame3& f);
// u · (v × w): positive for a right-handed frame.
double frame_handedness(const Frame3& frame);

// The box over the eight corners of the piece's outline bounds times the
// thickness range, carried through the frame; NaN corners are ignored.
Bounds3 placed_part_bounds_3d(const PlacedPart& placed);
// Copies of the entries: names and frames copied, pieces shared.
std::vector<PlacedPart> clone_placed_parts(std::span<const PlacedPart> parts);

// Every entry with `t` applied after its frame.
std::vector<PlacedPart> transform_placed_parts(std::span<const PlacedPart> parts, const Frame3& t);
// The union of the entries' bounds; a NaN field of one entry leaves the union
// as it was. All zero for no entries.
Bounds3 placed_parts_bounds(std::span<const PlacedPart> parts);
// The same over the entries whose name is one of `names` (exact match).
Bounds3 placed_parts_bounds_named(std::span<const PlacedPart> parts, std::span<const std::string> names);
// The list mirrored in x about the middle of its own bounds; every frame's
// handedness flips and the bounds stay.
std::vector<PlacedPart> mirror_placed_parts_x(std::span<const PlacedPart> parts);
// The list mirrored in x, then turned about the vertical axis through the
// centre of its bounds so that the front direction (dx, dy), mirrored to
// (-dx, dy), faces +x. (0, 0) gives a half turn.
std::vector<PlacedPart> turn_parts_to_view(std::span<const PlacedPart> parts, double dx, double dy);
// The frame turned by `angle` (radians, right-hand rule) about the line
// through `point` along `axis`, which is used as given (a unit vector).
Frame3 turn_placement(const Frame3& frame, const Vec3& point, const Vec3& axis, double angle);

}  // namespace kolvo::part
