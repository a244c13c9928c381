#include "server/cam/nested/nested_shapes.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "server/cam/nested/class_tokens.h"
#include "server/cam/nested/shape_index.h"
#include "server/cam/nested/text_patterns.h"

namespace kolvo::server {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Group 1 of the pattern's first match in the attribute text, or none.
std::optional<std::string_view> attribute(const TextPattern& pattern, std::string_view attributes) {
  std::optional<PatternMatch> match = pattern.first_match(attributes);
  if (!match) return std::nullopt;
  return match->groups[1];
}

// The end points of the path data. Tokens are taken by position: a group of
// 7 after A, of 2 otherwise (also before any command); Z's groups give no
// vertex; the walk stops at a group that would run past the last token.
std::vector<geometry::Point> path_vertices(std::string_view data) {
  std::vector<std::string_view> tokens;
  tokens.reserve(data.size() / 4);
  PatternSearch search(path_data_token_pattern(), data);
  while (std::optional<std::string_view> token = search.next_whole()) tokens.push_back(*token);

  std::vector<geometry::Point> vertices;
  char command = 0;
  std::size_t i = 0;
  while (i < tokens.size()) {
    if (is_ascii_letter(tokens[i].front())) {
      command = tokens[i].front();
      ++i;
      continue;
    }
    const std::size_t group = command == 'A' ? 7 : 2;
    if (i + group > tokens.size()) break;
    if (command != 'Z') {
      const std::optional<double> x = parse_decimal(tokens[i + group - 2]);
      const std::optional<double> y = parse_decimal(tokens[i + group - 1]);
      if (x && y) vertices.push_back({*x, *y});
    }
    i += group;
  }
  return vertices;
}

std::optional<NestedShape> read_element(std::string_view attributes) {
  // A class without "cut" skips the element whatever the other two say, so
  // it is tested before they are searched for.
  const std::optional<std::string_view> class_text = attribute(class_attribute_pattern(), attributes);
  if (!class_text || !class_has_token(*class_text, "cut")) return std::nullopt;
  const std::optional<std::string_view> id = attribute(id_attribute_pattern(), attributes);
  const std::optional<std::string_view> data = attribute(path_data_attribute_pattern(), attributes);
  if (!id || !data) return std::nullopt;
  NestedShape shape;
  shape.vertices = path_vertices(*data);
  if (shape.vertices.size() < 3) return std::nullopt;
  shape.inside = class_has_token(*class_text, "contour_inside");
  shape.treated_slug = shape.inside && (class_has_token(*class_text, "holdtabs") ||
                                        class_has_token(*class_text, "holdtabs-auto") ||
                                        class_has_token(*class_text, "pocket-fully"));
  shape.min_x = shape.max_x = shape.vertices.front().x;
  shape.min_y = shape.max_y = shape.vertices.front().y;
  for (const geometry::Point& p : shape.vertices) {
    shape.min_x = std::min(shape.min_x, p.x);
    shape.max_x = std::max(shape.max_x, p.x);
    shape.min_y = std::min(shape.min_y, p.y);
    shape.max_y = std::max(shape.max_y, p.y);
  }
  shape.id = std::string(*id);
  return shape;
}

bool bounds_within(const NestedShape& outer, const NestedShape& inner) {
  return outer.min_x <= inner.min_x && outer.min_y <= inner.min_y && inner.max_x <= outer.max_x &&
         inner.max_y <= outer.max_y;
}

bool encloses(const NestedShape& outer, const NestedShape& inner) {
  if (outer.id == inner.id || !bounds_within(outer, inner)) return false;
  return std::all_of(inner.vertices.begin(), inner.vertices.end(),
                     [&](const geometry::Point& v) { return inside_even_odd(outer.vertices, v); });
}

}  // namespace

// The element pattern's successive matches, searched window by window: a
// match that starts at or after a "<path" ends at the first ">" after it (its
// attribute text holds no ">"), so every start before that ">" either ends
// there or fails. A window whose ">" has no "/" before it is passed over
// whole, and no search runs past its window's ">": the text is scanned once,
// even when many "<path" stand before one ">".
std::vector<NestedShape> read_nested_shapes(std::string_view svg) {
  std::vector<NestedShape> shapes;
  std::size_t from = 0;
  while (from < svg.size()) {
    const std::size_t start = svg.find("<path", from);
    if (start == std::string_view::npos) break;
    const std::size_t close = svg.find('>', start);
    if (close == std::string_view::npos) break;
    from = close + 1;
    if (svg[close - 1] != '/') continue;
    const std::optional<PatternMatch> element = path_element_pattern().first_match(svg.substr(0, close + 1), start);
    if (!element) continue;
    if (std::optional<NestedShape> shape = read_element(element->groups[1].value_or(std::string_view{})))
      shapes.push_back(std::move(*shape));
  }
  return shapes;
}

std::vector<std::string> enclosing_cutout_ids(std::span<const NestedShape> shapes) {
  std::vector<std::string> ids;
  const detail::ShapeIndex index(shapes);
  for (const NestedShape& p : shapes) {
    if (!p.treated_slug) continue;
    const std::vector<std::size_t> candidates = index.x_candidates(p.min_x, p.max_x);
    if (std::any_of(candidates.begin(), candidates.end(), [&](std::size_t q) { return encloses(p, shapes[q]); }))
      ids.push_back(p.id);
  }
  return ids;
}

bool inside_even_odd(std::span<const geometry::Point> polygon, geometry::Point point) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n == 0 ? 0 : n - 1; i < n; j = i++) {
    const geometry::Point& a = polygon[i];
    const geometry::Point& b = polygon[j];
    if ((a.y > point.y) != (b.y > point.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
      inside = !inside;
  }
  return inside;
}

}  // namespace kolvo::server
