// What the shape reader knows of an element besides its geometry: its matrix
// (its transform list composed onto its parent's), the analysis of that
// matrix that decides how curves are approximated, its merged presentation
// properties, its label and the chain of groups around it.

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/unicode.h"
#include "formats/svg_numbers.h"
#include "formats/svg_reader_internal.h"

namespace kolvo::formats {
namespace {

constexpr double kDegree = 0.017453292519943295;
// About half the largest double: two values no larger than this can be added without overflow.
constexpr double kHalfMax = 8.988465674311579e307;

bool is_transform_space(char c) { return (c >= '\t' && c <= '\r') || c == ' '; }

// Index of the character after the one at `at`, found by passing over continuation bytes
// (10xxxxxx). It moves on by at least one byte, even in malformed text, so loops built on it end.
std::size_t utf8_step(std::string_view text, std::size_t at) {
  std::size_t next = at + 1;
  while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
  return next;
}

// Numbers beyond those a function uses are ignored. An empty list, or a matrix with fewer than six
// numbers, gives the default matrix and so leaves the composed transform as it was.
SvgMatrix function_matrix(std::string_view name, const std::vector<double>& q) {
  const std::size_t n = q.size();
  if (n == 0) return {};
  if (name == "matrix") return n >= 6 ? SvgMatrix{q[0], q[1], q[2], q[3], q[4], q[5]} : SvgMatrix{};
  if (name == "translate") return {1, 0, 0, 1, q[0], n >= 2 ? q[1] : 0.0};
  if (name == "scale") return {q[0], 0, 0, n >= 2 ? q[1] : q[0], 0, 0};
  if (name == "rotate") {
    const double theta = q[0] * kDegree;
    const double cs = std::cos(theta);
    const double sn = std::sin(theta);
    double ex = 0.0;
    double ey = 0.0;
    // Offset that keeps the centre (q[1], q[2]) in place. For rotate(90 10 0), cs is 0 and sn is
    // 1, so ex = 10 and ey = -10, and the point (10, 0) maps to itself. With only two numbers the
    // rotation is about the origin.
    if (n >= 3) {
      ex = q[1] - cs * q[1] + sn * q[2];
      ey = q[2] - sn * q[1] - cs * q[2];
    }
    return {cs, sn, -sn, cs, ex, ey};
  }
  if (name == "skewX") return {1, 0, std::tan(q[0] * kDegree), 1, 0, 0};
  // Reached for whatever name is left, so callers must pass only names from the list in
  // parse_transform_list.
  return {1, std::tan(q[0] * kDegree), 0, 1, 0, 0};  // skewY
}

// Sets `next` to the following character whatever the answer, so a caller can step on without
// measuring the character again.
bool is_white_space_char(std::string_view text, std::size_t at, std::size_t& next) {
  next = utf8_step(text, at);
  const std::u32string c = unicode::decode_utf8(text.substr(at, next - at));
  return c.size() == 1 && unicode::is_white_space(c[0]);
}

// The value without a final "!important" (white space allowed around it, any
// letter case), the final line break kept.
std::string_view without_important(std::string_view value, std::string& storage) {
  // The result views either `value` or `storage`, so both must outlive it. For "red ! important"
  // the storage receives "red " and the caller trims the space.
  const LineBreakSplit split = split_final_line_break(value);
  const std::string_view body = split.body;
  for (std::size_t bang = body.find('!'); bang != std::string_view::npos; bang = body.find('!', bang + 1)) {
    std::size_t i = bang + 1;
    std::size_t next = 0;
    while (i < body.size() && is_white_space_char(body, i, next)) i = next;
    // 9 is the length of "important". A '!' that does not fit moves the search to the next one, so
    // "a!b !important" still loses its ending.
    if (body.size() - i < 9) continue;
    if (!equals_ignoring_ascii_case(body.substr(i, 9), "important")) continue;
    i += 9;
    while (i < body.size() && is_white_space_char(body, i, next)) i = next;
    if (i != body.size()) continue;
    storage = std::string(body.substr(0, bang));
    storage += split.line_break;
    return storage;
  }
  return value;
}

void collect_style(SvgProperties& properties, std::string_view style) {
  std::string text(style);
  for (std::size_t open = text.find("/*"); open != std::string::npos; open = text.find("/*", open)) {
    const std::size_t close = text.find("*/", open + 2);
    if (close == std::string::npos) break;
    text.erase(open, close + 2 - open);
  }
  std::size_t start = 0;
  // A final ';' leaves start equal to the size, which gives one more empty declaration; it has no
  // colon and is passed over. The pass after that sees start beyond the size and ends.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view declaration = std::string_view(text).substr(start, end - start);
    start = end + 1;
    // Only the first colon divides name from value, so later colons stay in the value.
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = unicode::to_lower(trim_controls(declaration.substr(0, colon)));
    // Declared outside the call because `value` may point into it until the copy into the map.
    std::string storage;
    const std::string_view value = trim_controls(without_important(declaration.substr(colon + 1), storage));
    if (name.empty() || value.empty()) continue;
    // Assignment, not insertion: a later declaration of the same name replaces an earlier one or
    // an attribute already collected.
    properties[name] = std::string(value);
  }
}

}  // namespace

