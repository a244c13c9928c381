// Fitting art into a placement box on a part: scaled uniformly until it
// touches the box, centred on it, turned by whole quarter turns, and added
// under one CAM block name. Art whose curves arrive flattened (SVG artwork,
// outline-font text) is re-fitted with lines and arcs at its placed size; that
// fit is memoised per art, scale and tolerance, so every copy of a part and
// every quarter turn reuses one fit.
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

// The plain art: a record and its bounds, both fixed at construction.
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
  std::string block;                // group name of both the strokes and the areas
};

// The art fitted into the box centred on (cx, cy); an empty record (no error)
// when the box or the art is flat within 1e-9.
Result<mark_base::ArtRecord> fit_art(const std::shared_ptr<const Art>& art, double cx, double cy, double width, double height,
                          std::uint32_t quarter_turns, double tolerance);

// fit_art, then add_part_art under the placement's block name for both groups.
Result<part::PartGeometry> place_art_on_part(part::PartGeometry part, const std::shared_ptr<const Art>& art,
                                                double cx, double cy, double width, double height,
                                                const ArtPlacement& placement, double tolerance);

// One ring re-fitted with lines and arcs within the tolerance: arcs whose
// sagitta is within it become straight; the straight runs are fitted afresh
// and the remaining arcs kept. Rings of fewer than 3 vertices are copied.
Result<geometry::Polygon> fit_polygon_curves(const geometry::Polygon& polygon, double tolerance);

// Drops the fits not handed out since `time` (a memo_clock_now reading), and
// with them their hold on the art they were fitted from.
void release_fit_memo_unused_since(std::uint64_t time);
// Drops the fits whose source art nobody else holds any more (no memo, no
// caller): once its own memo has let the art go, it is never looked up again.
void release_fits_of_unheld_art();
// What the fits weigh in the memo.
std::size_t fit_memo_bytes();

// How many fits the memo has rendered, for tests.
std::uint64_t art_fit_render_count();

}  // namespace kolvo::mark
