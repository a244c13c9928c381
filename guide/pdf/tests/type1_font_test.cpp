// The Type 1 reader: the two compiled-in Charter programs against the .afm
// metrics of the same Debian package, glyph by glyph, and small hand-built
// PFB programs for each way a program can be malformed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "guide/pdf/font.h"

namespace kolvo::guide {
namespace type1_font_test {

// Tests the font reader from two sides. The compiled-in programs are parsed and compared with the
// widths that afm_widths() collects from the metrics files. For the rest, small programs are built
// from the inside out: hsbw() makes a charstring's code, charstring() encrypts it, entry() names
// it, and Program::pfb() encrypts the private part and wraps all of it in segments. A test changes
// one field of a Program and parses the result, so a failure points at that one change.
// decrypt_type1() is checked last, against the encrypt() used for building.
std::map<std::string, double> afm_widths(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::map<std::string, double> widths;
  std::string line;
  while (std::getline(in, line)) {
    // Glyph lines start with "C " and hold fields such as "WX 500" and "N A"; header and kerning
    // lines are passed over.
    if (line.rfind("C ", 0) != 0) continue;
    std::istringstream fields(line);
    std::string token, name;
    double width = -1;
    while (fields >> token) {
      if (token == "WX") fields >> width;
      // Keyword and value are read in one step, so in the line for the letter N, "N N", the second
      // N is taken as the name and not as another keyword.
      if (token == "N") fields >> name;
    }
    widths[name] = width;
  }
  return widths;
}

TEST(Type1Font, CompiledInProgramsMatchTheirMetrics) {
  struct Face {
    std::string_view pfb;
    std::string afm;
    std::string name;
    std::array<float, 4> bbox;
    // Byte lengths of the clear, encrypted and trailer parts, in that order.
    std::size_t segments[3];
  };
  const Face faces[] = {
      {charter_regular_pfb(), "bchr8a.afm", "CharterBT-Roman", {-161, -236, 1193, 963}, {1492, 32825, 532}},
      {charter_bold_pfb(), "bchb8a.afm", "CharterBT-Bold", {-166, -236, 1262, 963}, {1494, 31753, 532}},
  };
  for (const Face& face : faces) {
    SCOPED_TRACE(face.name);
    auto font = parse_type1_font(face.pfb);
    ASSERT_TRUE(font) << font.error().message;
    EXPECT_EQ(font->font_name, face.name);
    EXPECT_EQ(font->bbox, face.bbox);  // the .afm rounds its box outwards by one
    EXPECT_EQ(font->italic_angle, 0.0f);
    EXPECT_EQ(font->clear_text.size(), face.segments[0]);
    EXPECT_EQ(font->encrypted_part.size(), face.segments[1]);
    EXPECT_EQ(font->trailer_part.size(), face.segments[2]);
    const auto expected = afm_widths(std::string(KOLVO_CHARTER_AFM_DIR) + "/" + face.afm);
    // Keeps the loop below from passing on an empty or nearly empty map, as after a metrics file
    // that could not be opened.
    ASSERT_GT(expected.size(), 200u);
    // Checks one direction only: a glyph of the metrics file must be in the font, but the font may
    // hold more.
    for (const auto& [glyph, width] : expected) {
      ASSERT_TRUE(font->widths.contains(glyph)) << glyph;
      EXPECT_EQ(font->widths.at(glyph), width) << glyph;
    }
  }
  auto fonts = guide_fonts();
  ASSERT_TRUE(fonts);
  ASSERT_EQ(fonts->size(), 2u);
  // The order matters beyond this test: the shared helpers take the regular face at position 0 and
  // the bold one at position 1.
  EXPECT_EQ((*fonts)[0].resource_name, "F0");
  EXPECT_EQ((*fonts)[1].resource_name, "F1");
  EXPECT_EQ((*fonts)[1].index, 1u);
}

// --- hand-built programs ---

std::string encrypt(std::string_view plain, std::uint16_t r) {
  std::string out;
  std::uint32_t key = r;
  for (char p : plain) {
    // The high byte of the key masks the plain byte. The next key is made from the encrypted byte,
    // so a reader can follow the same keys without knowing the plain text.
    const std::uint32_t c = (static_cast<unsigned char>(p) ^ (key >> 8)) & 0xff;
    out.push_back(static_cast<char>(c));
    // Needs unsigned 32-bit arithmetic: the largest value, (255 + 65535) * 52845 + 22719 =
    // 3476695269, fits there but would overflow a signed int. The mask then brings the key back to
    // 16 bits.
    key = ((c + key) * 52845u + 22719u) & 0xffffu;
  }
  return out;
}

// A segment is the byte 0x80, a type (1 for clear text, 2 for encrypted) and the data's length in
// four bytes, lowest first, before the data itself. The 512-byte trailer gets the length bytes 00
// 02 00 00.
std::string segment(unsigned char type, std::string_view data) {
  std::string out{'\x80', static_cast<char>(type)};
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  return out + std::string(data);
}

// A charstring `code` encrypted with `len_iv` leading bytes.
std::string charstring(std::string_view code, std::size_t len_iv = 4) {
  return encrypt(std::string(len_iv, 'x') + std::string(code), 4330);
}

// hsbw with sidebearing 0 and the width, one byte each (-107..107).
std::string hsbw(int width) { return std::string{static_cast<char>(139), static_cast<char>(width + 139), '\x0d'}; }

// Writes "/a 7 RD ... ND" for a charstring of four leading and three code bytes. `count` replaces
// the true size as text, so that a test can give it a sign.
std::string entry(std::string_view name, std::string_view encrypted, std::string_view count = {}) {
  const std::string n = count.empty() ? std::to_string(encrypted.size()) : std::string(count);
  return "/" + std::string(name) + " " + n + " RD " + std::string(encrypted) + " ND\n";
}

// A complete small font whose defaults parse without error; tests overwrite single fields before
// calling pfb().
struct Program {
  std::string clear = "%!PS-AdobeFont-1.0\n/FontName /Test-Roman def\n/ItalicAngle -12.5 def\n/FontBBox {-10 -20 900 800} readonly def\n";
  // The 4 must agree with the default `len_iv` of charstring(); a test that changes one has to
  // consider the other.
  std::string priv_head = "dup /Private 8 dict dup begin /lenIV 4 def\n";
  std::string charstrings = entry("a", charstring(hsbw(50))) + entry("b", charstring(hsbw(-7)));
  std::string tail = "end\n";

