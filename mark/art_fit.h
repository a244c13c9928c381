// Fitting art into a placement box on a part: scaled uniformly to touch it,
// centred, turned by quarter turns, added under one CAM block name. Flattened
// curves (SVG artwork, outline-font text) are re-fitted with lines and arcs at
// the placed size, memoised per art, scale and tolerance, so every copy of a
// part and every quarter turn reuses one fit.
//
// Conventions: millimetres on the part, the art's own units before placement;
// a quarter turn maps (x, y) to (-y, x) about the box centre.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark_base/art_record.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// Shared, immutable art to be placed. Its address is its identity in the fit
// memo, so art is held through std::shared_ptr<const Art>.
class Art {
 public:
  virtual ~Art() = default;
  virtual const mark_base::ArtRecord& geometry() const = 0;
  virtual geometry::Rect bounds() const = 0;
  // True when flattened curves are to be re-fitted at the placed size.
  virtual bool fits_curves() const = 0;
};

class ArtPiece final : public Art {
 public:
  ArtPiece(mark_base::ArtRecord geometry, geometry::Rect bounds, bool fits_curves)
      : geometry_(std::move(geometry)), bounds_(bounds), fits_curves_(fits_curves) {}
  // Bounds from the record itself (paths_bounds; an empty record gets a zero box).
  static std::shared_ptr<const ArtPiece> make(mark_base::ArtRecord geometry, bool fits_curves);

  const mark_base::ArtRecord& geometry() const override { return geometry_; }
  geometry::Rect bounds() const override { return bounds_; }
  bool fits_curves() const override { return fits_curves_; }

 private:
  mark_base::ArtRecord geometry_;
  geometry::Rect bounds_;
  bool fits_curves_;
};

struct ArtPlacement {
  std::uint32_t quarter_turns = 0;  // only its value modulo 4 counts
  std::string block;                // for both the strokes and the areas
};

// The art fitted into the box centred on (cx, cy); an empty record (no error)
// when the box or the art is flat within 1e-9.
Result<mark_base::ArtRecord> fit_art(const std::shared_ptr<const Art>& art, double cx, double cy, double width, double height,
                          std::uint32_t quarter_turns, double tolerance);

// fit_art, then add_part_art under the placement's block name for both groups.
Result<part::PartGeometry> place_art_on_part(part::PartGeometry part, const std::shared_ptr<const Art>& art,
                                                double cx, double cy, double width, double height,
                                                const ArtPlacement& placement, double tolerance);

// Arcs whose sagitta is within the tolerance become straight, the straight
// runs are fitted afresh, other arcs kept. Rings under 3 vertices are copied.
Result<geometry::Polygon> fit_polygon_curves(const geometry::Polygon& polygon, double tolerance);

// `time` is a memo_clock_now reading; a dropped fit lets go of its art.
void release_fit_memo_unused_since(std::uint64_t time);
// Drops the fits whose art nobody else holds (no memo, no caller): they can
// never be looked up again.
void release_fits_of_unheld_art();
std::size_t fit_memo_bytes();

// For tests.
std::uint64_t art_fit_render_count();

}  // namespace kolvo::mark
