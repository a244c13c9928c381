/*
 * Checks how a CutParams is built from settings or by direct creation, then the stock tool reader,
 * the ring constructor, the whole-number readers and the sizes derived from a cut. Most tests run
 * a table of cases through one function and compare the result or the error message. Messages are
 * compared as whole strings, so rewording one breaks a test. Doubles are compared exactly, so some
 * expected values are written as the arithmetic that gives them.
 */
#include "definition/kind_records/cut_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "definition/kind_records/wall_ring.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::definition {
namespace cut_params_test {

using mark_base::Settings;

// Takes the map by value, so the const case tables below are copied from and stay intact.
Settings settings(Settings::Map values) { return Settings(std::move(values)); }

// With no settings the corner radius is 1.6375, which is what a 3.175 tool gives: 3.175 * 0.5 +
// 0.05.
TEST(CutParamsFromSettings, Defaults) {
  auto cut = CutParams::from_settings(Settings());
  ASSERT_TRUE(cut) << cut.error().message;
  EXPECT_EQ(*cut, (CutParams{5.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false}));
}

TEST(CutParamsFromSettings, WorkedCases) {
  const struct {
    const char* what;
    Settings::Map values;
    // In order: thickness, kerf, fit clearance, tab recess, signed joint fit, corner radius, laser
    // flag. A tight joint has a negative fit, so FIT_TIGHT 0.1 gives -0.1 while the clearance
    // keeps its own value.
    CutParams expected;
  } cases[] = {
      {"laser without KERF", {{"MACHINING", "laser"}, {"TOOL", 6.0}}, {5.0, 0.2, 0.2, 1.0, 0.2, 0.1, true}},
      {"router tool", {{"MACHINING", "router"}, {"TOOL", 3.175}, {"T", 6.0}},
       {6.0, 0.0, 0.2, 1.0, 0.2, 3.175 * 0.5 + 0.05, false}},
      {"recess limited to half", {{"TAB_RECESS", 4.0}, {"T", 6.0}}, {6.0, 0.0, 0.2, 3.0, 0.2, 1.6375, false}},
      {"negative recess", {{"TAB_RECESS", -1.0}}, {5.0, 0.0, 0.2, 0.0, 0.2, 1.6375, false}},
      {"negative loose fit", {{"FIT_LOOSE", -0.3}}, {5.0, 0.0, 0.0, 1.0, 0.0, 1.6375, false}},
      {"NaN loose fit", {{"FIT_LOOSE", std::nan("")}}, {5.0, 0.0, 0.0, 1.0, 0.0, 1.6375, false}},
      {"tight", {{"JOINT_FIT", "tight"}, {"FIT_TIGHT", 0.1}}, {5.0, 0.0, 0.2, 1.0, -0.1, 1.6375, false}},
      {"none", {{"JOINT_FIT", "none"}, {"FIT_LOOSE", 0.4}}, {5.0, 0.0, 0.4, 1.0, 0.0, 1.6375, false}},
      {"other fit text is loose", {{"JOINT_FIT", "snug"}, {"FIT_LOOSE", 0.3}}, {5.0, 0.0, 0.3, 1.0, 0.3, 1.6375, false}},
      {"T as text", {{"T", "12"}}, {5.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false}},
      {"router_laser is a router", {{"MACHINING", "router_laser"}, {"KERF", 0.3}}, {5.0, 0.0, 0.2, 1.0, 0.2, 1.6375, false}},
  };
  for (const auto& c : cases) {
    auto cut = CutParams::from_settings(settings(c.values));
    // ASSERT, since the next line dereferences the result; it also ends the test, so later cases
    // do not run after a failure here.
    ASSERT_TRUE(cut) << c.what << ": " << cut.error().message;
    EXPECT_EQ(*cut, c.expected) << c.what;
  }
}

// Values that cannot be brought into range. A tool of -4.0 fails through its radius, -4.0 * 0.5 +
// 0.05 = -1.95, and a fit 6.0 tight in a 6.0 board leaves a slot of width 0.
TEST(CutParamsFromSettings, Failures) {
  const struct {
    Settings::Map values;
    const char* message;
  } cases[] = {
      {{{"T", 0.0}}, "materialThickness must be > 0, got 0.0"},
      {{{"T", std::nan("")}}, "materialThickness must be > 0, got NaN"},
      {{{"MACHINING", "laser"}, {"KERF", -0.1}}, "kerf, fitClearance and cornerRadius must be >= 0"},
      {{{"TOOL", -4.0}}, "kerf, fitClearance and cornerRadius must be >= 0"},
      {{{"JOINT_FIT", "tight"}, {"FIT_TIGHT", 6.0}, {"T", 6.0}}, "a joint 6.0 mm tight closes a slot in 6.0 mm"},
      // Infinities would pass the comparisons and give NaN sizes further on.
      {{{"T", HUGE_VAL}}, "materialThickness must be > 0, got Infinity"},
      {{{"T", -HUGE_VAL}}, "materialThickness must be > 0, got -Infinity"},
      {{{"FIT_LOOSE", HUGE_VAL}}, "kerf, fitClearance and cornerRadius must be >= 0"},
      {{{"MACHINING", "laser"}, {"KERF", HUGE_VAL}}, "kerf, fitClearance and cornerRadius must be >= 0"},
      {{{"TOOL", HUGE_VAL}}, "kerf, fitClearance and cornerRadius must be >= 0"},
      {{{"JOINT_FIT", "tight"}, {"FIT_TIGHT", HUGE_VAL}}, "a joint Infinity mm tight closes a slot in 5.0 mm"},
      // The thickness check comes before the kerf check.
      {{{"T", -1.0}, {"MACHINING", "laser"}, {"KERF", -1.0}}, "materialThickness must be > 0, got -1.0"},
  };
  for (const auto& c : cases) {
    auto cut = CutParams::from_settings(settings(c.values));
    ASSERT_FALSE(cut) << c.message;
    EXPECT_EQ(cut.error().message, c.message);
  }
}

// The sign of the fit picks the message: plus infinity fails the shared check although the
// clearance of 0.2 is finite, and minus infinity is reported as a tight joint with the sign
// dropped.
TEST(CutParamsCreate, InfiniteFitsFail) {
  auto loose = CutParams::create(4.0, 0.0, 0.2, 1.0, HUGE_VAL, 1.0, false);
  ASSERT_FALSE(loose);
  EXPECT_EQ(loose.error().message, "kerf, fitClearance and cornerRadius must be >= 0");
  auto tight = CutParams::create(4.0, 0.0, 0.2, 1.0, -HUGE_VAL, 1.0, false);
  ASSERT_FALSE(tight);
  EXPECT_EQ(tight.error().message, "a joint Infinity mm tight closes a slot in 4.0 mm");
}

// Direct creation rejects a recess that reading from settings would cut down to half the
// thickness. The upper bound is exclusive, so 4.0 in a 4.0 board already fails.
TEST(CutParamsCreate, RecessMustStayInsideTheBoard) {
  auto cut = CutParams::create(4.0, 0.0, 0.2, 4.0, 0.2, 1.0, false);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message, "tabRecess must be in [0, materialThickness), got 4.0 for thickness 4.0");
}

