// A YAML design's texts as written: a setting that takes text (an item's text
// parameter, the stock's material) takes its scalar as the file writes it,
// though YAML reads the same scalar as a number, a boolean or null; a setting
// that takes a number still reads it as one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  };
  const test_support::TempFolder folder;
  install_yaml_design_reader();
  for (const Case& c : cases) {
    const std::string product = std::string(c.key) == "SERIAL_NO" ? "tray" : "desk_sign";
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

}  // namespace yaml_text_scalars_test
}  // namespace kolvo::design::yaml
