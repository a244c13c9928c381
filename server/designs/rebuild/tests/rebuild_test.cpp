// The rebuild and its nest threads on real jobs and nests: the announcement
// once every stock has landed, stale results of superseded edits, removed
// stocks, a thread that cannot start, the probe of unbuildable items, the
// jobs' stock-role split, the stock-parameter check and the waits for a
// stock's nest.
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/rebuild/design_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "geometry/polygon.h"
#include "job/tests/fixture_product.h"
#include "product/tests/stub_product.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/events/event_hub.h"
#include "service/outbox/outbox.h"

namespace kolvo::server {
namespace rebuild_test {

using namespace std::chrono_literals;

// The events a design raised, in order.
class RecordingEvents final : public DesignEvents {
 public:
  // One announcement as it was raised. The id is kept as a string because the argument is a view
  // that need not outlive the call.
  struct Updated {
    std::string id;
    std::int32_t revision;
    api_model::SheetSummary summary;
  };
  // Records under the mutex because announcements can come from a nest's thread while the test
  // thread reads. Notifying on every update lets wait_for_updates recheck its count.
  void design_updated(std::string_view id, std::int32_t revision, api_model::SheetSummary summary) override {
    std::lock_guard lock(mutex_);
    updates_.push_back({std::string(id), revision, std::move(summary)});
    changed_.notify_all();
  }
  // The stage is recorded before the throw, so a nest that is made to fail still shows up in
  // stages(). The inner scope releases the mutex before the exception leaves the method.
  void design_progress(std::string_view, std::string_view stage, std::size_t, std::size_t) override {
    {
      std::lock_guard lock(mutex_);
      stages_.push_back(std::string(stage));
    }
    if (stage == "nest" && throw_in_nest) throw std::runtime_error("the sink broke");
  }
  // Atomic because the test thread sets it while a nest's thread may be reading it.
  std::atomic<bool> throw_in_nest = false;  // a panic inside the nest, on its thread
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}

  // Returns a copy, so a test can walk the list without the lock while a late announcement is
  // still being added.
  std::vector<Updated> updates() const {
    std::lock_guard lock(mutex_);
    return updates_;
  }
  std::vector<std::string> stages() const {
    std::lock_guard lock(mutex_);
    return stages_;
  }
  // Waits (at most 60 s) for the n-th update.
  bool wait_for_updates(std::size_t n) const {
    std::unique_lock lock(mutex_);
    // The count runs from the start of the test, not from this call: after one earlier
    // announcement a test waits for 2 to see the next. Updates that came before the call satisfy
    // it at once, and on timeout the result is false.
    return changed_.wait_for(lock, 60s, [&] { return updates_.size() >= n; });
  }

 private:
  // Mutable, like the condition variable, so that the const readers can lock and wait.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Updated> updates_;
  std::vector<std::string> stages_;
};

// A product cut as plates, whose build fails below a thickness and which
// keeps the settings of every build.
class PlateProduct final : public product::test::StubProduct {
 public:
  struct Options {
    std::string id = "plates";
    std::vector<product::StockRole> roles;
    double min_t = 0.0;  // a build with T below this fails
  };
  // The base class is initialised before options_, so options.id is read before the options are
  // moved from. Moving them any earlier would hand the base an empty or unspecified id.
  explicit PlateProduct(Options options)
      : StubProduct(options.id, {"misc", "Misc", std::nullopt, false}), options_(std::move(options)) {}
  std::vector<product::StockRole> stock_roles() const override { return options_.roles; }
  // Makes the parts of one build and records the settings it was given. The recording comes before
  // the thickness check, so a refused build counts in builds too, and the size of builds tells
  // whether a kept build was reused.
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    {
      std::lock_guard lock(builds_lock);
      builds.push_back(s);
    }
    const double t = s.number("T", 5.0);
    // The comparison is strict: a board of exactly min_t still builds. With min_t 12 and T 3 the
    // sentence is "a 3 mm board is too thin for a box"; the cast drops any fraction, so 3.9 would
    // also read as 3.
    if (t < options_.min_t) return fail("a " + std::to_string(static_cast<int>(t)) + " mm board is too thin for a box");
    std::vector<part::CutListEntry> parts;
    // Two walls and one bottom: one item gives 2 part entries and 3 pieces. The piece and part
    // counts expected in the tests below rest on these numbers.
    parts.push_back({part::PartGeometry("wall", geometry::Polygon::rect(0, 0, 60, 40).value(), t), 2});
    parts.push_back({part::PartGeometry("bottom", geometry::Polygon::rect(0, 0, 50, 30).value(), t), 1});
    return parts;
  }
  // Shares the marked variant's path, so a call here is recorded in builds as well.
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override {
    return std::vector<std::string>{};
  }
  Status check(const product::Settings&) const override { return ok(); }

  // Guards builds, which const build methods append to, hence both are mutable. A test that reads
  // builds takes this lock itself.
  mutable std::mutex builds_lock;
  mutable std::vector<product::Settings> builds;

 private:
  Options options_;
};

