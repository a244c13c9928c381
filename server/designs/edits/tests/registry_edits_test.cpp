// The open design's registry edits on a real registry, sessions, rebuilds and
// nest threads: replacing and closing the open design, admitting an item
// (stocks, roles, parts, decals, ids, rollback, holds, a closed design) and a
// change of the default stock's parameters with its rebuild.
#include "server/designs/edits/item_admission.h"
#include "server/designs/edits/design_warnings.h"
#include "server/designs/edits/settings_rebuild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/polygon.h"
#include "product/tests/stub_product.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {
namespace registry_edits_test {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Every event in order, as "type id [revision]".
class RecordingEvents final : public DesignEvents {
 public:
  // The sheet summary is dropped, so tests compare only the id and the revision.
  void design_updated(std::string_view id, std::int32_t revision, api_model::SheetSummary) override {
    add("design-updated " + std::string(id) + " " + std::to_string(revision));
  }
  // Progress is left unrecorded: a test that expects an empty or exact list would otherwise depend
  // on how many steps a nest happened to report.
  void design_progress(std::string_view, std::string_view, std::size_t, std::size_t) override {}
  void design_closed(std::string_view id) override { add("design-closed " + std::string(id)); }
  void current_design_changed(const std::optional<std::string>& id) override {
    // No current design is written as the text "null", which keeps that event distinct from a
    // change to a named design.
    add("current-design-changed " + id.value_or("null"));
  }
  std::vector<std::string> seen() const {
    // Returns a copy taken under the lock, so a test can search it while nest threads go on adding
    // events.
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  void add(std::string text) {
    std::lock_guard lock(mutex_);
    seen_.push_back(std::move(text));
  }
  // Mutable because the const seen() has to lock it too.
  mutable std::mutex mutex_;
  std::vector<std::string> seen_;
};

// A panel cut as a "front" (W by H) and, with LID "yes", a "lid". A board
// thicker than the item's MAX_T (12 unless set) does not build; with
// BROKEN "yes" its readouts fail.
class PanelProduct final : public product::test::StubProduct {
 public:
  // Declares the stock roles "body" and "face"; a mapping for another role, such as "lining", is
  // what the admission test expects to be refused.
  PanelProduct() : StubProduct("panel", {"misc", "Misc", std::nullopt, false}, {"body", "face"}) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    // T arrives from the stock and MAX_T from the item, so one item can build on one stock and
    // fail on another.
    const double t = s.number("T", 5.0);
    // A board exactly as thick as MAX_T still builds. The message drops any fraction: T 15 against
    // the usual 12 gives "a 15 mm board is too thick".
    if (t > s.number("MAX_T", 12.0)) return fail("a " + std::to_string(static_cast<int>(t)) + " mm board is too thick");
    std::vector<part::CutListEntry> parts;
    parts.push_back(
        {part::PartGeometry("front", geometry::Polygon::rect(0, 0, s.number("W", 100), s.number("H", 50)).value(), t),
         1});
    if (s.text("LID", "no") == "yes")
      parts.push_back({part::PartGeometry("lid", geometry::Polygon::rect(0, 0, 80, 40).value(), t), 1});
    // The front is listed before the lid, and the order in which refused decals are reported rests
    // on this.
    return parts;
  }
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  Result<std::vector<product::ReadoutRow>> readouts(const product::Settings& s) const override {
    // Fails apart from the geometry, so a BROKEN panel still cuts its parts and only a step that
    // needs the readouts can refuse it.
    if (s.text("BROKEN", "no") == "yes") return fail("the readouts cannot be evaluated");
    return std::vector<product::ReadoutRow>{{"Width", "100 mm"}};
  }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override {
    return std::vector<std::string>{};
  }
  Status check(const product::Settings&) const override { return ok(); }
};

// Leaves the stock, roles, decals and mounts unset, so a bare panel is cut from the default stock.
// Each call makes its own product object.
design::JobItem panel(mark_base::Settings::Map params = {}) {
  design::JobItem item;
  item.product = std::make_shared<PanelProduct>();
  item.params = mark_base::Settings(std::move(params));
  return item;
}

bool is_fresh_v4(const std::string& id) {
  // The 4 that opens the third group is the UUID version, and 8, 9, a or b opening the fourth is
  // its variant. Capital hex digits do not match.
  static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(id, form);
}

class RegistryEdits : public ::testing::Test {
 protected:
  RegistryEdits() {
    SectionReaders readers;
    // The machine section reads as empty settings, so the tests depend on no configuration file.
    readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
    registry = std::make_unique<DesignRegistry>(events, readers);
  }

