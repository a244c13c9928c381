/*
 * Checks the repairs that try changed values against a product's own check until it accepts them:
 * moving one number, resetting one value, or resetting them all. Each fixture joins a form with a
 * predicate that decides what builds, and the tests compare the returned values, the report and
 * the number of check calls. Those counts pin down the order and the end of a search, so a change
 * to how candidates are tried shows up even when the result stays the same.
 */
#include "design/repair/trial_repairs.h"

#include <gtest/gtest.h>

#include "design/repair/tests/repair_fixture.h"

namespace kolvo::design::repair {
namespace trial_repairs_test {

using namespace testing;

// A product with the number W (and A, B) whose check builds when the
// predicate holds for the settings; it counts its calls.
struct Fixture {
  FakeProductDef def;
  std::shared_ptr<FakeProduct> product;
  mark_base::Settings stock;
  // Starts empty and collects across calls on one fixture, so an exact comparison also shows that
  // an earlier failed repair added nothing.
  RepairReport report;

  Fixture(std::vector<document::SettingEntry> form, std::function<bool(const mark_base::Settings&)> builds) {
    def.id = "box";
    def.form = std::move(form);
    // Has to be set before the product is made below, since the product keeps its own copy of def.
    def.check = [builds = std::move(builds)](const mark_base::Settings& settings) -> Status {
      if (builds(settings)) return ok();
      return fail("box: W is out of reach");
    };
    product = std::make_shared<FakeProduct>(def);
  }
  // Sees the product's calls although def is a separate copy, because the copies share the
  // counter.
  long calls() const { return *def.checks; }
  // OLD stands for a value only a decal reads: the trials accept it.
  TrialContext trial(TrialBudget* budget = nullptr) const { return {product, {"OLD"}, stock, budget}; }
};

// A missing W reads as -1, which lies below the ranges used in these tests.
double w_of(const mark_base::Settings& settings) { return settings.number("W", -1); }

TEST(NearestAcceptedValue, MovesTowardTheDefaultToTheNearestTenthThatBuilds) {
  struct Case {
    std::string what;
    double current, default_value, min, max;
    std::function<bool(double)> builds;
    // Empty where no move is expected; the report must then stay empty too.
    std::optional<double> moved;
    long calls;
  };
  // The counts are one trial plus the tenths walked from the current value: 5.1 to 7.3 is 23, 5.1
  // to 9.9 is 49, 5.1 to 12 is 70 and 11.9 down to 2 is 100. From 5.05 the first tenth in either
  // direction already builds. The 1e-12 in some predicates absorbs rounding, as most tenths have
  // no exact binary form.
  const Case cases[] = {
      {"toward a default that builds", 5, 10, 0, 20, [](double w) { return w >= 7.3 - 1e-12; }, 7.3, 1 + 23},
      {"nothing strictly between", 5, 10, 0, 20, [](double w) { return w >= 10; }, std::nullopt, 1 + 49},
      {"past a default that does not build", 5, 10, 0, 20, [](double w) { return w >= 12 - 1e-12; }, 12, 1 + 70},
      {"downwards past the default to the bound", 12, 10, 2, 20, [](double w) { return w <= 2; }, 2, 1 + 100},
      {"from between tenths upwards", 5.05, 10, 0, 20, [](double w) { return w >= 5.1 - 1e-12; }, 5.1, 1 + 1},
      {"from between tenths downwards", 5.05, 1, 0, 20, [](double w) { return w <= 5; }, 5, 1 + 1},
      {"equal to its default: passed over", 10, 10, 0, 20, [](double) { return true; }, std::nullopt, 0},
  };
  for (const Case& each : cases) {
    // A new fixture for each case starts the call count and the report from zero.
    Fixture fixture({number_entry("W", each.default_value, each.min, each.max)},
                    [&](const mark_base::Settings& settings) { return each.builds(w_of(settings)); });
    std::optional<document::ParamSet> got =
        nearest_accepted_value(fixture.trial(), {{"W", each.current}}, "box: W is out of reach", fixture.report, 3);
    // Compared before the branch, so the count is checked for searches that find nothing as well.
    EXPECT_EQ(fixture.calls(), each.calls) << each.what;
    if (!each.moved) {
      EXPECT_EQ(got, std::nullopt) << each.what;
      EXPECT_TRUE(fixture.report.empty()) << each.what;
      continue;
    }
    // Stops the test here on an empty result, which the next line would dereference.
    ASSERT_TRUE(got) << each.what;
    EXPECT_EQ(*got->find("W"), document::ParamValue(*each.moved)) << each.what;
    ASSERT_EQ(fixture.report.size(), 1u) << each.what;
    EXPECT_EQ(fixture.report[0].item, std::optional<std::uint32_t>(3));
    EXPECT_EQ(fixture.report[0].subject, "W");
    EXPECT_EQ(fixture.report[0].kind, IssueKind::INVALID_ITEM);
  }
  Fixture fixture({number_entry("W", 10, 0, 20)}, [](const mark_base::Settings& s) { return w_of(s) >= 7.3 - 1e-12; });
  nearest_accepted_value(fixture.trial(), {{"W", 5}}, "box: W is out of reach", fixture.report, 0);
  ASSERT_EQ(fixture.report.size(), 1u);
  EXPECT_EQ(fixture.report[0].message, "box: W is out of reach. W is moved to 7.3, the nearest value it accepts; the saved value, 5, is kept aside.");
}

TEST(NearestAcceptedValue, AKeyQualifiesOnlyAsAWholeWord) {
  struct Case {
    std::string failure;
    bool qualifies;
  };
  // Letters, digits, underscores and accented letters next to the key make it part of a longer
  // word; brackets, hyphens and full stops do not. In "WIDTH then W." the first W fails but the
  // later one still qualifies.
  const Case cases[] = {
      {"the width (W) is too large", true}, {"too large: W", true},      {"W", true},
      {"WIDTH is too large", false},        {"W_MIN is 3", false},       {"W\u00e9 is not a word", false},
      {"\u00e9W is not a word", false},     {"W2 is another key", false}, {"the_W is another", false},
      {"-W- is bounded", true},             {"WIDTH then W.", true},     {"", false},
  };
  const std::vector<document::SettingEntry> form = {number_entry("W", 10, 0, 20), choice_entry("STYLE", {"a", "b"}, "a")};
  for (const Case& each : cases) {
    EXPECT_EQ(named_number_params(form, {{"W", 5}, {"STYLE", "a"}}, each.failure).size(), each.qualifies ? 1u : 0u)
        << each.failure;
  }
  // Only numbers held as numbers qualify.
  EXPECT_TRUE(named_number_params(form, {{"W", "5"}}, "W").empty());
  // STYLE is named and held, but it is a choice with a text value, so there is no number to move.
  EXPECT_TRUE(named_number_params(form, {{"STYLE", "a"}}, "STYLE").empty());
}

TEST(NearestAcceptedValue, TheFirstQualifyingEntryThatBuildsWins) {
  // Either number reaching 6 is enough, so B would succeed as well if it were tried first.
  Fixture fixture({number_entry("A", 10, 0, 20), number_entry("B", 10, 0, 20)},
                  [](const mark_base::Settings& s) { return s.number("A", 0) >= 6 || s.number("B", 0) >= 6; });
  std::optional<document::ParamSet> got =
      nearest_accepted_value(fixture.trial(), {{"B", 5}, {"A", 5}}, "A and B clash", fixture.report, 0);
  ASSERT_TRUE(got);
  // A moves although B comes first in the values, so the order of the values does not decide. The
  // walk from 5.1 to 6 takes the 10 trials counted below.
  EXPECT_EQ(*got, (document::ParamSet{{"B", 5}, {"A", 6}}));
  EXPECT_EQ(fixture.calls(), 1 + 10);  // B was never tried
}

TEST(NearestAcceptedValue, TheSearchStopsWhenItsBudgetIsSpent) {
  // The range leaves millions of tenths above 5, so the budget ends the search long before the
  // bound does.
  Fixture fixture({number_entry("W", 10, 0, 1e6)}, [](const mark_base::Settings&) { return false; });
  TrialBudget budget;
  EXPECT_EQ(nearest_accepted_value(fixture.trial(&budget), {{"W", 5}}, "W", fixture.report, 0), std::nullopt);
  EXPECT_EQ(fixture.calls(), 600);
  EXPECT_TRUE(fixture.report.empty());

  // The open's budget, shared by its items, ends the search sooner.
  Fixture second({number_entry("W", 10, 0, 1e6)}, [](const mark_base::Settings&) { return false; });
  long open_left = 50;
  // Holds a pointer to open_left, which must outlive it; the search counts that variable down
  // directly.
  TrialBudget item_budget{kItemSearchTrials, &open_left};
  EXPECT_EQ(nearest_accepted_value(second.trial(&item_budget), {{"W", 5}}, "W", second.report, 0), std::nullopt);
  // The 51st trial is refused before the check runs, so it does not show in this count.
  EXPECT_EQ(second.calls(), 50);
  EXPECT_EQ(open_left, -1) << "the trial refused takes the count below 0: the search wanted one more";
}

TEST(ResetRepairs, OneValueThenAll) {
  // Builds only without H, so dropping W alone fails and the search has to go on to H, leaving W
  // at 5.
  Fixture fixture({number_entry("W", 10, 0, 20), number_entry("H", 10, 0, 20)},
                  [](const mark_base::Settings& s) { return s.find("H") == nullptr; });
  const document::ParamSet values = {{"OLD", 1}, {"W", 5}, {"H", 3}};
  std::optional<document::ParamSet> one = reset_one_param(fixture.trial(), values, "F", fixture.report, 2);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, (document::ParamSet{{"OLD", 1}, {"W", 5}}));
  EXPECT_EQ(fixture.report, (RepairReport{{2, std::nullopt, "H", "F. H is reset to its default, 10; the saved value, 3, is kept aside.",
                                           IssueKind::INVALID_ITEM}}));

