#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mark_base/maker_identity.h"
#include "mark/maker_mode.h"
#include "mark/qr/qr_code.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_layout.h"
#include "product/builders/elements/tests/maker_test_support.h"

namespace kolvo::product {
namespace maker_layout_test {

using test::art_bounds;
using test::polygons_bounds;
using test::settings_of;
using test::strokes_bounds;

std::string rect_svg(int w, int h) {
  return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(w) + " " + std::to_string(h) +
         "'><rect width='" + std::to_string(w) + "' height='" + std::to_string(h) + "'/></svg>";
}

Result<MakerMarkLayout> stacked(const mark_base::Settings& settings, MarkBox box) {
  return layout_maker_mark(mark_base::maker_identity(settings), settings, box);
}
Result<MakerMarkLayout> beside(const mark_base::Settings& settings, MarkBox box) {
  return layout_maker_mark_beside(mark_base::maker_identity(settings), settings, box);
}

TEST(MakerLayout, QrOnlyHangsFromTheTop) {
  const mark_base::Settings only = settings_of({{"MAKER_QR", "only"}});
  auto tall = stacked(only, MarkBox{5, 40, 30, 40});
  ASSERT_TRUE(tall) << tall.error().message;
  auto code = polygons_bounds(tall->art.areas);
  ASSERT_TRUE(code);
  EXPECT_NEAR(code->max_x - code->min_x, 25, 1e-9);
  EXPECT_NEAR(code->min_x, 5 - 12.5, 1e-9);
  EXPECT_NEAR(code->max_y, 40, 1e-9);
  EXPECT_TRUE(tall->art.paths.empty() && tall->art.polygons.empty());
  for (std::int32_t token : tall->art.area_tokens) EXPECT_EQ(token, 0);

  // The shortest address still needs 21 modules: 10 mm gives 0.476 mm modules.
  const mark_base::Settings short_url = settings_of({{"MAKER_QR", "only"}, {"MAKER_URL", "k.io"}});
  auto small = stacked(short_url, MarkBox{0, 0, 10, 10});
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().message,
            "\tMAKER_QR=only: the maker QR would engrave at 0.48 mm modules, under the 0.5 mm floor in this 10 × 10 mm "
            "field — turn the QR off, enlarge the part, or lower MAKER_QR_EC");
  auto just = stacked(short_url, MarkBox{0, 0, 10.5, 10.5});
  ASSERT_TRUE(just) << just.error().message;
  EXPECT_DOUBLE_EQ(just->module_size, 0.5);
  EXPECT_EQ(test::decode_qr_areas(just->art.areas, 0.5), "HTTPS://K.IO");
  // An address with a scheme of its own is encoded as written.
  const mark_base::Settings ftp = settings_of({{"MAKER_QR", "only"}, {"MAKER_URL", "ftp://k.io/a"}});
  auto other = stacked(ftp, MarkBox{0, 0, 30, 30});
  ASSERT_TRUE(other);
  EXPECT_EQ(test::decode_qr_areas(other->art.areas, other->module_size), mark::compact_url("ftp://k.io/a"));
}

TEST(MakerLayout, TextOnlyKeepsTheLargestSplit) {
  // A short address, so that the name sets the width.
  const mark_base::Settings no = settings_of({{"MAKER_URL", "k.io"}});
  // Wide: one line at the 3.5 mm cap.
  auto wide = stacked(no, MarkBox{0, 0, 200, 40});
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->module_size, 0);
  EXPECT_NEAR(strokes_bounds(wide->art, 0)->max_y - strokes_bounds(wide->art, 0)->min_y, 3.5, 1e-9);  // "M"
  // Narrow and tall: the name split over three lines is larger than on one.
  auto narrow = stacked(no, MarkBox{0, 0, 22, 40});
  ASSERT_TRUE(narrow);
  auto narrow_art = art_bounds(narrow->art);
  ASSERT_TRUE(narrow_art);
  EXPECT_LE(narrow_art->max_x - narrow_art->min_x, 22);
  const double one_line = 22 / widest_line({"Made with Kolvo"});
  EXPECT_GT(strokes_bounds(narrow->art, 0)->max_y - strokes_bounds(narrow->art, 0)->min_y, one_line + 0.1);
  // Side by side never splits the name: one line, hence smaller.
  auto side = beside(no, MarkBox{0, 0, 22, 40});
  ASSERT_TRUE(side);
  EXPECT_NEAR(strokes_bounds(side->art, 0)->max_y - strokes_bounds(side->art, 0)->min_y, one_line, 1e-9);
  // No room for 1 mm text: an empty art, not an error.
  for (auto* layout : {&stacked, &beside}) {
    auto tiny = (*layout)(no, MarkBox{0, 0, 10, 3});
    ASSERT_TRUE(tiny);
    EXPECT_TRUE(tiny->art.empty());
  }
}