  std::shared_ptr<DesignSession> open() {
    auto session = open_design_session(*registry, {});
    EXPECT_TRUE(session) << (session ? "" : session.error().message);
    // Making the new session current is also what closes the design that was open before, so a
    // second open() in one test replaces the first.
    replace_current_design(*registry, *session);
    return *session;
  }

  // Adds a second stock, "stock-2", the default's parameters with T given.
  static void add_stock(DesignSession& session, double t) {
    // Takes the session's lock itself, so a caller must not hold it. The stock is written straight
    // into the state without a rebuild, which leaves the revision where it was.
    std::lock_guard lock(session.mutex);
    document::Stock stock{"stock-2", "thin", params_to_map(session.state.stocks.default_params)};
    stock.params.set("T", mark_base::SettingValue(t));
    session.state.stocks.others.push_back(std::move(stock));
  }

  // A snapshot of what an edit may change, to be compared before and after without keeping the
  // session locked.
  struct Look {
    std::vector<std::string> item_ids;
    document::ParamSet params;
    std::uint32_t revision = 0;
  };
  static Look look(DesignSession& session) {
    // All three values are copied under one lock, so they belong to the same moment even if a
    // rebuild is running.
    std::lock_guard lock(session.mutex);
    Look seen;
    for (const StoredItem& item : session.state.items) seen.item_ids.push_back(item.id);
    seen.params = session.state.stocks.default_params;
    seen.revision = session.state.revision;
    return seen;
  }

  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  std::unique_ptr<DesignRegistry> registry;
};

// Stages a nest in flight by hand, replaces the design under it, then checks the waiter, the
// token, the order of events and later edits in turn.
TEST_F(RegistryEdits, ReplacingTheOpenDesignClosesItFirstAndWakesItsWaiters) {
  const std::shared_ptr<DesignSession> first = open();
  // The opening nest has to land first; otherwise it could fill the slot again after the test has
  // emptied it.
  ASSERT_TRUE(await_stock_job(*first, std::nullopt, 60s));
  EXPECT_EQ(events->seen().front(), "current-design-changed " + first->id);

  // A nest still running: its slot has not landed, a reader waits for it.
  CancelToken running;
  {
    std::lock_guard lock(first->mutex);
    // With neither a result nor a failure the slot reads as still running. The token is copied out
    // so that its cancellation can be seen after the design has closed.
    NestSlot& slot = first->state.nest_slots.begin()->second;
    slot.result.reset();
    slot.failure.reset();
    running = slot.token;
  }
  auto waiter = std::async(std::launch::async, [&] { return await_stock_job(*first, std::nullopt, 60s); });
  // Still waiting after 100 ms shows that the emptied slot really holds the reader back, so the
  // later wake-up must come from the replacement.
  EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);

  events->clear();
  const std::shared_ptr<DesignSession> second = open();
  // 30 s is shorter than the waiter's own 60 s limit, so becoming ready here means it was woken
  // and did not simply run out of time.
  ASSERT_EQ(waiter.wait_for(30s), std::future_status::ready);
  const EditResult<NestedJob> woken = waiter.get();
  ASSERT_FALSE(woken);
  EXPECT_EQ(woken.error(), EditFailure::design_closed());
  EXPECT_TRUE(running.is_cancelled());
  std::vector<std::string> seen = events->seen();
  // The second design's first nest may or may not have landed by now, so its update is removed
  // before the exact comparison.
  std::erase_if(seen, [](const std::string& e) { return e.starts_with("design-updated"); });
  // The close must be announced before the new current design, so a listener does not see two
  // designs open at once.
  EXPECT_EQ(seen, (std::vector<std::string>{"design-closed " + first->id, "current-design-changed " + second->id}));
  EXPECT_EQ(registry->find(first->id), nullptr);