// A stored item with nothing but an id and a product. Its stock stays unset, which puts it on the
// design's first stock, and its quantity is 1 until a test changes it.
StoredItem item_of(std::string id, std::shared_ptr<const product::Product> product) {
  StoredItem item;
  item.id = std::move(id);
  item.body.product = std::move(product);
  return item;
}

// A session with recorded events and its own nest threads, plus the edit sequence the tests drive
// it with. Events and threads are separate shared members, so a test can still inspect them after
// it has dropped the session.
struct Harness {
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  std::shared_ptr<NestThreads> threads = std::make_shared<NestThreads>();
  std::shared_ptr<DesignSession> session;

  Harness() {
    DesignState state;
    // The parameters of the first stock, known to the tests as stock-1. Stocks that a test adds
    // carry their own sheet size.
    state.stocks.default_params.insert_or_assign("SHEET_W", 400.0);
    state.stocks.default_params.insert_or_assign("SHEET_L", 300.0);
    state.stocks.default_params.insert_or_assign("T", 18.0);
    SectionReaders readers;
    // A machine reader that succeeds with no values, so it lays nothing over the stock's
    // parameters and cannot make a rebuild fail.
    readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
    session = std::make_shared<DesignSession>("design-1", events, readers, threads, document::ParamSet{},
                                              std::move(state));
  }
  // Ends the nest threads while events and session still exist, since members are destroyed after
  // this body. Tests that closed the threads themselves close them a second time here, so close
  // must bear being repeated.
  ~Harness() { threads->close(); }

  // The edit protocol of every edit route.
  EditResult<> edit(const std::function<void(DesignState&)>& change) {
    std::lock_guard lock(session->mutex);
    DesignState& state = session->state;
    // Taken before the change, which alters the state in place; a later copy would already contain
    // the edit and could not undo it.
    DesignSnapshot snapshot = clone_design_state(state);
    change(state);
    // Relations are resolved before the rebuild so that the parts are built from settled items. If
    // they fail, the rebuild is skipped and no nest is started.
    EditResult<> done = resolve_item_relations(state.items, item_stock_params(state));
    if (done) done = rebuild_and_start_nest(session, state);
    if (!done) {
      assign_design_state(std::move(snapshot), state);
      return done;
    }
    return commit_rebuild(*session, state);
  }

  template <class F>
  auto locked(F&& read) {
    std::lock_guard lock(session->mutex);
    return read(session->state);
  }
};

// Makes a new product on each call, so two items from two calls share no recorded builds.
std::shared_ptr<const product::Product> plates(PlateProduct::Options options = {}) {
  return std::make_shared<PlateProduct>(std::move(options));
}

TEST(Rebuild, SyncingTheSlotsMovesKeepsAddsAndRetires) {
  DesignState state;
  for (const char* id : {"s1", "s2", "s3"}) {
    NestSlot slot;
    // A generation other than a fresh slot's 0, so a slot that was moved over can be told from one
    // that was made anew.
    slot.generation = 5;
    state.nest_slots.insert_or_assign(id, slot);
  }
  // The tokens are copied out before the sync because the slot of s2 is gone afterwards. A copy
  // still shows the cancellation of the slot it came from.
  const CancelToken s1 = state.nest_slots.find("s1")->token;
  const CancelToken s2 = state.nest_slots.find("s2")->token;
  // Covers four cases in one list: s3 and s1 change places, "new" is added, its repeat must not
  // add a second slot, and s2 is missing and so retired.
  sync_stock_nests(state, {"s3", "new", "s1", "new"});
  std::vector<std::string> order;
  for (const auto& [id, slot] : state.nest_slots) order.push_back(id);
  // Slots follow the first mention of each id in the list, not the order they had before.
  EXPECT_EQ(order, (std::vector<std::string>{"s3", "new", "s1"}));
  EXPECT_EQ(state.nest_slots.find("s1")->token, s1);  // moved over unchanged
  EXPECT_EQ(state.nest_slots.find("s1")->generation, 5u);
  EXPECT_FALSE(s1.is_cancelled());
  EXPECT_TRUE(s2.is_cancelled());  // retired
  const NestSlot& fresh = *state.nest_slots.find("new");
  EXPECT_EQ(fresh.generation, 0u);
  EXPECT_FALSE(fresh.closed);
  EXPECT_FALSE(fresh.landed());

  // In a closed design a newly added slot must start out closed, with a cancelled token and a
  // failure already set. Left open and pending, it would keep a waiter waiting for a nest that is
  // not going to run.
  state.closed = true;
  sync_stock_nests(state, {"s3", "late"});
  const NestSlot& late = *state.nest_slots.find("late");
  EXPECT_TRUE(late.closed);
  EXPECT_EQ(late.generation, 1u);
  EXPECT_TRUE(late.token.is_cancelled());
  EXPECT_EQ(late.failure, EditFailure::design_closed());
}

