// The design lookups on real sessions, rebuilds and nests: items by id with
// the place hint, a stock's settings, the `stock` query member, the catalog
// lookup, the cut-list copy, and the waits for a stock's nest while edits,
// failures, stock removals and the close overtake it.
#include "server/designs/lookups/lookups.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geometry/polygon.h"
#include "product/tests/stub_product.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {
namespace lookups_test {

using namespace std::chrono_literals;

// Checks the lookups first on hand-built item lists and query strings, then on a live design
// session whose nests run on background threads. Harness::edit changes the design in the same
// steps as a route, and each successful edit can start new nests. A gate in the event sink parks
// those nests, so a test knows that one is still running when it starts a waiter, edits again or
// closes the design. The usual order is: close the gate, edit, wait until the nest is held, start
// the waiter, then open the gate or overtake the nest. The thread counts and piece counts expected
// below follow from that order.
StoredItem item_of(std::string id, std::shared_ptr<const product::Product> product = nullptr) {
  StoredItem item;
  item.id = std::move(id);
  item.body.product = std::move(product);
  return item;
}

// The tail of the not-found message for an item. The tests compare the whole sentence, so a change
// of wording in the lookup has to be made here too.
const std::string kLongMessage =
    ". An item id is the `id` of an entry in getDesign's `items`; a layout piece's `item_id` names its item the same "
    "way, while the number that starts its `piece_id` is the item's place in the list";

TEST(FindItem, FindsByExactIdAndHintsAtThePlaceANumberNames) {
  const std::vector<StoredItem> items = {item_of("a1"), item_of("b2"), item_of("c3"), item_of("b2")};
  EXPECT_EQ(find_item(items, "b2").value(), 1u);  // the first of two equal ids
  EXPECT_EQ(find_item(items, "c3").value(), 2u);

  struct Case {
    std::string id;
    std::optional<std::string> hint;  // the id of the item the message names
  };
  // A number is read as a zero-based place, used only for the hint and never to find the item.
  // With these four items "2" names items[2], which is c3, and "0003" names items[3], the second
  // b2. "7" is past the end, so its message carries no hint.
  const std::vector<Case> cases = {
      {"2", "c3"},
      {"+2", "c3"},
      {" 2 ", "c3"},              // trimmed to read, written as given
      {"\u00a02\u2003", "c3"},    // Unicode white space
      {"0003", "b2"},             // leading zeros: the last of four items
      {"7", std::nullopt},
      {"-1", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"2.0", std::nullopt},
      {"", std::nullopt},
      {"B2", std::nullopt},       // ids compare byte for byte
      {"18446744073709551615", std::nullopt},  // 2^64 - 1: in range, far past the list
      {"18446744073709551616", std::nullopt},  // 2^64: overflows
      {"\u0662", std::nullopt},   // an Arabic-Indic two is no ASCII digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id '" + c.id + "'");
    const EditResult<std::size_t> found = find_item(items, c.id);
    ASSERT_FALSE(found);
    // The id appears in the message exactly as it was given, both times. For " 2 " the spaces
    // stay, although they were trimmed to read the place.
    std::string expected = "unknown item: " + c.id + kLongMessage;
    if (c.hint) expected += "; the item at place " + c.id + " is " + *c.hint;
    EXPECT_EQ(found.error(), EditFailure::not_found(expected));
  }
  // An empty list has no place 0, so even the smallest number gets no hint.
  EXPECT_EQ(find_item({}, "0").error(), EditFailure::not_found("unknown item: 0" + kLongMessage));
}

service::Request with_query(std::string query) {
  service::Request request;
  request.query = std::move(query);
  return request;
}

TEST(ExtractStockQuery, ReadsTheOneStockPairDecodedAndUntrimmed) {
  struct Case {
    std::string query;
    std::optional<std::string> stock;
  };
  // No stock pair gives nullopt, while a pair with an empty value gives an empty string. The two
  // must stay apart, because the second is a value the caller sent.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"&&", std::nullopt},
      {"compact=true", std::nullopt},
      {"stock=stock-2", "stock-2"},
      {"compact=false&stock=stock-2", "stock-2"},
      {"stock=", ""},
      {"stock", ""},
      {"stock=+a%20b+", " a b "},
      {"st%6Fck=x", "x"},       // the key is compared once decoded
      {"stocks=x&Stock=y", std::nullopt},
      {"stock=%E2%80%94", "\u2014"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("query '" + c.query + "'");
    const FrameResult<std::optional<std::string>> stock = extract_stock_query(with_query(c.query));
    // The outer result tells whether the query could be read, and the optional inside it tells
    // whether a stock was named.
    ASSERT_TRUE(stock);
    EXPECT_EQ(*stock, c.stock);
  }
  // A second `stock` is refused even when its value is empty or another pair stands between the
  // two. Neither the first nor the last one wins.
  for (const auto& [query, reason] : std::vector<std::pair<std::string, std::string>>{
           {"stock=a&stock=b", "duplicate field `stock`"},
           {"stock=a&compact=true&stock=", "duplicate field `stock`"},
           {"stock=%zz", "invalid percent-encoding"}}) {
    SCOPED_TRACE("query '" + query + "'");
    const FrameResult<std::optional<std::string>> refused = extract_stock_query(with_query(query));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, 400);
    // Only parts of the JSON body are matched, so the place of these members in it is free.
    EXPECT_NE(refused.error().body.find("\"message\":\"Failed to deserialize query string: " + reason + "\""),
              std::string::npos)
        << refused.error().body;
    EXPECT_NE(refused.error().body.find("\"code\":\"invalid_request\""), std::string::npos);
  }
}

