// The records of the keys that describe how a product is assembled, checked and
// fitted: joints, printed parts, fold, front, stacking, stock defaults, assembly
// steps, linked clips, checks, warnings, readouts and fitting.
#include <gtest/gtest.h>

#include "definition/field_readers.h"
#include "definition/tests/reader_test_support.h"
#include "definition/value_forms.h"

namespace kolvo::definition {
namespace field_records_test {

using testing::read_snippet;
using testing::snippet_error;

// `text` is a TOML snippet that must fail. `error` is the expected message and, after the bar, the
// dotted keys leading to the fault; positions in an array do not appear there.
struct ErrorCase {
  const char* text;
  const char* error;
};

// A reading stops at its first fault, so each snippet has one expected line. For `checks = [["r",
// "t"]]`, "r" is read as `when` and "t" as `require`; `text`, at position 2, is absent, hence
// "invalid length 2". In `linked = [1, 2, {}, ["c", true, "f"]]` the clips stand by position, so
// the path is `linked` and not `linked.clips`. The fold rows share one message because an untagged
// reading drops the errors of the variants it tried.
const ErrorCase kErrorCases[] = {
    // checks and warnings
    {"[[checks]]\nrequire = \"r\"", "missing field `text` | checks"},
    {"[[checks]]\ntext = \"t\"", "missing field `require` | checks"},
    {"checks = [{}]", "missing field `require` | checks"},
    {"[[warnings]]\ntext = \"t\"", "missing field `when` | warnings"},
    {"[[checks]]\nmessage = \"m\"", "unknown field `message`, expected one of `when`, `require`, `text` | checks"},
    {"[[warnings]]\nrequire = 1", "unknown field `require`, expected `when` or `text` | warnings"},
    {"[[checks]]\nrequire = 1\ntext = 5", "invalid type: integer `5`, expected a string | checks.text"},
    {"[[checks]]\nrequire = [1]", "data did not match any variant of untagged enum Scalar | checks.require"},
    {"[checks]\nrequire = 1", "invalid type: map, expected a sequence | checks"},
    {"checks = [[\"r\", \"t\"]]", "invalid length 2, expected struct Check with 3 elements | checks"},
    {"warnings = [[\"w\"]]", "invalid length 1, expected struct Warning with 2 elements | warnings"},
    {"checks = [\"r\"]", "invalid type: string \"r\", expected struct Check | checks"},
    // readouts
    {"[[readouts]]\ntitle = \"t\"",
     "unknown field `title`, expected one of `label`, `text`, `when`, `size`, `face`, `lattice`, `fans`, "
     "`sign_text`, `qr_pitch`, `maker_qr` | readouts"},
    {"[[readouts]]\nlabel = 5", "invalid type: integer `5`, expected a string | readouts.label"},
    {"[[readouts]]\nwhen = []", "data did not match any variant of untagged enum Scalar | readouts.when"},
    {"[readouts]\nlabel = \"l\"", "invalid type: map, expected a sequence | readouts"},
    {"readouts = [\"l\"]", "invalid type: string \"l\", expected struct ReadoutDef | readouts"},
    {"readouts = [[\"a\", \"b\", true, \"d\", \"e\", \"f\", \"g\", \"h\", \"i\", \"j\", \"k\"]]",
     "invalid length 11, expected fewer elements in array | readouts"},
    // fitting
    {"[fitting]\ntrivial = \"yes\"", "invalid type: string \"yes\", expected a boolean | fitting.trivial"},
    {"[fitting.hardware]\nname = \"n\"", "invalid type: map, expected a sequence | fitting.hardware"},
    {"[[fitting.hardware]]\nname = \"n\"", "missing field `count` | fitting.hardware"},
    {"[[fitting.hardware]]\nnmae = \"n\"", "unknown field `nmae`, expected one of `name`, `count`, `when` | fitting.hardware"},
    {"[fitting]\nsteps = [\"t\"]", "invalid type: string \"t\", expected struct FittingStepDef | fitting.steps"},
    {"[fitting]\nhardware = [[\"n\", 1]]", "invalid length 2, expected struct HardwareDef with 3 elements | fitting.hardware"},
    {"[fitting]\nfun = 1", "unknown field `fun`, expected one of `hardware`, `steps`, `trivial` | fitting"},
    {"fitting = 1", "invalid type: integer `1`, expected struct FittingDef | fitting"},
    // linked
    {"linked = { beside = 1, copies = -1 }", "invalid value: integer `-1`, expected usize | linked.copies"},
    {"linked = { beside = 1, copies = 2.0 }", "invalid type: floating point `2.0`, expected usize | linked.copies"},
    {"linked = { beside = 1, copies = 2, without = { A = 1 } }",
     "invalid type: integer `1`, expected a string | linked.without.A"},
    {"linked = { beside = 1, copies = 2, clips = { part = \"c\", frames = \"f\" } }",
     "missing field `roles` | linked.clips"},
    {"linked = { without = {} }", "missing field `beside` | linked"},
    {"linked = { beside = 1, copies = 2, extra = 1 }",
     "unknown field `extra`, expected one of `beside`, `copies`, `without`, `clips` | linked"},
    {"linked = { beside = 1, copies = 2, clips = { part = \"c\", wen = 1 } }",
     "unknown field `wen`, expected one of `part`, `when`, `frames`, `roles` | linked.clips"},
    {"linked = [1]", "invalid length 1, expected struct Linked with 4 elements | linked"},
    {"linked = [1, 2, {}, [\"c\", true, \"f\"]]", "invalid length 3, expected struct LinkedClips with 4 elements | linked"},
    {"linked = \"x\"", "invalid type: string \"x\", expected struct Linked | linked"},
    // fold
    {"fold = 1", "data did not match any variant of untagged enum FoldSpec | fold"},
    {"fold = \"base\"", "data did not match any variant of untagged enum FoldSpec | fold"},
    {"fold = {}", "data did not match any variant of untagged enum FoldSpec | fold"},
    {"fold = { Root = \"b\" }", "data did not match any variant of untagged enum FoldSpec | fold"},
    {"[[fold]]\nroot = \"a\"\n[[fold]]\nupright = true", "data did not match any variant of untagged enum FoldSpec | fold"},
    {"fold = { root = \"b\", upright = \"yes\" }", "data did not match any variant of untagged enum FoldSpec | fold"},
    {"fold = { root = \"b\", drawn_in = \"s\" }", "data did not match any variant of untagged enum FoldSpec | fold"},
    {"fold = [\"b\", {}, false, [], 1, 2]", "data did not match any variant of untagged enum FoldSpec | fold"},
    // front, stacking, stock defaults, upside-down
    {"front = \"x\"", "invalid type: string \"x\", expected a sequence | front"},
    {"front = { x = 1 }", "invalid type: map, expected a sequence | front"},
    {"front = [0, \"a\", 0]", "invalid type: string \"a\", expected f64 | front"},
    {"front = [0, true, 0]", "invalid type: boolean `true`, expected f64 | front"},
    {"stacking = { on = \"a\", at = 1, by = 2 }", "unknown field `by`, expected `on` or `at` | stacking"},
    {"stacking = [\"a\"]", "invalid length 1, expected struct Stacking with 2 elements | stacking"},
    {"stacking = [\"a\", 1, 2]", "invalid length 3, expected fewer elements in array | stacking"},
    {"stacking = 1", "invalid type: integer `1`, expected struct Stacking | stacking"},
    {"stock_defaults = { T = \"3\" }", "invalid type: string \"3\", expected f64 | stock_defaults.T"},
    {"stock_defaults = [1]", "invalid type: sequence, expected a map | stock_defaults"},
    // assembly steps
    {"[assembly]\npart = \"a\"", "invalid type: map, expected a sequence | assembly"},
    {"[[assembly]]\nnotes = \"n\"",
     "unknown field `notes`, expected one of `part`, `piece`, `parts`, `copies`, `walls`, `when`, `note`, `lean`, "
     "`spread`, `view`, `flex`, `steps`, `built_moves`, `going_in` | assembly"},
    {"[[assembly]]\nview = \"up\"", "invalid type: string \"up\", expected a sequence | assembly.view"},
    {"[[assembly]]\nbuilt_moves = \"yes\"", "invalid type: string \"yes\", expected a boolean | assembly.built_moves"},
    {"assembly = [1]", "invalid type: integer `1`, expected struct Step | assembly"},
    {"[[assembly]]\nsteps = [{ steps = [{ notes = 1 }] }]",
     "unknown field `notes`, expected one of `part`, `piece`, `parts`, `copies`, `walls`, `when`, `note`, `lean`, "
     "`spread`, `view`, `flex`, `steps`, `built_moves`, `going_in` | assembly.steps.steps"},
};

TEST(FieldRecords, EachFaultGivesItsMessageAndKeyPath) {
  // EXPECT lets the loop go on after a mismatch, and the snippet is printed to tell which row
  // failed.
  for (const ErrorCase& c : kErrorCases) EXPECT_EQ(snippet_error(c.text), c.error) << c.text;
}

// Covers texts that must be accepted, with records given both by key and by position.
TEST(FieldRecords, ReadAsWritten) {
  // The plain keys have to stand before the first `[[fold]]`: in TOML, a key after a table header
  // belongs to that table.
  auto read = read_snippet(R"TOML(
front = [0, -1, 0.5]
stacking = { at = "H + 0.001" }
stock_defaults = { T = 3, KERF = 0.15 }
built_upside_down = true
checks = [["w", true, "t"], { require = 1, text = "t", when = "late" }]
fitting = []
linked = ["W", 0]
readouts = [{}, ["Light", "LED tealight only"]]
[[fold]]
root = "a"
[[fold]]
root = "b"
frame = { origin = [0, 0, 0], extra = 1 }
[[assembly]]
[[assembly]]
copies = 7
walls = "every_other"
view = [1, 2]
)TOML");
  // Has to be an ASSERT, as the lines below take the value.
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const Definition& d = read.value();
  // The integers 0 and -1 are accepted where doubles are wanted.
  EXPECT_EQ(d.front, (std::vector<double>{0.0, -1.0, 0.5}));
  // `on` was not given and stays unset, while the expression in `at` is kept as text and not
  // evaluated.
  EXPECT_EQ(d.stacking, (Stacking{std::nullopt, Scalar::text("H + 0.001")}));
  // Index 1 also checks the order: the map keeps T before KERF, as written.
  EXPECT_EQ(d.stock_defaults[1], (std::pair<std::string, double>{"KERF", 0.15}));
  EXPECT_EQ(d.built_upside_down, Scalar::boolean(true));
  ASSERT_EQ(d.checks.size(), 2u);
  // By position the order is `when`, `require`, `text`, so "w" is the condition and `true` the
  // requirement.
  EXPECT_EQ(d.checks[0], (Check{Scalar::text("w"), Scalar::boolean(true), "t"}));
  // By key the order is free: here `when` comes last in the text.
  EXPECT_EQ(d.checks[1].require, Scalar::number(1));
  // An empty array is a valid fitting: each of its fields falls back to its default.
  EXPECT_EQ(d.fitting, FittingDef{});
  // Two of four elements are enough, since `without` and `clips` may be left out. The table of
  // faults shows that one element is not: `copies` is needed. Zero copies is accepted by the
  // reader.
  EXPECT_EQ(d.linked, (Linked{Scalar::text("W"), 0, {}, std::nullopt}));
  EXPECT_EQ(d.readouts[0], ReadoutDef{});
  // The second readout is given by position: "Light" is its label, this is its text, and the array
  // ends before `when`, which stays unset.
  EXPECT_EQ(d.readouts[1].text, "LED tealight only");
  EXPECT_FALSE(d.readouts[1].when.has_value());
  // Repeated `[[fold]]` headers form an array, which is read as the `Many` form. `std::get` throws
  // if another form was chosen, and that fails the test.
  const auto& folds = std::get<FoldSpec::Many>(d.fold->form).folds;
  ASSERT_EQ(folds.size(), 2u);
  // `extra` is counted beside `origin`: a frame is a map that takes other keys, not a record with
  // fixed fields.
  EXPECT_EQ(folds[1].frame->size(), 2u);
  ASSERT_EQ(d.assembly.size(), 2u);
  // A bare `[[assembly]]` header adds an empty table, which is a step with nothing but defaults.
  EXPECT_EQ(d.assembly[0], Step{});
  EXPECT_EQ(d.assembly[1].copies, Scalar::number(7));
  EXPECT_EQ(d.assembly[1].view->size(), 2u);
  // An empty array is too short for a single fold record, yet it is valid as a list of no folds.
  EXPECT_TRUE(std::get<FoldSpec::Many>(read_snippet("fold = []").value().fold->form).folds.empty());
}

// Pins that the parser takes line breaks and a trailing comma inside an inline table, so longer
// clips can be written one key to a line.
TEST(FieldRecords, MultiLineClipsWithTrailingComma) {
  auto read = read_snippet(R"TOML(
[linked]
beside = "W + GAP"
copies = 2
clips = {
  part = "bin_clip",
  frames = "clip_frames",
  roles = ["left", "right"],
}
)TOML");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // `when`, the second member, was not given and stays unset without shifting the roles or frames.
  EXPECT_EQ(read.value().linked->clips,
            (LinkedClips{"bin_clip", std::nullopt, "clip_frames", {"left", "right"}}));
}

// Follows a node from its text to its `SpecTable`: the kind becomes the name, its table the
// arguments, and `id` and `when` become members of their own.
TEST(FieldRecords, NodesLiftIdAndWhen) {
  auto read = read_snippet(R"TOML(
[joints.top_feet]
when = "capped"
id = "outer"
t_slide = { from = "walls.top", neck = 18, grip = 0.1, made = 1979-05-27, id = "inner" }
[joints.plain]
layer = {}
)TOML");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const SpecTable& feet = *read.value().joints.find("top_feet");
  EXPECT_EQ(feet.name, "t_slide");
  EXPECT_EQ(feet.id, "inner");  // the argument wins over the one beside the kind
  // No `when` stands among the arguments, so the one beside the kind is used, even though the `id`
  // came from within.
  EXPECT_EQ(feet.when, Scalar::text("capped"));
  // Five arguments are written; `id` is lifted out, which leaves four.
  ASSERT_EQ(feet.table.size(), 4u);
  // Arguments keep their TOML kind: 18 stays an integer and is not widened to a double, as a
  // scalar field would do.
  EXPECT_TRUE(feet.arg("neck")->is_integer());
  EXPECT_TRUE(feet.arg("grip")->is_float());
  // A bare date among the arguments arrives as a string with the same characters.
  EXPECT_EQ(*feet.arg("made"), TomlValue::string("1979-05-27"));
  const SpecTable& plain = *read.value().joints.find("plain");
  // `layer = {}` is a complete node: a kind needs a table of arguments, but that table may be
  // empty.
  EXPECT_TRUE(plain.table.empty());
  EXPECT_FALSE(plain.id || plain.when);
  // Access by index shows that the joints keep the order of the text.
  EXPECT_EQ(read.value().joints[0].first, "top_feet");
}

}  // namespace
}  // namespace kolvo::definition

