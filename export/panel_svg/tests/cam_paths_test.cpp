// The class tokens of machining paths and the "cut" group of a placed piece,
// read back from the written document.
#include "export/panel_svg/cam_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "export/panels/tests/tab_shapes.h"
#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"

namespace kolvo::exporting {
namespace cam_paths_test {

using namespace test_shapes;
using part::PartGeometry;

// Checks the class text that tells a CAM program how to machine a contour: first the string built
// for one contour, then the folding of names into tokens, then a whole piece written through an
// SvgWriter. Small builders supply the options and the piece, and most expected strings are
// spelled out in full, so the order and the decimals of tokens count as well as their presence.
// Tab and relief positions come in pairs, one with y measured down the page (height minus y) and
// one with the contour's own y, so the page height passed in matters wherever they are written.
CamPathOptions router(double tool_radius = 3, double relief_radius = 0, double slug = 0) {
  CamPathOptions o;
  o.tool_radius = tool_radius;
  o.relief_radius = relief_radius;
  o.slug_small_mm2 = slug;
  return o;
}

bool has_token(const std::string& text, const std::string& token) {
  return (" " + text + " ").find(" " + token + " ") != std::string::npos;
}

// Every case is written for a page 400 high. The tab at t 0.5 of edge 2 is the point (5, 0), so
// tab@ gives y as 400 - 0 = 400.000 and tabcam@ keeps 0.000.
TEST(ContourClassText, TokensAsTheOptionsAndTheContourCallForThem) {
  // Edge 2 runs straight from (0, 0) to (10, 0).
  const Polygon tabbed = ring({{10, 10}, {0, 10}, {0, 0}, {10, 0}});
  const Polygon square = rect(0, 0, 20, 20);
  const Polygon hole = square.reversed();  // (0, 20), (20, 20), (20, 0), (0, 0)
  const Polygon round_hole = Polygon::circle(50, 50, 4).value().reversed();
  // Each row holds its contour by reference, so the polygons above must outlive the table. The
  // hole's area is 20 x 20 = 400 mm2: a small slug of 400 still counts it as small, 399.5 makes it
  // large, and 0 leaves the size token out.
  const struct {
    const char* what;
    ContourSpec spec;
    const Polygon& contour;
    CamPathOptions options;
    std::string want;
  } cases[] = {
      {"a tab at t 0.5 on edge 2", {"contour_outside", "", {{2, 0.5}}, {}, false}, tabbed, router(0),
       "cut contour_outside n part-p holdtabs tab@2:0.500=5.000,400.000 tabcam@2:0.500=5.000,0.000"},
      {"every option 0: no token past the part", {"contour_inside", "blk", {}, {}, true}, hole, router(0),
       "cut contour_inside blk-blk n part-p"},
      {"automatic tabs, area equal to the small slug", {"contour_inside", "", {}, {}, true}, hole, router(3, 0, 400),
       "cut contour_inside n part-p holdtabs-auto hta-small"},
      {"automatic tabs, area above the small slug", {"contour_inside", "", {}, {}, true}, hole, router(3, 0, 399.5),
       "cut contour_inside n part-p holdtabs-auto hta-large"},
      {"automatic tabs without a small slug", {"contour_inside", "", {}, {}, true}, hole, router(3),
       "cut contour_inside n part-p holdtabs-auto"},
      {"explicit tabs win over automatic ones", {"contour_inside", "", {{0, 0.25}}, {}, true}, hole, router(3, 0, 1),
       "cut contour_inside n part-p holdtabs tab@0:0.250=5.000,380.000 tabcam@0:0.250=5.000,20.000"},
      {"an untabbed hole is pocketed whole", {"contour_inside", "", {}, {}, false}, hole, router(3),
       "cut contour_inside n part-p pocket-fully"},
      {"a round hole", {"contour_inside", "", {}, {}, false}, round_hole, router(3),
       "cut contour_inside n part-p pocket-fully round"},
      {"a 20 mm square hole: four corner reliefs", {"contour_inside", "", {}, {}, false}, hole, router(0, 3),
       "cut contour_inside n part-p relief-corner relief@0.000,380.000:corner reliefcam@0.000,20.000:corner "
       "relief@20.000,380.000:corner reliefcam@20.000,20.000:corner relief@20.000,400.000:corner "
       "reliefcam@20.000,0.000:corner relief@0.000,400.000:corner reliefcam@0.000,0.000:corner"},
      {"the same square as an outline: none", {"contour_outside", "", {}, {}, false}, square, router(0, 3),
       "cut contour_outside n part-p"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(contour_class_text(c.spec, "n", "p", c.contour, 400, c.options), c.want) << c.what;

  // Only wall reliefs still write the longwall style token: a 4 x 20 slot with a 3 mm cutter.
  const std::string slot = contour_class_text({"contour_inside", "", {}, {}, false}, "n", "p",
                                              rect(0, 0, 4, 20).reversed(), 400, router(0, 3));
  EXPECT_TRUE(has_token(slot, "relief-longwall")) << slot;
  // A plain search is needed here, because ":corner" is the tail of a relief token and has_token
  // would never find it.
  EXPECT_EQ(slot.find(":corner"), std::string::npos) << slot;
}

TEST(ContourClassText, NamesWithWhiteSpaceStayOneToken) {
  const Polygon hole = rect(0, 0, 20, 20).reversed();
  // The height can be 0 because neither tabs nor reliefs are written, so no y is turned over.
  const std::string text = contour_class_text({"contour_inside", "my block\ttwo", {}, {}, false}, "a depth@40.000",
                                              "side\u00a0panel", hole, 0, router(0));
  EXPECT_EQ(text, "cut contour_inside blk-my_block_two a_depth@40.000 part-side_panel");
  // The characters do occur in the text, so only the whole-token test shows that they are not a
  // token of their own.
  EXPECT_FALSE(has_token(text, "depth@40.000"));
  // Letters outside ASCII are kept, while the em space, several bytes long in UTF-8, becomes a
  // single underscore.
  EXPECT_EQ(class_token("gr\u00fc\u00dfe\u2003x"), "gr\u00fc\u00dfe_x");
}

// A piece's scope keeps its item and product words apart, for the sheet's
// highlight to find "item-{n}"; nothing else splits into words.
TEST(ContourClassText, AScopeKeepsItsItemAndProductWords) {
  const struct {
    const char* scope;
    const char* words;
  } cases[] = {
      {"item-0 product-tray", "item-0 product-tray"},
      {"item-12 product-my box", "item-12 product-my_box"},
      {"item-3 depth@40.000", "item-3_depth@40.000"},
      {"a product-x", "a_product-x"},
      {"item-4", "item-4"},
  };
  for (const auto& c : cases) EXPECT_EQ(scope_class_words(c.scope), c.words) << c.scope;
  const Polygon hole = rect(0, 0, 20, 20).reversed();
  const std::string text =
      contour_class_text({"contour_inside", "", {}, {}, false}, "item-0 product-tray", "side", hole, 0, router(0));
  EXPECT_TRUE(has_token(text, "item-0")) << text;
  EXPECT_TRUE(has_token(text, "product-tray")) << text;
}

// The three 10 mm holes start at x 10, 40 and 70. The third has neither a group nor a block token
// of its own, so it is written without a block word and pocketed like a hole whose token is 0; the
// second hole's token 1 asks for automatic tabs.
PartGeometry holed_piece() {
  PartGeometry p("side", rect(0, 0, 100, 60), 6);
  for (int i = 0; i < 3; ++i) {
    p.holes.push_back(rect(10 + 30 * i, 20, 10, 10).reversed());
  }
  p.holes_groups = {"vent", ""};  // shorter than the holes
  p.block_tokens = {0, 1};        // shorter than the holes
  p.glyph_tokens = {0, 0, 0};
  p.pockets.push_back({std::nullopt, rect(5, 5, 10, 5), 3.0, true, false});
  p.pockets.push_back({2.5, rect(50, 5, 6, 6), 4.0, false, false});
  return p;
}

// Matches do not overlap, since the search goes on after the end of the last one. The word must
// not be empty, or the search would never move on.
std::size_t count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

TEST(WriteCamPaths, PocketsOutlineAndHolesInOneCutGroup) {
  formats::SvgWriter writer(200, 100);
  CamPathOptions options = router(3);
  // The first hole runs (10, 30), (20, 30), (20, 20), (10, 20), so the middle of edge 1 is (20,
  // 25). On a page 100 high that gives tab@ y 75 and tabcam@ y 25.
  options.inner_tabs = {{{1, 0.5}}};  // the first hole only
  ASSERT_TRUE(write_cam_paths(writer, holed_piece(), {"p7", "item 1", 100}, options));
  // Depth 0 shows that the cut group was closed again, so the caller can go on writing at the top
  // level.
  EXPECT_EQ(writer.depth(), 0u);
  const std::string& body = writer.body();
  EXPECT_EQ(count(body, "<g class=\"cut\">"), 1u);
  EXPECT_NE(body.find("class=\"cut pocket blk-pocket item_1 part-side depth@3.000\" id=\"p7-pocket-0\""),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("class=\"cut countersink blk-countersink item_1 part-side depth@4.000 csk@2.500 from-back\" "
                      "id=\"p7-pocket-1\""),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("class=\"cut contour_outside item_1 part-side\" id=\"p7-outline\""), std::string::npos) << body;
  EXPECT_NE(body.find("class=\"cut contour_inside blk-vent item_1 part-side holdtabs tab@1:0.500=20.000,75.000 "
                      "tabcam@1:0.500=20.000,25.000\" id=\"p7-cut-0\""),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("class=\"cut contour_inside item_1 part-side holdtabs-auto\" id=\"p7-cut-1\""),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("class=\"cut contour_inside item_1 part-side pocket-fully\" id=\"p7-cut-2\""), std::string::npos)
      << body;
  // Two pockets, one outline and three holes make the six.
  EXPECT_EQ(count(body, "part-side"), 6u) << "one part token per path";

  // Cross-check: the document is well-formed XML.
  auto svg = writer.finish();
  ASSERT_TRUE(svg);
  if (test_support::have_tool("xmllint")) {
    const test_support::TempFolder scratch;
    const std::string file = scratch.file("cam_paths.svg");
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(svg->c_str(), f);
    // The file is closed before xmllint reads it, so that no buffered text is missing.
    std::fclose(f);
    const test_support::CommandRun lint = test_support::xmllint_check(file);
    EXPECT_EQ(lint.status, 0) << lint.output;
  }
}

// An uncut piece with nothing inside must not leave even an empty group behind. The second call
// reuses the writer, and its counts hold because the first call wrote nothing.
TEST(WriteCamPaths, NothingForAnUncutPieceWithoutHolesOrPockets) {
  formats::SvgWriter writer(100, 100);
  PartGeometry flat("label", rect(0, 0, 10, 10), 6);
  flat.cut = false;
  ASSERT_TRUE(write_cam_paths(writer, flat, {"p0", "", 100}, {}));
  EXPECT_TRUE(writer.body().empty()) << writer.body();
  // Not cut, but holed: the holes alone.
  flat.holes.push_back(rect(2, 2, 3, 3).reversed());
  ASSERT_TRUE(write_cam_paths(writer, flat, {"p0", "", 100}, {}));
  EXPECT_EQ(count(writer.body(), "<path"), 1u);
  EXPECT_EQ(count(writer.body(), "p0-cut-0"), 1u);
}

}  // namespace
}  // namespace kolvo::exporting
