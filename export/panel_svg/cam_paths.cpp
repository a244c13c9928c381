/*
 * Turns one placed piece into a group of closed SVG paths whose class text carries the machining
 * data. write_cam_paths takes the pockets first, then the outline, then the holes; for the last
 * two it fills a ContourSpec and lets contour_class_text build the tokens. Names and blocks go
 * through class_token on the way, because a space inside one would end its class token. Geometry
 * stays in the y-up frame until it is written, when page_path or the page half of a token pair
 * flips it.
 */
#include "export/panel_svg/cam_paths.h"

#include <algorithm>
#include <cmath>

#include "base/float_text.h"
#include "base/unicode.h"
#include "document/settings/board_mark.h"
#include "export/boards/board_layers.h"
#include "export/panels/window_tabs.h"
#include "product/builders/patterns/relief/contour_relief.h"

namespace kolvo::exporting {
namespace {

using geometry::Point;
using geometry::Polygon;

constexpr double kRoundTolerance = 1e-6;

std::string three(double value) { return format_fixed(value, 3); }

geometry::Path page_path(const Polygon& ring, double flip_y) {
  return flipped_y(document::close_path(geometry::Path{ring.vertices(), ring.edge_arcs()}), flip_y);
}

Result<void, nest::NestError> svg_status(SvgStatus status) {
  if (!status) return fail(svg_error_message(status.error()));
  return {};
}

Result<void, nest::NestError> write_contour(formats::SvgWriter& writer, const Polygon& contour, const std::string& id,
                                            const std::string& cls, double flip_y) {
  const geometry::Path path = page_path(contour, flip_y);
  return svg_status(writer.path({&path, 1}, true, id, cls));
}

}  // namespace

// Only the first space can split: "item-3 product-a b" gives "item-3 product-a_b", while "item-3
// desk" becomes the single token "item-3_desk" because its second word does not start with
// "product-".
std::string scope_class_words(std::string_view scope) {
  const std::size_t space = scope.find(' ');
  if (scope.starts_with("item-") && space != std::string_view::npos && scope.substr(space + 1).starts_with("product-"))
    return class_token(scope.substr(0, space)) + " " + class_token(scope.substr(space + 1));
  return class_token(scope);
}

std::string class_token(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Works on decoded characters, not bytes, so white space outside ASCII is caught too. Runs are
  // not merged: two spaces give two underscores.
  for (const char32_t c : unicode::decode_utf8(text)) {
    if (unicode::is_white_space(c) || c < 0x20 || c == 0x7f) {
      out.push_back('_');
    } else {
      unicode::append_utf8(out, c);
    }
  }
  return out;
}

bool is_round_contour(const Polygon& contour) {
  const std::vector<Point>& v = contour.vertices();
  const std::vector<geometry::EdgeArc>& arcs = contour.edge_arcs();
  // A contour may carry fewer arcs than vertices, or none. Refusing that here keeps arcs[i] in
  // range in the loop below.
  if (v.empty() || arcs.size() < v.size() || !arcs[0].is_arc()) return false;
  const Point c0 = arcs[0].centre;
  const double r0 = std::hypot(v[0].x - c0.x, v[0].y - c0.y);
  if (!(r0 > 0)) return false;
  // Each edge is compared with the first edge's centre and radius, not with its neighbour, so
  // small deviations cannot add up round the ring. The negated comparisons also refuse NaN
  // coordinates.
  for (std::size_t i = 0; i < v.size(); ++i) {
    const geometry::EdgeArc& arc = arcs[i];
    if (!arc.is_arc() || arc.clockwise != arcs[0].clockwise) return false;
    if (!(std::hypot(arc.centre.x - c0.x, arc.centre.y - c0.y) <= kRoundTolerance)) return false;
    if (!(std::fabs(std::hypot(v[i].x - c0.x, v[i].y - c0.y) - r0) <= kRoundTolerance)) return false;
  }
  return true;
}

std::string contour_class_text(const ContourSpec& cut, std::string_view name, std::string_view part,
                               const Polygon& contour, double flip_y, const CamPathOptions& options) {
  const bool inside = cut.operation == "contour_inside";
  std::string text =
      element_class("cut", cut.operation, class_token(cut.block), std::nullopt, scope_class_words(name), class_token(part));
  // Listed tabs win over automatic ones: with any spot in cut.tabs this branch is skipped and only
  // the spots are written. The area is taken without its sign because that depends on the ring's
  // direction. The limit itself counts as small: 100 mm2 against a limit of 100 gives "hta-small".
  if (cut.auto_tabs && cut.tabs.empty() && options.tool_radius > 0) {
    text += " holdtabs-auto";
    if (options.slug_small_mm2 > 0)
      text += std::fabs(contour.signed_area()) > options.slug_small_mm2 ? " hta-large" : " hta-small";
  }
  if (!cut.tabs.empty()) {
    text += " holdtabs";
    for (const OutlineSpot& tab : cut.tabs) {
      const Point p = spot_point(contour, tab);
      // Each tab is written twice, in page and in piece coordinates. Edge 2 at 0.5, lying at (10,
      // 30) with flip_y 100, gives "tab@2:0.500=10.000,70.000" and "tabcam@2:0.500=10.000,30.000".
      const std::string at = std::to_string(tab.edge) + ":" + three(tab.t) + "=" + three(p.x) + ",";
      text += " tab@" + at + three(flip_y - p.y) + " tabcam@" + at + three(p.y);
    }
  }
  // Needs a hole with no tabs of either sort, since a tab means that material stays inside the
  // ring.
  if (inside && cut.tabs.empty() && !cut.auto_tabs && !cut.surrounds_piece && options.tool_radius > 0)
    text += " pocket-fully";
  if (inside && options.tool_radius > 0 && is_round_contour(contour)) text += " round";
  const std::vector<product::ReliefPoint> reliefs =
      product::contour_reliefs(contour, inside, options.relief_radius, cut.relief_skip);
  if (!reliefs.empty()) {
    // One relief that is not a corner is enough to make the whole contour "relief-longwall"; each
    // relief token below still names its own kind.
    const bool walls = std::any_of(reliefs.begin(), reliefs.end(), [](const product::ReliefPoint& r) {
      return r.kind != product::ReliefPoint::Kind::Corner;
    });
    text += walls ? " relief-longwall" : " relief-corner";
    for (const product::ReliefPoint& r : reliefs) {
      const std::string kind = product::relief_kind_name(r.kind);
      text += " relief@" + three(r.at.x) + "," + three(flip_y - r.at.y) + ":" + kind + " reliefcam@" + three(r.at.x) +
              "," + three(r.at.y) + ":" + kind;
    }
  }
  return text;
}

Result<void, nest::NestError> write_cam_paths(formats::SvgWriter& writer, const part::PartGeometry& placed,
                                              const PieceLabel& label, const CamPathOptions& options) {
  const bool through = options.through_cuts && (placed.cut || !placed.holes.empty());
  const bool pockets = options.pockets && !placed.pockets.empty();
  // Leaves before the group is opened, so a piece with nothing to write adds no empty "cut" group.
  if (!through && !pockets) return {};
  writer.begin_group("cut");
  // These ready-made tokens serve the pocket classes only. contour_class_text gets the raw names
  // and converts them itself.
  const std::string name = scope_class_words(label.name);
  const std::string part = class_token(placed.name);
  for (std::size_t n = 0; pockets && n < placed.pockets.size(); ++n) {
    const part::Pocket& pocket = placed.pockets[n];
    const char* operation = pocket.countersink ? "countersink" : "pocket";
    std::string cls = element_class("cut", operation, operation, std::nullopt, name, part);
    cls += " depth@" + three(pocket.depth);
    if (pocket.countersink) cls += " csk@" + three(*pocket.countersink);
    if (!pocket.from_front) cls += " from-back";
    KOLVO_TRY_STATUS(write_contour(writer, pocket.region, label.id + "-pocket-" + std::to_string(n), cls,
                                   label.flip_y));
  }
  if (through && placed.cut) {
    // The outline keeps auto_tabs false, so it shows tabs only where outline_tabs lists them.
    const ContourSpec cut{"contour_outside", {}, options.outline_tabs, placed.tab_points, false};
    KOLVO_TRY_STATUS(write_contour(writer, placed.outline, label.id + "-outline",
                                   contour_class_text(cut, label.name, placed.name, placed.outline, label.flip_y,
                                                      options),
                                   label.flip_y));
  }
  for (std::size_t i = 0; through && i < placed.holes.size(); ++i) {
    ContourSpec cut{"contour_inside", {}, {}, {}, false};
    // The per-hole lists may be shorter than holes, so every lookup is guarded by its own size and
    // a missing entry keeps the default: no piece inside, no block, no tabs.
    cut.surrounds_piece = i < options.hole_holds_piece.size() && options.hole_holds_piece[i];
    if (i < placed.holes_groups.size()) cut.block = placed.holes_groups[i];
    if (i < options.inner_tabs.size()) cut.tabs = options.inner_tabs[i];
    // Any nonzero block token asks for automatic tabs; contour_class_text ignores the request when
    // inner_tabs gave this hole spots of its own.
    cut.auto_tabs = i < placed.block_tokens.size() && placed.block_tokens[i] != 0;
    KOLVO_TRY_STATUS(write_contour(writer, placed.holes[i], label.id + "-cut-" + std::to_string(i),
                                   contour_class_text(cut, label.name, placed.name, placed.holes[i], label.flip_y,
                                                      options),
                                   label.flip_y));
  }
  return svg_status(writer.end_group());
}

}  // namespace kolvo::exporting
