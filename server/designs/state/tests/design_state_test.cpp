// The working state's rollback: random edit scripts over every editable field
// end in a forced failure, and the restored state must equal the state before
// the edit field by field, while the nest slots, flags and counters keep what
// the failed edit left. Also the build copies of a rebuild.
#include "server/designs/state/design_state.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "product/tests/stub_product.h"

namespace kolvo::server {
namespace design_state_test {

using product::test::StubProduct;

// Makes a new object at each call, so two handles compare equal only when they share one product,
// not when they merely carry the same id.
std::shared_ptr<const product::Product> product_named(const std::string& id) {
  return std::make_shared<StubProduct>(id, product::CatalogEntry{"misc", "Misc", std::nullopt, false});
}

// Uses EXPECT throughout, so one run reports every field that differs; `where` carries the
// caller's seed into each message, which is enough to replay the script.
void expect_same_item(const StoredItem& a, const StoredItem& b, const std::string& where) {
  EXPECT_EQ(a.id, b.id) << where;
  EXPECT_EQ(a.decal_ids, b.decal_ids) << where;
  EXPECT_EQ(a.maker_qr, b.maker_qr) << where;
  EXPECT_EQ(a.fits_in, b.fits_in) << where;
  const design::JobItem& x = a.body;
  const design::JobItem& y = b.body;
  EXPECT_EQ(x.product, y.product) << where;
  EXPECT_EQ(x.params.values(), y.params.values()) << where;
  EXPECT_EQ(x.retained, y.retained) << where;
  EXPECT_EQ(x.decals, y.decals) << where;
  EXPECT_EQ(x.kept_decals, y.kept_decals) << where;
  EXPECT_EQ(x.mounts, y.mounts) << where;
  EXPECT_EQ(x.kept_mounts, y.kept_mounts) << where;
  EXPECT_EQ(x.order, y.order) << where;
  EXPECT_EQ(x.placing, y.placing) << where;
  EXPECT_EQ(x.fits_in, y.fits_in) << where;
  EXPECT_EQ(x.stacked, y.stacked) << where;
  EXPECT_EQ(x.fill_finish, y.fill_finish) << where;
  EXPECT_EQ(x.stock, y.stock) << where;
  EXPECT_EQ(x.stock_roles, y.stock_roles) << where;
  EXPECT_EQ(x.quantity, y.quantity) << where;
  EXPECT_EQ(x.enabled, y.enabled) << where;
}

void expect_same_stock(const document::Stock& a, const document::Stock& b, const std::string& where) {
  EXPECT_EQ(a.id, b.id) << where;
  EXPECT_EQ(a.name, b.name) << where;
  EXPECT_EQ(a.params.values(), b.params.values()) << where;
}

// Every editable field, one by one.
void expect_same_share(const DesignSnapshot& a, const DesignSnapshot& b, const std::string& where) {
  EXPECT_EQ(a.cam, b.cam) << where;
  EXPECT_EQ(a.stocks.default_id, b.stocks.default_id) << where;
  EXPECT_EQ(a.stocks.default_name, b.stocks.default_name) << where;
  EXPECT_EQ(a.stocks.default_params, b.stocks.default_params) << where;
  // ASSERT rather than EXPECT, because the loop below indexes both lists by the first one's size.
  // It leaves only this function, so the calling test goes on with its other checks.
  ASSERT_EQ(a.stocks.others.size(), b.stocks.others.size()) << where;
  for (std::size_t i = 0; i < a.stocks.others.size(); ++i)
    expect_same_stock(a.stocks.others[i], b.stocks.others[i], where);
  ASSERT_EQ(a.items.size(), b.items.size()) << where;
  for (std::size_t i = 0; i < a.items.size(); ++i) expect_same_item(a.items[i], b.items[i], where);
  EXPECT_EQ(a.parts, b.parts) << where;
  // Only the parts of `file` that carry data are compared; its own stocks, items and layout stay
  // empty, as the live ones sit beside it.
  EXPECT_EQ(a.file.retained_stock, b.file.retained_stock) << where;
  EXPECT_EQ(a.file.retained_stocks, b.file.retained_stocks) << where;
  EXPECT_EQ(a.file.kept_aside, b.file.kept_aside) << where;
  EXPECT_EQ(a.file.extras, b.file.extras) << where;
  EXPECT_EQ(a.file.unreadable, b.file.unreadable) << where;
  EXPECT_EQ(a.notes, b.notes) << where;
  EXPECT_EQ(a.warnings, b.warnings) << where;
  EXPECT_EQ(a.manual_layout, b.manual_layout) << where;
  EXPECT_EQ(a.unbuildable_items, b.unbuildable_items) << where;
  EXPECT_EQ(a.isolate_unbuildable, b.isolate_unbuildable) << where;
}

// The outline starts at the origin and is half as deep as it is wide: a `w` of 100 gives 100 by
// 50.
part::SharedCutListEntry plate(std::string name, double w, std::uint32_t quantity) {
  return {std::make_shared<const part::PartGeometry>(std::move(name), geometry::Polygon::rect(0, 0, w, w / 2).value(),
                                                        5.0),
          quantity};
}

// The number `n` fixes the id, product, label and decal id, and the generator supplies the rest,
// so a seed reproduces the item exactly. Each item has one decal and one decal id, which the first
// invariant needs.
StoredItem item(std::mt19937& rng, int n) {
  StoredItem stored;
  stored.id = "item-" + std::to_string(n);
  stored.body.product = product_named(n % 2 ? "tray" : "box");
  stored.body.params.set("L", static_cast<double>(rng() % 500));
  stored.body.params.set("LABEL", "no. " + std::to_string(n));
  document::Decal decal;
  decal.part = "front";
  decal.payload = "payload " + std::to_string(rng() % 7);
  stored.body.decals.push_back(decal);
  stored.decal_ids = {"id-" + std::to_string(n)};
  // About one item in three gets a text, and about half of those are empty, so the scripts meet
  // all three cases: absent, empty and filled.
  if (rng() % 3 == 0) stored.maker_qr = rng() % 2 ? "" : "qr text";
  document::Mount mount;
  mount.part = "side";
  mount.x = 1.0;
  mount.diameter = 3.0;
  stored.body.mounts.push_back(mount);
  stored.body.order = std::to_string(rng() % 4);
  stored.body.quantity = 1 + rng() % 5;
  return stored;
}

// A working state with something in every field, the runtime ones included.
DesignState filled_state(std::mt19937& rng) {
  DesignState state;
  state.cam.engrave_tool = "tool-7";
  state.cam.ramp_angle_deg = 45;
  state.stocks.default_name = "birch";
  state.stocks.default_params.insert_or_assign("SHEET_W", 600.0);
  state.stocks.default_params.insert_or_assign("MATERIAL", "birch");
  state.stocks.others.push_back({"stock-2", "mdf", mark_base::Settings({{"T", 6.0}})});
  // Gives item-0, item-1 and item-2 in that order; the tests below address them by index and by
  // these ids.
  for (int n = 0; n < 3; ++n) state.items.push_back(item(rng, n));
  state.parts = {plate("front", 100, 2), plate("side", 60, 1)};
  design::KeptAsideItem kept;
  kept.product = "old_box";
  state.file.kept_aside.push_back(kept);
  state.file.extras.insert_or_assign("cam", document::ValueTree::text("x"));
  state.notes.push_back({std::nullopt, 0, "old_box", "kept aside", design::store::IssueKind::UNKNOWN_PRODUCT});
  state.warnings.push_back({"tab_size_raised", "tabs raised", std::nullopt});
  // Names an item that exists, so the fifth invariant holds for the untouched state, and the
  // rebuild test finds exactly one listed item.
  state.unbuildable_items = {{"item-1", "does not build"}};
  // Keyed by the default stock's initial id, so the slot belongs to a stock of the design and the
  // third invariant holds.
  state.nest_slots.insert_or_assign("stock-1", NestSlot{});
  // Differs from the saved revision below, so a rollback that mixed up the two counters would
  // show.
  state.revision = 4;
  state.saved_revision = 3;
  state.file_path = "/tmp/a.kolvo";
  return state;
}

// One random change of the editable share, or of the runtime fields, which
// the failed edit's rebuild may have changed and the rollback must leave.
void random_edit(std::mt19937& rng, DesignState& state, int step) {
  // Draws 0 to 11 touch the editable share, which the rollback must undo; 12 and the default (13)
  // touch only runtime fields, which it must leave alone.
  switch (rng() % 14) {
    // Starting at 100 keeps the new ids clear of item-0 to item-2, and each step adds its own
    // number, so no id comes up twice.
    case 0: state.items.push_back(item(rng, 100 + step)); break;
    case 1:
      // Repeated removals can empty the list within one script, and a remainder by a size of zero
      // is undefined; the cases below that pick an item test for this too.
      if (!state.items.empty()) state.items.erase(state.items.begin() + rng() % state.items.size());
      break;
    case 2:
      if (!state.items.empty()) state.items[rng() % state.items.size()].body.params.set("L", 1.0 * step);
      break;
    case 3:
      if (!state.items.empty()) {
        StoredItem& it = state.items[rng() % state.items.size()];
        it.body.decals.clear();
        it.decal_ids.clear();
        it.maker_qr.reset();
        // If the first item is the one picked, it names itself as host, which the invariants
        // forbid. The rollback test never runs the checker, and the snapshot has to undo this
        // state like any other.
        it.fits_in = state.items.front().id;
      }
      break;
    case 4: state.stocks.others.push_back({"stock-" + std::to_string(10 + step), "", {}}); break;
    case 5:
      state.stocks.default_params.insert_or_assign("T", 1.0 * step);
      state.stocks.default_name = "renamed";
      break;
    case 6:
      // The first draw only creates an empty layout and later ones add a piece, so a script can
      // end with no layout, an empty one or a filled one.
      if (state.manual_layout)
        state.manual_layout->push_back({"0/front#" + std::to_string(step), 1, 2.0, 3.0, 90});
      else
        state.manual_layout = std::vector<document::PiecePose>{};
      break;
    case 7: state.manual_layout.reset(); break;
    // At step 1 this replaces the message item-1 may already have; at other steps it adds a key,
    // whether or not such an item exists.
    case 8: record_unbuildable_item(state.unbuildable_items, "item-" + std::to_string(step), "fails"); break;
    case 9:
      state.unbuildable_items.clear();
      state.isolate_unbuildable = !state.isolate_unbuildable;
      break;
    case 10:
      state.parts.push_back(plate("extra", 10.0 + step, 3));
      state.cam.cut_tool = "cutter";
      break;
    case 11:
      state.file.kept_aside.clear();
      state.notes.clear();
      state.warnings.push_back({"w", "warned", "pack"});
      break;
    case 12:  // what a failed rebuild does to the slots before its thread fails to start
      // At step 1 this puts a new slot in place of stock-1's; at other steps it adds one. The loop
      // after it then raises every slot's generation, the new one's included.
      state.nest_slots.insert_or_assign("stock-" + std::to_string(step), NestSlot{});
      for (auto& [id, slot] : state.nest_slots) ++slot.generation;
      break;
    default:
      state.nest_pending = !state.nest_pending;
      ++state.rebuild_hold;
      state.closed = true;
      break;
  }
}

// The seeds are fixed, so a failure repeats on every run.
TEST(DesignState, AFailedEditRestoresEveryEditableFieldAndLeavesTheNestMachinery) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    DesignState state = filled_state(rng);
    // A second clone is needed because the one taken next is moved into the state and can no
    // longer be compared with it.
    const DesignSnapshot before = clone_design_state(state);

