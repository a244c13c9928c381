/*
 * Checks which road build_part takes for a part and in what order the steps along it run. Each
 * test reads a small TOML definition, wraps it in a scope with fixed wall sizes, and hands
 * build_part the steps and kind builders of a Trace, which log their calls and return simple
 * shapes. The log then shows the road: a joint's notched plate or captured bottom, a kind's
 * builder, the plate builder or the outline. A Trace has to stay in place while its steps and
 * builders are in use, because they point back to it. A few tests use the real steps or builder
 * table instead.
 */
#include "product/builders/part_builder.h"

#include <gtest/gtest.h>

#include <map>

#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "tests/support/scoped_locale.h"

namespace kolvo::product {
namespace part_builder_test {

using definition::Definition;
using definition::EvalScope;
using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;
using part::PartGeometry;

// Parses the text, then reads the parsed tree as a definition. The checks are EXPECT because
// ASSERT works only in functions that return void, so pass only text that reads cleanly; tests of
// bad input put the fault in a part's or joint's values, where build_part meets it.
Definition definition_of(std::string_view text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value()) << (root ? "" : root.error().message);
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  return std::move(definition).value();
}

// A scope whose wall sizes are plain item values.
EvalScope scope_of(const Definition& definition) {
  // The expected numbers below come from these values: 100 is the first size in the notched
  // plate's log, 37 the cavity height of the branding, and 20 the start of the pivot's inner
  // point. The default cut parameters add a thickness of 5.
  definition::ValueMap values;
  values.insert_or_assign("walls.inside_length", definition::ExprValue::num(100));
  values.insert_or_assign("walls.inside_width", definition::ExprValue::num(60));
  values.insert_or_assign("walls.height", definition::ExprValue::num(40));
  values.insert_or_assign("walls.inner", definition::ExprValue::num(20));
  values.insert_or_assign("box.cavity_height", definition::ExprValue::num(37));
  return EvalScope(definition, std::move(values), definition::CutParams{});
}

// Fake element steps that record the road taken in the geometry's name.
struct Trace {
  // Element steps log here in the order they run, so comparing the whole vector checks both which
  // steps ran and their sequence. Kind builders log apart, in builders.
  std::vector<std::string> calls;
  std::vector<std::string> builders;
  // Stays empty until the branding step runs, so a test can tell a step that never ran from one
  // given zero sizes.
  std::optional<BottomBrandingSizes> branding;
  // Set before build_part runs, this makes each recorded builder log its key and then decline the
  // part.
  bool decline = false;

  // The thickness of 3 differs from the scope's 5, so a part's thickness tells whether a fake made
  // the geometry or build_part wrapped an outline itself.
  PartGeometry piece(std::string name) { return PartGeometry(std::move(name), Polygon::rect(0, 0, 10, 10).value(), 3); }

