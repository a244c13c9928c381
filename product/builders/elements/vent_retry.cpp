/*
 * Lays a vent grille again over a region narrowed by the relief circles of the part's outline and
 * holes. The circles become boxes grown by the web, the boxes pull the region's edges in, and the
 * narrowed region goes either to the wrapped band's generator or, cut into stretches, to the flat
 * one. Only the flat path shrinks the cells. An error from a step ends the whole retry.
 */
#include "product/builders/elements/vent_retry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "product/builders/elements/vent_grille.h"
#include "product/builders/patterns/vent_openings.h"

namespace kolvo::product {

using geometry::Polygon;
using geometry::Rect;

namespace {

Result<Rect> checked_rect(double x0, double y0, double x1, double y1) {
  auto rect = Rect::create(x0, y0, x1, y1);
  if (!rect) return fail(rect.error().message);  // the rectangle's own sentence
  return *rect;
}

// IEEE total order: −NaN < −∞ < … < −0 < +0 < … < +∞ < +NaN.
bool total_less(double a, double b) {
  // Doubles read as integers sort correctly when positive but backwards when negative, so a
  // negative's lower 63 bits are flipped and its sign bit kept. −0 becomes −1 and +0 becomes 0, so
  // −0 comes just before. Unlike plain <, this also orders NaN, which the sort needs for a
  // consistent comparison.
  const auto key = [](double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    return bits < 0 ? bits ^ INT64_MAX : bits;
  };
  return key(a) < key(b);
}

// The relief circles of the outline and every hole, each as its box grown by
// the web.
Result<std::vector<Rect>> relief_boxes(const part::PartGeometry& part, double web, double cutter_radius) {
  std::vector<Polygon> circles;
  KOLVO_TRY(circles, relief_zones(part.outline, false, cutter_radius));
  for (const Polygon& hole : part.holes) {
    KOLVO_TRY(std::vector<Polygon> more, relief_zones(hole, true, cutter_radius));
    for (Polygon& circle : more) circles.push_back(std::move(circle));
  }
  std::vector<Rect> boxes;
  for (const Polygon& circle : circles) {
    const Rect& b = circle.bounds();
    KOLVO_TRY(Rect grown, checked_rect(b.min_x - web, b.min_y - web, b.max_x + web, b.max_y + web));
    boxes.push_back(grown);
  }
  return boxes;
}


// The stretches of the region left between the keep-outs that span its height.
Result<std::vector<Rect>> stretches(const Rect& region, std::vector<std::pair<double, double>> spans) {
  std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
  std::vector<Rect> pieces;
  // The cursor is the right end of everything covered so far. With a region of 0 to 100 and spans
  // 20 to 30 and 25 to 50, the pieces are 0 to 20 and 50 to 100; the second span starts behind the
  // cursor and adds none.
  double cursor = region.min_x;
  for (const auto& [a, e] : spans) {
    // Once a span has run past the right edge, a further piece would be inverted and its rectangle
    // refused, so the cursor is tested as well.
    if (a > cursor && cursor <= region.max_x) {
      KOLVO_TRY(Rect piece, checked_rect(cursor, region.min_y, std::fmin(a, region.max_x), region.max_y));
      pieces.push_back(piece);
    }
    // A span nested in an earlier one must not pull the cursor back, or covered ground would be
    // offered again.
    cursor = std::fmax(cursor, e);
  }
  if (region.max_x > cursor) {
    KOLVO_TRY(Rect piece, checked_rect(cursor, region.min_y, region.max_x, region.max_y));
    pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

NarrowedRegion narrowed_vent_region(const Rect& given, const std::vector<Rect>& boxes) {
  NarrowedRegion out{given, false};
  for (const Rect& g : boxes) {
    // Boxes are measured against the given region, not the one narrowed so far, so their order
    // does not change the result. Touching counts as meeting.
    if (!(given.max_x >= g.min_x && g.max_x >= given.min_x && given.max_y >= g.min_y && g.max_y >= given.min_y)) {
      continue;
    }
    const bool crosses[4] = {g.min_x <= given.min_x, g.min_y <= given.min_y, g.max_x >= given.max_x,
                             g.max_y >= given.max_y};
    // How far each edge would have to move to clear the box, in the same order as crosses. For a
    // region from (0, 0) to (100, 60) and a box from (−5, −5) to (8, 6), left needs 8 and bottom
    // 6, so only the bottom moves, to 6.
    const double depth[4] = {g.max_x - given.min_x, g.max_y - given.min_y, given.max_x - g.min_x,
                             given.max_y - g.min_y};
    int edge = -1;
    for (int e = 0; e < 4; ++e) {
      if (crosses[e] && (edge < 0 || depth[e] < depth[edge])) edge = e;
    }
    switch (edge) {
      case 0: out.region.min_x = std::fmax(out.region.min_x, g.max_x); break;
      case 1: out.region.min_y = std::fmax(out.region.min_y, g.max_y); break;
      case 2: out.region.max_x = std::fmin(out.region.max_x, g.min_x); break;
      case 3: out.region.max_y = std::fmin(out.region.max_y, g.min_y); break;
      default: continue;
    }
    out.moved = true;
  }
  return out;
}

double next_retry_size(double size, double corner, double web) {
  const double floor = std::fmax(4 * corner, web);
  // With size 10, corner 1 and web 3 the floor is 4 and the sizes run 10, 8, 6.4, 5.12, 4.096, 4.
  // The outer fmin keeps a size that starts below the floor from growing.
  return std::fmin(std::fmax(0.8 * size, floor), size);
}

Result<std::optional<std::vector<Polygon>>> retry_vent_cells(const part::PartGeometry& part, const Rect& region,
                                                             const std::vector<Rect>& keep_outs,
                                                             const std::optional<WrapBand>& band,
                                                             const VentRetryGrille& grille) {
  KOLVO_TRY(std::vector<Rect> boxes, relief_boxes(part, grille.web, grille.cutter_radius));
  const auto [narrowed, moved] = narrowed_vent_region(region, boxes);
  // An empty optional means no retry was made, while an optional holding an empty list means one
  // was made and found no cells.
  if (!moved || narrowed.min_y >= narrowed.max_y || narrowed.min_x >= narrowed.max_x) return std::nullopt;

  if (band) {
    const VentSpec cell_spec = box_vent_spec(grille.size, keep_outs, grille.web, grille.corner, grille.clip, grille.pattern);
    // Only the band's height is narrowed. Its total and offset stay, so the cells still map to
    // this wall's x.
    const WrapBand narrowed_band{narrowed.min_y, narrowed.max_y, band->total, band->offset};
    KOLVO_TRY(std::vector<Polygon> cells, wrapped_vent_cells(narrowed, cell_spec, narrowed_band));
    return std::optional(std::move(cells));
  }

  std::vector<Rect> others;
  std::vector<std::pair<double, double>> spans;
  for (const Rect& k : keep_outs) {
    // A keep-out that covers the full height once grown by the web splits the region; with web 2,
    // one from y 7 to 53 spans a region from 5 to 55. The rest go to the generator as keep-outs.
    if (narrowed.min_y >= k.min_y - grille.web && narrowed.max_y <= k.max_y + grille.web) {
      spans.emplace_back(k.min_x - grille.web, k.max_x + grille.web);
    } else {
      others.push_back(k);
    }
  }
  KOLVO_TRY(std::vector<Rect> pieces, stretches(narrowed, std::move(spans)));
  std::vector<Polygon> offer;
  for (const Rect& piece : pieces) {
    // Each stretch starts again from the first size, so neighbouring stretches can end with
    // different cells.
    double size = grille.size;
    while (true) {
      const VentSpec cell_spec = box_vent_spec(size, others, grille.web, grille.corner, grille.clip, grille.pattern);
      KOLVO_TRY(std::vector<Polygon> cells, vent_openings(piece, cell_spec));
      if (!cells.empty()) {
        for (Polygon& cell : cells) offer.push_back(std::move(cell));
        break;
      }
      const double next = next_retry_size(size, grille.corner, grille.web);
      if (!(next < size)) break;
      size = next;
    }
  }
  return std::optional(std::move(offer));
}

}  // namespace kolvo::product
