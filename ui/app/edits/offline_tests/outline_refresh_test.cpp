/*
 * Drives outline rows, selection, cards and the part placement map through recording views, with
 * no window or server needed. The Editor fixture puts a design and placements into the editor
 * under its lock, then calls sync_selection, just as a refresh would. Selecting a row goes through
 * select_outline_row and hands its result to build_selection_cards. Results are then read from the
 * recorded outlines and cards, the sheet selections and the shown statuses, where the newest entry
 * is at the back.
 */
#include "ui/app/edits/outline_refresh.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/app/edits/outline_model.h"
#include "ui/app/testing/recording_views.h"

namespace kolvo::ui {
namespace {

// A context that shows statuses into a list and runs nothing.
class ListAccess final : public ClientAccess {
 public:
  service::Executor lane(LaneKind) const override {
    // The returned executor drops its task, so work posted to a lane never runs and a test sees
    // just what happens on the calling thread.
    return [](service::Task) {};
  }
  std::shared_ptr<const service::Executor> ui_executor() const override { return nullptr; }
  std::optional<std::string> current_design_id() const override { return "d"; }
  std::uint32_t opens_in_flight() const override { return 0; }
  std::optional<std::string> selected_stock_id() const override { return std::nullopt; }
  void show_status(const std::string& text) const override { statuses.push_back(text); }
  // Mutable because show_status is const in the interface but has to record its text here.
  mutable std::vector<std::string> statuses;
};

client::DesignItemView item(std::string id, std::string order, std::string product = "tray") {
  client::DesignItemView view;
  view.id = client::ItemId(std::move(id));
  view.order = std::move(order);
  view.product = std::move(product);
  view.quantity = 1;
  return view;
}

// A decal without a part still gets a part row, with an empty name. The fixed height of 5 matters
// to the test that passes width 0, whose status reads "0x5".
client::Decal decal(std::string id, std::optional<std::string> part, double width = 10.0) {
  client::Decal d;
  d.id = std::move(id);
  d.part = std::move(part);
  d.kind = "text";
  d.payload = "Hi";
  d.width = width;
  d.height = 5.0;
  d.anchor = "center";
  return d;
}

client::StockView stock(std::string id, std::string name) {
  client::StockView view;
  view.id = client::StockId(std::move(id));
  view.name = std::move(name);
  return view;
}

// "{depth} {text}" for each row, with the label after " · ".
std::vector<std::string> texts(const std::vector<OutlineRow>& rows) {
  std::vector<std::string> out;
  for (const OutlineRow& row : rows)
    out.push_back(std::to_string(row.depth) + " " + outline_row_text(row.selection) +
                  (row.label ? " · " + *row.label : ""));
  return out;
}

// access and view are declared before editor because its initializer uses both, and members are
// initialised in declaration order. The constructor stores a lambda that captures this, so an
// Editor must stay where it was built and not be copied or moved.
struct Editor {
  std::shared_ptr<ListAccess> access = std::make_shared<ListAccess>();
  std::shared_ptr<testing::RecordingWindowView> view = std::make_shared<testing::RecordingWindowView>();
  std::shared_ptr<EditorState> editor =
      std::make_shared<EditorState>(client::Client::create("http://127.0.0.1:9/"), access, nullptr,
                                    testing::recording_window_views(view).outline);
  std::vector<SheetSelection> on_sheet;

