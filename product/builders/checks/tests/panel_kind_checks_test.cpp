// The cabinet, prism and rack panel checks: the worked cases of openings,
// runners and fans, one step either side of each threshold.

#include "product/builders/checks/panel_kind_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "mark_base/settings.h"
#include "product/builders/checks/tests/outcome_text.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace panel_kind_checks_test {

using mark_base::Settings;
using testing::KindFixture;
using testing::problem;
using testing::num;
using testing::text;

// The defaults pass the check, so a case states just what it changes. Designated initialisers have
// to follow the order of declaration, so moving a field here can break the calls below. The
// openings add up to 400 mm, which the back tab case relies on for its 454 mm height.
struct Cabinet {
  double w = 600, d = 560, back_inset = 10, tab_w = 30, slide_length = 0, setback = 2;
  std::string openings = "[220, 180]", fills = "['shelves', 'drawers']", open = "[]", slide = "roller";
  std::string role = "side_right";
};

// Numbers reach the section as variables, while the lists, the slide and the role are written into
// the text. The slide gets inner quotes to make it a string in the expression; the role is a plain
// TOML string. The settings stay empty, so the 6 mm TOOL comes from the fixture's scope.
std::string cabinet(const Cabinet& c) {
  const std::string toml = "[parts.side]\ncabinet = { role = \"" + c.role + "\", w = \"W\", d = \"D\", openings = \"" +
                           c.openings + "\", fills = \"" + c.fills + "\", open_panels = \"" + c.open +
                           "\", back_inset = \"BI\", tab_w = \"TABW\", tab_pitch = 100, finger_pitch = 100, slide = \"'" +
                           c.slide + "'\", slide_length = \"SL\", slide_setback = \"SB\" }\n";
  KindFixture f(toml,
                {{"TOOL", num(6)}, {"W", num(c.w)}, {"D", num(c.d)}, {"BI", num(c.back_inset)}, {"TABW", num(c.tab_w)},
                 {"SL", num(c.slide_length)}, {"SB", num(c.setback)}},
                definition::CutParams{18, 0, 0.2, 1, 0.2, 3.05, false});
  return problem(check_cabinet(*f, "side", Settings()));
}

TEST(CabinetCheck, OpeningsPanelsAndBackInset) {
  EXPECT_EQ(cabinet({}), "no objection");
  // At this depth the right side would fail: 74.6 − 10 − 18 leaves 46.6 mm where shelves need 74.
  // The left side passes because it is not the one checked.
  EXPECT_EQ(cabinet({.d = 74.6, .back_inset = 10, .role = "side_left"}), "no objection");
  EXPECT_EQ(cabinet({.openings = "[]"}), "a cabinet needs at least one opening");
  // Two open panels are allowed while the back still ties the sides together.
  EXPECT_EQ(cabinet({.open = "['top', 'bottom']"}), "no objection");
  // The panels are listed in another order than the message names them, so the list's order does
  // not matter.
  EXPECT_EQ(cabinet({.open = "['bottom', 'back', 'top']"}),
            "omitting the back, top and bottom leaves nothing tying the two sides together");
  // 36 − 2 × 18 = 0: an opening of no width is refused as well as a negative one.
  EXPECT_EQ(cabinet({.w = 36}), "cabinet is too narrow for its 18 mm stock: the opening is 0 mm wide");
  EXPECT_EQ(cabinet({.w = 35.5}), "cabinet is too narrow for its 18 mm stock: the opening is -0.5 mm wide");
  // lo = web + a/2 = 6.1; hi = d − T − web − a/2 = 535.9.
  EXPECT_EQ(cabinet({.back_inset = 6}),
            "BACK_INSET (6.00 mm) does not keep the back's mortise band clear of the wall panels by the 6.00 mm cut web "
            "(the stock's thickness or the cutter's width, whichever is less); use between 6.10 and 535.90 mm");
  // The lower limit itself is allowed. The refusal above came from 6.00, short of it by half the
  // 0.2 mm allowance.
  EXPECT_EQ(cabinet({.back_inset = 6.1}), "no objection");
  // Without a back the inset is not checked.
  EXPECT_EQ(cabinet({.back_inset = 6, .open = "['back']"}), "no objection");
}