SvgMatrix parse_transform_list(std::string_view text) {
  static constexpr std::string_view kNames[] = {"matrix", "translate", "scale", "rotate", "skewX", "skewY"};
  SvgMatrix t;
  std::size_t cursor = 0;
  while (cursor < text.size()) {
    bool matched = false;
    // Names match in exact letter case. A name without its brackets is given up and the scan moves
    // on by one character, so "scale translate(5)" applies only the translation.
    for (std::string_view name : kNames) {
      if (text.substr(cursor, name.size()) != name) continue;
      std::size_t i = cursor + name.size();
      while (i < text.size() && is_transform_space(text[i])) ++i;
      if (i >= text.size() || text[i] != '(') break;
      const std::size_t close = text.find(')', i + 1);
      if (close == std::string_view::npos) break;
      // Each new function goes on the inner side, as SVG asks: under "translate(10) scale(2)" x =
      // 1 is scaled to 2 first and then moved to 12.
      t = t.then_after(function_matrix(name, scan_numbers(text.substr(i + 1, close - i - 1))));
      cursor = close + 1;
      matched = true;
      break;
    }
    if (!matched) cursor = utf8_step(text, cursor);
  }
  return t;
}

SvgMatrix apply_transform_list(const SvgMatrix& parent, const XmlElement& element) {
  const std::string_view transform = element.attribute("transform");
  if (transform.empty()) return parent;
  return parent.then_after(parse_transform_list(transform));
}

CurveMapping CurveMapping::create(const SvgMatrix& m, double tolerance) {
  // h is the square of the largest stretch the linear part gives to any direction. For scale(2,
  // 1), s = 5, det = 2, g = 3 and h = 4, a stretch of 2.
  const double s = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  const double det = std::abs(m.a * m.d - m.b * m.c);
  // Under a uniform scale the two terms are equal and rounding can leave their difference just
  // below zero; the max keeps the root from becoming NaN.
  const double g = std::sqrt(std::max(0.0, s * s - 4.0 * det * det));
  const double h = (std::abs(s) > kHalfMax || std::abs(g) > kHalfMax) ? s / 2 + g / 2 : (s + g) / 2;
  const double l1 = std::sqrt(m.a * m.a + m.b * m.b);
  const double l2 = std::sqrt(m.c * m.c + m.d * m.d);
  CurveMapping mapping;
  mapping.matrix = m;
  mapping.tolerance = tolerance;
  // True when both axes are scaled alike and stay perpendicular, within 1e-6, mirrored or not. The
  // lower bound is tested first, so a collapsed matrix never reaches the division by the longer
  // axis.
  mapping.is_similarity = std::min(l1, l2) >= 1e-10 && std::abs(l1 - l2) / std::max(l1, l2) <= 1e-6 &&
                          std::abs(m.a * m.c + m.b * m.d) < 1e-6 * l1 * l2;
  // A sampling error in user units grows by at most sqrt(h), so it takes up no more than a quarter
  // of the tolerance in mm. With tolerance 0.01 and a stretch of 2 this is 0.00125. An all-zero
  // linear part has no stretch to divide by.
  mapping.sampling_tolerance = h > 0 ? 0.25 * tolerance / std::sqrt(h) : 0.25 * tolerance;
  // The determinant is negative, as for scale(1, -1), so the orientation of arcs is reversed.
  mapping.mirrors = m.b * m.c > m.a * m.d;
  return mapping;
}

