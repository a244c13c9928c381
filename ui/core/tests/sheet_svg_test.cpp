/*
 * Checks the reader that takes an SVG text and gives the root's size and the path elements with
 * their data and classes. Two helpers run parse_svg_sheet, one for texts that must parse and one
 * for texts that must fail. Attribute reading is also tested directly, and the last test compares
 * the reader's verdict on small texts with that of xmllint.
 */
#include "ui/core/sheet_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::ui {
namespace sheet_svg_test {

SvgSheet read(std::string_view text) {
  auto sheet = parse_svg_sheet(text);
  // The message after << is evaluated only when the check fails, so error() is not asked for on a
  // sheet that parsed. EXPECT lets the function go on to return an empty sheet; ASSERT cannot be
  // used in a function that returns a value.
  EXPECT_TRUE(sheet) << text << ": " << sheet.error().message;
  return sheet ? *sheet : SvgSheet{};
}

std::string failure(std::string_view text) {
  auto sheet = parse_svg_sheet(text);
  EXPECT_FALSE(sheet) << text;
  return sheet ? std::string() : sheet.error().message;
}

// The comparison is plain double equality, which accepts INFINITY but never NaN; the NaN height is
// therefore checked on its own.
struct Box {
  double min_x, min_y, width, height;
  friend bool operator==(const Box&, const Box&) = default;
};
Box box_of(const SvgSheet& sheet) { return {sheet.min_x, sheet.min_y, sheet.width, sheet.height}; }

// A viewBox counts when white space, U+00A0 included, splits it into four pieces. Four pieces that
// are no numbers still give zeros, while any other count falls back to width and height. A length
// is its leading number with the unit ignored, so "8.5in" is 8.5, and a missing or unreadable one
// is 0.
TEST(SheetSvg, TheRootsSizeComesFromTheViewBoxOrItsLengths) {
  struct Case {
    const char* root;
    Box want;
  };
  const Case cases[] = {
      {R"(<svg viewBox="5 6 1210 300" width="99mm" height="88mm"/>)", {5, 6, 1210, 300}},
      // Commas do not separate: one piece that does not parse, so the lengths.
      {R"(<svg viewBox="0,0,10,10" width="30" height="40"/>)", {0, 0, 30, 40}},
      {R"(<svg viewBox="a b c d" width="30" height="40"/>)", {0, 0, 0, 0}},
      {R"(<svg viewBox="1 2 3" width="30" height="40"/>)", {0, 0, 30, 40}},
      {R"(<svg viewBox="1 2 3 4 5" width="30" height="40"/>)", {0, 0, 30, 40}},
      {"<svg viewBox=\"\t1\u00A02 3\n4 \"/>", {1, 2, 3, 4}},
      {R"(<svg viewBox="-1e1 +2 Infinity 7."/>)", {-10, 2, INFINITY, 7}},
      {R"(<svg width="8.5in" height="50%"/>)", {0, 0, 8.5, 50}},
      {R"(<svg height="1e3mm"/>)", {0, 0, 0, 1000}},
      {R"(<svg width="mm" height=" 12 px"/>)", {0, 0, 0, 12}},
      // The first element is the root whatever its name.
      {R"(<g viewBox="0 0 10 10"><path d="M0 0"/></g>)", {0, 0, 10, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(box_of(read(c.root)), c.want) << c.root;
  EXPECT_TRUE(std::isnan(read(R"(<svg viewBox="0 0 1 NaN"/>)").height));
}

TEST(SheetSvg, PathsKeepTheirDataAndClassAsWritten) {
  const SvgSheet sheet = read(
      "\xEF\xBB\xBF<?xml version='1.0'?><!-- a sheet --><svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
      "<g transform='translate(5 5)'><path class=' cut  item-1 ' d=' M0 0 L1 1 '/></g>"
      "<svg:path d='M1 1&#x20;L2 2' class='engrave'/>"
      "<PATH d='M0 0 L1 0'/><rect d='M0 0 L1 0'/>"
      "<path d='   '/><path class='skeleton'/>"
      "<path d='M5 5&#9;L6 6&amp;'/><path d='M0 0 &nbsp; L1 1'/>"
      "<path d='M3 3 L4 4' d='M9 9'/>"
      "<defs><path d='M7 7 L8 8'>text<![CDATA[ <path d='M0 0'/> ]]></path></defs>"
      "</svg>");
  // Transforms are ignored, a name prefix is allowed and paths inside defs count. Left out are
  // PATH in capitals, other elements, blank or missing data, data with the unknown entity &nbsp;
  // and markup inside CDATA. Of two d attributes the first one counts.
  const std::vector<SvgPath> want{
      {" M0 0 L1 1 ", " cut  item-1 "}, {"M1 1 L2 2", "engrave"}, {"M5 5\tL6 6&", ""}, {"M3 3 L4 4", ""},
      {"M7 7 L8 8", ""}};
  EXPECT_EQ(sheet.paths, want);
}

// A bare name or an unquoted value is skipped and the search goes on, so the second d is found
// after d=M1. Line breaks written as character references survive, but literal ones become spaces,
// with "\r\n" giving one.
TEST(SheetSvg, AnAttributeThatCannotBeReadIsPassedOver) {
  EXPECT_EQ(svg_attribute(R"(path x d='M1 1' class="a")", "d"), "M1 1");
  EXPECT_EQ(svg_attribute(R"(path d=M1 d='M2 2')", "d"), "M2 2");
  EXPECT_EQ(svg_attribute(R"(path class='a' class='b' d='M0 0')", "class"), "a");
  EXPECT_EQ(svg_attribute(R"(path d='M0 0 &bogus')", "d"), "");
  EXPECT_EQ(svg_attribute(R"(path xlink:href='#a')", "href"), "#a");
  EXPECT_EQ(svg_attribute(R"(path d='a&#13;&#10;b&#xD;&#xA;c')", "d"), "a\r\nb\r\nc");
  EXPECT_EQ(svg_attribute("path d='a\r\nb\rc'", "d"), "a b c");
  EXPECT_EQ(svg_attribute(R"(path)", "d"), "");
}

TEST(SheetSvg, FailuresAreTheReadersSentences) {
  EXPECT_EQ(failure(""), "no root");
  EXPECT_EQ(failure("  <?xml version='1.0'?><!-- only a comment -->\n"), "no root");
  EXPECT_EQ(failure("<!DOCTYPE svg><svg/>"), "a DOCTYPE is not read");
  // The pull reader's texts pass through without a position.
  EXPECT_EQ(failure("<svg><g><path d='M0 0 L1 1'/></svg>"),
            "ill-formed document: expected `</g>`, but `</svg>` was found");
  EXPECT_EQ(failure("<!DOCTYPE>"),
            "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type");
  EXPECT_EQ(failure("<svg><path d='M0 0 L1 1'"), "syntax error: tag not closed: `>` not found before end of input");
  // A root left open at the end is accepted, with what it held.
  EXPECT_EQ(read("<svg viewBox='0 0 1 1'><path d='M0 0 L1 1'/>").paths, (std::vector<SvgPath>{{"M0 0 L1 1", ""}}));
  // A lone path element is the root and gives no path.
  EXPECT_TRUE(read("<path d='M0 0 L1 1'/>").paths.empty());
}

// The reader and xmllint agree on which texts are well-formed, but for the
// two places where the reader is deliberately different: it refuses a
// DOCTYPE, and it accepts elements still open at the end.
TEST(SheetSvg, VerdictsAgreeWithXmllint) {
  if (!test_support::have_tool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  struct Fixture {
    const char* text;
    bool reader_differs;  // a DOCTYPE, or open at the end
  };
  const Fixture fixtures[] = {
      {"<svg viewBox='0 0 1 1'><path d='M0 0 L1 1'/></svg>", false},
      {"<?xml version='1.0' encoding='UTF-8'?>\n<svg><g><path d='M0 0'/></g><!-- c --></svg>", false},
      {"<svg><![CDATA[ <x> ]]>&amp;&#65;</svg>", false},
      {"<svg><g></svg>", false},
      {"<svg/></svg>", false},
      {"<svg><!x></svg>", false},
      {"<svg><!-- open", false},
      {"<svg><path d='M0 0", false},
      {"<svg><path d=\"M0 0", false},
      {"<svg>&amp</svg>", false},
      {"<?pi x", false},
      {"<svg><![CDATA[x", false},
      {"", false},
      {"<!DOCTYPE svg><svg/>", true},
      {"<svg><path d='M0 0'/>", true},
  };
  test_support::TempFolder folder;
  int n = 0;
  for (const Fixture& f : fixtures) {
    const std::string file = folder.file("f" + std::to_string(n++) + ".svg");
    // The test stops here if writing fails, since xmllint would also fail on an absent file and
    // seem to agree about the ill-formed texts.
    ASSERT_TRUE(test_support::write_whole_file(file, f.text));
    const bool xmllint_ok = test_support::xmllint_check(std::filesystem::path(file)).status == 0;
    const bool reader_ok = parse_svg_sheet(f.text).has_value();
    if (f.reader_differs) {
      // The two known differences run in opposite directions: xmllint accepts the DOCTYPE and the
      // reader accepts the open root. Exactly one of the two must accept.
      EXPECT_NE(reader_ok, xmllint_ok) << f.text;
    } else {
      EXPECT_EQ(reader_ok, xmllint_ok) << f.text;
    }
  }
}

}  // namespace sheet_svg_test
}  // namespace kolvo::ui
