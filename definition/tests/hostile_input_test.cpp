// Product texts and presets texts may come from anyone: texts that once broke
// the reader (undefined behaviour in the TOML library, messages as large as
// their input) must give a clear, bounded error. The bounds are measured here
// in sizes, never in time.
#include <gtest/gtest.h>

#include <string>

#include "definition/message_excerpt.h"
#include "definition/read_definitions.h"
#include "definition/tests/reader_test_support.h"
#include "definition/toml_document.h"

namespace kolvo::definition {
namespace hostile_input_test {

// A message quoting an excerpt is at most the excerpt plus its own words.
constexpr std::size_t kBoundedMessage = kMessageQuoteBytes + 200;

// Non-ASCII characters outside strings: the released TOML library reached an
// unreachable branch for most of U+00A0 to U+FEFF. Each text now gets the
// positioned parse error, pointing where the reading stopped, or reads as
// TOML 1.1's draft allows (letters in bare keys, which the product reader
// then refuses as unknown keys).
TEST(HostileToml, NonAsciiOutsideStringsIsAPositionedError) {
  const struct {
    const char* text;
    const char* report;  // its first line; empty for a text that parses
  } cases[] = {
      {"\xC3\xA9", "TOML parse error at line 1, column 2"},
      {"x = 1\n\xC2\xA7\n", "TOML parse error at line 2, column 1"},
      {"x = 1 \xC3\xA9\n", "TOML parse error at line 1, column 7"},
      {"a = [1, \xE4\xB8\xAD]\n", "TOML parse error at line 1, column 9"},
      {"x = \xC2\xA0 1\n", "TOML parse error at line 1, column 5"},
      {"\xEF\xBF\xBE = 1\n", "TOML parse error at line 1, column 1"},
      {"a\xC3\xA9 = 1\n", ""},
      {"[t\xC3\xA9]\n", ""},
      {"s = \"\"\"\\\n\xC2\xA7\"\"\"\n", ""},  // a line-ending backslash, then U+00A7: text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_toml(c.text);
    if (*c.report == '\0') {
      EXPECT_TRUE(parsed.has_value()) << syntax_error_report(c.text, parsed.error());
      continue;
    }
    ASSERT_FALSE(parsed.has_value());
    const std::string report = syntax_error_report(c.text, parsed.error());
    EXPECT_EQ(report.substr(0, report.find('\n')), c.report) << report;
    EXPECT_FALSE(parsed.error().message.empty());
  }
  EXPECT_TRUE(testing::snippet_error("a\xC3\xA9 = 1\n").starts_with("unknown field `a\xC3\xA9`, expected"));
  // Inside strings and comments the same characters are plain text.
  auto fine = parse_toml("a = \"\xC3\xA9\" # \xC3\xA9\n");
  ASSERT_TRUE(fine.has_value());
  EXPECT_EQ(fine.value().find("a")->as_string(), "\xC3\xA9");
}

TEST(HostileToml, ReportOfAHugeLineShowsAWindow) {
  // The fault is 100000 bytes into one line, at its end.
  const std::string text = "a = \"" + std::string(100000, 'x') + "\" b\n";
  auto parsed = parse_toml(text);
  ASSERT_FALSE(parsed.has_value());
  const std::string report = syntax_error_report(text, parsed.error());
  EXPECT_LT(report.size(), 3 * kMessageQuoteBytes + 200) << report.substr(0, 400);
  // The same fault in a short line: the caret stands under the b.
  const std::string short_report = syntax_error_report("a = \"x\" b\n", parse_toml("a = \"x\" b\n").error());
  EXPECT_TRUE(short_report.starts_with("TOML parse error at line 1, column 9\n")) << short_report;
  EXPECT_TRUE(report.starts_with("TOML parse error at line 1, column 100008\n")) << report.substr(0, 200);
  // The window ends with the line's end and keeps the caret under the b.
  const std::size_t shown = report.find("1 | ...");
  ASSERT_NE(shown, std::string::npos) << report;
  const std::size_t shown_end = report.find('\n', shown);
  EXPECT_EQ(report.substr(shown_end - 4, 4), "x\" b");
  const std::size_t caret = report.find('^');
  ASSERT_NE(caret, std::string::npos);
  const std::size_t caret_line = report.rfind('\n', caret) + 1;
  EXPECT_EQ(caret - caret_line, shown_end - shown - 1);  // under the line's last character
}

// Messages that quote a value, a key or a path quote an excerpt of it.
TEST(HostileToml, MessagesQuoteAnExcerpt) {
  const std::string huge(1 << 20, 'T');
  const std::string text_cases[] = {
      "stock = \"" + huge + "\"\n",                   // a string where a list belongs
      huge + " = 1\n",                               // an unknown key
      "renamed_params = { " + huge + " = 2 }\n",     // a path through a huge key
      "[parts." + huge + "]\ncopies = [1]\n",         // a path through a huge table name
  };
  for (const std::string& text : text_cases) {
    auto read = testing::read_snippet(text);
    ASSERT_FALSE(read);
    const std::string report = read_error_report(read.error());
    EXPECT_LT(report.size(), 2 * kBoundedMessage) << report.substr(0, 300);
    EXPECT_NE(report.find("..."), std::string::npos) << report.substr(0, 300);
  }
  EXPECT_EQ(message_excerpt(std::string(kMessageQuoteBytes, 'a')), std::string(kMessageQuoteBytes, 'a'));
  // A cut never splits a character: 199 bytes, then a two-byte one.
  const std::string accented = std::string(kMessageQuoteBytes - 1, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(message_excerpt(accented), std::string(kMessageQuoteBytes - 1, 'a') + "...");
}

TEST(HostileToml, PackReadingReportsBoundedErrors) {
  const std::string huge(1 << 20, 'q');
  const std::vector<PackText> texts = {
      {"a.toml", "id = \"a\"\ntitle = \"A\"\n"},
      {"b.toml", "id = \"b\"\nfrom = { product = \"" + huge + "\" }\n"},
  };
  auto read = read_definitions(texts);
  ASSERT_FALSE(read);
  EXPECT_LT(read.error().message.size(), 2 * kBoundedMessage) << read.error().message.substr(0, 300);
}

}  // namespace
}  // namespace kolvo::definition