  // Starts from the default steps and replaces them one by one, so a step not replaced here would
  // run for real. Each replacement holds a copy of log, which points to this Trace.
  PartElementSteps steps() {
    PartElementSteps s = default_part_element_steps();
    auto log = [this](std::string what) { calls.push_back(std::move(what)); };
    // Only the first of the three sizes and of the tab values is logged, cut to whole numbers: a
    // length of 100, a tab width of 8 and an offset of -7 give "notched 100 8 -7".
    s.notched_plate = [this, log](EvalScope&, std::string_view part, std::array<double, 3> dims,
                                  std::array<double, 3> tabs, double offset_x) -> Result<PartGeometry> {
      log("notched " + std::to_string(int(dims[0])) + " " + std::to_string(int(tabs[0])) + " " +
          std::to_string(int(offset_x)));
      return piece(std::string(part));
    };
    s.rabbet_bottom = [this, log](EvalScope&, std::string_view part) -> Result<PartGeometry> {
      log("rabbet");
      return piece(std::string(part));
    };
    // Returns a bare polygon where the rabbet step returns a whole part, so on this road the name
    // and thickness must come from build_part.
    s.captured_bottom_outline = [log](EvalScope&, std::string_view joint, const definition::SpecTable*, double, double,
                                      double) -> Result<Polygon> {
      log("captured " + std::string(joint));
      return Polygon::rect(0, 0, 5, 5).value();
    };
    // Makes a step that logs its name and hands the geometry on unchanged. The trailing auto&&...
    // takes whatever further arguments a step has, so one lambda fits six different signatures.
    // Only the pointer is kept, which is fine for string literals.
    auto pass = [log](const char* what) {
      return [log, what](PartGeometry g, auto&&...) -> Result<PartGeometry> {
        log(what);
        return g;
      };
    };
    s.add_part_holes = pass("holes");
    s.add_text_blocks = pass("text");
    s.add_part_vents = pass("vents");
    s.add_face_marks = pass("face marks");
    s.place_part_maker_mark = pass("maker mark");
    s.add_engraved_pattern = pass("pattern");
    s.engrave_bottom_branding = [this, log](PartGeometry g, const BottomBrandingSizes& sizes,
                                            const mark_base::Settings&) -> Result<PartGeometry> {
      log("branding");
      branding = sizes;
      return g;
    };
    s.outline_from_steps = [log](EvalScope&, const definition::TomlValue&) -> Result<Polygon> {
      log("outline");
      return Polygon::rect(0, 0, 20, 10).value();
    };
    // Reads plain number pairs without evaluating expressions, and logs nothing, so looking up
    // points does not clutter the expected call lists.
    s.path_point = [](EvalScope&, const definition::TomlValue* value) -> Result<Point> {
      if (value == nullptr || !value->is_array() || value->as_array().size() != 2) return fail("a path point is missing");
      auto number = [](const definition::TomlValue& v) { return v.is_integer() ? double(v.as_integer()) : v.as_float(); };
      return Point{number(value->as_array()[0]), number(value->as_array()[1])};
    };
    // Takes the first key other than tab or when as the step's kind, so { line = [10, 0], tab =
    // true } is a line. The result points into the element's table, so the definition must outlive
    // it; a when is skipped, not evaluated.
    s.path_step = [](EvalScope&, const definition::TomlValue& element) -> Result<std::optional<OutlinePathStep>> {
      for (const definition::TomlEntry& entry : element.as_table()) {
        if (entry.key == "tab" || entry.key == "when") continue;
        return std::optional<OutlinePathStep>(OutlinePathStep{&element.as_table(), entry.key, &entry.value});
      }
      return fail("a step names no kind");
    };
    // Returns one recognisable mark from the origin to (arm, 0), so a test can see that the feet's
    // lines end up in the part's edge marks.
    s.pin_feet_lines = [log](const Polygon&, double arm, double reach) -> Result<std::vector<EdgeMark>> {
      log("feet " + std::to_string(int(arm)) + " " + std::to_string(int(reach)));
      return std::vector<EdgeMark>{{{0, 0}, {arm, 0}, true, false}};
    };
    s.build_plate_part = [this, log](EvalScope&, std::string_view part, const definition::TomlTable&,
                                     const mark_base::Settings&) -> Result<PartGeometry> {
      log("plate builder");
      return piece(std::string(part));
    };
    return s;
  }

  // Builders that record the kind they were asked for, one per builder kind,
  // owned by this trace.
  std::map<std::string, KindBuilder, std::less<>> recorders;

  // Fills one recorder for each row of the real builder table, so a new kind is covered without a
  // change here. The lookup gives null for an unknown key, as kind_builder does.
  std::function<const KindBuilder*(std::string_view)> builders_for() {
    for (const KindBuilderRow& row : kind_builders()) {
      recorders[std::string(row.key)] = [this, k = std::string(row.key)](EvalScope&, std::string_view part,
                                                                          const mark_base::Settings&) -> KindOutcome {
        builders.push_back(k);
        // The key is logged before this, so a declined builder still shows that it was asked.
        if (decline) return std::nullopt;
        return Result<PartGeometry>(piece(std::string(part)));
      };
    }
    return [this](std::string_view key) -> const KindBuilder* {
      auto found = recorders.find(key);
      return found == recorders.end() ? nullptr : &found->second;
    };
  }
};

TEST(BuildPart, NotchedPlatesComeBeforeBuilderSections) {
  Definition definition = definition_of(R"(
id = "p"
[joints.lid]
edge_notch = { plate = "top", tab_width = 8, inset = 2, tab_round = 1 }
[joints.second]
edge_notch = { plate = "top", tab_width = 99, inset = 2, tab_round = 1 }
[parts.top]
plate = { offset = 2 }
tray = { role = "bottom" }
)");
  EvalScope scope = scope_of(definition);
  Trace trace;
  auto built = build_part(scope, "top", {}, trace.steps(), trace.builders_for());
  ASSERT_TRUE(built.has_value()) << built.error().message;
  // The first joint wins; the offset becomes -offset - t (t is 5 here).
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"notched 100 8 -7", "holes", "text", "vents"}));
  // The tray section has a builder, yet it must not even be asked once a joint has claimed the
  // part.
  EXPECT_TRUE(trace.builders.empty());
}

