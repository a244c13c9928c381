#include "product/builders/joinery/assembly_labels.h"

#include <gtest/gtest.h>

#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tab_slot_mates.h"

namespace kolvo::product {
namespace assembly_labels_test {

using geometry::Point;
using geometry::Polygon;
using part::CutListEntry;
using part::MateKind;
using part::PartGeometry;
using part::TabSlotMate;

// A 100 × 20 board with two tabs 20 wide hanging 6 below its bottom edge.
PartGeometry tabbed(std::string name, double depth = 6) {
  Polygon outline = build_tab_row({{25, 75}, 20}, Polygon::rect(0, 0, 100, 20).value(), 0, false, depth).value();
  return PartGeometry(std::move(name), std::move(outline), 4);
}

PartGeometry board(std::string name, double thickness) {
  return PartGeometry(std::move(name), Polygon::rect(0, 0, 200, 100).value(), thickness);
}

TabSlotMate tab_mate(std::string tab, std::string slot, MateKind kind = MateKind::TabSlot) {
  return make_tab_slot_mate(kind, tab, {Point{0, 0}, Point{100, 0}}, slot, {Point{0, 50}, Point{100, 50}}, 0.1, 4)
      .value();
}

using Steps = std::vector<std::vector<std::string>>;

TEST(SplitCopySuffix, Names) {
  const std::vector<CutListEntry> cut_list{{tabbed("shelf"), 2}, {tabbed("shelf_9"), 1}};
  const std::pair<std::string, CopyName> cases[] = {
      {"shelf_2", {"shelf", 2}},
      {"shelf_9", {"shelf_9", std::nullopt}},  // a cut-list name stays whole
      {"shelf_x2", {"shelf_x2", std::nullopt}},
      {"shelf_", {"shelf_", std::nullopt}},
      {"shelf", {"shelf", std::nullopt}},
      {"a_b_07", {"a_b", 7}},
      {"big_99999999999999999999", {"big", std::nullopt}},  // does not fit: the base alone
  };
  for (const auto& [name, split] : cases) EXPECT_EQ(split_copy_suffix(cut_list, name), split) << name;
}

TEST(JointBand, SideAndFrame) {
  const Polygon outline = tabbed("shelf").outline;
  const Segment edge{Point{0, 0}, Point{100, 0}};
  // The tabs stand out below the edge: right of its direction.
  EXPECT_EQ(joint_band_side(outline, edge).value(), (Point{0, -1}));
  auto band = joint_band(outline, edge, {0, -1}, 6).value();
  EXPECT_NEAR(geometry::polygons_area(band.polygons()), 2 * 20 * 6, 1e-9);
  EXPECT_NEAR(band.bounds().min_x, 15, 1e-9);
  EXPECT_NEAR(band.bounds().max_y, 6, 1e-9);  // y runs along the chosen normal
  // A square edge has board on one side only; equal bands keep the left normal.
  const Polygon square = Polygon::rect(0, 0, 10, 10).value();
  EXPECT_EQ(joint_band_side(square, {Point{0, 5}, Point{10, 5}}).value(), (Point{0, 1}));
  EXPECT_EQ(joint_band_side(square, {Point{0, 0}, Point{10, 0}}).value(), (Point{0, -1}));
  EXPECT_FALSE(joint_band_side(square, {Point{3, 3}, Point{3, 3}}).has_value());
  EXPECT_FALSE(joint_band(square, edge, {0, 1}, 0).has_value());
}

TEST(AssemblyOrderLabels, NumbersFollowTheFittingSteps) {
  const std::vector<CutListEntry> cut_list{
      {board("side", 6), 2}, {tabbed("shelf"), 1}, {tabbed("rail"), 1}, {tabbed("thin"), 1}, {board("skin", 2), 1}};
  const std::vector<TabSlotMate> mates{tab_mate("rail", "side", MateKind::Finger), tab_mate("shelf", "side"),
                                       tab_mate("rail", "side"), tab_mate("thin", "skin")};
  auto labels = assembly_order_labels(cut_list, mates, Steps{{"side_0", "shelf"}, {"thin", "rail"}}).value();
  // side carries no tabs and thin's band is 2 mm (text 1.4 mm high): no labels,
  // no numbers used. shelf is 1, rail 2 (its Finger mate is not a tab joint).
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].part, "shelf");
  EXPECT_EQ(labels[0].number, 1);
  EXPECT_EQ(labels[0].copy, std::nullopt);
  EXPECT_NEAR(labels[0].height, 4.2, 1e-12);  // 0.7 of the 6 mm band
  EXPECT_NEAR(labels[0].position.x, 25, 1e-9);
  EXPECT_NEAR(labels[0].position.y, -3, 1e-9);
  EXPECT_EQ(labels[0].direction, (Point{1, 0}));
  EXPECT_EQ(labels[1].part, "rail");
  EXPECT_EQ(labels[1].number, 2);
}

TEST(AssemblyOrderLabels, CopiesToldApartOnlyAcrossSteps) {
  const std::vector<CutListEntry> cut_list{{board("side", 6), 1}, {tabbed("shelf"), 2}};
  const std::vector<TabSlotMate> mates{tab_mate("shelf", "side")};
  auto shared = assembly_order_labels(cut_list, mates, Steps{{"shelf_0", "shelf_1"}}).value();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].copy, std::nullopt);
  auto apart = assembly_order_labels(cut_list, mates, Steps{{"shelf_1"}, {"shelf_0"}}).value();
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_EQ(apart[0].copy, 1u);
  EXPECT_EQ(apart[1].copy, 0u);
  EXPECT_EQ(apart[1].number, 2);
  // A tall band still writes no higher than 5 mm.
  const std::vector<CutListEntry> thick{{board("side", 12), 1}, {tabbed("shelf", 10), 1}};
  EXPECT_EQ(assembly_order_labels(thick, mates, Steps{{"shelf"}}).value()[0].height, 5);
}

TEST(AssemblyOrderLabels, FailuresEndTheCall) {
  const std::vector<CutListEntry> cut_list{{board("side", 0), 1}, {tabbed("shelf"), 1}};
  auto failed = assembly_order_labels(cut_list, {tab_mate("shelf", "side")}, Steps{{"shelf"}});
  ASSERT_FALSE(failed.has_value());
}

}  // namespace
}  // namespace kolvo::product