    DesignSnapshot snapshot = clone_design_state(state);
    const int steps = 1 + static_cast<int>(rng() % 12);
    for (int step = 0; step < steps; ++step) random_edit(rng, state, step);
    // The runtime fields as the failed edit leaves them.
    std::vector<std::uint64_t> generations;
    // Read after the edits and before the rollback: what must survive is what the failed edit
    // left, not what the state started with. Kept in slot order, so a lost, added or reset slot
    // changes the list.
    for (const auto& [id, slot] : state.nest_slots) generations.push_back(slot.generation);
    // The tuple holds copies, not references, so the rollback below cannot change the values it is
    // later compared with.
    const auto runtime = std::tuple(state.nest_slots.size(), state.closed, state.revision, state.rebuild_hold,
                                    state.nest_pending, state.file_path, state.saved_revision);

    assign_design_state(std::move(snapshot), state);

    const std::string where = "seed " + std::to_string(seed);
    expect_same_share(state, before, where);
    std::vector<std::uint64_t> after;
    for (const auto& [id, slot] : state.nest_slots) after.push_back(slot.generation);
    EXPECT_EQ(after, generations) << where;
    EXPECT_EQ(std::tuple(state.nest_slots.size(), state.closed, state.revision, state.rebuild_hold,
                         state.nest_pending, state.file_path, state.saved_revision),
              runtime)
        << where;
    // No random edit touches the revision, so it must still be the 4 that `filled_state` set.
    EXPECT_EQ(state.revision, 4u) << where;
  }
}

