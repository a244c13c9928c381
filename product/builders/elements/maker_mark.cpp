/*
 * Lays out a part's maker marks and adds them to its geometry. add_maker_marks passes one
 * PartGeometry from entry to entry, so each mark is added to the result of the ones before it. For
 * an entry that applies, maker_mark_layout decides whether anything is shown, then picks one of
 * three helpers that differ in where the box comes from: a frustum wall, the entry's own numbers,
 * or a value the scope works out. An empty optional skips that entry alone, while an error ends
 * the whole run and no part is returned.
 */
#include "product/builders/elements/maker_mark.h"

#include <cmath>
#include <string>
#include <vector>

#include "mark_base/art_transform.h"
#include "mark_base/maker_identity.h"
#include "mark/maker_mode.h"
#include "mark/mark_readers.h"
#include "mark/part_art.h"
#include "mark/shapes.h"
#include "product/builders/elements/back_face.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_layout.h"
#include "product/builders/elements/prism_face.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using definition::SpecTable;
using part::PartGeometry;

namespace {

// add_maker_marks passes over marks of other kinds. Of these two, only "brand_strip" is told apart
// later; the other name falls through to the square layout.
bool is_maker_mark_kind(std::string_view kind) { return kind == "maker_mark" || kind == "brand_strip"; }

// A flag that must evaluate to true or false; false when absent.
Result<bool> entry_flag(definition::EvalScope& scope, const SpecTable& entry, std::string_view key) {
  const definition::TomlValue* value = entry.arg(key);
  if (value == nullptr) return false;
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
  return mark::expect_bool(std::move(evaluated));
}

// Across the wall's field, reading along its length.
Result<MakerMarkLayout> frustum_mark(definition::EvalScope& scope, std::string_view part_name,
                                     const mark_base::MakerIdentity& identity, const mark_base::Settings& settings) {
  KOLVO_TRY(PrismFace face, frustum_face(scope, part_name));
  KOLVO_TRY(PrismField field, frustum_face_field(face));
  // The mark is laid out lying down, so its depth comes from the field's x extent and its length
  // from the y extent. A field 40 wide and 100 high gives a depth of 20 (0.6 · 40 = 24, capped)
  // and a length of 90.
  const double depth = std::fmin(0.6 * (field.x1 - field.x0), 20.0);
  const double length = 0.9 * (field.y1 - field.y0);
  // With its top edge at depth / 2 the box is centred on the origin, which is the point the turn
  // below rotates about; another placement would throw the mark off the field's centre.
  KOLVO_TRY(MakerMarkLayout laid, layout_maker_mark_beside(identity, settings, MarkBox{0, depth / 2, length, depth}));
  // A quarter turn counter-clockwise about the origin, then to the field's centre.
  const mark_base::Affine turn{0, -1, 1, 0, (field.x0 + field.x1) / 2, (field.y0 + field.y1) / 2};
  // Only the art is replaced: a turn and a shift keep lengths, so the module size worked out by
  // the layout still holds.
  KOLVO_TRY(laid.art, mark_base::transform_path_set(laid.art, turn));
  return laid;
}

Result<MakerMarkLayout> strip_mark(definition::EvalScope& scope, const SpecTable& entry, const mark_base::MakerIdentity& identity,
                                   const mark_base::Settings& settings) {
  KOLVO_TRY(auto at, brand_strip_pair(entry, scope, "at"));
  KOLVO_TRY(auto size, brand_strip_pair(entry, scope, "size"));
  KOLVO_TRY(bool beside, entry_flag(scope, entry, "beside"));
  // `at` is the middle of the strip's top edge, not a corner: at = [0, 12] with size = [40, 10]
  // covers x from -20 to 20 and y from 12 down to 2.
  const MarkBox box{at.first, at.second, size.first, size.second};
  return beside ? layout_maker_mark_beside(identity, settings, box) : layout_maker_mark(identity, settings, box);
}

// In the square the scope works out for the entry, centred on the origin.
Result<MakerMarkLayout> square_mark(definition::EvalScope& scope, std::string_view part_name, const SpecTable& entry,
                                    const mark_base::MakerIdentity& identity, const mark_base::Settings& settings) {
  // The id comes before the kind's name, so two marks of one kind on a part can each have their
  // own value: id "m2" on part "lid" reads "lid.m2.field_half".
  const std::string name = entry.id ? *entry.id : entry.name;
  KOLVO_TRY(double half, scope.number(std::string(part_name) + "." + name + ".field_half"));
  KOLVO_TRY(MakerMarkLayout laid, layout_maker_mark(identity, settings, MarkBox{0, half, 2 * half, 2 * half}));
  const auto bounds = mark::paths_bounds(laid.art);
  // Art without bounds has no middle to centre, so it goes back as laid out and is still no error.
  if (!bounds) return laid;
  // The layout hangs from the top of its box, so art lower than the square would sit high. Art
  // spanning y 2 to 10 moves down by 6, to -4 to 4; x is left as it is.
  KOLVO_TRY(laid.art, mark_base::transform_path_set(laid.art, mark_base::Affine{1, 0, 0, 1, 0, -(bounds->min_y + bounds->max_y) / 2}));
  return laid;
}

}  // namespace

