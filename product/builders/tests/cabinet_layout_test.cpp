/*
 * Checks the cabinet's derived sizes, the values read from them by name and the messages for bad
 * input, all without parsing any text. A base section describes one valid carcass, and the tests
 * change or remove single keys in a copy of it. A fixture then wraps that section in a definition
 * with an evaluation scope, which the layout and value functions read. Because the fixture takes
 * its section when it is built, each change to the table needs a new fixture before it shows.
 */
#include "product/builders/kinds/cabinet_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo::product {
namespace cabinet_layout_test {

using definition::TomlTable;
using definition::TomlValue;

TomlValue num(double v) { return TomlValue::floating(v); }
// The inner quotes belong to the value: it is stored as 'roller' and the layout reads it back as
// roller.
TomlValue text(const std::string& s) { return TomlValue::string("'" + s + "'"); }
TomlValue numbers(std::initializer_list<double> values) {
  TomlValue::Array items;
  for (double v : values) items.push_back(num(v));
  return TomlValue::array(std::move(items));
}
TomlValue texts(std::initializer_list<std::string> values) {
  TomlValue::Array items;
  for (const std::string& v : values) items.push_back(text(v));
  return TomlValue::array(std::move(items));
}

// A 600 × 483.5 carcass of three openings on 18 mm stock.
TomlTable carcass() {
  TomlTable t;
  const std::pair<std::string, TomlValue> entries[] = {
      {"w", num(600)},          {"d", num(483.5)},          {"tab_w", num(30)},
      {"openings", numbers({100, 150, 200})},               {"back_inset", num(10)},
      {"tab_pitch", num(100)},  {"finger_pitch", num(100)}, {"slide", text("roller")},
      {"slide_length", num(0)}, {"slide_setback", num(2)},  {"fills", texts({"drawers", "shelf"})},
      {"open_panels", texts({})},
  };
  for (const auto& [k, v] : entries) t.push_back(definition::TomlEntry{k, v, {}});
  return t;
}

// Replaces the value in place or appends a new entry, so a key already in the table is not entered
// twice.
void set(TomlTable& table, const std::string& key, TomlValue value) {
  for (definition::TomlEntry& entry : table) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  table.push_back(definition::TomlEntry{key, std::move(value), {}});
}

void drop(TomlTable& table, const std::string& key) {
  std::erase_if(table, [&](const definition::TomlEntry& e) { return e.key == key; });
}

struct Fixture {
  definition::Definition definition;
  definition::EvalScope scope;
  // Members are initialised in the order they are declared, so definition must stay above scope,
  // which is constructed from it. The two helpers are static because they run before the fixture
  // is complete.
  explicit Fixture(TomlTable section)
      : definition(with_part(std::move(section))), scope(definition, values(), definition::CutParams{18, 0, 0.2, 1, 0.2, 1.6, false}) {}
  static definition::Definition with_part(TomlTable section) {
    definition::Definition d;
    definition::PartDef part;
    part.cabinet = std::move(section);
    d.parts.insert_or_assign("carcass", std::move(part));
    // The door exists but has no cabinet section, unlike a part name that is not in the definition
    // at all.
    d.parts.insert_or_assign("door", definition::PartDef{});
    return d;
  }
  static definition::ValueMap values() {
    definition::ValueMap v;
    v.insert_or_assign("tool", definition::ExprValue::num(6));
    return v;
  }
};

TEST(CabinetLayout, StacksOpeningsBetweenThePanels) {
  Fixture f(carcass());
  auto c = cabinet_layout(f.scope, "carcass");
  ASSERT_TRUE(c) << c.error().message;
  // Each opening starts one 18 mm panel above the last one's top: 18, then 18 + 100 + 18 = 136,
  // then 136 + 150 + 18 = 304. The last ends at 504, and the top panel brings the outside to 522.
  // Taking off the two outer panels leaves 486 inside.
  EXPECT_EQ(c->opening_bottoms, (std::vector<double>{18, 136, 304}));
  EXPECT_DOUBLE_EQ(c->external_height, 522);
  EXPECT_DOUBLE_EQ(c->interior_height, 486);
  EXPECT_DOUBLE_EQ(c->opening_width, 564);
  // The depth of 483.5 less the 10 mm inset and the 18 mm back leaves 455.5, and the back's centre
  // lies 9 mm further on.
  EXPECT_DOUBLE_EQ(c->shelf_depth, 455.5);
  EXPECT_DOUBLE_EQ(c->back_centre, 464.5);
  EXPECT_DOUBLE_EQ(c->web, 6);
  EXPECT_DOUBLE_EQ(c->edge_margin, 6 + 18 + 15.1);
  // Inside: round(486 / 100) = 5 by pitch, 16 by width; outside (522 − 78.2) / 32 gives 14.
  EXPECT_EQ(c->height_tabs, 5);
  // The width gives round(564 / 100) = 6 tabs, and the depth round(483.5 / 100) = 5 fingers.
  EXPECT_EQ(c->width_tabs, 6);
  EXPECT_EQ(c->depth_fingers, 5);
  // 455.5 of depth less the 2 mm setback leaves 453.5: a 450 mm roller.
  EXPECT_EQ(c->slides.slide, "roller");
  EXPECT_DOUBLE_EQ(c->slides.roller_length, 450);
  EXPECT_EQ(c->fills, (std::vector<std::string>{"drawers", "shelf"}));
}

TEST(CabinetLayout, WorkedCases) {
  {
    TomlTable s = carcass();
    set(s, "openings", numbers({}));
    Fixture f(s);
    auto c = cabinet_layout(f.scope, "carcass").value();
    // Three openings come with four panels, but an empty list still counts both outer ones: 18 +
    // 18 = 36.
    EXPECT_DOUBLE_EQ(c.external_height, 36);
    EXPECT_TRUE(c.opening_bottoms.empty());
  }
  {
    TomlTable s = carcass();
    set(s, "d", num(278));  // 250 of depth: no standard roller
    Fixture f(s);
    // The setback takes 2 mm more and leaves 248, below the 253 that the shortest roller needs.
    // The layout reports that as length 0, not as an error.
    EXPECT_DOUBLE_EQ(cabinet_layout(f.scope, "carcass").value().slides.roller_length, 0);
  }
  {
    TomlTable s = carcass();
    set(s, "slide_length", num(380));
    Fixture f(s);
    // A length other than 0 is used as given, where 0 lets the layout choose one.
    EXPECT_DOUBLE_EQ(cabinet_layout(f.scope, "carcass").value().slides.roller_length, 380);
    set(s, "slide", text("ball"));
    Fixture g(s);
    // The table still asks for 380, but a ball slide has no roller length.
    EXPECT_DOUBLE_EQ(cabinet_layout(g.scope, "carcass").value().slides.roller_length, 0);
  }
  {
    TomlTable s = carcass();
    set(s, "tab_w", num(600));  // wider than the inside: one tab
    set(s, "d", num(300));
    set(s, "finger_pitch", num(200));  // round(1.5) = 2, at least 3
    Fixture f(s);
    auto c = cabinet_layout(f.scope, "carcass").value();
    EXPECT_EQ(c.height_tabs, 1);
    EXPECT_EQ(c.width_tabs, 1);
    EXPECT_EQ(c.depth_fingers, 3);
  }
}

// The result is the longest standard length that fits with 3 mm to spare, and exactly 3 is enough:
// 450 needs 453. A deep cabinet stops at 600, and below 253 there is no result.
TEST(StandardRollerLength, LeavesThreeMillimetres) {
  EXPECT_EQ(standard_roller_length(453.5), 450);
  EXPECT_EQ(standard_roller_length(453), 450);
  EXPECT_EQ(standard_roller_length(452.9999), 400);
  EXPECT_EQ(standard_roller_length(1000), 600);
  EXPECT_EQ(standard_roller_length(253), 250);
  EXPECT_EQ(standard_roller_length(252.9), std::nullopt);
}

TEST(CabinetValue, NamesFromTheLayout) {
  // Values and errors both come back as text, so one comparison covers either outcome.
  auto value = [](const TomlTable& s, const std::string& name) {
    Fixture f(s);
    auto v = cabinet_value(f.scope, "carcass", name);
    return v ? v->to_text() : "error: " + v.error().message;
  };
  TomlTable s = carcass();
  // The copies follow the top and bottom panels that are not open: two here, none once both are
  // open further down.
  EXPECT_EQ(value(s, "copies"), "2");
  EXPECT_EQ(value(s, "has_back"), "true");
  EXPECT_EQ(value(s, "omits_bottom"), "false");
  EXPECT_EQ(value(s, "shelf_depth"), "455.5");
  EXPECT_EQ(value(s, "slide_length"), "450");
  EXPECT_EQ(value(s, "opening_width"), "564");
  EXPECT_EQ(value(s, "external_height"), "522");
  EXPECT_EQ(value(s, "interior_height"), "486");
  // Fills drawers, shelf, and the last fill again for the third opening.
  EXPECT_EQ(value(s, "drawer_openings"), "1");
  EXPECT_EQ(value(s, "width"), "error: a cabinet gives no width");

  set(s, "fills", texts({}));
  // With no fills listed, all three openings count as drawers.
  EXPECT_EQ(value(s, "drawer_openings"), "3");
  set(s, "fills", texts({"shelf", "drawers"}));
  EXPECT_EQ(value(s, "drawer_openings"), "2");
  set(s, "open_panels", texts({"top", "bottom"}));
  EXPECT_EQ(value(s, "copies"), "0");
  EXPECT_EQ(value(s, "omits_bottom"), "true");
  EXPECT_EQ(value(s, "has_back"), "true");
  set(s, "open_panels", texts({"back"}));
  // The new list replaces the one with top and bottom, so the back is now the open panel.
  EXPECT_EQ(value(s, "has_back"), "false");
}

TEST(CabinetLayout, Failures) {
  auto error = [](const TomlTable& s, std::string_view part = "carcass") {
    Fixture f(s);
    auto c = cabinet_layout(f.scope, part);
    return c ? std::string("ok") : c.error().message;
  };
  EXPECT_EQ(error(carcass(), "door"), "door is not part of a cabinet");
  // A part that does not exist gets the same message as one without a cabinet section.
  EXPECT_EQ(error(carcass(), "shelf"), "shelf is not part of a cabinet");
  TomlTable s = carcass();
  set(s, "openings", num(5));
  // A single number is refused, not taken as a list of one.
  EXPECT_EQ(error(s), "openings is 5, not a list");
  set(s, "openings", texts({"tall"}));
  EXPECT_EQ(error(s), "expected a number, got tall");
  // Starting again from the full table clears the bad openings, so the dropped key is the one
  // fault left to report.
  s = carcass();
  drop(s, "fills");
  EXPECT_EQ(error(s), "cabinet has no fills");
  s = carcass();
  drop(s, "slide");
  EXPECT_EQ(error(s), "cabinet has no slide");
  s = carcass();
  drop(s, "tab_w");
  EXPECT_EQ(error(s), "cabinet has no tab_w");
}

}  // namespace
}  // namespace kolvo::product