TEST(DesignState, TheSnapshotCopiesDeeplyAndKeepsAbsentAndEmptyApart) {
  std::mt19937 rng(7);
  DesignState state = filled_state(rng);
  state.items[0].maker_qr.reset();
  state.items[1].maker_qr = "";
  // Taken only after the two texts are set by hand, since the random draw may have given neither
  // an absent nor an empty one.
  DesignSnapshot snapshot = clone_design_state(state);
  // Change the state in place through every kind of member the snapshot holds.
  state.items[0].body.params.set("L", -1.0);
  state.items[0].body.decals[0].payload = "changed";
  // The built parts are read-only and shared: a new list in the state
  // leaves the snapshot's as it was.
  state.parts[0] = plate("renamed", 40, 7);
  state.stocks.others[0].params.set("T", 99.0);
  // The length was drawn from 0 to 499, so -1 can only come from the change above; finding it here
  // would mean the snapshot shares its parameters with the state.
  EXPECT_NE(snapshot.items[0].body.params.number("L", 0), -1.0);
  EXPECT_NE(snapshot.items[0].body.decals[0].payload, "changed");
  EXPECT_EQ(snapshot.parts[0].geometry->name, "front");
  EXPECT_EQ(snapshot.parts[0].quantity, 2u);
  // The state's value is 99 by now, and the snapshot must still give the 6 it was filled with.
  EXPECT_EQ(snapshot.stocks.others[0].params.number("T", 0), 6.0);
  EXPECT_EQ(snapshot.items[0].body.product, state.items[0].body.product);  // products are shared
  EXPECT_FALSE(snapshot.items[0].maker_qr.has_value());
  ASSERT_TRUE(snapshot.items[1].maker_qr.has_value());
  EXPECT_EQ(*snapshot.items[1].maker_qr, "");
  drop_design_state(std::move(snapshot));
}