TEST(MakerLayout, StackedQrFallsBackBesideTheText) {
  const mark_base::Settings yes = settings_of({{"MAKER_QR", "yes"}});
  // Too low for a row under the name: the side-by-side layout of the same box.
  const MarkBox strip{0, 0, 120, 14};
  auto laid = stacked(yes, strip);
  auto side = beside(yes, strip);
  ASSERT_TRUE(laid && side);
  EXPECT_EQ(laid->art, side->art);
  // Tall enough: the code sits between the name and the address.
  auto square = stacked(yes, MarkBox{0, 0, 40, 40});
  ASSERT_TRUE(square) << square.error().message;
  auto code = polygons_bounds(square->art.areas);
  auto name = strokes_bounds(square->art, 0);
  ASSERT_TRUE(code && name);
  EXPECT_LT(code->max_y, name->min_y);
  EXPECT_EQ(test::decode_qr_areas(square->art.areas, square->module_size),
            mark::compact_url("https://kolvo.app/maker"));
}

TEST(MakerLogoLayout, LogoAloneAndWithoutArt) {
  const mark_base::Settings square = settings_of({{"MAKER_QR", "logo_only"}, {"MAKER_LOGO", rect_svg(10, 10)}});
  auto laid = stacked(square, MarkBox{0, 0, 100, 100});
  ASSERT_TRUE(laid) << laid.error().message;
  auto logo = polygons_bounds(laid->art.polygons);
  ASSERT_TRUE(logo);
  EXPECT_NEAR(logo->max_x - logo->min_x, 25, 1e-6);
  EXPECT_NEAR(logo->max_y - logo->min_y, 25, 1e-6);
  EXPECT_NEAR(logo->max_y, 0, 1e-6);
  const mark_base::Settings wide = settings_of({{"MAKER_QR", "logo_only"}, {"MAKER_LOGO", rect_svg(30, 10)}});
  auto wide_laid = beside(wide, MarkBox{0, 0, 100, 100});
  ASSERT_TRUE(wide_laid);
  logo = polygons_bounds(wide_laid->art.polygons);
  EXPECT_NEAR(logo->max_x - logo->min_x, 25, 1e-6);
  EXPECT_NEAR(logo->max_y - logo->min_y, 25.0 / 3, 1e-6);

  // Without art: "logo_only" engraves nothing, "logo" is the text alone.
  auto nothing = stacked(settings_of({{"MAKER_QR", "logo_only"}, {"MAKER_LOGO", "none"}}), MarkBox{0, 0, 50, 50});
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->art.empty());
  const mark_base::Settings logo_none = settings_of({{"MAKER_QR", "logo"}, {"MAKER_LOGO", "none"}});
  auto offer = layout_maker_logo(mark_base::maker_identity(logo_none), logo_none, MarkBox{0, 0, 50, 50},
                                 LogoArrangement::Stacked);
  ASSERT_TRUE(offer);
  EXPECT_FALSE(offer->has_value());
  auto text = stacked(logo_none, MarkBox{0, 0, 50, 50});
  auto plain = stacked({}, MarkBox{0, 0, 50, 50});
  ASSERT_TRUE(text && plain);
  EXPECT_EQ(text->art, plain->art);
  // An unreadable logo fails the mark.
  auto broken = stacked(settings_of({{"MAKER_QR", "logo"}, {"MAKER_LOGO", "logo.svg"}}), MarkBox{0, 0, 50, 50});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "cannot read SVG artwork: logo.svg: the path is not absolute");
}

TEST(MakerLogoLayout, QrAndLogoInARow) {
  const mark_base::Settings qr_logo = settings_of({{"MAKER_QR", "qr_logo"}, {"MAKER_LOGO", rect_svg(10, 10)}});
  auto laid = stacked(qr_logo, MarkBox{7, 0, 60, 20});
  ASSERT_TRUE(laid) << laid.error().message;
  auto all = art_bounds(laid->art);
  ASSERT_TRUE(all);
  EXPECT_NEAR(all->min_x, 7 - 20.75, 1e-6);  // 20 + 1.5 + 20 = 41.5 wide, centred on 7
  EXPECT_NEAR(all->max_x, 7 + 20.75, 1e-6);
  EXPECT_NEAR(all->min_y, -20, 1e-6);
  EXPECT_NEAR(polygons_bounds(laid->art.areas)->min_x, 7 + 20.75 - 20, 1e-9);
  // Too narrow for the row's modules, and for the code under the logo.
  auto cramped = stacked(qr_logo, MarkBox{0, 0, 20, 8});
  ASSERT_FALSE(cramped);
  EXPECT_TRUE(cramped.error().message.starts_with("\tMAKER_QR=qr_logo: the maker QR would engrave at "))
      << cramped.error().message;
  // Narrow but tall: the logo above the code.
  auto tower = stacked(qr_logo, MarkBox{0, 0, 20, 60});
  ASSERT_TRUE(tower) << tower.error().message;
  EXPECT_LT(polygons_bounds(tower->art.areas)->max_y, polygons_bounds(tower->art.polygons)->min_y);
}

