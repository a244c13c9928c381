/*
 * Turns SVG text into outlines in millimetres by parsing the markup, fixing the page scale from
 * the root element, then walking the tree with a stack of elements and the matrices they inherit.
 * The walk sends the elements it keeps to builders chosen by name, and one SvgReadContext carries
 * the scale, the remaining budgets and the shapes gathered so far. The scale has to be set and
 * checked before the walk, since map_point divides by it. A failure ends the read, and the result
 * is filled from the context only after the walk succeeds.
 */
#include "formats/svg_reader.h"

#include <charconv>
#include <cmath>

#include "base/cancellation.h"
#include "base/unicode.h"
#include "formats/svg_numbers.h"
#include "formats/svg_reader_internal.h"

namespace kolvo::formats {
namespace {

// In user units. read_view_box hands one out only with finite values and a positive width and
// height.
struct ViewBox {
  double min_x = 0, min_y = 0, width = 0, height = 0;
};

bool is_box_space(char c) { return (c >= '\t' && c <= '\r') || c == ' '; }

// Fields separated by white space alone or by one comma with optional white
// space around it; two commas in a row delimit an empty field; empty fields
// at the end are dropped.
std::vector<std::string_view> view_box_fields(std::string_view text) {
  // Each pass consumes one field and its separator, so the loop keeps advancing. "0 0,10,,5" gives
  // "0", "0", "10", "" and "5".
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    while (i < text.size() && !is_box_space(text[i]) && text[i] != ',') ++i;
    fields.push_back(text.substr(start, i - start));
    if (i >= text.size()) break;
    while (i < text.size() && is_box_space(text[i])) ++i;
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (i < text.size() && is_box_space(text[i])) ++i;
      if (i >= text.size()) fields.emplace_back();  // a trailing comma leaves an empty field
    }
  }
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return fields;
}

SvgResult<std::optional<ViewBox>> read_view_box(const XmlElement& root) {
  const std::string_view text = trim_controls(root.attribute("viewBox"));
  if (text.empty()) return std::optional<ViewBox>{};
  const std::vector<std::string_view> fields = view_box_fields(text);
  // Too few fields count as no view box rather than an error, and fields after the fourth are
  // ignored: "0 0 100" gives none, "0 0 100 50 7" reads as "0 0 100 50".
  if (fields.size() < 4) return std::optional<ViewBox>{};
  double values[4];
  for (int k = 0; k < 4; ++k) {
    const auto number = parse_number(fields[static_cast<std::size_t>(k)]);
    if (!number) {
      return fail(SvgError::invalid_argument("For input string: \"" + std::string(fields[static_cast<std::size_t>(k)]) + "\""));
    }
    values[k] = *number;
  }
  // Finiteness comes first because NaN compares false with 0 and would pass the size test below.
  for (double v : values) {
    if (!std::isfinite(v)) return fail(SvgError::invalid_argument("SVG viewBox contains invalid values (NaN or Infinity)"));
  }
  if (values[2] <= 0 || values[3] <= 0) return fail(SvgError::invalid_argument("SVG viewBox has non-positive dimensions"));
  return std::optional<ViewBox>{ViewBox{values[0], values[1], values[2], values[3]}};
}

// Expects a name already in lower case, hence "clippath" for clipPath.
bool is_skipped_subtree(std::string_view name) {
  return name == "defs" || name == "mask" || name == "marker" || name == "symbol" || name == "pattern" ||
         name == "clippath";
}

bool is_unsupported(std::string_view name) {
  return name == "use" || name == "text" || name == "image" || name == "foreignobject";
}

std::string fixed1(double value) {
  // The largest double has 309 digits before the point; with a sign, the point and one decimal
  // that makes 312 characters, so to_chars has room for every finite value.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return std::string(buffer, result.ptr);
}

// Keeps its own stack instead of recursing, so deep nesting costs heap memory and not call stack.
// Each entry holds the matrix of the parent, to which the element's own transform is added when it
// is popped.
SvgStatus walk(SvgReadContext& context, const XmlDocument& document, const SvgMatrix& root_matrix) {
  struct Entry {
    std::size_t element;
    SvgMatrix parent;
  };
  std::vector<Entry> stack{{0, root_matrix}};
  std::size_t walked = 0;
  while (!stack.empty()) {
    // Groups nested thousands deep or shapes by the hundred thousand take a
    // while: the stop is looked at as the walk goes.
    if (++walked % 1024 == 0 && current_token_cancelled()) {
      return fail(SvgError::invalid_argument(std::string(kSvgReadCancelledText)));
    }
    // Copied out before the pop, because the pushes below reuse or reallocate the storage it sits
    // in.
    const Entry entry = stack.back();
    stack.pop_back();
    const XmlElement& element = document.element(entry.element);
    const SvgMatrix matrix = apply_transform_list(entry.parent, element);
    const std::string name = unicode::to_lower(element.local_name());
    // Leaving here drops the whole branch, as its children are not pushed: a text element inside
    // defs is not even listed as unsupported.
    if (is_skipped_subtree(name)) continue;
    if (is_unsupported(name)) {
      context.unsupported.push_back({std::string(element.local_name()), element_label(document, entry.element),
                                     entry.element, svg_element_label(document, entry.element)});
      continue;
    }
    KOLVO_TRY_STATUS(element_shapes(context, name, document, entry.element, matrix));
    // Pushed last to first so that the first child is popped next, with all its descendants before
    // its sibling. Shapes therefore come out in document order.
    for (auto child = element.children.rbegin(); child != element.children.rend(); ++child) {
      stack.push_back({*child, matrix});
    }
  }
  return {};
}

}  // namespace

