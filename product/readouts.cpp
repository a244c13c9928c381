/*
 * Turns a product's readout definitions and one set of settings into label and text rows, and
 * gives a box's inside size as plain numbers. Settings are first completed with the identity
 * defaults, then one scope is opened and handed by reference to the helper that builds each
 * readout's rows. Pegboard panels take two steps: their figures are gathered from the layout first
 * and worded afterwards without the scope. An error from any step is returned in place of the rows
 * gathered so far.
 */
#include "product/readouts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/float_text.h"
#include "product/builders/checks/text_template.h"
#include "product/builders/kinds/frustum_sign_text.h"
#include "product/builders/kinds/rack_vents.h"
#include "product/builders/kinds/skadis_maker_mark.h"
#include "product/builders/kinds/skadis_panel_layout.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using definition::EvalScope;

namespace {

std::string fixed(double value, int decimals) { return format_fixed_decimals(value, decimals); }

// Reads the wall sizes from the scope; the outside adds `t` on both sides of length and width,
// while the height is taken as it stands. An inside length of 300 with a `t` of 3 gives 306
// outside.
Result<std::vector<ReadoutRow>> size_rows(EvalScope& scope) {
  KOLVO_TRY(double inside_length, scope.number("walls.inside_length"));
  KOLVO_TRY(double inside_width, scope.number("walls.inside_width"));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double height, scope.number("walls.height"));
  KOLVO_TRY(double depth, captured_bottom_cavity_height(scope));
  // Litres floored to the half litre: a box holds at least what it says.
  const double litres = std::floor(inside_width * inside_length * depth / 1'000'000.0 * 2.0) * 0.5;
  // An inside of 300 × 200 × 95 mm holds 5.7 L: doubled to 11.4, floored to 11 and halved, it
  // reads "5.5 L".
  std::vector<ReadoutRow> rows{
      {"Outside", format_size_triple(inside_length + 2 * t, inside_width + 2 * t, height)},
      {"Inside", format_size_triple(inside_length, inside_width, depth)},
      {"Capacity", fixed(litres, 1) + " L"},
  };
  // No value here means there is no such depth to show, so the row is left out without an error.
  KOLVO_TRY(std::optional<double> under_lid, edge_notch_depth(scope, depth));
  if (under_lid) rows.push_back({"Under the lid", fixed(*under_lid, 0) + " mm"});
  return rows;
}

