// The tile's piece: the face pocket inside the rim or none, the text panel
// shrunk to the face and never grown, the pattern's keep-out seeing only the
// texts placed before it, "engrave" on a flat tile using flat_inset, and a
// panel with no room skipped instead of sized from 0 / 0.

#include <gtest/gtest.h>

#include <string>

#include "product/builders/elements/engraved_patterns.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "product/builders/tile_builder.h"

namespace kolvo::product {
namespace tile_builder_test {

using part::PartGeometry;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr std::string_view kCoaster = R"toml(
[parts.coaster]
tile = { shape = "SHAPE", size = "SIZE", corner_r = "CORNER_R", bit_r = 1.5875, rim = "RIM", depth = 1.5 }
[[parts.coaster.marks]]
tile_pattern = { pattern = "'brick'", mode = "MODE", border = 4, flat_inset = 7, look = "'filled'", cell = 8, web = 2, edge = "'whole'", size = 8, when = "EARLY" }
[[parts.coaster.marks]]
safety_sign = { sign = "'eye'" }
[[parts.coaster.marks]]
tile_text = { text = "WORDS", panel_w = "PANEL_W", panel_h = "PANEL_H", text_h = 6 }
[[parts.coaster.marks]]
tile_pattern = { pattern = "'brick'", mode = "MODE", border = 4, flat_inset = 7, look = "'filled'", cell = 8, web = 2, edge = "'whole'", size = 8, when = "not EARLY" }
)toml";

struct Coaster {
  std::string shape = "round", mode = "none", words = "HELLO";
  double size = 100, corner_r = 6, rim = 5, panel_w = 60, panel_h = 20;
  bool early = false;
};

Result<PartGeometry> build(const Coaster& v) {
  KindFixture f(kCoaster, {{"t", num(6)},
                           {"tool", num(3.175)},
                           {"SHAPE", text(v.shape)},
                           {"SIZE", num(v.size)},
                           {"CORNER_R", num(v.corner_r)},
                           {"RIM", num(v.rim)},
                           {"MODE", text(v.mode)},
                           {"WORDS", text(v.words)},
                           {"PANEL_W", num(v.panel_w)},
                           {"PANEL_H", num(v.panel_h)},
                           {"EARLY", definition::ExprValue::boolean(v.early)}});
  return build_tile(*f, "coaster", mark_base::Settings{});
}

std::optional<geometry::Rect> text_box(const PartGeometry& piece) { return named_bounds(piece, {"text"}); }

TEST(TileBuilder, RimPocketOrNone) {
  auto rimmed = build({.shape = "square", .size = 98});
  ASSERT_TRUE(rimmed) << rimmed.error().message;
  ASSERT_EQ(rimmed->pockets.size(), 1u);
  EXPECT_EQ(rimmed->pockets[0].depth, 1.5);
  const geometry::Rect face = rimmed->pockets[0].region.bounds();
  EXPECT_NEAR(face.max_x - face.min_x, 88, 1e-9);
  EXPECT_EQ(rimmed->thickness, 6);

  auto flat = build({.rim = 0});
  ASSERT_TRUE(flat) << flat.error().message;
  EXPECT_TRUE(flat->pockets.empty());
  // A small rim is raised to what the cutter leaves standing.
  auto thin = build({.rim = 1});
  ASSERT_TRUE(thin) << thin.error().message;
  const geometry::Rect thin_face = thin->pockets[0].region.bounds();
  EXPECT_NEAR(thin_face.max_x - thin_face.min_x, 100 - 2 * 3.175, 1e-9);
}

TEST(TileBuilder, TextPanelShrinksToTheFaceNeverGrows) {
  // The 60 × 20 panel's diagonal fits a 100 mm disc: it keeps its size.
  auto fits = build({.words = "A LINE OF WORDS"});
  ASSERT_TRUE(fits) << fits.error().message;
  auto box = text_box(*fits);
  ASSERT_TRUE(box);
  EXPECT_LE(box->max_x - box->min_x, 60 + 1e-6);
  EXPECT_NEAR((box->min_x + box->max_x) / 2, 0, 0.5);
  // The same panel on a 40 mm disc is scaled down to the disc.
  auto small = build({.words = "A LINE OF WORDS", .size = 40, .rim = 0});
  ASSERT_TRUE(small) << small.error().message;
  auto shrunk = text_box(*small);
  ASSERT_TRUE(shrunk);
  EXPECT_LE(std::hypot(shrunk->max_x - shrunk->min_x, shrunk->max_y - shrunk->min_y), 40 + 1e-6);
  auto blank = build({.words = "   "});
  ASSERT_TRUE(blank);
  EXPECT_FALSE(text_box(*blank));
  // A hexagon whose corners take the whole face leaves the panel no room:
  // skipped, for a 0 × 0 panel too, never sized from 0 / 0.
  for (double panel : {20.0, 0.0}) {
    auto hex = build({.shape = "hexagon", .size = 40, .corner_r = 20, .rim = 0, .panel_w = panel, .panel_h = panel});
    ASSERT_TRUE(hex) << hex.error().message;
    EXPECT_FALSE(text_box(*hex)) << panel;
  }
}

TEST(TileBuilder, PatternKeepOutSeesOnlyEarlierText) {
  auto late = build({.mode = "cut"});
  auto early = build({.mode = "cut", .early = true});
  ASSERT_TRUE(late) << late.error().message;
  ASSERT_TRUE(early) << early.error().message;
  auto box = text_box(*late);
  ASSERT_TRUE(box);
  auto crosses_text = [&](const PartGeometry& piece) {
    for (const geometry::Polygon& hole : piece.holes) {
      const geometry::Rect b = hole.bounds();
      if (b.max_x > box->min_x && b.min_x < box->max_x && b.max_y > box->min_y && b.min_y < box->max_y) return true;
    }
    return false;
  };
  EXPECT_FALSE(late->holes.empty());
  EXPECT_FALSE(crosses_text(*late));
  EXPECT_TRUE(crosses_text(*early));
  // Other modes leave the face alone.
  auto none = build({.mode = "stencil"});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->holes.empty());
  EXPECT_TRUE(none->fill_areas.empty() || named_bounds(*none, {"pattern"}) == std::nullopt);
}

TEST(TileBuilder, EngraveOnAFlatTileUsesFlatInset) {
  auto rimmed = build({.mode = "engrave", .words = ""});
  auto flat = build({.mode = "engrave", .words = "", .rim = 0});
  ASSERT_TRUE(rimmed) << rimmed.error().message;
  ASSERT_TRUE(flat) << flat.error().message;
  auto in_rim = named_bounds(*rimmed, {"pattern"});
  auto in_flat = named_bounds(*flat, {"pattern"});
  ASSERT_TRUE(in_rim);
  ASSERT_TRUE(in_flat);
  EXPECT_LE(in_rim->max_x, 50 - 5 + 1e-6);
  EXPECT_LE(in_flat->max_x, 50 - 7 + 1e-6);
  EXPECT_GT(in_flat->max_x, 50 - 7 - 10);
  EXPECT_TRUE(rimmed->holes.empty());
}

}  // namespace
}  // namespace kolvo::product
