/*
 * Checks how the maker's settings become engraved content: the order and serial lines, the choice
 * and loading of the logo or lettermark, and the scaling of that art into a box. Settings are
 * built in memory and the resolved art is reduced to a short word or its error message, so one
 * table can cover built-in art, inline SVG, paths and failures. The file tests work in a temporary
 * folder of their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "mark/builtin_art.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_lines.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::product {
namespace maker_art_test {

namespace fs = std::filesystem;
using mark_base::Settings;

Settings settings_of(std::initializer_list<std::pair<std::string, mark_base::SettingValue>> entries) {
  Settings settings;
  for (const auto& [key, value] : entries) settings.set(key, value);
  return settings;
}

// Values are trimmed, a no-break space included, and a setting left blank gives no line. Spaces
// inside a value stay, as in "B 12", and the order line precedes the serial line when both are
// set.
TEST(OrderSerialLines, FromTheTwoSettings) {
  struct Case {
    Settings settings;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {settings_of({{"ORDER_NO", " \t"}, {"SERIAL_NO", "\u00A0"}}), {}},
      {settings_of({{"ORDER_NO", ""}, {"SERIAL_NO", 7}}), {"Serial No. 7"}},
      {settings_of({{"ORDER_NO", " A-17 "}}), {"Order No. A-17"}},
      {settings_of({{"ORDER_NO", 1042}, {"SERIAL_NO", 3}}), {"Order No. 1042", "Serial No. 3"}},
      {settings_of({{"ORDER_NO", 2.5}, {"SERIAL_NO", "B 12"}}), {"Order No. 2.5", "Serial No. B 12"}},
  };
  for (const Case& c : cases) EXPECT_EQ(product::order_serial_lines(c.settings), c.lines);
}

// What an art setting resolved to: "none", "builtin logo", "builtin lettermark",
// "art" (something else), or the error message.
std::string resolved(const Result<std::optional<MarkArtRef>>& art) {
  // The error has to be handled first, as a failed result holds no optional to look into.
  if (!art) return art.error().message;
  if (!art->has_value()) return "none";
  // Parses the built-in text again and compares the two references, not the art behind them, so it
  // relies on equal text giving equal references.
  const auto builtin = [&](std::string_view text) {
    auto parsed = parse_mark_art(text);
    return parsed && parsed->has_value() && **parsed == **art;
  };
  if (builtin(mark::kBuiltinLogoSvg)) return "builtin logo";
  if (builtin(mark::kBuiltinLettermarkSvg)) return "builtin lettermark";
  return "art";
}

constexpr const char* kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10'/></svg>";

// MAKER_MARK_ART selects which setting is read: MAKER_LETTERMARK for the exact word, otherwise
// MAKER_LOGO. In the chosen setting blank means the built-in art, "none" in any case means no art,
// text starting with <svg is parsed as markup, and anything else is taken as a path. That is why a
// MAKER_LOGO of "none" has no effect once the lettermark is chosen.
TEST(MakerMarkArt, ResolvesTheChosenSetting) {
  struct Case {
    Settings settings;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "builtin logo"},
      {settings_of({{"MAKER_LOGO", "  \n"}}), "builtin logo"},
      {settings_of({{"MAKER_LOGO", "NONE"}}), "none"},
      {settings_of({{"MAKER_LOGO", " None "}}), "none"},
      {settings_of({{"MAKER_MARK_ART", "lettermark"}}), "builtin lettermark"},
      // Only the exact word selects the lettermark.
      {settings_of({{"MAKER_MARK_ART", "Lettermark"}}), "builtin logo"},
      {settings_of({{"MAKER_MARK_ART", "lettermark"}, {"MAKER_LOGO", "none"}}), "builtin lettermark"},
      {settings_of({{"MAKER_MARK_ART", "lettermark"}, {"MAKER_LETTERMARK", "none"}}), "none"},
      {settings_of({{"MAKER_LOGO", std::string("\n  ") + kSquare}}), "art"},
      // A number is a path, and a relative one is never read.
      {settings_of({{"MAKER_LOGO", 5}}), "cannot read SVG artwork: 5: the path is not absolute"},
      {settings_of({{"MAKER_LOGO", "logo.svg"}}), "cannot read SVG artwork: logo.svg: the path is not absolute"},
      {settings_of({{"MAKER_LOGO", "/nonexistent-kolvo/logo.svg"}}),
       "cannot read SVG artwork: /nonexistent-kolvo/logo.svg: No such file or directory"},
      {settings_of({{"MAKER_LOGO", "<svg"}}), "cannot parse SVG artwork: "},
  };
  for (const Case& c : cases) {
    const std::string got = resolved(product::maker_mark_art(c.settings));
    // An expected text ending in ": " is compared only as a prefix, because the parser's own words
    // follow it.
    if (c.expected.ends_with(": ")) {
      EXPECT_TRUE(got.starts_with(c.expected)) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

// Art that parses to nothing, or flat in one direction, would give every
// layout an aspect of 0/0 or infinity: it is no art.
TEST(MakerMarkArt, FlatArtIsNoArt) {
  // In turn: an empty document, a group without shapes, three points on one line, and a rectangle
  // of no height. Each must parse successfully and yield an empty optional, not an error.
  for (const char* text : {
           "<svg xmlns='http://www.w3.org/2000/svg'></svg>",
           "<svg xmlns='http://www.w3.org/2000/svg'><g fill='none'/></svg>",
           "<svg xmlns='http://www.w3.org/2000/svg'><polygon points='0,0 10,0 20,0'/></svg>",
           "<svg xmlns='http://www.w3.org/2000/svg'><rect width='10' height='0'/></svg>",
       }) {
    auto art = parse_mark_art(text);
    ASSERT_TRUE(art) << text << ": " << art.error().message;
    EXPECT_FALSE(art->has_value()) << text;
  }
  auto square = parse_mark_art(kSquare);
  ASSERT_TRUE(square && square->has_value());
  // The three dereferences unwrap the result, the optional and the reference.
  EXPECT_DOUBLE_EQ(art_aspect(***square), 1.0);
}

class MakerArtFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    test_support::write_whole_file(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  // Calls logo_art directly, so MAKER_MARK_ART plays no part in these tests.
  static std::string logo_from(const std::string& path) {
    return resolved(logo_art(settings_of({{"MAKER_LOGO", path}})));
  }
  // Must stay declared before dir_, which is initialised from its path; members are initialised in
  // the order of declaration.
  test_support::TempFolder temp_;
  const fs::path dir_{temp_.path()};
};

// A path setting is outside input: only absolute paths of regular SVG files
// are read, and a refused file's content never reaches the message.
TEST_F(MakerArtFiles, ReadsOnlyCheckedSvgFiles) {
  EXPECT_EQ(logo_from(write("logo.svg", kSquare)), "art");
  // Uses the file written by the line above, so the two checks have to stay in this order.
  EXPECT_EQ(logo_from(" " + (dir_ / "logo.svg").string() + " "), "art");  // trimmed first
  EXPECT_EQ(logo_from(dir_.string()), "cannot read SVG artwork: " + dir_.string() + ": not a regular file");
  // A plain blocking open of a pipe that nobody writes to would wait forever, so the file type has
  // to be checked without one. The .svg name shows that the ending alone does not get a file read.
  const std::string fifo = (dir_ / "pipe.svg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(logo_from(fifo), "cannot read SVG artwork: " + fifo + ": not a regular file");
  const std::string secret = write("passwd", "root:x:0:0:secret-words");
  // Compares the whole message, so a single word of the file's content in it would fail the test.
  EXPECT_EQ(logo_from(secret), "cannot read SVG artwork: " + secret + ": not an SVG document");
}

TEST(FitMarkArt, ScalesUniformlyIntoTheBox) {
  auto logo = parse_mark_art(mark::kBuiltinLogoSvg);
  ASSERT_TRUE(logo && logo->has_value());
  const double aspect = art_aspect(***logo);
  // With an aspect below 2 the art is under 20 wide at the box's height of 10, so the 40 wide box
  // is limited by its height. The expected sizes below depend on this.
  ASSERT_TRUE(aspect > 0.5 && aspect < 2) << aspect;
  // A wide box: the height limits, the art is centred on (30, -5).
  auto fitted = fit_mark_art(**logo, 30, -5, 40, 10);
  ASSERT_TRUE(fitted) << fitted.error().message;
  auto box = mark::paths_bounds(*fitted);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->max_y - box->min_y, 10, 1e-6);
  EXPECT_NEAR(box->max_x - box->min_x, 10 * aspect, 1e-6);
  EXPECT_NEAR((box->min_x + box->max_x) / 2, 30, 1e-6);
  EXPECT_NEAR((box->min_y + box->max_y) / 2, -5, 1e-6);

  // The lettermark's filled outline becomes a plain polygon in a logo box.
  auto letter = parse_mark_art(mark::kBuiltinLettermarkSvg);
  ASSERT_TRUE(letter && letter->has_value());
  auto filled = fit_mark_art(**letter, 0, 0, 10, 10);
  // Same art and same box as the line above, so the outlines must match exactly; only the list
  // they are stored in differs, polygons in place of areas.
  auto plain = fit_logo_in_box(**letter, 0, 0, 10, 10);
  ASSERT_TRUE(filled && plain);
  EXPECT_EQ(filled->areas.size(), 1u);
  EXPECT_TRUE(plain->areas.empty() && plain->area_tokens.empty());
  EXPECT_EQ(plain->polygons, filled->areas);
}

}  // namespace
}  // namespace kolvo::product
