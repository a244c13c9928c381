// SipHash-1-3 fed byte by byte, word by word and in whole texts.
#include "base/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kolvo {
namespace siphash_test {

std::uint64_t siphash(std::string_view text) { return siphash13(text); }

// Digests of CPython 3.11's hash(bytes) under PYTHONHASHSEED=0, SipHash-1-3 with the zero key.
TEST(SipHash13, MatchesCPythonsBytesHash) {
  struct Case {
    std::string_view bytes;
    std::uint64_t digest;
  };
  const std::string_view zero("\0", 1);
  std::string sixty_four;
  for (int i = 0; i < 64; ++i) sixty_four.push_back(static_cast<char>(i));
  const Case cases[] = {
      {zero, 0x68a914128e01e473ull},
      {"\x01", 0x44bc103b1f8540edull},
      {"abc", 0xc03bc3a0042630f2ull},
      {"12345678", 0x3489982430560a87ull},
      {"123456789abcdef", 0xf3543d992ba71328ull},
      {"0123456789abcdef", 0x1d42b30f7e060c24ull},
      {sixty_four, 0x75e05fd5bbc870c6ull},
  };
  for (const Case& c : cases) EXPECT_EQ(siphash(c.bytes), c.digest) << c.bytes.size() << " bytes";
}

TEST(SipHash13, WordsAndBytesFeedTheSameStream) {
  SipHasher13 words, bytes;
  words.write_u8(0x30);
  words.write_u64(0x3837363534333231ull);  // "12345678", little-endian
  words.write_u8(0x39);
  for (char c : std::string_view("0123456789")) bytes.write_u8(static_cast<std::uint8_t>(c));
  EXPECT_EQ(words.finish(), bytes.finish());
  EXPECT_EQ(bytes.finish(), siphash("0123456789"));
}

// The whole-block path and the byte path give one digest wherever a text is
// split between two writes, and under a key other than zero.
TEST(SipHash13, EverySplitOfATextGivesItsDigest) {
  std::string text;
  for (int i = 0; i < 67; ++i) text.push_back(static_cast<char>(i * 37 + 11));
  for (std::uint64_t key : {0ull, 0x0706050403020100ull}) {
    const std::uint64_t whole = siphash13(text, key, ~key);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      SipHasher13 h(key, ~key);
      const std::string_view view(text);
      const std::string_view head = view.substr(0, cut);
      const std::string_view tail = view.substr(cut);
      h.write(std::as_bytes(std::span(head.data(), head.size())));
      h.write(std::as_bytes(std::span(tail.data(), tail.size())));
      EXPECT_EQ(h.finish(), whole) << "cut at " << cut;
    }
  }
  EXPECT_NE(siphash13(text, 1, 0), siphash13(text));
}

}  // namespace
}  // namespace kolvo