TEST(BuildPart, NotchedPlateNeedsAPlateOffset) {
  // Three ways to lack an offset, all with the same refusal: a plate table without one, a part
  // with no plate, and no part table at all.
  for (const char* part : {"[parts.top]\nplate = { round = 1 }\n", "[parts.top]\n", ""}) {
    Definition definition = definition_of(std::string("id = \"p\"\n[joints.lid]\nedge_notch = { plate = \"top\" }\n") + part);
    EvalScope scope = scope_of(definition);
    Trace trace;
    auto built = build_part(scope, "top", {}, trace.steps(), trace.builders_for());
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().message, "top is not a plate");
  }
}

TEST(BuildPart, CapturedBottomsAndTheirBranding) {
  // Of the two branding marks the first is switched off by when = false, so the expected log holds
  // "branding" just once.
  Definition definition = definition_of(R"(
id = "p"
[joints.box]
captured_bottom = { plate = "bottom" }
[parts.bottom]
marks = [{ bottom_branding = {}, when = false }, { bottom_branding = {} }]
)");
  EvalScope scope = scope_of(definition);
  Trace trace;
  auto built = build_part(scope, "bottom", {}, trace.steps(), trace.builders_for());
  ASSERT_TRUE(built.has_value()) << built.error().message;
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"captured box", "holes", "branding", "text", "vents"}));
  ASSERT_TRUE(trace.branding.has_value());
  EXPECT_EQ(trace.branding->cavity_height, 37);
  // 37 × 100 × 60 mm³ is 0.222 litres.
  EXPECT_EQ(trace.branding->volume_text, "0.0 L");
  EXPECT_EQ(built->name, "bottom");
  // The 5 is the scope's thickness, not the fakes' 3: build_part made this part from the captured
  // outline.
  EXPECT_EQ(built->thickness, 5);

  // The inner quotes make the style a text literal inside an expression. There is no parts.bottom
  // table here, so the joint alone is enough to get the bottom built.
  Definition rabbeted = definition_of(R"(
id = "p"
[joints.box]
captured_bottom = { plate = "bottom", style = "'rabbet'" }
)");
  EvalScope rabbet_scope = scope_of(rabbeted);
  Trace rabbet_trace;
  ASSERT_TRUE(build_part(rabbet_scope, "bottom", {}, rabbet_trace.steps(), rabbet_trace.builders_for()).has_value());
  EXPECT_EQ(rabbet_trace.calls.front(), "rabbet");
}

TEST(BuildPart, BrandingNeedsACapturedBottom) {
  Definition definition = definition_of(R"(
id = "p"
[joints.lid]
edge_notch = { plate = "top", tab_width = 8, inset = 2, tab_round = 1 }
[parts.top]
plate = { offset = 0 }
marks = [{ bottom_branding = {} }]
)");
  EvalScope scope = scope_of(definition);
  Trace trace;
  auto built = build_part(scope, "top", {}, trace.steps(), trace.builders_for());
  // The notched road is otherwise valid here, so the error comes from the branding mark alone.
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().message, "top is not a captured bottom");
}

TEST(BuildPart, VolumeIsFlooredToHalfLitres) {
  // The three sizes are in millimetres: 149 × 100 × 100 is 1.49 litres and drops to 1.0, while 150
  // × 100 × 100 is exactly 1.5 and must stay there.
  EXPECT_EQ(half_litre_volume_text(149, 100, 100), "1.0 L");
  EXPECT_EQ(half_litre_volume_text(150, 100, 100), "1.5 L");
  EXPECT_EQ(half_litre_volume_text(100, 300, 300), "9.0 L");
  EXPECT_EQ(half_litre_volume_text(0, 300, 300), "0.0 L");
  // Engraved on the part, so the same whatever the process's locale.
  test_support::ScopedLocale locale(test_support::kDecimalCommaLocale);
  // Without this a machine lacking the locale would pass the next check without testing anything.
  ASSERT_TRUE(locale.ok()) << test_support::ScopedLocale::missing(test_support::kDecimalCommaLocale);
  EXPECT_EQ(half_litre_volume_text(150, 100, 100), "1.5 L");
}

TEST(BuildPart, OnlyTheFirstBuilderSectionIsTried) {
  Definition definition = definition_of(R"(
id = "p"
[parts.plate]
tray = { role = "bottom" }
qr_plate = { w = 1 }
)");
  EvalScope scope = scope_of(definition);
  Trace trace;
  ASSERT_TRUE(build_part(scope, "plate", {}, trace.steps(), trace.builders_for()).has_value());
  // The tray section is written first, yet qr_plate is asked, so the order in the text does not
  // decide. The tray builder must not be tried afterwards.
  EXPECT_EQ(trace.builders, (std::vector<std::string>{"qr_plate"}));
  EXPECT_TRUE(trace.calls.empty());  // a built part comes back as the builder made it
}

