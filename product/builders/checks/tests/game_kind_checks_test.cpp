// The game box, dice tower and upright fob checks, which lay out the kinds'
// maker's marks and faces and keep only their failures.

#include <gtest/gtest.h>

#include <string>

#include "mark_base/settings.h"
#include "product/builders/checks/box_kind_checks.h"
#include "product/builders/checks/kind_checks.h"
#include "product/builders/checks/readout_values.h"
#include "product/builders/checks/tests/outcome_text.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace game_kind_checks_test {

using mark_base::Settings;
using testing::KindFixture;
using testing::problem;
using testing::num;
using testing::text;

// The sizes are expression texts that name variables, so one definition serves every case and the
// fixture supplies the numbers. The nameless part is the same section without its role.
constexpr std::string_view kBox = R"(
[parts.lid]
ur_box = { role = "lid", cell = "CELL", depth = "DEPTH", dice_edge = "DICE" }
[parts.bottom]
ur_box = { role = "bottom", cell = "CELL", depth = "DEPTH", dice_edge = "DICE" }
[parts.nameless]
ur_box = { cell = "CELL", depth = "DEPTH", dice_edge = "DICE" }
)";

// Builds a fresh fixture per call and returns the check's outcome as text. The mark switch goes
// into both the definition's scope and the settings, so the two cannot disagree, and it defaults
// to "no" so that the maker's mark does not decide the dice cases. The last cut value is half the
// 3.175 mm TOOL plus 0.05.
std::string ur_box(double cell, double depth, double dice, std::string_view part = "lid", std::string mark = "no") {
  KindFixture f(kBox, {{"CELL", num(cell)}, {"DEPTH", num(depth)}, {"DICE", num(dice)}, {"TOOL", num(3.175)},
                       {"MAKER_MARK", text(mark)}},
                definition::CutParams{3, 0, 0.2, 1, 0.2, 1.6375, false});
  return problem(check_ur_box(*f, part, Settings().set("MAKER_MARK", mark)));
}

TEST(UrBoxCheck, DiceDepthAndRoomBesideThePieces) {
  // 18 clears the 17.33 mm that 20 mm dice ask for; the next case, 1 mm shallower, does not.
  EXPECT_EQ(ur_box(20, 18, 20), "no objection");
  // Dice of 20 mm stand 16.3 mm tall: 17 < 17.33.
  EXPECT_EQ(ur_box(20, 17, 20), "DEPTH 17 mm is too shallow for 20 mm dice standing 16.3 mm tall");
  // The bottom has the same shallow DEPTH and passes, because the dice depth is judged on the lid.
  EXPECT_EQ(ur_box(20, 17, 20, "bottom"), "no objection");
  // A section without a role is refused for that, before its equally shallow depth is compared.
  EXPECT_EQ(ur_box(20, 17, 20, "nameless"), "a Royal Game of Ur part has a role");
  EXPECT_EQ(ur_box(20, 17, 20, "missing"), "missing is not part of the Royal Game of Ur");
  // 165 mm along less the pieces' 114 mm row leaves 51 mm: 28 mm dice need 52.5.
  EXPECT_EQ(ur_box(20, 30, 28), "a 20 mm CELL leaves no room in the box for 28 mm DICE_EDGE dice beside the pieces");
  // 27 mm dice still fit the 51 mm, so the limit at this cell lies between 27 and 28 mm.
  EXPECT_EQ(ur_box(20, 30, 27), "no objection");
  EXPECT_EQ(ur_box(20, 18, 20, "lid", "yes"), "no objection");
}

// The same function serves the dice tower's back below, so it finds the mark by the part's own
// kind. The settings must switch on both the mark and its QR code.
TEST(UrBoxCheck, MakerQrRowOfTheLid) {
  KindFixture f(kBox, {{"CELL", num(20)}, {"DEPTH", num(18)}, {"DICE", num(20)}, {"TOOL", num(3.175)},
                       {"MAKER_MARK", text("yes")}},
                definition::CutParams{3, 0, 0.2, 1, 0.2, 1.6375, false});
  const Settings qr = Settings().set("MAKER_MARK", std::string("yes")).set("MAKER_QR", std::string("yes"));
  auto rows = maker_qr_modules_rows(*f, "lid", qr);
  ASSERT_TRUE(rows) << rows.error().message;
  // Asserted, not expected: the next line indexes the first row, which an empty result would not
  // have.
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].label, "Maker QR modules");
}

