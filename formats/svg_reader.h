// The SVG shape reader: imported artwork read into outlines in millimetres.
// Page size and scale come from the root's viewBox, width and height; the tree
// is walked depth-first with each element's transform, skipping subtrees that
// never draw directly (defs, clipPath, ...), listing those refused (use, text,
// image, foreignObject), and turning rect, circle, ellipse, line, polygon,
// polyline and path into shapes.
//
// Coordinates keep the document's x right, y DOWN; no axis is flipped. Arc
// clockwise flags are read in those numbers as the polygon library reads them
// (y up), so an unmirrored SVG arc with its sweep flag set is counter-clockwise
// here. Lines and circular arcs under a similarity stay exact; other curves are
// fitted within 0.01 mm. No coordinate may pass 100000 mm.
//
// Failures: Parse for the markup ("Failed to parse SVG markup: line {}: ..."),
// InvalidArgument for what the reader refuses (view box, lengths, coordinates,
// polygon-library errors as their text form).
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/svg_matrix.h"
#include "base/xml/svg_error.h"
#include "base/xml/xml_reader.h"
#include "geometry/path.h"

namespace kolvo::formats {

// Name -> value, in byte order of the names.
using SvgProperties = std::map<std::string, std::string>;

struct SvgGroupRef {
  std::string key;                   // "g0", "g1", ... in the order shapes first reach the groups
  std::optional<std::string> label;

  friend bool operator==(const SvgGroupRef&, const SvgGroupRef&) = default;
};

struct SvgShape {
  geometry::Path path;              // mm, y down; one entry per vertex, the last Straight
  std::vector<SvgGroupRef> groups;  // enclosing g elements, outermost first
  std::optional<std::string> label;
  SvgProperties properties;         // merged from the enclosing groups and the element
  bool closed = false;
};

struct UnsupportedElement {
  std::string name;                  // local name as written ("foreignObject")
  std::optional<std::string> label;  // the element label, group labels as fallback
  std::size_t element = 0;           // index in the document
  std::optional<std::string> own_label;  // id, else name, never a group's label
};

struct SvgShapes {
  std::vector<SvgShape> shapes;          // walk order (document pre-order)
  std::vector<UnsupportedElement> unsupported;
  double width_mm = 0.0;
  double height_mm = 0.0;
  double units_per_mm = 1.0;
};

// Both InvalidArgument.
inline constexpr std::string_view kSvgVertexCapText = "the SVG's shapes hold more vertices than the read allows";
inline constexpr std::string_view kSvgReadCancelledText = "the SVG read was cancelled";

// Nothing partial on failure; the walk looks at the current cancellation
// token as it goes. The read stops with kSvgVertexCapText as soon as the
// shapes hold more than `max_vertices`, so a document of far more path data
// than its reader wants is refused without reading all of it.
SvgResult<SvgShapes> read_svg_shapes(std::string_view text,
                                     std::size_t max_vertices = std::numeric_limits<std::size_t>::max());

// Its id trimmed, else its name trimmed (blank counts as absent); no group
// fallback.
std::optional<std::string> svg_element_label(const XmlDocument& document, std::size_t element);

}  // namespace kolvo::formats
