/*
 * Pins down how a product text becomes a `Definition`: the message and key path of each fault, the
 * defaults for what is left out, and the order in which keys are kept. `read_snippet` gives the
 * definition or its error, and `snippet_error` gives a failure as one string of message, bar and
 * key path. The faults stand first as a table of data that one test walks through. The tests after
 * it mostly read good texts, from the empty one to nested assembly steps, and compare the records
 * that come out.
 */
#include "definition/read_definition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "definition/tests/reader_test_support.h"
#include "definition/value_forms.h"

namespace kolvo::definition {
namespace read_definition_test {

using testing::read_snippet;
using testing::snippet_error;

// The first fault in the order of the text is the one reported: with `id = "a"`, `stock = 5`,
// `nope = 1` it is `stock`, not the unknown `nope`. A missing field is reported only after the
// keys present have been read, so `[from]` with `stray = 1` names `stray` although `product` is
// missing too. Where several required fields are absent, the first in the record's own order is
// named, as `default` is for `int_list = { min = 2 }`.
struct ErrorCase {
  // Records written as arrays fill their fields by place. For a short array, the number in
  // `invalid length` is the place of the first absent element without a default, not the array's
  // length: an empty vent gives 1, since place 0 (`prefix`) has a default and place 1 (`group`)
  // does not. A field that a table may omit can thus be required in an array: `number = [47, 5,
  // 600]` fails for want of `zero`. An array with one element too many is reported with its own
  // length, as 9 for a vent of eight fields.
  const char* text;
  // The path names the keys leading to the fault and leaves out list positions, so `stock = ["T",
  // 3]` gives plain `stock`. An unknown or missing field is charged to the table that should hold
  // it: `lable` in `[params.SIZE]` gives `params.SIZE`. An unknown key at top level has an empty
  // path, and the string then ends at the bar, as for `Title`.
  const char* error;  // "message | key.path"
};

// Each product text snippet fails with exactly this message and key path.
const ErrorCase kErrorCases[] = {
    // top level
    {"Title = \"x\"",
     "unknown field `Title`, expected one of `id`, `title`, `category`, `publishable`, `description`, `related`, "
     "`from`, `stock`, `stock_first`, `stock_roles`, `decorations`, `vents`, `param_sets`, `params`, "
     "`renamed_params`, `retired`, `presets`, `let`, `walls`, `fields`, `stock_defaults`, `identity_defaults`, "
     "`unmarked`, `fills_offcuts`, `parts`, `joints`, `fold`, `front`, `stacking`, `assembly`, `numbered`, "
     "`numbered_holes`, `printed`, `pictured_from`, `linked`, `built_upside_down`, `checks`, `warnings`, "
     "`readouts`, `fitting` |"},
    {"stock = \"T\"", "invalid type: string \"T\", expected a sequence | stock"},
    {"stock = [\"T\", 3]", "invalid type: integer `3`, expected a string | stock"},
    {"stock_first = \"true\"", "invalid type: string \"true\", expected a boolean | stock_first"},
    {"unmarked = 1", "invalid type: integer `1`, expected a boolean | unmarked"},
    {"renamed_params = { BLOCK = 2 }", "invalid type: integer `2`, expected a string | renamed_params.BLOCK"},
    {"id = \"a\"\nstock = 5\nnope = 1", "invalid type: integer `5`, expected a sequence | stock"},
    {"id = 5", "invalid type: integer `5`, expected a string | id"},
    {"title = 2.5", "invalid type: floating point `2.5`, expected a string | title"},
    {"title = 3.0", "invalid type: floating point `3.0`, expected a string | title"},
    {"title = [1]", "invalid type: sequence, expected a string | title"},
    {"title = {}", "invalid type: map, expected a string | title"},
    {"title = \"ok\"\ndescription = \"\"\"a\"b\\\\\"\"\"\nrelated = \"q\\\"\\n\"",
     "invalid type: string \"q\\\"\\n\", expected a sequence | related"},
    {"built_upside_down = [1]", "data did not match any variant of untagged enum Scalar | built_upside_down"},
    // from
    {"from = \"tray\"", "invalid type: string \"tray\", expected struct From | from"},
    {"[from]\nparts = []", "missing field `product` | from"},
    {"[from]\nproduct = \"p\"", "missing field `parts` | from"},
    {"from = []", "invalid length 0, expected struct From with 4 elements | from"},
    {"from = [\"p\"]", "invalid length 1, expected struct From with 4 elements | from"},
    {"from = [\"p\", [], {}, {}, 1]", "invalid length 5, expected fewer elements in array | from"},
    {"[from]\nProduct = \"p\"", "unknown field `Product`, expected one of `product`, `parts`, `set`, `params` | from"},
    {"[from]\nstray = 1\nparts = \"x\"",
     "unknown field `stray`, expected one of `product`, `parts`, `set`, `params` | from"},
    {"[from]\nproduct = \"p\"\nparts = \"x\"", "invalid type: string \"x\", expected a sequence | from.parts"},
    {"[from]\nproduct = \"p\"\nparts = [2]", "invalid type: integer `2`, expected a string | from.parts"},
    {"[from]\nproduct = \"p\"\nparts = []\nset = { LID = [1] }",
     "data did not match any variant of untagged enum Scalar | from.set.LID"},
    {"[from]\nproduct = \"p\"\nparts = []\nset = [1]", "invalid type: sequence, expected a map | from.set"},
    {"[from]\nproduct = \"p\"\nparts = []\n[from.params.L]\nlable = \"x\"",
     "unknown field `lable`, expected one of `when`, `group`, `label`, `help`, `number`, `count`, `choice`, "
     "`choice_lists`, `default`, `stock`, `int_list`, `string_list`, `text_list`, `text`, `widget`, `core`, "
     "`presets` | from.params.L"},
    // stock roles
    {"stock_roles = [\"a\"]", "invalid type: sequence, expected a map | stock_roles"},
    {"[stock_roles.face]\nparts = []", "missing field `label` | stock_roles.face"},
    {"stock_roles = { face = \"Face\" }",
     "invalid type: string \"Face\", expected struct StockRoleDef | stock_roles.face"},
    {"[stock_roles.face]\nlabel = \"F\"\ncolour = 1",
     "unknown field `colour`, expected `label` or `parts` | stock_roles.face"},
    // decorations and vents
    {"[decorations]\nprefix = \"A\"", "invalid type: map, expected a sequence | decorations"},
    {"decorations = [\"SIDE_\"]", "invalid type: string \"SIDE_\", expected struct DecorationDef | decorations"},
    {"[[decorations]]\ngroup = \"g\"", "missing field `prefix` | decorations"},
    {"[[decorations]]\nprefix = \"p\"\ngroup = \"g\"", "missing field `style` | decorations"},
    {"[[decorations]]\nprefix = \"p\"\nname = 1",
     "unknown field `name`, expected one of `prefix`, `group`, `style`, `before_stock`, `when` | decorations"},
    {"[[decorations]]\nprefix = \"p\"\ngroup = \"g\"\nstyle = \"s\"\nwhen = true",
     "invalid type: boolean `true`, expected a string | decorations.when"},
    {"[[decorations]]\nprefix = \"p\"\ngroup = \"g\"\nstyle = \"s\"\nbefore_stock = \"yes\"",
     "invalid type: string \"yes\", expected a boolean | decorations.before_stock"},
    {"decorations = [[\"a\", \"b\", \"c\"]]",
     "invalid length 4, expected struct DecorationDef with 5 elements | decorations"},
    {"decorations = [[\"a\", \"b\", \"c\", true]]",
     "invalid length 4, expected struct DecorationDef with 5 elements | decorations"},
    {"decorations = [[\"a\"]]", "invalid length 1, expected struct DecorationDef with 5 elements | decorations"},
    {"decorations = [[\"a\", \"b\", \"c\", true, \"w\", 1]]",
     "invalid length 6, expected fewer elements in array | decorations"},
    {"[[vents]]\nprefix = \"p\"", "missing field `web` | vents"},
    {"[[vents]]\nweb = 3", "missing field `size` | vents"},
    {"[[vents]]\nweb = \"3\"", "invalid type: string \"3\", expected f64 | vents.web"},
    {"[[vents]]\nweb = 3\nsize = { default = 1, min = 1, max = 2 }\nborder = true",
     "invalid type: boolean `true`, expected f64 | vents.border"},
    {"[[vents]]\nweb = 3\nsize = 7", "invalid type: integer `7`, expected struct NumberDef | vents.size"},
    {"[[vents]]\nweb = 3\nsize = { default = 7, min = 2 }", "missing field `max` | vents.size"},
    {"vents = [[]]", "invalid length 1, expected struct VentDef with 8 elements | vents"},
    {"vents = [[\"p\", \"g\"]]", "invalid length 2, expected struct VentDef with 8 elements | vents"},
    {"vents = [[\"p\", \"g\", \"w\"]]", "invalid length 4, expected struct VentDef with 8 elements | vents"},
    {"vents = [[\"p\", \"g\", \"w\", true, 2, [1, 2, 3, \"z\"], 4]]",
     "invalid length 7, expected struct VentDef with 8 elements | vents"},
    {"vents = [[\"p\", \"g\", \"w\", true, 2, [1, 2, 3, \"z\"], 4, \"b\", 9]]",
     "invalid length 9, expected fewer elements in array | vents"},
    {"[[vents]]\nweb = 3\nsize = { default = 1, min = 1, max = 2 }\n[[vents]]\nweb = 3",
     "missing field `size` | vents"},
    // params, retired
    {"[[params]]\nlabel = \"x\"", "invalid type: sequence, expected a map | params"},
    {"[params.SIZE]\nlable = \"x\"",
     "unknown field `lable`, expected one of `when`, `group`, `label`, `help`, `number`, `count`, `choice`, "
     "`choice_lists`, `default`, `stock`, `int_list`, `string_list`, `text_list`, `text`, `widget`, `core`, "
     "`presets` | params.SIZE"},
    {"[params.SIZE]\npresets = \"yes\"", "invalid type: string \"yes\", expected a boolean | params.SIZE.presets"},
    {"[params.SIZE]\nchoice_lists = \"tilings\"",
     "invalid type: string \"tilings\", expected a sequence | params.SIZE.choice_lists"},
    {"params = { W = 5 }", "invalid type: integer `5`, expected struct ParamDef | params.W"},
    {"[params.W]\nnumber = { min = 5, max = 600 }", "missing field `default` | params.W.number"},
    {"[params.W]\nnumber = { default = \"47\", min = 5, max = 600 }",
     "invalid type: string \"47\", expected f64 | params.W.number.default"},
    {"[params.W]\nnumber = { default = 1, min = 1, max = 2, step = 1 }",
     "unknown field `step`, expected one of `default`, `min`, `max`, `zero` | params.W.number"},
    {"[params.W]\nnumber = { default = 1, min = 1, max = 2, zero = 0 }",
     "invalid type: integer `0`, expected a string | params.W.number.zero"},
    {"[params.W]\nnumber = [47, 5, 600]", "invalid length 3, expected struct NumberDef with 4 elements | params.W.number"},
    {"[params.W]\nnumber = [47, 5, 600, \"a\", 1]",
     "invalid length 5, expected fewer elements in array | params.W.number"},
    {"[params.W]\nint_list = { default = [10], min = 2 }", "missing field `max` | params.W.int_list"},
    {"[params.W]\nint_list = { min = 2 }", "missing field `default` | params.W.int_list"},
    {"[params.W]\nint_list = { default = [10.0], min = 2, max = 3 }",
     "invalid type: floating point `10.0`, expected i32 | params.W.int_list.default"},
    {"[params.W]\nint_list = { default = [3000000000], min = 2, max = 3 }",
     "invalid value: integer `3000000000`, expected i32 | params.W.int_list.default"},
    {"[params.W]\nint_list = { default = 10, min = 2, max = 3 }",
     "invalid type: integer `10`, expected a sequence | params.W.int_list.default"},
    {"[params.W]\nint_list = { default = [], min = 2, max = 3, step = 1 }",
     "unknown field `step`, expected one of `default`, `min`, `max` | params.W.int_list"},
    {"[params.W]\nint_list = [[10], 2]", "invalid length 2, expected struct IntListDef with 3 elements | params.W.int_list"},
    {"[params.W]\nstring_list = { default = [] }", "missing field `options` | params.W.string_list"},
    {"[params.W]\nstring_list = { options = { a = 1 } }",
     "invalid type: integer `1`, expected a string | params.W.string_list.options.a"},
    {"[params.W]\nstring_list = []",
     "invalid length 0, expected struct StringListDef with 2 elements | params.W.string_list"},
    {"[params.W]\nstring_list = \"a\"", "invalid type: string \"a\", expected struct StringListDef | params.W.string_list"},
    {"[retired]\nparam = \"S\"", "invalid type: map, expected a sequence | retired"},
    {"[[retired]]\nparam = \"S\"\nvalue = \"v\"\nbecomes = \"b\"", "missing field `note` | retired"},
    {"[[retired]]\nvalue = \"v\"\nbecomes = \"b\"", "missing field `param` | retired"},
    {"[[retired]]\nwhen = 1",
     "unknown field `when`, expected one of `param`, `value`, `becomes`, `note`, `params`, `set` | retired"},
    {"[[retired]]\nvalue = 6", "invalid type: integer `6`, expected a string | retired.value"},
    {"[[retired]]\nparam = \"S\"\nvalue = \"v\"\nbecomes = \"b\"\nnote = \"n\"\nset = { WIDTH = [] }",
     "data did not match any variant of untagged enum Scalar | retired.set.WIDTH"},
    {"retired = [[\"a\", \"b\", \"c\"]]", "invalid length 3, expected struct RetiredDef with 6 elements | retired"},
    {"retired = [[\"a\", \"b\", \"c\", \"d\", [], {}, 1]]",
     "invalid length 7, expected fewer elements in array | retired"},
    {"retired = [[\"a\", \"b\", \"c\", \"d\"], \"x\"]",
     "invalid type: string \"x\", expected struct RetiredDef | retired"},
    // presets: every fault is the one untagged message
    {"[[presets]]\nid = \"s\"\nlabel = \"S\"", "data did not match any variant of untagged enum Presets | presets"},
    {"[[presets]]\nid = \"s\"\nlable = \"S\"\nset = {}",
     "data did not match any variant of untagged enum Presets | presets"},
    {"[[presets]]\nid = \"s\"\nlabel = \"S\"\nwhen = true\nset = {}",
     "data did not match any variant of untagged enum Presets | presets"},
    {"[[presets]]\nid = 5\nlabel = \"S\"\nset = {}", "data did not match any variant of untagged enum Presets | presets"},
    {"[[presets]]\nid = \"s\"\nlabel = \"S\"\nset = { A = [1] }",
     "data did not match any variant of untagged enum Presets | presets"},
    {"presets = [[\"s\", \"S\", \"w\"]]", "data did not match any variant of untagged enum Presets | presets"},
    {"presets = [[\"s\", \"S\", \"w\", {}, 1]]", "data did not match any variant of untagged enum Presets | presets"},
    {"presets = {}", "data did not match any variant of untagged enum Presets | presets"},
    {"presets = { file = 5 }", "data did not match any variant of untagged enum Presets | presets"},
    {"presets = \"a.toml\"", "data did not match any variant of untagged enum Presets | presets"},
    {"presets = [\"a.toml\"]", "data did not match any variant of untagged enum Presets | presets"},
    {"[[presets]]\nfile = \"a.toml\"", "data did not match any variant of untagged enum Presets | presets"},
    // let
    {"let = [1]", "invalid type: sequence, expected a map | let"},
    {"let = \"x\"", "invalid type: string \"x\", expected a map | let"},
    {"let = { r = [1, 2] }", "data did not match any variant of untagged enum Scalar | let.r"},
    {"let = { r = { a = 1 } }", "data did not match any variant of untagged enum Scalar | let.r"},
    // walls
    {"walls = \"w\"", "invalid type: string \"w\", expected struct Walls | walls"},
    {"[walls]\nplan = { rect = {} }\nheight = 1\nsides = []", "missing field `corner` | walls"},
    {"[walls]\nheight = 1\ncorner = { finger = {} }", "missing field `plan` | walls"},
    {"[walls]\ndepth = 1", "unknown field `depth`, expected one of `plan`, `height`, `corner`, `sides` | walls"},
    {"[walls]\nPlan = 1", "unknown field `Plan`, expected one of `plan`, `height`, `corner`, `sides` | walls"},
    {"walls = [{ rect = {} }, 1, { finger = {} }]", "invalid length 3, expected struct Walls with 4 elements | walls"},
    {"walls = [{ rect = {} }, 1, { finger = {} }, [], 5]", "invalid length 5, expected fewer elements in array | walls"},
    {"[walls]\nplan = \"rect\"", "invalid type: string \"rect\", expected a map | walls.plan"},
    {"[walls]\nplan = { rect = {}, regular = {} }", "a node names one kind, got [\"rect\", \"regular\"] | walls.plan"},
    {"[walls]\nplan = { rect = {} }\nheight = 1\ncorner = { finger = {} }\nsides = { part = \"p\" }",
     "invalid type: map, expected a sequence | walls.sides"},
    {"[walls]\nplan = { rect = {} }\nheight = 1\ncorner = { finger = {} }\nsides = [{ at = [0] }]",
     "missing field `part` | walls.sides"},
    {"[walls]\nplan = { rect = {} }\nheight = 1\ncorner = { finger = {} }\nsides = [{ part = \"p\", at = 0 }]",
     "invalid type: integer `0`, expected a sequence | walls.sides.at"},
    {"[walls]\nplan = { rect = {} }\nheight = 1\ncorner = { finger = {} }\nsides = [[\"p\"]]",
     "invalid length 1, expected struct WallSide with 3 elements | walls.sides"},
    {"[walls]\nplan = { rect = {} }\nheight = 1\ncorner = { finger = {} }\nsides = [{ part = \"p\", when = [] }]",
     "data did not match any variant of untagged enum Scalar | walls.sides.when"},
    {"[walls]\nplan = { rect = {} }\nheight = 1\ncorner = { finger = {} }\nsides = [\"p\"]",
     "invalid type: string \"p\", expected struct WallSide | walls.sides"},
    // fields
    {"fields = [1]", "invalid type: sequence, expected a map | fields"},
    {"[fields.window]\nx = [1, 2]", "missing field `y` | fields.window"},
    {"[fields.window]\nz = 1", "unknown field `z`, expected `x` or `y` | fields.window"},
    {"fields = { window = 3 }", "invalid type: integer `3`, expected struct Field | fields.window"},
    {"[fields.window]\nx = 3", "invalid type: integer `3`, expected a sequence | fields.window.x"},
    {"fields = { window = [[1, 2]] }", "invalid length 1, expected struct Field with 2 elements | fields.window"},
    {"[fields.window_field]\nx = [{}]\ny = []",
     "data did not match any variant of untagged enum Scalar | fields.window_field.x"},
    // parts
    {"parts = []", "invalid type: sequence, expected a map | parts"},
    {"parts = { side = \"x\" }", "invalid type: string \"x\", expected struct PartDef | parts.side"},
    {"[parts.side]\nName = 1",
     "unknown field `Name`, expected one of `name`, `cut`, `plate`, `outline`, `copies`, `pumpkin_stem`, `tray`, "
     "`divider_tray`, `divider`, `stackable_bin`, `bin_clip`, `dice_tower`, `ur_box`, `rack_mini`, "
     "`rack_cantilever`, `rack_shelf`, `rack_manager`, `rack_rail`, `rack_baffle`, `rack_panel`, `cabinet`, "
     "`pocket_stand`, `frustum`, `tile`, `upright_fob`, `skadis_panel`, `qr_plate`, `openings`, `holes`, "
     "`features`, `marks` | parts.side"},
    {"[parts.side]\nplate = \"walls\"", "invalid type: string \"walls\", expected a map | parts.side.plate"},
    {"[parts.side]\ntray = []", "invalid type: sequence, expected a map | parts.side.tray"},
    {"[parts.side]\nopenings = { plan = 1 }", "invalid type: map, expected a sequence | parts.side.openings"},
    {"[parts.side]\nholes = [\"x\"]", "invalid type: string \"x\", expected a map | parts.side.holes"},
    {"[parts.side]\nfeatures = [{ circle = {}, window = true }]",
     "a node names one kind, got [\"circle\", \"window\"] | parts.side.features"},
    {"[parts.side]\nfeatures = [{ circle = {}, check = {} }]",
     "a node names one kind, got [\"circle\", \"check\"] | parts.side.features"},
    {"[parts.side]\ncopies = []", "data did not match any variant of untagged enum Scalar | parts.side.copies"},
    {"parts = { a = {}, b = {}, c = { colour = 1 }, d = {}, e = {} }",
     "unknown field `colour`, expected one of `name`, `cut`, `plate`, `outline`, `copies`, `pumpkin_stem`, `tray`, "
     "`divider_tray`, `divider`, `stackable_bin`, `bin_clip`, `dice_tower`, `ur_box`, `rack_mini`, "
     "`rack_cantilever`, `rack_shelf`, `rack_manager`, `rack_rail`, `rack_baffle`, `rack_panel`, `cabinet`, "
     "`pocket_stand`, `frustum`, `tile`, `upright_fob`, `skadis_panel`, `qr_plate`, `openings`, `holes`, "
     "`features`, `marks` | parts.c"},
    // nodes: joints and printed
    {"joints = []", "invalid type: sequence, expected a map | joints"},
    {"joints = { j = 1 }", "invalid type: integer `1`, expected a map | joints.j"},
    {"[joints.j]\nwhen = \"x\"", "a node names one kind, got [] | joints.j"},
    {"[joints.j]\nid = 7\na = {}\nb = {}", "expected text, got Integer(7) | joints.j"},
    {"[joints.j]\nwhen = [1, \"a\"]\nt_slide = {}", "expected a scalar, got Array([Integer(1), String(\"a\")]) | joints.j"},
    {"[joints.j]\nt_slide = 3", "t_slide takes a mapping of arguments, got Integer(3) | joints.j"},
    {"[joints.j]\nt_slide = { id = 1.5 }", "expected text, got Float(1.5) | joints.j"},
    {"[joints.j]\nt_slide = { when = { a = 2.0 } }", "expected a scalar, got Table({\"a\": Float(2.0)}) | joints.j"},
    {"printed = { a = {} }", "invalid type: map, expected a sequence | printed"},
    {"printed = [\"x\"]", "invalid type: string \"x\", expected a map | printed"},
};

// The table tells a wrong kind from a value out of range. For an i32, 10.0 is an `invalid type`
// although it is whole, while 3000000000 is an integer above the maximum of 2147483647 and so an
// `invalid value`. Nodes word their faults differently: they print the value they found, such as
// `Integer(7)`, and a node with no kind or with two lists the kinds it got.
TEST(ReadDefinition, EachFaultGivesItsMessageAndKeyPath) {
  // The whole string is compared, field lists included, so a new field in a record changes the
  // rows that list its names. The parameter fields and the part fields each stand in two rows,
  // which have to change together. `EXPECT_EQ` lets the loop go on after a mismatch, and the
  // streamed text tells which row failed.
  for (const ErrorCase& c : kErrorCases) EXPECT_EQ(snippet_error(c.text), c.error) << c.text;
}

TEST(ReadDefinition, EmptyTextIsTheEmptyDefinition) {
  auto read = read_snippet("");
  ASSERT_TRUE(read.has_value());
  // This ties the reader to `definition_defaults()`. The checks below state some of the defaults
  // outright, so a wrong value shared by both would still show.
  EXPECT_EQ(read.value(), definition_defaults());
  const Definition& d = read.value();
  // These are optional fields, so the line tests presence and not content: an `id` of empty text
  // would count as set.
  EXPECT_FALSE(d.id || d.publishable || d.from || d.walls || d.fold || d.front || d.stacking || d.linked);
  EXPECT_FALSE(d.stock_first || d.unmarked || d.fills_offcuts);
  // Absent presets are the list form with nothing in it, not a file reference. The form is
  // asserted first because `std::get` throws when the variant holds another alternative.
  ASSERT_TRUE(std::holds_alternative<Presets::List>(d.presets.form));
  EXPECT_TRUE(std::get<Presets::List>(d.presets.form).presets.empty());
  EXPECT_TRUE(d.fitting.hardware.empty() && d.fitting.steps.empty());
  EXPECT_FALSE(d.fitting.trivial);
}

// Values that could be mistaken for absent ones have to arrive as set: an empty `id`, a `false`
// flag and an empty `front` list.
TEST(ReadDefinition, TopLevelValueKinds) {
  auto read = read_snippet(R"TOML(
id = ""
title = 1979-05-27
publishable = false
stock = []
front = []
renamed_params = { BLOCK = "SPACER" }
built_upside_down = "top_bottom.flat"
)TOML");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const Definition& d = read.value();
  EXPECT_EQ(d.id, "");
  // An unquoted date reaches the reader as its text, so it passes where a string is expected,
  // while `id = 5` in the fault table does not.
  EXPECT_EQ(d.title, "1979-05-27");
  // Comparing the optional with `false` also proves that it is set, since an empty optional is
  // unequal to `false`. A plain `EXPECT_FALSE` on its truth would test only presence. The last
  // line of the test covers the absent flag.
  EXPECT_EQ(d.publishable, false);
  EXPECT_TRUE(d.stock.empty());
  // The empty text above leaves `front` unset, whereas `front = []` sets it to an empty list.
  ASSERT_TRUE(d.front.has_value());
  EXPECT_TRUE(d.front->empty());
  EXPECT_EQ(*d.renamed_params.find("BLOCK"), "SPACER");
  EXPECT_EQ(d.built_upside_down, Scalar::text("top_bottom.flat"));
  EXPECT_FALSE(read_snippet("id = \"x\"").value().publishable.has_value());
}

// The maps keep their keys in the order the text first names them. None of the four expected lists
// is alphabetical, so a map that sorts its keys would fail here. `[parts.rib]` is written after
// the stock roles, yet it joins the `[parts]` table opened earlier and becomes its last key.
TEST(ReadDefinition, OrderedTablesKeepTheOrderOfTheText) {
  auto read = read_snippet(R"TOML(
[params.SIZE]
presets = true
[params.L]
number = { default = 47, min = 5, max = 600 }
[params.W]
stock = true
[params.A]
text = ""
[let]
zeta = 1
alpha = "zeta + 1"
[parts]
bottom = { plate = { plan = "walls", offset = "-t" } }
front_back = {}
side = {}
[stock_roles.walls]
label = "Walls"
parts = ["front_back", "side", "rib"]
[stock_roles.bottom]
label = "Bottom"
[parts.rib]
copies = "round(DIVIDERS)"
)TOML");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const Definition& d = read.value();
  // Generic because the maps hold different value types. It collects keys by iterating, so it
  // checks the very order that a loop over the definition sees.
  auto keys = [](const auto& map) {
    std::vector<std::string> out;
    for (const auto& [key, unused] : map) out.push_back(key);
    return out;
  };
  EXPECT_EQ(keys(d.params), (std::vector<std::string>{"SIZE", "L", "W", "A"}));
  EXPECT_EQ(keys(d.let), (std::vector<std::string>{"zeta", "alpha"}));
  EXPECT_EQ(keys(d.parts), (std::vector<std::string>{"bottom", "front_back", "side", "rib"}));
  EXPECT_EQ(keys(d.stock_roles), (std::vector<std::string>{"walls", "bottom"}));
  EXPECT_EQ(d.parts.find("rib")->copies, Scalar::text("round(DIVIDERS)"));
  // A stock role needs a `label`, but its `parts` may be left out and then read as an empty list.
  EXPECT_TRUE(d.stock_roles.find("bottom")->parts.empty());
  const ParamDef& length = *d.params.find("L");
  ASSERT_TRUE(length.number.has_value());
  // `default = 47` is an integer in the text and arrives as a floating point number. The omitted
  // `zero` stays unset.
  EXPECT_EQ(length.number->default_value, 47.0);
  EXPECT_FALSE(length.number->zero.has_value());
  EXPECT_TRUE(d.params.find("SIZE")->presets);
  EXPECT_EQ(d.params.find("W")->stock, true);
  // `stock` is optional, so a parameter that does not mention it is unset, which differs from
  // `stock = false`.
  EXPECT_FALSE(d.params.find("A")->stock.has_value());
  const PartDef& bottom = *d.parts.find("bottom");
  ASSERT_TRUE(bottom.plate.has_value());
  // A plate is kept as a table of keys and values, not turned into a record with named fields. Its
  // entries stand in the order of the text, so position 0 is `plan` and position 1 is `offset`.
  ASSERT_EQ(bottom.plate->size(), 2u);
  EXPECT_EQ((*bottom.plate)[0].key, "plan");
  EXPECT_EQ((*bottom.plate)[1].key, "offset");
}

TEST(ReadDefinition, ScalarForms) {
  // Reads one value through a whole product text, as the `let` entry `v`. The lambda returns a
  // value, so it cannot use `ASSERT_TRUE`, which returns without one. After a failed read it hands
  // back an empty `Scalar`, and the remaining cases still run.
  auto let = [](const std::string& value) {
    auto read = read_snippet("let = { v = " + value + " }");
    EXPECT_TRUE(read.has_value()) << value;
    return read ? *read.value().let.find("v") : Scalar{};
  };
  EXPECT_EQ(let("true"), Scalar::boolean(true));
  EXPECT_EQ(let("false"), Scalar::boolean(false));
  EXPECT_EQ(let("120"), Scalar::number(120));
  // Integers and floating point values become one kind of number, so 120.0 equals 120.
  EXPECT_EQ(let("120.0"), Scalar::number(120));
  EXPECT_EQ(let("-3"), Scalar::number(-3));
  EXPECT_EQ(let("0x10"), Scalar::number(16));
  // Scalar numbers are held as doubles. 9007199254740993 is 2^53 + 1, halfway between two doubles,
  // and is rounded to the even neighbour 9007199254740992 without an error.
  EXPECT_EQ(let("9007199254740993"), Scalar::number(9007199254740992.0));
  // The quotes decide the kind: a quoted number or flag stays text. Text is not checked as an
  // expression at this stage either, so the unbalanced `((` two cases below reads without an
  // error.
  EXPECT_EQ(let("\"120\""), Scalar::text("120"));
  EXPECT_EQ(let("\"true\""), Scalar::text("true"));
  EXPECT_EQ(let("\"\""), Scalar::text(""));
  EXPECT_EQ(let("\"((\""), Scalar::text("(("));
  EXPECT_EQ(let("1979-05-27"), Scalar::text("1979-05-27"));
  EXPECT_TRUE(std::isinf(*let("inf").as_num()));
  EXPECT_LT(*let("-inf").as_num(), 0);
  // NaN is unequal even to itself, so `EXPECT_EQ` could not check it.
  EXPECT_TRUE(std::isnan(*let("nan").as_num()));
  EXPECT_EQ(let("-0.5"), Scalar::number(-0.5));
  // The doubled backslash puts the escape `\t` into the TOML text, and the TOML parser turns that
  // into a real tab.
  EXPECT_EQ(let("\"  W + 1\\t\""), Scalar::text("  W + 1\t"));  // surrounding blanks are kept
  EXPECT_EQ(let("\" \""), Scalar::text(" "));
  // Neither a list nor a table is a scalar.
  for (const char* value : {"[1, 2]", "{ a = 1 }"}) {
    EXPECT_EQ(testing::snippet_error(std::string("let = { v = ") + value + " }"),
              "data did not match any variant of untagged enum Scalar | let.v")
        << value;
  }
  // A date kept as a date (as a presets text keeps it) is no scalar either.
  auto dated = parse_toml("v = 1979-05-27", TomlParseOptions{.datetimes_as_text = false});
  ASSERT_TRUE(dated.has_value());
  // `read_scalar` is called directly because `read_snippet` hands dates on as text, as the
  // 1979-05-27 case above shows, and so could not reach this fault.
  auto date = read_scalar(*dated->find("v"));
  ASSERT_FALSE(date.has_value());
  EXPECT_EQ(date.error().message, "data did not match any variant of untagged enum Scalar");
}

// The `from`, decoration, vent and retired records give just the fields they must have, so the
// checks show what the omitted ones fall back to.
TEST(ReadDefinition, RecordsWithTheirDefaults) {
  auto read = read_snippet(R"TOML(
[from]
product = "project_box"
parts = []
[[decorations]]
prefix = "FRONT_"
group = "Front"
style = "pattern"
[[vents]]
web = 3
size = { default = 20, min = 10, max = 100 }
[[retired]]
param = "SIZE"
value = "hexagon"
becomes = "custom"
note = "n"
[walls]
plan = { regular = { sides = "SIDES", apothem = "apothem" } }
height = "H"
corner = { finger = { count = 3 } }
sides = [{ part = "panel" }, { part = "face_panel", at = [0, "SIDES / 2"] }]
)TOML");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const Definition& d = read.value();
  // `parts` has to be written even when it is empty, or the text fails with a missing field. `set`
  // and `params` may be left out and are then empty.
  EXPECT_EQ(d.from, (From{"project_box", {}, {}, {}}));
  EXPECT_EQ(d.decorations.at(0), (DecorationDef{"FRONT_", "Front", "pattern", false, std::nullopt}));
  // A vent needs only `web` and `size`. Its `prefix` falls back to empty text, whereas a
  // decoration without one is refused.
  const VentDef& vent = d.vents.at(0);
  EXPECT_EQ(vent.prefix, "");
  EXPECT_FALSE(vent.group || vent.when || vent.border || vent.border_when);
  // `pattern` is true when left out, unlike the decoration's `before_stock` above, which is false.
  // A text has to write `pattern = false` to turn it off.
  EXPECT_TRUE(vent.pattern);
  EXPECT_EQ(vent.web, 3.0);
  EXPECT_EQ(vent.size, (NumberDef{20, 10, 100, std::nullopt}));
  EXPECT_TRUE(d.retired.at(0).params.empty() && d.retired.at(0).set.empty());
  ASSERT_TRUE(d.walls.has_value());
  // A plan or a corner is a node: a table in which one key names the kind and its value holds the
  // arguments. `{ regular = { sides = "SIDES", apothem = "apothem" } }` becomes the name `regular`
  // and a table of two entries.
  EXPECT_EQ(d.walls->plan.name, "regular");
  EXPECT_EQ(d.walls->plan.table.size(), 2u);
  EXPECT_EQ(d.walls->height, Scalar::text("H"));
  EXPECT_EQ(d.walls->corner.name, "finger");
  ASSERT_EQ(d.walls->sides.size(), 2u);
  EXPECT_EQ(d.walls->sides[0], (WallSide{"panel", std::nullopt, std::nullopt}));
  // One list may mix numbers and expressions: 0 becomes a number, and `SIDES / 2` stays text that
  // reading does not evaluate. The first side leaves `at` out, so there it is unset.
  EXPECT_EQ(d.walls->sides[1].at, (std::vector<Scalar>{Scalar::number(0), Scalar::text("SIDES / 2")}));
}

TEST(ReadDefinition, PresetsForms) {
  // The return type is deduced as a plain value, so the caller gets its own `Presets` and not a
  // reference into the definition, which is gone when the lambda returns.
  auto presets_of = [](const std::string& text) { return read_snippet(text).value().presets; };
  Presets list = presets_of(R"TOML(
[[presets]]
id = "small"
label = "Small"
when = "SIDES == 4"
set = { WIDTH = 220, H = 150 }
[[presets]]
id = "small"
label = "Small"
set = {}
)TOML");
  const auto& presets = std::get<Presets::List>(list.form).presets;
  // Both entries have the id `small`. Reading keeps duplicates, in their order, and raises no
  // error for them.
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].when, "SIDES == 4");
  // `WIDTH` comes before `H` because the text has it first. The values of a preset keep their
  // written order.
  EXPECT_EQ(presets[0].set[0].first, "WIDTH");
  EXPECT_EQ(presets[0].set[1].first, "H");
  EXPECT_FALSE(presets[1].when.has_value());
  EXPECT_EQ(presets_of("presets = [[\"small\", \"Small\", \"SIDES == 4\", { WIDTH = 1 }]]"),
            (Presets{Presets::List{{Preset{"small", "Small", "SIDES == 4", NamedValues{{"WIDTH", Scalar::number(1)}}}}}}));
  // A table whose `file` is a string is read as the file form, and the other keys are passed over,
  // here even `note = [1]`. With `file = 5` the same table is refused.
  EXPECT_EQ(presets_of("presets = { file = \"standard_box_sizes.toml\", note = [1] }"),
            (Presets{Presets::File{"standard_box_sizes.toml"}}));
  // Inside a product text the unquoted date becomes the text of the id. A separate presets text
  // refuses the same line, because there the date is still a date when the string is read.
  EXPECT_EQ(presets_of("[[presets]]\nid = 1979-05-27\nlabel = \"d\"\nset = {}"),
            (Presets{Presets::List{{Preset{"1979-05-27", "d", std::nullopt, {}}}}}));
  // An empty list equals a default `Presets`, so after reading it looks the same as a text without
  // presets.
  EXPECT_EQ(presets_of("presets = []"), Presets{});
}

