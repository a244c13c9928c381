// The tile: the rim never narrower than the cutter leaves standing, the
// outlines of each shape at an inset, the cut-through pattern's field for
// each shape and the empty field, and the pattern looks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/elements/engraved_patterns.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/kinds/tile_layout.h"

namespace kolvo::product {
namespace tile_layout_test {

using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

// The upper-case words are names that each fixture binds to a value, so one text serves every
// case. The parts nosize and noshape each leave out one key, and plain is of another kind, for the
// refusals.
constexpr std::string_view kTiles = R"toml(
[parts.coaster]
tile = { shape = "SHAPE", size = "SIZE", corner_r = 6, bit_r = 1.5875, rim = "RIM", depth = 1.5 }
[parts.nosize]
tile = { shape = "SHAPE", rim = 0 }
[parts.noshape]
tile = { size = 98, rim = 0 }
[parts.plain]
plate = { w = 10, h = 10 }
)toml";

// A test overrides only what it is about; the rest stays a 98 mm square with a 5 mm rim in 3 mm
// stock, cut with a 3.175 tool.
struct Tile {
  definition::ExprValue shape = text("square");
  double size = 98, rim = 5, t = 3, tool = 3.175;
};

KindFixture tile(const Tile& v) {
  return KindFixture(kTiles, {{"SHAPE", v.shape},
                              {"SIZE", num(v.size)},
                              {"RIM", num(v.rim)},
                              {"t", num(v.t)},
                              {"tool", num(v.tool)}});
}

// The expected rims fit one rule: a positive rim is raised to the least of t, the tool and 4. So 1
// becomes 3 in 3 mm stock, 3.175 in 6 mm stock, and 4 when the tool is 8. A NAN drops out of that
// choice, and two of them leave the 4. A rim of 0 or below is stored as 0 and is not raised, since
// it means no rim at all.
TEST(TileLayout, RimIsNeverNarrowerThanTheCutterLeaves) {
  struct Case {
    double rim, t, tool, stored;
  };
  for (const Case& c : std::vector<Case>{{5, 3, 3.175, 5},
                                         {1, 3, 3.175, 3},
                                         {1, 6, 3.175, 3.175},
                                         {1, 6, 8, 4},
                                         {1, 3, NAN, 3},
                                         {1, NAN, NAN, 4},
                                         {0, 3, 3.175, 0},
                                         {-2, 3, 3.175, 0}}) {
    KindFixture f = tile({.rim = c.rim, .t = c.t, .tool = c.tool});
    auto layout = tile_layout(*f, "coaster");
    ASSERT_TRUE(layout) << layout.error().message;
    // Exact comparison works here because the stored rim is one of the given numbers, not the
    // result of a sum.
    EXPECT_EQ(layout->rim, c.stored) << c.rim << " " << c.t << " " << c.tool;
  }
  KindFixture f = tile({});
  auto layout = tile_layout(*f, "coaster");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->shape, "square");
  EXPECT_EQ(layout->size, 98);
  EXPECT_EQ(layout->corner_r, 6);
  EXPECT_EQ(layout->bit_r, 1.5875);
  EXPECT_EQ(layout->depth, 1.5);
}

TEST(TileLayout, Refusals) {
  KindFixture f = tile({});
  EXPECT_EQ(tile_layout(*f, "plain").error().message, "plain is not a tile");
  // A part that does not exist is refused in the same words as a part of another kind.
  EXPECT_EQ(tile_layout(*f, "ghost").error().message, "ghost is not a tile");
  EXPECT_EQ(tile_layout(*f, "noshape").error().message, "tile has no shape");
  EXPECT_EQ(tile_layout(*f, "nosize").error().message, "tile has no size");
  // SHAPE is a bound name, so a number can reach the place of a word; the refusal quotes the value
  // it got.
  KindFixture numeric = tile({.shape = num(3)});
  EXPECT_EQ(tile_layout(*numeric, "coaster").error().message, "shape is 3, not a word");
}