  // Needs both W and H gone, so no single reset can succeed.
  Fixture all({number_entry("W", 10, 0, 20), number_entry("H", 10, 0, 20)},
              [](const mark_base::Settings& s) { return s.find("W") == nullptr && s.find("H") == nullptr; });
  EXPECT_EQ(reset_one_param(all.trial(), values, "F", all.report, 2), std::nullopt);
  // One trial drops W and the other drops H.
  EXPECT_EQ(all.calls(), 2);  // OLD is never dropped
  std::optional<document::ParamSet> every = reset_all_params(all.trial(), values, "F", all.report, 2);
  ASSERT_TRUE(every);
  EXPECT_EQ(*every, (document::ParamSet{{"OLD", 1}}));
  // The single issue names the product instead of a key, although two values were dropped.
  EXPECT_EQ(all.report, (RepairReport{{2, std::nullopt, "box",
                                       "F. Every setting is reset to its default; the saved values are kept aside.",
                                       IssueKind::INVALID_ITEM}}));

  Fixture never({number_entry("W", 10, 0, 20)}, [](const mark_base::Settings&) { return false; });
  // When even the full reset is refused, nothing is returned or reported.
  EXPECT_EQ(reset_all_params(never.trial(), values, "F", never.report, 0), std::nullopt);
  EXPECT_TRUE(never.report.empty());
}

}  // namespace
}  // namespace kolvo::design::repair
