// The figure rewriting as text tables: hairline widths from the drawing's
// width, the crop's pixel width and view box, the documents left alone, and
// every rewritten document read by xmllint and rendered by rsvg-convert.
#include "app/figures/figure_svg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/figures/tests/figure_checks.h"

namespace kolvo::app {
namespace figure_svg_test {

namespace fs = std::filesystem;
using figure_checks::TempFolder;

// The root element as the server's SVG writer makes it.
std::string drawing(const std::string& width, const std::string& height, const std::string& view_box,
                    const std::string& body) {
  // The "mm" units and the attribute order width, height, viewBox matter: crop_to_box replaces
  // exactly this stretch of the root, and the tables below compare whole documents.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width +
         "mm\" height=\"" + height + "mm\" viewBox=\"" + view_box + "\">\n" + body + "</svg>\n";
}

std::string path_with(const std::string& stroke) {
  return "<path d=\"M 10 10 L 90 60\" style=\"fill:none;stroke:#000;stroke-width:" + stroke + "\"/>\n";
}

TEST(HairlineWidth, OneEightHundredthOfTheWidthWithinItsBounds) {
  // Width / 800, held between 0.25 and 1.5 and rounded to hundredths: 600 gives 0.75, 100 would
  // give 0.125 and is raised, 1220 would give 1.525 and is lowered. 804 gives 1.005, which has to
  // come out as 1.01. Zero and negative widths end at the lower bound.
  const std::pair<double, double> cases[] = {{400, 0.5}, {600, 0.75}, {100, 0.25}, {1220, 1.5}, {1000, 1.25},
                                             {804, 1.01}, {0, 0.25},   {-50, 0.25}, {1e9, 1.5}};
  for (const auto& [width, stroke] : cases) EXPECT_DOUBLE_EQ(hairline_width(width), stroke) << width;
}

TEST(ScaleHairlines, WidensEveryHairlineAndNothingElse) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::string three = path_with("0.1") + path_with("0.1") + path_with("0.1");
  // A width counts as a hairline only when it is exactly 0.1, so the character after it decides:
  // 0.15 and 0.12 begin with the same text and must stay. Odd white space in the view box is read
  // past and kept as it was.
  const Case cases[] = {
      {"three hairlines at W 600", drawing("600", "400", "0 0 600 400", three),
       drawing("600", "400", "0 0 600 400", path_with("0.75") + path_with("0.75") + path_with("0.75"))},
      {"0.15 and 0.12 stay, 0.1 before a quote or semicolon changes",
       drawing("400", "300", "0 0 400 300", path_with("0.15") + path_with("0.12") + path_with("0.1") +
                                                "<g style=\"stroke-width:0.1;fill:none\"/>\n"),
       drawing("400", "300", "0 0 400 300", path_with("0.15") + path_with("0.12") + path_with("0.5") +
                                                "<g style=\"stroke-width:0.5;fill:none\"/>\n")},
      {"whole widths written without a point", drawing("800", "200", "0 0 800 200", path_with("0.1")),
       drawing("800", "200", "0 0 800 200", path_with("1"))},
      {"raised to the least width", drawing("100", "50", "0 0  100\t50 ", path_with("0.1")),
       drawing("100", "50", "0 0  100\t50 ", path_with("0.25"))},
      {"the hairline at the very end", "<svg viewBox=\"0 0 1220 10\">stroke-width:0.1",
       "<svg viewBox=\"0 0 1220 10\">stroke-width:1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(scale_hairlines(c.in), c.out) << c.name;

  // A view box that cannot be read in full, or does not start at 0 0, leaves the whole text as it
  // was, hairlines included.
  const std::string unchanged[] = {
      drawing("600", "400", "10 0 600 400", three),  // origin not at 0 0
      drawing("600", "400", "0 0 600", three),       // one number only
      drawing("600", "400", "0 0 six 400", three),   // not a number
      drawing("600", "400", "0 0 600 tall", three),  // height not a number
      "<svg viewBox=\"0 0 600 400>" + three,         // no closing quote after the numbers
      path_with("0.1"),                              // no view box at all
  };
  for (const std::string& text : unchanged) EXPECT_EQ(scale_hairlines(text), text) << text;
}

TEST(CropToBox, PixelWidthAndViewBoxFromTheBox) {
  struct Case {
    FigureBox box;
    std::string root;  // what replaces the root's width, height and view box
  };
  // The view box is the box with a margin of 8 on each side, and the pixel width is 1.5 times its
  // width, held between 200 and 640. For the first case 200 + 16 = 216 and 216 × 1.5 = 324; for
  // the second 36 × 1.5 = 54 is raised to 200. The margin may reach past the sheet into negative
  // coordinates, and a number that is not whole gets two decimals.
  const Case cases[] = {
      {{100, 50, 200, 120}, "width=\"324\" viewBox=\"92 42 216 136\""},
      {{0, 0, 20, 10}, "width=\"200\" viewBox=\"-8 -8 36 26\""},
      {{0, 0, 1000, 40}, "width=\"640\" viewBox=\"-8 -8 1016 56\""},
      {{0.25, 0, 10.5, 3}, "width=\"200\" viewBox=\"-7.75 -8 26.50 19\""},
      {{10, 150, 100, 50}, "width=\"200\" viewBox=\"2 142 116 66\""},
      {{0, 0, 400, 100}, "width=\"624\" viewBox=\"-8 -8 416 116\""},
      {{0, 0, 135, 1}, "width=\"227\" viewBox=\"-8 -8 151 17\""},  // 226.5 rounds away from zero
  };
  const std::string body = path_with("0.1");
  for (const Case& c : cases) {
    const std::string in = drawing("600", "400", "0 0 600 400", body);
    // The expected root has no height: a viewer takes it from the view box's proportions. The body
    // keeps its 0.1 stroke, since cropping does not touch hairlines.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " +
                                 c.root + ">\n" + body + "</svg>\n";
    EXPECT_EQ(crop_to_box(in, c.box), expected) << c.root;
  }
  // Width, height and view box are replaced together or not at all, and sizes in a unit other than
  // mm are not taken.
  const std::string unchanged[] = {
      "<svg width=\"600mm\" viewBox=\"0 0 600 400\">" + body,                 // no height between them
      "<svg height=\"400mm\" viewBox=\"0 0 600 400\">" + body,                // no width attribute
      "<svg width=\"600mm\" height=\"400mm\">" + body,                        // no view box
      "<svg width=\"600mm\" height=\"400mm\" viewBox=\"0 0 600 400>",  // view box never closed
      "<svg width=\"600px\" height=\"400px\" viewBox=\"0 0 600 400\">" + body,
  };
  for (const std::string& text : unchanged) EXPECT_EQ(crop_to_box(text, {0, 0, 10, 10}), text) << text;
}

// What a page shows: the rewritten documents are XML and render at the
// pixel width the crop chose.
TEST(FigureSvg, RewrittenDocumentsReadAndRender) {
  TempFolder scratch;
  const std::string body = "<path class=\"cut\" d=\"M 100 50 L 300 50 L 300 170 L 100 170 Z\" "
                           "style=\"fill:none;stroke:#d32f2f;stroke-width:0.1\"/>\n"
                           "<path d=\"M 120 70 L 280 150\" style=\"fill:none;stroke:#1565c0;stroke-width:0.15\"/>\n";
  const std::string original = drawing("600", "400", "0 0 600 400", body);
  // The hairlines have to be widened first: the crop moves the view box's origin to 92 42, and
  // scale_hairlines leaves such a document alone. The stroke therefore follows the whole sheet's
  // width, 600 / 800 = 0.75, not the crop's 216.
  const std::string figure = crop_to_box(scale_hairlines(original), {100, 50, 200, 120});
  ASSERT_NE(figure.find("stroke-width:0.75\""), std::string::npos);
  ASSERT_NE(figure.find("stroke-width:0.15\""), std::string::npos);
  const fs::path svg = scratch.file("figure.svg");
  test_support::write_whole_file(svg, figure);
  EXPECT_TRUE(figure_checks::xml_reads(svg));
  const auto size = figure_checks::rendered_size(svg, scratch.file("figure.png"));
  ASSERT_TRUE(size) << "rsvg-convert did not render " << svg;
  EXPECT_EQ(size->width, 324U);
  EXPECT_EQ(size->height, 204U);  // 324 × 136 / 216
}

TEST(CopyFigureSvg, WidensTheCopyAndPassesOverWhatCannotBeRead) {
  TempFolder scratch;
  const fs::path source = scratch.file("panel-1-cut.svg");
  const std::string original = drawing("400", "300", "0 0 400 300", path_with("0.1"));
  test_support::write_whole_file(source, original);
  const fs::path target = scratch.file("fixture-cut.svg");
  // An older figure already at the target has to be replaced whole.
  test_support::write_whole_file(target, "old");
  ASSERT_TRUE(copy_figure_svg(source.string(), target.string()));
  EXPECT_EQ(test_support::file_text(target), drawing("400", "300", "0 0 400 300", path_with("0.5")));
  EXPECT_EQ(test_support::file_text(source), original);
  EXPECT_TRUE(figure_checks::xml_reads(target));

  // Missing, not UTF-8, a folder: no target and no message.
  const fs::path latin = scratch.file("latin.svg");
  // The byte E9 followed by "<" is not valid UTF-8, though it would be a letter in Latin-1.
  test_support::write_whole_file(latin, "<svg viewBox=\"0 0 400 300\"><title>caf\xe9</title></svg>");
  fs::create_directories(scratch.file("folder.svg"));
  for (const fs::path& unreadable : {fs::path(scratch.file("missing.svg")), latin, fs::path(scratch.file("folder.svg"))}) {
    // Each source gets a target name of its own, so a file written for one cannot be taken for
    // another's.
    const fs::path none = scratch.file("copy-of-" + unreadable.filename().string());
    // Success without a target is the rule for a source that cannot be read, so both halves are
    // checked: a caller cannot tell from the status alone that a figure was written.
    EXPECT_TRUE(copy_figure_svg(unreadable.string(), none.string())) << unreadable;
    EXPECT_FALSE(fs::exists(none)) << unreadable;
  }

  // A write that fails says which file and why.
  const fs::path blocked = scratch.file("no-such-folder/figure.svg");
  // The source is readable here, so only the write can fail; the target's folder is not made on
  // the way.
  const Status failed = copy_figure_svg(source.string(), blocked.string());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "cannot write " + blocked.string() + ": No such file or directory");
}

}  // namespace figure_svg_test
}  // namespace kolvo::app
