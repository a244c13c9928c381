/*
 * Pins down the strict base64 decoder from three sides: texts it must decode, texts it must refuse
 * with an exact message, and random bytes sent through the encoder and back. The strict decoder
 * returns a Result, so each test looks at success before it reads the value or the error. The
 * round trip also runs the lenient decoder on the same text.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>

namespace kolvo {
namespace base64_test {

TEST(Base64Strict, DecodesCanonicalPaddedGroups) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // Results that may hold zero bytes are built with an explicit length, since a std::string made
  // from a plain literal ends at the first one.
  const Case cases[] = {
      {"", ""}, {"QQ==", "A"}, {"QUI=", "AB"}, {"QUJD", "ABC"}, {"QUJDRA==", "ABCD"},
      {"+/+/", std::string("\xfb\xff\xbf", 3)}, {"AAAA", std::string(3, '\0')},
  };
  for (const Case& c : cases) {
    Result<std::string> decoded = base64_decode_strict(c.text);
    ASSERT_TRUE(decoded) << c.text << ": " << decoded.error().message;
    EXPECT_EQ(*decoded, c.bytes) << c.text;
  }
}

// Each text the lenient decoder would accept (or mis-read) but a whole
// design copy can never be: the first fault is named with its offset.
TEST(Base64Strict, RefusesEachFaultWithItsText) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The length is judged first: nine characters with a newline report the length, while "QUJ\n" is
  // a whole group and reports the newline. In "QR==", R is 17, or 010001; two bits finish the byte
  // and the remaining 0001 is not zero.
  const Case cases[] = {
      {"QUI", "base64 text of 3 characters is not a whole number of four-character groups"},
      {"QUJDR", "base64 text of 5 characters is not a whole number of four-character groups"},
      {"QQ", "base64 text of 2 characters is not a whole number of four-character groups"},
      {"QR==", "base64 text ends in non-zero trailing bits"},
      {"QUJ=", "base64 text ends in non-zero trailing bits"},
      {"QU-D", "base64 text has a character outside the alphabet at offset 2"},
      {"QUJD\nQUJD", "base64 text of 9 characters is not a whole number of four-character groups"},
      {"QUJ\n", "base64 text has a character outside the alphabet at offset 3"},
      {"QU=D", "base64 padding at offset 2 is not at the end"},
      {"Q===", "base64 padding at offset 1 is not at the end"},
      {"QQ==QUJD", "base64 padding at offset 2 is not at the end"},
      {"====", "base64 padding at offset 0 is not at the end"},
  };
  for (const Case& c : cases) {
    Result<std::string> decoded = base64_decode_strict(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().message, c.message) << c.text;
  }
}

// Lengths 0 to 63 cover each remainder modulo 3, hence texts with no, one and two padding
// characters. The fixed seed repeats the same bytes on each run.
TEST(Base64Strict, ReadsBackTheEncoderAtEveryLength) {
  std::mt19937 random(11);
  for (std::size_t length = 0; length < 64; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    const std::string text =
        base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    Result<std::string> decoded = base64_decode_strict(text);
    ASSERT_TRUE(decoded) << length;
    EXPECT_EQ(*decoded, bytes) << length;
    EXPECT_EQ(base64_decode(text), bytes) << length;
  }
}

}  // namespace base64_test
}  // namespace kolvo
