// A YAML design's texts as written: a setting that takes text (an item's text
// parameter, the stock's material) takes its scalar as the file writes it,
// though YAML reads the same scalar as a number, a boolean or null; a setting
// that takes a number still reads it as one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "design/yaml/document_reading.h"
#include "design/yaml/tests/yaml_test_text.h"
#include "design/yaml/yaml_design.h"
#include "design/tests/support/packs_catalog.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::yaml {
namespace yaml_text_scalars_test {

using design::testing::packs_catalog;

std::string shown(const document::ParamValue* value) {
  if (value == nullptr) return "<absent>";
  if (const std::string* text = value->text_if()) return "text " + *text;
  if (const double* number = value->number_if()) return "number " + std::to_string(*number);
  return "list";
}

TEST(YamlTextScalars, ATextSettingTakesItsScalarAsWritten) {
  struct Case {
    const char* yaml;  // the scalar after the key, as the file writes it
    const char* key;
    const char* read;
  };
  const std::vector<Case> cases = {
      {"0098", "SERIAL_NO", "text 0098"},  {"NO", "TEXT2", "text NO"},       {"0x10", "TEXT2", "text 0x10"},
      {"1e3", "TEXT2", "text 1e3"},        {".inf", "TEXT2", "text .inf"},   {"~", "TEXT", "text ~"},
      {"yes", "TEXT", "text yes"},         {"007", "TEXT", "text 007"},      {"'0098'", "TEXT", "text 0098"},
      {"12.50", "TEXT", "text 12.50"},     {"", "TEXT2", "text "},
      // A number parameter reads the number.
      {"0x10", "W", "number 16.000000"},   {"1e3", "W", "number 1000.000000"},
      // A choice written as a number is the choice it is written as.
      {"30", "ANGLE", "text 30"},          {"'30'", "ANGLE", "text 30"},
  };
  const test_support::TempFolder folder;
  install_yaml_design_reader();
  for (const Case& c : cases) {
    const std::string product = std::string(c.key) == "SERIAL_NO" ? "tray"
                                : std::string(c.key) == "ANGLE"   ? "set_square"
                                                                  : "desk_sign";
    const std::string path = folder.file("d.kolvo.yaml");
    test_support::write_whole_file(path, "stock: {T: 6, MATERIAL: NO}\nitems:\n  - product: " + product +
                                             "\n    params: {" + c.key + ": " + c.yaml + "}\n");
    OpenReport report;
    Result<document::Design> design = read_yaml_design(path, packs_catalog(), store::IncludeChain{}, report);
    ASSERT_TRUE(design) << c.yaml << ": " << design.error().message;
    ASSERT_EQ(design->items.size(), 1u);
    EXPECT_EQ(shown(design->items[0].params.find(c.key)), c.read) << c.key << ": " << c.yaml;
    EXPECT_EQ(shown(design->stock.params.find("MATERIAL")), "text NO");
    EXPECT_EQ(shown(design->stock.params.find("T")), "number 6.000000");
  }
  store::set_yaml_design_reader(nullptr);
}

// A value of a kind its setting cannot take (a list or mapping for a number
// or a text, a text for a number, a number no choice is written as) is never
// read as another value or as none: it is set aside with a finding naming the
// file, the line and column it is written at, the parameter and what it
// takes; the default stands in, and the save writes the value back.
TEST(YamlTextScalars, AValueOfAKindItsSettingCannotTakeIsSetAsideWhereItIsWritten) {
  struct Case {
    const char* product;
    const char* key;
    const char* yaml;     // the value, as the file writes it
    const char* finding;  // after "{file} line 4 column {c}: "; empty: none
    const char* read;     // what the item holds
  };
  const std::vector<Case> cases = {
      {"desk_sign", "W", "[1, 2]", "W takes a number, not the list [1, 2]", "<absent>"},
      {"desk_sign", "W", "{a: 1}", "W takes a number, not the mapping {a=1}", "<absent>"},
      {"desk_sign", "W", "abc", "W takes a number, not the text \"abc\"", "<absent>"},
      {"desk_sign", "W", "'150'", "W takes a number, not the text \"150\"", "<absent>"},
      {"desk_sign", "W", "yes", "W takes a number, not the text \"yes\"", "<absent>"},
      {"desk_sign", "W", "150", "", "number 150.000000"},
      {"desk_sign", "TEXT", "[a, b]", "TEXT takes a text, not the list [a, b]", "<absent>"},
      {"desk_sign", "TEXT", "{a: 1}", "TEXT takes a text, not the mapping {a=1}", "<absent>"},
      {"desk_sign", "BACK", "3", "BACK takes one of its choices (label, own, blank, vent), not the number 3", "<absent>"},
      {"desk_sign", "BACK", "[own]", "BACK takes one of its choices, not the list [own]", "<absent>"},
      {"desk_sign", "BACK", "own", "", "text own"},
      {"tray", "LAYOUT", "[2, x]", "LAYOUT takes a list of whole numbers, not the list [2, x]", "<absent>"},
      {"tray", "LAYOUT", "3", "LAYOUT takes a list of whole numbers, not the number 3", "<absent>"},
      {"tray", "LAYOUT", "[3, 1]", "", "list"},
  };
  const test_support::TempFolder folder;
  install_yaml_design_reader();
  for (const Case& c : cases) {
    const std::string where = std::string(c.product) + " " + c.key + ": " + c.yaml;
    const std::string path = folder.file("d.kolvo.yaml");
    test_support::write_whole_file(path, std::string("stock: {T: 6}\nitems:\n  - product: ") + c.product +
                                             "\n    params: {" + c.key + ": " + c.yaml + "}\n");
    OpenReport report;
    Result<document::Design> design = read_yaml_design(path, packs_catalog(), store::IncludeChain{}, report);
    ASSERT_TRUE(design) << where << ": " << design.error().message;
    ASSERT_EQ(design->items.size(), 1u);
    EXPECT_EQ(shown(design->items[0].params.find(c.key)), c.read) << where;
    const std::string column = std::to_string(std::string_view("    params: {").size() + std::strlen(c.key) + 3);
    EXPECT_EQ(testing::issues_text(report, false),
              *c.finding ? std::string("INVALID_VALUE ") + c.key + ": " + path + " line 4 column " + column + ": " +
                               c.finding + "; kept as written"
                         : std::string())
        << where;
    if (*c.finding) {
      // Kept as written, for the save to write back.
      ASSERT_EQ(report.unreadable.size(), 1u) << where;
      EXPECT_EQ(testing::trees_text(report), std::string("{params={") + c.key + "=" +
                                                 document::to_text(*params_from_map(testing::yaml(std::string("{v: ") + c.yaml + "}"))->find("v")) + "}}")
          << where;
    }
  }
  // A row of a later document, written flat: its place in that document.
  const std::string path = folder.file("flat.kolvo.yaml");
  test_support::write_whole_file(path, "product: desk_sign\n---\n- {TEXT: Hi}\n- W: [1, 2]\n");
  OpenReport report;
  Result<document::Design> design = read_yaml_design(path, packs_catalog(), store::IncludeChain{}, report);
  ASSERT_TRUE(design) << design.error().message;
  ASSERT_EQ(design->items.size(), 2u);
  EXPECT_EQ(testing::issues_text(report, false),
            "INVALID_VALUE W: " + path + " line 4 column 6: W takes a number, not the list [1, 2]; kept as written");
  // The stock's values are held to the stock's form alike; a boolean is a
  // yes-or-no choice.
  struct StockCase {
    const char* stock;
    const char* finding;
    const char* key;
    const char* read;
  };
  const std::vector<StockCase> stock_cases = {
      {"{T: [5]}", "T: LINE column 12: T takes a number, not the list [5]", "T", "<absent>"},
      {"{MACHINING: 3}", "MACHINING: LINE column 20: MACHINING takes one of its choices", "MACHINING", "<absent>"},
      {"{SHEET_EDGE_STOCK: true}", "", "SHEET_EDGE_STOCK", "text yes"},
  };
  for (const StockCase& c : stock_cases) {
    const std::string stocked = folder.file("stock.kolvo.yaml");
    test_support::write_whole_file(stocked, std::string("stock: ") + c.stock + "\nitems:\n  - product: desk_sign\n");
    OpenReport stock_report;
    Result<document::Design> read = read_yaml_design(stocked, packs_catalog(), store::IncludeChain{}, stock_report);
    ASSERT_TRUE(read) << c.stock << ": " << read.error().message;
    EXPECT_EQ(shown(read->stock.params.find(c.key)), c.read) << c.stock;
    std::string expected = c.finding;
    if (!expected.empty()) {
      expected.replace(expected.find("LINE"), 4, stocked + " line 1");
      expected = "INVALID_VALUE " + expected;
    }
    const std::string found = testing::issues_text(stock_report, false);
    EXPECT_EQ(found.substr(0, expected.size()), expected) << c.stock;
    EXPECT_EQ(found.empty(), expected.empty()) << c.stock << ": " << found;
  }
  store::set_yaml_design_reader(nullptr);
}

}  // namespace yaml_text_scalars_test
}  // namespace kolvo::design::yaml
