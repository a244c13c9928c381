/*
 * Checks how add_engraved_patterns turns a part's marks list into cells drawn over rectangular
 * fields. Helpers assemble TOML text for one marks entry, read it into a definition and evaluate
 * it in a scope where P holds the tiling's name; the tests then compare the returned part with an
 * untouched one or with another look or tiling. Filled and inverted patterns are read back through
 * the fill group "pattern", outlined ones through the engrave contours. The keep-out tests first
 * put holes, texts and art on the part, since the pattern is laid around what is already there.
 */
#include "product/builders/elements/engraved_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mark/part_art.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "part/contour_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace engraved_patterns_test {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;
using part::path_from_points;

// Takes two corners, whereas Polygon::rect takes a corner and a size: box(80, 40, 90, 50) becomes
// a 10 × 10 square at (80, 40).
Polygon box(double x0, double y0, double x1, double y1) { return *Polygon::rect(x0, y0, x1 - x0, y1 - y0); }

// One part with the given marks list over a 100 × 60 face.
definition::Definition with_marks(const std::string& marks) {
  // The text lands between the list's brackets as it is, so an empty string gives an empty list.
  return test::definition_of("[parts.p]\noutline = { rectangle = [100, 60] }\nmarks = [" + marks + "]\n");
}

// The look carries quotes within quotes because its value is an expression: 'filled' in single
// quotes is a literal text, while the bare P is a name looked up in the scope. Anything passed as
// `extra` has to bring its own leading comma.
std::string pattern_entry(const std::string& extra, const std::string& field = "[0, 0, 100, 60]",
                          const std::string& look = "'filled'") {
  return "{ engraved_pattern = { field = " + field + ", pattern = \"P\", look = \"" + look +
         "\", cell = 6, clear = 1.2" + extra + " } }";
}

PartGeometry face() { return PartGeometry("p", box(0, 0, 100, 60), 6); }

// The tiling goes into the scope as a finished text value, so even a name with spaces reaches the
// pattern code unparsed. The definition is a named local so that it outlives the scope built over
// it.
Result<PartGeometry> patterned(const std::string& marks, PartGeometry part = face(), const std::string& tiling = "hex") {
  const definition::Definition definition = with_marks(marks);
  definition::ValueMap values;
  values.insert_or_assign("P", definition::ExprValue::text(tiling));
  definition::EvalScope scope(definition, std::move(values), definition::CutParams{});
  return add_engraved_patterns(std::move(part), scope, "p");
}

// fill_areas and fill_groups run in parallel, one group name per area. The drawing order is kept,
// which lets Looks compare this list with the traced contours element by element.
std::vector<Polygon> pattern_areas(const PartGeometry& part) {
  std::vector<Polygon> cells;
  for (std::size_t i = 0; i < part.fill_areas.size(); ++i) {
    if (part.fill_groups[i] == "pattern") cells.push_back(part.fill_areas[i]);
  }
  return cells;
}

// The comparisons are strict, so boxes that only share an edge do not meet: one ending at x = 10
// and one starting there are apart.
bool meets(const Rect& a, const Rect& b) {
  return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
}

// The skipped entry has field = 3, which is an error in EntryErrors; here it passes because a
// false `when` stops the entry before its field is read.
TEST(EngravedPatterns, NothingToDraw) {
  for (const std::string marks : {"", "{ ring = {} }", "{ engraved_pattern = { field = 3 }, when = false }"}) {
    const definition::Definition definition = with_marks(marks);
    definition::EvalScope scope(definition, definition::ValueMap{}, definition::CutParams{});
    auto part = add_engraved_patterns(face(), scope, "p");
    ASSERT_TRUE(part) << part.error().message;
    EXPECT_EQ(*part, face()) << marks;
  }
  const definition::Definition empty = with_marks("");
  definition::EvalScope elsewhere(empty, definition::ValueMap{}, definition::CutParams{});
  EXPECT_EQ(*add_engraved_patterns(face(), elsewhere, "nowhere"), face());
  // With x0 = x1 = 10 the field has no width. Equal limits are accepted and draw nothing; only
  // reversed ones are an error.
  auto flat = patterned(pattern_entry("", "[10, 0, 10, 60]"));
  ASSERT_TRUE(flat) << flat.error().message;
  EXPECT_EQ(*flat, face());
}