void collect_properties(SvgProperties& properties, const XmlElement& element) {
  for (const XmlAttribute& attribute : element.attributes) {
    if (attribute.name == "xmlns" || attribute.name.starts_with("xmlns:") || attribute.name == "transform") continue;
    // The outline's own data is read into the path already; copied into
    // every sub-path's properties it would cost its bytes once per sub-path.
    if (attribute.name == "d" || attribute.name == "points") continue;
    properties[attribute.name] = attribute.value;
  }
  // A second pass, so that style wins over plain attributes wherever they stand in the tag:
  // fill="red" with style="fill:blue" ends as blue. Only the first style attribute is unpacked.
  for (const XmlAttribute& attribute : element.attributes) {
    if (attribute.name != "style") continue;
    if (!is_blank(attribute.value)) collect_style(properties, attribute.value);
    break;
  }
}

// Goes from the outermost group to the element, each overwriting what came before, so the nearest
// value wins. Even a group's id or style text stays in the map when nothing nearer replaces it.
SvgProperties element_properties(const XmlDocument& document, std::size_t element) {
  SvgProperties properties;
  for (std::size_t group : ancestor_groups(document, element)) collect_properties(properties, document.element(group));
  collect_properties(properties, document.element(element));
  return properties;
}

std::optional<std::string> svg_element_label(const XmlDocument& document, std::size_t element) {
  const XmlElement& e = document.element(element);
  for (std::string_view key : {"id", "name"}) {
    const std::string_view value = e.attribute(key);
    if (!is_blank(value)) return std::string(trim_controls(value));
  }
  return std::nullopt;
}

std::optional<std::string> element_label(const XmlDocument& document, std::size_t element) {
  if (auto own = svg_element_label(document, element)) return own;
  std::string joined;
  bool any = false;
  // Without a label of its own the element takes those of its groups, outermost first: "layer"
  // around "part" gives "layer/part". Unlabelled groups leave no empty piece between slashes.
  for (std::size_t group : ancestor_groups(document, element)) {
    const auto label = group_label(document.element(group));
    if (!label) continue;
    if (any) joined += '/';
    joined += *label;
    any = true;
  }
  if (!any) return std::nullopt;
  return joined;
}

std::optional<std::string> group_label(const XmlElement& group) {
  const std::string_view id = group.attribute("id");
  if (!is_blank(id)) return std::string(trim_controls(id));
  // Holds the first data- value while the loop goes on, since the label attribute tested below
  // takes precedence even when it comes later in the tag.
  std::optional<std::string> data;
  for (const XmlAttribute& attribute : group.attributes) {
    if (is_blank(attribute.value)) continue;
    if (attribute.name == "inkscape:label") return std::string(trim_controls(attribute.value));
    if (!data && attribute.name.starts_with("data-")) data = std::string(trim_controls(attribute.value));
  }
  return data;
}

// Outermost first, without the element itself. The climb ends at the nearest svg, so groups around
// a nested svg give its shapes no labels or properties, although their transforms still reach
// those shapes through the walk.
std::vector<std::size_t> ancestor_groups(const XmlDocument& document, std::size_t element) {
  std::vector<std::size_t> groups;
  std::optional<std::size_t> at = document.element(element).parent;
  while (at) {
    const XmlElement& ancestor = document.element(*at);
    if (eq_ignore_case(ancestor.local_name(), "svg")) break;
    if (eq_ignore_case(ancestor.local_name(), "g")) groups.push_back(*at);
    at = ancestor.parent;
  }
  std::reverse(groups.begin(), groups.end());
  return groups;
}

std::vector<SvgGroupRef> group_chain(SvgReadContext& context, const XmlDocument& document, std::size_t element) {
  std::vector<SvgGroupRef> chain;
  // A group gets its key when the first shape inside it arrives and keeps it for the rest of the
  // read, so shapes sharing a group carry the same key. Groups that hold no shape use up no
  // number.
  for (std::size_t group : ancestor_groups(document, element)) {
    auto found = context.group_keys.find(group);
    if (found == context.group_keys.end()) {
      std::string key(1, 'g');  // not "g" + number: gcc 12 warns falsely (-Wrestrict) on that form
      key += std::to_string(context.group_counter++);
      found = context.group_keys.emplace(group, std::move(key)).first;
    }
    chain.push_back({found->second, group_label(document.element(group))});
  }
  return chain;
}

