#include "product/builders/elements/bottom_branding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "mark/qr/qr_code.h"
#include "product/builders/elements/tests/maker_test_support.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace bottom_branding_test {

using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;

const std::vector<SizeRow> kRows = size_table("312 x 212 x 100", "300 x 200 x 91", "5.0 L");
// A logo twice as wide as it is high.
constexpr char kWideLogo[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><rect width="20" height="10"/></svg>)";

PartGeometry bottom(double w, double d) { return PartGeometry("bottom", *Polygon::rect(0, 0, w, d), 6); }

mark_base::Settings settings_with(std::initializer_list<std::pair<const char*, const char*>> values) {
  mark_base::Settings settings;
  for (const auto& [key, value] : values) settings.set(key, value);
  return settings;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

void widen(Rect& box, double x, double y) {
  box = {std::fmin(box.min_x, x), std::fmin(box.min_y, y), std::fmax(box.max_x, x), std::fmax(box.max_y, y)};
}

Rect paths_box(const PartGeometry& part, const std::string& group) {
  Rect box{kInf, kInf, -kInf, -kInf};
  for (std::size_t i = 0; i < part.score_paths.size(); ++i) {
    if (part.score_groups[i] != group) continue;
    for (const auto& p : part.score_paths[i].vertices) widen(box, p.x, p.y);
  }
  return box;
}

Rect areas_box(const std::vector<Polygon>& polygons) {
  Rect box{kInf, kInf, -kInf, -kInf};
  for (const Polygon& p : polygons) {
    widen(box, p.bounds().min_x, p.bounds().min_y);
    widen(box, p.bounds().max_x, p.bounds().max_y);
  }
  return box;
}

std::vector<Polygon> fills(const PartGeometry& part, const std::string& group) {
  std::vector<Polygon> out;
  for (std::size_t i = 0; i < part.fill_areas.size(); ++i) {
    if (part.fill_groups[i] == group) out.push_back(part.fill_areas[i]);
  }
  return out;
}

bool has_group(const PartGeometry& part, const std::string& group) {
  return std::find(part.score_groups.begin(), part.score_groups.end(), group) != part.score_groups.end();
}

// The QR code drawn by the areas: a symbol of `modules` modules filling `box`
// (its finder patterns reach every side of the box, so the areas' bounds are
// the box).
std::optional<std::string> decode_qr(const std::vector<Polygon>& areas, const Rect& box, int modules) {
  return test::decode_qr_areas(areas, (box.max_x - box.min_x) / modules);
}

TEST(BottomBranding, LogoAndQrWorkedExample) {
  // A logo of aspect 2 on a 300 × 200 bottom: g = 2, H = min(118/3, 140, 40)
  // = 39.33…, Bw = 2 + 3H = 120, A = 88; the logo box is 78.67 × 39.33.
  const auto settings = settings_with({{"MAKER_QR", "logo_qr"}, {"MAKER_LOGO", kWideLogo}, {"SIZING", "no"}});
  auto part = engrave_bottom_branding(bottom(300, 200), 300, 200, kRows, settings);
  ASSERT_TRUE(part) << part.error().message;
  const double h = 118.0 / 3;
  const Rect logo = areas_box(part->engrave_contours);
  EXPECT_NEAR(logo.min_x, 90, 1e-6);
  EXPECT_NEAR(logo.max_x, 90 + 2 * h, 1e-6);
  EXPECT_NEAR(logo.min_y, 100 - h / 2, 1e-6);
  EXPECT_NEAR(logo.max_y, 100 + h / 2, 1e-6);
  const std::vector<Polygon> qr = fills(*part, "qr");
  ASSERT_FALSE(qr.empty());
  for (std::uint32_t token : part->fill_tokens) EXPECT_EQ(token, 0u);
  const Rect code = areas_box(qr);
  EXPECT_NEAR(code.min_x, 90 + 2 * h + 2, 1e-6);
  EXPECT_NEAR(code.max_x, 210, 1e-6);
  EXPECT_NEAR(code.max_y, 100 + h / 2, 1e-6);
  // The maker's text in the left strip (0 to A = 88), centred on (44, 100).
  const Rect text = paths_box(*part, "maker");
  EXPECT_GE(text.min_x, 0);
  EXPECT_LE(text.max_x, 88);
  EXPECT_NEAR((text.min_y + text.max_y) / 2, 100, 1.5);

  auto symbol = mark::encode_qr("https://kolvo.app/maker", true, mark_base::QrLevel::L);
  ASSERT_TRUE(symbol);
  // The whole symbol spans H; the areas' box may stop short only at light
  // edge modules, which a QR code never has (its finders sit in the corners).
  const Rect full{code.min_x, code.min_y, code.min_x + h, code.max_y};
  EXPECT_EQ(decode_qr(qr, full, symbol->size()), std::optional<std::string>("https://kolvo.app/maker"));
}

TEST(BottomBranding, QrAloneAndItsAddress) {
  struct Case {
    const char* url;
    const char* payload;
  };
  const Case cases[] = {{"shop.example/a", "https://shop.example/a"}, {"ftp://Host.example/X", "ftp://Host.example/X"}};
  for (const Case& c : cases) {
    const auto settings = settings_with({{"MAKER_QR", "only"}, {"MAKER_URL", c.url}, {"SIZING", "no"}});
    auto part = engrave_bottom_branding(bottom(300, 200), 300, 200, kRows, settings);
    ASSERT_TRUE(part) << part.error().message;
    EXPECT_FALSE(has_group(*part, "maker"));
    const std::vector<Polygon> qr = fills(*part, "qr");
    const Rect code = areas_box(qr);
    EXPECT_NEAR(code.min_x, 150 - 20, 1e-6);  // H = min(120, 140, 40), centred
    EXPECT_NEAR(code.max_y, 100 + 20, 1e-6);
    auto symbol = mark::encode_qr(c.payload, true, mark_base::QrLevel::L);
    ASSERT_TRUE(symbol);
    EXPECT_EQ(decode_qr(qr, Rect{130, 80, 170, 120}, symbol->size()), std::optional<std::string>(c.payload));
  }
}

TEST(BottomBranding, ModuleFloor) {
  const std::string url = "https://kolvo.app/maker";
  auto symbol = mark::encode_qr(url, true, mark_base::QrLevel::L);
  ASSERT_TRUE(symbol);
  const double size = symbol->size();
  const auto settings = settings_with({{"MAKER_QR", "only"}, {"SIZING", "no"}});
  // With "only" the QR is 0.4 W on a deep bottom: W sets the module size.
  const double fine_w = 0.49 * size / 0.4, floor_w = 0.5 * size / 0.4;
  auto fine = engrave_bottom_branding(bottom(fine_w, 1000), fine_w, 1000, {}, settings);
  ASSERT_FALSE(fine);
  EXPECT_EQ(fine.error().message, "\tMAKER_QR=only: the maker QR would engrave at 0.49 mm modules, under the 0.5 mm "
                                  "floor on this " + format_fixed(fine_w, 0) +
                                      " × 1000 mm panel — turn the QR off, enlarge the part, or lower MAKER_QR_EC");
  auto at_floor = engrave_bottom_branding(bottom(floor_w, 1000), floor_w, 1000, {}, settings);
  ASSERT_TRUE(at_floor) << at_floor.error().message;
  EXPECT_FALSE(fills(*at_floor, "qr").empty());

  struct Named {
    mark::MakerQrMode mode;
    const char* name;
  };
  const Named names[] = {{{true, true, true}, "logo_qr"}, {{true, false, true}, "logo"}, {{false, true, true}, "qr_logo"},
                         {{false, false, true}, "logo_only"}, {{true, true, false}, "yes"}, {{false, true, false}, "only"},
                         {{true, false, false}, "no"}};
  for (const Named& n : names) {
    Status check = check_panel_qr_modules(n.mode, 0.3, 10, 20);
    ASSERT_FALSE(check);
    EXPECT_TRUE(check.error().message.starts_with(std::string("\tMAKER_QR=") + n.name + ":")) << n.name;
  }
  EXPECT_TRUE(check_panel_qr_modules({}, 0.499999999, 10, 20));
}

TEST(BottomBranding, StripsByTheSettings) {
  // The size table alone: the strips are half the bottom each, the table
  // centred at 3W/4; nothing on the left half.
  auto table = engrave_bottom_branding(bottom(300, 200), 300, 200, kRows, settings_with({{"MAKER_MARK", "no"}}));
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_FALSE(has_group(*table, "maker"));
  const Rect sizes = paths_box(*table, "sizing");
  EXPECT_NEAR((sizes.min_x + sizes.max_x) / 2, 225, 1.5);
  EXPECT_GE(sizes.min_x, 150);
  EXPECT_LE(sizes.max_x, 300);
  EXPECT_GE(sizes.min_y, 0);
  EXPECT_LE(sizes.max_y, 200);

  // The maker's text alone, centred on (W/4, D/2) and reading upward: the
  // name's first glyph (token 0) is low in the strip.
  auto text = engrave_bottom_branding(bottom(300, 200), 300, 200, kRows, settings_with({{"SIZING", "no"}}));
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_FALSE(has_group(*text, "sizing"));
  const Rect maker = paths_box(*text, "maker");
  EXPECT_NEAR((maker.min_x + maker.max_x) / 2, 75, 1.5);
  EXPECT_NEAR((maker.min_y + maker.max_y) / 2, 100, 1.5);
  double first_glyph_y = 0;
  int points = 0;
  for (std::size_t i = 0; i < text->score_paths.size(); ++i) {
    if (text->score_tokens[i] != 0) continue;
    for (const auto& p : text->score_paths[i].vertices) {
      first_glyph_y += p.y;
      ++points;
    }
  }
  ASSERT_GT(points, 0);
  EXPECT_LT(first_glyph_y / points, 100);

  // Neither asked for: the part as it was.
  const auto neither = settings_with({{"MAKER_MARK", "no"}, {"SIZING", "no"}});
  EXPECT_EQ(*engrave_bottom_branding(bottom(300, 200), 300, 200, kRows, neither), bottom(300, 200));
  EXPECT_EQ(*engrave_bottom_branding(bottom(300, 200), 300, 200, {}, settings_with({{"MAKER_MARK", "no"}})),
            bottom(300, 200));
}

TEST(BottomBranding, NoRoomForLegibleText) {
  // A 20 × 12 bottom: text would be under 1 mm, so nothing at all is
  // engraved, even the QR code that would fit.
  const auto settings = settings_with({{"MAKER_QR", "yes"}});
  EXPECT_EQ(*engrave_bottom_branding(bottom(20, 12), 20, 12, kRows, settings), bottom(20, 12));
}

TEST(BottomBranding, OrderLinesInTheTextBlock) {
  // With two order lines the block is 2 + 0.7 + 3.3 = 6 heights thick, wider
  // than the name and address alone.
  auto plain = engrave_bottom_branding(bottom(300, 200), 300, 200, {}, settings_with({{"SIZING", "no"}}));
  mark_base::Settings numbered = settings_with({{"SIZING", "no"}, {"ORDER_NO", "1042"}, {"SERIAL_NO", "3"}});
  auto with_lines = engrave_bottom_branding(bottom(300, 200), 300, 200, {}, numbered);
  ASSERT_TRUE(plain && with_lines);
  const Rect a = paths_box(*plain, "maker"), b = paths_box(*with_lines, "maker");
  EXPECT_GT(b.max_x - b.min_x, a.max_x - a.min_x + 4);
}

TEST(BottomBranding, UnreadableLogoFailsEvenWithTheMarkOff) {
  const auto settings = settings_with({{"MAKER_MARK", "no"}, {"MAKER_QR", "logo"}, {"MAKER_LOGO", "/no/such/logo.svg"}});
  auto part = engrave_bottom_branding(bottom(300, 200), 300, 200, kRows, settings);
  ASSERT_FALSE(part);
  EXPECT_TRUE(part.error().message.starts_with("cannot read SVG artwork: /no/such/logo.svg")) << part.error().message;
}

}  // namespace
}  // namespace kolvo::product