// The cases also pin the order of the checks. A reversed field is reported although cell and clear
// are missing too, and a `when` of 2 is reported although the entry has no field.
TEST(EngravedPatterns, EntryErrors) {
  struct Case {
    std::string marks;
    const char* message;
  };
  const Case cases[] = {
      {"{ engraved_pattern = { pattern = \"P\" } }", "engraved_pattern has no field"},
      {"{ engraved_pattern = { field = 3 } }", "expected a list of numbers, got 3"},
      {"{ engraved_pattern = { field = [0, 0, 10] } }", "a field is x0, y0, x1, y1"},
      {"{ engraved_pattern = { field = [0, 0, 10, \"'a'\"] } }", "expected a number, got a"},
      {"{ engraved_pattern = { field = [0, 0, 10, 10] } }", "engraved_pattern has no pattern"},
      {"{ engraved_pattern = { field = [0, 0, 10, 10], pattern = \"P\" } }", "engraved_pattern has no look"},
      {"{ engraved_pattern = { field = [0, 0, 10, 10], pattern = \"P\", look = 3 } }", "look is 3, not text"},
      {"{ engraved_pattern = { field = [10, 0, 5, 10], pattern = \"P\", look = \"'filled'\" } }",
       "minX (10.0) must be <= maxX (5.0)"},
      {"{ engraved_pattern = { field = [0, 9, 5, 8], pattern = \"P\", look = \"'filled'\" } }",
       "minY (9.0) must be <= maxY (8.0)"},
      {"{ engraved_pattern = { field = [0, 0, 10, 10], pattern = \"P\", look = \"'filled'\", clear = 1 } }",
       "engraved_pattern has no cell"},
      {"{ engraved_pattern = { field = [0, 0, 10, 10], pattern = \"P\", look = \"'filled'\", cell = 0, clear = 1 } }",
       "minWeb must be > 0, got 0"},
      {"{ engraved_pattern = {}, when = 2 }", "expected true or false, got 2"},
  };
  for (const Case& c : cases) {
    auto part = patterned(c.marks);
    ASSERT_FALSE(part) << c.marks;
    EXPECT_EQ(part.error().message, c.message) << c.marks;
  }
}

// The look is matched with case: 'Filled' is not 'filled' and ends up traced, just as 'outline'
// does.
TEST(EngravedPatterns, Looks) {
  auto filled = patterned(pattern_entry(""));
  auto outline = patterned(pattern_entry("", "[0, 0, 100, 60]", "'outline'"));
  auto capital = patterned(pattern_entry("", "[0, 0, 100, 60]", "'Filled'"));
  auto inverted = patterned(pattern_entry("", "[0, 0, 100, 60]", "'inverted'"));
  ASSERT_TRUE(filled && outline && capital && inverted);
  const auto cells = pattern_areas(*filled);
  // Stops here if few cells were drawn, as the comparisons below would also hold for empty lists.
  ASSERT_GT(cells.size(), 20u);
  for (std::uint32_t token : filled->fill_tokens) EXPECT_EQ(token, 0xFFFFFFFFu);
  EXPECT_TRUE(outline->fill_areas.empty());
  EXPECT_EQ(outline->engrave_contours, cells);  // the same cells, traced
  EXPECT_EQ(capital->engrave_contours, cells);
  // Inverted: the web between the cells, the field less the cells.
  double web = 0, open = 0;
  // Signed areas are summed, so a contour wound the other way subtracts. The total must be the
  // field's 6000 less the cells.
  for (const Polygon& p : pattern_areas(*inverted)) web += p.signed_area();
  for (const Polygon& p : cells) open += p.signed_area();
  EXPECT_NEAR(web, 100 * 60 - open, 1e-6);
}

