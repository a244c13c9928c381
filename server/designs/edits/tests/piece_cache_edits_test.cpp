// The kept builds on the edit path never go stale: after each kind of edit
// the design's parts (built through the store) equal a fresh build of the same
// design byte for byte, an edit builds only the item it changed, and readers
// of the design during a burst of edits see each revision whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/parallel_map.h"
#include "geometry/polygon.h"
#include "job/piece_cache.h"
#include "product/defined_pack.h"
#include "product/product_services.h"
#include "product/tests/catalog_product.h"
#include "product/tests/stub_product.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/edits/settings_rebuild.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/rebuild/stock_jobs.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/state/item_body.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/events/tests/silent_events.h"
#include "tests/support/scoped_override.h"

namespace kolvo::server {
namespace piece_cache_edits_test {

using namespace std::chrono_literals;

using kolvo::product::catalog::catalog_product;
using kolvo::server::testing::SilentEvents;

// A plate "sign" whose width is its definition's, not a setting: two
// instances of different widths stand for one product id before and after
// its pack is loaded again with another definition.
class SignProduct final : public product::test::PlainProduct {
 public:
  explicit SignProduct(double width) : PlainProduct("sign"), width_(width) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    ++builds;
    std::vector<part::CutListEntry> parts;
    parts.push_back(
        {part::PartGeometry("face", geometry::Polygon::rect(0, 0, width_, s.number("H", 40)).value(), 5), 1});
    return parts;
  }

  mutable std::atomic<int> builds{0};

 private:
  double width_;
};

class PieceCacheEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    product::install_product_services();
    tray = catalog_product("tray");
    ruler = catalog_product("ruler");
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(ruler, nullptr);
    SectionReaders readers;
    readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
    registry = std::make_unique<DesignRegistry>(std::make_shared<SilentEvents>(), readers);
    auto opened = open_design_session(*registry, {});
    ASSERT_TRUE(opened) << opened.error().message;
    session = *opened;
    replace_current_design(*registry, session);
    for (const auto& product : {tray, ruler, std::shared_ptr<const product::Product>(std::make_shared<SignProduct>(80))}) {
      design::JobItem item;
      item.product = product;
      item.order = "1";
      auto added = add_item_and_rebuild(session, std::move(item));
      ASSERT_TRUE(added) << added.error().text();
    }
  }
  void TearDown() override {
    if (session) (void)await_stock_job(*session, std::nullopt, 60s);
    registry.reset();
  }

  // The edit as the item routes make it: the edited item checked against the
  // design (its build, then its decals), then committed with the rebuild.
  EditResult<> edit(std::size_t place, const std::function<void(DesignState&, design::JobItem&)>& change) {
    std::lock_guard lock(session->mutex);
    DesignState& state = session->state;
    // The change is the edit's own, made after its snapshot: an edit whose
    // result is the design it found changes nothing and builds nothing.
    return apply_checked_edit(session, state, [&](DesignState& edited) -> EditResult<> {
      design::JobItem body = edited.items[place].body;
      change(edited, body);
      KOLVO_TRY(const mark_base::Settings params, check_item_against_design(edited, body));
      KOLVO_TRY_STATUS(check_item_decals(body, params));
      if (Status replaced = replace_item_body(edited.items[place], std::move(body)); !replaced)
        return fail(EditFailure::invalid(replaced.error().message));
      return {};
    });
  }

  // The design's parts as they stand, and the same design built with an
  // empty store.
  std::pair<PartList, PartList> kept_and_fresh() {
    std::lock_guard lock(session->mutex);
    const DesignState& state = session->state;
    PartList kept = state.parts;
    job::clear_piece_cache();
    auto stocks = rebuild_stock_list(state.stocks, session->readers.machine);
    EXPECT_TRUE(stocks);
    auto jobs = build_stock_jobs(*stocks, clone_items_for_rebuild(state.unbuildable_items, state.items), nullptr);
    EXPECT_TRUE(jobs) << (jobs ? "" : jobs.error().text());
    PartList fresh;
    if (jobs)
      for (const StockJob& job : *jobs) fresh.insert(fresh.end(), job.job.geometries.begin(), job.job.geometries.end());
    return {std::move(kept), std::move(fresh)};
  }

  std::shared_ptr<const product::Product> tray;
  std::shared_ptr<const product::Product> ruler;
  std::unique_ptr<DesignRegistry> registry;
  std::shared_ptr<DesignSession> session;
};