TEST(TileLayout, OutlinesAtAnInset) {
  struct Case {
    std::string shape;
    double inset, radius;
    double across_x, across_y;
    double area;
  };
  // The inset comes off both sides, so 98 with 5 gives 88. Rounding the four corners at radius r
  // takes (4 − π)r² off the square, about 2.16 at 1.5875. A hexagon 98 across its flats is about
  // 113.16 across its corners and has an area of 98² · √3 / 2. The word oval is expected to give
  // the full 98 square, so an unknown shape is drawn as a square.
  const double sqrt3 = std::sqrt(3.0);
  for (const Case& c : std::vector<Case>{
           // The face pocket of a 98 mm square with a 5 mm rim.
           {"square", 5, std::max(6.0 - 5.0, 1.5875), 88, 88, 88 * 88 - (4 - M_PI) * 1.5875 * 1.5875},
           {"oval", 0, 0, 98, 98, 98 * 98},
           {"round", 5, 0, 88, 88, M_PI * 44 * 44},
           // Flats at the top and bottom: across them is the size.
           {"hexagon", 0, 0, 98 * 2 / sqrt3, 98, 98 * 98 * sqrt3 / 2},
       }) {
    KindFixture f = tile({.shape = text(c.shape)});
    auto layout = tile_layout(*f, "coaster");
    ASSERT_TRUE(layout);
    auto outline = tile_outline(*layout, c.inset, c.radius);
    ASSERT_TRUE(outline) << c.shape << ": " << outline.error().message;
    const geometry::Rect box = outline->bounds();
    EXPECT_NEAR(box.max_x - box.min_x, c.across_x, 1e-9) << c.shape;
    EXPECT_NEAR(box.max_y - box.min_y, c.across_y, 1e-9) << c.shape;
    // The two limits must cancel out, which holds only when the outline is centred on the origin.
    EXPECT_NEAR(box.min_x + box.max_x, 0, 1e-9) << c.shape;
    EXPECT_NEAR(box.min_y + box.max_y, 0, 1e-9) << c.shape;
    // The area is signed and must come out positive, so this checks the direction of the outline
    // as well as its size. The tolerance grows with the area, about 0.008 for the 88 mm square.
    EXPECT_NEAR(outline->signed_area(), c.area, 1e-6 * c.area) << c.shape;
  }
  KindFixture f = tile({.shape = text("round")});
  auto layout = tile_layout(*f, "coaster");
  // An inset of 49 is half of 98 and leaves a circle of radius 0, which is an error and not an
  // empty outline.
  EXPECT_FALSE(tile_outline(*layout, 49, 0));
}

// Every cut hole's bounds, or none.
std::optional<geometry::Rect> holes_bounds(const PartGeometry& part) {
  // The box starts unset and takes the first hole's bounds whole; starting from a zero box would
  // pull the origin into the result.
  std::optional<geometry::Rect> box;
  for (const geometry::Polygon& hole : part.holes) {
    const geometry::Rect b = hole.bounds();
    if (!box) {
      box = b;
      continue;
    }
    box = geometry::Rect{std::min(box->min_x, b.min_x), std::min(box->min_y, b.min_y),
                         std::max(box->max_x, b.max_x), std::max(box->max_y, b.max_y)};
  }
  return box;
}