// The set of keys read is part of the behaviour: KERF is read for a laser, TOOL for a router, and
// FIT_TIGHT for a tight joint but not for "none". FIT_LOOSE is read even when the joint is tight.
TEST(CutParamsFromSettings, NotesTheKeysItReads) {
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  Settings laser({{"MACHINING", "laser"}, {"JOINT_FIT", "tight"}}, record);
  ASSERT_TRUE(CutParams::from_settings(laser));
  EXPECT_EQ(record->keys(), (std::set<std::string>{"FIT_LOOSE", "FIT_TIGHT", "JOINT_FIT", "KERF", "MACHINING",
                                                   "T", "TAB_RECESS"}));
  auto router_record = std::make_shared<mark_base::ReadKeyRecord>();
  // MACHINING is left out here, which makes the cut a router.
  Settings router({{"JOINT_FIT", "none"}}, router_record);
  ASSERT_TRUE(CutParams::from_settings(router));
  EXPECT_TRUE(router_record->contains("TOOL"));
  EXPECT_FALSE(router_record->contains("KERF"));
  EXPECT_FALSE(router_record->contains("FIT_TIGHT"));
}

// Unlike a thickness given as text, a TOOL that is absent or not a number is an error and gets no
// default.
TEST(StockTool, ReadsTool) {
  EXPECT_EQ(*stock_tool(settings({{"TOOL", 3.175}})), 3.175);
  EXPECT_EQ(stock_tool(Settings()).error().message, "the stock has no TOOL");
  EXPECT_EQ(stock_tool(settings({{"TOOL", "big"}})).error().message, "expected a number, got big");
}