TEST(FindCatalogProduct, AnUnknownIdIsNotFoundAsGiven) {
  const design::Catalog catalog;
  // The catalog is empty, so no id can be found. The spaces around the id stay, which is why the
  // message below has two spaces after its colon.
  const Result<std::shared_ptr<const product::Product>, ApiError> found = find_catalog_product(catalog, " tray ");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().status, 404);
  EXPECT_EQ(found.error().code, "not_found");
  EXPECT_EQ(found.error().message, "unknown product:  tray ");
}

// A product cut as a wall and a bottom, each at its own size.
class PlateProduct final : public product::test::StubProduct {
 public:
  PlateProduct() : StubProduct("plates", {"misc", "Misc", std::nullopt, false}) {}
  // One unit is two walls and one bottom, so three pieces. The piece counts expected in the
  // waiting tests are multiples of this three and change with it.
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    const double t = s.number("T", 5.0);
    std::vector<part::CutListEntry> parts;
    parts.push_back({part::PartGeometry("wall", geometry::Polygon::rect(0, 0, 60, 40).value(), t), 2});
    parts.push_back({part::PartGeometry("bottom", geometry::Polygon::rect(0, 0, 50, 30).value(), t), 1});
    return parts;
  }
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override {
    return std::vector<std::string>{};
  }
  Status check(const product::Settings&) const override { return ok(); }
};