TEST(BuildPart, DeclinedBuildersFallThroughToTheOutlineRoad) {
  Definition definition = definition_of(R"(
id = "p"
[parts.side]
tray = { role = "front" }
outline = { start = [0, 0], path = [{ line = [10, 0], tab = true }, { arc = { to = [10, 10] }, tab = true }, { line = [0, 10], tab = false }] }
)");
  EvalScope scope = scope_of(definition);
  Trace trace;
  trace.decline = true;
  auto built = build_part(scope, "side", {}, trace.steps(), trace.builders_for());
  ASSERT_TRUE(built.has_value()) << built.error().message;
  EXPECT_EQ(trace.builders, (std::vector<std::string>{"tray"}));
  // The outline road has steps of its own between the holes and the text, and no vents step,
  // unlike the notched and captured roads.
  EXPECT_EQ(trace.calls,
            (std::vector<std::string>{"outline", "holes", "face marks", "maker mark", "pattern", "text"}));
  // The arc's tab is ignored; a false tab on a line still marks its edge.
  EXPECT_EQ(built->edge_marks, (std::vector<EdgeMark>{{{0, 0}, {10, 0}, true, false}, {{10, 10}, {0, 10}, false, false}}));
}

TEST(BuildPart, OutlineTabFaults) {
  struct Case {
    const char* outline;
    const char* error;  // null: builds with no edge marks
  };
  // The fake outline step accepts anything, so these errors come from reading the tabs. A table
  // with rounded or mirror is not searched for tabs, which is why its path = 3 goes unnoticed.
  const Case cases[] = {
      {"{ start = [0, 0] }", "an outline has a path"},
      {"{ start = [0, 0], path = 3 }", "an outline has a path"},
      {"{ start = [0, 0], path = [{ line = [1, 0], tab = 1 }] }", "expected true or false, got 1"},
      {"{ rounded = 1, path = 3 }", nullptr},
      {"{ mirror = 'x' }", nullptr},
  };
  for (const Case& c : cases) {
    Definition definition = definition_of(std::string("id = \"p\"\n[parts.side]\noutline = ") + c.outline + "\n");
    EvalScope scope = scope_of(definition);
    Trace trace;
    auto built = build_part(scope, "side", {}, trace.steps(), trace.builders_for());
    if (c.error == nullptr) {
      ASSERT_TRUE(built.has_value()) << c.outline << ": " << built.error().message;
      EXPECT_TRUE(built->edge_marks.empty());
    } else {
      ASSERT_FALSE(built.has_value()) << c.outline;
      EXPECT_EQ(built.error().message, c.error);
    }
  }
}

TEST(BuildPart, PivotAddsFeetAndTabPoints) {
  Definition definition = definition_of(R"(
id = "p"
[joints.hinge]
pivot = { part = "arm", arm = [12, 30], foot_width = 8, hook = 3 }
[parts.arm]
outline = { rectangle = [40, 10] }
)");
  EvalScope scope = scope_of(definition);
  Trace trace;
  auto built = build_part(scope, "arm", {}, trace.steps(), trace.builders_for());
  ASSERT_TRUE(built.has_value()) << built.error().message;
  // The 30 is the arm's second distance, and 7 matches half the foot width plus the hook, 8 / 2 +
  // 3. Only the presence of this call is checked, not its place in the order.
  EXPECT_NE(std::find(trace.calls.begin(), trace.calls.end(), "feet 30 7"), trace.calls.end());
  EXPECT_EQ(built->edge_marks, (std::vector<EdgeMark>{{{0, 0}, {30, 0}, true, false}}));
  // inner = walls.inner - fit.slide
  double inner = 20 - scope.number("fit.slide").value();
  // Each axle is a pair of points running from the arm's first distance, 12, to inner, at half the
  // foot width, 8 / 2 = 4; the second pair mirrors the first in x.
  EXPECT_EQ(built->tab_points, (std::vector<Point>{{12, 4}, {inner, 4}, {-12, 4}, {-inner, 4}}));

  struct Case {
    const char* arm;
    const char* error;
  };
  const Case faults[] = {
      {"", "pivot has no arm"},
      {"arm = 5, ", "expected a list of numbers, got 5"},
      {"arm = [1, 2, 3], ", "a pivot's arm is two distances"},
  };
  for (const Case& c : faults) {
    // Each arm text brings its own trailing comma, so the empty one still leaves a valid inline
    // table.
    Definition faulty = definition_of(std::string("id = \"p\"\n[joints.hinge]\npivot = { part = \"arm\", ") + c.arm +
                                      "foot_width = 8, hook = 3 }\n[parts.arm]\noutline = { rectangle = [40, 10] }\n");
    EvalScope faulty_scope = scope_of(faulty);
    Trace faulty_trace;
    auto refused = build_part(faulty_scope, "arm", {}, faulty_trace.steps(), faulty_trace.builders_for());
    ASSERT_FALSE(refused.has_value()) << c.arm;
    EXPECT_EQ(refused.error().message, c.error);
  }
}

