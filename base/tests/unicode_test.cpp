#include "base/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <unicode/locid.h>

#include "base/utf8_error.h"

namespace kolvo::unicode {
namespace unicode_test {

TEST(Unicode, ValidatesUtf8) {
  struct Case {
    const char* text;
    std::size_t size;
    bool valid;
  };
  const Case cases[] = {
      {"plain", 5, true},
      {"\xC3\xA9", 2, true},                // é
      {"\xF0\x9F\x98\x80", 4, true},        // U+1F600
      {"\xC0\xAF", 2, false},               // overlong '/'
      {"\xED\xA0\x80", 3, false},           // surrogate
      {"\xF4\x90\x80\x80", 4, false},       // past U+10FFFF
      {"\xE2\x82", 2, false},               // truncated
      {"\x80", 1, false},                   // lone continuation
      {"a\0b", 3, true},                    // NUL is a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(std::string_view(c.text, c.size)), c.valid) << c.text;
  }
}

// Plain ASCII is passed over several bytes at a time: a broken or a whole
// sequence at any place of a long text is judged as on its own, and as the
// byte-wise check of utf8_error judges it.
TEST(Unicode, ValidatesUtf8AtEveryPlaceOfALongText) {
  const std::pair<std::string, bool> inserts[] = {
      {"\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\xE2\x82\xAC", true}, {"\x80", false},
      {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xE2\x82", false}, {"\xFF", false}};
  for (std::size_t length = 0; length <= 24; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const auto& [insert, valid] : inserts) {
        const std::string text = std::string(at, 'a') + insert + std::string(length - at, 'b');
        EXPECT_EQ(is_valid_utf8(text), valid) << length << " " << at << " " << insert.size();
        EXPECT_EQ(is_valid_utf8(text), !utf8_error(text).has_value()) << length << " " << at;
      }
    }
  }
}

TEST(Unicode, WhiteSpaceAndTrim) {
  EXPECT_TRUE(is_white_space(U' '));
  EXPECT_TRUE(is_white_space(U'\t'));
  EXPECT_TRUE(is_white_space(U'\u00A0'));  // no-break space
  EXPECT_TRUE(is_white_space(U'\u3000'));  // ideographic space
  EXPECT_FALSE(is_white_space(U'\u200B'));  // zero width space is not White_Space
  EXPECT_FALSE(is_white_space(U'x'));
  EXPECT_EQ(trim_white_space("\u3000 a b\t\n"), "a b");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

TEST(Unicode, CaseMapping) {
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(to_lower("ÀÉÎ"), "àéî");
  EXPECT_EQ(to_upper("abc-1"), "ABC-1");
  EXPECT_EQ(to_lower("İ"), "i\u0307");  // root locale, not Turkish
}

TEST(Unicode, NormalForms) {
  EXPECT_EQ(to_nfc("Zoe\u0308"), "Zo\u00eb");
  EXPECT_EQ(to_nfc("\uff10\uff0e\uff12"), "\uff10\uff0e\uff12");  // full-width digits are their own letters in C
  EXPECT_EQ(to_nfkc("\uff10\uff0e\uff12"), "0.2");
  EXPECT_EQ(to_nfkc("\u06f7\u06f5\u06f0"), "\u06f7\u06f5\u06f0");  // Persian digits are no compatibility forms
  EXPECT_EQ(to_nfc("plain"), "plain");
  EXPECT_EQ(to_nfc("a\xff" "b"), "a\uFFFD" "b");
  EXPECT_EQ(decimal_digit_value(U'\u06f7'), 7);
  EXPECT_EQ(decimal_digit_value(U'\uff17'), 7);
  EXPECT_EQ(decimal_digit_value(U'x'), -1);
  EXPECT_EQ(decimal_digit_value(U'\u2167'), -1);  // Ⅷ is a number, no digit
}

// ICU's default locale follows the process's environment (a Turkish user's
// LANG) unless a program sets it; the case mapping never follows it.
TEST(Unicode, CaseMappingIgnoresIcusDefaultLocale) {
  class TurkishDefault {
   public:
    TurkishDefault() {
      UErrorCode status = U_ZERO_ERROR;
      icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    }
    ~TurkishDefault() {
      UErrorCode status = U_ZERO_ERROR;
      icu::Locale::setDefault(before_, status);
    }
    TurkishDefault(const TurkishDefault&) = delete;
    TurkishDefault& operator=(const TurkishDefault&) = delete;

   private:
    icu::Locale before_ = icu::Locale::getDefault();
  };
  const TurkishDefault turkish;
  ASSERT_STREQ(icu::Locale::getDefault().getLanguage(), "tr");
  EXPECT_EQ(to_upper("i"), "I");        // Turkish: "İ"
  EXPECT_EQ(to_lower("I"), "i");        // Turkish: "ı"
  EXPECT_EQ(to_lower("İ"), "i\u0307");  // Turkish: "i"
}

TEST(Unicode, Lengths) {
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("é"), 1u);
  EXPECT_EQ(utf16_length("\U0001F600"), 2u);
  EXPECT_EQ(utf16_length("a\U0001F600b"), 4u);
  EXPECT_EQ(code_point_count("a\U0001F600b"), 3u);
  EXPECT_EQ(utf16_length("\xFF"), 1u);
}

TEST(Unicode, DecodeAndEncode) {
  std::u32string cps = decode_utf8("aé\U0001F600");
  ASSERT_EQ(cps.size(), 3u);
  EXPECT_EQ(cps[2], U'\U0001F600');
  std::string out;
  for (char32_t c : cps) append_utf8(out, c);
  EXPECT_EQ(out, "aé\U0001F600");
  EXPECT_EQ(decode_utf8("\xC0\xAF")[0], U'\uFFFD');
}

TEST(Unicode, LossyRepairReplacesEachBrokenSequence) {
  const struct {
    std::string_view raw;
    std::string_view shown;
  } cases[] = {
      {"plain/é.svg", "plain/é.svg"},
      {"a\xFF" "b", "a\uFFFDb"},
      {"\xC3", "\uFFFD"},                    // cut off inside a sequence
      {"\xED\xA0\x80x", "\uFFFD\uFFFD\uFFFDx"},  // a surrogate, one mark per byte ICU rejects
      {std::string_view("nul\0in", 6), std::string_view("nul\0in", 6)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.raw), c.shown);
    EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.raw)));
  }
}

}  // namespace
}  // namespace kolvo::unicode
