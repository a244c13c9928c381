/*
 * Places a logo and a tiling pattern on one face by working on a region of free area.
 * decorate_face reads the settings, has decoratable_region cut that area out of the outline, and
 * tries ever smaller logo squares in it through logo_spot and logo_fits. Once a logo is placed,
 * its grown shape is cut from the region, so the pattern step that follows sees only what is left.
 * The part is passed by value from step to step, and a geometry failure at any step ends the whole
 * decoration with its text.
 */
#include "mark/face_decoration.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "mark/logo_art.h"
#include "mark/mark_services.h"

namespace kolvo::mark {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using part::PartGeometry;

constexpr double kDefaultBorder = 1.5;
constexpr double kDefaultLogoSize = 60.0;  // % of the face box's narrower side
// In mm. A logo that would start smaller is not tried: a 100 x 12 face at 60 % starts at 7.2 and
// gets none.
constexpr double kLeastLogoSide = 8.0;
constexpr double kLogoShrink = 0.9;
// A point this far inside the region has room for the square at any rotation, since the square
// lies within the circle through its corners. A side of 10 needs 7.07 mm.
constexpr double kCandidateInset = 0.7071067811865476;  // half the logo square's diagonal per side
constexpr double kFitTolerance = 1e-6;                  // mm² of the square left uncovered
constexpr double kLogoClearance = 1.2;
constexpr double kDefaultCellSize = 5.0;

// Turns a geometry result into this module's Result, keeping only the error's text, so that
// KOLVO_TRY can pass it on.
template <class T>
Result<T> lifted(geometry::GeometryResult<T> result) {
  if (!result) return fail(result.error().text());
  return std::move(*result);
}

Result<Polygon> box_polygon(const geometry::Rect& box) {
  return lifted(Polygon::rect(box.min_x, box.min_y, box.max_x - box.min_x, box.max_y - box.min_y));
}

// A positive distance grows the set and a negative one shrinks it.
Result<PolygonSet> offset(const PolygonSet& set, double distance) {
  return lifted(geometry::offset_polygon_set_checked(set, distance, geometry::OffsetOptions{}));
}

// The part of the face the decoration may cover: inside the outline by the
// border, inside the face box, clear of the holes by the border and of every
// keep-out box.
Result<PolygonSet> decoratable_region(const PartGeometry& part, const geometry::Rect& face,
                                      const std::vector<geometry::Rect>& keep_outs, double border) {
  KOLVO_TRY(PolygonSet inset, offset(PolygonSet({part.outline}), -border));
  KOLVO_TRY(Polygon face_box, box_polygon(face));
  KOLVO_TRY(PolygonSet region, lifted(geometry::polygon_intersection(inset, PolygonSet({std::move(face_box)}))));
  if (!part.holes.empty()) {
    // Holes are grown before they are cut out, which is what keeps the border around them. The
    // keep-out boxes below are cut at their given size, with no border added.
    KOLVO_TRY(PolygonSet grown, grow_polygons(part.holes, border));
    KOLVO_TRY(region, lifted(geometry::polygon_difference(region, grown.polygons())));
  }
  for (const geometry::Rect& box : keep_outs) {
    KOLVO_TRY(Polygon keep_out, box_polygon(box));
    KOLVO_TRY(region, lifted(geometry::polygon_difference(region, {std::move(keep_out)})));
  }
  return region;
}

// Where a logo square of side `side` fits, or none: the box centre first, else
// the candidate centroid nearest to it.
Result<std::optional<Point>> logo_spot(const PolygonSet& region, Point centre, double side) {
  KOLVO_TRY(bool at_centre, logo_fits(region, centre.x, centre.y, side));
  if (at_centre) return std::optional<Point>(centre);
  // The inset asks for more room than an upright square needs, so a square may fit somewhere and
  // still yield no candidate. The caller then tries a smaller side.
  KOLVO_TRY(PolygonSet candidates, offset(region, -kCandidateInset * side));
  std::optional<Point> best;
  for (const Polygon& candidate : candidates.polygons()) {
    KOLVO_TRY(Point c, lifted(candidate.centroid()));
    // The cheap distance test comes before the fit test, which needs a boolean operation. The
    // negated comparison also skips a tie, so the first of two equally near spots wins.
    if (best && !(std::hypot(c.x - centre.x, c.y - centre.y) < std::hypot(best->x - centre.x, best->y - centre.y))) {
      continue;
    }
    // The centroid of a bent or ring-like candidate can lie outside it, so the fit is checked
    // again here.
    KOLVO_TRY(bool fits, logo_fits(region, c.x, c.y, side));
    if (fits) best = c;
  }
  return best;
}

}  // namespace