// Holds every nest in its "nest" stage while closed, and can make the next
// nest fail by throwing there, on the nest's own thread.
class GatedEvents final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t, api_model::SheetSummary) override {}
  // Runs on the nest's thread. A nest at the "nest" stage counts itself as held, tells the test
  // so, and sleeps until the gate opens or 30 seconds have passed, so a forgotten gate cannot
  // block it for good. Other stages return at once.
  void design_progress(std::string_view, std::string_view stage, std::size_t, std::size_t) override {
    if (stage != "nest") return;
    std::unique_lock lock(mutex_);
    ++held_;
    // The nests and the test sleep on the same condition variable with different conditions, so
    // all of them have to be woken. Waking just one could pick a nest and leave wait_held asleep.
    changed_.notify_all();
    // With the gate open the condition is true at once and the lock is not released, so wait_held
    // never sees such a nest counted.
    changed_.wait_for(lock, 30s, [&] { return open_; });
    --held_;
    if (throw_next_) {
      // The flag is cleared before the throw, so one call of throw_next fails one nest and the
      // next nest runs normally. The lock is released as the exception leaves.
      throw_next_ = false;
      throw std::runtime_error("the sink broke");
    }
  }
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}

  void close_gate() { set_open(false); }
  void open_gate() { set_open(true); }
  // The flag is read after the gate, so it takes effect on the first nest that passes, even one
  // that was already held when it was set.
  void throw_next() {
    std::lock_guard lock(mutex_);
    throw_next_ = true;
  }
  // Waits until `n` nests are held at the gate.
  bool wait_held(int n) {
    std::unique_lock lock(mutex_);
    // Counts the nests held at this moment, not those that have passed. A false return means that
    // 30 seconds went by without `n` of them there.
    return changed_.wait_for(lock, 30s, [&] { return held_ >= n; });
  }

 private:
  void set_open(bool open) {
    // The flag changes under the mutex that the sleepers check it under, so a nest cannot miss the
    // opening between its check and its sleep.
    std::lock_guard lock(mutex_);
    open_ = open;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  // The gate starts open, so tests that don't care about timing need not touch it.
  bool open_ = true;
  bool throw_next_ = false;
  int held_ = 0;
};

struct Harness {
  std::shared_ptr<GatedEvents> events = std::make_shared<GatedEvents>();
  std::shared_ptr<NestThreads> threads = std::make_shared<NestThreads>();
  std::shared_ptr<DesignSession> session;

  Harness() {
    DesignState state;
    state.stocks.default_params.insert_or_assign("SHEET_W", 400.0);
    state.stocks.default_params.insert_or_assign("SHEET_L", 300.0);
    state.stocks.default_params.insert_or_assign("T", 18.0);
    SectionReaders readers;
    // The machine section reads as empty settings and succeeds. It is the one reader that is set
    // here.
    readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
    session = std::make_shared<DesignSession>("design-1", events, readers, threads, document::ParamSet{},
                                              std::move(state));
  }
  ~Harness() {
    // The gate has to open before the threads are closed. A nest still parked there would
    // otherwise stay until its 30 seconds are over.
    events->open_gate();
    threads->close();
  }

  // One edit as the routes make it: snapshot, change, relations, rebuild, commit.
  EditResult<> edit(const std::function<void(DesignState&)>& change) {
    // The lock is held from the snapshot to the commit, so a thread that takes the session's mutex
    // sees the design either before or after the edit, never halfway.
    std::lock_guard lock(session->mutex);
    DesignState& state = session->state;
    DesignSnapshot snapshot = clone_design_state(state);
    change(state);
    EditResult<> done = resolve_item_relations(state.items, item_stock_params(state));
    // The rebuild runs only once the relations have resolved. If either step refuses, the snapshot
    // puts the state back as it was before `change`, and the refusal is returned.
    if (done) done = rebuild_and_start_nest(session, state);
    if (!done) {
      assign_design_state(std::move(snapshot), state);
      return done;
    }
    return commit_rebuild(*session, state);
  }

  // A waiter on its own thread, started while the stock's nest is held.
  struct Waiter {
    // Empty until the wait has ended. After that it holds either the job or the failure, which is
    // why the tests check both `answer` and `*answer`.
    std::optional<EditResult<NestedJob>> answer;
    std::thread thread;
  };
  std::unique_ptr<Waiter> wait_for(std::optional<std::string> stock) {
    auto waiter = std::make_unique<Waiter>();
    // The thread keeps a plain pointer to the waiter, which stays valid because the waiter lives
    // on the heap and only its unique_ptr moves to the caller. The test has to join the thread
    // before it lets the waiter go, as destroying a joinable std::thread ends the program.
    waiter->thread = std::thread([this, w = waiter.get(), stock] { w->answer = await_stock_job(*session, stock, 60s); });
    return waiter;
  }
};

