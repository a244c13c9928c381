// Logo art choice, place_logo and the maker's brand block, with the maker's
// art and order lines installed as fixed stand-ins.
#include "mark/logo_marks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mark_base/line_font.h"
#include "mark/lettering_marks.h"
#include "mark/logo_art.h"
#include "mark/mark_services.h"
#include "mark/svg_art.h"
#include "mark/tests/mark_test_support.h"
#include "definition/expr/line_text.h"

namespace kolvo::mark {
namespace logo_marks_test {

using geometry::Point;
using geometry::Rect;
using mark_base::Settings;
using mark_base::line_font;
using mark_base::line_text_width;
using definition::EvalScope;
using part::PartGeometry;

constexpr char kSquareSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";

std::shared_ptr<const Art> square_art() { return parse_svg_art(kSquareSvg).value(); }

// Installs stand-ins for the maker's art: the logo and the mark are the
// square, the lettermark is none; ORDER_NO and SERIAL give one line each.
class MakerArt : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = mark_services();
    MarkServices services = *saved_;
    services.maker_logo_art = [](const Settings&) -> Result<std::shared_ptr<const Art>> { return square_art(); };
    services.maker_lettermark_art = [](const Settings&) -> Result<std::shared_ptr<const Art>> {
      return std::shared_ptr<const Art>{};
    };
    services.maker_mark_art = [](const Settings&) -> Result<std::shared_ptr<const Art>> { return square_art(); };
    services.order_serial_lines = [](const Settings& s) -> Result<std::vector<std::string>> {
      std::vector<std::string> lines;
      for (const char* key : {"ORDER_NO", "SERIAL"}) {
        const std::string text = s.text(key, "");
        if (!text.empty()) lines.push_back(text);
      }
      return lines;
    };
    install_mark_services(std::move(services));
  }
  void TearDown() override { install_mark_services(*saved_); }

  Result<PartGeometry> marked(const std::string& node, const Settings& settings) {
    const definition::Definition definition = test::definition_with({{"W", "40"}});
    EvalScope scope(definition, {}, definition::CutParams{});
    return add_lettering_mark(scope, test::plate(100, 100), test::mark_of(node), settings);
  }

 private:
  std::shared_ptr<const MarkServices> saved_;
};

Rect fill_bounds(const PartGeometry& part) {
  Rect box{1e9, 1e9, -1e9, -1e9};
  for (const auto& area : part.fill_areas) {
    const Rect& b = area.bounds();
    box = {std::min(box.min_x, b.min_x), std::min(box.min_y, b.min_y), std::max(box.max_x, b.max_x),
           std::max(box.max_y, b.max_y)};
  }
  return box;
}

void expect_box(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.min_x, want.min_x, 1e-6);
  EXPECT_NEAR(got.min_y, want.min_y, 1e-6);
  EXPECT_NEAR(got.max_x, want.max_x, 1e-6);
  EXPECT_NEAR(got.max_y, want.max_y, 1e-6);
}

TEST_F(MakerArt, ResolveLogoArtModes) {
  struct Case {
    Settings::Map settings;
    bool art;
  };
  const Case cases[] = {
      {{}, true},                                                     // the default mode: the maker's logo
      {{{"LOGO_ART", "lettermark"}}, false},                          // the lettermark stand-in is none
      {{{"LOGO_ART", "Logo"}}, false},                                // modes compare exactly
      {{{"LOGO_ART", "none"}}, false},
      {{{"LOGO_ART", "own"}}, false},                                 // no own text
      {{{"LOGO_ART", "own"}, {"LOGO", "  NoNe "}}, false},            // "none" in any case
      {{{"LOGO_ART", "own"}, {"LOGO", std::string(" ") + kSquareSvg}}, true},  // trimmed, then markup
  };
  for (const Case& c : cases) {
    auto art = resolve_logo_art(Settings(c.settings), "LOGO", "logo");
    ASSERT_TRUE(art) << art.error().message;
    EXPECT_EQ(*art != nullptr, c.art);
  }
  auto missing = resolve_logo_art(Settings(Settings::Map{{"LOGO_ART", "own"}, {"LOGO", "/no/such/logo.svg"}}),
                                  "LOGO", "logo");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message, testing::StartsWith("cannot read SVG artwork: /no/such/logo.svg: "));
}

