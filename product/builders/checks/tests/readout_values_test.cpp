// The readout values: QR module ratings at their thresholds, the text height
// and size texts, the box bottom's maker QR and the maker QR rows by kind.

#include "product/builders/checks/readout_values.h"

#include <gtest/gtest.h>

#include <string>

#include "mark_base/maker_identity.h"
#include "mark/qr/qr_code.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace readout_values_test {

using mark_base::Settings;
using testing::KindFixture;
using testing::num;
using testing::text;

TEST(ReadoutValues, ModuleRatingsAtTheirThresholds) {
  struct Case {
    double size;
    const char* text;
  } cases[] = {
      {1.0, "1.00 mm modules (best)"},
      {0.999999999, "1.00 mm modules (best)"},
      {0.9989, "1.00 mm modules (good)"},
      {0.75, "0.75 mm modules (good)"},
      // Inside the tolerance below the step.
      {0.7499999995, "0.75 mm modules (good)"},
      {0.7499, "0.75 mm modules (marginal)"},
      {0.5, "0.50 mm modules (marginal)"},
      {0.49, "0.49 mm modules (below the 0.5 mm floor)"},
      {0.4989, "0.50 mm modules (below the 0.5 mm floor)"},
      // Correctly rounded: the double nearest 2.675 lies just below it.
      {2.675, "2.67 mm modules (best)"},
      {0.0, "0.00 mm modules (below the 0.5 mm floor)"},
  };
  for (const Case& c : cases) EXPECT_EQ(qr_module_rating(c.size), c.text) << c.size;
}

// Zero, negative and NaN sizes give an empty row list rather than a row with a meaningless rating.
TEST(ReadoutValues, RowsAndTexts) {
  EXPECT_TRUE(maker_qr_modules_row(0).empty());
  EXPECT_TRUE(maker_qr_modules_row(-1).empty());
  EXPECT_TRUE(maker_qr_modules_row(std::nan("")).empty());
  // 0.82 lies between the steps at 0.75 and 1.0, hence good.
  EXPECT_EQ(maker_qr_modules_row(0.82), (std::vector<ReadoutRow>{{"Maker QR modules", "0.82 mm modules (good)"}}));
  // One decimal, correctly rounded (12.35 is stored just below).
  EXPECT_EQ(text_height_row(12.35), (ReadoutRow{"Text height", "12.3 mm"}));
  EXPECT_EQ(text_height_row(4), (ReadoutRow{"Text height", "4.0 mm"}));
  // Sizes are rounded to whole millimetres: 176.4 drops to 176 and 125.5 goes up to 126.
  EXPECT_EQ(format_size_triple(176.4, 125.5, 56), "176 × 126 × 56 mm");
  // A small negative keeps its sign when it rounds to zero, and 1e3 is written out without an
  // exponent.
  EXPECT_EQ(format_size_triple(0, -0.4, 1e3), "0 × -0 × 1000 mm");
}

// Two joints carry captured_bottom so that the test can tell the first from the second; the lid
// joint exists only while LID is true.
constexpr std::string_view kJoints = R"(
[joints.lid]
edge_notch = { tab_width = 10 }
when = "LID"
[joints.floor]
captured_bottom = {}
[joints.second]
captured_bottom = {}
)";

TEST(ReadoutValues, CavitySlotsAndLidDepthFromTheFirstJoint) {
  // Without joints the two captured bottom readouts fail, while the notch depth succeeds with an
  // empty optional: a missing lid joint is no error.
  KindFixture bare("", {});
  EXPECT_EQ(captured_bottom_cavity_height(*bare).error().message, "no captured bottom");
  EXPECT_EQ(captured_bottom_slots_top(*bare).error().message, "no captured bottom");
  auto none = edge_notch_depth(*bare, 50);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  KindFixture lid(kJoints, {{"LID", definition::ExprValue::boolean(true)}, {"floor.cavity_height", num(42)},
                                {"floor.band_top", num(7)}, {"second.band_top", num(9)}});
  EXPECT_EQ(*captured_bottom_cavity_height(*lid), 42);
  // floor.band_top is 7 and second.band_top is 9, so 7 shows that the first joint in definition
  // order is read.
  EXPECT_EQ(*captured_bottom_slots_top(*lid), 7);
  // The first dereference opens the Result, the second the optional inside it.
  EXPECT_EQ(**edge_notch_depth(*lid, 50), 44);
  // A condition that is false gives the same empty optional as having no lid joint.
  KindFixture off(kJoints, {{"LID", definition::ExprValue::boolean(false)}});
  EXPECT_FALSE(edge_notch_depth(*off, 50)->has_value());
  // Numbers do not stand in for booleans: 1 is refused, not taken as true.
  KindFixture broken(kJoints, {{"LID", num(1)}});
  EXPECT_EQ(edge_notch_depth(*broken, 50).error().message, "expected true or false, got 1");
}

// The module count of the code the bottom branding engraves for the settings.
int modules_of(const Settings& settings) {
  const mark_base::MakerIdentity maker = mark_base::maker_identity(settings);
  return mark::encode_qr("https://" + maker.web_address, true, maker.qr.level)->size();
}

