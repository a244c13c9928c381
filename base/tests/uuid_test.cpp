/*
 * Pins both text forms of a UUID to fixed bytes, then checks 2000 random draws for shape and fixed
 * bits. The draws are also folded into two accumulators, judged bit by bit once the loop ends.
 */
#include "base/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kolvo {
namespace uuid_test {

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

TEST(Uuid, FixedBytesInBothForms) {
  const UuidBytes bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x46, 0x77,
                        0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(uuid_text(bytes), "00112233-4455-4677-8899-aabbccddeeff");
  EXPECT_EQ(uuid_hex(bytes), "00112233445546778899aabbccddeeff");
}

// Many draws: the version digit is always 4, the variant digit one of 8, 9, a,
// b, every other place lower-case hex, no two draws alike, and every bit that
// is random is seen both set and clear.
TEST(Uuid, FreshDrawsCarryVersionAndVariant) {
  std::set<std::string> seen;
  UuidBytes ones{}, zeros{};
  // A bit of `ones` turns on once seen set, and a bit of `zeros` turns off once seen clear, so
  // they start from opposite ends.
  zeros.fill(0xff);
  for (int i = 0; i < 2000; ++i) {
    Result<UuidBytes> drawn = random_uuid_v4();
    ASSERT_TRUE(drawn) << drawn.error().message;
    for (std::size_t b = 0; b < 16; ++b) {
      ones[b] |= (*drawn)[b];
      zeros[b] &= (*drawn)[b];
    }
    const std::string text = uuid_text(*drawn);
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (at == 8 || at == 13 || at == 18 || at == 23) {
        ASSERT_EQ(text[at], '-') << text;
      } else {
        ASSERT_TRUE(is_lower_hex(text[at])) << text;
      }
    }
    ASSERT_EQ(text[14], '4') << text;
    // Place 19 is the first digit of byte 8: sixteen digits and three hyphens come before it.
    ASSERT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    const std::string hex = uuid_hex(*drawn);
    ASSERT_EQ(hex.size(), 32u);
    ASSERT_EQ(hex[12], '4');
    EXPECT_TRUE(seen.insert(hex).second);
  }
  for (std::size_t b = 0; b < 16; ++b) {
    // The top four bits of byte 6 and the top two of byte 8 never vary, so both checks leave them
    // out.
    const std::uint8_t fixed_mask = b == 6 ? 0xf0 : b == 8 ? 0xc0 : 0x00;
    EXPECT_EQ(ones[b] | fixed_mask, 0xff) << "byte " << b;
    EXPECT_EQ(zeros[b] & static_cast<std::uint8_t>(~fixed_mask), 0) << "byte " << b;
  }

  Result<std::string> text = new_uuid_text();
  Result<std::string> hex = new_uuid_hex();
  ASSERT_TRUE(text && hex);
  EXPECT_EQ(text->size(), 36u);
  EXPECT_EQ(hex->size(), 32u);
}

}  // namespace
}  // namespace kolvo
