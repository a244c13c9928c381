// The tray, divider, divider tray and stackable bin checks: each worked threshold, one
// step either side, and only the bottom part checked.

#include "product/builders/checks/box_kind_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "mark_base/settings.h"
#include "product/builders/kinds/stackable_bin_layout.h"
#include "product/builders/checks/tests/outcome_text.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace box_kind_checks_test {

using mark_base::Settings;
using testing::KindFixture;
using testing::problem;
using testing::num;
using testing::text;

const Settings kNoMark = Settings().set("MAKER_MARK", std::string("no"));

definition::ExprValue counts(std::initializer_list<double> values) {
  definition::ExprValue::List list;
  for (double v : values) list.push_back(definition::ExprValue::num(v));
  return definition::ExprValue::list(std::move(list));
}

constexpr std::string_view kDivider = R"(
[parts.long]
divider = { role = "long", length = "L", width = 205, height = "H", x = "X", y = "Y" }
)";

struct Divider {
  double l = 340, h = 90, x = 3, y = 2, fit = 0.2;
};

std::string divider(const Divider& d, std::string_view part = "long") {
  KindFixture f(kDivider, {{"L", num(d.l)}, {"H", num(d.h)}, {"X", num(d.x)}, {"Y", num(d.y)}, {"TOOL", num(3.175)}},
                definition::CutParams{5, 0, 0.2, 1.0, d.fit, 1.6375, false});
  return problem(check_divider(*f, part, Settings()));
}

// The boards' height is H less a 6.45 mm rim and T; each notch goes half of
// it deep and must leave T of board. Crossings stand L − 2T over X apart and
// keep T + (T + fit)/2 from the ends.
TEST(DividerCheck, GridAgainstTheInsideSize) {
  EXPECT_EQ(divider({}), "no objection");
  EXPECT_EQ(divider({.h = 21.5}), "no objection");
  EXPECT_EQ(divider({.h = 21.4}),
            "grid X=3, Y=2 does not fit the 330 × 195 × 10 mm internal size at T=5.0 mm: a board is too low for the "
            "notches cut into it; use fewer compartments along or across, a larger size or thinner stock");
  EXPECT_EQ(divider({.x = 43}), "no objection");
  EXPECT_EQ(divider({.x = 44}),
            "grid X=44, Y=2 does not fit the 330 × 195 × 79 mm internal size at T=5.0 mm: a board's notch or tab "
            "comes too close to its end or to the next one; use fewer compartments along or across, a larger size or "
            "thinner stock");
  // The cross boards are notched for the long ones, and built only with more
  // than one spot along the length.
  EXPECT_EQ(divider({.x = 2, .y = 25}), "no objection");
  EXPECT_EQ(divider({.x = 1, .y = 26}), "no objection");
  EXPECT_TRUE(divider({.x = 2, .y = 26})
                  .starts_with("grid X=2, Y=26 does not fit the 330 × 195 × 79 mm internal size at T=5.0 mm: a "
                               "board's notch or tab comes too close to its end"));
  // One spot each way builds no board at all.
  EXPECT_EQ(divider({.h = 12, .x = 1, .y = 1}), "no objection");
  EXPECT_EQ(divider({.l = 10}),
            "grid X=3, Y=2 does not fit the 0 × 195 × 79 mm internal size at T=5.0 mm: there is no room left for the "
            "boards; use fewer compartments along or across, a larger size or thinner stock");
  // A fit that leaves the notch no width is the builder's to report.
  EXPECT_EQ(divider({.fit = -5.5}), "no objection");
  EXPECT_EQ(divider({}, "missing"), "missing is not part of a divider");
}

constexpr std::string_view kTray = R"(
[parts.bottom]
tray = { role = "bottom", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.front]
tray = { role = "front", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.nameless]
tray = { l = "L", w = "W", h = "H", layout = "LAYOUT" }
)";

struct Tray {
  double l = 200, w = 120, h = 50;
  definition::ExprValue layout = counts({2, 3});
  double t = 6, fit = 0.2;
};

KindFixture tray(const Tray& s) {
  return KindFixture(kTray, {{"L", num(s.l)}, {"W", num(s.w)}, {"H", num(s.h)}, {"LAYOUT", s.layout}, {"TOOL", num(3.175)}},
                     definition::CutParams{s.t, 0, 0.2, 1, s.fit, 1.6375, false});
}

const TrayTrial kBuilds = [](definition::EvalScope&, const TrayLayout&, const Settings&) -> Status { return ok(); };