// Counts placed and unplaced pieces together, so the result depends on the items and their
// quantities and not on how well the pieces fit the sheet.
std::size_t piece_count(const NestedJob& job) {
  std::size_t count = 0;
  for (const nest::NestBoard& board : job->boards) count += board.placements.size();
  return count + job->unplaced.size();
}

TEST(AwaitStockJob, AWaiterGetsTheJobOfTheLatestEditsNest) {
  Harness h;
  const auto plates = std::make_shared<PlateProduct>();
  h.events->close_gate();
  ASSERT_TRUE(h.edit([&](DesignState& state) { state.items.push_back(item_of("a", plates)); }));
  ASSERT_TRUE(h.events->wait_held(1));
  auto waiter = h.wait_for(std::nullopt);
  // Gives the waiter time to begin its wait. A slow thread cannot make the next check fail, since
  // it would simply have no answer yet.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(waiter->answer.has_value()) << "the waiter answered before the nest landed";

  // A second edit while the first nest is held: the waiter answers with its job.
  ASSERT_TRUE(h.edit([&](DesignState& state) { state.items[0].body.quantity = 2; }));
  // The first nest is still parked, so a count of two means that the second edit's nest runs
  // beside it.
  ASSERT_TRUE(h.events->wait_held(2));
  h.events->open_gate();
  waiter->thread.join();
  ASSERT_TRUE(waiter->answer && *waiter->answer) << waiter->answer->error().text();
  // The first nest's job would have had three pieces. Six shows that the waiter passed it over and
  // took the job of the second edit.
  EXPECT_EQ(piece_count(**waiter->answer), 6u);  // two units of three pieces

  // The job stays the holder's when a later edit replaces it in the slot.
  const NestedJob held = **waiter->answer;
  ASSERT_TRUE(h.edit([&](DesignState& state) { state.items[0].body.quantity = 1; }));
  const EditResult<NestedJob> later = await_stock_job(*h.session, std::nullopt, 60s);
  ASSERT_TRUE(later);
  EXPECT_EQ(piece_count(*later), 3u);
  EXPECT_EQ(piece_count(held), 6u);
}

TEST(AwaitStockJob, AFailedNestAnswersItsSentenceUntilTheNextEdit) {
  Harness h;
  const auto plates = std::make_shared<PlateProduct>();
  h.events->close_gate();
  h.events->throw_next();
  ASSERT_TRUE(h.edit([&](DesignState& state) { state.items.push_back(item_of("a", plates)); }));
  ASSERT_TRUE(h.events->wait_held(1));
  // "stock-1" is the id of the default stock, so this waiter and the later calls with nullopt ask
  // for the same nest.
  auto waiter = h.wait_for("stock-1");
  h.events->open_gate();
  waiter->thread.join();
  ASSERT_TRUE(waiter->answer && !*waiter->answer);
  EXPECT_EQ(waiter->answer->error(), EditFailure::invalid("the nest failed unexpectedly"));
  // The failure is kept and not used up by the first answer, so each later question gets the same
  // sentence until an edit starts a new nest.
  for (int again = 0; again < 2; ++again)
    EXPECT_EQ(await_stock_job(*h.session, std::nullopt, 60s).error(), EditFailure::invalid("the nest failed unexpectedly"));

  ASSERT_TRUE(h.edit([&](DesignState& state) { state.items[0].body.quantity = 2; }));
  const EditResult<NestedJob> mended = await_stock_job(*h.session, std::nullopt, 60s);
  ASSERT_TRUE(mended) << mended.error().text();
  EXPECT_EQ(piece_count(*mended), 6u);
}