// Slot centres lie 2.5 mm from a slot's sides and 7.5 mm from its ends.
std::string pegboard_borders(const PegboardFacts& facts) {
  // Needs at least one slot centre, which `pegboard_rows` checks before calling; with none the
  // extremes would stay infinite.
  constexpr double inf = std::numeric_limits<double>::infinity();
  double min_x = inf, max_x = -inf, min_y = inf, max_y = -inf;
  for (const auto& [x, y] : facts.slot_centres) {
    // A NaN coordinate is left out on its own axis only, so the slot's other coordinate still
    // counts.
    if (!std::isnan(x)) {
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
    }
    if (!std::isnan(y)) {
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  // On a panel 300 wide with centres from x = 20 to x = 280, left is 20 - 2.5 and right is 300 -
  // 280 - 2.5, both 17.5. The bottom is measured from y = 0.
  return "L " + fixed(min_x - 2.5, 1) + " · R " + fixed(facts.width - max_x - 2.5, 1) + " · B " +
         fixed(min_y - 7.5, 1) + " · T " + fixed(facts.height - max_y - 7.5, 1) + " mm";
}


// The first `name` mark entry of the part whose `when` holds; null with none.
Result<const definition::SpecTable*> first_mark(EvalScope& scope, std::string_view part, std::string_view name,
                                    bool condition_counts) {
  // An unknown part gives null, as a part without the mark does, so callers show no row instead of
  // failing. The pointer returned borrows from the definition's own list of marks.
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr) return static_cast<const definition::SpecTable*>(nullptr);
  for (const definition::SpecTable& mark : def->marks) {
    if (mark.name != name) continue;
    // Without `condition_counts` the name alone decides, and the mark's `when` is never evaluated.
    if (!condition_counts) return &mark;
    KOLVO_TRY(bool holds, definition::eval_condition(scope, mark.when));
    if (holds) return &mark;
  }
  return static_cast<const definition::SpecTable*>(nullptr);
}

Result<std::vector<ReadoutRow>> fan_rows(EvalScope& scope, std::string_view part) {
  KOLVO_TRY(const definition::SpecTable* mark, first_mark(scope, part, "rack_fans", true));
  if (mark == nullptr) return std::vector<ReadoutRow>{};
  KOLVO_TRY(RackFans fans, rack_panel_fans(scope, part, *mark));
  // A count of 0 asks for as many as fit.
  std::size_t count = fans.count;
  if (count == 0) {
    // The positions are laid out only to be counted; a count other than 0 is shown as it came.
    KOLVO_TRY(std::vector<FanPosition> positions, rack_fan_positions(fans));
    count = positions.size();
  }
  // An index past the end of the table takes its last size instead of reading beyond it.
  const double size = kFanSizes[std::min<std::size_t>(fans.size_index, kFanSizes.size() - 1)];
  return std::vector<ReadoutRow>{{"Fans", std::to_string(count) + " × " + fixed(size, 0) + " mm"}};
}

// These numbers are what `pegboard_rows` branches on: it tests 3 and 1 by value and treats any
// other non-zero kind as strips. Change both together.
std::uint32_t pegboard_edge_kind(SkadisMount mount) {
  switch (mount) {
    case SkadisMount::none: return 0;
    case SkadisMount::strapping: return 1;
    case SkadisMount::strips: return 2;
    case SkadisMount::spacers: return 3;
  }
  return 0;
}

// Collects plain figures from one panel layout, so that `pegboard_rows` can word them without a
// scope or a layout.
Result<PegboardFacts> pegboard_facts(EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(SkadisPanelLayout layout, skadis_panel_layout(scope, part));
  const SlotLattice& lattice = layout.lattice;
  PegboardFacts facts;
  facts.width = lattice.width;
  facts.height = lattice.height;
  for (const geometry::Point& slot : lattice.slots) facts.slot_centres.emplace_back(slot.x, slot.y);
  facts.edge_kind = pegboard_edge_kind(layout.mount);
  // Capped at the largest 32-bit value, so that a huge count cannot wrap round to a small one.
  facts.seam_holes = static_cast<std::uint32_t>(
      std::min<std::size_t>(layout.seam_holes.size(), std::numeric_limits<std::uint32_t>::max()));
  // This is the number of mount points, not of columns; `pegboard_rows` prints it as the total of
  // screw holes.
  facts.spacer_columns = skadis_mount_points(layout).size();
  facts.strap_lines = strapping_rows(lattice, lattice.height, layout.line_spacing).size();
  facts.hole_spacing = layout.pitch;
  // The mark as the panel engraves it: a piece that finds no pocket fails
  // here as it fails the build.
  KOLVO_TRY_STATUS(skadis_maker_mark(layout, settings));
  KOLVO_TRY(std::optional<SkadisMakerQr> qr, skadis_maker_qr(settings, lattice.slots.size(), layout.mark_margin));
  // Side and module count are kept apart here; the pitch is worked out when the row is written.
  if (qr) facts.maker_qr = std::pair<double, std::int64_t>(qr->side, qr->code.size());
  return facts;
}

// Gives one row per rating, all under the same label, and no rows when there are no ratings.
Result<std::vector<ReadoutRow>> face_rows(EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(std::vector<std::string> ratings, upright_fob_qr_readouts(scope, part, settings));
  std::vector<ReadoutRow> rows;
  for (std::string& rating : ratings) rows.push_back({"QR modules", std::move(rating)});
  return rows;
}

// A lantern panel's sign text height; none when it lays out no text.
Result<std::optional<double>> sign_text_height_of(EvalScope& scope, std::string_view part, const definition::SpecTable& mark) {
  KOLVO_TRY(SignText decals, frustum_decals(scope, part, mark));
  if (decals.lines.empty()) return std::optional<double>();
  KOLVO_TRY(double height, sign_text_height(decals));
  return std::optional<double>(height);
}

// The first field set decides, in the order tested here: a readout with both `size` and `text`
// gives the size rows only. The author's own label and text come last.
Result<std::vector<ReadoutRow>> rows_of(EvalScope& scope, const definition::ReadoutDef& readout, const mark_base::Settings& effective) {
  using Rows = std::vector<ReadoutRow>;
  if (readout.size) return size_rows(scope);
  if (readout.face) return face_rows(scope, *readout.face, effective);
  if (readout.lattice) {
    KOLVO_TRY(PegboardFacts facts, pegboard_facts(scope, *readout.lattice, effective));
    return pegboard_rows(facts);
  }
  if (readout.fans) return fan_rows(scope, *readout.fans);
  if (readout.sign_text) {
    KOLVO_TRY(const definition::SpecTable* mark, first_mark(scope, *readout.sign_text, "sign_text", false));
    // A part without the mark and a sign without lines both give no row, not an error.
    if (mark == nullptr) return Rows{};
    KOLVO_TRY(std::optional<double> height, sign_text_height_of(scope, *readout.sign_text, *mark));
    if (!height) return Rows{};
    return Rows{text_height_row(*height)};
  }
  if (readout.qr_pitch) {
    KOLVO_TRY(std::string text, qr_plate_module_text(scope, *readout.qr_pitch, effective));
    return Rows{{"QR modules", std::move(text)}};
  }
  if (readout.maker_qr) return maker_qr_modules_rows(scope, *readout.maker_qr, effective);
  // An author's row needs both label and text; with either missing nothing is shown.
  if (!readout.label || !readout.text) return Rows{};
  KOLVO_TRY(std::string text, render_template(*readout.text, scope));
  return Rows{{*readout.label, std::move(text)}};
}

}  // namespace