  // Every later edit of the replaced design fails "the design closed".
  const EditResult<std::string> added = add_item_and_rebuild(first, panel());
  // The test still holds the session pointer, so the object lives on; the edits are refused
  // because the design is closed, not because it is gone.
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().text(), "the design closed");
  EXPECT_EQ(rebuild_session_with_settings(first, ordered_json::object()).error(), EditFailure::design_closed());

  // Warnings are kept in the order added.
  add_design_warning(second, tab_size_raised_warning(1.5));
  add_design_warning(second, {"pack_missing", "A pack is missing.", "signs"});
  // Held to the end of the test, so nothing below may call a helper that locks this session.
  std::lock_guard lock(second->mutex);
  ASSERT_EQ(second->state.warnings.size(), 2u);
  EXPECT_EQ(second->state.warnings[0],
            (api_model::CamWarning{"tab_size_raised",
                                   "The holding tabs were 1.5 mm long; raised to 3 mm, the shortest that holds a "
                                   "part when the sheet lifts.",
                                   std::nullopt}));
  EXPECT_EQ(second->state.warnings[1].code, "pack_missing");
}

// Each case breaks one rule and keeps the others, so the message shows which check refused it. The
// last part mends two of the refused items and admits them.
TEST_F(RegistryEdits, AnItemIsCheckedBeforeItJoins) {
  const std::shared_ptr<DesignSession> session = open();
  add_stock(*session, 3.0);
  // Reduces an attempt to one string, "added" or the refusal's text, so that every case compares
  // alike. The item is taken by value, which leaves the table's copy untouched.
  const auto refusal = [&](design::JobItem item) {
    EditResult<std::string> added = add_item_and_rebuild(session, std::move(item));
    return added ? std::string("added") : added.error().text();
  };
  struct Case {
    const char* what;
    design::JobItem item;
    std::string message;
  };
  design::JobItem own_stock_missing = panel();
  own_stock_missing.stock = "stock-9";
  design::JobItem role_stock_missing = panel();
  // The item's own stock and its "body" stock both exist, so only the missing "oak" can be the
  // cause.
  role_stock_missing.stock = "stock-2";
  role_stock_missing.stock_roles = {{"body", "stock-2"}, {"face", "oak"}};
  design::JobItem undeclared_role = panel();
  // Both stocks named here exist, which leaves the undeclared role "lining" as the only fault.
  undeclared_role.stock_roles = {{"body", "stock-1"}, {"lining", "stock-2"}};
  // The default stock is 5 mm, over this item's limit of 4.
  design::JobItem too_thick = panel({{"MAX_T", 4.0}});
  design::JobItem decal_on_no_part = panel();
  // The first decal is good and the second names the lid, which is not cut while LID is unset; one
  // stray decal refuses the whole item.
  decal_on_no_part.decals = {document::Decal::create("front", "rect", "", 20, 20, 5, 5, 0, ""),
                             document::Decal::create("lid", "rect", "", 20, 20, 5, 5, 0, "")};
  design::JobItem broken_template = panel({{"BROKEN", "yes"}});
  // The payload has a template in it, so admission must evaluate the readouts, and BROKEN makes
  // those fail.
  broken_template.decals = {document::Decal::create("front", "rect", "{{Width}}", 20, 20, 5, 5, 0, "")};
  design::JobItem decal_off_the_part = panel();
  decal_off_the_part.decals = {document::Decal::create("front", "bogus", "", 20, 20, 5, 5, 0, "")};
  // The decals are drawn side by side; the refusal is the one a drawing in
  // turn meets first: the front's decals before the lid's, each part's in
  // saved order, past any window of the workers.
  design::JobItem two_parts_refused = panel({{"LID", "yes"}});
  // Saved first but placed on the lid, so it must lose to the front's decals although it stands
  // ahead of them in the list.
  two_parts_refused.decals = {document::Decal::create("lid", "bogus-lid", "", 20, 20, 5, 5, 0, "")};
  for (int n = 0; n < 150; ++n) {
    // Two front decals are bad, and the earlier one, 97, must be named even if a worker reaches
    // 120 sooner.
    const std::string kind = n == 97 ? "bogus-97" : n == 120 ? "bogus-120" : "rect";
    // The x position stays between 5 and 84 on the 100 mm front; for decal 97 it is 5 + 17 = 22.
    two_parts_refused.decals.push_back(document::Decal::create("front", kind, "", 5 + n % 80, 20, 5, 5, 0, ""));
  }
  design::JobItem mount_on_no_part = panel();
  mount_on_no_part.mounts = {document::Mount{"lid", 40, 20, 4, 0, 0, {}}};
  const Case cases[] = {
      {"its own stock is missing", own_stock_missing, "no stock stock-9"},
      {"a role's stock is missing though its own exists", role_stock_missing, "no stock oak"},
      {"a role its product lacks", undeclared_role, "panel has no stock role lining"},
      {"it does not build on its stock", too_thick, "a 5 mm board is too thick"},
      {"a decal on a part these values do not build", decal_on_no_part,
       "a decal targets part 'lid', which a panel with these parameters doesn't have"},
      {"a template whose readouts fail", broken_template, "the readouts cannot be evaluated"},
      {"a decal that cannot be drawn", decal_off_the_part, "unknown decal kind: bogus"},
      {"the first of many that cannot be drawn, by part and then by place", two_parts_refused,
       "unknown decal kind: bogus-97"},
      {"a mount on a part these values do not build", mount_on_no_part, "a mount is placed on no part 'lid'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal(c.item), c.message);
  }
  // After all the refusals the cut list is still empty and the revision is still 0, so a refused
  // item leaves no trace.
  EXPECT_EQ(look(*session).item_ids.size(), 0u);
  EXPECT_EQ(look(*session).revision, 0u);

  // The same parts with the lid built: the decal lands; a role mapped on a
  // product that declares it, cut from the second stock, is admitted.
  decal_on_no_part.params.set("LID", mark_base::SettingValue("yes"));
  EXPECT_EQ(refusal(decal_on_no_part), "added");
  // The same limit of 4 that was refused on the 5 mm default is admitted on the 3 mm "stock-2".
  design::JobItem thin = panel({{"MAX_T", 4.0}});
  thin.stock = "stock-2";
  thin.stock_roles = {{"body", "stock-2"}};
  EXPECT_EQ(refusal(thin), "added");
  // Two admissions, two revisions: the refusals in between used up no number.
  EXPECT_EQ(look(*session).revision, 2u);
}

TEST_F(RegistryEdits, AnAdmittedItemGetsFreshIdsAndKeepsItsTemplates) {
  const std::shared_ptr<DesignSession> session = open();
  // Lets the opening nest land before the events are cleared, so its announcement cannot be taken
  // for one of an admission.
  ASSERT_TRUE(await_stock_job(*session, std::nullopt, 60s));
  events->clear();
  design::JobItem item = panel();
  item.decals = {document::Decal::create("front", "rect", "{{Width}} / {{orderno}}", 20, 20, 5, 5, 0, ""),
                 document::Decal::create("front", "rect", "", 60, 20, 5, 5, 0, "")};
  // The same item is admitted twice on purpose: equal content must still get separate ids.
  const EditResult<std::string> first = add_item_and_rebuild(session, item);
  ASSERT_TRUE(first) << first.error().text();
  const EditResult<std::string> second = add_item_and_rebuild(session, item);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_NE(*first, *second);
  // Collects item and decal ids together: 2 items plus 2 × 2 decals make 6, and a shared id would
  // leave the set smaller.
  std::set<std::string> ids{*first, *second};
  {
    std::lock_guard lock(session->mutex);
    ASSERT_EQ(session->state.items.size(), 2u);
    EXPECT_EQ(session->state.items[1].id, *second);  // the cut list grows at its end
    for (const StoredItem& stored : session->state.items) {
      EXPECT_TRUE(is_fresh_v4(stored.id)) << stored.id;
      ASSERT_EQ(stored.decal_ids.size(), 2u);
      for (const std::string& id : stored.decal_ids) {
        EXPECT_TRUE(is_fresh_v4(id)) << id;
        ids.insert(id);
      }
      // Admission evaluates the template to check it but stores the raw text, so it can be filled
      // in again when the values change.
      EXPECT_EQ(stored.body.decals[0].payload, "{{Width}} / {{orderno}}");
      EXPECT_FALSE(stored.maker_qr);
    }
    EXPECT_EQ(session->state.revision, 2u);
  }
  EXPECT_EQ(ids.size(), 6u);
  ASSERT_TRUE(await_stock_job(*session, std::nullopt, 60s));
  // Each admission announces its revision once its nest has landed.
  const std::vector<std::string> seen = events->seen();
  // Only revision 2 is looked for, as the nest of revision 1 may be overtaken by the second
  // admission.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "design-updated " + session->id + " 2"), seen.end());
}

// Both kinds of edit pass their checks here and fail only when the nest is to start, which is
// after the state has been changed and so needs a rollback.
TEST_F(RegistryEdits, AFailedRebuildTakesTheItemOutAgain) {
  const std::shared_ptr<DesignSession> session = open();
  ASSERT_TRUE(add_item_and_rebuild(session, panel()));
  // The last good nest lands before the snapshot and the clearing, so any event seen later would
  // come from the failed edits.
  ASSERT_TRUE(await_stock_job(*session, std::nullopt, 60s));
  const Look before = look(*session);
  events->clear();
  // The gate refuses every nest start from here on, standing in for a system that has run out of
  // threads.
  registry->nest_threads()->set_start_gate([](std::string_view) { return Status(fail("no threads left")); });

  const EditResult<std::string> added = add_item_and_rebuild(session, panel());
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().text(), "cannot start the nest: no threads left");
  // 6 mm is within the panel's limit of 12, so the change itself is valid and only the start of
  // the nest can fail it.
  const EditResult<> changed = rebuild_session_with_settings(session, ordered_json{{"T", 6}});
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text(), "cannot start the nest: no threads left");
  const Look after = look(*session);
  EXPECT_EQ(after.item_ids, before.item_ids);
  EXPECT_EQ(after.params, before.params);
  EXPECT_EQ(after.revision, before.revision);
  EXPECT_TRUE(events->seen().empty());

  registry->nest_threads()->set_start_gate(nullptr);
  EXPECT_TRUE(add_item_and_rebuild(session, panel()));
  // One step above the old revision: the two failed edits did not use up numbers.
  EXPECT_EQ(look(*session).revision, before.revision + 1);
}

