// Every record may be written as a table or, positionally, as an array of its
// values in field order; both must give the same record.
#include <gtest/gtest.h>

#include <functional>

#include "definition/field_readers.h"
#include "definition/param_readers.h"
#include "definition/part_readers.h"
#include "definition/tests/reader_test_support.h"

namespace kolvo::definition {
namespace record_forms_test {

using testing::parse_or_die;

// Wraps a reader for one record type in a function whose signature no longer mentions that type,
// so readers of different records fit in a single table. The record type must be comparable with
// ==.
template <class T>
std::function<bool(const TomlValue&, const TomlValue&, std::string&)> agree(Read<T> (*reader)(const TomlValue&)) {
  return [reader](const TomlValue& table, const TomlValue& array, std::string& why) {
    Read<T> a = reader(table);
    Read<T> b = reader(array);
    // The reason is filled only when a form fails to read. If both forms read but differ it stays
    // empty, so a failure with no reason means unequal records. If both fail, the array's message
    // replaces the table's.
    if (!a) why = "table form: " + a.error().message;
    if (!b) why = "array form: " + b.error().message;
    // Both results are tested before their values are taken, since a failed read has no value to
    // compare.
    return a && b && a.value() == b.value();
  };
}

// One record written twice, with the comparison that reads both forms through the same reader.
struct FormCase {
  // Used only to name the row in a failure message.
  const char* record;
  std::function<bool(const TomlValue&, const TomlValue&, std::string&)> same;
  const char* table;  // TOML for `v = …`
  // The same values without their names, in field order.
  const char* array;
};

// Position alone decides which field a value fills: [1, 0, 2, "off"] is default 1, min 0, max 2
// and zero "off". Rows therefore spell out the fields in order, and a field inserted in the middle
// of a record shifts the values after it. Where a reader takes a list or a map of records, only
// the inner record turns into an array, as in { p = [...] }. Nested records may use either form,
// so a vent's size can be [7, 2, 30, "z"] while a parameter's number stays a table.
const FormCase kCases[] = {
    {"From", agree(read_from), "{ product = \"p\", parts = [\"a\"], set = { L = 1 }, params = { L = { label = \"x\" } } }",
     "[\"p\", [\"a\"], { L = 1 }, { L = { label = \"x\" } }]"},
    {"StockRoleDef", agree(read_stock_roles), "{ r = { label = \"W\", parts = [\"a\"] } }", "{ r = [\"W\", [\"a\"]] }"},
    {"DecorationDef", agree(read_decorations),
     "[{ prefix = \"P\", group = \"G\", style = \"s\", before_stock = true, when = \"w\" }]",
     "[[\"P\", \"G\", \"s\", true, \"w\"]]"},
    {"VentDef", agree(read_vents),
     "[{ prefix = \"P\", group = \"G\", when = \"w\", pattern = false, web = 2.5, size = { default = 7, min = 2, max = "
     "30, zero = \"z\" }, border = 6, border_when = \"b\" }]",
     "[[\"P\", \"G\", \"w\", false, 2.5, [7, 2, 30, \"z\"], 6, \"b\"]]"},
    {"RetiredDef", agree(read_retired),
     "[{ param = \"S\", value = \"v\", becomes = \"b\", note = \"n\", params = [\"X\"], set = { W = 1 } }]",
     "[[\"S\", \"v\", \"b\", \"n\", [\"X\"], { W = 1 }]]"},
    {"Preset", agree(read_presets), "[{ id = \"s\", label = \"S\", when = \"w\", set = { W = 1 } }]",
     "[[\"s\", \"S\", \"w\", { W = 1 }]]"},
    {"Walls", agree(read_walls),
     "{ plan = { rect = {} }, height = \"H\", corner = { finger = { count = 3 } }, sides = [] }",
     "[{ rect = {} }, \"H\", { finger = { count = 3 } }, []]"},
    {"WallSide", agree(read_wall_sides), "[{ part = \"p\", at = [0, \"n\"], when = true }]",
     "[[\"p\", [0, \"n\"], true]]"},
    {"Field", agree(read_fields), "{ f = { x = [1, \"a\"], y = [2, 3] } }", "{ f = [[1, \"a\"], [2, 3]] }"},
    {"NumberDef", agree(read_number_def), "{ default = 1, min = 0, max = 2, zero = \"off\" }", "[1, 0, 2, \"off\"]"},
    {"IntListDef", agree(read_int_list_def), "{ default = [10], min = 2, max = 60 }", "[[10], 2, 60]"},
    {"StringListDef", agree(read_string_list_def), "{ options = { top = \"Top\" } }", "[{ top = \"Top\" }]"},
    {"ParamDef", agree(read_param_def),
     "{ when = \"w\", group = \"g\", label = \"l\", help = \"h\", number = { default = 1, min = 0, max = 2 }, count = "
     "{ default = 1, min = 0, max = 2 }, choice = { a = \"A\" }, choice_lists = [\"tilings\"], default = \"a\", stock "
     "= false, int_list = { default = [], min = 1, max = 2 }, string_list = { options = {} }, text_list = [\"t\"], "
     "text = \"\", widget = \"file\", core = \"font\", presets = true }",
     "[\"w\", \"g\", \"l\", \"h\", { default = 1, min = 0, max = 2 }, { default = 1, min = 0, max = 2 }, { a = \"A\" "
     "}, [\"tilings\"], \"a\", false, { default = [], min = 1, max = 2 }, { options = {} }, [\"t\"], \"\", \"file\", "
     "\"font\", true]"},
    {"PartDef", agree(read_parts), "{ p = { name = \"'door'\", cut = \"KIND == 'door'\", plate = { plan = \"walls\" } } }",
     "{ p = [\"'door'\", \"KIND == 'door'\", { plan = \"walls\" }] }"},
    {"Fold", agree(read_fold), "{ root = \"b\", frame = { u = [1, 0, 0] }, upright = true, drawn_in = [\"s\"], when = 1 }",
     "[\"b\", { u = [1, 0, 0] }, true, [\"s\"], 1]"},
    {"Stacking", agree(read_stacking), "{ on = \"lid\", at = 2 }", "[\"lid\", 2]"},
    {"Step", agree(toml_value_to_step_list),
     "[{ part = \"a\", piece = \"p\", parts = [\"b\"], copies = 2, walls = \"all\", when = \"w\", note = \"n\", lean = "
     "0.1, spread = 0, view = [1, 0, 0], flex = \"j\", steps = [{ part = \"c\" }], built_moves = true, going_in = [0, "
     "1, 0] }]",
     "[[\"a\", \"p\", [\"b\"], 2, \"all\", \"w\", \"n\", 0.1, 0, [1, 0, 0], \"j\", [[\"c\"]], true, [0, 1, 0]]]"},
    {"Linked", agree(read_linked),
     "{ beside = \"W\", copies = 2, without = { a = \"b\" }, clips = { part = \"c\", when = true, frames = \"f\", roles "
     "= [\"r\"] } }",
     "[\"W\", 2, { a = \"b\" }, [\"c\", true, \"f\", [\"r\"]]]"},
    {"Check", agree(read_checks), "[{ when = \"w\", require = \"r\", text = \"t\" }]", "[[\"w\", \"r\", \"t\"]]"},
    {"Warning", agree(read_warnings), "[{ when = \"w\", text = \"t\" }]", "[[\"w\", \"t\"]]"},
    {"ReadoutDef", agree(read_readouts), "[{ label = \"l\", text = \"t\", when = true, size = \"s\" }]",
     "[[\"l\", \"t\", true, \"s\"]]"},
    {"FittingDef", agree(read_fitting),
     "{ hardware = [{ name = \"screw\", count = 4, when = \"w\" }], steps = [{ text = \"t\", when = true }], trivial = "
     "true }",
     "[[[\"screw\", 4, \"w\"]], [[\"t\", true]], true]"},
};

TEST(RecordForms, TableAndArrayFormsAgree) {
  // The check in this loop is not fatal, so one run reports every row whose forms disagree.
  for (const FormCase& c : kCases) {
    // A TOML document is a table at its top level, so a bare value has to be given a key before it
    // can be parsed. The value is copied out because the parsed document is a temporary that ends
    // with this statement; a reference into it would dangle.
    const TomlValue table = *parse_or_die(std::string("v = ") + c.table).find("v");
    const TomlValue array = *parse_or_die(std::string("v = ") + c.array).find("v");
    std::string why;
    EXPECT_TRUE(c.same(table, array, why)) << c.record << ": " << why;
  }
}

TEST(RecordForms, ShortArraysOfDefaultedRecordsKeepTheirDefaults) {
  // Here no copy is needed, as the temporary document lives until the reader has returned.
  auto part = read_parts(*parse_or_die("v = { p = [\"n\", \"c\"] }").find("v"));
  ASSERT_TRUE(part.has_value());
  const PartDef& p = *part.value().find("p");
  EXPECT_EQ(p.name, Scalar::text("n"));
  EXPECT_EQ(p.cut, Scalar::text("c"));
  // Two values fill name and cut; the fields past the end of the array stay unset instead of
  // causing an error.
  EXPECT_FALSE(p.plate || p.outline || p.copies);
  auto fold = read_fold(*parse_or_die("v = [\"base\"]").find("v"));
  ASSERT_TRUE(fold.has_value());
  // The lone string becomes the root. The frame and the condition stay absent, upright is false
  // and drawn_in is empty.
  EXPECT_EQ(std::get<FoldSpec::One>(fold.value().form).fold, (Fold{"base", std::nullopt, false, {}, std::nullopt}));
  // An array can mean one fold or several. Starting with a string, as above, it is a single
  // positional fold; holding arrays and tables, it is a list of folds, and its items may mix both
  // forms.
  auto folds = read_fold(*parse_or_die("v = [[\"a\"], { root = \"b\" }]").find("v"));
  ASSERT_TRUE(folds.has_value());
  EXPECT_EQ(std::get<FoldSpec::Many>(folds.value().form).folds.size(), 2u);
  // All 31 values valid, then one more.
  std::string long_part = "v = { p = [\"n\", \"c\", {}, 1, 1, ";
  // Five values are already written; 22 empty sections make 27, the four empty lists make 31, and
  // the final true is the 32nd. A new field in the part record needs one more valid value here, or
  // the array is no longer too long.
  for (int section = 0; section < 22; ++section) long_part += "{}, ";
  long_part += "[], [], [], [], true] }";
  auto too_long = read_parts(*parse_or_die(long_part).find("v"));
  ASSERT_FALSE(too_long.has_value());
  // The message gives the length of the whole array, 32, not the number of values allowed.
  EXPECT_EQ(too_long.error().message, "invalid length 32, expected fewer elements in array");
}

}  // namespace
}  // namespace kolvo::definition
