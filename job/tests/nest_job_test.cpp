// The automatic nest of built jobs: fixture jobs of one and three orders on
// two-sided boards, checked by the independent layout check and Boost's areas
// against the pin-hole squares; the warnings' order, the progress, and a
// failure of the warnings.
#include "job/nest_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "job/assemble_job.h"
#include "job/board_plan.h"
#include "job/job_nest.h"
#include "job/tests/fixture_product.h"
#include "nest/tests/layout_check/layout_check.h"
#include "tests/support/boost_reference.h"

namespace kolvo::job {
namespace nest_job_test {

struct Recorder final : ProgressSink {
  std::vector<std::string> reports;
  void report(std::string_view stage, std::uint64_t done, std::uint64_t total) override {
    reports.push_back(std::string(stage) + " " + std::to_string(done) + "/" + std::to_string(total));
  }
};

design::JobItem fixture_item(std::string order, document::OrderPlacing placing, std::uint32_t quantity) {
  design::JobItem item;
  item.product = std::make_shared<testing::FixtureProduct>();
  item.order = std::move(order);
  item.placing = placing;
  item.quantity = quantity;
  return item;
}

// A router job scored on both faces: every board two-sided.
BuiltJob built(mark_base::Settings::Map settings, const std::vector<design::JobItem>& items) {
  settings.emplace("SCORE_EDGES", "front_back");
  auto job = assemble_job(mark_base::Settings(std::move(settings)), items, {}, nullptr);
  EXPECT_TRUE(job) << (job ? "" : job.error().text());
  return std::move(job).value();
}

// Every board passes the layout check (keep-outs, the pin squares among them,
// included) and no placed part shares area with a pin-hole square.
void expect_sound_layout(const JobNest& nested, const char* what) {
  auto parts = to_nest_parts(nested.parts);
  ASSERT_TRUE(parts) << what;
  const OrderNestOptions options = order_nest_options(nested.sheet);
  const auto problems = nest::layout_check::check_layout(
      *parts, nest_options_of(options, options.board_width, options.board_length), {nested.boards, nested.unplaced});
  EXPECT_TRUE(problems.empty()) << what << ": " << (problems.empty() ? "" : problems.front());
  EXPECT_TRUE(nested.unplaced.empty()) << what;
  ASSERT_TRUE(nested.sheet.pin_row) << what;
  const SheetPinRow& pins = *nested.sheet.pin_row;
  const auto squares = pin_hole_squares(pins.row, pins.board_width, pins.half_spacing);
  for (const nest::NestBoard& board : nested.boards) {
    const auto [placed, move_problems] = nest::layout_check::place_parts(*parts, board.placements);
    EXPECT_TRUE(move_problems.empty()) << what;
    for (const auto& part : placed) {
      for (const nest::KeepOut& s : squares) {
        const reference::Ring square = {{s.x, s.y}, {s.x + s.width, s.y}, {s.x + s.width, s.y + s.length},
                                        {s.x, s.y + s.length}};
        EXPECT_LE(reference::boolean_area(reference::sagitta_ring(part.outline, 0.001), square,
                                          geometry::ClipOp::Intersection),
                  1e-6)
            << what << ": part " << part.placement.part << " reaches a pin-hole square";
      }
    }
  }
}

TEST(NestJob, FixtureJobsNestOnTwoSidedBoards) {
  const struct {
    const char* what;
    std::vector<design::JobItem> items;
    std::vector<std::string> leading;  // the items' warnings
  } cases[] = {
      {"one order", {fixture_item("7", {}, 3)}, {"item 1, fixture-box: order 7"}},
      {"three orders",
       {fixture_item("7", {}, 2), fixture_item("8", document::OrderPlacing::fixed(400, 300), 1),
        fixture_item("9", document::OrderPlacing::distribute(), 2)},
       {"item 1, fixture-box: order 7", "item 2, fixture-box: order 8", "item 3, fixture-box: order 9"}},
  };
  for (const auto& c : cases) {
    const BuiltJob job = built({{"SHEET_W", 800.0}, {"SHEET_L", 600.0}}, c.items);
    auto recorder = std::make_shared<Recorder>();
    const auto nested = nest_job(job, recorder, nullptr);
    ASSERT_TRUE(nested) << c.what << ": " << nested.error().text();
    expect_sound_layout(*nested, c.what);
    ASSERT_GE(nested->warnings.size(), c.leading.size()) << c.what;
    EXPECT_EQ(std::vector<std::string>(nested->warnings.begin(), nested->warnings.begin() + c.leading.size()),
              c.leading)
        << c.what;
    // The nest's progress, held while the items' warnings are asked beside
    // it, comes through whole and in order: done never falls, the last is
    // the whole.
    ASSERT_FALSE(recorder->reports.empty()) << c.what;
    std::uint64_t before = 0;
    for (const std::string& report : recorder->reports) {
      SCOPED_TRACE(report);
      ASSERT_EQ(report.rfind("nest ", 0), 0u);
      const std::uint64_t done = std::stoull(report.substr(5));
      EXPECT_GE(done, before);
      before = done;
    }
    const std::string& last = recorder->reports.back();
    EXPECT_EQ(last.substr(5, last.find('/') - 5), last.substr(last.find('/') + 1)) << c.what;
    EXPECT_EQ(nested->sheet.width, 800) << c.what;

    // Nothing changed: the previous layout comes back.
    const auto again = nest_job(job, nullptr, &*nested);
    ASSERT_TRUE(again) << c.what;
    EXPECT_EQ(again->boards, nested->boards) << c.what;
  }
}

TEST(NestJob, PlanWarningsFollowTheItemsAndTheJobFallsBackToItsDatumCorner) {
  const BuiltJob job = built({{"PIN_HOLES", "100"}}, {fixture_item("", {}, 1), fixture_item("5", {}, 1)});
  const auto nested = nest_job(job, nullptr, nullptr);
  ASSERT_TRUE(nested) << nested.error().text();
  EXPECT_FALSE(nested->sheet.pin_row);
  ASSERT_GE(nested->warnings.size(), 3u);
  EXPECT_EQ(nested->warnings[0].rfind("item 1, fixture-box: ", 0), 0u) << nested->warnings[0];
  EXPECT_EQ(nested->warnings[1], "item 2, fixture-box: order 5");
  EXPECT_EQ(nested->warnings[2],
            "two-sided job with no alignment pin row: each board is registered by its datum corner, so the back "
            "face's alignment is not guaranteed");
}

TEST(NestJob, AFailureOfTheWarningsIsTheAnswerAndReportsNothing) {
  // One piece, and forty: the nest ends before the warnings or is stopped by
  // their failure; either way the failure is theirs and no progress shows.
  for (const std::uint32_t quantity : {1u, 40u}) {
    SCOPED_TRACE(quantity);
    BuiltJob job = built({}, {fixture_item("7", {}, quantity)});
    job.items.push_back(design::JobItem{});  // an item whose product cannot be asked for warnings
    auto recorder = std::make_shared<Recorder>();
    const auto nested = nest_job(job, recorder, nullptr);
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error(), nest::NestError::from_message("the item has no product"));
    EXPECT_TRUE(recorder->reports.empty());
  }
}

TEST(NestJob, AJobPastThePiecesOneNestPlacesIsRefusedBeforeAnyBoard) {
  // The fixture cuts three pieces a copy: 667 copies are 2001 pieces. Refused
  // at once, so a design of many items opens with its nest refused in a
  // sentence rather than a nest that fills the machine's memory; the sentence
  // names the stock, which in a design of many stocks says which one.
  const struct {
    std::string stock;
    std::string whose;
  } cases[] = {{"", "of this stock"}, {"Walnut 6 mm", "cut from Walnut 6 mm"}};
  for (const auto& [stock, whose] : cases) {
    SCOPED_TRACE(stock);
    BuiltJob job = built({}, {fixture_item("7", {}, 667)});
    job.stock_name = stock;
    ASSERT_GT(job.pieces.size(), MAX_NEST_PIECES);
    auto recorder = std::make_shared<Recorder>();
    const auto nested = nest_job(job, recorder, nullptr);
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error(), nest::NestError::input("the " + std::to_string(job.pieces.size()) + " pieces " + whose +
                                                     " are more than the 2000 one automatic nest places; split the "
                                                     "items across stocks or lower their quantities"));
    EXPECT_TRUE(recorder->reports.empty());
  }
}

}  // namespace
}  // namespace kolvo::job