TEST(Rebuild, TwoQuickEditsAnnounceOnlyTheSecondWhenItsNestsLand) {
  Harness h;
  {
    // Both edits under one hold of the lock: the first edit's nests cannot
    // land before the second supersedes them.
    std::lock_guard lock(h.session->mutex);
    DesignState& state = h.session->state;
    state.stocks.others.push_back({"stock-2", "mdf", mark_base::Settings({{"SHEET_W", 400.0}, {"SHEET_L", 300.0}})});
    state.items.push_back(item_of("a", plates()));
    StoredItem b = item_of("b", plates());
    b.body.stock = "stock-2";
    // Pushed after its stock is set. The vector holds a copy, so later changes to b would not
    // reach the design.
    state.items.push_back(b);
    // Called directly instead of through Harness::edit, which takes the lock for one edit and
    // releases it in between.
    ASSERT_TRUE(rebuild_and_start_nest(h.session, state));
    ASSERT_TRUE(commit_rebuild(*h.session, state));
    state.items[0].body.quantity = 2;
    ASSERT_TRUE(rebuild_and_start_nest(h.session, state));
    ASSERT_TRUE(commit_rebuild(*h.session, state));
    EXPECT_EQ(state.revision, 2u);
    EXPECT_TRUE(state.nest_pending);
    // The generation rises with each rebuild of the slot. A nest that comes back with generation 1
    // is thereby recognised as stale and dropped.
    EXPECT_EQ(state.nest_slots.find("stock-1")->generation, 2u);
  }
  // Waits outside the locked block, since no nest can land while the session's lock is held.
  ASSERT_TRUE(h.events->wait_for_updates(1));
  std::this_thread::sleep_for(200ms);  // a stale landing would announce by now
  // Joins the nest threads before the list is read, so no further announcement can arrive between
  // the copy and the count.
  h.threads->close();
  const auto updates = h.events->updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].id, "design-1");
  EXPECT_EQ(updates[0].revision, 2);
  EXPECT_EQ(updates[0].summary.pieces, 3 * 2 + 3);  // the second edit's parts: a twice, b once
  // Parts counts entries, not pieces: wall and bottom for each of the two items make 4, and
  // doubling a's quantity leaves that unchanged.
  EXPECT_EQ(updates[0].summary.parts, 4);
  h.locked([](DesignState& state) {
    EXPECT_FALSE(state.nest_pending);
    for (const auto& [id, slot] : state.nest_slots) {
      EXPECT_NE(slot.result, nullptr) << id;
      EXPECT_EQ(slot.generation, 2u) << id;
    }
    EXPECT_EQ(state.parts.size(), 4u);
  });

}

TEST(Rebuild, TheHubsSubscribersGetProgressAndOneDesignUpdated) {
  auto hub = std::make_shared<EventHub>();
  service::OutboxChannel channel = service::outbox_channel();
  auto outbox = service::Outbox::start(channel.sink);
  // Subscribed before the edit, so that progress raised during the rebuild itself reaches the
  // outbox as well.
  hub->subscribe_design("design-9", outbox);
  auto threads = std::make_shared<NestThreads>();
  DesignState state;
  state.stocks.default_params.insert_or_assign("SHEET_W", 400.0);
  state.stocks.default_params.insert_or_assign("SHEET_L", 300.0);
  state.items = {item_of("a", plates()), item_of("b", plates())};
  SectionReaders readers;
  readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
  auto session = std::make_shared<DesignSession>("design-9", hub, readers, threads, document::ParamSet{},
                                                 std::move(state));
  {
    std::lock_guard lock(session->mutex);
    ASSERT_TRUE(rebuild_and_start_nest(session, session->state));
    ASSERT_TRUE(commit_rebuild(*session, session->state));
  }
  std::vector<std::string> frames;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    // Waits at most 100 ms for a frame; an empty result means that none came in that time.
    std::optional<service::Outgoing> next = channel.frames.receive(100ms);
    if (!next) {
      // Collecting stops only once 100 ms pass without a frame after a design-updated one. A
      // second announcement close behind the first would still be collected and would break the
      // count of one below.
      if (!frames.empty() && frames.back().find("\"design-updated\"") != std::string::npos) break;
      continue;
    }
    // Outgoing holds other kinds of message too; those are taken from the channel and ignored.
    if (const auto* text = std::get_if<service::OutgoingText>(&*next)) frames.push_back(text->text);
  }
  threads->close();
  std::size_t updated = 0, progress = 0;
  for (const std::string& frame : frames) {
    if (frame.find("\"type\":\"design-updated\"") != std::string::npos) {
      ++updated;
      EXPECT_NE(frame.find("\"revision\":1"), std::string::npos) << frame;
      // Two items of quantity 1 with 3 pieces each.
      EXPECT_NE(frame.find("\"pieces\":6"), std::string::npos) << frame;
    }
    if (frame.find("\"type\":\"design-progress\"") != std::string::npos) ++progress;
  }
  EXPECT_EQ(updated, 1u);
  EXPECT_GT(progress, 0u) << "the assembly of two items reports its stage";
  // The outbox is closed before it is joined, so that its thread has a reason to end.
  outbox->close(1000, "normal");
  outbox->join();
}