TEST_F(PieceCacheEdits, EveryKindOfEditLeavesThePartsOfAFreshBuild) {
  struct Case {
    const char* what;
    std::size_t place;
    bool changes_parts;
    std::function<void(DesignState&, design::JobItem&)> change;
  };
  const std::vector<Case> cases = {
      {"a parameter", 0, true,
       [](DesignState&, design::JobItem& body) {
         body.params.set("SIZE", "custom");  // a preset's size would stand over L
         body.params.set("L", 230.0);
       }},
      {"the parameter back to a value built before", 0, true,
       [](DesignState&, design::JobItem& body) { body.params.set("L", 200.0); }},
      {"a stock setting", 1, true,
       [](DesignState& state, design::JobItem&) { state.stocks.default_params.insert_or_assign("T", 4.0); }},
      {"the item's order", 1, false, [](DesignState&, design::JobItem& body) { body.order = "2"; }},
      {"a decal", 0, true,
       [](DesignState&, design::JobItem& body) {
         body.decals.push_back(document::Decal::create("bottom", "text", "Kolvo", 20, 20, 60, 15, 0, ""));
       }},
      {"the decal's text", 0, true, [](DesignState&, design::JobItem& body) { body.decals.front().payload = "Tray"; }},
      {"the product's pack loaded again with another definition", 2, true,
       [](DesignState&, design::JobItem& body) { body.product = std::make_shared<SignProduct>(120); }},
  };
  auto [before, first] = kept_and_fresh();
  ASSERT_EQ(before, first);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const EditResult<> edited = edit(row.place, row.change);
    ASSERT_TRUE(edited) << edited.error().text();
    auto [kept, fresh] = kept_and_fresh();
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(kept == fresh);
    if (row.changes_parts) {
      EXPECT_NE(kept, before);
    }
    before = std::move(kept);
  }
  // The sign's new definition is the one cut.
  const auto face = std::find_if(before.begin(), before.end(),
                                 [](const part::SharedCutListEntry& part) { return part.geometry->name == "face"; });
  ASSERT_NE(face, before.end());
  EXPECT_DOUBLE_EQ(face->geometry->outline.bounds().max_x - face->geometry->outline.bounds().min_x, 120.0);
}

// An edit that does not rebuild leaves the built parts as they were: one
// under a hold (committed, its rebuild left to the hold's end) and one that
// is refused (rolled back).
TEST_F(PieceCacheEdits, AnEditThatDoesNotRebuildKeepsTheBuiltParts) {
  struct Case {
    const char* what;
    bool held;
    bool refused;
  };
  for (const Case& row : {Case{"under a hold", true, false}, Case{"refused", false, true}}) {
    SCOPED_TRACE(row.what);
    std::lock_guard lock(session->mutex);
    DesignState& state = session->state;
    const PartList before = state.parts;
    ASSERT_FALSE(before.empty());
    if (row.held) ++state.rebuild_hold;
    const EditResult<> edited = apply_checked_edit(session, state, [&](DesignState& design) -> EditResult<> {
      design.items[0].body.params.set("L", 210.0);
      if (row.refused) return fail(EditFailure::invalid("refused"));
      return {};
    });
    if (row.held) --state.rebuild_hold;
    EXPECT_EQ(edited.has_value(), !row.refused);
    EXPECT_TRUE(state.parts == before);
  }
}

TEST_F(PieceCacheEdits, AnEditBuildsOnlyTheEditedItem) {
  const auto* sign = dynamic_cast<const SignProduct*>(session->state.items[2].body.product.get());
  ASSERT_NE(sign, nullptr);
  const int sign_builds = sign->builds.load();
  const job::ProductMemoCounts start = job::piece_cache_counts();
  ASSERT_TRUE(edit(0, [](DesignState&, design::JobItem& body) {
    body.params.set("SIZE", "custom");
    body.params.set("L", 240.0);
  }));
  const job::ProductMemoCounts after = job::piece_cache_counts();
  // The tray is built for its admission and, with the machine values laid
  // over its stock, for the rebuild; the ruler and the sign come from the store.
  EXPECT_GE(after.misses - start.misses, 1u);
  EXPECT_LE(after.misses - start.misses, 2u);
  EXPECT_GE(after.hits - start.hits, 2u);
  EXPECT_EQ(sign->builds.load(), sign_builds);
}

// A change of the board's size, edge, clamping border or spacing builds
// again only the items whose builds look at it: none of these three does, so
// the check the edit makes first and the rebuild after it both find every
// item in the store, and the parts still equal a fresh build under the new
// values.
TEST_F(PieceCacheEdits, ABoardSizeEditBuildsNoItemThatNeverReadsIt) {
  const auto* sign = dynamic_cast<const SignProduct*>(session->state.items[2].body.product.get());
  ASSERT_NE(sign, nullptr);
  const std::vector<std::pair<const char*, nlohmann::ordered_json>> edits = {
      {"SHEET_L", 610.0},   {"SHEET_L", 620.0},      {"SHEET_W", 1180.0},
      {"KEEP_STOCK", 4.5},  {"CLAMP_BORDER", 8.0},   {"SHEET_EDGE_STOCK", "yes"},
  };
  for (const auto& [key, value] : edits) {
    SCOPED_TRACE(key);
    // The store's counts are the process's: no nest of an earlier revision
    // may still be at work in the window counted.
    ASSERT_TRUE(await_stock_job(*session, std::nullopt, 60s));
    const int sign_builds = sign->builds.load();
    const job::ProductMemoCounts start = job::piece_cache_counts();
    const EditResult<> edited = rebuild_session_with_settings(session, nlohmann::ordered_json{{key, value}});
    ASSERT_TRUE(edited) << edited.error().text();
    ASSERT_TRUE(await_stock_job(*session, std::nullopt, 60s));
    const job::ProductMemoCounts after = job::piece_cache_counts();
    EXPECT_EQ(sign->builds.load(), sign_builds);
    EXPECT_EQ(after.misses - start.misses, 0u);
    EXPECT_GE(after.hits - start.hits, 3u);  // the tray, the ruler and the sign, each at least once
    auto [kept, fresh] = kept_and_fresh();
    EXPECT_TRUE(kept == fresh);
  }
}