Result<std::pair<double, double>> brand_strip_pair(const SpecTable& entry, definition::EvalScope& scope, std::string_view key) {
  const definition::TomlValue* value = entry.arg(key);
  if (value == nullptr) return fail("brand_strip has no " + std::string(key));
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
  if (!evaluated.is_list()) return fail("expected a list of numbers, got " + evaluated.to_text());
  // Conversion comes before the count, so a list that fails both ways reports the conversion
  // error.
  KOLVO_TRY(std::vector<double> numbers, definition::values_to_numbers(evaluated.as_list()));
  if (numbers.size() != 2) return fail("brand_strip " + std::string(key) + " is two numbers");
  return std::pair{numbers[0], numbers[1]};
}

Result<std::optional<MakerMarkLayout>> maker_mark_layout(definition::EvalScope& scope, std::string_view part_name,
                                                         const SpecTable& entry, const mark_base::Settings& settings) {
  if (settings.text("MAKER_MARK", "yes") != "yes") return std::optional<MakerMarkLayout>{};
  // `unless_logo` acts by its presence: the part shows the logo through
  // another mark unless the mark has a QR code or there is no art.
  if (entry.arg("unless_logo") != nullptr && !mark::maker_qr_mode(settings).with_qr) {
    KOLVO_TRY(std::optional<MarkArtRef> art, maker_mark_art(settings));
    if (art) return std::optional<MakerMarkLayout>{};
  }
  const mark_base::MakerIdentity identity = mark_base::maker_identity(settings);
  // `on_frustum` is tested first and by presence alone: a brand_strip that has it is laid out on
  // the wall, and its `at`, `size` and `beside` are not read.
  Result<MakerMarkLayout> laid = entry.arg("on_frustum") != nullptr ? frustum_mark(scope, part_name, identity, settings)
                                : entry.name == "brand_strip"       ? strip_mark(scope, entry, identity, settings)
                                                                    : square_mark(scope, part_name, entry, identity, settings);
  if (!laid) return fail(std::move(laid).error());
  return std::optional<MakerMarkLayout>{std::move(*laid)};
}

Result<PartGeometry> add_maker_marks(PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                     const mark_base::Settings& settings) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr) return part;
  // Copied first: the definition is only read, whatever the layouts evaluate.
  std::vector<SpecTable> entries;
  for (const SpecTable& entry : def->marks) {
    if (is_maker_mark_kind(entry.name)) entries.push_back(entry);
  }
  for (const SpecTable& entry : entries) {
    // The condition comes before the layout, so an entry that does not apply cannot fail the part
    // through its other arguments.
    KOLVO_TRY(bool holds, definition::eval_condition(scope, entry.when));
    if (!holds) continue;
    KOLVO_TRY(std::optional<MakerMarkLayout> laid, maker_mark_layout(scope, part_name, entry, settings));
    // This skips entries that show nothing by choice. A layout whose art is empty is a value and
    // goes on to the calls below.
    if (!laid) continue;
    const mark_base::ArtRecord* art = &laid->art;
    KOLVO_TRY(bool back, entry_flag(scope, entry, "back"));
    if (!back) {
      KOLVO_TRY(part, mark::add_part_art(*art, std::move(part), "maker", "qr"));
      continue;
    }
    // The art is added to the geometry that draw_on_back hands to the callback, not to `part`
    // itself, which has been moved away by then and is assigned again from the result.
    KOLVO_TRY(part, draw_on_back(std::move(part), [&](PartGeometry blank) {
                return mark::add_part_art(*art, std::move(blank), "maker", "qr");
              }));
  }
  return part;
}

}  // namespace kolvo::product