// The commit's frame would carry the last nest's boards: a revision whose
// nest runs is announced once, when the nest lands, with its own summary.
TEST(Rebuild, AnEditAfterNestsLandedAnnouncesOnceOnLanding) {
  Harness h;
  ASSERT_TRUE(h.edit([](DesignState& state) { state.items.push_back(item_of("a", plates())); }));
  ASSERT_TRUE(h.events->wait_for_updates(1));
  EXPECT_EQ(h.events->updates()[0].revision, 1);
  ASSERT_TRUE(h.edit([](DesignState& state) { state.items[0].body.quantity = 2; }));
  // Asks for 2 because the first edit's announcement is still counted.
  ASSERT_TRUE(h.events->wait_for_updates(2));
  // Returns without a real wait, as the announcement above comes once the nest has landed.
  ASSERT_EQ(await_stock_job(*h.session, std::nullopt, 10s).has_value(), true);
  const auto updates = h.events->updates();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].revision, 2);
  // One item of quantity 2 with 3 pieces each; the first edit's summary would have shown 3.
  EXPECT_EQ(updates[1].summary.pieces, 6);
  EXPECT_TRUE(updates[1].summary.fits);
}

// A rebuild holds one copy of what it built: each stock's slot and the
// design's part list point at the same geometries, and the landed nest's
// pieces at those too.
TEST(Rebuild, TheSlotsTheStateAndTheNestShareTheBuiltParts) {
  Harness h;
  ASSERT_TRUE(h.edit([](DesignState& state) {
    state.stocks.others.push_back({"stock-2", "mdf", mark_base::Settings({{"SHEET_W", 400.0}, {"SHEET_L", 300.0}})});
    state.items.push_back(item_of("a", plates()));
    StoredItem b = item_of("b", plates());
    b.body.stock = "stock-2";
    b.body.quantity = 2;
    state.items.push_back(b);
  }));
  // Both stocks must have landed first, because a slot's result stays null until its nest does.
  for (const char* stock : {"stock-1", "stock-2"}) ASSERT_TRUE(await_stock_job(*h.session, stock, 30s)) << stock;
  h.locked([](DesignState& state) {
    // Runs on across the slots, because the design's part list is the slots' lists one after
    // another in slot order.
    std::size_t at = 0;
    for (const auto& [id, slot] : state.nest_slots) {
      ASSERT_FALSE(slot.parts.empty()) << id;
      ASSERT_NE(slot.result, nullptr) << id;
      for (const part::SharedCutListEntry& part : slot.parts) {
        ASSERT_LT(at, state.parts.size());
        // Compares the pointers, not the shapes: the two items have walls of equal size, and a
        // copy of the right shape must still fail here.
        EXPECT_EQ(part.geometry, state.parts[at++].geometry) << id << " " << part.geometry->name;
        std::uint32_t pieces = 0;
        // Adds 1 for each nested piece that points at this geometry. For b's wall that is 2 per
        // item times quantity 2, so 4 pieces against an entry quantity of 4.
        for (const part::JobPart& piece : slot.result->parts) pieces += piece.geometry == part.geometry;
        EXPECT_EQ(pieces, part.quantity) << id << " " << part.geometry->name;
      }
    }
    // Ends exactly at the length of the list, so the design holds no part that belongs to no slot.
    EXPECT_EQ(at, state.parts.size());
  });
}

TEST(Rebuild, ANestThatPanicsFailsItsSlotAndKeepsTheLastGoodResult) {
  Harness h;
  ASSERT_TRUE(h.edit([](DesignState& state) { state.items = {item_of("a", plates()), item_of("b", plates())}; }));
  ASSERT_TRUE(h.events->wait_for_updates(1));
  // Takes a copy of the shared pointer, so that the check below can prove that last_good is the
  // very same nest and not an equal one.
  const NestedJob good = h.locked([](DesignState& state) { return state.nest_slots.find("stock-1")->last_good; });
  ASSERT_NE(good, nullptr);
  const auto stages = h.events->stages();
  ASSERT_NE(std::find(stages.begin(), stages.end(), "nest"), stages.end()) << "the nest reports its stage";

  // Set only after the first nest has landed, so that the first result is good and the failure
  // falls on the second nest.
  h.events->throw_in_nest = true;
  ASSERT_TRUE(h.edit([](DesignState& state) { state.items[0].body.quantity = 2; }));
  ASSERT_TRUE(h.events->wait_for_updates(2));  // when the failed nest landed
  h.threads->close();
  ASSERT_EQ(h.events->updates().size(), 2u);
  EXPECT_EQ(h.events->updates()[1].revision, 2);
  h.locked([&](DesignState& state) {
    const NestSlot& slot = *state.nest_slots.find("stock-1");
    EXPECT_EQ(slot.result, nullptr);
    ASSERT_TRUE(slot.failure);
    // The slot gets a fixed sentence; the exception's own text, "the sink broke", is not passed
    // on.
    EXPECT_EQ(*slot.failure, EditFailure::invalid("the nest failed unexpectedly"));
    EXPECT_EQ(slot.last_good, good);
    EXPECT_FALSE(state.nest_pending);
  });
  // The nest threads are already closed here, yet the waiter gets the failure stored in the slot
  // and not that of a stopping server.
  EXPECT_EQ(await_stock_job(*h.session, std::nullopt, 1s).error(), EditFailure::invalid("the nest failed unexpectedly"));
}