// Inner quotes make a value a string inside the expression, as in 'd6', while W is a variable. The
// two broken parts leave out the size and everything after it, so resolving their layout must
// fail.
constexpr std::string_view kTower = R"(
[parts.back]
dice_tower = { role = "back", dice = "'d6'", size = "'custom'", w = "W", depth = 51, h = 100, baffles = 1, style = "'mixed'", decor = "'none'" }
[parts.front]
dice_tower = { role = "front", dice = "'d6'", size = "'custom'", w = "W", depth = 51, h = 100, baffles = 1, style = "'mixed'", decor = "'none'" }
[parts.nameless]
dice_tower = { dice = "'d6'", size = "'custom'", w = "W", depth = 51, h = 100, baffles = 1, style = "'mixed'", decor = "'none'" }
[parts.broken_back]
dice_tower = { role = "back", dice = "'d6'" }
[parts.broken_front]
dice_tower = { role = "front", dice = "'d6'" }
)";

KindFixture tower(double w) {
  return KindFixture(kTower, {{"TOOL", num(3.175)}, {"W", num(w)}}, definition::CutParams{6.0, 0.0, 0.2, 1.0, 0.1, 1.6375, false});
}

TEST(DiceTowerCheck, TheBackWallsMark) {
  KindFixture f = tower(51);
  const Settings qr = Settings().set("MAKER_QR", std::string("yes"));
  EXPECT_EQ(problem(check_dice_tower(*f, "back", Settings())), "no objection");
  EXPECT_EQ(problem(check_dice_tower(*f, "back", Settings().set("MAKER_MARK", std::string("no")))), "no objection");
  EXPECT_EQ(problem(check_dice_tower(*f, "nameless", Settings())), "a dice tower part has a role");
  EXPECT_EQ(problem(check_dice_tower(*f, "missing", Settings())), "missing is not part of a dice tower");
  auto rows = maker_qr_modules_rows(*f, "back", qr);
  ASSERT_TRUE(rows) << rows.error().message;
  EXPECT_EQ(rows->size(), 1u);
  // Switching the mark off is a success with no rows, not an error.
  auto off = maker_qr_modules_rows(*f, "back", Settings().set("MAKER_MARK", std::string("no")));
  ASSERT_TRUE(off);
  EXPECT_TRUE(off->empty());
  // Only the back's layout is resolved: the front passes with the same fault.
  CheckOutcome refused = check_dice_tower(*f, "broken_back", Settings());
  ASSERT_FALSE(refused);
  // The code "not_built" would mean a placeholder answered; a real failure to resolve the section
  // carries another code.
  EXPECT_NE(refused.error().code, "not_built");
  EXPECT_EQ(problem(check_dice_tower(*f, "broken_front", Settings())), "no objection");
}

// The foot text is too long on purpose and is present in every case, so each "no objection" below
// also shows that it is tolerated.
constexpr std::string_view kFob = R"(
[parts.fob]
upright_fob = { shape = "'rounded'", l = 55, w = 25, corner_r = 4, inset = 6, hole_d = 5, reserve = 0 }
[[parts.fob.marks]]
upright_face = { mode = "logo_qr", qr = "QR_TEXT", when = "FRONT" }
[[parts.fob.marks]]
upright_face = { mode = "foot_text", text = "'a foot text far too long for any fob'", text_h = 4 }
[[parts.fob.marks]]
upright_face = { mode = "up_text", text = "UP", text_h = 4 }
)";

KindFixture fob(std::string qr, std::string up, bool front = true) {
  return KindFixture(kFob, {{"QR_TEXT", text(std::move(qr))}, {"UP", text(std::move(up))},
                            {"FRONT", definition::ExprValue::boolean(front)}, {"TOOL", num(3.175)}});
}

TEST(UprightFobCheck, QrRatingsAndTheUpwardText) {
  KindFixture f = fob("hello", "");
  auto ratings = upright_fob_qr_readouts(*f, "fob", Settings());
  ASSERT_TRUE(ratings) << ratings.error().message;
  // One rating for three faces: the two text faces add none.
  ASSERT_EQ(ratings->size(), 1u);
  EXPECT_TRUE((*ratings)[0].ends_with(")")) << (*ratings)[0];
  EXPECT_EQ(problem(check_upright_fob(*f, "fob", Settings())), "no objection");
  // No QR text, or the face switched off: no rating, no objection.
  for (bool front : {true, false}) {
    // On the first pass the face is on but its QR text is empty; on the second the text is there
    // but the face is off.
    KindFixture g = fob(front ? "" : "hello", "", front);
    auto none = upright_fob_qr_readouts(*g, "fob", Settings());
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_TRUE(none->empty()) << front;
  }
  // A line running up the face that does not fit is the problem; the foot
  // text that does not fit is simply left off by the builder.
  KindFixture tall = fob("", std::string(60, 'W'));
  // Sixty wide letters at a TEXT_H of 4 mm cannot run along a 55 mm fob.
  CheckOutcome refused = check_upright_fob(*tall, "fob", Settings());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("TEXT_H"), std::string::npos) << refused.error().message;
  EXPECT_EQ(problem(check_upright_fob(*f, "missing", Settings())), "missing is not an upright fob");
}

}  // namespace
}  // namespace kolvo::product