TEST(CabinetCheck, ShelfPinsRunnersAndBackTab) {
  // cd = 100 − 10 − 18 = 72 < 74 for the second opening's shelves.
  EXPECT_EQ(cabinet({.d = 100, .fills = "['drawers', 'shelves']", .slide = "none"}),
            "opening 2's shelf-pin ladder needs 74 mm of clear depth; the carcass leaves 72 mm in front of the back");
  // 102 − 10 − 18 = 74, exactly the depth the ladder needs, so equality passes.
  EXPECT_EQ(cabinet({.d = 102, .fills = "['drawers', 'shelves']", .slide = "none"}), "no objection");
  // Kinds beyond the list take its last one; an empty list is drawers.
  EXPECT_EQ(cabinet({.d = 100, .fills = "['shelves']", .slide = "none"}),
            "opening 1's shelf-pin ladder needs 74 mm of clear depth; the carcass leaves 72 mm in front of the back");
  EXPECT_EQ(cabinet({.d = 100, .fills = "[]", .slide = "none"}), "no objection");

  // A given length must be one of those listed; 275 falls between two of them. With the default of
  // 0 the check picks a length itself, as the 250 mm runner in the 290 mm deep case shows.
  EXPECT_EQ(cabinet({.slide_length = 275}),
            "SLIDE_LENGTH 275.0 mm is not a roller runner length; they are made 250, 300, 350, 400, 450, 500, 550, "
            "600 mm long");
  EXPECT_EQ(cabinet({.slide_length = 300}), "no objection");
  // Shelves only: no runner is checked.
  EXPECT_EQ(cabinet({.slide_length = 275, .fills = "['shelves']"}), "no objection");
  // 290 deep: cd = 262, 252 behind a 10 mm set-back, short of 253.
  EXPECT_EQ(cabinet({.d = 290, .setback = 10, .fills = "['drawers']"}),
            "a 250 mm roller runner needs 253 mm of clear depth; the carcass leaves 252.0 mm behind the runners' set-back");
  // 291 − 10 − 18 − 10 = 253, just the clear depth that the 250 mm runner asks for.
  EXPECT_EQ(cabinet({.d = 291, .setback = 10, .fills = "['drawers']"}), "no objection");
  // The same carcass that is 1 mm too shallow for a roller runner passes with the side slide, so
  // the 253 mm belongs to the roller kind.
  EXPECT_EQ(cabinet({.d = 290, .setback = 10, .fills = "['drawers']", .slide = "side"}), "no objection");

  // q = web + T + (a + TABW)/2; the carcass is 2T + 400 + T = 454 high.
  EXPECT_EQ(cabinet({.w = 400, .tab_w = 352}),
            "the 352 mm back tab (TABW) cannot sit clear of the corners on a 400 x 454 mm carcass; use a narrower tab or a "
            "bigger carcass");
  // A 352 mm tab gives q = 6 + 18 + 352.2 / 2 = 200.1, more than half the 400 mm width. At 351 mm
  // q is 199.6 and fits.
  EXPECT_EQ(cabinet({.w = 400, .tab_w = 351}), "no objection");
}

// The wall's check text, as its author wrote it, goes after the first line.
constexpr std::string_view kPrism = R"(
[parts.plain]
frustum = { role = "wall", index = 1, face = "FACE", length = 100 }
[parts.lettered]
frustum = { role = "wall", index = 1, face = 60, length = 100 }
marks = [ { sign_text = { text = "TEXT", text2 = "''", back_text = "''", back_text2 = "''", font = "'Hershey-Sans'", height = "TEXT_H", image_left = "''", image_right = "''" }, when = "SIGN" } ]
[parts.end]
frustum = { role = "plate", face = 60, length = 100 }
marks = [ { sign_text = { text = "TEXT", text2 = "''", back_text = "''", back_text2 = "''", font = "'Hershey-Sans'", height = "TEXT_H", image_left = "''", image_right = "''" } } ]
)";

