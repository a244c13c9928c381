/*
 * Checks the mates of a cantilever shelf: a deck, two sides, a face and, when back_u is above
 * zero, a back. The fixtures vary the back's height, the opening and the part name prefix through
 * one TOML template, and the expected mates are worked out from the board, fit and tool sizes
 * rather than read from the layout. Order counts as much as geometry, because the box test cuts
 * the answer up by position. The other tests tie the hook's drop to the built foot and tell a
 * decline from a failure.
 */
#include "product/builders/mates/rack_cantilever_mates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/builders/mates/defined_layout_mates.h"
#include "product/builders/mates/mate_producers.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/kinds/rack_cantilever.h"

namespace kolvo::product {
namespace rack_cantilever_mates_test {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;
using testing::expected_mate;
using testing::KindFixture;
using testing::MateLine;
using testing::num;
using testing::text;

// extra_keys lands inside the deck's inline table, so it has to start with a comma; rest follows
// the closed table and can open tables of its own. BU and OPENING are parameter names that the
// fixture fills in.
std::string shelf_toml(const std::string& extra_keys, const std::string& rest = "") {
  return "[parts.plate]\nrack_panel = { u = 2 }\n[parts.deck]\nrack_cantilever = { face = \"plate\", deck_w = 0, "
         "deck_d = 250, back_u = \"BU\", opening = \"OPENING\"" +
         extra_keys + " }\n" + rest;
}

KindFixture shelf(double back_u, const std::string& opening, const std::string& extra = "",
                  const std::string& rest = "") {
  return KindFixture(shelf_toml(extra, rest), {{"BU", num(back_u)}, {"OPENING", text(opening)}, {"TOOL", num(3)}},
                     testing::router_cut(6));
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so can't be used in a
// function that returns one.
CantileverLayout layout_of(KindFixture& fixture) {
  auto section = rack_cantilever_section(*fixture.definition, "deck");
  EXPECT_TRUE(section);
  auto layout = rack_cantilever_layout(*fixture, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

// Deck into face; each side's deck seat, its hooks on the face and, with a
// back, on the back; the deck into the back.
TEST(RackCantileverMates, DeckSidesAndBackInTheirOrder) {
  const struct {
    double back_u;
    std::string opening, prefix;
    std::size_t count;
  } cases[] = {{0, "no", "", 5}, {1, "no", "", 8}, {1, "notch", "shelf_", 8}, {0, "yes", "shelf_", 5}};
  // Five mates are the deck into the face plus a deck seat and a face hook for each side. A back
  // adds one hook for each side and the deck's own mate, which makes eight.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opening + " back " + std::to_string(c.back_u) + " " + c.prefix);
    KindFixture fixture = shelf(c.back_u, c.opening, c.prefix.empty() ? "" : ", prefix = \"" + c.prefix + "\"");
    const CantileverLayout l = layout_of(fixture);
    MateAnswer answer = rack_cantilever_mates(*fixture);
    ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
    EXPECT_EQ(producer_mates(*fixture), answer);
    const Mates& mates = answer.list();
    ASSERT_EQ(mates.size(), c.count);
    const std::string deck = c.prefix + "deck", face = c.prefix + "face", side = c.prefix + "side",
                      back = c.prefix + "back";
    const double t = 6, fit = 0.1, play = 0.1, margin = 3, board = 6.1;
    const double face_h = 2 * 44.45 - 0.79;
    // 450 - 2 - 12 - 6.2 = 429.8, which puts deck_x at (482.6 - 429.8) / 2 = 26.4.
    const double deck_w = 450 - 2 - 2 * t - 2 * (play + margin);
    const double deck_x = (482.6 - deck_w) / 2;
    // The first term is 3 + 0.1 + 4 + 3.05 = 10.15. A notch asks for at least 9, so the deck's
    // height is 10.15 in each case here.
    const double deck_y = std::max(margin + play + 4 + board / 2, c.opening == "notch" ? 1.5 * t : 0.0);
    EXPECT_NEAR(l.deck_w, deck_w, 1e-9);
    Mates want;
    if (c.opening == "notch") {
      // The fingered stretch runs from 29.45 to 453.15 on the face, symmetric about 241.3. Taking
      // deck_x off gives 3.05 to 426.75 along the deck's own edge.
      const double min_x = (t + play) / 2 + margin + deck_x - t / 2;
      const double max_x = t / 2 + deck_x + deck_w - ((t + play) / 2 + margin);
      TabSlotMate fingered = expected_mate(MateKind::Finger, deck, {min_x - deck_x, 0, max_x - deck_x, 0}, face,
                                           {min_x, deck_y - t / 2, max_x, deck_y - t / 2}, fit, t - 1);
      fingered.marker = 1;  // the deck stands above the notch's floor, against the face's material below it
      want.push_back(fingered);
    } else {
      want.push_back(expected_mate(MateKind::TabSlot, deck, {0, 0, deck_w, 0}, face,
                                   {deck_x, deck_y, deck_x + deck_w, deck_y}, fit, board + play + 4));
    }
    const double back_h = c.back_u * 44.45 - 0.79;
    // 429.8 + 12 + 6.2 = 448, so the back is narrower than the 482.6 face and needs its own x
    // values.
    const double back_w = deck_w + 2 * t + 2 * (play + margin);
    const double d = play / 2 + 4;  // the hook's drop along its line
    for (std::int32_t k = 0; k < 2; ++k) {
      const double a = k == 0 ? 0 : deck_w;
      // The deck is the tab here and the side the slot, so the side's copy k is the last argument;
      // in the hook mates below, the side is the tab and k moves one place forward.
      want.push_back(expected_mate(MateKind::TabSlot, deck, {a, 0, a, 250}, side, {0, deck_y, 250, deck_y}, fit,
                                   board, kAnyCopy, k));
      const double x = k == 0 ? deck_x - t / 2 : deck_x + deck_w + t / 2;
      // The face's line runs from the top edge down to 0, which is why its drop is negative. The
      // back's line runs upward and its drop is positive.
      TabSlotMate hung = expected_mate(MateKind::TwistLock, side, {0, face_h, 0, 0}, face, {x, face_h, x, 0}, play,
                                       play + t, k);
      hung.further = {0, 0, 0, -d, 0, 0};
      want.push_back(hung);
      if (c.back_u > 0) {
        // The back is seen from the other side, so left and right change places: side 0 sits at
        // 441.9 and side 1 at 6.1, which add up to the back's 448.
        const double bx = k == 0 ? deck_w + 1.5 * t + play + margin : t / 2 + play + margin;
        TabSlotMate rear = expected_mate(MateKind::TwistLock, side, {250, 0, 250, back_h}, back, {bx, 0, bx, back_h},
                                         play, play + t, k);
        rear.further = {0, 0, 0, d, 0, 0};
        want.push_back(rear);
      }
    }
    if (c.back_u > 0) {
      // The line runs right to left for the same reason, from 438.9 to 9.1, a deck's width of
      // 429.8.
      const double x = back_w - t - margin - play;
      TabSlotMate into_back = expected_mate(MateKind::TabSlot, deck, {0, 250, deck_w, 250}, back,
                                            {x, deck_y, back_w - deck_w - t - margin - play, deck_y}, fit,
                                            board + play + 4);
      into_back.marker = 2;  // the back's material above the deck's line, named rather than weighed
      want.push_back(into_back);
    }
    testing::expect_mates_near(mates, want, 1e-9);
    testing::expect_sound(mates);
  }
}

// The hook drop is the built foot's slide: down the face, up the back.
TEST(RackCantileverMates, HookDropFollowsTheSlotLine) {
  KindFixture fixture = shelf(1, "no");
  const CantileverLayout l = layout_of(fixture);
  // The two lines differ only in direction, so the sign of the drop must come from the direction:
  // 0.05 + 4 = 4.05, down or up.
  auto down = cantilever_hook_drop(l, {{{10, 80}, {10, 0}}});
  auto up = cantilever_hook_drop(l, {{{10, 0}, {10, 80}}});
  ASSERT_TRUE(down && up);
  EXPECT_EQ(*down, (std::array<double, 6>{0, 0, 0, -4.05, 0, 0}));
  EXPECT_EQ(*up, (std::array<double, 6>{0, 0, 0, 4.05, 0, 0}));
  auto foot = cantilever_hook_foot(l, {{{10, 80}, {10, 0}}}, 0);
  ASSERT_TRUE(foot);
  EXPECT_EQ(foot->slide.y, -4.05);
}

// A shelf with a box on its deck: the box's mates follow, then its side on
// the deck; without a box side named it fails though the box's mates hold.
TEST(RackCantileverMates, ABoxOnTheDeckNamesItsSide) {
  const std::string walls = R"(
[walls]
plan = { rect = { length = 100, width = 150 } }
height = 40
corner = { finger = { count = 3 } }
sides = [{ part = "box_front_back", at = [0, 2] }, { part = "box_side", at = [1, 3] }]
[parts.box_front_back]
[parts.box_side]
)";
  KindFixture named = shelf(0, "notch", ", box_side = \"box_side\"", walls);
  const CantileverLayout l = layout_of(named);
  auto general = defined_layout_mates(*named);
  ASSERT_TRUE(general) << general.error().message;
  MateAnswer answer = rack_cantilever_mates(*named);
  ASSERT_TRUE(answer.has_mates()) << (answer.is_failed() ? answer.error().message : "declined");
  // With no back the shelf gives five mates, the box's general mates fill the middle unchanged,
  // and the side's butt joint comes last.
  ASSERT_EQ(answer.list().size(), 5 + general->size() + 1);
  EXPECT_EQ(Mates(answer.list().begin() + 5, answer.list().end() - 1), *general);
  const double box_w = rack_cantilever_value(l, "box_w")->as_num();
  const double box_left = rack_cantilever_value(l, "box_left")->as_num();
  // box_d is 254.5, so the side's edge from 12 to 242.5 and the deck's line from 6 to 236.5 are
  // both 230.5 long.
  const double box_d = 250 + 6 - 1.5;
  const double x = box_left + box_w - 6;
  testing::expect_mate_near(answer.list().back(), expected_mate(MateKind::Butt, "box_side", {12, 0, box_d - 12, 0},
                                                                "deck", {x, 6, x, box_d - 18}, 0, 6, 0));

  // The same walls without the box_side key: the whole answer fails, and the shelf's mates are not
  // handed back on their own.
  KindFixture unnamed = shelf(0, "notch", "", walls);
  answer = rack_cantilever_mates(*unnamed);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "a shelf with a box names the box's side");
}

TEST(RackCantileverMates, DeclinesWithoutAShelfAndFailsWithTheLayout) {
  // No part has a rack_cantilever section, so the product is declined; in the next fixture the
  // section exists but lacks deck_d, which is an error.
  KindFixture plain("[parts.box]\n", {});
  EXPECT_TRUE(rack_cantilever_mates(*plain).is_declined());
  KindFixture no_depth("[parts.plate]\nrack_panel = { u = 2 }\n[parts.deck]\nrack_cantilever = { face = \"plate\", "
                       "deck_w = 0, back_u = 0 }\n",
                       {{"TOOL", num(3)}});
  MateAnswer answer = rack_cantilever_mates(*no_depth);
  ASSERT_TRUE(answer.is_failed());
  EXPECT_EQ(answer.error().message, "rack_cantilever has no deck_d");
}

}  // namespace
}  // namespace kolvo::product