TEST(AwaitStockJob, ARemovedStockOrAClosedDesignEndsTheWait) {
  Harness h;
  const auto plates = std::make_shared<PlateProduct>();
  h.events->close_gate();
  // One item on each of the two stocks gives two nests, both held, so that each waiter below has a
  // nest of its own to wait for.
  ASSERT_TRUE(h.edit([&](DesignState& state) {
    state.stocks.others.push_back({"stock-2", "", mark_base::Settings({{"SHEET_W", 400.0}, {"SHEET_L", 300.0}})});
    StoredItem second = item_of("b", plates);
    second.body.stock = "stock-2";
    state.items = {item_of("a", plates), second};
  }));
  ASSERT_TRUE(h.events->wait_held(2));
  auto on_second = h.wait_for("stock-2");
  auto on_first = h.wait_for(std::nullopt);
  std::this_thread::sleep_for(50ms);

  // The gate stays closed, so the waiter's answer comes from the removal of the stock and not from
  // a nest that landed. The item goes in the same edit, leaving none that names the removed stock.
  ASSERT_TRUE(h.edit([&](DesignState& state) {
    state.items.pop_back();
    state.stocks.others.clear();
  }));
  on_second->thread.join();
  ASSERT_TRUE(on_second->answer && !*on_second->answer);
  EXPECT_EQ(on_second->answer->error(), EditFailure::not_found("no stock stock-2"));

  // The default stock outlived the edit and its nest is still at the closed gate, so it is the
  // close that ends this wait.
  shut_down_design(*h.session);
  on_first->thread.join();
  ASSERT_TRUE(on_first->answer && !*on_first->answer);
  EXPECT_EQ(on_first->answer->error(), EditFailure::design_closed());
}

TEST(SessionStockParams, TheDefaultStockIsACopyAndAnotherIsResolved) {
  Harness h;
  ASSERT_TRUE(h.edit([](DesignState& state) {
    state.stocks.others.push_back({"oak", "Oak", mark_base::Settings({{"SHEET_W", 200.0}, {"T", 6.0}})});
  }));
  EditResult<document::ParamSet> own = session_stock_params(*h.session, std::nullopt);
  ASSERT_TRUE(own);
  EXPECT_EQ(*own->find("SHEET_W"), mark_base::SettingValue(400.0));
  own->insert_or_assign("SHEET_W", 1.0);  // a copy: the design keeps its value
  EXPECT_EQ(*session_stock_params(*h.session, "stock-1").value().find("SHEET_W"), mark_base::SettingValue(400.0));

  const EditResult<document::ParamSet> oak = session_stock_params(*h.session, "oak");
  ASSERT_TRUE(oak) << oak.error().text();
  EXPECT_EQ(*oak->find("T"), mark_base::SettingValue(6.0));
  EXPECT_EQ(*oak->find("SHEET_W"), mark_base::SettingValue(200.0));

  // Stocks are found by their exact id. "Oak" is the second value given for the stock above, whose
  // id is "oak".
  EXPECT_EQ(session_stock_params(*h.session, "Oak").error(), EditFailure::not_found("no stock Oak"));
}

TEST(LockItemsCopy, CopiesTheCutListInOrder) {
  Harness h;
  const auto plates = std::make_shared<PlateProduct>();
  ASSERT_TRUE(h.edit([&](DesignState& state) {
    state.items = {item_of("a", plates), item_of("b", plates)};
    state.items[1].decal_ids = {"d1"};
  }));
  std::vector<StoredItem> copy = lock_items_copy(*h.session);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0].id, "a");
  EXPECT_EQ(copy[1].decal_ids, std::vector<std::string>{"d1"});
  copy[0].body.quantity = 7;
  // The state is read directly here, so the test takes the session's mutex itself. The quantity is
  // still the initial 1, although the copy now says 7.
  std::lock_guard lock(h.session->mutex);
  EXPECT_EQ(h.session->state.items[0].body.quantity, 1u);
}

}  // namespace
}  // namespace kolvo::server