// Rounds first and trims afterwards, so 11.96 becomes "12.0" and then "12", while 12.46 becomes
// "12.5".
std::string format_one_decimal_trimmed(double value) {
  std::string text = fixed(value, 1);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

std::vector<ReadoutRow> pegboard_rows(const PegboardFacts& facts) {
  std::vector<ReadoutRow> rows{
      {"Panel", format_one_decimal_trimmed(facts.width) + " × " + format_one_decimal_trimmed(facts.height) + " mm"},
      {"Slots", std::to_string(facts.slot_centres.size())},
  };
  if (!facts.slot_centres.empty()) rows.push_back({"Borders", pegboard_borders(facts)});
  const std::size_t s = facts.spacer_columns;
  if (facts.edge_kind == 3) {
    if (facts.seam_holes != 0) {
      // The holes are split evenly between two sides: 12 give "6 a side".
      rows.push_back({"Seam screw half-holes", std::to_string(facts.seam_holes / 2) + " a side, 5 mm on the seam"});
    }
  } else if (facts.edge_kind == 1) {
    if (s != 0) {
      // With 12 holes in 3 lines the row reads "12, in 3 lines of 4"; a line count of 0 divides by
      // 1 instead.
      const std::size_t lines = facts.strap_lines;
      rows.push_back({"Strapping screw holes", std::to_string(s) + ", in " + std::to_string(lines) + " lines of " +
                                                   std::to_string(s / std::max<std::size_t>(lines, 1))});
    }
  } else if (facts.edge_kind != 0 && s != 0) {
    // The holes count as two rows, so 10 give "10, 5 a row".
    rows.push_back({"Strip screw holes", std::to_string(s) + ", " + std::to_string(s / 2) + " a row, " +
                                             format_one_decimal_trimmed(facts.hole_spacing) + " mm apart"});
  }
  if (facts.maker_qr) {
    const auto [side, modules] = *facts.maker_qr;
    // The rating is given the width of one module: a side of 33 mm with 25 modules makes 1.32 mm.
    rows.push_back({"Maker QR modules", qr_module_rating(side / static_cast<double>(std::max<std::int64_t>(modules, 0)))});
  }
  return rows;
}

// The same completed settings feed the scope and the row builders, so conditions, templates and QR
// figures agree.
Result<std::vector<ReadoutRow>> product_readouts(const DefinedProduct& product, const mark_base::Settings& settings) {
  const mark_base::Settings effective = settings_with_identity_defaults(product.definition(), settings);
  KOLVO_TRY(EvalScope scope, product.scope(effective));
  std::vector<ReadoutRow> rows;
  for (const definition::ReadoutDef& readout : product.definition().readouts) {
    KOLVO_TRY(bool holds, definition::eval_condition(scope, readout.when));
    // Skipped before its rows are built, so a layout that would fail does no harm while its
    // readout is hidden.
    if (!holds) continue;
    KOLVO_TRY(std::vector<ReadoutRow> more, rows_of(scope, readout, effective));
    std::move(more.begin(), more.end(), std::back_inserter(rows));
  }
  return rows;
}

// Gives unrounded numbers from the same scope values as the "Inside" row. The scope is opened
// first, so settings it rejects fail even for a product without a size readout.
Result<std::optional<InsideSize>> product_inside_size(const DefinedProduct& product, const mark_base::Settings& settings) {
  KOLVO_TRY(EvalScope scope, product.scope(settings_with_identity_defaults(product.definition(), settings)));
  const auto& readouts = product.definition().readouts;
  // The readout's `when` only decides whether the rows are shown.
  if (std::none_of(readouts.begin(), readouts.end(), [](const definition::ReadoutDef& r) { return r.size.has_value(); })) {
    // No size readout is a success without a value, and the walls keys are not read.
    return std::optional<InsideSize>();
  }
  InsideSize size;
  KOLVO_TRY(size.length, scope.number("walls.inside_length"));
  KOLVO_TRY(size.width, scope.number("walls.inside_width"));
  // The depth must be set before the next step, which works out the room under the lid from it.
  KOLVO_TRY(size.depth, captured_bottom_cavity_height(scope));
  KOLVO_TRY(size.under_lid, edge_notch_depth(scope, size.depth));
  return std::optional<InsideSize>(size);
}

}  // namespace kolvo::product