TEST(Rebuild, ARemovedStocksNestIsCancelledAndItsSlotGoes) {
  Harness h;
  CancelToken second;
  {
    std::lock_guard lock(h.session->mutex);
    DesignState& state = h.session->state;
    state.stocks.others.push_back({"stock-2", "", mark_base::Settings({{"SHEET_W", 400.0}, {"SHEET_L", 300.0}})});
    state.items.push_back(item_of("a", plates()));
    ASSERT_TRUE(rebuild_and_start_nest(h.session, state));
    // Copied while the slot exists, since the next rebuild removes the slot together with its
    // token.
    second = state.nest_slots.find("stock-2")->token;
    EXPECT_FALSE(second.is_cancelled());
    state.stocks.others.clear();
    // No commit follows either rebuild: cancelling and removing slots is the work of the rebuild
    // alone.
    ASSERT_TRUE(rebuild_and_start_nest(h.session, state));
    EXPECT_TRUE(second.is_cancelled());
    EXPECT_EQ(state.nest_slots.size(), 1u);
    EXPECT_EQ(state.nest_slots.find("stock-2"), nullptr);
  }
}

TEST(Rebuild, AThreadThatCannotStartLeavesNoNestOfTheFailedEdit) {
  Harness h;
  ASSERT_TRUE(h.edit([](DesignState& state) {
    state.stocks.others.push_back({"stock-2", "", mark_base::Settings({{"SHEET_W", 400.0}, {"SHEET_L", 300.0}})});
    state.items.push_back(item_of("a", plates()));
    StoredItem b = item_of("b", plates());
    b.body.stock = "stock-2";
    state.items.push_back(b);
  }));
  // Two stocks but one announcement, raised when the later of their nests lands. From here on both
  // slots have a good result to fall back on.
  ASSERT_TRUE(h.events->wait_for_updates(1));
  const auto before = h.locked([](DesignState& state) {
    return std::pair(state.nest_slots.find("stock-1")->last_good, state.revision);
  });

  int starts = 0;
  // The gate refers to a local counter that is destroyed before the harness, so it is taken off
  // again further down, before the test ends.
  h.threads->set_start_gate([&starts](std::string_view) -> Status {
    // The first start, for stock-1, is let through and the second, for stock-2, is refused. The
    // edit thus fails when one of its nests is already running, which is the case that needs
    // undoing.
    return ++starts == 2 ? Status(fail("Resource temporarily unavailable")) : ok();
  });
  const EditResult<> failed = h.edit([](DesignState& state) { state.items[0].body.quantity = 5; });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), EditFailure::invalid("cannot start the nest: Resource temporarily unavailable"));
  h.threads->set_start_gate(nullptr);
  h.threads->close();  // the nest started for stock 1 has run to its end
  h.locked([&](DesignState& state) {
    EXPECT_EQ(state.revision, before.second);
    EXPECT_EQ(state.items[0].body.quantity, 1u);  // rolled back
    // Both slots carry the failure, including that of stock-1, whose nest did start: its result
    // belongs to an edit that was rolled back and must not land.
    for (const auto& [id, slot] : state.nest_slots) {
      EXPECT_EQ(slot.result, nullptr) << id;
      ASSERT_TRUE(slot.failure) << id;
      EXPECT_EQ(slot.failure->message, "cannot start the nest: Resource temporarily unavailable") << id;
      EXPECT_EQ(slot.parts.size(), 2u) << id;  // the parts before the failed edit
    }
    // Waiting for the failed edit yields an error, but the last nest that succeeded is still there
    // unchanged.
    EXPECT_EQ(state.nest_slots.find("stock-1")->last_good, before.first);
  });
  // A failed edit announces nothing; the one update is that of the first edit.
  EXPECT_EQ(h.events->updates().size(), 1u);
}

TEST(Rebuild, TheProbeDisablesTheOneFailingItemOfThree) {
  Harness h;
  auto failing = std::make_shared<job::testing::FixtureProduct>(
      job::testing::FixtureOptions{.id = "broken", .parts_fail = "the lid does not close"});
  const EditResult<> opened = h.edit([&](DesignState& state) {
    state.items = {item_of("a", plates()), item_of("b", failing), item_of("c", plates())};
    // Asks the next rebuild to find the items that cannot be built instead of failing as a whole.
    state.isolate_unbuildable = true;
  });
  ASSERT_TRUE(opened) << opened.error().text();
  h.locked([](DesignState& state) {
    EXPECT_EQ(state.unbuildable_items, (std::map<std::string, std::string>{{"b", "the lid does not close"}}));
    // The request holds for one rebuild, which is why the second edit below fails on the same
    // item.
    EXPECT_FALSE(state.isolate_unbuildable);
    EXPECT_EQ(state.parts.size(), 4u);  // a and c
    // The failing item is noted in the map and its own enabled flag is left alone, so what the
    // user set is not overwritten.
    EXPECT_TRUE(state.items[1].body.enabled);
  });
  // Without the probe the failure stands, and the rollback keeps the map as it was.
  const EditResult<> again = h.edit([&](DesignState& state) {
    // With its entry gone, item b is no longer skipped and the rebuild tries it again.
    state.unbuildable_items.clear();
    state.items[0].body.quantity = 2;
  });
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), EditFailure::invalid("the lid does not close"));
  h.locked([](DesignState& state) {
    // The entry cleared by the failed edit is back, as is the quantity, because the snapshot
    // covers the map too.
    EXPECT_EQ(state.unbuildable_items.size(), 1u);
    EXPECT_EQ(state.items[0].body.quantity, 1u);
  });
}

