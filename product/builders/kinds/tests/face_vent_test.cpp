// The face vent grille: the mark's keys in their order, the edge modes and
// the laser's sharp cut.

#include <gtest/gtest.h>

#include <string>

#include "product/builders/kinds/face_vent.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace face_vent_test {

using geometry::Rect;
using testing::KindFixture;
using testing::num;
using testing::text;

constexpr std::string_view kSign = R"(
[parts.back]
plate = { w = 120, h = 80 }
marks = [ { sign_vent = { pattern = "hexagons", web = 2, size = 8, edge = "EDGE" } } ]
[parts.sizeless]
plate = { w = 120, h = 80 }
marks = [ { sign_vent = { pattern = "hexagons", web = 2, edge = "EDGE" } } ]
[parts.numbered]
plate = { w = 120, h = 80 }
marks = [ { sign_vent = { pattern = "hexagons", web = 2, size = 8, edge = 3 } } ]
)";

mark_base::Settings settings_of(std::string machining) {
  mark_base::Settings settings;
  settings.set("MACHINING", mark_base::SettingValue(machining));
  settings.set("TOOL", mark_base::SettingValue(3.175));
  return settings;
}

const definition::SpecTable& mark_of(KindFixture& f, std::string_view part) { return f.definition->parts.find(part)->marks[0]; }

Result<part::PartGeometry> vented(KindFixture& f, std::string_view part, const mark_base::Settings& settings) {
  const FaceVentRequest request{&mark_of(f, part), &settings, tile_pattern::kHexagons, {}};
  return cut_face_vent(*f, part::PartGeometry("back", *geometry::Polygon::rect(0, 0, 120, 80), 6),
                       *Rect::create(10, 10, 110, 70), 3.175 / 2 + 0.05, request);
}

TEST(FaceVent, EdgeModesClipOrDropTheBorderHoles) {
  const mark_base::Settings router = settings_of("router");
  auto whole_fixture = KindFixture(kSign, {{"EDGE", text("whole")}});
  auto edge_fixture = KindFixture(kSign, {{"EDGE", text("edge")}});
  auto whole = vented(whole_fixture, "back", router);
  auto edge = vented(edge_fixture, "back", router);
  ASSERT_TRUE(whole) << whole.error().message;
  ASSERT_TRUE(edge) << edge.error().message;
  ASSERT_FALSE(whole->holes.empty());
  for (const std::string& g : whole->holes_groups) EXPECT_EQ(g, "vent");
  // The fitted lattice may leave no hole crossing the border; cut-off pieces
  // can only add to the whole ones, and every hole stays in the field.
  EXPECT_GE(edge->holes.size(), whole->holes.size());
  for (const geometry::Polygon& hole : edge->holes) {
    const Rect& b = hole.bounds();
    EXPECT_GE(b.min_x, 10 - 1e-6);
    EXPECT_LE(b.max_x, 110 + 1e-6);
  }
  testing::expect_flat_part(*whole, "whole holes");
  // A laser cuts every cell; a router may keep cells off its corner reliefs.
  auto laser = vented(edge_fixture, "back", settings_of("laser"));
  ASSERT_TRUE(laser);
  EXPECT_GE(laser->holes.size(), edge->holes.size());
}

TEST(FaceVent, KeysAreReadInOrder) {
  const mark_base::Settings router = settings_of("router");
  auto f = KindFixture(kSign, {{"EDGE", text("edge")}});
  EXPECT_EQ(vented(f, "sizeless", router).error().message, "sign_vent has no size");
  EXPECT_EQ(vented(f, "numbered", router).error().message, "edge is 3, not text");
}

}  // namespace
}  // namespace kolvo::product