TEST(TileLayout, CutPatternFillsTheFieldOrNothing) {
  // BORDER is a name that each case binds, while clip carries its own inner quotes to be read as a
  // word.
  auto mark = definition::SpecTable::from_pairs("tile_pattern", {definition::TomlEntry{"border", definition::TomlValue::string("BORDER"), {}},
                                                     definition::TomlEntry{"web", definition::TomlValue::floating(2.0), {}},
                                                     definition::TomlEntry{"edge", definition::TomlValue::string("'clip'"), {}},
                                                     definition::TomlEntry{"size", definition::TomlValue::floating(8.0), {}}});
  ASSERT_TRUE(mark);
  FaceVentRequest request;
  // The request holds a pointer, so the table must outlive each call that uses the request.
  request.mark = &*mark;
  struct Case {
    std::string shape;
    double border;
    double half_x, half_y;  // 0: no field
  };
  // The field of a round tile is the largest square inside the circle that the border leaves: (49
  // − 3.175) / √2, about 32.4 each way from the middle.
  const double round_half = (49 - 3.175) / std::sqrt(2.0);
  // The corner radius 6 and the border both come off the half size: 49 − 6 − 3.175 = 39.825. On
  // the hexagon this is the half height, and dividing it by √3 gives the half width of the flat,
  // about 22.99, so the field is the rectangle between the two flats. In the last two cases the
  // border uses up everything: 49 − 6 − 43 = 0 for the square and 49 − 49 = 0 for the circle.
  const double hex_half = 49 - 6 - 3.175;
  for (const Case& c : std::vector<Case>{{"round", 3.175, round_half, round_half},
                                         {"square", 3.175, 49 - 9.175, 49 - 9.175},
                                         {"hexagon", 3.175, hex_half / std::sqrt(3.0), hex_half},
                                         {"square", 43, 0, 0},
                                         {"round", 49, 0, 0}}) {
    KindFixture f(kTiles, {{"SHAPE", text(c.shape)}, {"SIZE", num(98)}, {"RIM", num(0)}, {"t", num(3)},
                           {"tool", num(3.175)}, {"BORDER", num(c.border)}});
    auto layout = tile_layout(*f, "coaster");
    ASSERT_TRUE(layout);
    PartGeometry part("coaster", *tile_outline(*layout, 0, 6), 3);
    auto cut = tile_cut_pattern(*f, part, *layout, request);
    ASSERT_TRUE(cut) << c.shape << ": " << cut.error().message;
    const auto box = holes_bounds(*cut);
    // A field of no size is not a failure: the call succeeds and hands the part back unchanged.
    if (c.half_x == 0) {
      EXPECT_EQ(*cut, part) << c.shape << " " << c.border;
      continue;
    }
    ASSERT_TRUE(box) << c.shape;
    // The holes stay inside the field and reach within one cell (8 mm holes,
    // 2 mm webs) of each of its edges.
    EXPECT_GE(box->min_x, -c.half_x - 1e-6) << c.shape;
    EXPECT_LE(box->max_x, c.half_x + 1e-6) << c.shape;
    EXPECT_GE(box->min_y, -c.half_y - 1e-6) << c.shape;
    EXPECT_LE(box->max_y, c.half_y + 1e-6) << c.shape;
    EXPECT_LT(box->min_x, -c.half_x + 10) << c.shape;
    EXPECT_GT(box->max_x, c.half_x - 10) << c.shape;
    EXPECT_LT(box->min_y, -c.half_y + 10) << c.shape;
    EXPECT_GT(box->max_y, c.half_y - 10) << c.shape;
  }
  // The border has no default, so a table without one is refused.
  auto borderless = definition::SpecTable::from_pairs("tile_pattern", {});
  request.mark = &*borderless;
  KindFixture f = tile({});
  auto layout = tile_layout(*f, "coaster");
  EXPECT_EQ(tile_cut_pattern(*f, PartGeometry("coaster", *tile_outline(*layout, 0, 6), 3), *layout, request)
                .error()
                .message,
            "tile_pattern has no border");
}

TEST(TileLayout, PatternLooksMatchExactly) {
  EXPECT_EQ(pattern_look_from_text("inverted"), PatternMode::Inverted);
  EXPECT_EQ(pattern_look_from_text("filled"), PatternMode::Filled);
  // The match is case-sensitive, and a word that is not known falls back to Outline without an
  // error.
  EXPECT_EQ(pattern_look_from_text("Filled"), PatternMode::Outline);
  EXPECT_EQ(pattern_look_from_text("outline"), PatternMode::Outline);
}

}  // namespace
}  // namespace kolvo::product