TEST(Rebuild, RolesSplitAnItemOverItsStocks) {
  auto product = std::make_shared<PlateProduct>(PlateProduct::Options{
      .id = "drawer", .roles = {{"walls", "Walls", {"wall"}}, {"bottom", "Bottom", {"bottom"}}}});
  design::JobItem item;
  item.product = product;
  // Only the bottom names a stock. The walls have no entry and the item has no stock of its own,
  // so they go to the first one, stock-1.
  item.stock_roles = {{"bottom", "stock-2"}};
  const std::vector<document::Stock> stocks = {{"stock-1", "", mark_base::Settings({{"T", 18.0}})},
                                             {"stock-2", "", mark_base::Settings({{"T", 6.0}})}};
  auto jobs = build_stock_jobs(stocks, {item}, nullptr);
  ASSERT_TRUE(jobs) << jobs.error().text();
  ASSERT_EQ(jobs->size(), 2u);
  EXPECT_EQ((*jobs)[0].stock_id, "stock-1");
  // One geometry per job: the other role's part is left out of this stock's job even though the
  // build made both.
  ASSERT_EQ((*jobs)[0].job.geometries.size(), 1u);
  EXPECT_EQ((*jobs)[0].job.geometries[0].geometry->name, "wall");
  ASSERT_EQ((*jobs)[1].job.geometries.size(), 1u);
  EXPECT_EQ((*jobs)[1].job.geometries[0].geometry->name, "bottom");
  // Both stocks' jobs build the item with the same settings: the second job
  // takes the first one's kept build.
  std::lock_guard lock(product->builds_lock);
  ASSERT_EQ(product->builds.size(), 1u);
  for (const product::Settings& built : product->builds) {
    EXPECT_EQ(built.number("T", 0), 18.0);         // the walls' stock
    // The plain "T" belongs to the first role's stock, while the other stock's value of 6 is
    // reached through the role's prefix. Without the prefix, one stock's settings would overwrite
    // the other's.
    EXPECT_EQ(built.number("bottom:T", 0), 6.0);   // the bottom's beside it
    EXPECT_EQ(built.number("walls:T", 0), 18.0);
  }

  // A stock no enabled item is cut from gives a job without parts; the jobs
  // keep the stock order, whatever the items' order.
  design::JobItem plain;
  plain.product = plates();
  plain.stock = "stock-2";
  auto two = build_stock_jobs({stocks[0], stocks[1], {"stock-3", "", {}}}, {plain}, nullptr);
  ASSERT_TRUE(two);
  // Stocks without items keep their place, so the job at an index belongs to the stock at the same
  // index.
  ASSERT_EQ(two->size(), 3u);
  EXPECT_TRUE((*two)[0].job.geometries.empty());
  EXPECT_EQ((*two)[1].job.geometries.size(), 2u);
  EXPECT_TRUE((*two)[2].job.geometries.empty());
  EXPECT_EQ(build_stock_jobs({}, {plain}, nullptr).error().text(), "a design needs a stock");
  // Each job carries its stock's name for the sentences that refuse it: the
  // given name, else the material and thickness.
  auto named = build_stock_jobs({{"stock-1", "Walnut", {}}, stocks[1]}, {plain}, nullptr);
  ASSERT_TRUE(named);
  EXPECT_EQ((*named)[0].job.stock_name, "Walnut");
  // This stock's name is empty, so the material and its T of 6 are used.
  EXPECT_EQ((*named)[1].job.stock_name, "Baltic birch ply 6 mm");
}

TEST(Rebuild, StockParametersAreCheckedOnlyAgainstTheItemsCutFromThatStock) {
  Harness h;
  ASSERT_TRUE(h.edit([](DesignState& state) {
    // Builds at the default stock's T of 18, above the limit of 12, so this edit succeeds and only
    // the thinner parameters are refused.
    state.items.push_back(item_of("box", plates({.id = "box", .roles = {}, .min_t = 12.0})));  // on the default stock
  }));
  h.locked([](DesignState& state) {
    document::ParamSet thin;
    thin.insert_or_assign("T", 3.0);
    thin.insert_or_assign("SHEET_W", 400.0);
    // A new 3 mm stock carries no item yet: accepted.
    EXPECT_TRUE(check_stock_params(state, "stock-2", thin, {}));
    // The default stock at 3 mm would no longer build the box.
    const EditResult<> refused = check_stock_params(state, "stock-1", thin, {});
    EXPECT_FALSE(refused);
    // EXPECT_FALSE does not end the lambda, so the error is read only when there is one.
    if (!refused) {
      EXPECT_EQ(refused.error(), EditFailure::invalid("a 3 mm board is too thin for a box"));
    }
    // Known not to build: not tried.
    state.unbuildable_items["box"] = "too thin";
    EXPECT_TRUE(check_stock_params(state, "stock-1", thin, {}));
    // Outside the schema: refused before any build.
    document::ParamSet wide;
    // A negative sheet width. The box is still marked as unbuildable, so no build is tried and the
    // refusal can come only from the schema.
    wide.insert_or_assign("SHEET_W", -5.0);
    EXPECT_FALSE(check_stock_params(state, "stock-1", wide, {}));
  });
}

