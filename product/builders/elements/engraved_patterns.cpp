/*
 * Fills a rectangular field on a part's face with tiling cells, working through the part's pattern
 * marks one after another. Each mark is evaluated into a fill: field, tiling, cell size, boxes to
 * avoid and art to avoid. Boxes are given to the cell generator, while art is tested against each
 * generated cell. The cells that remain and the field's free area then go together to the step
 * that engraves them in the chosen look. The part is passed from mark to mark, so a later one
 * measures its blocks on what earlier ones left.
 */
#include "product/builders/elements/engraved_patterns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using definition::SpecTable;
using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;
using part::PartGeometry;

namespace {

constexpr char kEntry[] = "engraved_pattern";

bool named(const std::vector<std::string>& names, const std::string& group) {
  return std::find(names.begin(), names.end(), group) != names.end();
}

void grow_box(std::optional<Rect>& box, const Rect& more) {
  if (!box) {
    box = more;
    return;
  }
  // The box can only grow, so the order in which items are added does not matter.
  box = Rect{std::fmin(box->min_x, more.min_x), std::fmin(box->min_y, more.min_y), std::fmax(box->max_x, more.max_x),
             std::fmax(box->max_y, more.max_y)};
}

bool boxes_touch(const Rect& a, const Rect& b) {
  // Boxes that merely share an edge count as touching. This is a cheap first test, so it may say
  // yes too often but must not miss a real overlap.
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// The art shapes as one region grown by the clearance; empty without art.
Result<PolygonSet> art_keep_out(const std::vector<Polygon>& art, double clear) {
  if (art.empty()) return PolygonSet{};
  PolygonSet merged(art);
  // Overlapping shapes are joined before growing, so the offset works on one region; a single
  // shape needs no union.
  if (art.size() > 1) {
    auto joined = geometry::polygon_union(art, {});
    if (!joined) return fail(joined.error().text());
    merged = std::move(joined).value();
  }
  auto grown = geometry::offset_polygon_set_checked(merged, clear, geometry::OffsetOptions{});
  if (!grown) return fail(grown.error().text());
  return std::move(grown).value();
}

// Whether the cell overlaps the keep-out by 1e-9 mm² or more.
Result<bool> overlaps_art(const Polygon& cell, const PolygonSet& keep_out) {
  // Most of the cost lies in the intersection, so cells whose box is away from the art skip it.
  if (keep_out.empty() || !boxes_touch(cell.bounds(), keep_out.bounds())) return false;
  auto common = geometry::polygon_intersection(PolygonSet({cell}), keep_out);
  if (!common) return fail(common.error().text());
  double area = 0.0;
  // Areas are summed with their signs, so a hole in the overlap counts against the ring around it.
  for (const Polygon& piece : common->polygons()) area += piece.signed_area();
  return std::fabs(area) >= 1e-9;
}

// The field: exactly four numbers.
Result<Rect> read_field(definition::EvalScope& scope, const SpecTable& entry) {
  const definition::TomlValue* value = entry.arg("field");
  if (value == nullptr) return fail("engraved_pattern has no field");
  KOLVO_TRY(definition::ExprValue field, definition::eval_toml_value(scope, *value));
  if (!field.is_list()) return fail("expected a list of numbers, got " + field.to_text());
  KOLVO_TRY(std::vector<double> numbers, definition::values_to_numbers(field.as_list()));
  if (numbers.size() != 4) return fail("a field is x0, y0, x1, y1");
  // The numbers are taken as written here; their order is checked later, when the caller passes
  // them through Rect::create.
  return Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// The holes' boxes, then the named blocks: a name list equal to `keep_group`
// gives one box round all of its names, any other one box per name.
std::vector<Rect> keep_out_boxes(const PartGeometry& part, const SpecTable& entry) {
  std::vector<Rect> boxes;
  for (const Polygon& hole : part.holes) boxes.push_back(hole.bounds());
  // Read before the loop because both keys are compared with it. On the second pass the names
  // equal the group by definition, so they share one box, which also closes the gaps between those
  // blocks. A missing group leaves an empty list, which matches no item and adds no box.
  const std::vector<std::string> group = spec_name_list(entry, "keep_group");
  for (const char* key : {"keep_blocks", "keep_group"}) {
    const std::vector<std::string> names = spec_name_list(entry, key);
    if (names == group) {
      if (auto box = named_bounds(part, names)) boxes.push_back(*box);
      continue;
    }
    for (const std::string& name : names) {
      // One box per name leaves the space between two blocks open to cells. A name with nothing
      // engraved adds none.
      if (auto box = named_bounds(part, {name})) boxes.push_back(*box);
    }
  }
  return boxes;
}

Result<PartGeometry> apply_entry(PartGeometry part, definition::EvalScope& scope, const SpecTable& entry) {
  KOLVO_TRY(bool applies, definition::eval_condition(scope, entry.when));
  // A condition that fails returns the part before any other key is read, so errors in an inactive
  // mark's keys do not surface.
  if (!applies) return part;
  KOLVO_TRY(Rect field, read_field(scope, entry));
  KOLVO_TRY(std::string pattern, pattern_text_key(entry, scope, "pattern"));
  KOLVO_TRY(std::string look, pattern_text_key(entry, scope, "look"));
  PatternFill fill;
  fill.tiling = tile_pattern_from_name(pattern);
  fill.keep_outs = keep_out_boxes(part, entry);
  const std::vector<std::string> art = spec_name_list(entry, "art");
  for (std::size_t i = 0; i < part.fill_areas.size(); ++i) {
    // Groups and areas are parallel lists, so one index serves both. Only filled areas can be art;
    // scored paths are not looked at.
    if (named(art, part.fill_groups[i])) fill.art.push_back(part.fill_areas[i]);
  }
  auto checked = Rect::create(field.min_x, field.min_y, field.max_x, field.max_y);
  if (!checked) return fail(checked.error().message);
  fill.field = *checked;
  KOLVO_TRY(fill.cell, definition::spec_table_require_number(scope, entry, "cell"));
  KOLVO_TRY(fill.clear, definition::spec_table_require_number(scope, entry, "clear"));
  return fill_pattern_field(std::move(part), fill, pattern_look_from_text(look));
}

}  // namespace

PatternMode pattern_look_from_text(std::string_view text) {
  if (text == "filled") return PatternMode::Filled;
  if (text == "inverted") return PatternMode::Inverted;
  return PatternMode::Outline;
}

Result<std::string> pattern_text_key(const SpecTable& entry, definition::EvalScope& scope, std::string_view key) {
  const definition::TomlValue* value = entry.arg(key);
  if (value == nullptr) return fail(std::string(kEntry) + " has no " + std::string(key));
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
  if (!evaluated.is_text()) return fail(std::string(key) + " is " + evaluated.to_text() + ", not text");
  return std::string(evaluated.as_text());
}

std::vector<std::string> spec_name_list(const SpecTable& entry, std::string_view key) {
  std::vector<std::string> names;
  const definition::TomlValue* value = entry.arg(key);
  if (value == nullptr || !value->is_array()) return names;
  for (const definition::TomlValue& element : value->as_array()) {
    if (element.is_string()) names.push_back(element.as_string());
  }
  return names;
}

std::optional<Rect> named_bounds(const PartGeometry& part, const std::vector<std::string>& names) {
  std::optional<Rect> box;
  for (std::size_t i = 0; i < part.score_paths.size(); ++i) {
    if (!named(names, part.score_groups[i])) continue;
    // Each vertex enters as a box of no size, so paths are measured by their vertices and filled
    // areas by their bounds.
    for (const geometry::Point& p : part.score_paths[i].vertices) grow_box(box, Rect{p.x, p.y, p.x, p.y});
  }
  for (std::size_t i = 0; i < part.fill_areas.size(); ++i) {
    if (named(names, part.fill_groups[i])) grow_box(box, part.fill_areas[i].bounds());
  }
  return box;
}

Result<PartGeometry> fill_pattern_field(PartGeometry part, const PatternFill& fill, PatternMode look) {
  const Rect& f = fill.field;
  // Written as negated comparisons so that a NaN span also leaves the part as it is.
  if (!(f.max_x - f.min_x > 0) || !(f.max_y - f.min_y > 0)) return part;
  KOLVO_TRY(PolygonSet art, art_keep_out(fill.art, fill.clear));
  KOLVO_TRY(std::vector<Polygon> cells, pattern_cells(f, fill.tiling, fill.cell, fill.keep_outs));
  std::vector<Polygon> kept;
  for (Polygon& cell : cells) {
    KOLVO_TRY(bool covered, overlaps_art(cell, art));
    // A cell that overlaps the grown art is dropped whole, not trimmed, so the pattern ends in
    // complete cells.
    if (!covered) kept.push_back(std::move(cell));
  }
  // From here on the free area is built: the field less the grown art, then less the boxes with
  // their clearance. A field from (0, 0) to (100, 50) without art or boxes stays a plain 100 by 50
  // rectangle.
  auto frame = Polygon::rect(f.min_x, f.min_y, f.max_x - f.min_x, f.max_y - f.min_y);
  if (!frame) return fail(frame.error().text());
  PolygonSet free({*frame});
  // The art was already grown by the clearance, so it is subtracted as it stands.
  if (!art.empty()) {
    auto less_art = geometry::polygon_difference(free, art.polygons());
    if (!less_art) return fail(less_art.error().text());
    free = std::move(less_art).value();
  }
  KOLVO_TRY(free, face_minus_keepouts(free, fill.keep_outs, fill.clear));
  return apply_pattern_polygons(std::move(part), std::move(kept), free, look);
}

Result<PartGeometry> add_engraved_patterns(PartGeometry part, definition::EvalScope& scope, std::string_view part_name) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr) return part;
  std::vector<SpecTable> entries;
  for (const SpecTable& mark : def->marks) {
    // Other kinds of mark are passed over; those kept hold the order in which the definition lists
    // them.
    if (mark.name == kEntry) entries.push_back(mark);
  }
  for (const SpecTable& entry : entries) {
    KOLVO_TRY(part, apply_entry(std::move(part), scope, entry));
  }
  return part;
}

}  // namespace kolvo::product