TEST(BuildPart, PlatesAndPartsWithoutAShape) {
  Definition definition = definition_of("id = \"p\"\n[parts.face]\nplate = { plan = \"walls\" }\n[parts.wall]\n");
  EvalScope scope = scope_of(definition);
  Trace trace;
  ASSERT_TRUE(build_part(scope, "face", {}, trace.steps(), trace.builders_for()).has_value());
  // The plate builder's part comes back as it is: no holes, text or other step may follow.
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"plate builder"}));
  // An empty table and a part that is not defined at all must end in the same error.
  for (const char* part : {"wall", "ghost"}) {
    auto built = build_part(scope, part, {}, trace.steps(), trace.builders_for());
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().message,
              "internal error: " + std::string(part) + ": a part that is neither a wall nor a plate has no builder");
    EXPECT_EQ(built.error().code, "not_built");
  }
}

// With the default steps a pivot part gets the straight edges of its feet
// (within the arm's outer x and below the hook) and its two axle segments.
TEST(BuildPart, PivotFeetAndAxles) {
  Definition definition = definition_of(R"(
id = "p"
[joints.hinge]
pivot = { part = "arm", arm = [12, 30], foot_width = 8, hook = 3 }
[parts.arm]
outline = { start = [-31, 0], path = [{ line = [-30, 0] }, { line = [30, 0] }, { line = [30, 7] },
  { line = [40, 7] }, { line = [40, 20] }, { line = [-40, 20] }, { line = [-40, 7] }, { line = [-30, 7] }] }
)");
  EvalScope scope = scope_of(definition);
  Trace trace;
  // Only the outline and feet steps go back to the real ones; the rest still record, so the marks
  // below are worked out from the real path.
  PartElementSteps steps = trace.steps();
  steps.outline_from_steps = default_part_element_steps().outline_from_steps;
  steps.pin_feet_lines = default_part_element_steps().pin_feet_lines;
  auto built = build_part(scope, "arm", {}, steps, trace.builders_for());
  ASSERT_TRUE(built.has_value()) << built.error().message;
  // (−31, 0) lies past the arm's outer x, and so do the edges out at x = ±40.
  EXPECT_EQ(built->edge_marks, (std::vector<EdgeMark>{{{-30, 0}, {30, 0}, false, false},
                                                      {{30, 0}, {30, 7}, false, false}}));
  // The slide is read from the scope, not written as a number, so the test follows a change to its
  // default.
  const double inner = 20 - *scope.number("fit.slide");
  EXPECT_EQ(built->tab_points, (std::vector<Point>{{12, 4}, {inner, 4}, {-12, 4}, {-inner, 4}}));
}

TEST(BuildPart, EveryKindHasItsBuilder) {
  // Adding or removing a kind means changing this count. The null checks below show that plate is
  // no kind of its own, having its own step, and that keys are case-sensitive.
  EXPECT_EQ(kind_builders().size(), 22u);
  for (const KindBuilderRow& row : kind_builders()) EXPECT_TRUE(row.build) << row.key;
  EXPECT_EQ(kind_builder("plate"), nullptr);
  EXPECT_EQ(kind_builder("Tray"), nullptr);
  // The last kinds to join: a section's own refusal, not "not built yet".
  Definition definition = definition_of("id = \"p\"\n[parts.bin]\nstackable_bin = { role = \"back\" }\n");
  EvalScope scope = scope_of(definition);
  // Runs with the default steps and builders, so the lookup goes through the real table and not a
  // Trace.
  auto built = build_part(scope, "bin", {});
  ASSERT_FALSE(built.has_value());
  EXPECT_NE(built.error().code, "not_built") << built.error().message;
}

}  // namespace
}  // namespace kolvo::product
