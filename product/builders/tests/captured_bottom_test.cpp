#include "product/builders/captured_bottom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kolvo::product {
namespace captured_bottom_test {

using definition::Definition;
using definition::EvalScope;
using definition::TomlValue;

definition::TomlTable table(std::initializer_list<std::pair<std::string, TomlValue>> entries) {
  definition::TomlTable t;
  for (const auto& [k, v] : entries) t.push_back(definition::TomlEntry{k, v, {}});
  return t;
}

definition::SpecTable named(std::string name, std::initializer_list<std::pair<std::string, TomlValue>> entries,
                std::optional<definition::Scalar> when = std::nullopt) {
  definition::SpecTable s;
  s.name = std::move(name);
  s.table = table(entries);
  s.when = std::move(when);
  return s;
}

// A rectangular ring of four named walls of outer length × width; the inside
// sizes are given to the scope as values, as the walls' own names would give them.
Definition box(double length, double width) {
  Definition d;
  d.walls = definition::Walls{named("rect", {{"length", TomlValue::floating(length)}, {"width", TomlValue::floating(width)}}),
                  definition::Scalar::number(80), named("finger", {{"count", TomlValue::integer(3)}}), {}};
  const char* names[] = {"front", "right", "back", "left"};
  for (int i = 0; i < 4; ++i) {
    d.walls->sides.push_back(definition::WallSide{names[i], std::vector<definition::Scalar>{definition::Scalar::number(i)}, std::nullopt});
  }
  return d;
}

EvalScope scope_of(const Definition& d, double t, double tool, double joint, double inside_length,
                   double inside_width) {
  definition::ValueMap values;
  values.insert_or_assign("t", definition::ExprValue::num(t));
  values.insert_or_assign("tool", definition::ExprValue::num(tool));
  values.insert_or_assign("fit.joint", definition::ExprValue::num(joint));
  values.insert_or_assign("walls.inside_length", definition::ExprValue::num(inside_length));
  values.insert_or_assign("walls.inside_width", definition::ExprValue::num(inside_width));
  return EvalScope(d, std::move(values), definition::CutParams{});
}

void expect_positions(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

TEST(CapturedBottomTabs, EvenLayoutSpreadsTabsBetweenMargins) {
  Definition d = box(212, 212);
  EvalScope scope = scope_of(d, 6, 6, 0.2, 200, 200);
  auto tabs = captured_bottom_tabs(scope, named("captured_bottom", {{"inset", TomlValue::integer(0)},
                                                                    {"spacing", TomlValue::integer(60)}}));
  ASSERT_TRUE(tabs) << tabs.error().message;
  // maxw = min(54, 63.6); margin 6 + 6 + 27.1; three tabs by width and by spacing.
  EXPECT_DOUBLE_EQ(tabs->tab_width, 54);
  ASSERT_EQ(tabs->sides.size(), 4u);
  for (const auto& side : tabs->sides) expect_positions(side, {39.1, 106, 172.9});

  // Length and width sides alternate round the ring.
  Definition oblong = box(312, 112);
  EvalScope wide = scope_of(oblong, 6, 6, 0.2, 300, 100);
  auto both = captured_bottom_tabs(wide, named("captured_bottom", {{"inset", TomlValue::integer(0)},
                                                                   {"spacing", TomlValue::integer(60)}}));
  ASSERT_TRUE(both);
  EXPECT_DOUBLE_EQ(both->tab_width, 0.3 * 112);
  EXPECT_EQ(both->sides[0], both->sides[2]);
  EXPECT_EQ(both->sides[1], both->sides[3]);
  EXPECT_GT(both->sides[0].size(), both->sides[1].size());
}

TEST(CapturedBottomTabs, EvenLayoutCounts) {
  struct Case {
    double x, inset, spacing;
    std::vector<double> want;
  };
  const Case cases[] = {
      {50, 0, 60, {25}},                 // margins meet: one tab at the middle
      {212, 0, 60, {39.1, 106, 172.9}},  // three tabs spread inside the margins
      {212, 50, 60, {50, 106, 162}},     // the inset wins over the web margin
      {212, 0, 1000, {39.1, 172.9}},     // spacing asks for one: at least two
      {140, 0, 10, {39.1, 100.9}},       // the tab width allows two only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    auto positions = tab_positions_along(c.x, c.inset, 54, 0.2, 6, 6, c.spacing);
    ASSERT_TRUE(positions) << positions.error().message;
    expect_positions(*positions, c.want);
  }
}

definition::PartDef wall_with_indent(double width, std::string edge = "bottom", std::optional<definition::Scalar> when = std::nullopt) {
  definition::PartDef part;
  part.features.push_back(named("crown_indent",
                                {{"edge", TomlValue::string(edge)}, {"width", TomlValue::floating(width)}},
                                std::move(when)));
  return part;
}

definition::SpecTable fitted(double tab_round) { return named("captured_bottom", {{"tab_round", TomlValue::floating(tab_round)}}); }

TEST(CapturedBottomTabs, FittedLayoutFillsTheSpansBesideACrownIndent) {
  // Sides of 200 (length) and 150 (width); the front has a 40 mm indent in the middle:
  // spans 6 … 80 and 120 … 194, so J = 37 < maxw = 45 and the tabs are 37 wide.
  Definition d = box(200, 150);
  d.parts.insert_or_assign("front", wall_with_indent(40));
  EvalScope scope = scope_of(d, 6, 3, 0.2, 188, 138);
  auto tabs = captured_bottom_tabs(scope, fitted(1));
  ASSERT_TRUE(tabs) << tabs.error().message;
  EXPECT_DOUBLE_EQ(tabs->tab_width, 37);
  ASSERT_EQ(tabs->sides.size(), 4u);
  expect_positions(tabs->sides[0], {43, 157});  // one tab in each span, gaps of 18.5
  // Whole sides keep gaps of at least g0 = 7.5 + 30 + 2 = 39.5: one tab each.
  expect_positions(tabs->sides[1], {75});
  expect_positions(tabs->sides[2], {100});
  expect_positions(tabs->sides[3], {75});
}

TEST(CapturedBottomTabs, FittedLayoutFallsBackToTheWidestTab) {
  Definition d = box(200, 150);
  d.parts.insert_or_assign("front", wall_with_indent(40));
  // A slot with 18 mm end rounds needs a 39 mm tab, wider than J = 37: the
  // interrupted side gets none; the whole sides are too short for gaps of 73.5.
  EvalScope scope = scope_of(d, 6, 3, 0.2, 188, 138);
  auto tabs = captured_bottom_tabs(scope, fitted(18));
  ASSERT_TRUE(tabs) << tabs.error().message;
  EXPECT_DOUBLE_EQ(tabs->tab_width, 45);
  for (const auto& side : tabs->sides) EXPECT_TRUE(side.empty());
}

TEST(CapturedBottomTabs, IndentsOffTheBottomEdgeOrSwitchedOffLeaveTheSideWhole) {
  const definition::PartDef walls[] = {wall_with_indent(40, "top"), wall_with_indent(40, "bottom", definition::Scalar::boolean(false))};
  for (const definition::PartDef& wall : walls) {
    Definition d = box(200, 150);
    d.parts.insert_or_assign("front", wall);
    EvalScope scope = scope_of(d, 6, 3, 0.2, 188, 138);
    auto tabs = captured_bottom_tabs(scope, fitted(1));
    ASSERT_TRUE(tabs) << tabs.error().message;
    EXPECT_DOUBLE_EQ(tabs->tab_width, 45);
    expect_positions(tabs->sides[0], {100});
  }
}

TEST(CapturedBottomTabs, Failures) {
  Definition d = box(200, 150);
  d.parts.insert_or_assign("front", wall_with_indent(40, "bottom", definition::Scalar::number(2)));
  EvalScope scope = scope_of(d, 6, 3, 0.2, 188, 138);
  EXPECT_EQ(captured_bottom_tabs(scope, fitted(1)).error().message, "expected true or false, got 2");
  EXPECT_EQ(captured_bottom_tabs(scope, named("captured_bottom", {})).error().message,
            "captured_bottom has no tab_round");
  EXPECT_EQ(captured_bottom_tabs(scope, named("captured_bottom", {{"inset", TomlValue::integer(0)}}))
                .error()
                .message,
            "captured_bottom has no spacing");
  Definition no_walls;
  EvalScope bare = scope_of(no_walls, 6, 3, 0.2, 188, 138);
  EXPECT_FALSE(captured_bottom_tabs(bare, fitted(1)));
}

// The tab count search jumps close to its answer; a plain walk down from c
// must agree with it everywhere.
std::vector<double> walked(double s, double e, double d, double g) {
  const double span = e - s;
  std::int64_t c = static_cast<std::int64_t>(std::floor(span / (2 * d) + 0.5));
  if (c < 1) c = 1;
  for (std::int64_t k = c; k >= 1; --k) {
    const double gap = (span - static_cast<double>(k) * d) / (static_cast<double>(k) + 1);
    if (gap >= g - 1e-9) {
      std::vector<double> out;
      for (std::int64_t i = 0; i < k; ++i) out.push_back(s + gap + d / 2 + static_cast<double>(i) * (d + gap));
      return out;
    }
  }
  return {};
}

TEST(SpreadTabsInSpan, AgreesWithAWalkDownFromTheLargestCount) {
  for (double span : {0.0, 5.0, 37.0, 74.0, 100.0, 188.0, 999.5, 5000.0}) {
    for (double d : {1.0, 5.0, 37.0, 45.0}) {
      for (double g : {0.0, 3.2, 18.5, 39.5, 77.5, 400.0}) {
        SCOPED_TRACE(std::to_string(span) + " " + std::to_string(d) + " " + std::to_string(g));
        EXPECT_EQ(spread_tabs_in_span(6, 6 + span, d, g), walked(6, 6 + span, d, g));
      }
    }
  }
  // Gaps of exactly the minimum still fit: 50 = 2 tabs of 10 and 3 gaps of 10.
  expect_positions(spread_tabs_in_span(0, 50, 10, 10), {15, 35});
  expect_positions(spread_tabs_in_span(0, 40, 10, 10), {20});
  EXPECT_TRUE(spread_tabs_in_span(0, 29.9, 10, 10).empty());
}

}  // namespace
}  // namespace kolvo::product