TEST(TrayCheck, WorkedThresholds) {
  struct Case {
    Tray tray;
    const char* problem;
  } cases[] = {
      {{}, "no objection"},
      {{.l = 100, .w = 100, .layout = counts({2, 2, 2, 2})}, "too many bays: each is only 22 mm along the length"},
      // Three bays of 29.3 mm, then 31.3 mm.
      {{.l = 100, .w = 100, .layout = counts({1, 1, 1})}, "too many bays: each is only 29 mm along the length"},
      {{.l = 106, .w = 100, .layout = counts({1, 1, 1})}, "no objection"},
      // One bay is never too many: the tray is too short for it.
      {{.l = 40, .w = 100, .layout = counts({1})}, "the tray is too short: its one bay is only 28 mm along the length"},
      {{.l = 200, .w = 60, .h = 12, .layout = counts({11}), .t = 5},
       "a bay split into 11 is too fine: the 5.2 mm slots overrun the 4.5 mm row pitch"},
      {{.l = 200, .w = 60, .h = 12, .layout = counts({9}), .t = 5}, "no objection"},
      {{.l = 12, .w = 100}, "tray is too small for its walls: internal footprint is 0 × 88 mm"},
      {{.w = 11}, "tray is too small for its walls: internal footprint is 188 × 0 mm"},
      // An end bay split into 4 at W = 36.9: the first row divider stands
      // 6.2 mm in, too close to the corner fingers for its mortise.
      {{.w = 36.9, .layout = counts({4, 1})},
       "a row divider 6.2 mm from the wall's corner leaves no room for its mortise beside the corner fingers; split the "
       "end bays less finely"},
      {{.w = 36.9, .layout = counts({1, 4})},
       "a row divider 6.2 mm from the wall's corner leaves no room for its mortise beside the corner fingers; split the "
       "end bays less finely"},
      // The same split in a middle bay, or without wall mortises (H too low).
      {{.w = 36.9, .layout = counts({1, 4, 1})}, "no objection"},
      {{.w = 36.9, .h = 12, .layout = counts({4, 1})}, "no objection"},
  };
  for (const Case& c : cases) {
    KindFixture f = tray(c.tray);
    EXPECT_EQ(problem(check_tray(*f, "bottom", kNoMark, kBuilds)), c.problem) << c.tray.l << " × " << c.tray.w;
  }
}

// A whole tray: the bottom, its four walls and a part of another kind.
constexpr std::string_view kWholeTray = R"(
[parts.bottom]
tray = { role = "bottom", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.front]
tray = { role = "front", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.back]
tray = { role = "back", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.left]
tray = { role = "left_side", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.right]
tray = { role = "right_side", l = "L", w = "W", h = "H", layout = "LAYOUT" }
[parts.label]
qr_plate = { w = 1 }
)";

KindFixture whole_tray(double w, double h, definition::ExprValue layout) {
  return KindFixture(kWholeTray, {{"L", num(200)}, {"W", num(w)}, {"H", num(h)}, {"LAYOUT", layout}, {"TOOL", num(3.175)}},
                     definition::CutParams{6, 0, 0.2, 1, 0.2, 1.6375, false});
}

// The trial builds the tray's panels and its dividers: below 2T of height a
// divider's half-depth crossing slot leaves it no board, which only the
// build finds; the check words it with the tray's sizes.
TEST(TrayCheck, BuildTrialOfTheWholeTray) {
  struct Case {
    double w, h;
    definition::ExprValue layout;
    const char* problem;
  } cases[] = {
      {120, 50, counts({2, 3}), "no objection"},
      {60, 12.5, counts({2, 3}), "no objection"},
      {60, 12, counts({2, 3}),
       "L=200, W=60, H=12, T=6.0 mm, LAYOUT=[2, 3] does not fit: a board is too low for the notches cut into it; "
       "make the tray larger or split it into fewer bays"},
      // Open bays have no crossings.
      {60, 12, counts({1, 1}), "no objection"},
      // A middle bay split into 4 on a narrow tray: its row dividers' 15 mm
      // floor tabs do not fit their 24.9 mm boards.
      {36.9, 50, counts({1, 4, 1}),
       "L=200, W=37, H=50, T=6.0 mm, LAYOUT=[1, 4, 1] does not fit: a board's notch or tab comes too close to its "
       "end or to the next one; make the tray larger or split it into fewer bays"},
      {60, 50, counts({1, 4, 1}), "no objection"},
  };
  for (const Case& c : cases) {
    KindFixture f = whole_tray(c.w, c.h, c.layout);
    EXPECT_EQ(problem(check_tray(*f, "bottom", kNoMark)), c.problem) << c.w << " × " << c.h;
  }
  // The branding is tried with the bottom it is engraved on.
  KindFixture f = whole_tray(120, 50, counts({2, 3}));
  EXPECT_EQ(problem(check_tray(*f, "bottom", Settings())), "no objection");
}