TEST(MakerLogoLayout, LogoWithText) {
  const mark_base::Settings logo = settings_of({{"MAKER_QR", "logo"}});
  // Stacked: the built-in logo above the text, within 0.3 of the height.
  auto laid = stacked(logo, MarkBox{0, 0, 60, 40});
  ASSERT_TRUE(laid) << laid.error().message;
  auto art = polygons_bounds(laid->art.polygons);
  auto text = strokes_bounds(laid->art);
  ASSERT_TRUE(art && text);
  EXPECT_NEAR(art->max_y, 0, 1e-6);
  EXPECT_NEAR(art->max_y - art->min_y, 12, 1e-6);
  EXPECT_NEAR(strokes_bounds(laid->art, 0)->max_y, art->min_y - 1.5, 1e-6);  // the cap line of "Made"
  EXPECT_EQ(laid->module_size, 0);
  // Beside: the logo left of the text, the pair centred on x.
  auto side = beside(logo, MarkBox{10, 0, 80, 12});
  ASSERT_TRUE(side) << side.error().message;
  art = polygons_bounds(side->art.polygons);
  text = strokes_bounds(side->art);
  ASSERT_TRUE(art && text);
  EXPECT_NEAR(text->min_x - art->max_x, 1.5, 1e-6);
  EXPECT_NEAR((art->min_x + text->max_x) / 2, 10, 1e-6);
  // No room for 1 mm text: the logo is not engraved alone.
  for (const MarkBox box : {MarkBox{0, 0, 60, 2.1}, MarkBox{0, 0, 8, 30}}) {
    auto none = stacked(logo, box);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->art.empty()) << box.w << " × " << box.h;
    auto none_beside = beside(logo, box);
    ASSERT_TRUE(none_beside);
    EXPECT_TRUE(none_beside->art.empty()) << box.w << " × " << box.h;
  }
}

// Every mode and art over many boxes: a result lies inside its box, centred on
// x with its top at y; text between 1 and 3.5 mm; modules at least 0.5 mm and
// readable; no room is an empty art for text alone, the tab-led sentence with
// a QR code.
TEST(MakerLayoutSweep, EveryModeFitsItsBox) {
  struct Art {
    const char* name;
    std::string setting;
  };
  const std::vector<Art> arts{{"built-in", ""}, {"none", "none"}, {"wide", rect_svg(40, 10)}, {"tall", rect_svg(10, 30)}};
  const std::string payload = mark::compact_url("https://kolvo.app/maker");
  int laid_out = 0;
  int decoded = 0;
  for (const char* mode : {"yes", "logo", "only", "logo_qr", "qr_logo", "logo_only", "no"}) {
    for (const Art& art : arts) {
      const mark_base::Settings settings =
          settings_of({{"MAKER_QR", mode}, {"MAKER_LOGO", art.setting}, {"MAKER_NAME", "HAND MADE BY KOLVO"}});
      for (double w : {6.0, 14.0, 33.0, 61.0, 127.0}) {
        for (double h : {2.5, 9.0, 21.0, 47.0}) {
          for (bool side : {false, true}) {
            const MarkBox box{3, -2, w, h};
            const std::string where = std::string(mode) + " " + art.name + " " + std::to_string(w) + " × " +
                                      std::to_string(h) + (side ? " beside" : " stacked");
            auto laid = side ? beside(settings, box) : stacked(settings, box);
            if (!laid) {
              // Without art, "qr_logo" is the code alone and its message says so.
              const std::string named = std::string(mode) == "qr_logo" && art.setting == "none" ? "only" : mode;
              EXPECT_TRUE(laid.error().message.starts_with("\tMAKER_QR=" + named + ": the maker QR "))
                  << where << ": " << laid.error().message;
              continue;
            }
            auto bounds = art_bounds(laid->art);
            if (!bounds) continue;
            ++laid_out;
            constexpr double eps = 1e-6;
            EXPECT_GE(bounds->min_x, box.x - w / 2 - eps) << where;
            EXPECT_LE(bounds->max_x, box.x + w / 2 + eps) << where;
            EXPECT_GE(bounds->min_y, box.y - h - eps) << where;
            EXPECT_LE(bounds->max_y, box.y + eps) << where;
            EXPECT_NEAR(bounds->max_y, box.y, 1e-3) << where;
            EXPECT_NEAR((bounds->min_x + bounds->max_x) / 2, box.x, 0.05 * w) << where;
            if (auto glyph = strokes_bounds(laid->art, 0)) {  // the name's first capital
              const double s = glyph->max_y - glyph->min_y;
              EXPECT_GE(s, 1 - eps) << where;
              EXPECT_LE(s, 3.5 + eps) << where;
            }
            if (!laid->art.areas.empty()) {
              EXPECT_GE(laid->module_size, 0.5 - 1e-9) << where;
              EXPECT_EQ(test::decode_qr_areas(laid->art.areas, laid->module_size), payload) << where;
              ++decoded;
            } else {
              EXPECT_EQ(laid->module_size, 0) << where;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(laid_out, 200);
  EXPECT_GT(decoded, 80);
}

}  // namespace
}  // namespace kolvo::product
