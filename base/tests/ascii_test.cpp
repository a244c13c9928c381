/*
 * Runs the ASCII case functions over each byte value from 1 to 255, then compares word pairs
 * without regard to case. The expected results are worked out byte by byte, so bytes outside the
 * two letter ranges must come back unchanged.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace kolvo {
namespace ascii_test {

TEST(Ascii, OnlyTheTwentySixLettersChangeCase) {
  std::string every_byte;
  for (int c = 1; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  const std::string lower = ascii_lower(every_byte);
  const std::string upper = ascii_upper(every_byte);
  ASSERT_EQ(lower.size(), every_byte.size());
  for (std::size_t i = 0; i < every_byte.size(); ++i) {
    const char c = every_byte[i];
    // Bytes from 0x80 up are negative where char is signed and above 'z' where it is not, so they
    // count as neither kind of letter.
    const bool capital = c >= 'A' && c <= 'Z', small = c >= 'a' && c <= 'z';
    EXPECT_EQ(lower[i], capital ? static_cast<char>(c + 32) : c) << i;
    EXPECT_EQ(upper[i], small ? static_cast<char>(c - 32) : c) << i;
  }
  // UTF-8 passes through whole: "Ä" is not folded.
  EXPECT_EQ(ascii_upper("top_left \xC3\xA4"), "TOP_LEFT \xC3\xA4");
}

TEST(Ascii, EqualityIgnoringCase) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Center", "center", true}, {"NONE", "none", true}, {"", "", true},      {"inf", "infinity", false},
      {"a", "b", false},          {"[", "{", false},      {"\xC3\x84", "\xC3\xA4", false},
  };
  // '[' and '{' lie 32 apart, just as 'A' and 'a' do, so a comparison that merely ignored that bit
  // would wrongly match them.
  for (const auto& c : cases) EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " " << c.b;
}

}  // namespace
}  // namespace kolvo
