#include "product/product_checks.h"

#include <gtest/gtest.h>

#include "base/float_text.h"
#include "product/defined_product.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"

namespace kolvo::product {
namespace product_checks_test {

using definition::EvalScope;
using definition::SpecTable;
using part::CutListEntry;
using part::PartGeometry;

DefinedProduct product_of(std::string_view text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value()) << text;
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  auto product = DefinedProduct::from_definition(std::move(definition).value());
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

std::string failure_of(const Status& status) { return status.has_value() ? "pass" : status.error().message; }

// Steps that pass wherever the fixture does not say otherwise.
ProductCheckSteps passing_steps() {
  ProductCheckSteps steps = default_product_check_steps();
  steps.check_wall_handle_and_crown = [](EvalScope&, std::string_view) -> Status { return ok(); };
  steps.assembly_grids = [](EvalScope&) -> Result<std::vector<SpecTable>> { return std::vector<SpecTable>{}; };
  steps.kind_check = [](std::string_view) -> const KindCheck* { return nullptr; };
  return steps;
}

TEST(ProductCheck, BoneFobsNeedLengthAndARoundEnoughKnuckle) {
  DefinedProduct fob = product_of("id = \"fob\"\ncategory = \"misc\"\n[parts.fob]\nupright_fob = { shape = \"'bone'\" }\n");
  struct Case {
    double length, width, tool;
    const char* failure;
  } cases[] = {
      // Exactly 1.5 W is long enough; its knuckle curve is W / 2 across.
      {30, 20, 3.175, "pass"},
      {29.96, 20, 3.175, "a bone needs L (30.0 mm) at least 1.5 times W (20.0 mm); lengthen it or narrow it"},
      {9, 6, 3.175,
       "a bone 6.0 mm wide curves in at 1.50 mm between its knuckles, tighter than the 3.175 mm TOOL can cut; widen "
       "it or use a smaller cutter"},
      // 2r = 3.175 exactly: the cutter still fits.
      {9.6, 6.35, 3.175, "pass"},
  };
  for (const Case& c : cases) {
    ProductCheckSteps steps = passing_steps();
    int outlines = 0;
    steps.upright_fob_shape = [&](EvalScope&, std::string_view part) -> Result<FobShape> {
      EXPECT_EQ(part, "fob");
      return FobShape{"bone", c.length, c.width};
    };
    steps.bone_outline = [&](double, double) -> Status {
      ++outlines;
      return ok();
    };
    Status status = check_product(fob, Settings({{"T", 5.0}, {"TOOL", c.tool}}), steps);
    EXPECT_EQ(failure_of(status), c.failure) << c.length << " × " << c.width;
  }
  // Another shape is not a bone; the outline's own failure passes through.
  ProductCheckSteps round = passing_steps();
  round.upright_fob_shape = [](EvalScope&, std::string_view) -> Result<FobShape> { return FobShape{"round", 1, 9}; };
  EXPECT_EQ(failure_of(check_product(fob, Settings(), round)), "pass");
  ProductCheckSteps narrow = passing_steps();
  narrow.upright_fob_shape = [](EvalScope&, std::string_view) -> Result<FobShape> { return FobShape{"bone", 9, 0}; };
  narrow.bone_outline = [](double, double) -> Status { return fail("a bone needs a positive width"); };
  EXPECT_EQ(failure_of(check_product(fob, Settings(), narrow)), "a bone needs a positive width");
  // The program's own steps read the fob's section, which has no length.
  EXPECT_EQ(failure_of(check_product(fob, Settings({{"T", 5.0}, {"TOOL", 3.175}}))), "upright_fob has no l");
}

// A rect box of outside L × W × H on T = 5 with a rabbeted bottom; its four
// walls are one part "side", present unless LID is "alone".
std::string box_text(std::string_view extra) {
  std::string text = R"(
id = "box"
category = "misc"
[params.L]
number = { default = 110, min = 1, max = 900 }
[params.W]
number = { default = 60, min = 1, max = 900 }
[params.LID]
choice = { none = "None", full = "Full", alone = "Lid alone" }
default = "full"
[walls]
plan = { rect = { length = "L", width = "W" } }
height = 65
corner = { finger = { count = 3 } }
sides = [ { part = "side", when = "LID != 'alone'" } ]

[parts.cover]
plate = { offset = 0 }
)";
  text += extra;
  return text;
}

Settings box(double length, double width, const char* lid = "full") {
  return Settings({{"T", 5.0}, {"TOOL", 3.175}, {"L", length}, {"W", width}, {"LID", lid}});
}

constexpr std::string_view kBottom = "[joints.bottom]\ncaptured_bottom = { style = \"'rabbet'\" }\n";

TEST(ProductCheck, BoxOrLidSizeAndOneCrownCheckPerWallPart) {
  DefinedProduct product = product_of(box_text(kBottom));
  ProductCheckSteps steps = passing_steps();
  std::vector<std::string> crowns;
  steps.check_wall_handle_and_crown = [&](EvalScope&, std::string_view side) -> Status {
    crowns.emplace_back(side);
    return ok();
  };
  EXPECT_EQ(failure_of(check_product(product, box(110, 60), steps)), "pass");
  EXPECT_EQ(crowns, (std::vector<std::string>{"side"}));
  EXPECT_EQ(failure_of(check_product(product, box(110, 10), steps)),
            "box is too small for its 5 mm walls: internal size is 100 × 0 × 60 mm; make it larger or use thinner stock");
  // Without its walls the item is a lid: only length and width count.
  crowns.clear();
  EXPECT_EQ(failure_of(check_product(product, box(110, 10, "alone"), steps)),
            "lid is too small for its 5 mm walls: size is 100 × 0 × 1 mm; make it larger or use thinner stock");
  EXPECT_TRUE(crowns.empty());
}

TEST(ProductCheck, GridJigTestsWrappedAsJig) {
  DefinedProduct product = product_of(box_text(kBottom));
  GridJigLayout router{3, 0.2, false, 0.2, 0.2, 1.55, 200, 100, 60, 5};
  struct Case {
    GridJigLayout layout;
    const char* failure;
  } cases[] = {
      {router, "pass"},
      // A laser's kerf narrows the slot below the bit.
      {[&] {
         GridJigLayout g = router;
         g.laser = true;
         return g;
       }(),
       "JIG: a 3.10 mm bit cannot cut the grid's 3.00 mm wall slots; use a narrower bit, thicker stock, or JIG none"},
      {[&] {
         GridJigLayout g = router;
         g.crown_half_width = 48;
         return g;
       }(),
       "JIG: a long wall stands 0.0 mm from the end walls' crown, short of the 3.0 mm a long bar needs; widen W or "
       "use JIG none"},
      {[&] {
         GridJigLayout g = router;
         g.cavity_height = 9;
         return g;
       }(),
       "JIG: a 9 mm deep cavity is too shallow for the grid's 9 mm wall slots at T=3.0 mm; use JIG none or thinner "
       "stock"},
      // Slots at 7.5 and 25.5, notches at 10.5 and 19.5: 3 − 3.2 apart.
      {[&] {
         GridJigLayout g = router;
         g.outer_length = 18;
         return g;
       }(),
       "JIG: a long bar's wall slot and a cross bar's notch stand 0.0 mm apart, short of the 3.10 mm bit; lengthen L "
       "or use JIG none"},
  };
  for (const Case& c : cases) {
    ProductCheckSteps steps = passing_steps();
    steps.assembly_grids = [](EvalScope&) -> Result<std::vector<SpecTable>> {
      return std::vector<SpecTable>{SpecTable{"assembly_grid", {}, std::nullopt, std::nullopt}};
    };
    steps.resolve_assembly_grid = [&](EvalScope&, const SpecTable&) -> Result<GridJigLayout> { return c.layout; };
    steps.build_assembly_grid_bars = [](const GridJigLayout&) -> Status { return ok(); };
    EXPECT_EQ(failure_of(check_product(product, box(110, 60), steps)), c.failure);
  }
  // The jig builder's own failure is wrapped too; a lid alone has no jig.
  ProductCheckSteps steps = passing_steps();
  steps.assembly_grids = [](EvalScope&) -> Result<std::vector<SpecTable>> { return std::vector<SpecTable>(1); };
  steps.resolve_assembly_grid = [&](EvalScope&, const SpecTable&) -> Result<GridJigLayout> { return router; };
  steps.build_assembly_grid_bars = [](const GridJigLayout&) -> Status { return fail("no room for the bars"); };
  EXPECT_EQ(failure_of(check_product(product, box(110, 60), steps)), "JIG: no room for the bars");
  EXPECT_EQ(failure_of(check_product(product, box(110, 60, "alone"), steps)), "pass");
}

TEST(ProductCheck, LidNotchesNeedRoomAlongAndAboveTheBottom) {
  const std::string notch = "[joints.lid]\nedge_notch = { tab_width = 20 }\nwhen = \"LID != 'none'\"\n";
  DefinedProduct product = product_of(box_text(std::string(kBottom) + notch));
  ProductCheckSteps steps = passing_steps();
  // Outside 60: 60 − 2 × (10 + 10) − 20.225 (the tab and the joint fit) leaves
  // −0.225 mm for the 3.175 mm cut web.
  EXPECT_EQ(failure_of(check_product(product, box(60, 60), steps)),
            "a 60.0 mm wall has no room for its two lid notches — make the box at least 3.4 mm longer, or leave the "
            "lid off");
  EXPECT_EQ(failure_of(check_product(product, box(60, 60, "none"), steps)), "pass");
  // Without a captured bottom only the room is tested (a lid alone needs no bottom).
  DefinedProduct bottomless = product_of(box_text(notch));
  EXPECT_EQ(failure_of(check_product(bottomless, box(110, 60, "alone"), steps)), "pass");
  EXPECT_EQ(failure_of(check_product(bottomless, box(60, 60, "alone"), steps)).substr(0, 20), "a 60.0 mm wall has n");
}

TEST(ProductCheck, DefinitionChecksInOrder) {
  DefinedProduct product = product_of(R"(
id = "c"
category = "misc"
[params.N]
number = { default = 3, min = 0, max = 10 }
[[checks]]
when = "N > 5"
require = "N < 8"
text = "N ({N:.1}) must stay under 8"
[[checks]]
require = "N"
text = "never shown"
[[checks]]
require = false
text = "{N"
)");
  ProductCheckSteps steps = passing_steps();
  EXPECT_EQ(failure_of(check_product(product, Settings({{"N", 9.0}}), steps)), "N (9.0) must stay under 8");
  EXPECT_EQ(failure_of(check_product(product, Settings({{"N", 3.0}}), steps)), "expected true or false, got 3");
  DefinedProduct third = product_of("id = \"c\"\ncategory = \"misc\"\n[[checks]]\nrequire = false\ntext = \"{N\"\n");
  EXPECT_EQ(failure_of(check_product(third, Settings(), steps)), "unclosed brace in '{N'");
}

TEST(ProductCheck, KindChecksRunInSectionOrderAndHolesOnlyWithACheck) {
  DefinedProduct product = product_of(R"(
id = "k"
category = "misc"
[params.D]
number = { default = 3, min = 0, max = 90 }
[parts.bin]
tray = { role = "bottom" }
divider = { role = "divider" }
[parts.plate]
outline = { rectangle = [40, 20] }
holes = [
  { circle = { d = "D", at = [5, 10] }, check = "a {D:.1} mm hole is too close to the edge" },
  { circle = { d = 19, at = [20, 10] } },
]
)");
  ProductCheckSteps steps = passing_steps();
  std::vector<std::string> kinds;
  static const KindCheck record_only = [](EvalScope&, std::string_view, const Settings&) -> Status { return ok(); };
  steps.kind_check = [&](std::string_view kind) -> const KindCheck* {
    kinds.emplace_back(kind);
    return &record_only;
  };
  const Settings settings({{"T", 3.0}, {"TOOL", 3.175}, {"D", 3.0}});
  EXPECT_EQ(failure_of(check_product(product, settings, steps)), "pass");
  // A part without checked holes is not built: the bin's builder is not in the program.
  EXPECT_EQ(kinds, (std::vector<std::string>{"tray", "divider", "hole", "hole"}));
  // The checked hole reaches within 3 mm of the edge; the unchecked one does
  // too but is never tested.
  EXPECT_EQ(failure_of(check_product(product, Settings({{"T", 3.0}, {"TOOL", 3.175}, {"D", 9.0}}), steps)),
            "a 9.0 mm hole is too close to the edge");
  // The program's own kind checks answer with the first kind's sentence: this
  // tray section gives none of the tray's sizes.
  ProductCheckSteps program = default_product_check_steps();
  EXPECT_EQ(failure_of(check_product(product, settings, program)), "tray has no l");
}

TEST(InsetContains, TheHoleMustStayInsideTheShrunkOutline) {
  const geometry::Polygon outline = geometry::Polygon::rect(0, 0, 40, 20).value();
  const geometry::Polygon hole = geometry::Polygon::rect(4, 4, 2, 2).value();
  EXPECT_TRUE(inset_contains(outline, hole, 3, 3.175).value());
  EXPECT_FALSE(inset_contains(outline, hole, 5, 4.5).value());
  // min(t, tool), t alone when the tool is no number.
  EXPECT_TRUE(inset_contains(outline, hole, 5, 3).value());
  EXPECT_FALSE(inset_contains(outline, hole, 5, std::nan("")).value());
  // A shrunk outline that vanishes holds nothing.
  EXPECT_FALSE(inset_contains(outline, hole, 11, 11).value());
}

TEST(ProductWarnings, TruthValuesOnlyInDefinitionOrder) {
  DefinedProduct product = product_of(R"(
id = "w"
category = "misc"
identity_defaults = { MAKER_MARK = "no" }
[params.N]
number = { default = 3, min = 0, max = 10 }
[[warnings]]
when = true
text = "always"
[[warnings]]
when = "N > 5"
text = "N is {N}"
[[warnings]]
when = "N > 5"
text = "N is {N}"
)");
  EXPECT_EQ(product.warnings(Settings({{"N", 9.0}})).value(),
            (std::vector<std::string>{"always", "N is 9", "N is 9"}));
  EXPECT_EQ(product.warnings(Settings({{"N", 1.0}})).value(), (std::vector<std::string>{"always"}));
  EXPECT_TRUE(product_of("id = \"e\"\ncategory = \"misc\"\n").warnings(Settings()).value().empty());
  DefinedProduct numeric = product_of("id = \"n\"\ncategory = \"misc\"\n[[warnings]]\nwhen = 1\ntext = \"x\"\n");
  EXPECT_EQ(numeric.warnings(Settings()).error().message, "expected true or false, got 1");
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace product_checks_test {

// A rect box whose long walls (L) carry a crown C wide and whose end walls (W)
// carry a handle; with `captured`, a rabbeted bottom of the stock's 5 mm sits
// in the walls' lower edge.
DefinedProduct crowned_box(bool captured, bool switchable = false) {
  std::string text = R"(
id = "crowned"
category = "misc"
stock = ["T", "TOOL"]
[params.L]
number = { default = 300, min = 1, max = 900 }
[params.W]
number = { default = 200, min = 1, max = 900 }
[params.H]
number = { default = 100, min = 1, max = 900 }
[params.C]
number = { default = 90, min = 0, max = 900 }
[walls]
plan = { rect = { length = "L", width = "W" } }
height = "H"
corner = { finger = { count = 3 } }
sides = [{ part = "long_wall", at = [0, 2] }, { part = "end_wall", at = [1, 3] }]
[parts.long_wall]
features = [{ crown = { edge = "top", width = "C", height = 3 } }]
[parts.end_wall]
features = [{ handle = {} }]
)";
  if (switchable) text.replace(text.find("{ handle = {} }"), 15, "{ when = \"W > 0\", handle = {} }");
  if (captured) text += "[joints.bottom]\ncaptured_bottom = { style = \"'rabbet'\" }\n";
  return product_of(text);
}

TEST(WallHandleAndCrown, LengthAndHeightAgainstCrownAndHandle) {
  struct Case {
    const char* wall;
    double length, width, height, crown;
    bool captured;
    const char* failure;
    double t = 5, tool = 3.175;
  } cases[] = {
      {"long_wall", 300, 200, 100, 90, false, "pass"},
      // The crown needs its width plus a wall thickness each side: 90 + 10.
      {"long_wall", 100, 200, 100, 90, false, "pass"},
      {"long_wall", 99, 200, 100, 90, false,
       "L (99 mm) is too narrow for the 90 mm stacking crown; use at least 100 mm"},
      // Handle length 0.44 × 200 = 88 clamped up to 100; it needs 100 + 2 (t + web),
      // 116.35 mm, named in whole millimetres rounded up.
      {"end_wall", 300, 200, 100, 90, false, "pass"},
      {"end_wall", 300, 110, 100, 90, false,
       "W (110 mm) is too narrow for the 100 mm handle; use at least 117 mm"},
      {"end_wall", 300, 116, 100, 90, false,
       "W (116 mm) is too narrow for the 100 mm handle; use at least 117 mm"},
      {"end_wall", 300, 117, 100, 90, false, "pass"},
      // Handle height min(0.3 × 100, 40) = 30 needs 40 mm of wall.
      {"end_wall", 300, 200, 39, 90, false,
       "H (39 mm) is too short for the 30 mm handle; use at least 40 mm"},
      // The 5 mm below a captured bottom's cavity adds to what the wall needs.
      {"end_wall", 300, 200, 44, 90, true,
       "H (44 mm) is too short for the 30 mm handle; use at least 45 mm"},
      {"end_wall", 300, 200, 45, 90, true, "pass"},
      // At t = 6 and a 3 mm web: 0.44 × 180 = 79.2 is raised to 100, which
      // needs 100 + 2 × 9 = 118 mm; a 110 mm wall is short of it.
      {"end_wall", 300, 180, 100, 90, false, "pass", 6, 3},
      {"end_wall", 300, 118, 100, 90, false, "pass", 6, 3},
      {"end_wall", 300, 110, 100, 90, false,
       "W (110 mm) is too narrow for the 100 mm handle; use at least 118 mm", 6, 3},
      // A 320 mm wall takes the longest handle, 140 mm (0.44 × 320 = 140.8),
      // whose hole is at most 40 mm high (0.3 × 140 = 42).
      {"end_wall", 300, 320, 49, 90, false,
       "H (49 mm) is too short for the 40 mm handle; use at least 50 mm"},
      {"end_wall", 300, 320, 50, 90, false, "pass"},
  };
  for (const Case& c : cases) {
    DefinedProduct product = crowned_box(c.captured);
    auto scope = product.scope(Settings(
        {{"T", c.t}, {"TOOL", c.tool}, {"L", c.length}, {"W", c.width}, {"H", c.height}, {"C", c.crown}}));
    ASSERT_TRUE(scope) << scope.error().message;
    EXPECT_EQ(failure_of(check_wall_handle_and_crown(*scope, c.wall)), c.failure)
        << c.wall << " " << c.length << " × " << c.width << " × " << c.height;
  }
}

// Only a handle some setting turns on is offered to be turned off; a box
// whose handle is always cut is told only the size it needs.
TEST(WallHandleAndCrown, TheHandleIsOfferedOffOnlyWhereASettingTurnsItOn) {
  for (const bool switchable : {false, true}) {
    DefinedProduct product = crowned_box(false, switchable);
    auto scope = product.scope(Settings({{"T", 5.0}, {"TOOL", 3.175}, {"L", 300.0}, {"W", 110.0}, {"H", 100.0}, {"C", 90.0}}));
    ASSERT_TRUE(scope) << scope.error().message;
    EXPECT_EQ(failure_of(check_wall_handle_and_crown(*scope, "end_wall")),
              std::string("W (110 mm) is too narrow for the 100 mm handle; use at least 117 mm") +
                  (switchable ? " (or turn the handle off)" : ""));
  }
}

TEST(WallHandleAndCrown, ALabelIsThePlanTextOfTheWallsAxis) {
  DefinedProduct product = crowned_box(false);
  auto scope = product.scope(Settings({{"T", 5.0}}));
  ASSERT_TRUE(scope) << scope.error().message;
  EXPECT_EQ(wall_size_label(*scope, "long_wall"), "L");
  EXPECT_EQ(wall_size_label(*scope, "end_wall"), "W");
  EXPECT_EQ(wall_size_label(*scope, "lid"), "L");  // not a wall: the length's text
}

// The board's warning names the pieces the nest cannot place on an empty
// board: it keeps each outline the cut width inside the clamping border (at
// least half the spacing from the edge), and turns only a piece that may turn.
TEST(BoardFitWarnings, NameEveryPieceTheNestCannotPlace) {
  DefinedProduct product = product_of("id = \"w\"\ncategory = \"misc\"\n");
  struct Case {
    const char* what;
    Settings::Map stock;
    double width, length;  // the piece as built, along x and y
    bool may_turn;
    bool warned;
  };
  const Settings::Map board{{"SHEET_W", 1200.0}, {"SHEET_L", 600.0}};
  auto with = [&](Settings::Map extra) {
    Settings::Map all = board;
    for (auto& [key, value] : extra) all.insert_or_assign(key, value);
    return all;
  };
  // The router's 3.175 mm cut and the 5 mm border leave 1183.65 × 583.65.
  const Case cases[] = {
      {"within the room", board, 1183.6, 583.6, true, false},
      {"past the cut, inside the border", board, 1183.7, 400, true, true},
      {"too wide either way round", board, 583.7, 583.7, true, true},
      {"upright, may turn", board, 400, 700, true, false},
      {"upright, kept as built", board, 400, 700, false, true},
      {"lying, kept as built", board, 700, 400, false, false},
      {"kept as built on a board set lengthwise", {{"SHEET_W", 600.0}, {"SHEET_L", 1200.0}}, 700, 400, false, true},
      // The laser's 0.2 mm kerf leaves 1189.6.
      {"laser within", with({{"MACHINING", std::string("laser")}}), 1189.5, 100, true, false},
      {"laser past", with({{"MACHINING", std::string("laser")}}), 1189.7, 100, true, true},
      // No border: half the 9.35 mm spacing is the larger, 1190.65 left.
      {"no border within", with({{"CLAMP_BORDER", 0.0}}), 1190.6, 100, true, false},
      {"no border past", with({{"CLAMP_BORDER", 0.0}}), 1190.7, 100, true, true},
      // A 20 mm keep: 26.35 mm between parts, 13.175 mm from the edge.
      {"wide spacing", with({{"KEEP_STOCK", 20.0}}), 1180, 100, true, true},
      // A 50 mm extra border keeps outlines 58.175 mm from its edge: 1133.65 left.
      {"extra border within", with({{"BORDER_LEFT", 50.0}}), 1133.6, 100, true, false},
      {"extra border past", with({{"BORDER_LEFT", 50.0}}), 1133.7, 100, true, true},
      {"extra border along the length", with({{"BORDER_TOP", 50.0}}), 100, 533.7, false, true},
      // One narrower than the spacing less the border and cut gets no strip
      // from the nest, which keeps the outline where it would without it.
      {"a border the nest keeps no strip for", with({{"BORDER_LEFT", 1.0}}), 1183.6, 100, true, false},
  };
  for (const Case& c : cases) {
    PartGeometry piece("side_panel", geometry::Polygon::rect(0, 0, c.width, c.length).value(), 6.0);
    piece.orientation = c.may_turn ? 2 : 0;
    const std::vector<CutListEntry> built{{std::move(piece), 1}};
    auto warnings = product_warnings(product, Settings(c.stock), &built);
    ASSERT_TRUE(warnings.has_value()) << c.what << ": " << warnings.error().message;
    ASSERT_EQ(warnings->size(), c.warned ? 1u : 0u) << c.what;
    if (c.warned) {
      EXPECT_NE(warnings->front().find("\"side panel\""), std::string::npos) << warnings->front();
    }
  }
}

// A product's own parameter of an extra border's name (a pegboard's margin)
// is the item's: the board's room is the stock's without it.
TEST(BoardFitWarnings, AProductsOwnBorderParameterIsNoBoardBorder) {
  const std::vector<CutListEntry> built{{PartGeometry("panel", geometry::Polygon::rect(0, 0, 1180, 100).value(), 6.0), 1}};
  const Settings settings({{"SHEET_W", 1200.0}, {"SHEET_L", 600.0}, {"BORDER_LEFT", 50.0}});
  auto board_border = product_warnings(product_of("id = \"w\"\ncategory = \"misc\"\n"), settings, &built);
  ASSERT_TRUE(board_border.has_value()) << board_border.error().message;
  EXPECT_EQ(board_border->size(), 1u);
  auto own = product_warnings(product_of("id = \"w\"\ncategory = \"misc\"\n[params.BORDER_LEFT]\nnumber = { default = 20, "
                                         "min = 0, max = 100 }\n"),
                              settings, &built);
  ASSERT_TRUE(own.has_value()) << own.error().message;
  EXPECT_EQ(own->size(), 0u) << own->front();
}

TEST(BoardFitWarnings, SayTheRoomTheBoardLeaves) {
  DefinedProduct product = product_of("id = \"w\"\ncategory = \"misc\"\n");
  const std::vector<CutListEntry> built{
      {PartGeometry("top_bottom", geometry::Polygon::rect(0, 0, 300, 1184.3).value(), 6.0), 2},
      {PartGeometry("back", geometry::Polygon::rect(0, 0, 500, 500).value(), 6.0), 1}};
  auto warnings = product_warnings(product, Settings({{"SHEET_W", 1200.0}, {"SHEET_L", 600.0}}), &built);
  ASSERT_TRUE(warnings.has_value()) << warnings.error().message;
  EXPECT_EQ(*warnings, std::vector<std::string>{
                           "The part \"top bottom\" (300 × 1184.3 mm) is larger than the 1183.7 × 583.7 mm a "
                           "1200 × 600 mm board leaves inside its 5 mm clamping border and 3.2 mm cut: it will not "
                           "nest on this stock."});
  // Extra borders are named with the border and cut.
  auto bordered = product_warnings(
      product, Settings({{"SHEET_W", 1200.0}, {"SHEET_L", 600.0}, {"BORDER_LEFT", 50.0}, {"BORDER_TOP", 12.5}}),
      &built);
  ASSERT_TRUE(bordered.has_value()) << bordered.error().message;
  ASSERT_EQ(bordered->size(), 1u);
  EXPECT_EQ(bordered->front(), "The part \"top bottom\" (300 × 1184.3 mm) is larger than the 1133.7 × 571.2 mm a "
                               "1200 × 600 mm board leaves inside its 5 mm clamping border, 3.2 mm cut and extra "
                               "borders (left 50 mm, top 12.5 mm): it will not nest on this stock.");
  // A board no wider than its border and cut leaves no room: no size below
  // nothing is named.
  const std::vector<CutListEntry> small{{PartGeometry("back", geometry::Polygon::rect(0, 0, 50, 50).value(), 6.0), 1}};
  for (const double narrow : {10.0, 16.3}) {
    auto none = product_warnings(product, Settings({{"SHEET_W", narrow}, {"SHEET_L", 600.0}}), &small);
    ASSERT_TRUE(none.has_value()) << none.error().message;
    EXPECT_EQ(*none, std::vector<std::string>{"The part \"back\" (50 × 50 mm) cannot nest on this stock: a " +
                                              format_display(narrow) +
                                              " × 600 mm board leaves no room inside its 5 mm clamping border and "
                                              "3.2 mm cut; use a larger board or a narrower clamping border."});
  }
}

}  // namespace
}  // namespace kolvo::product