TEST_F(MakerArt, PlaceLogo) {
  // No art chosen: unchanged, `at` never read.
  auto none = marked("{ place_logo = {} }", Settings(Settings::Map{{"LOGO_ART", "lettermark"}}));
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_EQ(*none, test::plate(100, 100));

  auto placed = marked("{ place_logo = { at = [50, 30], size = ['W', 20] } }",
                       Settings(Settings::Map{{"LOGO_ART", "own"}, {"LOGO", kSquareSvg}}));
  ASSERT_TRUE(placed) << placed.error().message;
  expect_box(fill_bounds(*placed), Rect{40, 20, 60, 40});
  EXPECT_EQ(placed->fill_groups[0], "logo");

  // Another settings key through `logo`.
  auto keyed = marked("{ place_logo = { logo = 'BADGE', at = [50, 30] } }",
                      Settings(Settings::Map{{"BADGE_ART", "own"}, {"BADGE", kSquareSvg}}));
  ASSERT_FALSE(keyed);
  EXPECT_EQ(keyed.error().message, "place_logo has no size");
}

TEST_F(MakerArt, BrandBlock) {
  const Settings plain(Settings::Map{{"MAKER_URL", "KOLVO.EXAMPLE"}});
  auto block = marked("{ logo_brand = { at = [50, 80], size = [40, 20] } }", plain);
  ASSERT_TRUE(block) << block.error().message;
  // The art fills a 40 × 17 box centred 8.5 below `at`: the square is 17 × 17.
  expect_box(fill_bounds(*block), Rect{41.5, 63, 58.5, 80});
  // The address's cap line 18 below `at`, min(40 / width at 1 mm, 2) high.
  const double w1 = line_text_width(line_font(), "KOLVO.EXAMPLE", 1.0);
  const double s = std::min(40 / w1, 2.0);
  const definition::LineText line("KOLVO.EXAMPLE", 1.0, line_font());
  EXPECT_EQ(block->score_paths, line.stroke_paths(50 - line.advance_width(s) / 2, 62, s).paths);
  EXPECT_EQ(block->score_groups, std::vector<std::string>(block->score_paths.size(), "maker"));

  // A long address is shrunk to the block's width.
  const std::string long_url = "HTTPS://KOLVO.EXAMPLE/A/VERY/LONG/PATH/TO/A/PAGE/ABOUT/THIS/PRODUCT";
  auto narrow = marked("{ logo_brand = { at = [50, 80], size = [40, 20] } }",
                       Settings(Settings::Map{{"MAKER_URL", long_url}}));
  ASSERT_TRUE(narrow);
  double lo = 1e9, hi = -1e9;
  for (const auto& path : narrow->score_paths) {
    for (Point p : path.vertices) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  }
  EXPECT_LE(hi - lo, 40 + 1e-9);
  EXPECT_GT(hi - lo, 38);

  // Three lines leave h - 9 for the art: 10.9 is too short, 11 just enough.
  const Settings numbered(Settings::Map{{"ORDER_NO", "Order 12"}, {"SERIAL", "No 3"}});
  auto short_block = marked("{ logo_brand = { at = [50, 80], size = [40, 10.9] } }", numbered);
  ASSERT_TRUE(short_block);
  EXPECT_EQ(*short_block, test::plate(100, 100));
  auto just = marked("{ logo_brand = { at = [50, 80], size = [40, 11] } }", numbered);
  ASSERT_TRUE(just) << just.error().message;
  expect_box(fill_bounds(*just), Rect{49, 78, 51, 80});

  // Switched off or carrying a QR code: unchanged, `at` and `size` not read.
  for (const auto& [key, value] : {std::pair{"MAKER_MARK", "no"}, std::pair{"MAKER_QR", "yes"}}) {
    auto off = marked("{ logo_brand = {} }", Settings(Settings::Map{{key, value}}));
    ASSERT_TRUE(off) << key;
    EXPECT_EQ(*off, test::plate(100, 100));
  }
  // Any unknown kind that reaches the entry is a brand block.
  struct Case {
    const char* node;
    const char* message;
  };
  for (Case c : {Case{"{ logo_brand = { size = [40, 20] } }", "logo_brand has no at"},
                 Case{"{ badge = { at = [1, 2, 3], size = [40, 20] } }", "logo_brand at is two numbers"},
                 Case{"{ logo_brand = { at = [1, 2], size = 4 } }", "expected a list of numbers, got 4"}}) {
    auto made = marked(c.node, plain);
    ASSERT_FALSE(made) << c.node;
    EXPECT_EQ(made.error().message, c.message) << c.node;
  }
}

TEST(LogoArt, MakerArtNotInstalledIsNotBuilt) {
  const auto saved = mark_services();
  install_mark_services(MarkServices{});
  auto art = resolve_logo_art(Settings{}, "FACE_LOGO", "logo");
  install_mark_services(*saved);
  ASSERT_FALSE(art);
  EXPECT_EQ(art.error().code, "not_built");
}

}  // namespace
}  // namespace kolvo::mark
