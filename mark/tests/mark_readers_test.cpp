/*
 * Checks the small readers that turn a mark's TOML values into points, boxes, number lists and
 * flags, then the maker's QR mode, the outline steps and the replaceable services. Tables are
 * built by hand from TomlValue entries and evaluated in a scope where W is 40, so a reader's
 * result and its error text can be compared exactly. Most tests keep their state local. The last
 * one changes the installed mark services, which other code shares, and has to leave them empty
 * again.
 */
#include "mark/mark_readers.h"

#include <gtest/gtest.h>

#include "mark/maker_mode.h"
#include "mark/outline_steps.h"
#include "definition/definition.h"

namespace kolvo::mark {
namespace mark_readers_test {

using geometry::Point;
using mark_base::Settings;
using definition::CutParams;
using definition::Definition;
using definition::EvalScope;
using definition::Scalar;
using definition::SpecTable;
using definition::TomlEntry;
using definition::TomlValue;

Definition with_width() {
  Definition d;
  // W is stored as expression text, yet evaluates to the number 40 when another expression uses
  // it.
  d.let.insert_or_assign("W", Scalar::text("40"));
  return d;
}

// The name matters for the errors: a missing key is reported with the table's name, as in
// "ray_scale has no missing".
SpecTable mark_of(std::initializer_list<std::pair<const char*, TomlValue>> entries) {
  SpecTable mark;
  mark.name = "ray_scale";
  for (const auto& [key, value] : entries) mark.table.push_back(TomlEntry{key, value, {}});
  return mark;
}

// Each item is a string and so an expression of its own: "W / 2" arrives as 20, not as text.
TomlValue numbers(std::initializer_list<const char*> items) {
  TomlValue::Array array;
  for (const char* item : items) array.push_back(TomlValue::string(item));
  return TomlValue::array(array);
}

TEST(MarkReaders, PointsAndBoxes) {
  const Definition d = with_width();
  EvalScope scope(d, {}, CutParams{});
  const SpecTable mark = mark_of({{"centre", numbers({"W / 2", "W * 2"})},
                                  {"three", numbers({"1", "2", "3"})},
                                  {"flat", TomlValue::integer(4)},
                                  {"bad", numbers({"1", "true"})},
                                  {"box", numbers({"1", "2", "3", "4"})},
                                  {"five", numbers({"1", "2", "3", "4", "5"})}});
  auto centre = require_point(scope, mark, "centre");
  ASSERT_TRUE(centre) << centre.error().message;
  EXPECT_EQ(*centre, (std::array<double, 2>{20, 80}));
  struct Case {
    const char* key;
    const char* message;
  };
  // A wrong count is reported under the key's name and a missing key under the table's, while a
  // value that is no list is quoted without either.
  for (Case c : {Case{"three", "three is two numbers"}, Case{"flat", "expected a list of numbers, got 4"},
                 Case{"missing", "ray_scale has no missing"}}) {
    auto point = require_point(scope, mark, c.key);
    ASSERT_FALSE(point) << c.key;
    EXPECT_EQ(point.error().message, c.message);
  }
  // The list has the right length, but its second item evaluates to true, which is not taken as a
  // number.
  EXPECT_FALSE(require_point(scope, mark, "bad"));

  auto box = optional_box_spans(scope, mark, "box");
  ASSERT_TRUE(box && box->has_value());
  // The order is the two x values and then the two y values, not two corner points: 1, 2, 3, 4
  // spans x from 1 to 2 and y from 3 to 4.
  EXPECT_EQ(**box, (std::array<double, 4>{1, 2, 3, 4}));
  // An absent key is a success holding no box, so callers must tell three outcomes apart: an
  // error, no box, and a box.
  auto none = optional_box_spans(scope, mark, "nothing");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  auto five = optional_box_spans(scope, mark, "five");
  ASSERT_FALSE(five);
  EXPECT_EQ(five.error().message, "five is x0, x1, y0, y1");
}

TEST(MarkReaders, NumberList) {
  using definition::ExprValue;
  // An empty list is valid here; how many numbers are needed is for the calling reader to check.
  EXPECT_EQ(number_list(ExprValue::list({})).value(), std::vector<double>{});
  EXPECT_EQ(number_list(ExprValue::list({ExprValue::num(1), ExprValue::num(2.5)})).value(),
            (std::vector<double>{1, 2.5}));
  EXPECT_EQ(number_list(ExprValue::num(3)).error().message, "expected a list of numbers, got 3");
  EXPECT_EQ(number_list(ExprValue::list({ExprValue::text("a")})).error().message, "expected a number, got a");
}

TEST(MarkReaders, Flags) {
  const Definition d = with_width();
  EvalScope scope(d, {}, CutParams{});
  const SpecTable table = mark_of({{"on", TomlValue::boolean(true)},
                                   {"computed", TomlValue::string("W > 30")},
                                   {"one", TomlValue::integer(1)}});
  // A flag may be a TOML boolean or an expression (W > 30 holds for 40), and an absent one is
  // false. The number 1 is refused, not read as true.
  EXPECT_TRUE(*spec_table_flag(scope, table, "on"));
  EXPECT_TRUE(*spec_table_flag(scope, table, "computed"));
  EXPECT_FALSE(*spec_table_flag(scope, table, "absent"));
  auto one = spec_table_flag(scope, table, "one");
  ASSERT_FALSE(one);
  EXPECT_EQ(one.error().message, "expected true or false, got 1");
}

TEST(MakerQrMode, ExactNamesOnly) {
  struct Case {
    const char* value;
    MakerQrMode want;
  };
  // The last three rows differ from known names in case or by a space and get the same result as
  // "no", so a mistyped setting gives the default without an error.
  const Case cases[] = {
      {"no", {true, false, false}},       {"yes", {true, true, false}},      {"only", {false, true, false}},
      {"logo", {true, false, true}},      {"logo_only", {false, false, true}}, {"logo_qr", {true, true, true}},
      {"qr_logo", {false, true, true}},   {"YES", {true, false, false}},     {" yes", {true, false, false}},
      {"Only", {true, false, false}},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.set("MAKER_QR", c.value);
    EXPECT_EQ(maker_qr_mode(settings), c.want) << c.value;
  }
  // A number is not matched against the names either; it gives the default, as does a missing
  // setting.
  Settings number;
  number.set("MAKER_QR", 1.0);
  EXPECT_EQ(maker_qr_mode(number), (MakerQrMode{true, false, false}));
  EXPECT_EQ(maker_qr_mode(Settings{}), (MakerQrMode{true, false, false}));
}

TEST(OutlineSteps, HouseOutline) {
  auto house = house_outline(40, 60, 16);
  ASSERT_TRUE(house);
  // The walls end at 60 - 16 = 44 and the peak stands at half the width, 20. The vertices run
  // counter-clockwise from the origin.
  EXPECT_EQ(house->vertices(), (std::vector<Point>{{0, 0}, {40, 0}, {40, 44}, {20, 60}, {0, 44}}));
  // With all sizes zero the points coincide, and the outline is refused instead of becoming a
  // polygon without area.
  auto flat = house_outline(0, 0, 0);
  ASSERT_FALSE(flat);
  EXPECT_EQ(flat.error().message, "zero-length edge at (0, 0) — the previous vertex is the same point");
}

TEST(OutlineSteps, PathArgument) {
  const Definition d = with_width();
  EvalScope scope(d, {}, CutParams{});
  // The caller may pass a null pointer for an argument that was not given; it comes back as an
  // error and is not dereferenced.
  EXPECT_EQ(path_argument(scope, nullptr).error().message, "a path argument is missing");
  const TomlValue six = TomlValue::string("2 * 3");
  EXPECT_EQ(*path_argument(scope, &six), 6);
  const TomlValue list = numbers({"1", "2"});
  EXPECT_EQ(path_argument(scope, &list).error().message, "expected a number, got [1, 2]");
}

TEST(OutlineSteps, RoundedCornersTurnEitherWay) {
  using part::ContourBuilder;
  struct Case {
    Point after;
    Point end;
    Point centre;
    bool clockwise;
  };
  // On the way from (0, 0) to the corner (10, 0), radius 2 at a right angle starts the arc 2
  // before the corner, at (8, 0), and ends it 2 beyond. A left turn ends at (10, 2) around (8, 2),
  // counter-clockwise; the right turn is its mirror image.
  for (Case c : {Case{{10, 10}, {10, 2}, {8, 2}, false}, Case{{10, -10}, {10, -2}, {8, -2}, true}}) {
    ContourBuilder builder(Point{0, 0});
    // The builder is moved into the step and comes back as the result, so it has to be assigned
    // again before further use. The last two arguments are the previous and the next corner.
    builder = path_corner_step(std::move(builder), RoundedCorner{2, {10, 0}}, {0, 0}, c.after);
    ASSERT_FALSE(builder.error());
    ASSERT_EQ(builder.vertices().size(), 3u);
    EXPECT_EQ(builder.vertices()[1], (Point{8, 0}));
    EXPECT_EQ(builder.vertices()[2], c.end);
    // The previous neighbour is the corner as written, (10, 0), and not the end of the arc.
    builder = path_corner_step(std::move(builder), Point{c.after.x, c.after.y}, {10, 0}, {0, 0});
    auto ring = ContourBuilder::close(std::move(builder));
    ASSERT_TRUE(ring) << ring.error().message;
    // Edge 1 runs from vertex 1 to vertex 2, the two ends of the rounding.
    EXPECT_TRUE(ring->edge_arcs()[1].is_arc());
    EXPECT_EQ(ring->edge_arcs()[1].centre, c.centre);
    EXPECT_EQ(ring->edge_arcs()[1].clockwise, c.clockwise);
  }
}

TEST(OutlineSteps, CornerOnItsNeighbourIsAnErrorNotNaN) {
  using part::ContourBuilder;
  ContourBuilder builder(Point{0, 0});
  // The previous point equals the corner, so the incoming edge has no direction to set the arc by.
  // The error stays in the builder through the next two steps and comes out at close, so a caller
  // can check once at the end.
  builder = path_corner_step(std::move(builder), RoundedCorner{2, {10, 0}}, {10, 0}, {10, 10});
  builder = path_corner_step(std::move(builder), Point{10, 10}, {10, 0}, {0, 10});
  builder = path_corner_step(std::move(builder), Point{0, 10}, {10, 10}, {0, 0});
  auto ring = ContourBuilder::close(std::move(builder));
  ASSERT_FALSE(ring);
  EXPECT_EQ(ring.error().message, "a rounded corner at (10, 0) has a neighbour at the same point");
}

}  // namespace
}  // namespace kolvo::mark

#include "mark/mark_services.h"

namespace kolvo::mark {
namespace mark_readers_test {

TEST(MarkServices, EmptySlotIsNotBuiltInstalledOneAnswers) {
  const definition::Definition d;
  definition::EvalScope scope(d, {}, definition::CutParams{});
  const definition::TomlValue outline = definition::TomlValue::string("rect");
  // This needs the slot to be empty on entry, so a test that installs services must put the
  // earlier ones back.
  auto missing = outline_from_steps(scope, outline);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "not_built");
  EXPECT_EQ(missing.error().message, "internal error: the outline language is not installed");

  MarkServices services;
  services.outline_from_steps = [](definition::EvalScope&, const definition::TomlValue&) {
    return Result<geometry::Polygon>(geometry::Polygon::rect(0, 0, 2, 3).value());
  };
  install_mark_services(std::move(services));
  auto shape = outline_from_steps(scope, outline);
  install_mark_services({});
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->signed_area(), 6);
}

}  // namespace
}  // namespace kolvo::mark