SvgError from_geometry(const geometry::GeometryError& error) { return SvgError::invalid_argument(error.text()); }

SvgResult<geometry::Point> check_point(geometry::Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
    return fail(SvgError::invalid_argument("SVG contains invalid coordinates (NaN or Infinity)"));
  }
  // Exactly 100000 still passes. NaN would pass as well, which is why the finite test stands
  // above.
  if (std::abs(p.x) > kSvgCoordinateLimit || std::abs(p.y) > kSvgCoordinateLimit) {
    return fail(SvgError::invalid_argument("SVG coordinate exceeds maximum (100000.0 mm limit): x=" + fixed1(p.x) +
                                           ", y=" + fixed1(p.y)));
  }
  return p;
}

SvgResult<geometry::Point> map_point(const SvgReadContext& context, const SvgMatrix& m, geometry::Point p) {
  // With 2 units per mm, a point the matrix takes to (50, 20) becomes (25, 10) mm.
  const geometry::Point user = m.apply(p);
  return check_point({user.x / context.units_per_mm, user.y / context.units_per_mm});
}

SvgStatus element_shapes(SvgReadContext& context, std::string_view name, const XmlDocument& document,
                         std::size_t element, const SvgMatrix& matrix) {
  if (name == "rect") return build_rect(context, document, element, matrix);
  if (name == "circle") return build_circle(context, document, element, matrix);
  if (name == "ellipse") return build_ellipse(context, document, element, matrix);
  if (name == "line") return build_line(context, document, element, matrix);
  if (name == "polygon") return build_poly(context, document, element, matrix, true);
  if (name == "polyline") return build_poly(context, document, element, matrix, false);
  if (name == "path") return build_path(context, document, element, matrix);
  // Other names, g and svg among them, add no shape but still succeed, so walk goes on to their
  // children.
  return {};
}

SvgResult<SvgShapes> read_svg_shapes(std::string_view text, std::size_t max_vertices) {
  auto parsed = read_xml_document(text);
  if (!parsed) {
    SvgError error = std::move(parsed).error();
    if (error.kind == SvgErrorKind::Parse) error.message = "Failed to parse SVG markup: " + error.message;
    return fail(std::move(error));
  }
  const XmlDocument& document = *parsed;
  const XmlElement& root = document.element(0);

  KOLVO_TRY(const std::optional<ViewBox> box, read_view_box(root));
  KOLVO_TRY(const double width_mm, parse_length_mm(root.attribute("width"), box ? box->width : 0.0));
  KOLVO_TRY(const double height_mm, parse_length_mm(root.attribute("height"), box ? box->height : 0.0));

  if (width_mm < 0 || height_mm < 0) {
    return fail(SvgError::invalid_argument("SVG width and height must not be negative"));
  }
  SvgReadContext context;
  context.vertices_left = max_vertices;
  // The width alone sets the scale: a viewBox 200 wide on a page 100 mm wide gives 2 units per mm.
  // Without a view box, or with a zero width, it stays 1.
  if (box && box->width > 0 && width_mm > 0) context.units_per_mm = box->width / width_mm;
  // A scale that overflows or vanishes would make every later bound check
  // meaningless (and curve sampling endless): refused before any shape.
  if (!std::isfinite(context.units_per_mm) || !(context.units_per_mm > 0) ||
      !std::isnormal(1 / context.units_per_mm)) {
    return fail(SvgError::invalid_argument("SVG page scale is out of range (viewBox against width)"));
  }
  // Moves the view box corner to the origin. The shift is in user units and outermost, so it acts
  // after the elements' own transforms and before the division by units_per_mm.
  const SvgMatrix root_matrix = box ? SvgMatrix{1, 0, 0, 1, -box->min_x, -box->min_y} : SvgMatrix{};
  KOLVO_TRY_STATUS(walk(context, document, root_matrix));

  SvgShapes result;
  result.shapes = std::move(context.shapes);
  result.unsupported = std::move(context.unsupported);
  result.width_mm = width_mm;
  result.height_mm = height_mm;
  result.units_per_mm = context.units_per_mm;
  return result;
}

}  // namespace kolvo::formats
