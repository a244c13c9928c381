// The SVG shape reader: the text of an SVG document (artwork a user imports
// for engraving) read into outlines in millimetres. It parses the markup
// (xml_reader.h), derives the page size and scale from the root's viewBox,
// width and height, walks the element tree depth-first with each element's
// transform, skips subtrees that never draw directly (defs, clipPath, ...),
// lists the elements it refuses (use, text, image, foreignObject) and turns
// rect, circle, ellipse, line, polygon, polyline and path into shapes.
//
// Conventions: coordinates keep the document's orientation, x to the right
// and y DOWN, exactly as written; the reader never flips an axis. Arc edges'
// clockwise flags are read in those same numbers as the polygon library reads
// them (y up), so an unmirrored SVG arc with its sweep flag set is
// counter-clockwise here. Straight lines and circular arcs under a similarity
// stay exact; other curves are fitted within 0.01 mm. No coordinate may pass
// 100000 mm.
//
// Failures: Parse errors of the markup ("Failed to parse SVG markup: line
// {}: ..."), InvalidArgument for everything the reader itself refuses (view
// box, lengths, coordinates, polygon-library errors as their text form).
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

// Presentation properties: name -> value, ordered by the bytes of the names.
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

// The failure (InvalidArgument) of a read whose shapes pass its vertex cap.
inline constexpr std::string_view kSvgVertexCapText = "the SVG's shapes hold more vertices than the read allows";

// The failure (InvalidArgument) of a read stopped by the current token.
inline constexpr std::string_view kSvgReadCancelledText = "the SVG read was cancelled";

// Reads a whole document. Nothing partial is returned on failure; the walk
// looks at the current cancellation token as it goes. With
// `max_vertices`, the read stops with kSvgVertexCapText as soon as the shapes
// read so far hold more vertices than that, so that a document of far more
// path data than its reader wants is refused without reading all of it.
SvgResult<SvgShapes> read_svg_shapes(std::string_view text,
                                     std::size_t max_vertices = std::numeric_limits<std::size_t>::max());

// The element's own label: its id trimmed, else its name trimmed, else
// nothing (blank values count as absent). No group fallback.
std::optional<std::string> svg_element_label(const XmlDocument& document, std::size_t element);

}  // namespace kolvo::formats
