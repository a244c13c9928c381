#include "product/assembly_numbers.h"

#include <gtest/gtest.h>

#include "product/defined_product.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"

namespace kolvo::product {
namespace assembly_numbers_test {

using part::CutListEntry;
using part::NumberLabel;
using part::TabSlotMate;

DefinedProduct product_of(std::string_view text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value()) << text;
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  auto product = DefinedProduct::from_definition(std::move(definition).value());
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

// With H = 20, H > 10 is true and H > 100 is false. The number 1 and H + 1 = 21 are not truth
// values and count as false, as does a condition on a name that does not exist.
TEST(BuiltUpsideDown, OnlyATruthValueCounts) {
  struct Case {
    const char* line;
    bool upside_down;
  } cases[] = {
      {"", false},
      {"built_upside_down = true", true},
      {"built_upside_down = false", false},
      {"built_upside_down = \"H > 10\"", true},
      {"built_upside_down = \"H > 100\"", false},
      {"built_upside_down = 1", false},
      {"built_upside_down = \"H + 1\"", false},
      {"built_upside_down = \"MISSING > 1\"", false},
  };
  for (const Case& c : cases) {
    std::string text = "id = \"u\"\ncategory = \"misc\"\n" + std::string(c.line) +
                       "\n[params.H]\nnumber = { default = 20, min = 0, max = 200 }\n";
    EXPECT_EQ(product_of(text).is_built_upside_down(Settings({{"H", 20.0}})), c.upside_down) << c.line;
  }
  // Without the key nothing is evaluated, not even a scope that cannot be built.
  const char* broken_let = "id = \"u\"\ncategory = \"misc\"\n[let]\nA = \"B\"\nB = \"A\"\n";
  EXPECT_FALSE(product_of(broken_let).is_built_upside_down(Settings()));
}

// Two parts, one of them cut twice; steps_giving relies on this when it expects two entries in the
// cut list.
constexpr std::string_view kNumbered = R"(
id = "n"
category = "misc"
numbered = "steps"
[parts.side]
outline = { rectangle = [40, 20] }
copies = 2
[parts.back]
outline = { rectangle = [40, 20] }
)";

// Without a copy the label stands for the part as a whole and is keyed by its name; with copy 0
// the key becomes "side_0".
NumberLabel label(std::string part, std::optional<std::uint64_t> copy, std::int32_t number) {
  NumberLabel l;
  l.part = std::move(part);
  l.copy = copy;
  l.number = number;
  return l;
}

// Mates and plan succeed with nothing in them, so the run reaches the label step. The labels are
// captured by value because the function is called after this one has returned.
CutPieceSteps steps_giving(std::vector<NumberLabel> labels) {
  CutPieceSteps steps = default_cut_piece_steps();
  steps.tab_slot_mates = [](const DefinedProduct&, const Settings&) -> Result<std::vector<TabSlotMate>> {
    return std::vector<TabSlotMate>{};
  };
  steps.subassembly_plan = [](const DefinedProduct&, const Settings&) -> Result<Subassemblies> {
    return Subassemblies{};
  };
  steps.assembly_number_labels = [labels](const std::vector<CutListEntry>& cut_list, const std::vector<TabSlotMate>&,
                                          const Subassemblies&) -> Result<std::vector<NumberLabel>> {
    // The two copies of side share one entry, so side and back make two.
    EXPECT_EQ(cut_list.size(), 2u);
    return labels;
  };
  return steps;
}

TEST(AssemblyNumbers, LabelsByPartAndCopyTheFirstOfTwoWinning) {
  DefinedProduct product = product_of(kNumbered);
  // Copy 0 of side is given 3 and later 4, and keeps 3. The label for side as a whole stays beside
  // it as 1.
  auto numbers = assembly_number_map(
      product, Settings(),
      steps_giving({label("side", 0, 3), label("side", std::nullopt, 1), label("back", std::nullopt, 2),
                    label("side", 0, 4)}));
  // The first label of side copy 0 is the one engraved on that piece.
  EXPECT_EQ(numbers, (std::map<std::string, std::int32_t>{{"back", 2}, {"side", 1}, {"side_0", 3}}));
}

TEST(AssemblyNumbers, EmptyWithoutNumberedOrWhenAStepFails) {
  const std::vector<NumberLabel> labels{label("side", std::nullopt, 1)};
  std::string unnumbered(kNumbered);
  // The 19 characters are the whole line with its line break. The line must be in kNumbered, as
  // erase throws when find comes back empty-handed.
  unnumbered.erase(unnumbered.find("numbered = \"steps\"\n"), 19);
  EXPECT_TRUE(assembly_number_map(product_of(unnumbered), Settings(), steps_giving(labels)).empty());
  DefinedProduct product = product_of(kNumbered);
  // The same labels do give numbers here, so the empty maps around it come from the removed key or
  // the failing step.
  EXPECT_FALSE(assembly_number_map(product, Settings(), steps_giving(labels)).empty());
  CutPieceSteps no_mates = steps_giving(labels);
  no_mates.tab_slot_mates = [](const DefinedProduct&, const Settings&) -> Result<std::vector<TabSlotMate>> {
    return fail("no mates");
  };
  EXPECT_TRUE(assembly_number_map(product, Settings(), no_mates).empty());
  CutPieceSteps no_labels = steps_giving(labels);
  no_labels.assembly_number_labels = [](const std::vector<CutListEntry>&, const std::vector<TabSlotMate>&,
                                        const Subassemblies&) -> Result<std::vector<NumberLabel>> {
    return fail("no labels");
  };
  EXPECT_TRUE(assembly_number_map(product, Settings(), no_labels).empty());
  // The program's own steps: the mates are not built yet, so nothing is known.
  EXPECT_TRUE(product.assembly_numbers(Settings()).empty());
}

}  // namespace
}  // namespace kolvo::product
