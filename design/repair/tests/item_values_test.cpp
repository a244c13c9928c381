/*
 * Checks how a saved cut list is repaired when it is opened against a catalog of fake products,
 * from migrating one item's values up to whole designs run through repair_loaded_design. The first
 * tests call the migration and sweep steps directly, with an ItemRepairContext that gathers
 * findings and retained values. The later ones open a design and compare three things: what stays
 * on the items, what is set aside, and the exact findings in order. Decals and mounts are judged
 * by a fake probe that must be installed before the open and writes to a log shared with the test.
 * Several tests also count trial checks or note thread ids, so the budgets and the parallel work
 * are pinned down along with the results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <stdexcept>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "design/repair/design_repair.h"
#include "design/repair/item_parts_probe.h"
#include "design/repair/item_steps.h"
#include "design/repair/tests/repair_fixture.h"
#include "design/repair/unknown_params.h"
#include "design/repair/value_text.h"
#include "tests/support/scoped_override.h"

namespace kolvo::design::repair {
namespace item_values_test {

using namespace testing;

document::SettingEntry text_entry(std::string key) {
  return document::text_setting(document::setting_def(key, "Text", key, "A test text."), "", "text");
}

// The last two arguments default to empty, so a record that only swaps one choice for another,
// such as "a" for "b", needs no more than its four texts. params names the keys reset along with
// the retired value, and set holds the values written in with the replacement.
product::RetiredRecord retired(std::string param, std::string value, std::string becomes, std::string note,
                               std::vector<std::string> params = {}, mark_base::Settings::Map set = {}) {
  return {std::move(param), std::move(value), std::move(becomes), std::move(note), std::move(params),
          mark_base::Settings(std::move(set))};
}

// A dice tower: W, D, H (10..200), SIZE as text, DICE; BLOCK renamed SPACER;
// SIZE "d20" retired for "fitted" (resetting LID, setting DICE, W, D, H);
// SIZE "a" retired for "b" and "b" for "c".
FakeProductDef tower_def() {
  FakeProductDef tower;
  tower.id = "tower";
  tower.form = {number_entry("W", 50, 10, 200), number_entry("D", 50, 10, 200), number_entry("H", 80, 10, 200),
                text_entry("SIZE"),          number_entry("DICE", 6, 4, 20),  number_entry("SPACER", 2, 0, 10),
                number_entry("LID", 1, 0, 5)};
  // BLOCK has no entry in the form while SPACER does, so a saved BLOCK can survive only by moving
  // to the new key.
  tower.renamed = {{"BLOCK", "SPACER"}};
  // The last two records form a chain: the "b" that the first of them writes is itself retired by
  // the next, so a saved "a" has to end as "c". The d20 record names SPACER by its new key.
  tower.retired = {
      retired("SIZE", "d20", "fitted", "the d20 tower is now the fitted tower", {"LID"},
              {{"W", 60}, {"SPACER", 3}, {"D", 60}, {"H", 120}, {"DICE", 20}}),
      retired("SIZE", "a", "b", "a became b"),
      retired("SIZE", "b", "c", "b became c"),
  };
  return tower;
}

// One row of the migration table. stock and values go in; migrated, retained and messages are
// compared with what comes out. decals and preset have defaults because few rows need them.
struct MigrationCase {
  std::string what;
  mark_base::Settings::Map stock;
  document::ParamSet values;
  document::ParamSet migrated;
  // Original values taken off the item or replaced, under the keys they were saved with. Rows
  // where a value is merely dropped as equal to the stock's, or rewritten in another form, expect
  // nothing here.
  document::ParamSet retained;
  std::vector<std::string> messages;  // "subject: message"
  std::vector<document::Decal> decals = {};
  std::optional<std::string> preset = std::nullopt;
};

// Each row runs one item through migrate_item_values and compares the three outputs: the values
// changed in place, the retained values and the findings.
TEST(MigrateItemValues, CatchesTheValuesUpWithTheProduct) {
  // The single braces make this decal a reader of LABEL, which is what keeps that value on the
  // item in the last row although the tower's form has no such entry.
  const document::Decal label = document::Decal::create("front", "text", "{LABEL}", 0, 0, 10, 10, 0, "");
  // In the d20 row the record overwrites W, D and H where they stand, while DICE and SPACER are
  // new and go to the end; LID is reset. Only SIZE and LID are expected in retained, not the
  // overwritten 90, 70 and 40. In the two-record row retained holds the saved "a", not the passing
  // "b", though both steps are reported. The clamp row turns 500 into 200 and retains 500, whereas
  // " 12 " becomes the number 12 with no finding and nothing retained.
  const MigrationCase cases[] = {
      {"a stock key equal to the job stock's", {{"KERF", 0.2}}, {{"W", 60}, {"KERF", 0.2}}, {{"W", 60}}, {}, {}},
      {"a stock key unlike the job stock's", {{"KERF", 0.2}}, {{"KERF", 0.3}}, {}, {{"KERF", 0.3}}, {}},
      {"a job stock without entries", {}, {{"KERF", 0.1}, {"MATERIAL", "oak"}, {"T", 6}}, {},
       {{"T", 6}, {"MATERIAL", "oak"}, {"KERF", 0.1}}, {}},
      {"the number 3 equals 3", {{"T", 3}}, {{"T", 3}}, {}, {}, {}},
      {"the text 3 is not the number 3", {{"T", 3}}, {{"T", "3"}}, {}, {{"T", "3"}}, {}},
      {"a renamed key moves to its new key, at the end", {}, {{"BLOCK", 4}, {"W", 60}}, {{"W", 60}, {"SPACER", 4}},
       {}, {}},
      {"a renamed key whose new key is set is dropped", {}, {{"SPACER", 2}, {"BLOCK", 4}}, {{"SPACER", 2}}, {}, {}},
      {"a retired choice becomes what replaced it",
       {},
       {{"SIZE", "d20"}, {"W", 90}, {"LID", 2}, {"D", 70}, {"H", 40}},
       // The record's settings are ordered by key: DICE is appended before SPACER.
       {{"SIZE", "fitted"}, {"W", 60}, {"D", 60}, {"H", 120}, {"DICE", 20}, {"SPACER", 3}},
       {{"SIZE", "d20"}, {"LID", 2}},
       {"SIZE: the d20 tower is now the fitted tower"}},
      {"a retired choice matches exactly", {}, {{"SIZE", "D20"}, {"W", 90}}, {{"SIZE", "D20"}, {"W", 90}}, {}, {}},
      {"two records in a row", {}, {{"SIZE", "a"}}, {{"SIZE", "c"}}, {{"SIZE", "a"}},
       {"SIZE: a became b", "SIZE: b became c"}},
      {"a preset parameter the item lacks", {}, {{"W", 60}}, {{"W", 60}, {"SIZE", "custom"}}, {}, {}, {}, "SIZE"},
      {"a preset parameter the item sets", {}, {{"SIZE", "d6"}}, {{"SIZE", "d6"}}, {}, {}, {}, "SIZE"},
      {"a clamped value keeps its place",
       {},
       {{"W", 500}, {"H", 40}},
       {{"W", 200}, {"H", 40}},
       {{"W", 500}},
       {"W: 500 is above 200; clamped; the original kept aside"}},
      {"a reset value goes",
       {},
       {{"W", "abc"}, {"H", 40}},
       {{"H", 40}},
       {{"W", "abc"}},
       {"W: abc is not a number; reset to the default; the original kept aside"}},
      {"an accepted value is written back silently", {}, {{"W", " 12 "}}, {{"W", 12}}, {}, {}},
      {"unknown values go, a decal's read stays",
       {},
       {{"W", 60}, {"OLD", 3}, {"LABEL", "hi"}, {"X", document::ParamValue::List{1, 2}}},
       {{"W", 60}, {"LABEL", "hi"}},
       {{"OLD", 3}, {"X", document::ParamValue::List{1, 2}}},
       {"OLD: tower: no such parameter; 3 kept aside", "X: tower: no such parameter; [1, 2] kept aside"},
       {label}},
  };
  for (const MigrationCase& each : cases) {
    // A fresh definition for each row, because preset is written into it and must not carry over
    // to the next row.
    FakeProductDef def = tower_def();
    def.preset = each.preset;
    const FakeProduct product(def);
    const Catalog catalog;
    const mark_base::Settings stock(each.stock);
    RepairReport report;
    // The 5 is an arbitrary place on the cut list. Every finding must repeat it, which shows that
    // the place is taken from the context and not assumed to be 0. The empty braces start the
    // retained values off empty.
    ItemRepairContext context{catalog, stock, report, 5, {}};
    document::CutListItem saved = saved_item("tower", each.values);
    saved.decals = each.decals;
    // A separate copy is migrated, so the saved item still holds its original values while the
    // function works.
    document::ParamSet values = saved.params;
    migrate_item_values(context, product, saved, values);
    EXPECT_EQ(values, each.migrated) << each.what;
    EXPECT_EQ(context.retained, each.retained) << each.what;
    std::vector<std::string> messages;
    for (const RepairIssue& found : report) {
      messages.push_back(found.subject + ": " + found.message);
      EXPECT_EQ(found.item, std::optional<std::uint32_t>(5)) << each.what;
    }
    EXPECT_EQ(messages, each.messages) << each.what;
  }
}

// Calls the sweep alone with a context that already retains something, to pin down both the order
// of the findings and what happens when a key is retained twice.
TEST(SweepUnknownParams, TakesOffWhatNothingReadsInOrder) {
  const FakeProduct product(tower_def());
  const Catalog catalog;
  const mark_base::Settings stock;
  RepairReport report;
  // X is already retained before the sweep and is also among the values to be swept. The earlier
  // "kept before" has to win: the 4 is taken off the item and reported, but does not replace the
  // first retained value.
  ItemRepairContext context{catalog, stock, report, 1, {{"X", "kept before"}}};
  document::ParamSet values = {{"W", 60}, {"OLD", 3}, {"X", 4}, {"LABEL", "a"}};
  // Double braces, unlike the single ones in the migration table, are not expected to count as
  // reading LABEL. The decal therefore does not protect the value, and LABEL is swept with the
  // others.
  const document::Decal template_only = document::Decal::create("front", "text", "{{LABEL}}", 0, 0, 10, 10, 0, "");
  sweep_unknown_params(context, product, values, decal_read_names({template_only}), "no such parameter");
  EXPECT_EQ(values, (document::ParamSet{{"W", 60}}));
  EXPECT_EQ(context.retained, (document::ParamSet{{"X", "kept before"}, {"OLD", 3}, {"LABEL", "a"}}));
  // The findings follow the order of the values, OLD, X, LABEL, and not the order of retained,
  // where X comes first because it was there before the sweep.
  EXPECT_EQ(report, (RepairReport{
                        {1, std::nullopt, "OLD", "tower: no such parameter; 3 kept aside", IssueKind::UNKNOWN_PARAM},
                        {1, std::nullopt, "X", "tower: no such parameter; 4 kept aside", IssueKind::UNKNOWN_PARAM},
                        {1, std::nullopt, "LABEL", "tower: no such parameter; a kept aside", IssueKind::UNKNOWN_PARAM},
                    }));
  // An empty set of values must yield no finding at all.
  document::ParamSet none;
  report.clear();
  sweep_unknown_params(context, product, none, {}, "no such parameter");
  EXPECT_TRUE(report.empty());
}

// ---------------------------------------------------------------------------
// Trial build and repairs inside the open

Catalog box_catalog(std::function<bool(const mark_base::Settings&)> builds) {
  FakeProductDef box;
  box.id = "box";
  box.form = {number_entry("W", 50, 10, 200), number_entry("H", 40, 10, 200)};
  box.check = [builds = std::move(builds)](const mark_base::Settings& settings) -> Status {
    if (builds(settings)) return ok();
    return fail("box: W and H do not fit the board");
  };
  return fake_catalog({{"core", "Core", {box}}});
}

// Wraps an item in a design whose stock sets T to 6. That 6 is the thickness the mount test later
// expects to see in the log.
document::Design one_item(document::CutListItem item) {
  document::Design design;
  design.stock.id = "stock-1";
  design.stock.params = {{"T", 6}};
  design.items = {std::move(item)};
  return design;
}

// Opens a one-item design for each way a trial build can go: it passes at once, passes after one
// value is moved, passes only with every value reset, or never passes.
TEST(ValuesThatBuild, RepairsAnItemTheProductRefusesOrKeepsItAside) {
  struct Case {
    std::string what;
    std::function<bool(const mark_base::Settings&)> builds;
    document::ParamSet saved;
    // An empty map and no map mean different things: the empty map is an item that stays on the
    // list with every value at its default.
    std::optional<mark_base::Settings::Map> values;  // none: kept aside
    document::ParamSet retained;
    std::vector<std::string> messages;
  };
  // In the second row W is saved as 150 and the predicate takes up to 120, so W moves to 120, H
  // stays at 30 and 150 is retained. The third predicate wants both keys absent, so resetting one
  // of them is not enough. In the last row W is first clamped from 500 to 200, then nothing
  // builds; the item is kept aside with its saved 500, so that row lists no retained values.
  const Case cases[] = {
      {"builds at once", [](const mark_base::Settings&) { return true; }, {{"W", 90}, {"H", 30}},
       mark_base::Settings::Map{{"H", 30}, {"W", 90}}, {}, {}},
      {"one dimension moved", [](const mark_base::Settings& s) { return s.number("W", 50) <= 120; },
       {{"W", 150}, {"H", 30}}, mark_base::Settings::Map{{"H", 30}, {"W", 120}}, {{"W", 150}},
       {"W: box: W and H do not fit the board. W is moved to 120, the nearest value it accepts; the saved value, 150, is kept aside."}},
      {"every value reset", [](const mark_base::Settings& s) { return s.find("W") == nullptr && s.find("H") == nullptr; },
       {{"W", 150}, {"H", 30}}, mark_base::Settings::Map{}, {{"W", 150}, {"H", 30}},
       {"box: box: W and H do not fit the board. Every setting is reset to its default; the saved values are kept aside."}},
      {"nothing builds", [](const mark_base::Settings&) { return false; }, {{"W", 500}, {"H", 30}}, std::nullopt, {},
       {"W: 500 is above 200; clamped; the original kept aside",
        "box: box: W and H do not fit the board; not valid even at its defaults on this stock; the item is kept "
        "aside"}},
  };
  for (const Case& each : cases) {
    const Catalog catalog = box_catalog(each.builds);
    RepairReport report;
    document::Design saved = one_item(saved_item("box", each.saved));
    Result<SessionDesign> design = repair_loaded_design(saved, catalog, report);
    ASSERT_TRUE(design) << each.what;
    std::vector<std::string> messages;
    for (const RepairIssue& found : report) messages.push_back(found.subject + ": " + found.message);
    EXPECT_EQ(messages, each.messages) << each.what;
    // Compares the saved design with the repaired one, so a value that is neither on an item nor
    // kept somewhere would show up here whatever the row.
    EXPECT_TRUE(lost_values(saved, *design).empty()) << each.what;
    if (!each.values) {
      ASSERT_EQ(design->kept_aside.size(), 1u) << each.what;
      // The item kept aside carries the values as saved, not the clamped ones from the failed
      // attempt to repair it.
      EXPECT_EQ(design->kept_aside[0].params, each.saved) << each.what;
      // The finding that sets the item aside comes last, after those of the attempts before it. It
      // points into kept_aside and has no place on the cut list.
      EXPECT_EQ(report.back().kind, IssueKind::INVALID_ITEM);
      EXPECT_EQ(report.back().kept_aside, std::optional<std::uint32_t>(0));
      EXPECT_EQ(report.back().item, std::nullopt);
      continue;
    }
    ASSERT_EQ(design->items.size(), 1u) << each.what;
    EXPECT_EQ(design->items[0].params.values(), *each.values) << each.what;
    EXPECT_EQ(design->items[0].retained, each.retained) << each.what;
    for (const RepairIssue& found : report) EXPECT_EQ(found.item, std::optional<std::uint32_t>(0)) << each.what;
  }
}

// Bounds the work of an open in which nothing can ever build. The wide range of W gives the search
// far more values to try than the budget allows, so the budget and not the range ends it.
TEST(ValuesThatBuild, NoOpenExceedsItsTrialBudget) {
  FakeProductDef wide;
  wide.id = "wide";
  wide.form = {number_entry("W", 10, 0, 1e6)};
  wide.check = [](const mark_base::Settings&) -> Status { return fail("wide: W never fits"); };
  const Catalog catalog = fake_catalog({{"core", "Core", {wide}}});
  // Forty identical items, enough to use up the shared search trials: at 600 each, 33 items take
  // 19,800, the next has 200 left, and the remaining six get none.
  std::vector<document::CutListItem> items(40, saved_item("wide", {{"W", 5}}));
  document::Design saved = one_item(items[0]);
  saved.items = items;
  RepairReport report;
  // The counter is reached through a pointer, so checks run by the product in the catalog are seen
  // through this definition too. Taking the value first leaves out checks made before the open.
  const long before = *wide.checks;
  Result<SessionDesign> design = repair_loaded_design(saved, catalog, report);
  ASSERT_TRUE(design);
  // 120 trials alone, 120 repeated in turn and 20,000 of search come to 20,240. The equality is
  // exact, so a change in how trials are shared out shows up here even if the total falls.
  EXPECT_EQ(design->kept_aside.size(), 40u);
  // Each item, tried alone first with no search trials to give: one first
  // trial, one reset one, one reset all; then, since it wanted a search, in
  // turn: those three again and its share of the search (600 each until the
  // open's 20,000 are spent).
  EXPECT_EQ(*wide.checks - before, 40 * 3 + 40 * 3 + 20000);
}

// The items are repaired side by side, each alone, and taken in order: an
// item's findings carry its place on the repaired cut list, whatever was kept
// aside before it, and those of an item kept aside move onto it.
TEST(ValuesThatBuild, ItemsRepairedSideBySideKeepTheirPlacesInTheFindings) {
  // Fixes the processor count at four so that the thread check at the end does not depend on the
  // machine running the test.
  test_support::ScopedOverride processors(set_processor_count_override, 4);
  FakeProductDef box;
  box.id = "box";
  box.form = {number_entry("W", 10, 0, 200)};
  // Held by shared pointer because the check is stored as a copyable function and a mutex cannot
  // be copied; every copy of the check then writes to the same set.
  auto threads = std::make_shared<std::pair<std::mutex, std::set<std::thread::id>>>();
  box.check = [threads](const mark_base::Settings&) -> Status {
    // The pause gives other workers time to pick up items. It comes before the lock is taken,
    // since sleeping while holding it would make the checks wait for one another.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard guard(threads->first);
    threads->second.insert(std::this_thread::get_id());
    return ok();
  };
  const Catalog catalog = fake_catalog({{"core", "Core", {box}}});
  document::Design saved = one_item(saved_item("gone", {}));
  // The item passed to one_item is only a placeholder; what is wanted from that call is the stock.
  saved.items.clear();
  // Every third item names a product the catalog lacks and is kept aside, 20 in all. The other 40
  // have W above 200 and are clamped. Each item thus gives exactly one finding, which lets the
  // loop below match findings to items one to one.
  for (int n = 0; n < 60; ++n) saved.items.push_back(saved_item(n % 3 == 0 ? "gone" : "box", {{"W", 500.0 + n}}));
  RepairReport report;
  Result<SessionDesign> design = repair_loaded_design(saved, catalog, report);
  ASSERT_TRUE(design);
  ASSERT_EQ(design->items.size(), 40u);
  ASSERT_EQ(design->kept_aside.size(), 20u);
  // Two separate counts, one for the repaired list and one for the items kept aside. Saved item 4,
  // for example, is expected at place 2 on the list, because items 0 and 3 were kept aside before
  // it.
  std::uint32_t on_list = 0;
  std::uint32_t kept = 0;
  std::size_t issue = 0;
  for (int n = 0; n < 60; ++n) {
    SCOPED_TRACE(n);
    // Stops the test before report is indexed past its end if a finding is absent.
    ASSERT_LT(issue, report.size());
    if (n % 3 == 0) {
      EXPECT_EQ(report[issue].item, std::nullopt);
      EXPECT_EQ(report[issue].kept_aside, std::optional<std::uint32_t>(kept++));
    } else {
      EXPECT_EQ(report[issue].item, std::optional<std::uint32_t>(on_list++));
      EXPECT_EQ(report[issue].subject, "W");
    }
    ++issue;
  }
  // Every finding has been matched, so no item produced a second one.
  EXPECT_EQ(issue, report.size());
  EXPECT_GT(threads->second.size(), 1u) << "the items are checked side by side";
}

// With the token cancelled before the open starts, the product's check must not run even once. The
// open still returns a design: the item is kept aside, with the cancellation given as the reason
// in its single finding.
TEST(ValuesThatBuild, ACancelledOpenStopsPromptly) {
  FakeProductDef wide;
  wide.id = "wide";
  wide.form = {number_entry("W", 10, 0, 1e6)};
  wide.check = [](const mark_base::Settings&) -> Status { return fail("wide: W never fits"); };
  const Catalog catalog = fake_catalog({{"core", "Core", {wide}}});
  document::Design saved = one_item(saved_item("wide", {{"W", 5}}));
  RepairReport report;
  CancelToken token;
  token.cancel();
  Result<SessionDesign> design =
      run_with_token(&token, [&] { return repair_loaded_design(saved, catalog, report); });
  ASSERT_TRUE(design);
  EXPECT_EQ(*wide.checks, 0);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].message,
            "placement cancelled: its token was cancelled; not valid even at its defaults on this stock; the item is "
            "kept aside");
}

// ---------------------------------------------------------------------------
// Decals and mounts, through a probe standing in for the job pipeline

struct ProbeLog {
  std::vector<std::pair<double, double>> mounts;  // thickness, tool of each cut
  // Decals drawn and counted, by payload, from however many threads.
  std::mutex lock;
  // Multisets, because a plain set would hide a decal that was drawn or counted twice.
  std::multiset<std::string> drawn;
  std::multiset<std::string> counted;
  std::set<std::thread::id> drawing_threads;
  // Zero unless a test sets it. A longer draw makes it likelier that several threads are drawing
  // at once.
  std::chrono::milliseconds draw_time{0};

  // list has to be one of this log's own two sets. The address comparison tells them apart, so
  // thread ids are recorded for draws and not for edge counts.
  void note(std::multiset<std::string>& list, const std::string& payload) {
    std::lock_guard guard(lock);
    list.insert(payload);
    if (&list == &drawn) drawing_threads.insert(std::this_thread::get_id());
  }
};

// Parts with made-up rules that let a test choose the outcome through the decal or mount itself:
// the payload "throw" throws, the kind "svg" fails, the width gives the segment count, the height
// gives the pixels, and a mount with x above 100 is refused.
class FakeParts final : public ItemParts {
 public:
  FakeParts(std::shared_ptr<ProbeLog> log) : log_(std::move(log)) {}
  std::vector<std::string> part_names() const override { return {"front", "back"}; }
  Status draw_decal(const document::Decal& decal, const product::Product&, const mark_base::Settings&) override {
    // Logged before any outcome is decided, so a draw that fails or throws is recorded as well.
    // The sleep that follows is outside the lock, which leaves other threads free to draw
    // meanwhile.
    log_->note(log_->drawn, decal.payload);
    std::this_thread::sleep_for(log_->draw_time);
    if (decal.payload == "throw") throw std::runtime_error("the art renderer gave up");
    if (decal.kind == "svg") return fail("the artwork is not SVG");
    return ok();
  }
  // A decal's art has as many edges as its box is millimetres wide.
  Result<std::size_t> decal_segments(const document::Decal& decal, const product::Product&, const mark_base::Settings&) const override {
    log_->note(log_->counted, decal.payload);
    return static_cast<std::size_t>(decal.width);
  }
  // A raster decal's image is its payload, of as many pixels as its height.
  DecalImage decal_image(const document::Decal& decal, const product::Product&, const mark_base::Settings&) const override {
    if (decal.kind != "raster") return {};
    // Equal payloads hash alike and so pass for the same image, which is what lets the pixel
    // budget charge a repeated image once.
    return {std::hash<std::string>{}(decal.payload), static_cast<std::uint64_t>(decal.height)};
  }
  Status cut_mount(const document::Mount& mount, double thickness, double tool) override {
    // Logged before the refusal, so a mount that cannot be cut still leaves its thickness and tool
    // in the log.
    log_->mounts.emplace_back(thickness, tool);
    if (mount.x > 100) return fail("a 4 mm mount on front at (120, 0) comes within 1 mm of the edge; move it or make it smaller");
    return ok();
  }

 private:
  std::shared_ptr<ProbeLog> log_;
};

class FakeProbe final : public ItemPartsProbe {
 public:
  explicit FakeProbe(std::shared_ptr<ProbeLog> log) : log_(std::move(log)) {}
  // Ignores the item and its settings: every item gets new parts with the same rules, all writing
  // to the one log.
  Result<std::unique_ptr<ItemParts>> assemble(const JobItem&, const mark_base::Settings&) const override {
    return std::unique_ptr<ItemParts>(std::make_unique<FakeParts>(log_));
  }

 private:
  std::shared_ptr<ProbeLog> log_;
};

// Installs the fake probe for as long as the object lives. The destructor takes it out again even
// when an ASSERT returns early, so a later test that expects no probe does not find this one.
struct ProbeInstalled {
  std::shared_ptr<ProbeLog> log = std::make_shared<ProbeLog>();
  ProbeInstalled() { set_item_parts_probe(std::make_shared<FakeProbe>(log)); }
  ~ProbeInstalled() { set_item_parts_probe(nullptr); }
};

document::Decal decal(std::string part, std::string kind, std::string payload) {
  return document::Decal::create(std::move(part), std::move(kind), std::move(payload), 0, 0, 10, 10, 0, "");
}

// One item meets each kind of refusal: an unknown part, a failed draw, a draw that throws and a
// mount too near the edge. The rest of the item must still come through.
TEST(DecalAndMountChecks, WhatCannotBeMadeIsSetAsideOnTheItem) {
  ProbeInstalled probe;
  const Catalog catalog = box_catalog([](const mark_base::Settings&) { return true; });
  document::CutListItem item = saved_item("box", {{"W", 90}, {"LABEL", "Ann"}, {"TAG", "t-1"}, {"MATERIAL", "oak"}});
  item.decals = {decal("front", "text", "{MATERIAL} {TAG}"), decal("lid", "text", "x"),
                 decal("back", "svg", "<svg/>{LABEL}"), decal("back", "text", "throw")};
  item.mounts = {document::Mount{"front", 10, 10, 4, 0, 0, {}}, document::Mount{"front", 120, 0, 4, 0, 0, {}}};
  document::Design saved = one_item(item);
  // The stock now sets the same key as the item with another value, so the item's "oak" is first
  // taken off and reported.
  saved.stock.params.insert_or_assign("MATERIAL", "birch");
  RepairReport report;
  Result<SessionDesign> design = repair_loaded_design(saved, catalog, report);
  ASSERT_TRUE(design);
  ASSERT_EQ(design->items.size(), 1u);
  const JobItem& checked = design->items[0];
  EXPECT_EQ(checked.decals, (std::vector<document::Decal>{item.decals[0]}));
  EXPECT_EQ(checked.kept_decals, (std::vector<document::Decal>{item.decals[1], item.decals[2], item.decals[3]}));
  // Only the mount at x 120 is refused; the one at x 10 stays.
  EXPECT_EQ(checked.mounts, (std::vector<document::Mount>{item.mounts[0]}));
  EXPECT_EQ(checked.kept_mounts, (std::vector<document::Mount>{item.mounts[1]}));
  // MATERIAL, taken off as a stock setting, comes back for the decal that
  // reads it; LABEL goes with the decal set aside.
  EXPECT_EQ(checked.params.values(), (mark_base::Settings::Map{{"MATERIAL", "oak"}, {"TAG", "t-1"}, {"W", 90}}));
  EXPECT_EQ(checked.retained, (document::ParamSet{{"LABEL", "Ann"}}));
  // The order is part of what is checked: the stock setting first, then the decals in saved order,
  // then the value that only a refused decal read, and the mount last. The finding about MATERIAL
  // stays even though the value goes back on the item.
  EXPECT_EQ(report, (RepairReport{
                        {0, std::nullopt, "MATERIAL", "the job stock sets birch; the item's oak kept aside",
                         IssueKind::STOCK_PARAM_ON_ITEM},
                        {0, std::nullopt, "lid", "the text decal cannot be drawn: box has no part 'lid'; kept aside",
                         IssueKind::INVALID_DECAL},
                        {0, std::nullopt, "back", "the svg decal cannot be drawn: the artwork is not SVG; kept aside",
                         IssueKind::INVALID_DECAL},
                        {0, std::nullopt, "back",
                         "the text decal cannot be drawn: the art renderer gave up; kept aside",
                         IssueKind::INVALID_DECAL},
                        {0, std::nullopt, "LABEL", "box: only a decal kept aside reads it; Ann kept aside",
                         IssueKind::UNKNOWN_PARAM},
                        {0, std::nullopt, "front",
                         "the mount cannot be cut: a 4 mm mount on front at (120, 0) comes within 1 mm of the edge; "
                         "move it or make it smaller; kept aside",
                         IssueKind::INVALID_MOUNT},
                    }));
  // Both mounts were tried, the refused one included. The 6 is the design's T; the stock sets no
  // TOOL, so 3.175 is the default.
  EXPECT_EQ(probe.log->mounts, (std::vector<std::pair<double, double>>{{6, 3.175}, {6, 3.175}}));
  EXPECT_TRUE(lost_values(saved, *design).empty());
}

TEST(DecalAndMountChecks, DecalsPastTheOpensSegmentBudgetAreSetAsideAndSmallerOnesStillFit) {
  ProbeInstalled probe;
  const Catalog catalog = box_catalog([](const mark_base::Settings&) { return true; });
  // The width stands for the segment count, as the fake parts return it.
  const auto sized = [](double segments) { return document::Decal::create("front", "text", "x", 0, 0, segments, 10, 0, ""); };
  document::CutListItem first = saved_item("box", {});
  first.decals = {sized(400), sized(400)};
  document::CutListItem second = saved_item("box", {});
  second.decals = {sized(400), sized(100)};  // the 400 would pass 1000; the 100 still fits
  document::Design saved = one_item(first);
  saved.items.push_back(second);
  store::OpenLimits limits;
  limits.decal_segments = 1000;
  // One budget serves the whole open, so the second item starts from what the first has spent.
  store::OpenBudget counts(limits);
  RepairReport report;
  Result<SessionDesign> design = repair_loaded_design(saved, catalog, report, &counts);
  ASSERT_TRUE(design);
  ASSERT_EQ(design->items.size(), 2u);
  EXPECT_EQ(design->items[0].decals, first.decals);
  EXPECT_EQ(design->items[1].decals, (std::vector<document::Decal>{second.decals[1]}));
  EXPECT_EQ(design->items[1].kept_decals, (std::vector<document::Decal>{second.decals[0]}));
  // After the first item 800 is spent. The next 400 would make 1200 and is refused without being
  // charged, and then 100 brings the total to 900.
  EXPECT_EQ(report, (RepairReport{{1, std::nullopt, "front",
                                   "the text decal cannot be drawn: the design's decals would come to more than 1000 "
                                   "segments: this one has 400, and those drawn before it 800; kept aside",
                                   IssueKind::INVALID_DECAL}}));
  EXPECT_EQ(counts.decal_segments, 900u);
  EXPECT_TRUE(lost_values(saved, *design).empty());
}

// Raster images are charged by the pixels they decode, each distinct image
// once: the same image on many decals costs one decode, and a new image that
// would pass the bound is set aside while a smaller one still fits.
TEST(DecalAndMountChecks, RasterImagesPastTheOpensPixelBudgetAreSetAside) {
  ProbeInstalled probe;
  const Catalog catalog = box_catalog([](const mark_base::Settings&) { return true; });
  // The height stands for the pixel count and the name is the payload, so images with equal names
  // count as one.
  const auto image = [](std::string name, double pixels) {
    return document::Decal::create("front", "raster", std::move(name), 0, 0, 10, pixels, 0, "");
  };
  document::CutListItem first = saved_item("box", {});
  first.decals = {image("a", 600), image("a", 600), image("a", 600)};
  document::CutListItem second = saved_item("box", {});
  // "a" was charged 600 once with the first item. "b" would make 1100 and is refused, "c" makes
  // 900, and the last "a" costs nothing more.
  second.decals = {image("b", 500), image("c", 300), image("a", 600)};
  document::Design saved = one_item(first);
  saved.items.push_back(second);
  store::OpenLimits limits;
  limits.decal_pixels = 1000;
  store::OpenBudget counts(limits);
  RepairReport report;
  Result<SessionDesign> design = repair_loaded_design(saved, catalog, report, &counts);
  ASSERT_TRUE(design);
  ASSERT_EQ(design->items.size(), 2u);
  EXPECT_EQ(design->items[0].decals, first.decals);
  EXPECT_EQ(design->items[1].decals, (std::vector<document::Decal>{second.decals[1], second.decals[2]}));
  EXPECT_EQ(design->items[1].kept_decals, (std::vector<document::Decal>{second.decals[0]}));
  EXPECT_EQ(report, (RepairReport{{1, std::nullopt, "front",
                                   "the raster decal cannot be drawn: the design's raster images would come to more "
                                   "than 1000 pixels, each image counted once; kept aside",
                                   IssueKind::INVALID_DECAL}}));
  EXPECT_EQ(counts.decal_pixels, 900u);
  EXPECT_TRUE(lost_values(saved, *design).empty());
}

// The decals of one part are looked at and drawn side by side, a window at a
// time, and charged to the budget in saved order between the two: what
// passes, and every sentence, is what a check of the decals in turn gives,
// a decal the budget refuses is never drawn, and a raster image it refuses
// is never counted (counting its edges decodes it). 300 decals span several
// windows; the budget runs out in the second.
TEST(DecalAndMountChecks, ManyDecalsOfOnePartAreCheckedSideBySideAndChargedInOrder) {
  test_support::ScopedOverride processors(set_processor_count_override, 4);
  ProbeInstalled probe;
  probe.log->draw_time = std::chrono::milliseconds(1);
  const Catalog catalog = box_catalog([](const mark_base::Settings&) { return true; });
  document::CutListItem item = saved_item("box", {});
  for (int n = 0; n < 300; ++n) {
    const std::string name = "d" + std::to_string(n);
    // Six rasters, at 7, 57, 107 and so on, each with its own name and so each charged 400 pixels.
    // Two make 800; a third would pass 1000.
    if (n % 50 == 7) {
      item.decals.push_back(document::Decal::create("front", "raster", name, 0, 0, 10, 400, 0, ""));  // 400 pixels
    } else {
      // The widths run from 1 to 23, so near the end of the budget a wide decal can be refused
      // while a narrower one after it still fits.
      item.decals.push_back(document::Decal::create(n % 37 == 5 ? "lid" : "front", "text", name, 0, 0, 1 + n % 23, 10, 0, ""));
    }
  }
  store::OpenLimits limits;
  limits.decal_segments = 1500;
  limits.decal_pixels = 1000;
  store::OpenBudget counts(limits);
  // The check in turn, as the reference.
  std::size_t segments = 0;
  std::uint64_t pixels = 0;
  std::vector<document::Decal> passing;
  std::vector<document::Decal> kept;
  std::multiset<std::string> drawn;
  std::multiset<std::string> counted;
  RepairReport expected;
  const auto refuse = [&](const document::Decal& decal, const std::string& why) {
    kept.push_back(decal);
    expected.push_back({0, std::nullopt, decal.part, "the " + decal.kind + " decal cannot be drawn: " + why + "; kept aside",
                        IssueKind::INVALID_DECAL});
  };
  // The steps must come in the order the repair uses: part, then pixels, then segments. Each
  // refusal charges nothing for the step that refused it, and the spent totals feed into the later
  // sentences.
  for (const document::Decal& decal : item.decals) {
    if (decal.part == "lid") {
      refuse(decal, "box has no part 'lid'");
      continue;
    }
    if (decal.kind == "raster") {
      // No lookup of repeated images is needed here because the six names differ.
      if (pixels + 400 > limits.decal_pixels) {
        refuse(decal, "the design's raster images would come to more than 1000 pixels, each image counted once");
        continue;
      }
      pixels += 400;
    }
    // Recorded before the segment check, since the count is what that check compares. A decal
    // refused for its segments is thus counted but not drawn.
    counted.insert(decal.payload);
    const auto edges = static_cast<std::size_t>(decal.width);
    if (segments + edges > limits.decal_segments) {
      refuse(decal, "the design's decals would come to more than 1500 segments: this one has " +
                        std::to_string(edges) + ", and those drawn before it " + std::to_string(segments));
      continue;
    }
    segments += edges;
    drawn.insert(decal.payload);
    passing.push_back(decal);
  }
  ASSERT_GT(kept.size(), 100u) << "the budget runs out early enough";
  ASSERT_GT(passing.size(), 64u) << "and late enough: past the first window";

  RepairReport report;
  Result<SessionDesign> design = repair_loaded_design(one_item(item), catalog, report, &counts);
  ASSERT_TRUE(design);
  ASSERT_EQ(design->items.size(), 1u);
  EXPECT_EQ(design->items[0].decals, passing);
  EXPECT_EQ(design->items[0].kept_decals, kept);
  // Compares the full sentences, including the running segment totals in them, so charging decals
  // in the order threads finish would fail here.
  EXPECT_EQ(report, expected);
  EXPECT_EQ(counts.decal_segments, segments);
  EXPECT_EQ(counts.decal_pixels, pixels);
  EXPECT_EQ(probe.log->drawn, drawn) << "nothing past the budget is drawn";
  EXPECT_EQ(probe.log->counted, counted) << "no refused image is counted";
  EXPECT_GT(probe.log->drawing_threads.size(), 1u) << "the decals are drawn side by side";
}

// Calls the check directly instead of opening a design, since one_item would supply a T of 6.
TEST(DecalAndMountChecks, MountsAreCutOnDefaultsWhenTheStockSaysNothing) {
  ProbeInstalled probe;
  const Catalog catalog;
  auto box = std::make_shared<FakeProduct>(FakeProductDef{});
  document::CutListItem item = saved_item("box", {});
  item.mounts = {document::Mount{"front", 10, 10, 4, 0, 0, {}}};
  // A thickness or tool given as text counts as missing.
  for (const mark_base::Settings::Map& values : {mark_base::Settings::Map{}, mark_base::Settings::Map{{"T", "6"}, {"TOOL", "3"}}}) {
    // The log is shared by both passes, so it is emptied for each to leave only that pass's cut to
    // compare.
    probe.log->mounts.clear();
    const mark_base::Settings stock(values);
    RepairReport report;
    ItemRepairContext context{catalog, stock, report, 0, {}};
    const TrialContext trial{box, {}, stock};
    document::ParamSet building;
    std::optional<ItemMarks> marks = check_decals_and_mounts(context, trial, item, 1, building);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->mounts, item.mounts);
    EXPECT_EQ(probe.log->mounts, (std::vector<std::pair<double, double>>{{5.0, 3.175}}));
  }
}

// The decal's part and kind and the mount's x of 500 would each be refused by the fake parts. With
// no probe installed all of them stay, without a finding, and LABEL stays because the decal that
// reads it does.
TEST(DecalAndMountChecks, WithoutAProbeDecalsAndMountsPassUnchecked) {
  const Catalog catalog = box_catalog([](const mark_base::Settings&) { return true; });
  document::CutListItem item = saved_item("box", {{"LABEL", "x"}});
  item.decals = {decal("lid", "svg", "{LABEL}")};
  item.mounts = {document::Mount{"front", 500, 0, 4, 0, 0, {}}};
  RepairReport report;
  Result<SessionDesign> design = repair_loaded_design(one_item(item), catalog, report);
  ASSERT_TRUE(design);
  EXPECT_TRUE(report.empty());
  EXPECT_EQ(design->items[0].decals, item.decals);
  EXPECT_EQ(design->items[0].mounts, item.mounts);
  EXPECT_EQ(design->items[0].params.values(), (mark_base::Settings::Map{{"LABEL", "x"}}));
}

}  // namespace
}  // namespace kolvo::design::repair