  std::string pfb() const {
    // The /CharStrings line is written for any Program, so a font without that dictionary cannot
    // be made here and is put together by hand further down.
    const std::string priv = priv_head + "/CharStrings 2 dict dup begin\n" + charstrings + tail;
    // "abcd" stands for the four leading bytes that the reader drops after decrypting; without
    // them the start of the private part would be lost.
    return segment(1, clear) + segment(2, encrypt("abcd" + priv, 55665)) + segment(1, std::string(512, '0')) +
           std::string{'\x80', '\x03'};
  }
};

TEST(Type1Font, HandBuiltProgramIsRead) {
  Program program;
  auto font = parse_type1_font(program.pfb());
  ASSERT_TRUE(font) << font.error().message;
  EXPECT_EQ(font->font_name, "Test-Roman");
  EXPECT_EQ(font->bbox, (std::array<float, 4>{-10, -20, 900, 800}));
  EXPECT_EQ(font->italic_angle, -12.5f);
  EXPECT_EQ(font->widths, (std::unordered_map<std::string, double>{{"a", 50}, {"b", -7}}));
}

TEST(Type1Font, CharstringReading) {
  // Operands of one byte hold their value plus 139, so 0x8b is 0. The four here are 0, 0, 60, 0,
  // and the width is the third.
  const std::string sbw = std::string{'\x8b', '\x8b', static_cast<char>(139 + 60), '\x8b', '\x0c', '\x07'};
  const std::string two_byte = std::string{'\x8b', '\xf8', '\x10', '\x0d'};  // (248-247)*256+16+108 = 380
  // Built from a list of characters because it contains zero bytes, at which a string made from a
  // plain literal would end. The operand's four bytes come highest first: 0x03e8 is 1000.
  const std::string four_byte = std::string{'\x8b', '\xff', '\x00', '\x00', '\x03', '\xe8', '\x0d'};  // 1000
  const std::string closepath_first = std::string{'\x8b', '\x8b', '\x09'};
  struct Case {
    std::string what;
    std::string priv_head;
    std::string charstrings;
    // No value means that the font must parse and simply have no width for the glyph.
    std::optional<double> width_of_a;
  };
  const Case cases[] = {
      {"sbw takes its third operand", "", entry("a", charstring(sbw)), 60},
      {"two-byte operand", "", entry("a", charstring(two_byte)), 380},
      {"four-byte operand", "", entry("a", charstring(four_byte)), 1000},
      {"another command first gives no width", "", entry("a", charstring(closepath_first)), std::nullopt},
      {"no lenIV drops four bytes", "dup /Private 8 dict dup begin\n", entry("a", charstring(hsbw(42))), 42},
      {"negative lenIV drops four bytes", "/lenIV -1 def            \n", entry("a", charstring(hsbw(42))), 42},
      {"lenIV 0 drops nothing", "/lenIV 0 def              \n", entry("a", charstring(hsbw(42), 0)), 42},
      {"a plus-signed size", "", entry("a", charstring(hsbw(21)), "+7"), 21},
      {"a later entry replaces an earlier", "", entry("a", charstring(hsbw(1))) + entry("a", charstring(hsbw(2))), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program program;
    // An empty head in the table keeps the default with lenIV 4.
    if (!c.priv_head.empty()) program.priv_head = c.priv_head;
    program.charstrings = c.charstrings;
    auto font = parse_type1_font(program.pfb());
    ASSERT_TRUE(font) << font.error().message;
    if (c.width_of_a) {
      ASSERT_TRUE(font->widths.contains("a"));
      EXPECT_EQ(font->widths.at("a"), *c.width_of_a);
    } else {
      EXPECT_FALSE(font->widths.contains("a"));
    }
  }
}

TEST(Type1Font, EndStopsTheReading) {
  Program program;
  // What follows the first "end" would be an error if it were read, since /c claims 99999 bytes
  // that are not there. A successful parse therefore shows that reading stopped, beyond "b" merely
  // being absent.
  program.charstrings = entry("a", charstring(hsbw(5))) + "end\n" + entry("b", charstring(hsbw(6))) + "/c 99999 RD";
  auto font = parse_type1_font(program.pfb());
  ASSERT_TRUE(font) << font.error().message;
  EXPECT_TRUE(font->widths.contains("a"));
  EXPECT_FALSE(font->widths.contains("b"));
}

TEST(Type1Font, MalformedProgramsFail) {
  const std::string good = Program{}.pfb();
  Program no_slash;
  no_slash.clear = "/FontName Test-Roman def /FontBBox {0 0 1 1}";
  Program no_name;
  no_name.clear = "/FontBBox {0 0 1 1}";
  Program three_numbers;
  three_numbers.clear = "/FontName /T /FontBBox {0 0 1}";
  Program not_a_number;
  not_a_number.clear = "/FontName /T /FontBBox {0 0 1 x}";
  Program no_italic;
  no_italic.clear = "/FontName /T /FontBBox {0 0 1 1}";
  Program minus_size;
  minus_size.charstrings = entry("a", charstring(hsbw(1)), "-7");
  Program cut;
  // Claims 5000 bytes where only a few follow; the tail is emptied as well, so the data ends right
  // there.
  cut.charstrings = "/a 5000 RD xx";
  cut.tail = "";
  const std::string p = good.substr(0, good.size() - 2);  // three segments, no end marker
  struct Case {
    std::string what;
    std::string pfb;
    std::string reason;  // empty: parses
  };
  // The length case cuts a nine-byte segment, six of header and three of data, to eight: it
  // announces three bytes and holds two. Ending without the marker is accepted once the three
  // segments are complete, whereas a fourth segment is refused even though each one is well
  // formed.
  const Case cases[] = {
      {"empty input", "", "it is not clear, encrypted, trailer"},
      {"first byte not 128", "%!PS" + good, "it is not clear, encrypted, trailer"},
      {"two segments", segment(1, "a") + segment(2, "b") + "\x80\x03", "it is not clear, encrypted, trailer"},
      {"four segments", segment(1, "a") + segment(2, "b") + segment(1, "c") + segment(1, "d"),
       "it is not clear, encrypted, trailer"},
      {"a length one byte too long", segment(1, "abc").substr(0, 8), "a cut segment"},
      {"a marker without a type", std::string(1, '\x80'), "a cut segment"},
      {"the end of input ends the list", p, ""},
      {"a name without its slash", no_slash.pfb(), "it has no /FontName"},
      {"no /FontName", no_name.pfb(), "it has no /FontName"},
      {"three box numbers", three_numbers.pfb(), "it has no /FontBBox"},
      {"a box piece that is not a number", not_a_number.pfb(), "it has no /FontBBox"},
      {"no /ItalicAngle is 0", no_italic.pfb(), ""},
      {"a minus-signed size", minus_size.pfb(), "a charstring without a size"},
      {"a charstring past the end", cut.pfb(), "a cut charstring"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto font = parse_type1_font(c.pfb);
    if (c.reason.empty()) {
      ASSERT_TRUE(font) << font.error().message;
      // The case is picked by its description, so this text and the one in the table have to stay
      // equal for the angle to be checked.
      if (c.what == "no /ItalicAngle is 0") {
        EXPECT_EQ(font->italic_angle, 0.0f);
      }
    } else {
      ASSERT_FALSE(font);
      EXPECT_EQ(font.error().message, "not a Type 1 font: " + c.reason);
    }
  }
  Program no_charstrings;
  no_charstrings.charstrings = "";
  std::string priv = "no dictionary here at all";
  // The three segments are in order and decrypt normally, so the parse gets as far as looking for
  // the dictionary and fails there, not on the file's structure.
  auto font = parse_type1_font(segment(1, Program{}.clear) + segment(2, encrypt("abcd" + priv, 55665)) +
                               segment(1, "0"));
  ASSERT_FALSE(font);
  EXPECT_EQ(font.error().message, "not a Type 1 font: it has no /CharStrings");
}

TEST(Type1Font, DecryptDropsLeadingBytes) {
  const std::string cipher = encrypt("abcdefg", 55665);
  // The dropped bytes still have to be decrypted, because the key for "e" depends on the four
  // encrypted bytes before it.
  EXPECT_EQ(decrypt_type1(cipher, 55665, 4), "efg");
  EXPECT_EQ(decrypt_type1(cipher, 55665, 0), "abcdefg");
  // Dropping 99 of 7 bytes gives an empty string, not an error or a read past the end.
  EXPECT_EQ(decrypt_type1(cipher, 55665, 99), "");
}

}  // namespace
}  // namespace kolvo::guide