TEST(TrayCheck, RolesTrialAndMark) {
  KindFixture broken = tray({.l = 100, .w = 100, .layout = counts({2, 2, 2, 2})});
  EXPECT_EQ(problem(check_tray(*broken, "front", kNoMark, kBuilds)), "no objection");
  EXPECT_EQ(problem(check_tray(*broken, "nameless", kNoMark, kBuilds)), "a tray part has a role");
  EXPECT_EQ(problem(check_tray(*broken, "missing", kNoMark, kBuilds)), "missing is not part of a tray");

  // A trial failure is worded with the tray's sizes; one not built passes on.
  KindFixture f = tray({});
  const TrayTrial refuses = [](definition::EvalScope&, const TrayLayout&, const Settings&) -> Status {
    return fail("depth must be non-zero");
  };
  EXPECT_EQ(problem(check_tray(*f, "bottom", kNoMark, refuses)),
            "L=200, W=120, H=50, T=6.0 mm, LAYOUT=[2, 3] does not fit: there is no room left for the boards; make "
            "the tray larger or split it into fewer bays");
  const TrayTrial unbuilt = [](definition::EvalScope&, const TrayLayout&, const Settings&) -> Status {
    return fail("the tray's lid is not built yet", "not_built");
  };
  CheckOutcome passed_on = check_tray(*f, "bottom", kNoMark, unbuilt);
  ASSERT_FALSE(passed_on);
  EXPECT_EQ(passed_on.error(), Error("the tray's lid is not built yet", "not_built"));

  // The bottom's maker QR is checked on the inside footprint.
  KindFixture small = tray({.l = 40, .w = 40, .layout = counts({1})});
  const Settings qr = Settings().set("MAKER_QR", std::string("yes"));
  CheckOutcome marked = check_tray(*small, "bottom", qr, kBuilds);
  ASSERT_FALSE(marked);
  EXPECT_TRUE(marked.error().message.starts_with("\tMAKER_QR=yes")) << marked.error().message;
}

TEST(TrayCheck, SplitCounts) {
  EXPECT_EQ(format_split_counts({2, 3, 1}), "[2, 3, 1]");
  EXPECT_EQ(format_split_counts({}), "[]");
}

constexpr std::string_view kDividerTray = R"(
[parts.bottom]
divider_tray = { role = "bottom", l = "L", w = 120, h = "H", pitch = "PITCH", dividers = "N", finger_pitch = 18 }
[parts.front]
divider_tray = { role = "front", l = "L", w = 120, h = "H", pitch = "PITCH", dividers = "N", finger_pitch = 18 }
)";

std::string divider_tray(double l, double h, double pitch, double n, std::string_view part = "bottom",
                         const Settings& settings = kNoMark) {
  KindFixture f(kDividerTray, {{"L", num(l)}, {"H", num(h)}, {"PITCH", num(pitch)}, {"N", num(n)}, {"TOOL", num(3.175)}},
                definition::CutParams{6, 0, 0.2, 1, 0.2, 1.6375, false});
  return problem(check_divider_tray(*f, part, settings));
}

TEST(DividerTrayCheck, NotchesCombsAndSize) {
  // floor((200 − 12 − 18.2) / 40) + 1 = 5 notches.
  EXPECT_EQ(divider_tray(200, 60, 40, 6), "6 dividers do not fit the 5 notches a 200 mm tray has at a 40 mm pitch: use at most 5 dividers, a smaller "
                                          "pitch or a longer tray");
  EXPECT_EQ(divider_tray(200, 60, 40, 5), "no objection");
  // floor((30 − 12 − 18.2) / 40) + 1 = 0: no pitch makes a notch fit.
  EXPECT_EQ(divider_tray(30, 60, 40, 1), "A 30 mm tray in 6 mm stock leaves its combs no room for a divider's notch: "
                                         "make the tray longer or use thinner stock");
  EXPECT_EQ(divider_tray(200, 60, 40, 6, "front"), "no objection");
  EXPECT_EQ(divider_tray(12, 60, 40, 1), "tray is too small for its 6 mm walls: inside size is 0 × 108 × 54 mm; make it larger or use thinner stock");
  // The comb is at least 2T + 1 + web high: a web always fits below its
  // top, so only a tight joint room can refuse the notches.
  EXPECT_EQ(divider_tray(200, 6, 40, 1), "tray is too small for its 6 mm walls: inside size is 188 × 108 × 0 mm; make it larger or use thinner stock");
  EXPECT_EQ(divider_tray(200, 60, 40, 1, "missing"), "missing is not part of a divider tray");
  // The maker's mark on the bottom passes its own sentence on.
  EXPECT_EQ(divider_tray(200, 60, 40, 5, "bottom", Settings()), "no objection");
}