  Editor() {
    editor->select_on_sheet = [this](SheetSelection selection) { on_sheet.push_back(std::move(selection)); };
  }
  // Leaving out placed clears the placements of an earlier call, since both fields are replaced
  // together. The lock is released before sync_selection runs.
  void hold(client::DesignView design, PartPlacementMap placed = {}) {
    {
      std::lock_guard guard(editor->lock);
      editor->design = std::move(design);
      editor->placed_parts = std::move(placed);
    }
    sync_selection(*editor);
  }
  // Finds rows by key rather than by index, because indexes shift when decals or items come and
  // go. Callers that dereference the result at once rely on the row being there.
  std::optional<std::size_t> row_of(const OutlineKey& key) {
    std::lock_guard guard(editor->lock);
    for (std::size_t i = 0; i < editor->rows.size(); ++i)
      if (outline_selection_key(editor->rows[i].selection) == key) return i;
    return std::nullopt;
  }
  void select(std::size_t row) {
    build_selection_cards(*editor, select_outline_row(*editor, static_cast<std::int32_t>(row)));
  }
  OutlineKey key() {
    std::lock_guard guard(editor->lock);
    return editor->selection_key;
  }
};

// Order "2" is used by i1 and i3 with i2's order "1" between them, so grouping by first use gives
// a different result from sorting by name. The decal d1 names a part, d2 names none, and i3 has no
// stock.
client::DesignView sample_design() {
  client::DesignView design;
  design.id = "d";
  design.stocks = {stock("s1", "Birch"), stock("s2", "Oak")};
  client::DesignItemView first = item("i1", "2");
  first.stock = client::StockId("s2");
  first.decals = {decal("d1", "lid"), decal("d2", std::nullopt)};
  client::DesignItemView second = item("i2", "1");
  second.stock = client::StockId("s1");
  client::DesignItemView third = item("i3", "2");
  design.items = {first, second, third};
  return design;
}

TEST(OutlineRows, OrdersByFirstUsePlacedPartsThenDecalPartsAndStockLabels) {
  // The decal part "lid" is left out here on purpose, so it can reach the outline only through d1.
  PartPlacementMap placed{{"i1", {{"side", 100, 50}, {"base", 200, 80}}}};
  // Of the two empty orders, "1" is already used by i2 and must not show twice, while "7" is new
  // and comes last.
  const std::vector<OutlineRow> rows = build_outline_rows(sample_design(), placed, {"1", "7"}, OutlineMemo{});
  // Only i1 has a label: it is on the second stock, Oak. i2 is on the first stock and i3 names
  // none, so both go without, even though the design has two stocks.
  EXPECT_EQ(texts(rows), (std::vector<std::string>{
                             "0 Order 2", "1 tray  \u00d71 · Oak", "2 side", "2 base", "2 lid", "3 text: Hi", "2 ",
                             "3 text: Hi", "1 tray  \u00d71", "0 Order 1", "1 tray  \u00d71", "0 Order 7"}));
  // Row 3 takes its width of 200 from the placement. Row 4 is known only from a decal, so it has
  // no size and reports 0.
  const auto& base = std::get<OutlineSelection::Part>(rows[3].selection.row);
  EXPECT_EQ(base.width, 200);
  const auto& lid = std::get<OutlineSelection::Part>(rows[4].selection.row);
  EXPECT_EQ(lid.width, 0.0);

  // One stock: no labels; nothing at all: the one order without a number.
  client::DesignView single = sample_design();
  // Only Birch is left, and i1 still refers to s2, which is no longer listed; that must not
  // produce a label either.
  single.stocks.resize(1);
  for (const OutlineRow& row : build_outline_rows(single, {}, {}, OutlineMemo{})) EXPECT_FALSE(row.label);
  client::DesignView empty;
  EXPECT_EQ(texts(build_outline_rows(empty, {}, {}, OutlineMemo{})), std::vector<std::string>{"0 Order (no number)"});
}

TEST(OutlineRefresh, AGoneDecalFallsBackToItsItemAndAGoneOrderToNothing) {
  Editor e;
  e.hold(sample_design());
  const std::optional<std::size_t> d1 = e.row_of(OutlineKey{std::nullopt, "i1", std::nullopt, "d1"});
  ASSERT_TRUE(d1);
  e.select(*d1);
  ASSERT_FALSE(e.view->cards.empty());
  EXPECT_TRUE(std::holds_alternative<SelectionCard::Decal>(e.view->cards.back().card.card));
  // The decal's sheet highlight names its item and its part.
  ASSERT_FALSE(e.on_sheet.empty());
  EXPECT_EQ(e.on_sheet.back(), (SheetSelection{0, "lid"}));

  client::DesignView without = sample_design();
  // Removes d1, the only decal on "lid". With no placements held, the "lid" row goes too, so the
  // selection has to climb to the item itself.
  without.items[0].decals.erase(without.items[0].decals.begin());
  e.hold(without);
  EXPECT_EQ(e.key(), (OutlineKey{std::nullopt, "i1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(e.view->outlines.back().selected);
  // Row 0 is "Order 2" and row 1 is i1, its first item.
  EXPECT_EQ(*e.view->outlines.back().selected, 1u);
  EXPECT_TRUE(std::holds_alternative<SelectionCard::Item>(e.view->cards.back().card.card));
  EXPECT_TRUE(e.view->cards.back().changed);

  // An order that loses its last item is not found again.
  e.select(*e.row_of(OutlineKey{"1", std::nullopt, std::nullopt, std::nullopt}));
  client::DesignView moved = sample_design();
  // i2 was the only item in order "1" and the editor holds no empty orders, so nothing lists that
  // order any more.
  moved.items[1].order = "2";
  e.hold(moved);
  EXPECT_EQ(e.key(), OutlineKey{});
  EXPECT_FALSE(e.view->outlines.back().selected);
  // Losing the selection still sends a card, an empty one, and clears the sheet highlight.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(e.view->cards.back().card.card));
  EXPECT_EQ(e.on_sheet.back(), SheetSelection{});
}

TEST(SelectionCards, TheChangedFlag) {
  struct Case {
    const char* what;
    std::function<void(Editor&)> step;
    bool changed;
  };
  // The key is captured by value because the step runs after this lambda has returned. The row is
  // looked up when the step runs, in the outline of that moment.
  const auto select_key = [](OutlineKey key) {
    return [key](Editor& e) { e.select(*e.row_of(key)); };
  };
  const OutlineKey i1{std::nullopt, "i1", std::nullopt, std::nullopt};
  const OutlineKey order2{"2", std::nullopt, std::nullopt, std::nullopt};
  // The cases run in order on one editor, and each flag is relative to the card the step before it
  // left. Moving or removing a case can change what the next one should expect.
  const std::vector<Case> cases{
      {"nothing to an item", select_key(i1), true},
      {"the same item after a refresh", [](Editor& e) { e.hold(sample_design()); }, false},
      {"the same item with another product",
       [](Editor& e) {
         // The key is still i1, but the product goes from "tray" to "box", so the flag follows the
         // card's content as well as its key.
         client::DesignView swapped = sample_design();
         swapped.items[0].product = "box";
         e.hold(swapped);
       },
       true},
      {"and back", [](Editor& e) { e.hold(sample_design()); }, true},
      {"an order", select_key(order2), true},
      {"the same order again", select_key(order2), false},
      {"a decal after an order", select_key({std::nullopt, "i1", std::nullopt, "d2"}), true},
      {"the same decal after a refresh", [](Editor& e) { e.hold(sample_design()); }, false},
      {"another decal of the item", select_key({std::nullopt, "i1", std::nullopt, "d1"}), true},
      {"nothing", [](Editor& e) { build_selection_cards(*e.editor, std::nullopt); }, true},
      {"nothing again", [](Editor& e) { build_selection_cards(*e.editor, std::nullopt); }, false},
  };
  Editor e;
  e.hold(sample_design());
  for (const Case& c : cases) {
    const std::size_t before = e.view->cards.size();
    c.step(e);
    // Without a new card, back() would return the previous step's card and the flag check would
    // prove nothing.
    ASSERT_GT(e.view->cards.size(), before) << c.what;
    EXPECT_EQ(e.view->cards.back().changed, c.changed) << c.what;
  }
}

TEST(SelectionCards, OrderPlacingAndADecalThatCannotBeFormed) {
  Editor e;
  client::DesignView design = sample_design();
  // i1 and i3 share order "2" but have different placings. The card shows that of i1, the first
  // item, so "distribute" must not appear.
  design.items[0].placing = {"fixed", 300, 200};
  design.items[2].placing = {"distribute", 1, 1};
  design.items[1].decals = {decal("bad", "lid", 0.0)};
  e.hold(design);
  e.select(*e.row_of(OutlineKey{"2", std::nullopt, std::nullopt, std::nullopt}));
  const auto& order = std::get<SelectionCard::Order>(e.view->cards.back().card.card);
  EXPECT_EQ(order, (SelectionCard::Order{"2", "fixed", 300, 200, 2, 2}));

  e.select(*e.row_of(OutlineKey{std::nullopt, "i2", std::nullopt, "bad"}));
  // The row exists and can be selected, but its 0 by 5 box cannot become an edit form, so the card
  // is empty and the status gives the reason.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(e.view->cards.back().card.card));
  EXPECT_EQ(e.access->statuses, std::vector<std::string>{"fit box must be positive: 0x5"});
  // Declared after e, so the lock is released before the editor can be destroyed.
  std::lock_guard guard(e.editor->lock);
  EXPECT_FALSE(e.editor->decal_edit);
}

TEST(PartPlacementMap, ScopesNameItemsByPosition) {
  const auto placement = [](std::string name, std::string scope, double w) {
    client::PartPlacement p;
    p.name = std::move(name);
    p.scope = std::move(scope);
    p.local_width = w;
    p.local_height = w / 2;
    return p;
  };
  // With two ids, only item-0 and item-1 can match. The second "side" repeats a name on the same
  // item and loses to the first, item-2 is past the end, and "item-x" spoils its scope although
  // item-0 follows. "item-+0" does count as 0, giving "a" a "top" of 3 by 1.5.
  const PartPlacementMap map =
      build_part_placement_map({placement("side", "board item-1", 10), placement("side", "item-1", 99),
                                placement("lid", "item-2", 5), placement("base", "item-x item-0", 7),
                                placement("top", "item-+0 product-tray", 3)},
                               {"a", "b"});
  EXPECT_EQ(map, (PartPlacementMap{{"a", {{"top", 3, 1.5}}}, {"b", {{"side", 10, 5}}}}));
}

}  // namespace
}  // namespace kolvo::ui