TEST(DesignState, BuildCopiesDisableTheUnbuildableItemsOnly) {
  std::mt19937 rng(3);
  DesignState state = filled_state(rng);
  // Disabled in the design itself and not listed as unbuildable, so both calls below must leave it
  // disabled: the list can switch an item off but never on.
  state.items[2].body.enabled = false;
  const std::vector<design::JobItem> none_listed = clone_items_for_rebuild({}, state.items);
  ASSERT_EQ(none_listed.size(), 3u);
  EXPECT_TRUE(none_listed[0].enabled);
  EXPECT_TRUE(none_listed[1].enabled);
  EXPECT_FALSE(none_listed[2].enabled);

  // Item-0 stays enabled, item-1 is switched off by the list, and item-2 is off by its own flag.
  const std::vector<design::JobItem> copies = clone_items_for_rebuild(state.unbuildable_items, state.items);
  EXPECT_TRUE(copies[0].enabled);
  EXPECT_FALSE(copies[1].enabled);  // item-1 is listed, though it would build
  EXPECT_FALSE(copies[2].enabled);
  EXPECT_EQ(copies[1].params.values(), state.items[1].body.params.values());
  EXPECT_EQ(copies[1].product, state.items[1].body.product);
  EXPECT_TRUE(state.items[1].body.enabled);  // the state keeps its own flag

  // The key is already there with another message, so the map must end with one entry holding the
  // new text.
  record_unbuildable_item(state.unbuildable_items, "item-1", "fails again");
  EXPECT_EQ(state.unbuildable_items, (std::map<std::string, std::string>{{"item-1", "fails again"}}));
}