constexpr std::string_view kBin = R"(
[parts.bottom]
stackable_bin = { role = "bottom", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "'none'" }
[parts.back]
stackable_bin = { role = "back", w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "'none'" }
[parts.nameless]
stackable_bin = { w = "W", d = "D", h = "H", front = "FRONT", clips = "CLIPS", jig = "JIG", link = "'none'" }
)";

struct Bin {
  double t = 5, w = 100, d = 120, h = 80, front = 0.3;
  std::string clips = "none", jig = "none";
  double corner = 1.6375;
};

std::string bin(const Bin& b, std::string_view part = "bottom") {
  KindFixture f(kBin,
                {{"W", num(b.w)}, {"D", num(b.d)}, {"H", num(b.h)}, {"FRONT", num(b.front)}, {"CLIPS", text(b.clips)},
                 {"JIG", text(b.jig)}, {"TOOL", num(2 * b.corner - 0.1)}},
                definition::CutParams{b.t, 0, 0.2, 1, 0.2, b.corner, false});
  return problem(check_stackable_bin(*f, part, kNoMark));
}

TEST(StackableBinCheck, FeetRetainerJigAndClips) {
  EXPECT_EQ(bin({}), "no objection");
  // 2 × (2T√3 + 4T) = 74.64 at T = 5.
  EXPECT_EQ(bin({.d = 74.6}), "D must be at least 75 mm, for a foot and a ramp at each end");
  EXPECT_EQ(bin({.d = 74.7}), "no objection");
  // At T = 6.5 the ends need 97.03 mm: the depth named is rounded up.
  EXPECT_EQ(bin({.t = 6.5, .d = 97}), "D must be at least 98 mm, for a foot and a ramp at each end");
  EXPECT_EQ(bin({.d = 74.6}, "back"), "no objection");
  EXPECT_EQ(bin({}, "nameless"), "a stackable bin part has a role");
  EXPECT_EQ(bin({.w = 10}), "bin is too small for its 5 mm walls: inside size is 0 × 112 × 70 mm; make it larger or use thinner stock");
  EXPECT_EQ(bin({.front = 0.05}), "FRONT 0.05 leaves no room for the retainer's mortises in the sides; change it or H");
  EXPECT_EQ(bin({.front = 1.2}), "FRONT 1.20 leaves no room for the retainer's mortises in the sides; change it or H");
  // The jig's cross bar slots are T + 0.2 wide; its middle and back foot
  // must carry a T-thick bar.
  EXPECT_EQ(bin({.jig = "bars"}), "no objection");
  EXPECT_EQ(bin({.jig = "bars", .corner = 2.7}),
            "TOOL: a 5.40 mm bit cannot cut the cross bar's 5.20 mm slots; use a narrower bit or thicker stock, or JIG none");
  EXPECT_EQ(bin({.d = 78, .jig = "bars"}),
            "JIG: the raised middle is 3.4 mm flat, short of the 5.0 mm a cross bar stands on; lengthen D or use JIG none");
  // A pair of clips needs a bit that cuts the clip's slot.
  EXPECT_EQ(bin({.clips = "pair"}), "no objection");
  EXPECT_NE(bin({.t = 3, .clips = "pair", .corner = 3.3}), "no objection");
}

TEST(StackableBinCheck, JigBackFoot) {
  // The back foot's room is 4T less the web, half the slot, T/2 and the fit:
  // at T = 5, 20 − 5 − 2.6 − 2.5 − 0.2 = 9.7 mm, enough; a tight bit is
  // not the limit.
  StackableBinLayout b;
  b.t = 5, b.foot = 20, b.rise = 10, b.d = 200, b.cut_web = 5, b.slot_width = 5.2, b.joint_gap = 0.2;
  b.cut = definition::CutParams{5, 0, 0.2, 1, 0.2, 1.6375, false};
  EXPECT_EQ(problem(check_stackable_bin_jig(b)), "no objection");
  b.foot = 15;
  EXPECT_EQ(problem(check_stackable_bin_jig(b)),
            "JIG: the back foot has 4.7 mm in front of the back, short of the 5.0 mm a cross bar stands on; use JIG none");
}

}  // namespace
}  // namespace kolvo::product
