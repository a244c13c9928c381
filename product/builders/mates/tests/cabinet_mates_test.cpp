#include "product/builders/mates/cabinet_mates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/mates/defined_layout_mates.h"
#include "product/builders/mates/mate_producers.h"
#include "product/builders/mates/tests/mates_fixture.h"

namespace kolvo::product {
namespace cabinet_mates_test {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;
using testing::expected_mate;
using testing::KindFixture;
using testing::num;

constexpr definition::CutParams kCut{18, 0, 0.2, 1, 0.2, 3.05, false};

// A carcass 400 wide, 300 deep, of openings 200 and 300, its back 22 in from
// the rear; `roles` gives the parts the catalog's role names.
KindFixture carcass(const std::string& open, bool roles = false, const std::string& extra = "") {
  const std::string keys = "w = 400, d = 300, openings = \"[200, 300]\", fills = \"['shelves', 'shelves']\", "
                           "open_panels = \"" + open + "\", back_inset = 22, tab_w = 30, tab_pitch = 100, "
                           "finger_pitch = 100, slide = \"'roller'\", slide_length = 0, slide_setback = 2 }\n";
  std::string toml;
  if (roles) {
    for (const char* role : {"side_left", "side_right", "top_bottom", "back"}) {
      toml += std::string("[parts.") + role + "_panel]\ncabinet = { role = \"" + role + "\", " + keys;
    }
  } else {
    toml = "[parts.carcass]\ncabinet = { " + keys;
  }
  return KindFixture(toml + extra, {{"TOOL", num(6)}}, kCut);
}

// The eight mates of W 400, D 300, T 18: external height 554, inside height
// 518, inside width 364, the back's plane at y 269.
std::vector<TabSlotMate> all_eight(const std::string& back, const std::string& board, const std::string& right,
                                   std::int32_t right_copy, const std::string& left, std::int32_t left_copy) {
  const double d = 0.2 + 18;
  return {
      expected_mate(MateKind::TabSlot, back, {0, 0, 364, 0}, board, {18, 269, 382, 269}, 0.2, d, kAnyCopy, 0),
      expected_mate(MateKind::TabSlot, back, {364, 518, 0, 518}, board, {382, 269, 18, 269}, 0.2, d, kAnyCopy, 1),
      expected_mate(MateKind::TabSlot, back, {364, 0, 364, 518}, right, {536, 269, 18, 269}, 0.2, d, kAnyCopy,
                    right_copy),
      expected_mate(MateKind::TabSlot, back, {0, 518, 0, 0}, left, {536, 269, 18, 269}, 0.2, d, kAnyCopy, left_copy),
      expected_mate(MateKind::Finger, left, {18, 0, 18, 300}, board, {18, 0, 18, 300}, 0.2, 17, left_copy, 0),
      expected_mate(MateKind::Finger, right, {536, 0, 536, 300}, board, {382, 0, 382, 300}, 0.2, 17, right_copy, 0),
      expected_mate(MateKind::Finger, left, {536, 0, 536, 300}, board, {18, 0, 18, 300}, 0.2, 17, left_copy, 1),
      expected_mate(MateKind::Finger, right, {18, 0, 18, 300}, board, {382, 0, 382, 300}, 0.2, 17, right_copy, 1),
  };
}

TEST(CabinetMates, BackThenCornersOfThePanelsKept) {
  const std::vector<TabSlotMate> eight = all_eight("back", "top_bottom", "side", 0, "side", 1);
  auto top_as_copy_0 = [&](std::size_t i) {
    TabSlotMate m = eight[i];
    m.slotCopy = 0;
    return m;
  };
  const struct {
    std::string open;
    std::vector<TabSlotMate> want;
  } cases[] = {
      {"[]", eight},
      {"['back']", {eight[4], eight[5], eight[6], eight[7]}},
      {"['bottom']", {top_as_copy_0(1), eight[2], eight[3], top_as_copy_0(6), top_as_copy_0(7)}},
      {"['top', 'bottom']", {eight[2], eight[3]}},
      {"['top']", {eight[0], eight[2], eight[3], eight[4], eight[5]}},
      {"['Top']", eight},  // a name of another case leaves the top on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    KindFixture fixture = carcass(c.open);
    MateAnswer answer = cabinet_mates(*fixture);
    ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
    testing::expect_mates_near(answer.list(), c.want);
    testing::expect_sound(answer.list());
  }
}

// The catalog's carcass carries its cabinet sections on parts named by role,
// but the builder cuts the pieces as "back", "top_bottom" and "side": the
// mates name those pieces, never the parts (the right side is side copy 0,
// the left copy 1).
TEST(CabinetMates, PanelsAreNamedAsTheyAreCutWhateverTheParts) {
  KindFixture fixture = carcass("[]", true);
  MateAnswer answer = producer_mates(*fixture);
  ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
  auto general = defined_layout_mates(*fixture);
  ASSERT_TRUE(general) << general.error().message;
  Mates want = all_eight("back", "top_bottom", "side", 0, "side", 1);
  append_mates(want, std::move(general).value());  // the general producer's follow the carcass's
  testing::expect_mates_near(answer.list(), want);
}

TEST(CabinetMates, DeclinesWithoutACabinetAndFailsWithTheLayout) {
  KindFixture plain("[parts.box]\n", {});
  EXPECT_TRUE(cabinet_mates(*plain).is_declined());
  KindFixture no_depth("[parts.c]\ncabinet = { w = 400 }\n", {{"TOOL", num(6)}}, kCut);
  MateAnswer answer = cabinet_mates(*no_depth);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_FALSE(answer.error().message.empty());
  // A part whose cut condition is not a flag fails the general producer: its
  // failure is the answer, none of the cabinet's own mates kept.
  KindFixture broken = carcass("[]", false, "[parts.loose]\ncut = 3\n");
  answer = cabinet_mates(*broken);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "expected true or false, got 3");
}

}  // namespace
}  // namespace kolvo::product