Result<PolygonSet> grow_polygons(const std::vector<Polygon>& polygons, double distance) {
  if (polygons.empty()) return PolygonSet();
  PolygonSet joined({polygons.front()});
  if (polygons.size() > 1) {
    // Overlapping polygons are merged first, so the growth works on one joined shape. A single
    // polygon needs no union.
    KOLVO_TRY(joined, lifted(geometry::polygon_union(polygons, {})));
  }
  return offset(joined, distance);
}

Result<bool> logo_fits(const PolygonSet& region, double x, double y, double side) {
  KOLVO_TRY(Polygon square, lifted(Polygon::rect(x - side / 2, y - side / 2, side, side)));
  // What remains of the square after the region is taken away is its uncovered part. Nothing
  // remaining gives area 0, a fit.
  KOLVO_TRY(PolygonSet left, lifted(geometry::polygon_difference(PolygonSet({std::move(square)}), region.polygons())));
  double area = 0.0;
  for (const Polygon& polygon : left.polygons()) area += polygon.signed_area();
  return std::abs(area) < kFitTolerance;
}

Result<PartGeometry> decorate_face(PartGeometry part, const geometry::Rect& face,
                                   const std::vector<geometry::Rect>& keep_outs, const mark_base::Settings& settings,
                                   std::string_view prefix, std::string_view default_decor) {
  const std::string p(prefix);
  const std::string decor = settings.text(p + "DECOR", default_decor);
  if (decor == "none") return part;
  const double face_w = face.max_x - face.min_x;
  const double face_h = face.max_y - face.min_y;
  // Written as negated comparisons so that a NaN size also leaves the part undecorated.
  if (!(face_w > 0) || !(face_h > 0)) return part;
  const double border = settings.number(p + "BORDER", kDefaultBorder);
  KOLVO_TRY(PolygonSet region, decoratable_region(part, face, keep_outs, border));
  if (region.empty()) return part;
  const bool with_logo = decor == "logo" || decor == "logo_pattern";
  if (!with_logo && decor != "pattern") return part;

  if (with_logo) {
    KOLVO_TRY(std::shared_ptr<const Art> art, resolve_logo_art(settings, p + "LOGO", "logo"));
    // Without art, "logo" returns the part unchanged, while "logo_pattern" goes on to fill the
    // whole region.
    if (art) {
      const double size = settings.number(p + "LOGO_SIZE", kDefaultLogoSize);
      const Point centre{(face.min_x + face.max_x) / 2, (face.min_y + face.max_y) / 2};
      std::optional<Point> spot;
      // A 100 x 50 face at 60 % starts at 30, then tries 27, 24.3 and so on down to about 8.47;
      // the next step falls below 8 and ends the search.
      double side = std::min(face_w, face_h) * size / 100;
      while (side >= kLeastLogoSide) {
        KOLVO_TRY(spot, logo_spot(region, centre, side));
        if (spot) break;
        side *= kLogoShrink;
      }
      if (spot) {
        // Taken before the part is moved into place_art, so that the entries it appends can be
        // told apart from earlier marks.
        const std::size_t fills_before = part.fill_areas.size();
        const std::size_t outlines_before = part.engrave_contours.size();
        KOLVO_TRY(part, place_art(std::move(part), art, spot->x, spot->y, side, side, ArtPlacement{0, "logo"}));
        // The pattern keeps clear of the logo's areas and outlines (its
        // strokes are thin enough to cross).
        std::vector<Polygon> logo(part.fill_areas.begin() + static_cast<std::ptrdiff_t>(fills_before),
                                  part.fill_areas.end());
        logo.insert(logo.end(), part.engrave_contours.begin() + static_cast<std::ptrdiff_t>(outlines_before),
                    part.engrave_contours.end());
        // If the logo added neither areas nor outlines, this set is empty and the region stays as
        // it was.
        KOLVO_TRY(PolygonSet clearance, grow_polygons(logo, kLogoClearance));
        KOLVO_TRY(region, lifted(geometry::polygon_difference(region, clearance.polygons())));
      }
    }
    if (decor == "logo") return part;
  }

  const double cell = settings.number(p + "PATTERN_SIZE", kDefaultCellSize);
  const std::string pattern = settings.text(p + "PATTERN", "hex");
  const std::string look_name = settings.text(p + "PATTERN_LOOK", "outline");
  // Any unknown look word falls back to 0, the same as "outline".
  const std::uint8_t look = look_name == "inverted" ? 2 : look_name == "filled" ? 1 : 0;
  return apply_patterns(std::move(part), region, pattern, cell, look);
}

}  // namespace kolvo::mark
