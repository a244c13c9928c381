/*
 * Places a part's text marks by reading its definition, working out where each copy goes and
 * engraving the strokes. add_text_marks first collects the marks that apply, then hands each to
 * one of three placers: corners, sides or a single point. A placer turns scope numbers into a
 * centre, an up direction and the room available, and place_text_mark does the drawing for all
 * three. The part is moved through every step and handed back, so a failure anywhere returns the
 * error alone, not a half-marked part. Copies of one mark share a single TextWork.
 */
#include "product/builders/elements/text_marks.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "base/quoted_text.h"
#include "mark_base/art_transform.h"
#include "mark/engraving_font.h"
#include "mark/mark_readers.h"
#include "mark/part_art.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using part::PartGeometry;

constexpr double kPi = std::numbers::pi;

double radians(double degrees) { return degrees * kPi / 180.0; }

// The direction at `degrees`, reflected across the x axis when mirrored.
Point direction(double degrees, bool mirrored) {
  // Mirroring negates y only: -90 degrees gives (0, -1), or (0, 1) when mirrored, while x keeps
  // its sign.
  const double a = radians(degrees);
  return {std::cos(a), mirrored ? -std::sin(a) : std::sin(a)};
}

// Evaluates the value first, so the pair may come from an expression. Any count but two fails with
// the caller's message, which lets callers read elements 0 and 1 unchecked.
Result<std::vector<double>> number_pair(definition::EvalScope& scope, const definition::TomlValue& value, const char* wrong_count) {
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, value));
  KOLVO_TRY(std::vector<double> numbers, mark::number_list(std::move(evaluated)));
  if (numbers.size() != 2) return fail(wrong_count);
  return numbers;
}

// Puts one copy in each corner, its up direction pointing back to the centre. The size and
// distance are the same for all corners, so they are worked out once before the loop.
Result<PartGeometry> place_at_corners(PartGeometry part, definition::EvalScope& scope, const definition::SpecTable& entry,
                                      const std::string& text, bool mirrored) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  KOLVO_TRY(double h, definition::spec_table_require_number(scope, entry, "height"));
  KOLVO_TRY(double web, scope.number("web"));
  KOLVO_TRY(double apothem, scope.number("walls.apothem"));
  KOLVO_TRY(double t, scope.number("t"));
  const double n = ring.sides;
  // A third of the ring's side length: with 6 sides and an apothem of 100 the side is 115.5 and
  // the text may run 38.5.
  const double length = 2.0 * ring.apothem * std::tan(kPi / n) / 3.0;
  // Solves for the centre distance at which the box's two outer corners lie exactly web inside the
  // wall's inner face, which is at apothem - t. With 6 sides, apothem 100, t 6, web 4 and h 10:
  // (90 - 19.25 · 0.5) / 0.866 = 92.8 to the outer edge, less 5 gives 87.8 to the centre.
  const double reach =
      ((apothem - t - web) - (length / 2.0) * std::sin(kPi / n)) / std::cos(kPi / n) - h / 2.0;
  KOLVO_TRY(const mark_base::LineFont* font, text_mark_font(entry, scope));
  const definition::LineText run(text, 1.0, *font);
  mark_base::TextWork work;  // every copy of the text counted, as one text
  for (std::uint32_t i = 0; i < ring.sides; ++i) {
    // Corners sit half a step before their sides: with 6 sides the first two are at -120 and -60
    // degrees.
    const Point d = direction(360.0 * i / n - 180.0 / n - 90.0, mirrored);
    KOLVO_TRY(part, place_text_mark(std::move(part), run,
                                    TextPlacement{{reach * d.x, reach * d.y}, {-d.x, -d.y}, h, length}, work));
  }
  return part;
}

// The corner radius of the part's first opening, by its `id` when that is a
// text, else as "opening".
Result<double> opening_corner_radius(definition::EvalScope& scope, std::string_view part_name) {
  // Stays in use when the part has no definition, no openings, or a first opening whose id is not
  // a text.
  std::string id = "opening";
  if (const definition::PartDef* def = definition::part_def(scope.definition(), part_name); def != nullptr && !def->openings.empty()) {
    for (const definition::TomlEntry& entry : def->openings.front()) {
      if (entry.key == "id" && entry.value.is_string()) id = entry.value.as_string();
    }
  }
  return scope.number(std::string(part_name) + "." + id + ".corner_radius");
}

// Puts one copy midway across the band on each side, its up direction pointing to the centre. The
// band is given as distances from the centre, inner first.
Result<PartGeometry> place_on_sides(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                    const definition::SpecTable& entry, const std::string& text, bool mirrored) {
  KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
  const definition::TomlValue* band_value = entry.arg("band");
  if (band_value == nullptr) return fail("text has no band");
  KOLVO_TRY(std::vector<double> band, number_pair(scope, *band_value, "text band takes two distances"));
  KOLVO_TRY(double height, definition::spec_table_require_number(scope, entry, "height"));
  KOLVO_TRY(double sides, scope.number("walls.sides"));
  KOLVO_TRY(double interior, scope.number("walls.interior_angle"));
  KOLVO_TRY(double web, scope.number("web"));
  KOLVO_TRY(double corner_radius, opening_corner_radius(scope, part_name));
  const double inner = band[0];
  const double outer = band[1];
  // The straight run of a side at the inner distance: the full side less, at each end, the stretch
  // a rounded corner takes up and one web. The interior angle is in radians. For inner 50, 6
  // sides, radius 5, 120 degrees and web 3: 57.7 - 5.8 - 6 = 46.0. Large radii or webs can bring
  // it to zero or below, which place_text_mark refuses for text that has width.
  const double length = 2.0 * inner * std::tan(kPi / sides) - 2.0 * corner_radius / std::tan(interior / 2.0) - 2.0 * web;
  // The text fills at most 0.6 of the band's depth: a band from 40 to 50 caps the height at 6.
  const double h = min_ignoring_nan(height, 0.6 * (outer - inner));
  const double middle = midpoint(inner, outer);
  KOLVO_TRY(const mark_base::LineFont* font, text_mark_font(entry, scope));
  const definition::LineText run(text, 1.0, *font);
  mark_base::TextWork work;  // every copy of the text counted, as one text
  const double n = ring.sides;
  for (std::uint32_t i = 0; i < ring.sides; ++i) {
    const Point d = direction(360.0 * i / n - 90.0, mirrored);
    KOLVO_TRY(part, place_text_mark(std::move(part), run,
                                    TextPlacement{{middle * d.x, middle * d.y}, {-d.x, -d.y}, h, length}, work));
  }
  return part;
}

