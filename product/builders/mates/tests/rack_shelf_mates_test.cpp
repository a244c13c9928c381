#include "product/builders/mates/rack_shelf_mates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "product/builders/mates/mate_producers.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/kinds/rack_shelf_faces.h"
#include "product/builders/kinds/rack_shelf_layout.h"

namespace kolvo::product {
namespace rack_shelf_mates_test {

using part::MateKind;
using part::TabSlotMate;
using testing::KindFixture;
using testing::num;

constexpr std::string_view kShelf = R"(
[parts.front]
rack_shelf = { role = "front", face = "front", spacing = 300, supports = "SUPPORTS", over_l = 10, over_r = 10 }
rack_panel = { u = 2 }
)";

KindFixture shelf(double supports, definition::CutParams cut = testing::router_cut(6)) {
  return KindFixture(kShelf, {{"SUPPORTS", num(supports)}, {"TOOL", num(3)}}, cut);
}

std::string names(const Mates& mates) {
  std::string out;
  for (const TabSlotMate& m : mates) {
    out += m.tabPart + std::to_string(m.tabCopy) + ">" + m.slotPart + (m.slotCopy >= 0 ? std::to_string(m.slotCopy) : "") + " ";
  }
  return out;
}

// One support: the top, three rails, two straps, four bars each lapped once
// and two X braces in each of the two bays: 44 mates in that order.
TEST(RackShelfMates, TopRailsStrapsBarsThenBraces) {
  KindFixture fixture = shelf(1);
  MateAnswer answer = rack_shelf_mates(*fixture);
  ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
  EXPECT_EQ(producer_mates(*fixture), answer);
  const Mates& mates = answer.list();
  ASSERT_EQ(mates.size(), 44u);
  EXPECT_EQ(names(mates),
            "top-1>front side0>top side0>front side0>rear support0>top support0>front support0>rear "
            "side1>top side1>front side1>rear strap0>front strap0>rear side0>strap0 strap1>front strap1>rear "
            "side1>strap1 bar0>side0 bar0>side1 bar0>top support0>bar0 bar1>side0 bar1>side1 bar1>top support0>bar1 "
            "bar2>side0 bar2>side1 bar2>top support0>bar2 bar3>side0 bar3>side1 bar3>top support0>bar3 "
            "diagonal0>top counter0>top counter0>diagonal0 diagonal1>top counter1>top counter1>diagonal1 "
            "diagonal2>top counter2>top counter2>diagonal2 diagonal3>top counter3>top counter3>diagonal3 ");
  // Only the rails' rear mates carry a hook: each drops d down its upward line.
  const double d = 0.1 / 2 + 6;
  for (const TabSlotMate& m : mates) {
    const bool hooked = m.slotPart == "rear" && m.kind == MateKind::TwistLock;
    const std::array<double, 6> none{};
    EXPECT_EQ(m.further, hooked ? (std::array<double, 6>{0, 0, 0, -d, 0, 0}) : none) << m.tabPart << " " << m.slotPart;
  }
  // The braces cross at the angle between them; the bars' far ends meet side 1
  // from the other face.
  EXPECT_NE(mates[43].angle, 1.5707963267948966);
  EXPECT_EQ(mates[17].flags[0], 1);
  EXPECT_EQ(mates[16].flags[0], 0);
  testing::expect_sound(mates);
}

// The rails' lines on the faces run through the slots and hooks the faces'
// builders cut, and the top's line is the front's own top slot row.
TEST(RackShelfMates, FaceLinesAreTheBuiltFacesOwn) {
  KindFixture fixture = shelf(2);
  auto section = rack_shelf_section(*fixture.definition, "front");
  ASSERT_TRUE(section);
  auto layout = rack_shelf_layout(*fixture, *section);
  ASSERT_TRUE(layout) << layout.error().message;
  auto supports = rack_shelf_supports(*layout);
  ASSERT_TRUE(supports);
  auto mates = rack_shelf_layout_mates(*layout, *supports);
  ASSERT_TRUE(mates) << mates.error().message;
  EXPECT_EQ((*mates)[0].slotLine, top_slot_line(*layout).value());
  auto rails = rack_shelf_rail_positions(*layout);
  ASSERT_TRUE(rails);
  ASSERT_EQ(rails->size(), 4u);
  const double panel_w = 482.6;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*mates)[1 + 3 * i + 1].slotLine[0].x, (*rails)[i]);
    EXPECT_NEAR((*mates)[1 + 3 * i + 2].slotLine[0].x, panel_w - (*rails)[i], 1e-12);
  }
  auto rear = rack_shelf_rear_face(*layout, *supports, "rear", std::nullopt);
  ASSERT_TRUE(rear) << rear.error().message;
  // Every hook opening of the rear face lies along one rail's rear line.
  std::size_t openings = 0;
  for (const geometry::Polygon& hole : rear->holes) {
    const geometry::Rect& box = hole.bounds();
    bool on_line = false;
    for (std::size_t i = 0; i < 4; ++i) {
      const double x = (*mates)[1 + 3 * i + 2].slotLine[0].x;
      on_line = on_line || (box.min_x <= x && x <= box.max_x);
    }
    openings += on_line ? 1 : 0;
  }
  EXPECT_GE(openings, 4u);
}

