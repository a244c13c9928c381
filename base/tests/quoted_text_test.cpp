/*
 * Checks quoted_text against a table of exact outputs, then feeds it all 256 byte values to show
 * that no control byte comes through raw. append_quoted is checked to add the same form behind
 * text already in the string.
 */
#include "base/quoted_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kolvo {
namespace {

using namespace std::string_literals;

TEST(QuotedText, EscapesQuotesBackslashesAndEveryControlByte) {
  const struct {
    // A std::string rather than a char pointer, so the nul case keeps its length of seven bytes
    // instead of ending at the NUL.
    std::string text;
    std::string_view quoted;
  } cases[] = {
      {"", R"("")"},
      {"plain name", R"("plain name")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {"tab\there", R"("tab\there")"},
      {"two\nlines\r", R"("two\nlines\r")"},
      {"nul\0end"s, R"("nul\0end")"},
      {"\x01\x1f", R"("\u{1}\u{1f}")"},
      {"\x1b[2J", R"("\u{1b}[2J")"},
      {"del\x7f", R"("del\u{7f}")"},
      {"~", R"("~")"},
      // UTF-8 and stray high bytes pass as they are.
      {"Maße \xE2\x80\x94 \xFF", "\"Maße \xE2\x80\x94 \xFF\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_text(c.text), c.quoted) << c.quoted;
}

TEST(QuotedText, NoRawControlByteSurvives) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  const std::string quoted = quoted_text(every_byte);
  for (const char byte : quoted) {
    // Where char is signed, byte 0xFF would compare as -1 and count as below 0x20 without this
    // cast.
    const auto c = static_cast<unsigned char>(byte);
    EXPECT_FALSE(c < 0x20 || c == 0x7f) << static_cast<int>(c);
  }
  std::string appended = "name: ";
  append_quoted(appended, "x\x7f");
  EXPECT_EQ(appended, R"(name: "x\u{7f}")");
}

}  // namespace
}  // namespace kolvo