// A crafted state that holds every fact, and one change per fact that breaks
// it: the checker names the broken fact by its number.
TEST(DesignState, TheInvariantCheckerNamesTheFirstBrokenFact) {
  std::mt19937 rng(5);
  DesignState sound = filled_state(rng);
  // Sets up what the cases below break: item-1 depends on the first item, and the layout piece
  // sits at place 2, the last of three, which makes place 3 the first one past the list.
  sound.items[1].fits_in = sound.items[0].id;
  sound.manual_layout = std::vector<document::PiecePose>{{"2/front#0", 0, 10.0, 10.0, 0}};
  // Stops the test if the starting state already breaks a fact, as the cases below would then
  // prove nothing; the checker's sentence is printed as the reason.
  ASSERT_EQ(check_invariants(sound), std::nullopt) << check_invariants(sound).value_or("");

  struct Case {
    const char* what;
    void (*breaks)(DesignState&);
    const char* fact;
  };
  // Some changes break more than one fact, and the lowest number must win. Removing the first item
  // leaves item-1 without its host and also puts layout place 2 past a list of two, yet the
  // expected answer is "2:".
  const Case cases[] = {
      {"an item without an id", [](DesignState& s) { s.items[2].id.clear(); }, "1:"},
      {"an id used twice", [](DesignState& s) { s.items[2].id = s.items[0].id; }, "1:"},
      {"a decal without its id", [](DesignState& s) { s.items[0].decal_ids.clear(); }, "1:"},
      {"fits_in an id of no item", [](DesignState& s) { s.items[1].fits_in = "item-9"; }, "2:"},
      {"fits_in left dangling by a removal", [](DesignState& s) { s.items.erase(s.items.begin()); }, "2:"},
      {"fits_in its own id", [](DesignState& s) { s.items[1].fits_in = s.items[1].id; }, "2:"},
      {"a host place left in the body", [](DesignState& s) { s.items[1].body.fits_in = 0; }, "2:"},
      {"a slot of no stock", [](DesignState& s) { s.nest_slots.insert_or_assign("stock-9", NestSlot{}); }, "3:"},
      {"a layout piece past the cut list", [](DesignState& s) { s.manual_layout->front().piece = "3/front#0"; }, "4:"},
      {"a layout piece that is no piece name", [](DesignState& s) { s.manual_layout->front().piece = "front"; },
       "4:"},
      {"an unbuildable id of no item", [](DesignState& s) { s.unbuildable_items.emplace("item-9", "gone"); }, "5:"},
  };
  for (const Case& c : cases) {
    // Each case starts from its own copy, so the breaks do not add up.
    DesignState broken = sound;
    c.breaks(broken);
    const std::optional<std::string> found = check_invariants(broken);
    ASSERT_TRUE(found.has_value()) << c.what;
    // Only the leading number and colon are compared, so the checker's sentences may be reworded
    // as long as each still starts with its fact's number.
    EXPECT_EQ(found->substr(0, 2), c.fact) << c.what << ": " << *found;
  }

  // A held rebuild keeps the slots of the last one until it ends.
  DesignState held = sound;
  // The same slot of an unknown stock gives "3:" in the table above, where the hold count is zero;
  // with a hold under way that fact is not tested.
  held.rebuild_hold = 1;
  held.nest_slots.insert_or_assign("stock-9", NestSlot{});
  EXPECT_EQ(check_invariants(held), std::nullopt);
}

TEST(LandingSignal, AWaiterRegisteredWithTheCountItSawMissesNoLanding) {
  LandingSignal signal;
  int woken = 0;
  // The count is 0 here, and the same old value is used again at the end to play a waiter that
  // registers late.
  const std::uint64_t seen = signal.count();
  signal.on_next(seen, [&woken] { ++woken; });
  EXPECT_EQ(woken, 0);
  signal.notify();
  EXPECT_EQ(woken, 1);
  // The count rises to 2 although nothing is registered any more; the first landing used up the
  // callback.
  signal.notify();
  EXPECT_EQ(woken, 1);  // once only
  // A landing between reading the count and registering: woken at once.
  signal.on_next(seen, [&woken] { ++woken; });
  // The waiter saw 0 and the count is 2, so its callback ran inside `on_next`, with no further
  // landing needed.
  EXPECT_EQ(woken, 2);
  // Two landings, two counts: registering a callback or running it at once does not raise the
  // count.
  EXPECT_EQ(signal.count(), 2u);
}

}  // namespace
}  // namespace kolvo::server