TEST(Rebuild, WithAHoldTheEditChangesTheStateOnly) {
  Harness h;
  // While the hold is set, an edit reports success but neither rebuilds nor commits: the item is
  // stored, and the revision, slots and parts stay as they were.
  h.locked([](DesignState& state) { state.rebuild_hold = 1; });
  ASSERT_TRUE(h.edit([](DesignState& state) { state.items.push_back(item_of("a", plates())); }));
  h.locked([](DesignState& state) {
    EXPECT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.revision, 0u);
    EXPECT_TRUE(state.nest_slots.empty());
    EXPECT_TRUE(state.parts.empty());
  });
  EXPECT_EQ(h.threads->count(), 0u);
  EXPECT_TRUE(h.events->updates().empty());
}

TEST(Rebuild, AManualLayoutKeepsThePlacementsOfPiecesThatStillExist) {
  Harness h;
  ASSERT_TRUE(h.edit([](DesignState& state) {
    state.items = {item_of("a", plates()), item_of("b", plates())};
  }));
  const EditResult<NestedJob> automatic = await_stock_job(*h.session, std::nullopt);
  ASSERT_TRUE(automatic) << automatic.error().text();
  // Every piece by hand where the automatic nest put it, plus one of an item
  // that is then removed.
  std::vector<document::PiecePose> poses;
  for (const nest::NestBoard& board : (*automatic)->boards) {
    // A placement names its piece by an index into the job's parts; the layout needs the label
    // instead, because indexes shift when items change. Turns are quarter turns, so 1 becomes 90
    // degrees.
    for (const nest::Placement& p : board.placements)
      poses.push_back({(*automatic)->parts[p.part].label, 0, p.x, p.y, 90 * p.turns});
  }
  ASSERT_EQ(poses.size(), 6u);
  std::vector<std::string> removed;  // item b's pieces (items are numbered from 0)
  for (const document::PiecePose& pose : poses)
    if (pose.piece.rfind("1/", 0) == 0) removed.push_back(pose.piece);
  ASSERT_EQ(removed.size(), 3u);

  const EditResult<> twice = h.edit([&](DesignState& state) {
    std::vector<document::PiecePose> doubled = poses;
    // Seven poses for six pieces: the first piece appears twice, and the refusal must name it.
    doubled.push_back(poses.front());
    state.manual_layout = doubled;
  });
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), EditFailure::invalid("piece placed more than once: " + poses.front().piece));
  // The refused layout was rolled back, so the design is on automatic placement again.
  h.locked([](DesignState& state) { EXPECT_FALSE(state.manual_layout.has_value()); });

  ASSERT_TRUE(h.edit([&](DesignState& state) { state.manual_layout = poses; }));
  const EditResult<NestedJob> manual = await_stock_job(*h.session, std::nullopt);
  ASSERT_TRUE(manual) << manual.error().text();
  // Every piece of the job found its place, as the poses were taken from a nest that had worked.
  EXPECT_TRUE((*manual)->unplaced.empty());
  ASSERT_FALSE((*manual)->boards.empty());

  // Item b goes: its pieces' placements go with it.
  ASSERT_TRUE(h.edit([&](DesignState& state) { state.items.pop_back(); }));
  h.locked([&](DesignState& state) {
    // A failing ASSERT inside the lambda leaves the lambda only, which is enough here to keep the
    // lines below from reading an empty optional.
    ASSERT_TRUE(state.manual_layout.has_value());
    EXPECT_EQ(state.manual_layout->size(), 3u);
    for (const document::PiecePose& pose : *state.manual_layout)
      EXPECT_EQ(std::count(removed.begin(), removed.end(), pose.piece), 0) << pose.piece;
  });
}

// The job export tells a work that outlasted its wait from every other
// failure by its cause, whatever the sentence says; a nest's own wait that
// expires keeps the plain cause (see WaitsForAStocksNest).
TEST(Rebuild, DesignWorkThatOutlastsItsWaitCarriesItsCause) {
  Harness h;
  const DesignWorkToken token(*h.session);
  // Captured by reference by work that can outlast the wait, so the test must not return before
  // that work has ended; the join below sees to it.
  std::atomic<bool> stopped{false};
  const EditResult<> ran = run_design_work(
      *h.session, token.token(), "slow work", "stock-1",
      [&stopped] {
        // Runs until the expired wait cancels it (bounded all the same).
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (!current_token_cancelled() && std::chrono::steady_clock::now() < limit)
          std::this_thread::sleep_for(1ms);
        // Stored after the loop so that the test can tell a cancelled work from one that ran to
        // its 30 s limit.
        stopped = current_token_cancelled();
      },
      50ms);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().kind, EditFailure::Kind::Invalid);
  EXPECT_EQ(ran.error().cause, EditFailure::Cause::WorkTimedOut);
  // The sentence gives whole seconds and drops the rest, so a wait of 50 ms reads as 0 seconds.
  EXPECT_EQ(ran.error().message, "the nest of stock stock-1 did not land within 0 seconds");
  // Joins the work started with this token. Only then is stopped final, and only then may it go
  // out of scope.
  EXPECT_TRUE(h.threads->join_started_with(std::span<const CancelToken>(&token.token(), 1), 30s));
  EXPECT_TRUE(stopped);
}

