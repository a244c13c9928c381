// The pieces of the SVG shape reader shared between its files. Not for other
// layers.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/svg_reader.h"
#include "geometry/edge_arc.h"
#include "geometry/flatten.h"
#include "geometry/geometry_error.h"

namespace kolvo::formats {

inline constexpr double kSvgTolerance = 0.01;        // mm, the fitting tolerance of every curve
inline constexpr double kSvgCoordinateLimit = 100000.0;  // mm
// Every shape carries copies of what it inherits, so a small file of many
// shapes inside deep or attribute-heavy groups could ask for gigabytes; the
// copies of one read are capped instead, in entries and in bytes.
inline constexpr std::size_t kSvgInheritedEntries = 16777216;
inline constexpr std::size_t kSvgInheritedBytes = std::size_t{64} << 20;
inline constexpr std::string_view kSvgInheritedBytesText =
    "SVG shapes inherit more than 64 MiB of properties, groups and labels in all";

struct SvgReadContext {
  std::vector<SvgShape> shapes;
  std::vector<UnsupportedElement> unsupported;
  std::map<std::size_t, std::string> group_keys;  // group element index -> "g{n}"
  std::size_t group_counter = 0;
  double tolerance = kSvgTolerance;
  double units_per_mm = 1.0;
  std::size_t inherited_left = kSvgInheritedEntries;
  std::size_t inherited_bytes_left = kSvgInheritedBytes;
  std::size_t vertices_left = std::numeric_limits<std::size_t>::max();

  // Appends a shape with the element's label, properties and group chain; an
  // absent path appends nothing. Fails when the read's inherited copies or its
  // vertices pass their cap.
  SvgStatus push_shape(const XmlDocument& document, std::size_t element, std::optional<geometry::Path> path,
                       bool closed);
  // For one more shape's copies.
  SvgStatus charge_inherited(std::size_t entries, std::size_t bytes);
  // Fails, taking nothing, when a shape inside `groups` groups could not be
  // paid for whatever it inherits.
  SvgStatus check_ancestry(std::size_t groups) const;
  SvgStatus charge_vertices(std::size_t count);
};

// InvalidArgument carrying the library error's text form.
SvgError from_geometry(const geometry::GeometryError& error);

// Finite first, then |x|, |y| <= 100000 mm.
SvgResult<geometry::Point> check_point(geometry::Point p);
// Matrix, then division by units_per_mm, then check_point.
SvgResult<geometry::Point> map_point(const SvgReadContext& context, const SvgMatrix& m, geometry::Point p);

// --- transforms, curve analysis, properties and labels ---------------------

SvgMatrix apply_transform_list(const SvgMatrix& parent, const XmlElement& element);
// The functions of a transform attribute composed left to right.
SvgMatrix parse_transform_list(std::string_view text);

struct CurveMapping {
  SvgMatrix matrix;             // user units to mm
  double tolerance = 0.0;       // mm
  double sampling_tolerance = 0.0;  // user units
  bool is_similarity = false;
  bool mirrors = false;

  static CurveMapping create(const SvgMatrix& matrix, double tolerance);
};

void collect_properties(SvgProperties& properties, const XmlElement& element);
SvgProperties element_properties(const XmlDocument& document, std::size_t element);
std::optional<std::string> element_label(const XmlDocument& document, std::size_t element);
std::optional<std::string> group_label(const XmlElement& group);
std::vector<std::size_t> ancestor_groups(const XmlDocument& document, std::size_t element);
std::vector<SvgGroupRef> group_chain(SvgReadContext& context, const XmlDocument& document, std::size_t element);
// What one shape's inherited copies cost, as charge_inherited counts it.
std::size_t inherited_bytes(const SvgProperties& properties, const std::vector<SvgGroupRef>& groups,
                            const std::optional<std::string>& label);
bool eq_ignore_case(std::string_view a, std::string_view b);
bool is_blank(std::string_view text);

// --- element builders -------------------------------------------------------

// By the lower-cased local name.
SvgStatus element_shapes(SvgReadContext& context, std::string_view name, const XmlDocument& document,
                         std::size_t element, const SvgMatrix& matrix);

double shape_number(const XmlElement& element, std::string_view attribute);
SvgStatus build_rect(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m);
SvgStatus build_circle(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m);
SvgStatus build_ellipse(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m);
SvgStatus build_line(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m);
SvgStatus build_poly(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m,
                     bool closed);
SvgStatus build_path(SvgReadContext& context, const XmlDocument& document, std::size_t element, const SvgMatrix& m);

// The arc's points in mm (tessellated in user units, then mapped), unchecked.
SvgResult<std::vector<geometry::Point>> sample_arc(const CurveMapping& mapping, const geometry::EllipticalArc& arc);
// A sampled closed ring fitted into lines and arcs; nothing when every point
// lies within 0.01 mm of the first.
SvgResult<std::optional<geometry::Path>> fit_sampled_ring(const std::vector<geometry::Point>& points, double tolerance);

struct PathDataSubpath {
  geometry::Path path;  // mm, one entry per vertex, the last Straight
  bool closed = false;  // ended by a close command
};
SvgResult<std::vector<PathDataSubpath>> parse_path_data(std::string_view data, const CurveMapping& mapping);

}  // namespace kolvo::formats