TEST(WallRing, NeedsThreeSides) {
  const CutParams cut;
  auto two = WallRing::create(2, 50, 80, cut, 3);
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().message, "a ring needs at least 3 sides, got 2");
  auto six = WallRing::create(6, 50, 80, cut, 3);
  ASSERT_TRUE(six);
  // The struct's field order differs from the argument order of create: the side count comes first
  // there and fourth here.
  EXPECT_EQ(*six, (WallRing{50, 80, cut, 6, 3}));
}

TEST(WholeNumberInRange, AcceptsOnlyWholeCounts) {
  EXPECT_EQ(*whole_number_in_range(6.0), 6u);
  EXPECT_EQ(*whole_number_in_range(0.0), 0u);
  EXPECT_EQ(*whole_number_in_range(1000.0), 1000u);
  // This literal is nearer to 3 than to any other double, so the value passed is exactly 3.0.
  EXPECT_EQ(*whole_number_in_range(3.0000000000000001), 3u);
  const struct {
    double x;
    const char* message;
  } failures[] = {
      {5.5, "5.5 is not a whole number from 0 to 1000"},
      {5.9999, "5.9999 is not a whole number from 0 to 1000"},
      {1001, "1001 is not a whole number from 0 to 1000"},
      {-1, "-1 is not a whole number from 0 to 1000"},
      {std::nan(""), "NaN is not a whole number from 0 to 1000"},
      {HUGE_VAL, "inf is not a whole number from 0 to 1000"},
  };
  for (const auto& f : failures) EXPECT_EQ(whole_number_in_range(f.x).error().message, f.message);
}

// The router and the laser share every number and differ in the flag alone, so any difference
// between their results comes from the 0.15 kerf.
TEST(CutQuantities, DerivedFromTheStockAndTheCutter) {
  const CutParams router{6.0, 0.15, 0.1, 1.0, 0.1, 1.6375, false};
  CutParams laser = router;
  laser.laser = true;
  // NaN stands for a stock without a tool; the web then falls back to the thickness, 6.0.
  const double no_tool = std::nan("");
  EXPECT_EQ(cut_web(router, 3.175), 3.175);
  EXPECT_EQ(cut_web(router, no_tool), 6.0);
  EXPECT_EQ(cut_web(router, 8.0), 6.0);
  // The kerf counts only on a laser.
  EXPECT_EQ(effective_joint_fit(router), 0.1);
  EXPECT_EQ(slide_gap(router), 0.1);
  // Written as a subtraction because the literal -0.05 need not be the same double.
  EXPECT_EQ(effective_joint_fit(laser), 0.1 - 0.15);
  EXPECT_EQ(slide_gap(laser), 0.1 - 0.15);
  EXPECT_LT(slide_gap(laser), 0.0);
  CutParams loose = router;
  loose.fit_clearance = 0.3;
  EXPECT_EQ(slide_allowance(loose), 0.3);
  EXPECT_EQ(slide_allowance(router), 0.1);
  // The slot is thickness plus fit, 6.0 + 0.1, but no narrower than the tool, so an 8.0 tool gives
  // 8.0.
  EXPECT_EQ(mortise_width(router, 3.175), 6.1);
  EXPECT_EQ(mortise_width(router, 8.0), 8.0);
  EXPECT_EQ(mortise_width(router, no_tool), 6.1);
  EXPECT_EQ(mortise_width(laser, 3.175), 6.0 + (0.1 - 0.15));
}

// The range applies after rounding: -0.5 becomes floor(0.0) = 0 and passes, while -0.6 becomes
// floor(-0.1) = -1 and fails. Likewise 1000.4 gives 1000, but 1000.5 gives 1001.
TEST(WholeCount, RoundsHalvesUpWithinTheRange) {
  const struct {
    double x;
    std::uint32_t n;
  } counts[] = {{2.5, 3}, {0.4, 0}, {-0.5, 0}, {1000.4, 1000}, {12.4, 12}, {48.6, 49}};
  for (const auto& c : counts) EXPECT_EQ(*whole_count(c.x), c.n) << c.x;
  const struct {
    double x;
    const char* message;
  } failures[] = {
      {-0.6, "-0.6 is not a count from 0 to 1000"},
      {-1, "-1 is not a count from 0 to 1000"},
      {1000.5, "1000.5 is not a count from 0 to 1000"},
      {std::nan(""), "NaN is not a count from 0 to 1000"},
      {HUGE_VAL, "inf is not a count from 0 to 1000"},
  };
  for (const auto& f : failures) EXPECT_EQ(whole_count(f.x).error().message, f.message);
}

}  // namespace
}  // namespace kolvo::definition
