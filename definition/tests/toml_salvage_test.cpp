/*
 * Checks that a damaged TOML text still yields what can be read, along with a finding for each
 * place that was changed or dropped. Each case runs parse_toml_salvaging, puts the salvaged root
 * through the TOML writer and compares the result with the text expected from the kept entries.
 * Findings are compared by line and by the start of their wording. A separate test checks that
 * regions count lines from the top of the whole text.
 */
#include "definition/toml_salvage.h"

#include <gtest/gtest.h>

#include "definition/toml_writer.h"

namespace kolvo::definition {
namespace toml_salvage_test {

// What a reader would see of the salvaged root: the document as the writer
// puts it, one line per entry.
std::string written(const TomlValue& root) {
  // A failed write becomes a text that matches no expected reading, so the comparison fails and
  // shows the reason.
  Result<std::string> text = write_toml_document(root);
  return text ? *text : "unwritable: " + text.error().message;
}

TEST(TomlSalvage, ReadsWhatCanBeReadAndNamesTheLinesLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    std::string read;  // written(root) of a clean text holding exactly what is kept
    std::vector<TomlFinding> findings;
  };
  const Case cases[] = {
      {"a whole text", "a = 1\n[maker]\nname = \"Ann\"\n", "a = 1\n\n[maker]\nname = \"Ann\"\n", {}},
      {"a byte that is not UTF-8 in a value",
       "[maker]\nname = \"Ann\"\ncity = \"Z\xfcrich\"\n",
       "[maker]\nname = \"Ann\"\ncity = \"Z\xef\xbf\xbdrich\"\n",
       {{3, "holds bytes that are not UTF-8, read as U+FFFD"}}},
      {"a byte that is not UTF-8 in a bare key (TOML 1.1 takes any letter there)",
       "[maker]\nname = \"Ann\"\nc\xfcty = \"Z\"\nlogo = \"l.svg\"\n",
       "[maker]\nname = \"Ann\"\n\"c\xef\xbf\xbdty\" = \"Z\"\nlogo = \"l.svg\"\n",
       {{3, "holds bytes that are not UTF-8, read as U+FFFD"}}},
      {"a broken line keeps the rest of its table and the other tables",
       "[maker]\nname = \"Ann\"\nsize = = 3\nlogo = \"l.svg\"\n[setup]\nW = 600\n",
       "[maker]\nname = \"Ann\"\nlogo = \"l.svg\"\n\n[setup]\nW = 600\n",
       {{3, "left out: "}}},
      {"a stock's broken parameter keeps the stock and the stocks after it",
       "[[stock]]\nname = \"a\"\n[stock.params]\nW = 1\n[[stock]]\nname = \"b\"\n[stock.params]\nW = 2 2\nH = 3\n"
       "[[stock]]\nname = \"c\"\n",
       "stock = [\n  { name = \"a\", params = { W = 1 } },\n  { name = \"b\", params = { H = 3 } },\n  { name = \"c\" },\n]\n",
       {{8, "left out: "}}},
      {"a header the parser refuses takes its table and sub-tables, not the next",
       "[\"b\\q\"]\nx = 1\n[\"b\\q\".sub]\ny = 2\n[good]\nz = 3\n",
       "[good]\nz = 3\n",
       {{1, "the table here is left out: "}, {3, "left out with the table at line 1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SalvagedToml salvaged = parse_toml_salvaging(c.text);
    EXPECT_EQ(written(salvaged.root), c.read);
    // This must stop the test on a mismatch, since the loop below indexes both lists by the same
    // i.
    ASSERT_EQ(salvaged.findings.size(), c.findings.size());
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      EXPECT_EQ(salvaged.findings[i].line, c.findings[i].line) << i;
      // Only the start is compared, because the reason that can follow "left out: " is not fixed
      // here.
      EXPECT_TRUE(salvaged.findings[i].what.starts_with(c.findings[i].what)) << salvaged.findings[i].what;
    }
  }
}

// The regions of what is read name lines of the whole text, so a writer can
// edit the text in place.
TEST(TomlSalvage, RegionsNameTheLinesOfTheWholeText) {
  const SalvagedToml salvaged = parse_toml_salvaging("[maker]\nname = = 1\n\n[setup]\nW = 600\n");
  ASSERT_EQ(salvaged.findings.size(), 1u);
  const TomlValue* setup = salvaged.root.find("setup");
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(setup->as_table().size(), 1u);
  EXPECT_EQ(setup->as_table()[0].key_region.begin.line, 5u);
  EXPECT_EQ(setup->as_table()[0].value.region().begin.line, 5u);
  EXPECT_EQ(setup->as_table()[0].value.region().begin.column, 5u);
}

}  // namespace toml_salvage_test
}  // namespace kolvo::definition