TEST_F(RegistryEdits, AHeldDesignTakesEditsWithoutPublishing) {
  const std::shared_ptr<DesignSession> session = open();
  ASSERT_TRUE(await_stock_job(*session, std::nullopt, 60s));
  events->clear();
  {
    // While this object lives, edits change the state but neither raise the revision nor start an
    // announcement.
    RebuildHold hold(session);
    ASSERT_TRUE(add_item_and_rebuild(session, panel()));
    ASSERT_TRUE(rebuild_session_with_settings(session, ordered_json{{"T", 6}}));
    {
      // Kept in its own block, since look() below takes the same lock.
      std::lock_guard lock(session->mutex);
      // The locked form, for a caller holding the lock across several steps.
      ASSERT_TRUE(add_item_and_rebuild_locked(session, panel()));
    }
    const Look held = look(*session);
    EXPECT_EQ(held.item_ids.size(), 2u);
    // Three edits succeeded, yet the revision has not moved from 0.
    EXPECT_EQ(held.revision, 0u);
    EXPECT_EQ(*held.params.find("T"), mark_base::SettingValue(6.0));
  }
  EXPECT_TRUE(events->seen().empty());
}

TEST_F(RegistryEdits, ADefaultStockChangeChecksEachItemOnItsOwnStock) {
  const std::shared_ptr<DesignSession> session = open();
  add_stock(*session, 3.0);
  // A limit of 20 lets this item accept the 15 mm change and refuse the 25 mm one.
  ASSERT_TRUE(add_item_and_rebuild(session, panel({{"MAX_T", 20.0}})));
  // Cut from the 3 mm stock, this item does not build on boards over 4 mm.
  design::JobItem thin = panel({{"MAX_T", 4.0}});
  thin.stock = "stock-2";
  ASSERT_TRUE(add_item_and_rebuild(session, thin));
  const Look start = look(*session);
  ASSERT_EQ(start.revision, 2u);

  // 15 mm on the default stock: the thin item keeps its own 3 mm boards.
  EditResult<> thicker = rebuild_session_with_settings(session, ordered_json{{"T", 15}, {"NEW_KEY", "x"}});
  ASSERT_TRUE(thicker) << thicker.error().text();
  Look changed = look(*session);
  EXPECT_EQ(changed.revision, 3u);
  EXPECT_EQ(*changed.params.find("T"), mark_base::SettingValue(15.0));
  // Kept keys keep their places; a new one comes last.
  EXPECT_EQ(changed.params.entries().back().first, "NEW_KEY");
  for (std::size_t i = 0; i + 1 < start.params.size(); ++i)
    EXPECT_EQ(changed.params[i].first, start.params[i].first);

  // 25 mm breaks the item cut from the default stock: refused, nothing changed.
  const EditResult<> broken = rebuild_session_with_settings(session, ordered_json{{"T", 25}});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), EditFailure::invalid("a 25 mm board is too thick"));
  EXPECT_EQ(look(*session).params, changed.params);
  EXPECT_EQ(look(*session).revision, 3u);

  // An item already known not to build does not block a change.
  {
    std::lock_guard lock(session->mutex);
    // Marks the first item by hand, so the same 25 mm change that was just refused now goes
    // through.
    record_unbuildable_item(session->state.unbuildable_items, session->state.items[0].id, "known");
  }
  EXPECT_TRUE(rebuild_session_with_settings(session, ordered_json{{"T", 25}}));
  {
    std::lock_guard lock(session->mutex);
    // The mark is removed so that the item counts in the checks again for the steps that follow.
    session->state.unbuildable_items.clear();
  }

  // Out of the schema's bounds: the validation's sentence, the revision kept.
  const std::uint32_t revision = look(*session).revision;
  // The stock stands at 25 mm, which the first item cannot take, so an answer naming KERF shows
  // that the bounds are judged before the items are built.
  const EditResult<> out_of_bounds = rebuild_session_with_settings(session, ordered_json{{"KERF", -4}});
  ASSERT_FALSE(out_of_bounds);
  EXPECT_EQ(out_of_bounds.error().kind, EditFailure::Kind::Invalid);
  EXPECT_NE(out_of_bounds.error().message.find("KERF"), std::string::npos) << out_of_bounds.error().message;
  EXPECT_EQ(look(*session).revision, revision);

  // A null member drops the parameter (its default applies); an empty patch
  // changes nothing, and keeps the revision.
  ASSERT_TRUE(rebuild_session_with_settings(session, ordered_json{{"T", nullptr}, {"NEW_KEY", nullptr}}));
  EXPECT_FALSE(look(*session).params.contains("T"));
  EXPECT_FALSE(look(*session).params.contains("NEW_KEY"));
  ASSERT_TRUE(rebuild_session_with_settings(session, ordered_json::object()));
  // The null patch and the empty patch together add one revision, which is the null patch's.
  EXPECT_EQ(look(*session).revision, revision + 1);
  EXPECT_EQ(rebuild_session_with_settings(session, ordered_json::array()).error(),
            EditFailure::invalid("a stock patch must be a JSON object"));
}

}  // namespace
}  // namespace kolvo::server