TEST(Rebuild, WaitsForAStocksNest) {
  Harness h;
  // Without a stock id the wait is for the first stock. Before the first rebuild there are no
  // slots, so even stock-1 is not found, and the answer comes without waiting.
  EXPECT_EQ(await_stock_job(*h.session, std::nullopt, 1s).error(), EditFailure::not_found("no stock stock-1"));
  ASSERT_TRUE(h.edit([](DesignState& state) { state.items.push_back(item_of("a", plates())); }));
  const EditResult<NestedJob> landed = await_stock_job(*h.session, std::nullopt);
  ASSERT_TRUE(landed) << landed.error().text();
  EXPECT_EQ((*landed)->parts.size(), 3u);
  EXPECT_EQ(await_stock_job(*h.session, "stock-9", 1s).error(), EditFailure::not_found("no stock stock-9"));

  // A slot that never lands: the wait ends after its limit with a sentence.
  h.locked([](DesignState& state) {
    // A slot put in by hand has no nest behind it, so nothing will ever land in it.
    state.nest_slots.insert_or_assign("stuck", NestSlot{});
  });
  // The 1100 ms are cut to 1, and the sentence takes the singular.
  EXPECT_EQ(await_stock_job(*h.session, "stuck", 1100ms).error(),
            EditFailure::invalid("the nest of stock stuck did not land within 1 second"));

  // Closing the design wakes a waiter at once.
  std::optional<EditResult<NestedJob>> woken;
  // The result is written on the waiter's thread and read only after the join, so it needs no
  // lock.
  std::thread waiter([&] { woken = await_stock_job(*h.session, "stuck"); });
  // Gives the waiter time to be inside its wait when the design closes.
  std::this_thread::sleep_for(50ms);
  shut_down_design(*h.session);
  waiter.join();
  ASSERT_TRUE(woken);
  EXPECT_EQ(woken->error(), EditFailure::design_closed());
  h.locked([](DesignState& state) {
    EXPECT_TRUE(state.closed);
    for (const auto& [id, slot] : state.nest_slots) EXPECT_TRUE(slot.closed) << id;
    EXPECT_NE(state.nest_slots.find("stock-1")->result, nullptr);  // a landed result stays
  });
  // Even an edit that changes nothing is refused once the design is closed.
  EXPECT_EQ(h.edit([](DesignState&) {}).error(), EditFailure::design_closed());
}

TEST(Rebuild, ClosingTheNestThreadsWhileNestsRunJoinsThemAll) {
  Harness h;
  ASSERT_TRUE(h.edit([](DesignState& state) {
    state.stocks.others.push_back({"stock-2", "", mark_base::Settings({{"SHEET_W", 200.0}, {"SHEET_L", 150.0}})});
    // Six items of quantity 8, the odd ones on the second stock, so both stocks have nests to run.
    for (int i = 0; i < 6; ++i) {
      StoredItem item = item_of("i" + std::to_string(i), std::make_shared<job::testing::FixtureProduct>());
      item.body.quantity = 8;
      if (i % 2) item.body.stock = "stock-2";
      state.items.push_back(item);
    }
  }));
  // Supersedes the first edit's nests while they may still be running, so the close has to join
  // cancelled threads as well as current ones.
  ASSERT_TRUE(h.edit([](DesignState& state) { state.items[0].body.quantity = 9; }));
  h.threads->close();
  EXPECT_EQ(h.threads->count(), 0u);
  // Whatever landed before the close, every slot is of the latest rebuild.
  h.locked([](DesignState& state) {
    // Two edits, so generation 2, whether or not the nest of a slot had time to land.
    for (const auto& [id, slot] : state.nest_slots) EXPECT_EQ(slot.generation, 2u) << id;
  });
  // The session goes with its last holder, the nests being gone.
  std::weak_ptr<DesignSession> weak = h.session;
  // The harness held the last reference. If a nest thread still kept the session, the weak pointer
  // would not expire.
  h.session.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(Rebuild, StoppingTheServerWakesAWaiter) {
  Harness h;
  h.locked([](DesignState& state) {
    // A pending slot without a nest, so the wait can end only through the close or its time limit.
    state.nest_slots.insert_or_assign("stock-1", NestSlot{});
  });
  std::optional<EditResult<NestedJob>> woken;
  std::thread waiter([&] { woken = await_stock_job(*h.session, std::nullopt); });
  std::this_thread::sleep_for(50ms);
  h.threads->close();
  waiter.join();
  ASSERT_TRUE(woken);
  // The waiter is told that the server is stopping and not that the design was closed, because the
  // design itself was not shut down.
  EXPECT_EQ(woken->error(), EditFailure::server_stopping());
}

}  // namespace
}  // namespace kolvo::server