// A strap's two ends are one board's: the side of the strap that meets the
// front's line at some x meets the rear's line at the panel width less x (the
// rear being the front turned round), so the two faces fold up parallel.
TEST(RackShelfMates, EachStrapMeetsTheRearWhereItMeetsTheFrontMirrored) {
  for (const char* standard : {"19", "10"}) {
    SCOPED_TRACE(standard);
    KindFixture fixture(std::string(R"(
[parts.front]
rack_shelf = { role = "front", face = "front", spacing = 300, supports = 1, over_l = 10, over_r = 10 }
rack_panel = { u = 2, standard = "')") + standard + R"('" }
)",
                        {{"TOOL", num(3)}}, testing::router_cut(6));
    MateAnswer answer = rack_shelf_mates(*fixture);
    ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
    const Mates& mates = answer.list();
    const double panel_w = std::string(standard) == "10" ? 254.0 : 482.6;
    // Where the strap's x = 0 side meets the face's line.
    auto meets = [](const TabSlotMate& m) { return m.tabEdge[0].x == 0 ? m.slotLine[0] : m.slotLine[1]; };
    for (std::size_t k = 0; k < 2; ++k) {
      const TabSlotMate& front = mates[10 + 3 * k];
      const TabSlotMate& rear = mates[11 + 3 * k];
      ASSERT_EQ(front.tabPart + front.slotPart + rear.tabPart + rear.slotPart, "strapfrontstraprear");
      EXPECT_NEAR(meets(rear).x, panel_w - meets(front).x, 1e-9) << "strap " << k;
      EXPECT_NEAR(meets(rear).y, meets(front).y, 1e-9) << "strap " << k;
      // The other side, 40 mm across, likewise.
      const geometry::Point front_far = meets(front) == front.slotLine[0] ? front.slotLine[1] : front.slotLine[0];
      const geometry::Point rear_far = meets(rear) == rear.slotLine[0] ? rear.slotLine[1] : rear.slotLine[0];
      EXPECT_NEAR(rear_far.x, panel_w - front_far.x, 1e-9) << "strap " << k;
    }
  }
}

TEST(RackShelfMates, DeclinesWithoutAShelfAndFailsWithTheLayout) {
  KindFixture plain("[parts.box]\n", {});
  EXPECT_TRUE(rack_shelf_mates(*plain).is_declined());
  KindFixture no_spacing("[parts.front]\nrack_shelf = { face = \"front\", over_l = 0, over_r = 0, supports = 0 }\n"
                         "rack_panel = { u = 2 }\n",
                         {{"TOOL", num(3)}});
  MateAnswer answer = rack_shelf_mates(*no_spacing);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "rack_shelf has no spacing");
}

}  // namespace
}  // namespace kolvo::product