// The hole is avoided although no key of the entry names it; the texts and the code are avoided
// only when keep_blocks or keep_group lists them.
TEST(EngravedPatterns, KeepOutsFromHolesBlocksAndGroups) {
  PartGeometry part = part::add_polygons(face(), {box(80, 40, 90, 50)}, "", 0, 0);
  part = mark::add_named_path(std::move(part), path_from_points({{10, 10}, {20, 14}}), "text", 0);
  part = mark::add_named_path(std::move(part), path_from_points({{10, 40}, {20, 44}}), "maker", 0);
  part = mark::add_named_polygon(std::move(part), box(40, 38, 50, 48), "qr", 0);

  auto grouped = patterned(pattern_entry(", keep_blocks = [\"text\"], keep_group = [\"maker\", \"qr\"]"), part);
  ASSERT_TRUE(grouped) << grouped.error().message;
  // The last rectangle is the common box of the group: maker spans 10..20 × 40..44 and qr 40..50 ×
  // 38..48, which together give 10..50 × 38..48.
  const Rect blocked[] = {{80, 40, 90, 50}, {10, 10, 20, 14}, {10, 38, 50, 48}};
  for (const Polygon& cell : pattern_areas(*grouped)) {
    for (const Rect& b : blocked) EXPECT_FALSE(meets(cell.bounds(), b)) << cell.bounds().min_x << ", " << cell.bounds().min_y;
  }
  // As separate blocks, the space between the maker's text and the QR code
  // takes cells.
  auto separate = patterned(pattern_entry(", keep_blocks = [\"maker\", \"qr\"]"), part);
  ASSERT_TRUE(separate) << separate.error().message;
  bool in_gap = false;
  // The probe from x = 22 to 38 stays 2 mm away from both blocks, more than the 1.2 clearance, so
  // cells may reach into it.
  for (const Polygon& cell : pattern_areas(*separate)) in_gap = in_gap || meets(cell.bounds(), Rect{22, 38, 38, 48});
  EXPECT_TRUE(in_gap);
  // A single text instead of a list names nothing.
  auto ignored = patterned(pattern_entry(", keep_blocks = \"text\""), part);
  auto none = patterned(pattern_entry(""), part);
  ASSERT_TRUE(ignored && none);
  EXPECT_EQ(ignored->fill_areas, none->fill_areas);
}

TEST(EngravedPatterns, ArtKeptClearByItsShape) {
  // A round logo of radius 15 at (50, 30), grown by the 1.2 mm clearance.
  PartGeometry part = mark::add_named_polygon(face(), *Polygon::circle(50, 30, 15), "logo", 0);
  auto kept = patterned(pattern_entry(", art = [\"logo\"]"), part);
  ASSERT_TRUE(kept) << kept.error().message;
  bool in_corner = false;
  for (const Polygon& cell : pattern_areas(*kept)) {
    const Rect b = cell.bounds();
    const double nearest = reference::distance(geometry::Point{50, 30}, testing_support::to_boost(cell));
    // 16.2 is the radius 15 plus the clearance 1.2; the 1e-3 absorbs small numerical differences.
    EXPECT_GT(nearest, 16.2 - 1e-3) << b.min_x << ", " << b.min_y;
    // Keeping clear of the logo's whole box would pass the distance check as well, so at least one
    // cell must reach into that box. Its corners lie about 21.2 from the centre, well outside
    // 16.2.
    in_corner = in_corner || meets(b, Rect{35, 15, 65, 45});
  }
  EXPECT_TRUE(in_corner) << "cells inside the logo's box but clear of its shape stay";
}

TEST(EngravedPatterns, UnknownTilingIsHexagons) {
  auto unknown = patterned(pattern_entry(""), face(), "no such tiling");
  auto hex = patterned(pattern_entry(""), face(), "hex");
  auto brick = patterned(pattern_entry(""), face(), "brick");
  ASSERT_TRUE(unknown && hex && brick);
  EXPECT_EQ(unknown->fill_areas, hex->fill_areas);
  // Shows that the tiling name has an effect at all; otherwise the equality above would prove
  // nothing.
  EXPECT_NE(brick->fill_areas, hex->fill_areas);
}

}  // namespace
}  // namespace kolvo::product