// A height of 0 asks for the text to be fitted to the face, so the default sign cannot be too
// tall.
struct Sign {
  double text_h = 0;
  std::string text = "Hi";
};

// Puts a wall with the given check text in front of the fixed parts, whose literal begins with a
// line break and so starts a new table. The check text sits in a single-quoted TOML string and
// must not contain an apostrophe. The other parts have no check text.
std::string prism(double face, std::string check, std::string_view part = "wall", bool sign = false,
                  const Sign& lettering = {}) {
  const std::string toml = "[parts.wall]\nfrustum = { role = \"wall\", index = 0, face = \"FACE\", length = 100, check = '" +
                           check + "' }" + std::string(kPrism);
  KindFixture f(toml,
                {{"TOOL", num(3)}, {"FACE", num(face)}, {"SIGN", definition::ExprValue::boolean(sign)},
                 {"TEXT_H", num(lettering.text_h)}, {"TEXT", text(lettering.text)}},
                definition::CutParams{3, 0, 0.2, 1, 0.2, 1.55, false});
  return problem(check_frustum(*f, part, Settings()));
}

// With 3 mm stock the edge is the face less 2√3 × 3 = 10.39 mm, so the face of 20.43 mm leaves the
// 10.04 that is printed as 10.0.
TEST(FrustumCheck, TheAuthorsSentenceWithItsReason) {
  // The ends' edge is face − 2√3 t; at 10.04 mm no tab fits.
  const double face = 10.04 + 2 * 1.7320508075688772 * 3;
  EXPECT_EQ(prism(face, "{why}"), "the ends' 10.0 mm edges leave no room for a tab");
  // Just the {why} mark is replaced; the words around it stay as written.
  EXPECT_EQ(prism(face, "this lantern cannot be cut: {why}; widen it"),
            "this lantern cannot be cut: the ends' 10.0 mm edges leave no room for a tab; widen it");
  // 60 − 10.39 leaves an edge of 49.6 mm, which has room for a tab.
  EXPECT_EQ(prism(60, "{why}"), "no objection");
  // Without a check text the author asked for nothing.
  EXPECT_EQ(prism(face, "{why}", "plain"), "no objection");
  EXPECT_EQ(prism(60, "{why}", "missing"), "missing is not part of a prism");
}

// The lettered part has a fixed face of 60, so the first argument has no influence on it. Nor has
// it a check text: the text height is judged without one.
TEST(FrustumCheck, TextHeightAgainstTheFace) {
  // A sign that is off, and a fitted text, ask nothing of the face.
  EXPECT_EQ(prism(60, "{why}", "lettered", false, {.text_h = 500}), "no objection");
  EXPECT_EQ(prism(60, "{why}", "lettered", true, {.text_h = 0}), "no objection");
  // "Hi" fills the face across it (its 0.9 share of the field) at 43.4 mm.
  EXPECT_EQ(prism(60, "{why}", "lettered", true, {.text_h = 43.3}), "no objection");
  // Together with the case above this brackets the limit: 43.3 passes, 43.5 does not, and the
  // message names 43.4.
  EXPECT_EQ(prism(60, "{why}", "lettered", true, {.text_h = 43.5}),
            "TEXT_H 43.5 mm does not fit this face; 43.4 mm is the most that does");
  // A longer text is held by the face's length instead.
  EXPECT_EQ(prism(60, "{why}", "lettered", true, {.text_h = 43.3, .text = "Hello there"}),
            "TEXT_H 43.3 mm does not fit this face; 9.6 mm is the most that does");
  // No text: nothing to fit, whatever the height.
  EXPECT_EQ(prism(60, "{why}", "lettered", true, {.text_h = 500, .text = ""}), "no objection");
  // A plate has no field for a sign.
  EXPECT_EQ(prism(60, "{why}", "end", true, {.text_h = 5}), "only a face has a field");
}