TEST(ReadDefinition, LaterRecordsRead) {
  auto read = read_snippet(R"TOML(
stock_defaults = { T = 3, KERF = 0.1 }
fold = { root = "bottom", drawn_in = ["front_back", "side"] }
stacking = { on = "lid", at = 2 }
printed = [{ step_file = { file = "spacer", count = "COUNT" }, when = "SPACER == 'seam'" }]
linked = { beside = "W + 2", copies = 2, clips = { part = "clip", frames = "f", roles = ["a"] } }
[[checks]]
require = "W > 10"
text = "too narrow: {W:.0}"
[[warnings]]
when = "H > 100"
text = "tall"
[[readouts]]
label = "Volume"
[fitting]
trivial = true
[[fitting.hardware]]
name = "screw"
count = 4
[[assembly]]
piece = "shelf"
built_moves = true
going_in = [1, 0, 0]
steps = [
  { part = "shelf_face" },
  { piece = "tray", parts = ["a", "b"], steps = [{ part = "c", view = [1, -1, 0.8] }] },
]
[joints.lid_on_cap]
when = "outer"
layer = { part = "cap", on = "lid", when = "LID == 'vented'" }
)TOML");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const Definition& d = read.value();
  // The integer 3 arrives as 3.0, and position 0 is `T` because the pairs keep the order of the
  // text.
  EXPECT_EQ(d.stock_defaults[0], (std::pair<std::string, double>{"T", 3.0}));
  ASSERT_TRUE(d.fold.has_value());
  // A fold written as one table is held in the form `One`; `std::get` would throw for another
  // form. The omitted `upright` is false.
  const Fold& fold = std::get<FoldSpec::One>(d.fold->form).fold;
  EXPECT_EQ(fold.drawn_in, (std::vector<std::string>{"front_back", "side"}));
  EXPECT_FALSE(fold.upright);
  EXPECT_EQ(d.stacking, (Stacking{"lid", Scalar::number(2)}));
  ASSERT_EQ(d.printed.size(), 1u);
  EXPECT_EQ(d.printed[0].name, "step_file");
  // `when` stands beside `step_file`, outside its arguments. It belongs to the node and is not
  // counted as a second kind, so the name is still `step_file`.
  EXPECT_EQ(d.printed[0].when, Scalar::text("SPACER == 'seam'"));
  ASSERT_TRUE(d.linked.has_value());
  EXPECT_EQ(d.linked->copies, 2u);
  EXPECT_EQ(d.linked->clips->roles, (std::vector<std::string>{"a"}));
  // The placeholder `{W:.0}` is kept as written. Reading does not fill it in.
  EXPECT_EQ(d.checks.at(0).text, "too narrow: {W:.0}");
  EXPECT_FALSE(d.checks.at(0).when.has_value());
  EXPECT_EQ(d.warnings.at(0).when, Scalar::text("H > 100"));
  EXPECT_EQ(d.readouts.at(0).label, "Volume");
  EXPECT_TRUE(d.fitting.trivial);
  EXPECT_EQ(d.fitting.hardware.at(0).count, Scalar::number(4));
  ASSERT_EQ(d.assembly.size(), 1u);
  ASSERT_EQ(d.assembly[0].steps.size(), 2u);
  // Steps may hold steps to further depth. This follows the piece `tray`, at position 1, to its
  // own first step, whose `view` keeps the sign and the fraction of its numbers.
  EXPECT_EQ(d.assembly[0].steps[1].steps.at(0).view,
            (std::vector<Scalar>{Scalar::number(1), Scalar::number(-1), Scalar::number(0.8)}));
  const SpecTable& joint = *d.joints.find("lid_on_cap");
  // The joint has a `when` at both levels, `outer` beside the kind and another among the arguments
  // of `layer`. The inner one wins. It is also lifted out of the arguments, so of the three keys
  // `part`, `on` and `when` two remain in the table.
  EXPECT_EQ(joint.when, Scalar::text("LID == 'vented'"));
  EXPECT_EQ(joint.table.size(), 2u);
}

