/*
 * Puts decals and mounts onto the parts of a cut list and hands back a new list, or the first
 * failure met. apply_decals and apply_mounts work alike: target names are checked up front, then
 * each part's geometry is moved out, passed through its own decals or mounts in list order, and
 * stored again with its quantity. Each step takes the geometry the step before returned, so a
 * later mount is measured against the holes of earlier ones. Both kinds find their centre through
 * resolve_placement, which works from the outline's bounds. CurveFit carries the tolerance, cut
 * width and laser flag from the settings into the drawing of the art.
 */
#include "product/decals_mounts.h"

#include "base/unicode.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "document/settings/machining_settings.h"
#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "mark/art_fit.h"
#include "mark_base/art_record.h"
#include "mark_base/art_transform.h"
#include "mark/decal_art.h"
#include "product/builders/elements/back_face.h"
#include "part/contour_builder.h"
#include "product/product_checks.h"

namespace kolvo::product {
namespace {

using document::Anchor;
using document::PlacementSpot;
using part::CutListEntry;
using part::Obround;
using part::PartGeometry;
using part::check_obround;

// Tags the failure with kItemInputCode, which marks it as caused by the item's own input. Errors
// of the geometry library go through geometry_fault instead, which does not add this code.
Unexpected<Error> item_fault(std::string message) { return fail(std::move(message), std::string(kItemInputCode)); }

Unexpected<Error> geometry_fault(const geometry::GeometryError& error) { return fail(error.text()); }

// Called once a part's decals or mounts are done, so a drawing fault on that part is reported
// before its bad quantity. Zero and negative counts both fail.
Status check_quantity(const CutListEntry& part) {
  if (part.quantity >= 1) return ok();
  return item_fault("quantity must be >= 1, got " + std::to_string(part.quantity));
}

// The anchor's offset from the box centre.
geometry::Point anchor_offset(Anchor anchor, double w, double h) {
  // Each switch settles one axis, and an anchor it does not list keeps zero there, the box's
  // middle. On a 20 by 10 box TopCenter gives (0, 5) and BottomRight gives (10, -5).
  double gx = 0.0;
  double gy = 0.0;
  switch (anchor) {
    case Anchor::TopLeft:
    case Anchor::MiddleLeft:
    case Anchor::BottomLeft:
      gx = -w / 2;
      break;
    case Anchor::TopRight:
    case Anchor::MiddleRight:
    case Anchor::BottomRight:
      gx = w / 2;
      break;
    default:
      break;
  }
  switch (anchor) {
    case Anchor::TopLeft:
    case Anchor::TopCenter:
    case Anchor::TopRight:
      gy = h / 2;
      break;
    case Anchor::BottomLeft:
    case Anchor::BottomCenter:
    case Anchor::BottomRight:
      gy = -h / 2;
      break;
    default:
      break;
  }
  return {gx, gy};
}

bool names_part(const std::vector<CutListEntry>& parts, std::string_view name) {
  for (const CutListEntry& part : parts) {
    if (part.geometry.name == name) return true;
  }
  return false;
}

// Position, placement, face and turns are left out: the art is asked for by content and box size,
// and draw_decal applies the rest when it places the art. A decal that is only moved therefore
// gives an equal request.
mark::DecalArtRequest art_request(const document::Decal& decal) {
  mark::DecalArtRequest request;
  request.kind = decal.kind;
  request.payload = decal.payload;
  request.font = decal.font;
  request.qr_level = decal.qr_level;
  request.qr_encoding = decal.qr_encoding;
  request.width = decal.width;
  request.height = decal.height;
  request.line_spacing = decal.line_spacing;
  request.pitch = decal.pitch;
  request.text_align = static_cast<std::uint8_t>(decal.text_align);
  return request;
}

// The decal drawn onto the canvas (the part itself, or its back-face blank),
// in the canvas's frame.
Result<PartGeometry> draw_decal(PartGeometry canvas, const document::Decal& decal, const CurveFit& curve) {
  // The placement is resolved against the canvas, not the original part, so a back-face decal
  // pinned to a corner uses the corner of its blank.
  const document::Decal placed = place_decal_box(decal, canvas);
  KOLVO_TRY(std::shared_ptr<const mark::Art> art,
            mark::render_decal_art(art_request(placed), curve.cut_width, curve.laser));
  // Only the turn modulo 4 counts; a negative count turns clockwise.
  const auto turns = static_cast<std::uint32_t>(((placed.quarter_turns % 4) + 4) % 4);
  return mark::place_art_on_part(std::move(canvas), art, placed.x, placed.y, placed.width, placed.height,
                                 mark::ArtPlacement{turns, placed.block}, curve.tolerance);
}

std::string mount_fault_text(const document::Mount& mount, double clearance, std::string_view what) {
  // A mount placed at a spot is named by the members that put it there.
  const std::string where =
      mount.placement.spot
          ? " placed " + std::string(document::placement_spot_name(*mount.placement.spot)) + " with placement_margin " +
                format_fixed(mount.placement.placement_margin, 1) + " mm"
          : " at (" + format_fixed(mount.x, 1) + ", " + format_fixed(mount.y, 1) + ")";
  // The distance printed is the clearance the mount must keep, not the gap measured, which is
  // never computed.
  return "the " + format_fixed(mount.diameter, 1) + " mm mount on " + mount.part + where + " comes within " +
         format_fixed(clearance, 1) + " mm of " + std::string(what) + "; move it or make it smaller";
}

// Whether the footprint reaches into the hole grown by the clearance.
Result<bool> meets_cut(const geometry::Polygon& hole, const geometry::Polygon& footprint, double clearance) {
  // Growing the hole by the clearance turns a distance test into an overlap test: a footprint that
  // shares area with the grown hole is nearer than the clearance.
  auto grown =
      geometry::offset_polygon_set(geometry::PolygonSet::create({hole.clone()}), clearance, geometry::OffsetOptions{});
  if (!grown) return geometry_fault(grown.error());
  auto common = geometry::polygon_intersection(*grown, geometry::PolygonSet::create({footprint.clone()}));
  if (!common) return geometry_fault(common.error());
  // Compared with a tiny area instead of zero, so a footprint that just touches the grown hole,
  // sitting at exactly the clearance, still passes despite rounding.
  return geometry::polygons_area(common->polygons()) > 1e-9;
}

// The edge is tested before the holes, so a mount that breaks both rules is reported against the
// edge. The footprint joins the part only after every test has passed.
Result<PartGeometry> cut_mount(PartGeometry part, const document::Mount& mount, double clearance) {
  KOLVO_TRY(geometry::Polygon footprint, mount_footprint(mount, part.outline.bounds()));
  KOLVO_TRY(bool inside, inset_contains(part.outline, footprint, clearance, clearance));
  if (!inside) return item_fault(mount_fault_text(mount, clearance, "the edge"));
  for (const geometry::Polygon& hole : part.holes) {
    KOLVO_TRY(bool meets, meets_cut(hole, footprint, clearance));
    if (meets) return item_fault(mount_fault_text(mount, clearance, "another cut"));
  }
  return part::add_polygons(std::move(part), {std::move(footprint)}, "mount", 0, 0);
}

}  // namespace

CurveFit curve_fit_settings(const mark_base::Settings& settings) {
  CurveFit curve;
  curve.tolerance = settings.number("CURVE_TOL", 0.01);
  curve.laser = settings.text("MACHINING", "router_laser") == "laser";
  curve.cut_width = document::cut_width_setting(settings);
  return curve;
}

geometry::Point resolve_placement(const document::Placement& placement, const geometry::Rect& bounds, double x, double y,
                                  double w, double h) {
  // The switch below reads the spot without testing it, so it relies on a placement that is not
  // blank having one.
  if (placement.is_blank()) return {x, y};
  // The anchor is the point of the box that lands on the spot, so its offset is subtracted at the
  // end to get the centre. With bounds 0..100 by 0..60, margin 5 and a 20 by 10 box, spot and
  // anchor both top left: the point is (5, 55), the anchor offset (-10, 5), the centre (15, 50),
  // and the box spans x 5..25 and y 45..55.
  const geometry::Point g = anchor_offset(placement.anchor, w, h);
  const double m = placement.placement_margin;
  const double mid_x = geometry::midpoint(bounds.min_x, bounds.max_x);
  const double mid_y = geometry::midpoint(bounds.min_y, bounds.max_y);
  double px = x;
  double py = y;
  switch (*placement.spot) {
    // The margin plays no part in the three centre spots; only the corners move inward by it.
    case PlacementSpot::Center:
      px = mid_x;
      py = mid_y;
      break;
    case PlacementSpot::CenterH:
      px = mid_x;
      break;
    case PlacementSpot::CenterV:
      py = mid_y;
      break;
    case PlacementSpot::TopLeft:
      px = bounds.min_x + m;
      py = bounds.max_y - m;
      break;
    case PlacementSpot::TopRight:
      px = bounds.max_x - m;
      py = bounds.max_y - m;
      break;
    case PlacementSpot::BottomLeft:
      px = bounds.min_x + m;
      py = bounds.min_y + m;
      break;
    case PlacementSpot::BottomRight:
      px = bounds.max_x - m;
      py = bounds.min_y + m;
      break;
  }
  // A centre line moves only its own coordinate: the other is kept as given,
  // untouched by the anchor and the offsets.
  const bool moves_x = *placement.spot != PlacementSpot::CenterV;
  const bool moves_y = *placement.spot != PlacementSpot::CenterH;
  return {moves_x ? px + placement.offset_x - g.x : x, moves_y ? py + placement.offset_y - g.y : y};
}

document::Decal place_decal_box(const document::Decal& decal, const PartGeometry& part) {
  document::Decal placed = decal;
  if (decal.placement.is_blank()) return placed;
  const geometry::Point centre =
      resolve_placement(decal.placement, part.outline.bounds(), decal.x, decal.y, decal.width, decal.height);
  placed.x = centre.x;
  placed.y = centre.y;
  return placed;
}

// The art's own size gives the scale and the unit turns that into letter height. A filled text
// whose art is 400 by 100, in a box of 80 by 30, scales by min(0.2, 0.3) = 0.2, and 0.2 times 100
// gives letters 20 mm tall.
Result<std::optional<double>> text_decal_letter_height(const document::Decal& decal, const CurveFit& curve) {
  // A stroke text is laid out one unit tall, a filled one 100 units a line.
  double unit = 0.0;
  if (decal.kind == "text") unit = 1.0;
  if (decal.kind == "filledtext") unit = 100.0;
  // Other kinds and blank texts leave before rendering, so neither can fail here for art that
  // would not draw.
  if (unit == 0.0 || unicode::trim_white_space(decal.payload).empty()) return std::optional<double>();
  KOLVO_TRY(std::shared_ptr<const mark::Art> art, mark::render_decal_art(art_request(decal), curve.cut_width, curve.laser));
  const geometry::Rect box = art->bounds();
  const double art_w = box.max_x - box.min_x;
  const double art_h = box.max_y - box.min_y;
  // Written as "not greater" so that a NaN size also gives no height, and so the divisions below
  // never meet a zero.
  if (!(art_w > 1e-9) || !(art_h > 1e-9) || !(decal.width > 1e-9) || !(decal.height > 1e-9))
    return std::optional<double>();
  // As fit_art scales it: the box's width and height taken before its turns.
  return std::optional<double>(std::min(decal.width / art_w, decal.height / art_h) * unit);
}

Result<std::size_t> decal_art_segments(const document::Decal& decal, const CurveFit& curve) {
  return mark::decal_art_segments(art_request(decal), curve.cut_width, curve.laser);
}

Result<std::vector<CutListEntry>> apply_decals(std::vector<CutListEntry> parts,
                                               const std::vector<document::Decal>& decals, const CurveFit& curve) {
  // All targets are checked before any geometry is moved out, because names_part reads the names
  // from those same entries.
  for (const document::Decal& decal : decals) {
    if (!names_part(parts, decal.part)) return item_fault("decal targets unknown part: " + decal.part);
  }
  std::vector<CutListEntry> out;
  out.reserve(parts.size());
  for (CutListEntry& part : parts) {
    PartGeometry current = std::move(part.geometry);
    for (const document::Decal& decal : decals) {
      if (decal.part != current.name) continue;
      // draw_on_back supplies the blank and takes the drawn result back, so the same draw_decal
      // serves both faces.
      if (decal.face == document::Face::Back) {
        KOLVO_TRY(current, draw_on_back(std::move(current), [&](PartGeometry blank) {
                    return draw_decal(std::move(blank), decal, curve);
                  }));
      } else {
        KOLVO_TRY(current, draw_decal(std::move(current), decal, curve));
      }
    }
    // Parts without a decal reach this check too, so one bad quantity anywhere fails the whole
    // list.
    KOLVO_TRY_STATUS(check_quantity(part));
    out.push_back(CutListEntry{std::move(current), part.quantity});
  }
  return out;
}

Result<geometry::Polygon> mount_footprint(const document::Mount& mount, const geometry::Rect& bounds) {
  const double d = mount.diameter;
  const double length = mount.length < 0 ? 0.0 : mount.length;
  const double theta = mount.angle * std::numbers::pi / 180.0;
  // Width and height of the turned slot's bounding box, which the anchor needs. Length counts
  // between the centres of the round ends, so the slot is d + length long overall: d 5 and length
  // 20 give 25 by 5 at 0 degrees, 5 by 25 at 90, and about 22.3 by 15 at 30.
  const double w = d + length * std::fabs(std::cos(theta));
  const double h = d + length * std::fabs(std::sin(theta));
  const geometry::Point centre = resolve_placement(mount.placement, bounds, mount.x, mount.y, w, h);
  // A slot without length is a circle, and its angle has no effect. Negative lengths were raised
  // to zero above and end here as well.
  if (length <= 1e-9) {
    auto circle = geometry::Polygon::circle(centre.x, centre.y, d / 2);
    if (!circle) return geometry_fault(circle.error());
    return std::move(circle).value();
  }
  // The slot is made lying along x around the origin, so that the turn below spins it about its
  // own middle before it is shifted to the centre.
  KOLVO_TRY(Obround obround, check_obround(0, 0, d + length, d));
  KOLVO_TRY(geometry::Polygon slot, part::horizontal_obround(obround));
  const mark_base::Affine turn{std::cos(theta), -std::sin(theta), std::sin(theta), std::cos(theta), centre.x, centre.y};
  return mark_base::transform_polygon(slot, turn);
}

Result<std::vector<CutListEntry>> apply_mounts(std::vector<CutListEntry> parts,
                                               const std::vector<document::Mount>& mounts, double thickness,
                                               double tool) {
  // Without mounts the list goes back as it came, before clearance or quantities are looked at.
  if (mounts.empty()) return parts;
  for (const document::Mount& mount : mounts) {
    if (!names_part(parts, mount.part)) return item_fault("a mount is placed on no part '" + mount.part + "'");
  }
  // The smaller of thickness and tool, at most 4 mm: thickness 6 with tool 3 gives 3, thickness 18
  // with tool 12 gives 4, and thickness 3 with a NaN tool gives 3.
  double clearance = std::isnan(tool) ? thickness : std::fmin(thickness, tool);
  clearance = std::fmin(clearance, 4.0);
  std::vector<CutListEntry> out;
  out.reserve(parts.size());
  for (CutListEntry& part : parts) {
    PartGeometry current = std::move(part.geometry);
    for (const document::Mount& mount : mounts) {
      if (mount.part != current.name) continue;
      KOLVO_TRY(current, cut_mount(std::move(current), mount, clearance));
    }
    KOLVO_TRY_STATUS(check_quantity(part));
    out.push_back(CutListEntry{std::move(current), part.quantity});
  }
  return out;
}

}  // namespace kolvo::product