// The vents and the fans each have their own condition, so a case can test one while the other's
// values are out of play.
constexpr std::string_view kRack = R"(
[parts.face]
rack_panel = { u = "U" }
marks = [
  { rack_vents = { pattern = "'squares'", web = 2, size = 6, edge = "'whole'", border = "BORDER" }, when = "VENTS" },
  { rack_fans = { size = "FAN", count = "COUNT" }, when = "FANS" },
]
)";

// The defaults are a 2U panel with 80 mm fans and no vents, a combination that passes.
struct Rack {
  double u = 2, border = 6, fan = 80, count = 0;
  bool vents = false, fans = true;
  double t = 6, tool = 3.175;
};

// Stock and cutter are given twice, to the definition's side and to the settings, and both must
// carry the same numbers: the shared vent border check reads the settings. The last cut value
// follows the cutter, 3.175 / 2 + 0.05 = 1.6375 by default.
std::string rack(const Rack& r) {
  KindFixture f(kRack,
                {{"U", num(r.u)}, {"TOOL", num(r.tool)}, {"MAKER_MARK", text("no")}, {"BORDER", num(r.border)},
                 {"FAN", num(r.fan)}, {"COUNT", num(r.count)}, {"VENTS", definition::ExprValue::boolean(r.vents)},
                 {"FANS", definition::ExprValue::boolean(r.fans)}},
                definition::CutParams{r.t, 0, 0.2, 1, 0.2, r.tool / 2 + 0.05, false});
  return problem(check_rack_panel(*f, "face", Settings().set("T", r.t).set("TOOL", r.tool)));
}

TEST(RackPanelCheck, FansAgainstUnitsAndWidth) {
  EXPECT_EQ(rack({}), "no objection");
  EXPECT_EQ(rack({.fan = 120}), "a 120 mm fan needs a 3U panel at this stock; this panel is 2U");
  EXPECT_EQ(rack({.u = 3, .fan = 120}), "no objection");
  EXPECT_EQ(rack({.u = 1, .fan = 80}), "a 80 mm fan needs a 2U panel at this stock; this panel is 1U");
  EXPECT_EQ(rack({.fan = 140}), "a 140 mm fan needs a 4U panel at this stock; this panel is 2U");
  // Stock and cutter of 120 mm make a 120 mm web. No panel height is then enough for the fan, so
  // the message names none.
  EXPECT_EQ(rack({.fan = 140, .t = 120, .tool = 120}),
            "a 140 mm fan does not fit any panel at this stock; this panel is 2U");
  // Count 0 asks for as many as fit, never too many.
  EXPECT_EQ(rack({.count = 0}), "no objection");
  // Five is the exact number that fits, so a count equal to the maximum passes.
  EXPECT_EQ(rack({.count = 5}), "no objection");
  EXPECT_EQ(rack({.count = 6}), "only 5 × 80 mm fans fit this panel, not 6 — use FAN_COUNT=0 to fit as many as will");
  // The same count of six is ignored when the fans are switched off.
  EXPECT_EQ(rack({.count = 6, .fans = false}), "no objection");
}

TEST(RackPanelCheck, VentsBorderAndRoom) {
  EXPECT_EQ(rack({.border = 6, .vents = true, .fans = false}), "no objection");
  // 3 mm is below the web of 3.175, the smaller of 6 mm stock and the cutter, so the border is
  // refused before the room for vents matters.
  EXPECT_EQ(rack({.border = 3, .vents = true, .fans = false}),
            "VENT_BORDER (3.00 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm");
  // A 1U panel is 43.66 mm high. Two borders of 19 mm leave 5.66 mm, too little for a whole 6 mm
  // vent.
  EXPECT_EQ(rack({.u = 1, .border = 19, .vents = true, .fans = false}),
            "no vent fits a 1U panel with VENT_BORDER 19.0 mm and VENT_SIZE 6.0 mm beside the maker's mark — lower "
            "VENT_BORDER or VENT_SIZE, narrow BRAND_W, or add a unit");
}