// After a stock edit the answer works out every item's readouts, warnings and
// own board again, side by side: each item's stand in the design's order and
// are its own (every tray's readout is its own length's), at one processor as
// at several, and a new spacing or kerf gives each its readouts anew.
TEST_F(PieceCacheEdits, TheAnswerAfterAStockEditGivesEachItemItsOwnReadoutsInOrder) {
  for (int i = 0; i < 7; ++i) {
    design::JobItem item;
    item.product = tray;
    item.order = "1";
    item.params.set("SIZE", "custom");
    item.params.set("L", 150.0 + 10.0 * i);
    auto added = add_item_and_rebuild(session, std::move(item));
    ASSERT_TRUE(added) << added.error().text();
  }
  struct Case {
    nlohmann::ordered_json patch;
    unsigned processors;
  };
  const std::vector<Case> cases = {
      {{{"KEEP_STOCK", 3.7}}, 4}, {{{"KERF", 0.23}}, 4}, {{{"KEEP_STOCK", 4.1}}, 1},
      {{{"KERF", 0.27}}, 1},      {{{"KEEP_STOCK", 3.7}, {"KERF", nullptr}}, 1},
  };
  std::vector<std::string> answers;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.patch.dump() + " at " + std::to_string(row.processors) + " processors");
    const test_support::ScopedOverride processors(set_processor_count_override, row.processors);
    const EditResult<> edited = rebuild_session_with_settings(session, row.patch);
    ASSERT_TRUE(edited) << edited.error().text();
    const DesignView view = build_design_view(*session);
    std::vector<std::string> ids;
    {
      std::shared_lock lock(session->mutex);
      for (const StoredItem& item : session->state.items) ids.push_back(item.id);
    }
    ASSERT_EQ(view.items.size(), ids.size());
    for (std::size_t at = 0; at < ids.size(); ++at) {
      EXPECT_EQ(view.items[at].id, ids[at]);
      if (view.items[at].product != "tray" || !view.items[at].params.contains("L")) continue;
      const double length = view.items[at].params.value("L", 0.0);
      const std::string outside = std::to_string(static_cast<int>(length)) + " ×";
      ASSERT_FALSE(view.items[at].readouts.empty());
      EXPECT_TRUE(view.items[at].readouts.front().value.starts_with(outside))
          << view.items[at].readouts.front().value << " for a tray " << length << " long";
    }
    Result<std::string> written = write_design(view);
    ASSERT_TRUE(written);
    answers.push_back(*written);
  }
  // The first stock again, now at one processor: the same items.
  const auto items_of = [](const std::string& answer) { return nlohmann::json::parse(answer)["items"]; };
  EXPECT_EQ(items_of(answers.front()), items_of(answers.back()));
}

TEST_F(PieceCacheEdits, ReadersDuringAnEditBurstSeeWholeRevisions) {
  // A custom size: a preset's size would stand over L.
  ASSERT_TRUE(edit(0, [](DesignState&, design::JobItem& body) {
    body.params.set("SIZE", "custom");
    body.params.set("L", 200.0);
  }));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> seen{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      std::int32_t last = -1;
      while (!done.load()) {
        std::this_thread::sleep_for(1ms);
        const DesignView view = build_design_view(*session);
        ++seen;
        // The tray's readout is its own length's, and revisions never go back.
        const double length = view.items.at(0).params.value("L", 0.0);
        const std::string outside = std::to_string(static_cast<int>(length)) + " ×";
        if (view.items.at(0).readouts.empty() || !view.items.at(0).readouts.front().value.starts_with(outside) ||
            view.revision < last)
          ++torn;
        last = view.revision;
      }
    });
  }
  for (int i = 0; i < 12; ++i) {
    const double length = 200.0 + 5.0 * (i % 4);
    ASSERT_TRUE(edit(0, [&](DesignState&, design::JobItem& body) { body.params.set("L", length); }));
  }
  done.store(true);
  for (std::thread& reader : readers) reader.join();
  EXPECT_GT(seen.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace piece_cache_edits_test
}  // namespace kolvo::server
