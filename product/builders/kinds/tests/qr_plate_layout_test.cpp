// The QR plate layout: the disc without h, a blank payload as the maker's
// address, PAYLOAD in the bottom line, and the error-correction rule.

#include <gtest/gtest.h>

#include <string>

#include "product/builders/kinds/qr_plate_layout.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace qr_plate_layout_test {

using testing::KindFixture;
using testing::text;

// Fills the upper-case names of a small TOML text through KindFixture, passes the fixture and a
// maker's settings to qr_plate_layout, and checks the layout or the error text that comes back.
// Both disc and rect leave out h, which is accepted for the round plate and refused for the other;
// plain has no qr_plate table.
constexpr std::string_view kPlates = R"(
[parts.disc]
qr_plate = { round = true, w = 40, payload = "PAYLOAD_P", ec = "EC", encoding = "ENC", top = "'Hi'", bottom = "'{PAYLOAD}'", text_h = 3 }
[parts.rect]
qr_plate = { round = false, w = 40, payload = "PAYLOAD_P", ec = "EC", encoding = "ENC", top = "''", bottom = "''", text_h = 3 }
[parts.plain]
plate = { w = 10, h = 10 }
)";

mark_base::Settings maker(std::string url) {
  mark_base::Settings settings;
  settings.set("MAKER_URL", mark_base::SettingValue(url));
  return settings;
}

TEST(QrPlateLayout, DiscPayloadAndLevels) {
  // Two spaces count as blank, so the maker's address stands in, and {PAYLOAD} in the bottom line
  // shows that filled-in text. Matching is exact: lower-case m ends as level L, and capitalised
  // Verbatim leaves verbatim off.
  KindFixture f(kPlates, {{"PAYLOAD_P", text("  ")}, {"EC", text("m")}, {"ENC", text("Verbatim")}});
  auto disc = qr_plate_layout(*f, "disc", maker("example.com/me"));
  ASSERT_TRUE(disc) << disc.error().message;
  EXPECT_TRUE(disc->round);
  EXPECT_EQ(disc->height, 40);
  EXPECT_EQ(disc->payload, "https://example.com/me");
  EXPECT_EQ(disc->bottom, "https://example.com/me");
  EXPECT_EQ(disc->top, "Hi");
  EXPECT_EQ(disc->ec_level, mark_base::QrLevel::L);
  EXPECT_FALSE(disc->verbatim);
  EXPECT_EQ(qr_plate_layout(*f, "disc", maker("http://x.org"))->payload, "http://x.org");
  EXPECT_EQ(qr_plate_layout(*f, "rect", maker("x")).error().message, "qr_plate has no h");
  EXPECT_EQ(qr_plate_layout(*f, "plain", maker("x")).error().message, "plain is not a QR plate");
  // An unknown level such as QQ falls back to L rather than failing the layout.
  for (const auto& [ec, level] : std::vector<std::pair<std::string, mark_base::QrLevel>>{
           {"Q", mark_base::QrLevel::Q}, {"QQ", mark_base::QrLevel::L}, {"H", mark_base::QrLevel::H}}) {
    KindFixture g(kPlates, {{"PAYLOAD_P", text("hello")}, {"EC", text(ec)}, {"ENC", text("verbatim")}});
    auto layout = qr_plate_layout(*g, "disc", maker("x"));
    ASSERT_TRUE(layout) << layout.error().message;
    EXPECT_EQ(layout->ec_level, level) << ec;
    EXPECT_TRUE(layout->verbatim);
    EXPECT_EQ(layout->bottom, "hello");
  }
  EXPECT_EQ(qr_plate_value(*disc, "size").error().message, "a QR plate gives no size");
}

}  // namespace
}  // namespace kolvo::product
