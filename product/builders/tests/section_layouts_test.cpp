/*
 * Checks that names such as carcass.copies or bottom.tab_width resolve through the scope once the
 * section layout rows are installed. One hand-built definition holds the walls, two bottom joints
 * and a cabinet, and a matching value map supplies the thickness, tool and inside sizes. The rows
 * reach the scope through a guard, so the test first resolves names with no services installed and
 * expects errors. It then fills a service set, installs it and resolves the same names again.
 */
#include "product/builders/section_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definition/expr/eval_scope.h"

namespace kolvo::product {
namespace section_layouts_test {

using definition::TomlValue;

definition::TomlTable table(std::initializer_list<std::pair<std::string, TomlValue>> entries) {
  definition::TomlTable t;
  for (const auto& [k, v] : entries) t.push_back(definition::TomlEntry{k, v, {}});
  return t;
}

// The name is the kind of the section, such as rect or captured_bottom, while the key it is stored
// under in the definition is what a lookup like bottom.tab_width starts with.
definition::SpecTable named(std::string name, std::initializer_list<std::pair<std::string, TomlValue>> entries) {
  definition::SpecTable s;
  s.name = std::move(name);
  s.table = table(entries);
  return s;
}

TomlValue list(std::initializer_list<TomlValue> items) { return TomlValue::array(TomlValue::Array(items)); }

// A 312 × 212 ring of four walls with a slotted captured bottom, a rabbeted
// bottom with two ribs, and a cabinet part.
definition::Definition fixture() {
  definition::Definition d;
  // The outside sizes agree with the value map: 300 + 2 × 6 = 312 and 200 + 2 × 6 = 212. Change
  // one and the other must follow.
  d.walls = definition::Walls{named("rect", {{"length", TomlValue::integer(312)}, {"width", TomlValue::integer(212)}}),
                  definition::Scalar::number(80), named("finger", {{"count", TomlValue::integer(3)}}), {}};
  d.walls->sides.push_back(definition::WallSide{"side", std::nullopt, std::nullopt});
  // Two joints of the same kind tell the styles apart: bottom has no style and is asked for its
  // tabs, floor is a rabbet and is asked for the width between its ribs.
  d.joints.insert_or_assign("bottom", named("captured_bottom", {{"inset", TomlValue::integer(0)},
                                                                {"spacing", TomlValue::integer(60)}}));
  d.joints.insert_or_assign("floor", named("captured_bottom", {{"style", TomlValue::string("'rabbet'")},
                                                               {"ribs", TomlValue::integer(2)}}));
  definition::PartDef carcass;
  // The table has no copies key, so the answer of 1 below is a default. A slide length of 0 leaves
  // the choice to the layout, which settles on 450 for this depth.
  carcass.cabinet = table({{"w", TomlValue::integer(600)},
                           {"d", TomlValue::floating(483.5)},
                           {"tab_w", TomlValue::integer(30)},
                           {"openings", list({TomlValue::integer(100), TomlValue::integer(150)})},
                           {"back_inset", TomlValue::integer(10)},
                           {"tab_pitch", TomlValue::integer(100)},
                           {"finger_pitch", TomlValue::integer(100)},
                           {"slide", TomlValue::string("'roller'")},
                           {"slide_length", TomlValue::integer(0)},
                           {"slide_setback", TomlValue::integer(2)},
                           {"fills", list({})},
                           {"open_panels", list({TomlValue::string("'top'")})}});
  d.parts.insert_or_assign("carcass", std::move(carcass));
  return d;
}

// These are given directly, not worked out from the walls, so they hold only as long as they match
// the fixture.
definition::ValueMap values() {
  definition::ValueMap v;
  v.insert_or_assign("t", definition::ExprValue::num(6));
  v.insert_or_assign("tool", definition::ExprValue::num(6));
  v.insert_or_assign("fit.joint", definition::ExprValue::num(0.2));
  v.insert_or_assign("walls.inside_length", definition::ExprValue::num(300));
  v.insert_or_assign("walls.inside_width", definition::ExprValue::num(200));
  return v;
}

// Turns a failure into text as well, so one comparison can check either a value or the exact
// error.
std::string shown(definition::EvalScope& scope, std::string_view name) {
  auto r = scope.resolve(name);
  return r ? r->to_text() : "error: " + r.error().message;
}

TEST(SectionLayoutRows, TheHubAnswersCabinetBottomAndRibNames) {
  const definition::Definition d = fixture();
  {
    // An empty service set for this block only. The inner scope is made while it is in force, and
    // the block ends before the real rows are installed.
    definition::DerivedServicesGuard none({});
    definition::EvalScope scope(d, values(), definition::CutParams{18, 0, 0.2, 1, 0.2, 1.6, false});
    EXPECT_EQ(shown(scope, "carcass.copies"), "error: carcass.copies: cabinet values are not available");
    EXPECT_NE(shown(scope, "bottom.tab_width").find("not available"), std::string::npos);
  }
  definition::DerivedServices services;
  // The order matters: the rows are added first, because the set is then moved into the guard and
  // can't be filled afterwards.
  add_section_layout_rows(services);
  definition::DerivedServicesGuard installed(std::move(services));
  definition::EvalScope scope(d, values(), definition::CutParams{18, 0, 0.2, 1, 0.2, 1.6, false});
  EXPECT_EQ(shown(scope, "carcass.copies"), "1");
  EXPECT_EQ(shown(scope, "carcass.drawer_openings"), "2");
  // The 18 is the first of the cut parameters, not the t of 6 in the value map, and 250 is the two
  // openings, 100 + 150.
  EXPECT_EQ(shown(scope, "carcass.external_height"), "304");  // 2 × 18 + 250 + 18
  EXPECT_EQ(shown(scope, "carcass.slide_length"), "450");
  // The joint's spacing of 60 less 6.
  EXPECT_EQ(shown(scope, "bottom.tab_width"), "54");
  auto widths = scope.resolve("bottom.tabs_1");
  ASSERT_TRUE(widths) << widths.error().message;
  ASSERT_EQ(widths->as_list().size(), 3u);
  // Side 1 runs along the 212 mm width, so the middle one of its three tabs sits at 106. Side 2
  // runs along the 312 mm length and holds five.
  EXPECT_NEAR(widths->as_list()[1].as_num(), 106, 1e-9);
  auto lengths = scope.resolve("bottom.tabs_2");
  ASSERT_TRUE(lengths);
  EXPECT_EQ(lengths->as_list().size(), 5u);
  // The ring has four walls and sides are counted from 0, so 4 is one past the last and must be an
  // error, not an empty list.
  EXPECT_EQ(shown(scope, "bottom.tabs_4"), "error: bottom.tabs_4: no side 4");
  // (300 − 2 × 6) / 3 between the ribs.
  EXPECT_EQ(shown(scope, "floor.section_width"), "96");
}

}  // namespace
}  // namespace kolvo::product