namespace kolvo::definition {
namespace field_records_test {

// Two depths are tried, 45 levels that must read and 200 that must not; where between them the
// limit lies is left open.
TEST(FieldRecords, AssemblyStepsNestUpToTheReadersDepthLimit) {
  // One level gives `assembly = [{ part = "p", steps = [] }]`. Each level opens an array and a
  // table, so 45 levels with the innermost empty array nest 91 deep.
  auto nested = [](int levels) {
    std::string text = "assembly = ";
    for (int level = 0; level < levels; ++level) text += "[{ part = \"p\", steps = ";
    text += "[]";
    for (int level = 0; level < levels; ++level) text += " }]";
    return text + "\n";
  };
  auto read = read_definition(testing::parse_or_die(nested(45)));
  ASSERT_TRUE(read.has_value());
  // The pointer walks within `read`, which outlives it. The count starts at 1 for the outermost
  // step and grows with each step entered, so nothing may be lost on the way down to reach 45.
  const Step* step = &read.value().assembly.at(0);
  int depth = 1;
  while (!step->steps.empty()) {
    step = &step->steps[0];
    ++depth;
  }
  EXPECT_EQ(depth, 45);
  // The deep text is refused by the parser itself, before a record reader sees it, hence the check
  // on `parse_toml`.
  EXPECT_FALSE(parse_toml(nested(200)).has_value());
}

}  // namespace
}  // namespace kolvo::definition

