/*
 * Feeds short TOML texts to parse_toml and checks the tree, or the refusal, that comes back. A
 * text goes through a scan for overlong dotted keys, then toml++, then a conversion that restores
 * the written order and counts depth, and the refusals here arise at each of these three stages.
 * The last tests check the outputs meant for people: the error report with its caret line and the
 * debug form of a value.
 */
#include "definition/toml_document.h"

#include <gtest/gtest.h>

namespace kolvo::definition {
namespace toml_document_test {

std::vector<std::string> keys_of(const TomlValue& table) {
  std::vector<std::string> keys;
  for (const TomlEntry& entry : table.as_table()) keys.push_back(entry.key);
  return keys;
}

TEST(TomlDocument, EntriesComeInTextOrderAtEveryLevel) {
  // toml++ hands a table's keys over sorted, so this order must be rebuilt from source positions.
  // A key counts from where it is first written: parts stands before params although [parts.rib]
  // comes last, and rib joins parts after side and bottom.
  auto parsed = parse_toml(R"(zeta = 1
alpha.beta = 2
[parts]
side = {}
bottom = { z = 1, a = 2 }
[params.SIZE]
[params.L]
[parts.rib]
)");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(keys_of(parsed.value()), (std::vector<std::string>{"zeta", "alpha", "parts", "params"}));
  EXPECT_EQ(keys_of(*parsed.value().find("parts")), (std::vector<std::string>{"side", "bottom", "rib"}));
  EXPECT_EQ(keys_of(*parsed.value().find("parts")->find("bottom")), (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(keys_of(*parsed.value().find("params")), (std::vector<std::string>{"SIZE", "L"}));
}

TEST(TomlDocument, MultiLineInlineTableWithTrailingComma) {
  // Line breaks and a trailing comma inside an inline table are TOML 1.1 syntax, which a strict
  // 1.0 parser refuses.
  auto parsed = parse_toml("clips = {\n  part = \"clip\",\n  roles = [\"a\", \"b\"],\n}\n");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  EXPECT_EQ(keys_of(*parsed.value().find("clips")), (std::vector<std::string>{"part", "roles"}));
}

TEST(TomlDocument, ValueKindsAndDatetimes) {
  const std::string text = "i = 9223372036854775807\nf = 2.5\nd = 1979-05-27\nt = 1979-05-27T07:32:00Z\n";
  auto as_text = parse_toml(text);
  ASSERT_TRUE(as_text.has_value());
  EXPECT_EQ(as_text.value().find("i")->as_integer(), 9223372036854775807LL);
  EXPECT_EQ(as_text.value().find("f")->as_float(), 2.5);
  // The expected value is built without a region while the parsed one has one, so equality must
  // not take positions into account.
  EXPECT_EQ(*as_text.value().find("d"), TomlValue::string("1979-05-27"));
  EXPECT_EQ(*as_text.value().find("t"), TomlValue::string("1979-05-27T07:32:00Z"));
  auto kept = parse_toml(text, TomlParseOptions{.datetimes_as_text = false});
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(*kept.value().find("d"), TomlValue::datetime("1979-05-27"));
}

TEST(TomlDocument, RefusesWhatTheReaderMustNotSee) {
  // In turn: a repeated key, an integer beyond 64 bits, a table defined twice and an array that is
  // never closed.
  for (const char* text : {"a = 1\na = 2\n", "a = 99999999999999999999\n", "[t]\n[t]\n", "a = [1, 2\nb = 3\n"})
    EXPECT_FALSE(parse_toml(text).has_value()) << text;
}

TEST(TomlDocument, NestingIsBounded) {
  // The limit is 100, so this opens 120 arrays inside each other.
  const int deep = kTomlMaxDepth + 20;
  std::string text = "a = " + std::string(deep, '[') + std::string(deep, ']') + "\n";
  EXPECT_FALSE(parse_toml(text).has_value());
  // A header and a dotted key each within bounds, together too deep.
  std::string half = "x";
  // Each key has 61 parts and passes the key scan, but the value ends up 122 keys below the root.
  // The refusal therefore comes from the depth count in the conversion, which the words "nested
  // deeper" show.
  for (int level = 0; level < 60; ++level) half += ".x";
  auto parsed = parse_toml("[" + half + "]\n" + half + " = 1\n");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_NE(parsed.error().message.find("nested deeper"), std::string::npos) << parsed.error().message;
  std::string fine = "a = " + std::string(20, '[') + std::string(20, ']') + "\n";
  EXPECT_TRUE(parse_toml(fine).has_value());

  // Long dotted keys are refused before the parser recurses over them.
  std::string key = "k";
  for (int part = 0; part < 100000; ++part) key += ".k";
  // The third text puts the key inside an inline table: the equals sign turns the scan's counting
  // off, and the opening brace must turn it on again.
  for (const std::string& text : {key + " = 1\n", "[" + key + "]\n", "t = { " + key + " = 1 }\n"}) {
    auto refused = parse_toml(text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "a key has more than 100 parts");
  }
  // Dots inside strings, comments and values are no key parts.
  const std::string dots(300, '.');
  // The text of c ends in an escaped quote right before the closing three, so the scan must count
  // backslashes to find the real end. In d the line break and the comma restart key counting, so
  // each number adds a single dot.
  EXPECT_TRUE(parse_toml("a = \"" + dots + "\"\nb = '" + dots + "' # " + dots + "\nc = \"\"\"\n" + dots +
                         "\\\"\"\"\"\nd = [\n1.5, 2.5,\n]\n")
                  .has_value());
}

TEST(TomlDocument, PositionedReport) {
  // A region that ends where it begins still gets one caret.
  EXPECT_EQ(positioned_report("a = 1\nb = [1, 2\nc = 3\n", SourceRegion{{3, 1}, {3, 1}}, "expected ']'"),
            "TOML parse error at line 3, column 1\n"
            "  |\n"
            "3 | c = 3\n"
            "  | ^\n"
            "expected ']'\n");
  // The end column is exclusive: columns 6 to 8 give two carets, under 55. The gutter widens with
  // the two-digit line number.
  EXPECT_EQ(positioned_report("x\n\n\n\n\n\n\n\n\nid = 55\n", SourceRegion{{10, 6}, {10, 8}}, "bad"),
            "TOML parse error at line 10, column 6\n"
            "   |\n"
            "10 | id = 55\n"
            "   |      ^^\n"
            "bad\n");
  auto parsed = parse_toml("a = 1\nb = [1, 2\nc = 3\n");
  ASSERT_FALSE(parsed.has_value());
  const std::string report = syntax_error_report("a = 1\nb = [1, 2\nc = 3\n", parsed.error());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // parser's own wording after it is left open.
  EXPECT_EQ(report.rfind("TOML parse error at line 3, column 1\n  |\n3 | c = 3\n  | ^\n", 0), 0u) << report;
}

TEST(TomlDocument, DebugForm) {
  TomlValue value = TomlValue::table({
      TomlEntry{"s", TomlValue::string("a\"b\n"), {}},
      TomlEntry{"n", TomlValue::array({TomlValue::integer(-3), TomlValue::floating(2.0), TomlValue::boolean(false)}),
                {}},
  });
  EXPECT_EQ(toml_debug_form(value),
            "Table({\"s\": String(\"a\\\"b\\n\"), \"n\": Array([Integer(-3), Float(2.0), Boolean(false)])})");
}

}  // namespace
}  // namespace kolvo::definition