// Takes its centre, height and length straight from the entry, with up fixed at +y. Mirroring does
// not reach this placer.
Result<PartGeometry> place_at_point(PartGeometry part, definition::EvalScope& scope, const definition::SpecTable& entry,
                                    const std::string& text) {
  const definition::TomlValue* at_value = entry.arg("at");
  if (at_value == nullptr) return fail("text has no at");
  KOLVO_TRY(std::vector<double> at, number_pair(scope, *at_value, "text at takes two numbers"));
  KOLVO_TRY(double h, definition::spec_table_require_number(scope, entry, "height"));
  KOLVO_TRY(double length, definition::spec_table_require_number(scope, entry, "length"));
  KOLVO_TRY(const mark_base::LineFont* font, text_mark_font(entry, scope));
  const definition::LineText run(text, 1.0, *font);
  mark_base::TextWork work;
  return place_text_mark(std::move(part), run, TextPlacement{{at[0], at[1]}, {0.0, 1.0}, h, length}, work);
}

}  // namespace

// The font name is evaluated like any other value, so it may be an expression. Callers dereference
// the pointer as soon as the call succeeds, so success must carry a non-null one.
Result<const mark_base::LineFont*> text_mark_font(const definition::SpecTable& entry, definition::EvalScope& scope) {
  const definition::TomlValue* font = entry.arg("font");
  if (font == nullptr) return mark::lookup_engraving_font("");
  KOLVO_TRY(definition::ExprValue name, definition::eval_toml_value(scope, *font));
  if (!name.is_text()) return fail("text font is " + name.to_text() + ", not a name");
  return mark::lookup_engraving_font(name.as_text());
}

Result<PartGeometry> place_text_mark(PartGeometry part, const definition::LineText& run, const TextPlacement& placement,
                                     mark_base::TextWork& work) {
  // Measured at size 1, so the same run can be fitted to any room by scaling alone.
  const double w = run.advance_width(1.0);
  if (w > 0.0 && placement.length <= 0.0) {
    return fail("the text " + quoted_text(run.text()) + " has no room: it may run " +
                format_fixed(placement.length, 1) + " mm");
  }
  // Laid out at size 1 about the origin, so the later scaling and turning keep the text centred on
  // the placement point.
  KOLVO_TRY(std::vector<mark_base::GlyphGroup> glyphs, mark_base::stroke_text_within(run.font(), run.text(), -w / 2.0, 0.5, 1.0, work));
  const mark_base::ArtRecord strokes = mark_base::flatten_glyph_paths(std::move(glyphs));
  double scale = placement.height;
  // The largest size that fits the length: a run 4 wide at size 1 with 20 of room gives 5, which
  // wins over a height of 6. A run of no width with no length gives 0/0, a NaN, and the height
  // then stands.
  const double fit = placement.length / w;
  if (!std::isnan(fit)) scale = std::min(scale, fit);
  const Point u = placement.up;
  // Even scaling, a turn and a shift. With up at (0, 1) the turn vanishes and only the scale is
  // left on the diagonal. The up vector must have length 1, as any other length would also change
  // the text size.
  const mark_base::Affine move{scale * u.y, scale * u.x, -scale * u.x, scale * u.y, placement.at.x, placement.at.y};
  KOLVO_TRY(mark_base::ArtRecord placed, mark_base::transform_path_set(strokes, move));
  return mark::add_part_art(std::move(placed), std::move(part), "caution", "");
}

Result<PartGeometry> add_text_marks(PartGeometry part, definition::EvalScope& scope, std::string_view part_name, bool mirrored) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr) return part;
  // Pointers into the definition's own marks, so the definition must stay unchanged until the
  // second loop is done.
  std::vector<const definition::SpecTable*> entries;
  for (const definition::SpecTable& mark : def->marks) {
    if (mark.name != "text") continue;
    KOLVO_TRY(bool holds, definition::eval_condition(scope, mark.when));
    if (holds) entries.push_back(&mark);
  }
  for (const definition::SpecTable* entry : entries) {
    const definition::TomlValue* text_value = entry->arg("text");
    if (text_value == nullptr) return fail("text has no text");
    KOLVO_TRY(definition::ExprValue text, definition::eval_toml_value(scope, *text_value));
    if (!text.is_text()) return fail("text is " + text.to_text() + ", not words");
    // Only the presence of the key picks the placer, not its value, and at_corners wins when
    // per_side is there too.
    if (entry->arg("at_corners") != nullptr) {
      KOLVO_TRY(part, place_at_corners(std::move(part), scope, *entry, text.as_text(), mirrored));
    } else if (entry->arg("per_side") != nullptr) {
      KOLVO_TRY(part, place_on_sides(std::move(part), scope, part_name, *entry, text.as_text(), mirrored));
    } else {
      KOLVO_TRY(part, place_at_point(std::move(part), scope, *entry, text.as_text()));
    }
  }
  return part;
}

}  // namespace kolvo::product