namespace kolvo::definition {
namespace field_records_test {

using testing::error_line;
using testing::parse_or_die;

// These readers take a key and a pointer to its value, where null stands for a value that is
// absent. The key passed in heads the path of a failure.
TEST(FieldRecords, PendingValuesPutTheirKeyInFront) {
  const TomlValue doc = parse_or_die("steps = [{ part = 1 }]\nlist = [1, {}]\nbad = []\nok = [{ tetra_dice = {} }]");
  EXPECT_EQ(error_line(toml_next_step("assembly", nullptr).error()), "value is missing | assembly");
  EXPECT_EQ(error_line(toml_next_scalar("built_upside_down", nullptr).error()),
            "value is missing | built_upside_down");
  // The value is found under `steps` in the document, but the path says `assembly`: it is built
  // from the argument and not from where the value stood.
  EXPECT_EQ(error_line(toml_next_step("assembly", doc.find("steps")).error()),
            "invalid type: integer `1`, expected a string | assembly.part");
  // The 1 reads as a number; the empty table after it matches no scalar form. The path names the
  // list but not the position.
  EXPECT_EQ(error_line(toml_next_scalar_list("view", doc.find("list")).error()),
            "data did not match any variant of untagged enum Scalar | view");
  EXPECT_EQ(error_line(toml_next_scalar("built_upside_down", doc.find("bad")).error()),
            "data did not match any variant of untagged enum Scalar | built_upside_down");
  // The same list fails one element earlier here, because a printed part must be a table and 1 is
  // not.
  EXPECT_EQ(error_line(toml_next_printed("printed", doc.find("list")).error()),
            "invalid type: integer `1`, expected a map | printed");
  auto printed = toml_next_printed("printed", doc.find("ok"));
  ASSERT_TRUE(printed.has_value());
  // The single key of the table, the kind, has become the name.
  EXPECT_EQ(printed.value().at(0).name, "tetra_dice");
}

// Read directly, a fold tells what is wrong with it. Under the `fold` key the same faults end in
// the one untagged message, as the rows in the table of faults show.
TEST(FieldRecords, FoldRecordKeepsItsOwnMessagesThatTheFoldKeyHides) {
  struct Case {
    const char* value;
    const char* error;
  };
  // With no enclosing key the path is empty and nothing follows the bar. In the row with six
  // elements, the first five are read without fault before the length is found too great.
  const Case cases[] = {
      {"{}", "missing field `root` |"},
      {"{ root = \"b\", Upright = true }",
       "unknown field `Upright`, expected one of `root`, `frame`, `upright`, `drawn_in`, `when` |"},
      {"{ root = \"b\", frame = [] }", "invalid type: sequence, expected a map | frame"},
      {"[]", "invalid length 0, expected struct Fold with 5 elements |"},
      {"[\"b\", {}, false, [], 1, 2]", "invalid length 6, expected fewer elements in array |"},
      {"\"b\"", "invalid type: string \"b\", expected struct Fold |"},
  };
  for (const Case& c : cases) {
    // The pointer from `find` is used up within this one expression, while the parsed document
    // still lives.
    auto read = read_fold_record(*parse_or_die(std::string("v = ") + c.value).find("v"));
    ASSERT_FALSE(read.has_value()) << c.value;
    EXPECT_EQ(error_line(read.error()), c.error) << c.value;
  }
}

TEST(FieldRecords, PresetKeysAndBufferedSetTables) {
  EXPECT_EQ(identify_preset_key("when").value(), PresetKey::When);
  EXPECT_EQ(identify_preset_key("set").value(), PresetKey::Set);
  // Keys are matched with regard to case, so "Set" is as unknown as any other word.
  EXPECT_EQ(identify_preset_key("Set").error().message,
            "unknown field `Set`, expected one of `id`, `label`, `when`, `set`");
  // From a held value the failing entry is not named; from a TOML value it is.
  const TomlValue set = *parse_or_die("v = { L = 193, W = [1] }").find("v");
  // In both calls `L` reads as a number and the array in `W` is what fails; the difference lies in
  // the path alone.
  EXPECT_EQ(error_line(content_to_scalar_map(set).error()), "data did not match any variant of untagged enum Scalar |");
  EXPECT_EQ(error_line(toml_value_to_scalar_map(set).error()),
            "data did not match any variant of untagged enum Scalar | W");
}

}  // namespace
}  // namespace kolvo::definition