TEST(ReadDefinition, DeepErrorPathsThroughNestedSteps) {
  // The path names `steps` once for each level of nesting and gives no positions. The faulty
  // `lean` lies in a step of a step, hence `assembly.steps.steps.lean`.
  EXPECT_EQ(snippet_error("[[assembly]]\nsteps = [{ steps = [{ lean = [] }] }]"),
            "data did not match any variant of untagged enum Scalar | assembly.steps.steps.lean");
  EXPECT_EQ(snippet_error("[[assembly]]\nsteps = [{ steps = [{ colour = 1 }] }]"),
            "unknown field `colour`, expected one of `part`, `piece`, `parts`, `copies`, `walls`, `when`, `note`, "
            "`lean`, `spread`, `view`, `flex`, `steps`, `built_moves`, `going_in` | assembly.steps.steps");
  // A fold may take more than one form, so a fault inside it is not traced to its key. The bad
  // `frame` gives the general message with the path `fold`, not `fold.frame`.
  EXPECT_EQ(snippet_error("fold = { root = \"b\", frame = [] }"),
            "data did not match any variant of untagged enum FoldSpec | fold");
  EXPECT_EQ(snippet_error("fold = [\"a\", \"b\"]"), "data did not match any variant of untagged enum FoldSpec | fold");
  // A count must be an integer and not negative. -1 is of the right kind but out of range, so it
  // is an `invalid value`, while 3.0 below is an `invalid type` even though it is whole.
  EXPECT_EQ(snippet_error("linked = { beside = 1, copies = -1 }"),
            "invalid value: integer `-1`, expected usize | linked.copies");
  EXPECT_EQ(snippet_error("linked = { beside = 1, copies = 3.0 }"),
            "invalid type: floating point `3.0`, expected usize | linked.copies");
}

}  // namespace
}  // namespace kolvo::definition
