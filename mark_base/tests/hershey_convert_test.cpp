/*
 * Checks the converter from Hershey .jhf data to the font texts. One test compares its output with
 * the committed files when the source data is installed; the others feed it small hand-written
 * records, faulty and sound.
 */
#include "tools/hershey/jhf_convert.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace kolvo::tools::hershey {
namespace hershey_convert_test {

const char* const kJhfDir = "/usr/share/hershey-fonts";

using test_support::file_text;

TEST(HersheyConvert, OutputEqualsTheCommittedFontTexts) {
  if (!std::filesystem::exists(std::filesystem::path(kJhfDir) / "futural.jhf")) {
    GTEST_SKIP() << "the Hershey .jhf files are not installed (Debian package hershey-fonts-data)";
  }
  const std::filesystem::path fonts = std::filesystem::path(KOLVO_SOURCE_DIR) / "mark_base/fonts";
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_EQ(builtin_font_specs().size(), 9u);
  for (const FontSpec& font_spec : builtin_font_specs()) {
    SCOPED_TRACE(font_spec.name);
    auto text = convert_jhf(file_text(std::filesystem::path(kJhfDir) / font_spec.jhf_file), font_spec);
    ASSERT_TRUE(text.has_value()) << text.error().message;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole fonts.
    EXPECT_TRUE(*text == file_text(fonts / font_spec.output_file))
        << "regenerate with: hershey_convert " << kJhfDir << " mark_base/fonts";
  }
}

TEST(HersheyConvert, MalformedInputFails) {
  const FontSpec& sans = builtin_font_specs().front();
  struct Case {
    std::string text;
    const char* message;
  };
  // A record has five columns of glyph number, three of pair count, then the pairs. The count
  // includes the side-bearing pair: "3JZ" promises three pairs and brings one.
  const Case cases[] = {
      {"", "The .jhf data holds 0 glyphs, fewer than 95."},
      {"12345  1JZ\n", "The .jhf data holds 1 glyphs, fewer than 95."},
      {"12345  3JZ", "The .jhf data ends inside glyph 1."},
      {"12345  ", "The .jhf data ends inside the header of glyph 1."},
      {"12345 abJZ", "The pair count of glyph 1 is not a number."},
  };
  for (const Case& c : cases) {
    auto r = convert_jhf(c.text, sans);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(HersheyConvert, WrappedRecordsAndOverrides) {
  // 95 glyphs: an H of height 2 data units (so the scale is cap/2), the rest
  // spaces; the record of the '!' wraps over a line break.
  std::string jhf;
  for (int i = 0; i < 95; ++i) {
    // Letters count from R as 0. NV sets the sides at -4 and 4, an advance of 8; RQ and RS are the
    // points (0,-1) and (0,1).
    if (i == 'H' - 32) {
      jhf += "12345  3NVRQRS\n";
    } else if (i == 1) {
      jhf += "12345  3NV\nRQRS\n";
    } else {
      jhf += "12345  1NV\n";
    }
  }
  // Cap height 10 over 2 data units gives the scale of 5. The 'A' would otherwise get 40 like the
  // other spaces.
  FontSpec font_spec{"T", "t.jhf", "t.txt", 10, {{'A', 100}}};
  auto text = convert_jhf(jhf, font_spec);
  ASSERT_TRUE(text.has_value()) << text.error().message;
  std::istringstream lines(*text);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_EQ(all.size(), 95u);
  EXPECT_EQ(all[0], "40");           // 8 data units at 5 per unit
  EXPECT_EQ(all[1], "40|20,10 20,0");  // y flipped, baseline at the H's foot
  EXPECT_EQ(all['A' - 32], "100");   // pinned advance; no strokes to move
}

}  // namespace
}  // namespace kolvo::tools::hershey