bool eq_ignore_case(std::string_view a, std::string_view b) {
  // ASCII against ASCII without decoding: element names are compared for
  // every group a shape sits in.
  const auto ascii = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (ascii(a) && ascii(b)) return equals_ignoring_ascii_case(a, b);
  const std::u32string x = unicode::decode_utf8(a);
  const std::u32string y = unicode::decode_utf8(b);
  // Characters are compared one to one, so a letter never matches a pair of letters.
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] == y[i]) continue;
    // Both directions are tried because some letters meet in only one: under Unicode's simple
    // mappings dotless i meets i in upper case, the Kelvin sign meets k in lower case.
    if (unicode::simple_upper(x[i]) == unicode::simple_upper(y[i])) continue;
    if (unicode::simple_lower(x[i]) == unicode::simple_lower(y[i])) continue;
    return false;
  }
  return true;
}

bool is_blank(std::string_view text) {
  // Most texts show a character that is not blank within their first bytes:
  // ASCII is judged without decoding, the rest from its first other byte.
  std::size_t ascii = 0;
  for (; ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80; ++ascii) {
    const char c = text[ascii];
    if (!((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20))) return false;
  }
  for (char32_t c : unicode::decode_utf8(text.substr(ascii))) {
    // The no-break spaces U+00A0, U+2007 and U+202F are left out, so a text holding one is not
    // blank. Empty text is.
    const bool blank = (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x1680 ||
                       (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) || c == 0x2028 ||
                       c == 0x2029 || c == 0x205F || c == 0x3000;
    if (!blank) return false;
  }
  return true;
}

std::size_t inherited_bytes(const SvgProperties& properties, const std::vector<SvgGroupRef>& groups,
                            const std::optional<std::string>& label) {
  // A map node and a group entry each cost about this much beside their text.
  constexpr std::size_t kEntryBytes = 64;
  // An estimate rather than a measurement: fill=red counts 64 + 4 + 3 = 71 bytes, and group g0
  // labelled "a" counts 64 + 2 + 1 = 67.
  std::size_t bytes = label ? label->size() : 0;
  for (const auto& [name, value] : properties) bytes += kEntryBytes + name.size() + value.size();
  for (const SvgGroupRef& group : groups) bytes += kEntryBytes + group.key.size() + (group.label ? group.label->size() : 0);
  return bytes;
}

// Both limits are tested before either is reduced, so a refusal takes nothing and the unsigned
// counters cannot wrap. A request for exactly what is left succeeds.
SvgStatus SvgReadContext::charge_inherited(std::size_t entries, std::size_t bytes) {
  if (entries > inherited_left) {
    return fail(SvgError::invalid_argument("SVG shapes inherit more than 16777216 properties and groups in all"));
  }
  if (bytes > inherited_bytes_left) {
    return fail(SvgError::invalid_argument(std::string(kSvgInheritedBytesText)));
  }
  inherited_left -= entries;
  inherited_bytes_left -= bytes;
  return {};
}

SvgStatus SvgReadContext::check_ancestry(std::size_t groups) const {
  // Each group a shape sits in costs at least an entry of its chain: a shape
  // too deep for what is left is refused before its chain is built.
  if (groups > inherited_left || groups > inherited_bytes_left / 64) {
    return fail(SvgError::invalid_argument(std::string(kSvgInheritedBytesText)));
  }
  return {};
}

SvgStatus SvgReadContext::charge_vertices(std::size_t count) {
  if (count > vertices_left) return fail(SvgError::invalid_argument(std::string(kSvgVertexCapText)));
  vertices_left -= count;
  return {};
}

SvgStatus SvgReadContext::push_shape(const XmlDocument& document, std::size_t element,
                                     std::optional<geometry::Path> path, bool closed) {
  if (!path) return {};
  // Vertices are charged before any label, property or group is copied, so a shape over that cap
  // costs no copying.
  KOLVO_TRY_STATUS(charge_vertices(path->vertices.size()));
  KOLVO_TRY_STATUS(check_ancestry(ancestor_groups(document, element).size()));
  SvgShape shape;
  shape.path = std::move(*path);
  shape.label = element_label(document, element);
  shape.properties = element_properties(document, element);
  shape.groups = group_chain(*this, document, element);
  shape.closed = closed;
  // The exact cost is known only once the copies exist, so it is charged here, still before the
  // shape joins the list. A shape that fails is dropped on return.
  KOLVO_TRY_STATUS(charge_inherited(shape.properties.size() + shape.groups.size(),
                                    inherited_bytes(shape.properties, shape.groups, shape.label)));
  shapes.push_back(std::move(shape));
  return {};
}

}  // namespace kolvo::formats
