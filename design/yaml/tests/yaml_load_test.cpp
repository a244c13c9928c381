// Loading YAML design texts: scalar typing, keys, aliases, merges, documents,
// the gzip framing and the messages of broken or hostile texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "document/value_tree_text.h"
#include "design/yaml/loader/doc_builder.h"
#include "design/yaml/loader/gzip_framing.h"
#include "design/yaml/loader/yaml_load.h"
#include "design/yaml/tests/gzip_fixture.h"

namespace kolvo::design::yaml {
namespace yaml_load_test {

using testing::GzipForm;
using testing::gzip_member;

std::string debug_of_documents(std::string_view text) {
  auto documents = load_yaml_documents(text, "t.yaml");
  if (!documents) return "failed: " + documents.error().message;
  std::string out;
  for (const document::ValueTree& document : *documents) {
    if (!out.empty()) out += " | ";
    out += debug_form(document);
  }
  return out;
}

std::string failure_of(std::string_view text) {
  auto documents = load_yaml_documents(text, "t.yaml");
  return documents ? std::string("no failure") : documents.error().message;
}

TEST(YamlScalars, PlainScalarsAreTypedByTheirText) {
  struct Case {
    const char* scalar;
    const char* debug;
  };
  const Case cases[] = {
      {"yes", "Boolean(true)"},     {"On", "Boolean(true)"},       {"OFF", "Boolean(false)"},
      {"y", "Text(\"y\")"},         {"Y", "Text(\"Y\")"},          {"n", "Text(\"n\")"},
      {"N", "Text(\"N\")"},         {"tRUE", "Text(\"tRUE\")"},    {"yES", "Text(\"yES\")"},
      {"~", "Null"},                {"", "Null"},                  {"NULL", "Null"},
      {"0x1F", "Integer(31)"},      {"-0x1F", "Integer(-31)"},     {"0b101", "Integer(5)"},
      {"017", "Integer(15)"},       {"-017", "Integer(-15)"},      {"0", "Integer(0)"},
      {"00", "Integer(0)"},         {"1_000_000", "Integer(1000000)"}, {"1__0", "Integer(10)"},
      {"+5", "Integer(5)"},         {"08", "Real(8.0)"},           {"09", "Real(9.0)"},
      {"0.5", "Real(0.5)"},         {"0X1F", "Text(\"0X1F\")"},    {"0o17", "Text(\"0o17\")"},
      {"0x", "Text(\"0x\")"},       {"0b", "Text(\"0b\")"},        {"_12", "Real(12.0)"},
      {"1_", "Integer(1)"},         {"1e5", "Real(100000.0)"},     {"1E+5", "Real(100000.0)"},
      {"1e", "Text(\"1e\")"},       {"e5", "Text(\"e5\")"},        {"1.2.3", "Text(\"1.2.3\")"},
      {"1e5_0", "Text(\"1e5_0\")"}, {".5", "Real(0.5)"},           {"5.", "Real(5.0)"},
      {"1e999", "Real(inf)"},       {"-1e999", "Real(-inf)"},      {"1e-999", "Real(0.0)"},
      {"-.inf", "Real(-inf)"},      {".NaN", "Real(NaN)"},         {"+.nan", "Text(\"+.nan\")"},
      {"nan", "Text(\"nan\")"},     {"inf", "Text(\"inf\")"},      {"Infinity", "Text(\"Infinity\")"},
      {"9223372036854775807", "Integer(9223372036854775807)"},
      {"-9223372036854775808", "Integer(-9223372036854775808)"},
      {"9223372036854775808", "Real(9.223372036854776e18)"},
      {"-9223372036854775809", "Real(-9.223372036854776e18)"},
      // Too large for 64 bits in base 16, 8 or 2: no decimal meaning, kept as written.
      {"0x10000000000000000", "Text(\"0x10000000000000000\")"},
      {"-01777777777777777777777", "Text(\"-01777777777777777777777\")"},
      {"0x8000000000000000", "Text(\"0x8000000000000000\")"},
      {"-0x8000000000000000", "Integer(-9223372036854775808)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(document::debug_form(typed_scalar(c.scalar, true, "")), c.debug) << c.scalar;
  }
}

TEST(YamlScalars, StyleAndStrTagsMakeText) {
  EXPECT_EQ(debug_of_documents("[yes, 'yes', \"1\", !!str 123, !!int abc, !!str null, !!int '12', !str 5, "
                               "!<tag:x,1:mystr> 7, !!float 3]"),
            "List([Boolean(true), Text(\"yes\"), Text(\"1\"), Text(\"123\"), Text(\"abc\"), Text(\"null\"), "
            "Text(\"12\"), Text(\"5\"), Text(\"7\"), Integer(3)])");
  EXPECT_EQ(debug_of_documents("a: |\n  12\nb: >\n  yes\n"), "Map({\"a\": Text(\"12\\n\"), \"b\": Text(\"yes\\n\")})");
  EXPECT_EQ(debug_of_documents("a:\nb: !!str\n"), "Map({\"a\": Null, \"b\": Text(\"\")})");
}

TEST(YamlMappings, KeysDuplicatesAndMerges) {
  struct Case {
    const char* text;
    const char* debug;
  };
  const Case cases[] = {
      {"{a: 1, b: 2, a: 3}", "Map({\"a\": Integer(3), \"b\": Integer(2)})"},
      {"{1: x, '1': y}", "Map({\"1\": Text(\"y\")})"},
      {"{yes: x, ~: y, 1.0: z, 1e16: w}",
       "Map({\"true\": Text(\"x\"), \"null\": Text(\"y\"), \"1.0\": Text(\"z\"), \"1e16\": Text(\"w\")})"},
      {"? [a, b]\n: 1\n", "Map({\"List([Text(\\\"a\\\"), Text(\\\"b\\\")])\": Integer(1)})"},
      {"base: &b {x: 1, y: 2}\nm: {z: 0, <<: *b, y: 3}\n",
       "Map({\"base\": Map({\"x\": Integer(1), \"y\": Integer(2)}), "
       "\"m\": Map({\"x\": Integer(1), \"y\": Integer(3), \"z\": Integer(0)})})"},
      {"- &p {k: p, a: 1}\n- &q {k: q, b: 2}\n- {<<: [*p, *q]}\n",
       "List([Map({\"k\": Text(\"p\"), \"a\": Integer(1)}), Map({\"k\": Text(\"q\"), \"b\": Integer(2)}), "
       "Map({\"k\": Text(\"p\"), \"a\": Integer(1), \"b\": Integer(2)})])"},
      {"{<<: 5, a: 1}", "Map({\"a\": Integer(1)})"},
      {"- &p {a: 1}\n- {<<: [7, *p, x], b: 2}\n",
       "List([Map({\"a\": Integer(1)}), Map({\"a\": Integer(1), \"b\": Integer(2)})])"},
      {"- &p {a: 1}\n- {\"<<\": *p}\n", "List([Map({\"a\": Integer(1)}), Map({\"a\": Integer(1)})])"},
      {"!!set {a, b}", "Map({\"a\": Null, \"b\": Null})"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_of_documents(c.text), c.debug) << c.text;
}

TEST(YamlAnchors, AliasesCopyTheNewestDefinition) {
  EXPECT_EQ(debug_of_documents("[&a 1, &a 2, *a]"), "List([Integer(1), Integer(2), Integer(2)])");
  EXPECT_EQ(debug_of_documents("&s [1, *s]"), "List([Integer(1), Null])");
  // A name another document defined is forgotten; the new definition is still open.
  EXPECT_EQ(debug_of_documents("--- &s [9]\n--- &s [1, *s]\n"), "List([Integer(9)]) | List([Integer(1), Null])");
  EXPECT_EQ(failure_of("--- &s 1\n--- *s\n"), "invalid YAML: t.yaml: found undefined alias at byte 13 line 2 column 5");
}

TEST(YamlDocuments, EveryDocumentInTextOrder) {
  EXPECT_EQ(debug_of_documents("--- 1\n--- 2\n"), "Integer(1) | Integer(2)");
  EXPECT_EQ(debug_of_documents("---\n"), "Null");
  EXPECT_EQ(debug_of_documents(""), "");
  EXPECT_EQ(debug_of_documents("# only\n# comments\n"), "");
  EXPECT_EQ(debug_of_documents("\xEF\xBB\xBF" "a: 1\n"), "Map({\"a\": Integer(1)})");
}

// A byte-order mark at the start of the stream (as some editors save YAML)
// reads as no mark at all, whatever follows; a failure's byte offset counts
// it, its column does not. Anywhere else it is a character of the text.
TEST(YamlDocuments, AByteOrderMarkStartsTheStreamUnseen) {
  for (const char* text : {"stock: {T: 6}\nitems: []\n", "%YAML 1.2\n---\na: 1\nb: 2\n", "- 1\n- 2\n",
                           "# a comment\na:\n  b: 1\nc: 2\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(debug_of_documents(std::string("\xEF\xBB\xBF") + text), debug_of_documents(text));
  }
  EXPECT_EQ(failure_of("\xEF\xBB\xBF" "a: [1, 2\n"),
            "invalid YAML: t.yaml: did not find expected ',' or ']' at byte 12 line 2 column 1");
  EXPECT_EQ(debug_of_documents("a: \"\xEF\xBB\xBFx\"\n"), "Map({\"a\": Text(\"\xEF\xBB\xBFx\")})");
}

TEST(YamlDocuments, ParserFailuresNameTheFileAndThePosition) {
  EXPECT_EQ(failure_of("a: [1, 2\n"),
            "invalid YAML: t.yaml: did not find expected ',' or ']' at byte 9 line 2 column 1");
  EXPECT_EQ(failure_of("x: *nope\n"), "invalid YAML: t.yaml: found undefined alias at byte 3 line 1 column 4");
  // Past an é the byte offset runs one ahead of the characters libyaml counts.
  EXPECT_EQ(failure_of("é: 1\n\tb: 2\n"),
            "invalid YAML: t.yaml: found a tab character that violates indentation at byte 6 line 2 column 1");
}

TEST(YamlGzip, EveryFramingGivesThePlainDocuments) {
  const std::string text = "items:\n  - product: box\n    quantity: 2\n";
  const std::string plain = debug_of_documents(text);
  ASSERT_NE(plain.rfind("failed", 0), 0u);
  const auto form = [](std::string file_name, std::string comment, std::string extra, bool header_check,
                       bool trailer, bool wrong_trailer) {
    return GzipForm{std::move(file_name), std::move(comment), std::move(extra), header_check, trailer, wrong_trailer};
  };
  const GzipForm forms[] = {
      form("", "", "", false, true, false),  form("design.kolvo.yaml", "", "", false, true, false),
      form("", "a comment", "", false, true, false), form("", "", std::string("xy\1\0", 4), true, true, false),
      form("n", "c", "e", true, true, false), form("", "", "", false, false, false),
      form("", "", "", false, true, true),
  };
  for (const GzipForm& form : forms) EXPECT_EQ(debug_of_documents(gzip_member(text, form)), plain);
  std::string trailing = gzip_member(text) + "anything after the member";
  EXPECT_EQ(debug_of_documents(trailing), plain);
}

TEST(YamlGzip, BrokenFramingFails) {
  const std::string member = gzip_member("a: 1\n");
  const std::string cases[] = {
      std::string("\x1F\x8B", 2),
      std::string("\x1F\x8B\x08", 3),
      std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03name", 14),  // FNAME without its zero
      std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03", 10),     // FNAME and nothing after the header
      std::string("\x1F\x8B\x08\x04\0\0\0\0\0\x03\x01", 11),  // FEXTRA without its length
      std::string("\x1F\x8B\x08\x04\0\0\0\0\0\x03\xFF\x00", 12),  // FEXTRA past the end
      member.substr(0, member.size() - 8 - 2),                    // cut inside the deflate stream
      std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03\xFF\xFF\xFF", 13),  // not deflate data
  };
  for (const std::string& bytes : cases) EXPECT_EQ(failure_of(bytes), "invalid gzip framing: t.yaml") << bytes.size();
  // One byte is text, never gzip.
  EXPECT_EQ(failure_of("\x1F"), "invalid YAML: t.yaml: control characters are not allowed at byte 0 line 1 column 1");
}

TEST(YamlGzip, InflatingStopsAtTheCap) {
  EXPECT_EQ(inflate_gzip_member(gzip_member(std::string(2 << 20, 'a')), "n", 1 << 20).error().message,
            "invalid gzip framing: n: inflates to more than 1 MiB");
  EXPECT_EQ(inflate_gzip_member(gzip_member(std::string(1 << 20, 'a')), "n", 1 << 20)->size(), 1u << 20);
}

// Only a member past its cap carries the cap's code: the design reader that
// shares the cap among its includes tells it apart by the code alone.
TEST(YamlGzip, OnlyAMemberPastItsCapCarriesTheCapsCode) {
  const std::string whole = gzip_member(std::string(2 << 20, 'a'));
  const struct {
    const char* what;
    std::string bytes;
    std::string code;
  } cases[] = {
      {"past the cap", whole, std::string(kInflatesPastCapCode)},
      {"cut off", whole.substr(0, whole.size() / 2), ""},
      {"no deflate stream", std::string("\x1F\x8B\x08\x00", 4), ""},
  };
  for (const auto& c : cases) {
    Result<std::string> inflated = inflate_gzip_member(c.bytes, "n", 1 << 20);
    ASSERT_FALSE(inflated) << c.what;
    EXPECT_EQ(inflated.error().code, c.code) << c.what << ": " << inflated.error().message;
  }
}

}  // namespace
}  // namespace kolvo::design::yaml