// A 77 mm fan fails even at 8U, where there is height to spare: it is not a size the function
// knows. That answer is a plain false, not an error.
TEST(RackFanFitsUnits, WorkedSizes) {
  struct Case {
    double size, web;
    std::uint32_t units;
    bool fits;
  } cases[] = {
      // 2U: P/2 = 44.055 < 3.175 + 58; 3U: 66.28 ≥ 61.175 and ≥ 57.825.
      {120, 3.175, 2, false}, {120, 3.175, 3, true},
      {40, 3.175, 1, true},   {80, 3.175, 1, false},
      {80, 3.175, 2, true},   {77, 3.175, 8, false},
  };
  // The star reads the answer itself. Testing the result object would tell only that the call
  // succeeded, which it also does when the fan does not fit.
  for (const Case& c : cases) EXPECT_EQ(*rack_fan_fits_units(c.size, c.web, c.units), c.fits) << c.size << " @ " << c.units;
  // Zero units is the one input here that gives an error instead of true or false.
  EXPECT_EQ(rack_fan_fits_units(80, 3, 0).error().message, "a rack panel is at least 1U, got 0");
}


// The corner radius, the mounting and the screw hole are variables; the rest of the board is
// fixed, so the slots' positions stay the same while a corner grows.
constexpr std::string_view kPegboard = R"(
[parts.panel]
skadis_panel = { width = 200, height = 240, left = 20, right = 20, bottom = 20, top = 20, aligned = false, joins = "'all'", gap = 0, corner_r = "CR", mount = "MOUNT", screw_d = "SD", pitch = 200, line_spacing = 387, hole_spacing = 100, spacer = "'seam'", rows = 5 }
)";

// Switches the maker's mark off in both the scope and the settings, so that just the corners and
// the holes can cause an objection.
std::string pegboard(double corner_r, std::string mount = "none", double screw_d = 4.5) {
  KindFixture f(kPegboard, {{"CR", num(corner_r)}, {"MOUNT", text(std::move(mount))}, {"SD", num(screw_d)},
                            {"TOOL", num(3.175)}, {"MAKER_MARK", text("no")}});
  return problem(check_skadis_panel(*f, "panel", Settings().set("MAKER_MARK", std::string("no"))));
}

TEST(SkadisPanelCheck, CornersAndScrewHoles) {
  EXPECT_EQ(pegboard(0), "no objection");
  EXPECT_EQ(pegboard(2), "no objection");
  // A corner of 60 mm still clears the slots. The limit for this board lies between this and the
  // 100 mm refused next.
  EXPECT_EQ(pegboard(60), "no objection");
  // A corner that reaches the slots has no gap to quote (never a negative one).
  EXPECT_EQ(pegboard(100),
            "CORNER_R (100.0 mm) brings the rounded corner into a slot, inside the 3.2 mm web the board needs — make "
            "it smaller");
  EXPECT_EQ(pegboard(0, "strapping", 3),
            "MOUNT_HOLE_D (3.0 mm) is narrower than the 3.175 mm TOOL; use a larger hole or a smaller cutter");
  // A hole as wide as the cutter is allowed; the comparison refuses narrower ones.
  EXPECT_EQ(pegboard(0, "strapping", 3.175), "no objection");
  // The hole is as narrow as in the refused case, but without a mounting there are no holes to cut
  // and the size is ignored.
  EXPECT_EQ(pegboard(0, "none", 3), "no objection");
}

}  // namespace
}  // namespace kolvo::product
