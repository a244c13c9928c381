/*
 * Maps a Unicode character two ways, to the glyph name a font's width map is keyed by and to its
 * WinAnsiEncoding byte, and builds measuring and encoding on the two. Both lookups go by range:
 * ASCII and Latin-1 are worked out from the code point itself, the rest is searched for in a short
 * table, and what is in neither has no answer. Widths are found through the name, so a character
 * counts as printable only when the set and the font both have it. The tables are constant, and
 * the list of the whole set is built once.
 */
#include "guide/pdf/win_ansi.h"

#include <array>

#include "base/unicode.h"

namespace kolvo::guide {

namespace {

// Glyph names of U+0020 .. U+007E, as WinAnsiEncoding names their codes.
constexpr std::array<std::string_view, 95> kAsciiNames = {
    "space",      "exclam",      "quotedbl",    "numbersign", "dollar",     "percent",  "ampersand",
    "quotesingle", "parenleft",  "parenright",  "asterisk",   "plus",       "comma",    "hyphen",
    "period",     "slash",       "zero",        "one",        "two",        "three",    "four",
    "five",       "six",         "seven",       "eight",      "nine",       "colon",    "semicolon",
    "less",       "equal",       "greater",     "question",   "at",         "A",        "B",
    "C",          "D",           "E",           "F",          "G",          "H",        "I",
    "J",          "K",           "L",           "M",          "N",          "O",        "P",
    "Q",          "R",           "S",           "T",          "U",          "V",        "W",
    "X",          "Y",           "Z",           "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "grave",       "a",           "b",          "c",          "d",        "e",
    "f",          "g",           "h",           "i",          "j",          "k",        "l",
    "m",          "n",           "o",           "p",          "q",          "r",        "s",
    "t",          "u",           "v",           "w",          "x",          "y",        "z",
    "braceleft",  "bar",         "braceright",  "asciitilde"};

// The names of U+00A0 .. U+00FF, which WinAnsiEncoding codes as themselves;
// U+00A0, the no-break space, prints as the space and U+00AD as the hyphen.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section", "dieresis",
    "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron", "degree",
    "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered", "cedilla",
    "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute",
    "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve",
    "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex",
    "Udieresis", "Yacute", "Thorn", "germandbls", "agrave", "aacute", "acircumflex", "atilde", "adieresis",
    "aring", "ae", "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute",
    "icircumflex", "idieresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis",
    "divide", "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

// A character whose byte differs from its code point, so the byte has to be stored beside the
// name: U+20AC is "Euro" and goes out as 128.
struct Extra {
  char32_t c;
  std::string_view name;
  unsigned char code;
};

// The rest of WinAnsiEncoding, codes 128 to 159, in code point order.
constexpr std::array<Extra, 27> kExtras = {{
    {U'\u0152', "OE", 140},
    {U'\u0153', "oe", 156},
    {U'\u0160', "Scaron", 138},
    {U'\u0161', "scaron", 154},
    {U'\u0178', "Ydieresis", 159},
    {U'\u017D', "Zcaron", 142},
    {U'\u017E', "zcaron", 158},
    {U'\u0192', "florin", 131},
    {U'\u02C6', "circumflex", 136},
    {U'\u02DC', "tilde", 152},
    {U'\u2013', "endash", 150},
    {U'\u2014', "emdash", 151},
    {U'\u2018', "quoteleft", 145},
    {U'\u2019', "quoteright", 146},
    {U'\u201A', "quotesinglbase", 130},
    {U'\u201C', "quotedblleft", 147},
    {U'\u201D', "quotedblright", 148},
    {U'\u201E', "quotedblbase", 132},
    {U'\u2020', "dagger", 134},
    {U'\u2021', "daggerdbl", 135},
    {U'\u2022', "bullet", 149},
    {U'\u2026', "ellipsis", 133},
    {U'\u2030', "perthousand", 137},
    {U'\u2039', "guilsinglleft", 139},
    {U'\u203A', "guilsinglright", 155},
    {U'\u20AC', "Euro", 128},
    {U'\u2122', "trademark", 153},
}};

// A plain scan of the 27 rows, null on a miss. The pointer is into a constant table, so it stays
// valid.
const Extra* extra_of(char32_t c) {
  for (const Extra& extra : kExtras) {
    if (extra.c == c) return &extra;
  }
  return nullptr;
}

}  // namespace

// The offset from the start of a range is the table index: 'A' is 0x41, and 0x41 - 0x20 = 33 finds
// "A". The bounds match the table sizes of 95 and 96, so they must change together. Control
// characters, U+007F to U+009F among them, are in no table and have no name.
std::optional<std::string_view> glyph_name(char32_t c) {
  if (c >= 0x20 && c <= 0x7e) return kAsciiNames[c - 0x20];
  if (c >= 0xa0 && c <= 0xff) return kLatin1Names[c - 0xa0];
  if (const Extra* extra = extra_of(c)) return extra->name;
  return std::nullopt;
}

// Takes a code point, not a byte: U+0080 has no code here, though byte 128 is in use, because that
// byte is reached through U+20AC.
std::optional<unsigned char> win_ansi_code(char32_t c) {
  if (c >= 0x20 && c <= 0x7e) return static_cast<unsigned char>(c);
  // The no-break space and the soft hyphen go out as the space and the
  // hyphen: readers give their codes no glyph of their own.
  if (c == 0xa0) return static_cast<unsigned char>(0x20);
  if (c == 0xad) return static_cast<unsigned char>(0x2d);
  // Has to come after the soft hyphen's own case, which lies inside this range and would otherwise
  // go out as 0xad.
  if (c >= 0xa1 && c <= 0xff) return static_cast<unsigned char>(c);
  if (const Extra* extra = extra_of(c)) return extra->code;
  return std::nullopt;
}

// Since U+00A0 is named "space" and U+00AD "hyphen", their widths are those of the bytes
// win_ansi_code gives them, and measured and encoded text agree.
std::optional<double> glyph_width(const Type1Font& font, char32_t c) {
  const std::optional<std::string_view> name = glyph_name(c);
  if (!name || font.widths.empty()) return std::nullopt;
  const auto found = font.widths.find(std::string(*name));
  if (found == font.widths.end()) return std::nullopt;
  return found->second;
}

// The sum of the single advances, with nothing added for letter pairs: widths of 500 and 250 make
// 750, which is 9 pt at a size of 12.
double measure_text(const Type1Font& font, std::string_view text) {
  double width = 0.0;
  for (char32_t c : unicode::decode_utf8(text)) width += glyph_width(font, c).value_or(0.0);
  return width;
}

Result<std::string> encode_win_ansi(const Type1Font& font, std::string_view text) {
  std::string bytes;
  for (char32_t c : unicode::decode_utf8(text)) {
    const std::optional<unsigned char> code = win_ansi_code(c);
    // Both tests are needed: a character may have a byte in the encoding while this font has no
    // glyph for it. The first such character ends the call, and the bytes gathered so far are
    // dropped.
    if (!code || !glyph_width(font, c)) {
      std::string shown;
      unicode::append_utf8(shown, c);
      return fail("'" + shown + "' in \"" + std::string(text) + "\" cannot be printed in a guide: its font " +
                  font.font_name + " has plain Latin letters, digits and common signs only");
    }
    bytes.push_back(static_cast<char>(*code));
  }
  return bytes;
}

const std::u32string& guide_characters() {
  // Built on the first call and kept for the life of the program; the language makes that first
  // call safe from several threads at once, and the reference stays valid.
  static const std::u32string characters = [] {
    std::u32string all;
    for (char32_t c = 0x20; c <= 0x7e; ++c) all.push_back(c);
    // U+00A0 and U+00AD are left out because they print as the space and the hyphen, which the
    // ASCII run already has. That leaves 95 + 94 + 27 = 216 characters.
    for (char32_t c = 0xa1; c <= 0xff; ++c) {
      if (c != 0xad) all.push_back(c);
    }
    for (const Extra& extra : kExtras) all.push_back(extra.c);
    return all;
  }();
  return characters;
}

}  // namespace kolvo::guide
