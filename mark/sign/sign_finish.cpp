/*
 * Turns a canvas's even-odd rings into the final art: passed on as they are, or as grooves of a
 * set width along their edges. For grooves, nest_ink_rings first gives each ring a direction from
 * its nesting depth, and groove_band reads the dark side from that direction alone, so the two
 * must keep the same convention: counter-clockwise round ink, clockwise round a hole.
 */
#include "mark/sign/sign_finish.h"

#include <cstddef>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/point_location.h"
#include "mark_base/art_transform.h"
#include "mark/part_art.h"
#include "mark/sign/sign_geometry.h"

namespace kolvo::mark {
namespace {

using geometry::Polygon;
using geometry::PolygonSet;
using mark_base::ArtRecord;
using mark_base::append_path_set;
using sign_detail::texted;

// Whether the point lies inside the ring; its bounds are asked first.
bool ring_holds(const Polygon& ring, geometry::Point p) {
  const geometry::Rect& box = ring.bounds();
  if (p.x < box.min_x || p.x > box.max_x || p.y < box.min_y || p.y > box.max_y) return false;
  return geometry::locate_point(ring, p.x, p.y) == geometry::Location::Inside;
}

// Counts the rings around ring i by its first vertex only, which speaks for the whole ring as long
// as rings do not cross. In a warning sign the border has depth 0, the panel 1, a letter O on it 2
// and the O's counter 3.
std::size_t depth_of(const std::vector<Polygon>& rings, std::size_t i) {
  if (rings[i].vertices().empty()) return 0;
  const geometry::Point first = rings[i].vertices().front();
  std::size_t depth = 0;
  for (std::size_t j = 0; j < rings.size(); ++j) {
    if (j != i && ring_holds(rings[j], first)) ++depth;
  }
  return depth;
}

Polygon oriented(const Polygon& ring, bool clockwise) {
  const double area = ring.signed_area();
  if (clockwise ? area > 0.0 : area < 0.0) return ring.reversed();
  return ring;
}

bool same_finish(const Finish& a, const Finish& b) {
  if (a.outline != b.outline) return false;
  return !a.outline || a.groove == b.groove;  // NaN grooves never agree
}

}  // namespace

std::vector<std::vector<Polygon>> nest_ink_rings(const std::vector<Polygon>& rings) {
  std::vector<std::size_t> depths;
  for (std::size_t i = 0; i < rings.size(); ++i) depths.push_back(depth_of(rings, i));

  std::vector<std::vector<Polygon>> regions;
  std::vector<std::size_t> openers;  // ring index of each region's first ring
  // Regions are opened in a pass of their own, so a nested ring finds its opener whatever the
  // input order.
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (depths[i] != 0) continue;
    regions.push_back({oriented(rings[i], false)});
    openers.push_back(i);
  }
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (depths[i] == 0) continue;
    Polygon ring = oriented(rings[i], depths[i] % 2 == 1);
    // An empty ring has depth 0 and was handled above, so a first vertex exists here.
    const geometry::Point first = rings[i].vertices().front();
    bool joined = false;
    for (std::size_t r = 0; r < openers.size() && !joined; ++r) {
      if (ring_holds(rings[openers[r]], first)) {
        regions[r].push_back(std::move(ring));
        joined = true;
      }
    }
    // Reached when no depth-0 ring holds the vertex, as when two crossing rings each hold the
    // other's first vertex. These regions come after all the opened ones, so openers[r] still
    // matches regions[r].
    if (!joined) regions.push_back({std::move(ring)});
  }
  return regions;
}

Result<PolygonSet> groove_band(const Polygon& ring, double g) {
  const double area = ring.signed_area();
  const Polygon ccw = area < 0.0 ? ring.reversed() : ring;
  const PolygonSet edge({ccw});
  // The groove lies on the ink side: with g = 1 an outer circle of radius 10 gives a band from 9
  // to 10, a hole of radius 5 one from 5 to 6.
  if (area > 0.0) {
    KOLVO_TRY(PolygonSet inner, texted(geometry::offset_polygon_set(edge, -g, geometry::OffsetOptions{})));
    return sign_detail::subtract(edge, inner.polygons());
  }
  KOLVO_TRY(PolygonSet outer, texted(geometry::offset_polygon_set(edge, g, geometry::OffsetOptions{})));
  return sign_detail::subtract(outer, {ccw});
}

Result<ArtRecord> finish_ink(const std::vector<Polygon>& rings, const Finish& finish) {
  if (!finish.outline) return art_from_lists({}, {}, rings);
  if (!(finish.groove > 0.0)) return art_from_lists({}, rings, {});

  std::vector<PolygonSet> bands;
  for (const std::vector<Polygon>& region : nest_ink_rings(rings)) {
    for (const Polygon& ring : region) {
      KOLVO_TRY(PolygonSet band, groove_band(ring, finish.groove));
      bands.push_back(std::move(band));
    }
  }
  PolygonSet joined;
  if (bands.size() == 1) {
    joined = std::move(bands.front());
  } else {
    // NonZero keeps overlapping bands dark, as where a stroke is narrower than two grooves;
    // even-odd would cancel the overlap.
    KOLVO_TRY(joined, texted(geometry::polygon_union_all(bands, geometry::FillRule::NonZero)));
  }
  // Kept within the dark areas: no groove may leave them.
  KOLVO_TRY(PolygonSet grooves, texted(geometry::polygon_clip(joined.polygons(), rings, geometry::ClipOp::Intersection,
                                                                geometry::FillRule::EvenOdd)));
  return art_from_lists({}, {}, std::move(grooves).take_polygons());
}

Result<ArtRecord> finish_sign(const SignCanvas& canvas, const Finish& finish, const Finish& message_finish) {
  // With different finishes each list is nested by itself. The ink stays the same for lettering on
  // bare ground, where the number of surrounding rings is even.
  if (!same_finish(finish, message_finish)) {
    KOLVO_TRY(ArtRecord sign, finish_ink(canvas.dark, finish));
    KOLVO_TRY(ArtRecord message, finish_ink(canvas.message, message_finish));
    return append_path_set(sign, message);
  }
  std::vector<Polygon> all = canvas.dark;
  all.insert(all.end(), canvas.message.begin(), canvas.message.end());
  return finish_ink(all, finish);
}

}  // namespace kolvo::mark