TEST(BottomMakerMark, QrSideFromTheBottomAndTheLogo) {
  const Settings qr = Settings().set("MAKER_QR", std::string("yes"));
  // The expected module size is the QR side divided by this count, so the test holds no fixed
  // module count of its own.
  const int n = modules_of(qr);
  // 200 × 150 without a logo: min(105, 80, 40) = 40 mm.
  auto plain = bottom_maker_mark_readouts(200, 150, qr);
  ASSERT_TRUE(plain) << plain.error().message;
  // Whole row lists are compared, so an extra row would fail too. 40.0 keeps the division in
  // floating point; with an integer 40 the fraction would be lost.
  EXPECT_EQ(*plain, maker_qr_modules_row(40.0 / n));
  // With a square logo: min(105, (80 − 2) / 2, 40) = 39 mm.
  const Settings logo = Settings()
                            .set("MAKER_QR", std::string("logo_qr"))
                            .set("MAKER_LOGO", std::string("<svg xmlns='http://www.w3.org/2000/svg'><rect width='10' "
                                                           "height='10'/></svg>"));
  auto beside = bottom_maker_mark_readouts(200, 150, logo);
  ASSERT_TRUE(beside) << beside.error().message;
  // The count from the settings without a logo is reused, so this also expects the logo to leave
  // the code's module count unchanged.
  EXPECT_EQ(*beside, maker_qr_modules_row(39.0 / n));
  // The narrow side: min(0.7 × 30, 80, 40) = 21 mm.
  EXPECT_EQ(*bottom_maker_mark_readouts(200, 30, qr), maker_qr_modules_row(21.0 / n));

  // Switched off means success with no rows. Unset MAKER_QR gives none, MAKER_MARK=no wins over
  // MAKER_QR=yes, and "Yes" with a capital does not count as "yes", although leaving MAKER_MARK
  // unset lets the QR through above.
  for (const Settings& off : {Settings(), Settings().set("MAKER_MARK", std::string("no")).set("MAKER_QR", std::string("yes")),
                              Settings().set("MAKER_MARK", std::string("Yes")).set("MAKER_QR", std::string("yes"))}) {
    auto rows = bottom_maker_mark_readouts(200, 150, off);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
  }
  // The narrow side allows at most 0.7 × 10 = 7 mm. Even the smallest QR code, 21 modules wide,
  // would get 7 / 21 = 0.33 mm modules, under the 0.5 mm floor, so this is a failure and not a
  // marginal row.
  auto tiny = bottom_maker_mark_readouts(20, 10, qr);
  ASSERT_FALSE(tiny);
  EXPECT_TRUE(tiny.error().message.starts_with("\tMAKER_QR=yes: the maker QR would engrave at ")) << tiny.error().message;
}

TEST(BottomMakerMark, AddressWithASchemeIsEncodedAsWritten) {
  // A long scheme-less address grows by "https://"; one with a scheme does
  // not, so only the first may need a larger code.
  const std::string host = "shop.example/" + std::string(24, 'a');
  // The host has 37 characters, so the payloads have 45 and 43. Prefixing the second as well would
  // make it 51 and could change the module count.
  for (const std::string& url : {host, "ftp://" + host}) {
    const Settings settings = Settings().set("MAKER_QR", std::string("yes")).set("MAKER_URL", url);
    const std::string payload = url.find("://") == std::string::npos ? "https://" + url : url;
    const int n = mark::encode_qr(payload, true, mark_base::maker_identity(settings).qr.level)->size();
    EXPECT_EQ(*bottom_maker_mark_readouts(200, 150, settings), maker_qr_modules_row(40.0 / n)) << url;
  }
}

constexpr std::string_view kKinds = R"(
[parts.tray_bottom]
divider_tray = { role = "bottom", l = 200, w = 120, h = 60, pitch = 40, finger_pitch = 20, dividers = 3 }
[parts.square]
marks = [ { maker_mark = { id = "m" }, when = "false" } ]
[parts.tower]
dice_tower = { role = "back" }
)";

TEST(MakerQrRows, ByKindAndSwitchedOff) {
  KindFixture f(kKinds, {{"TOOL", num(3.175)}});
  const Settings on = Settings().set("MAKER_QR", std::string("yes"));
  // Only the number of rows and the label are checked for the tray; the rating text would depend
  // on the bottom's size and the code's module count.
  auto tray = maker_qr_modules_rows(*f, "tray_bottom", on);
  ASSERT_TRUE(tray) << tray.error().message;
  ASSERT_EQ(tray->size(), 1u);
  EXPECT_EQ((*tray)[0].label, "Maker QR modules");
  auto off = maker_qr_modules_rows(*f, "tray_bottom", Settings().set("MAKER_MARK", std::string("no")));
  ASSERT_TRUE(off);
  EXPECT_TRUE(off->empty());
  // A part's own mark entry is laid out by its layout: its failure passes.
  auto square = maker_qr_modules_rows(*f, "square", on);
  ASSERT_FALSE(square);
  // Any code but "not_built" will do, so the test does not depend on the wording of the layout's
  // failure.
  EXPECT_NE(square.error().code, "not_built");
  // The square has marks but no dice_tower section, so asking for its tower mark must fail by
  // name.
  EXPECT_EQ(dice_tower_back_mark(*f, "square", on).error().message, "square is not part of a dice tower");
}

}  // namespace
}  // namespace kolvo::product
