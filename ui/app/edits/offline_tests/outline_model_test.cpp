/*
 * Pins down how outline rows are identified, labelled, selected, scrolled and collapsed. Small
 * builders make items, decals and row selections, which the plain tests feed to the key and text
 * functions. The fixture loads three rows into an editor and drives the select, scroll and expand
 * functions on them, reading the results back as copies taken under the lock.
 */
#include "ui/app/edits/outline_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "ui/app/testing/recording_views.h"

namespace kolvo::ui {
namespace {

// Sets only the id, product and quantity; the other members keep the view's defaults.
client::DesignItemView item(std::string id, std::string product = "tray", std::int32_t quantity = 1) {
  client::DesignItemView view;
  view.id = client::ItemId(std::move(id));
  view.product = std::move(product);
  view.quantity = quantity;
  return view;
}

// The optional arguments keep an absent member apart from an empty one, which the cases for a
// missing kind and an empty svg block depend on.
client::Decal decal(std::optional<std::string> id, std::optional<std::string> kind = "text",
                    std::optional<std::string> payload = std::nullopt, std::optional<std::string> block = std::nullopt) {
  client::Decal d;
  d.id = std::move(id);
  d.kind = std::move(kind);
  d.payload = std::move(payload);
  d.block = std::move(block);
  return d;
}

// Repeats a whole UTF-8 sequence; the string constructor that repeats takes a single char and
// could not build letters of several bytes.
std::string repeated(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

OutlineSelection order_row(std::string name) { return {OutlineSelection::Order{std::move(name)}}; }
OutlineSelection item_row(client::DesignItemView view) { return {OutlineSelection::Item{std::move(view)}}; }
OutlineSelection part_row(client::DesignItemView view, std::string part) {
  return {OutlineSelection::Part{std::move(view), std::move(part), 0.0, 0.0}};
}
OutlineSelection decal_row(client::DesignItemView view, std::string part, client::Decal d) {
  return {OutlineSelection::Decal{std::move(view), std::move(part), 0.0, 0.0, std::move(d)}};
}

TEST(OutlineKeys, WhatEachKindOfRowIsFoundAgainBy) {
  const OutlineKey no_order = outline_selection_key(order_row(""));
  EXPECT_EQ(no_order.order, std::optional<std::string>(""));
  // An order with no number has a name that is present but empty, whereas the empty key has no
  // name at all. Mixing them up would make that order look like no selection.
  EXPECT_NE(no_order, OutlineKey{});

  const OutlineKey item_key = outline_selection_key(item_row(item("i1")));
  // The four members are order, item, part and decal, in that sequence.
  EXPECT_EQ(item_key, (OutlineKey{std::nullopt, "i1", std::nullopt, std::nullopt}));
  // Two decals of one item without ids share their item's key.
  const OutlineKey first = outline_selection_key(decal_row(item("i1"), "lid", decal(std::nullopt)));
  const OutlineKey second = outline_selection_key(decal_row(item("i1"), "base", decal(std::nullopt)));
  EXPECT_TRUE(outline_keys_equal(first, second));
  EXPECT_TRUE(outline_keys_equal(first, item_key));
  // A part and a decal on that part differ; the decal's key has no part.
  const OutlineKey part_key = outline_selection_key(part_row(item("i1"), "lid"));
  const OutlineKey decal_key = outline_selection_key(decal_row(item("i1"), "lid", decal("d1")));
  EXPECT_EQ(part_key, part_outline_key("i1", "lid"));
  EXPECT_FALSE(outline_keys_equal(part_key, decal_key));
  EXPECT_EQ(decal_key, (OutlineKey{std::nullopt, "i1", std::nullopt, "d1"}));

  // Each row gives its label, selection, expanded state and depth.
  const std::vector<OutlineRow> rows = {{std::nullopt, item_row(item("i1")), true, 1},
                                        {std::nullopt, part_row(item("i1"), "lid"), true, 2}};
  EXPECT_TRUE(rows_contain_key(rows, part_outline_key("i1", "lid")));
  // The item i1 is listed, but its part "base" is not: a row matches by its whole key, not by the
  // item alone.
  EXPECT_FALSE(rows_contain_key(rows, part_outline_key("i1", "base")));
}

TEST(OutlineKeys, FreshMemoShowsEveryRowOpen) {
  OutlineMemo memo;
  const OutlineRow open = new_outline_row(memo, order_row("12"));
  EXPECT_TRUE(open.expanded);
  EXPECT_EQ(open.depth, 0);
  EXPECT_FALSE(open.label);
  // The memo records the closed rows, so a key it does not hold counts as open.
  memo.collapsed.insert(outline_selection_key(order_row("12")));
  EXPECT_FALSE(new_outline_row(memo, order_row("12")).expanded);
  // Closing order 12 leaves the order with no number open, as the two have different keys.
  EXPECT_TRUE(new_outline_row(memo, order_row("")).expanded);
  EXPECT_TRUE(outline_key_expanded({}, OutlineKey{}));
}

TEST(OutlineRowText, OrdersItemsAndParts) {
  client::DesignItemView warned = item("i", "tray", 1);
  EXPECT_EQ(outline_row_text(order_row("")), "Order (no number)");
  EXPECT_EQ(outline_row_text(order_row("12")), "Order 12");
  EXPECT_EQ(outline_row_text(item_row(warned)), "tray  \u00d71");
  // The row shows only a sign for a warning, never the warning's text.
  warned.warnings = {"too tall"};
  EXPECT_EQ(outline_row_text(item_row(warned)), "tray  \u00d71  \u26a0");
  // The item still carries its warning here, yet the part's row shows nothing but the part's name.
  EXPECT_EQ(outline_row_text(part_row(warned, "Lid – top")), "Lid – top");
}

// Kind and text share 28 characters, not counting the colon and space: "text" leaves 24, "qr"
// leaves 26 and a kind of 27 letters leaves 1. A longer text keeps one character fewer than it has
// room for and ends in an ellipsis, so 25 letters after "text" become 23 and the ellipsis.
TEST(OutlineRowText, DecalTextsWithinTheirCharacterBudget) {
  const std::string twenty_four(24, 'a');
  const std::string long_kind(27, 'k');
  struct Case {
    const char* name;
    client::Decal decal;
    std::string text;
  };
  const Case cases[] = {
      {"24 characters fit a text's budget", decal("d", "text", twenty_four), "text: " + twenty_four},
      {"25 keep 23 and an ellipsis", decal("d", "text", twenty_four + "b"),
       "text: " + std::string(23, 'a') + "\u2026"},
      {"no kind leaves 28", decal("d", std::nullopt, std::string(28, 'x')), ": " + std::string(28, 'x')},
      {"no kind, 29 characters", decal("d", std::nullopt, std::string(29, 'x')),
       ": " + std::string(27, 'x') + "\u2026"},
      {"a long kind leaves 1", decal("d", long_kind, "z"), long_kind + ": z"},
      {"a long kind cuts to the ellipsis", decal("d", long_kind, "zz"), long_kind + ": \u2026"},
      {"an unknown kind shows its payload", decal("d", "logo", "hi"), "logo: hi"},
      {"rect without payload", decal("d", "rect"), "rect: "},
      {"svg without block", decal("d", "svg", "<svg/>"), "svg: SVG file"},
      {"svg with an empty block", decal("d", "svg", "<svg/>", ""), "svg: SVG file"},
      {"svg with its block", decal("d", "svg", "<svg/>", "logo"), "svg: logo"},
      {"an svg block is never cut", decal("d", "svg", std::nullopt, std::string(40, 'b')),
       "svg: " + std::string(40, 'b')},
      {"the kind is matched exactly", decal("d", "SVG", "x", "blk"), "SVG: x"},
      // Letters of two bytes and symbols of four count one character each.
      {"letters of two bytes", decal("d", "text", repeated("\u00e9", 24)), "text: " + repeated("\u00e9", 24)},
      {"letters of two bytes cut", decal("d", "text", repeated("\u00e9", 25)),
       "text: " + repeated("\u00e9", 23) + "\u2026"},
      {"symbols of four bytes", decal("d", "qr", repeated("\U0001F600", 30)),
       "qr: " + repeated("\U0001F600", 25) + "\u2026"},
  };
  // The case's name is added to the failure message, since the loop would otherwise not tell which
  // entry failed.
  for (const Case& c : cases) EXPECT_EQ(outline_row_text(decal_row(item("i"), "lid", c.decal)), c.text) << c.name;
}

// Each test gets a fresh editor holding an order, an item and a part at positions 0 to 2, so -1
// and 3 are the nearest positions outside.
class OutlineEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard guard(editor->lock);
    editor->rows = {{std::nullopt, order_row(""), true, 0},
                    {std::nullopt, item_row(item("i1")), true, 1},
                    {std::nullopt, part_row(item("i1"), "lid"), true, 2}};
    // This key belongs to no row in the list, which lets the tests see that entries for absent
    // rows survive.
    editor->memo.collapsed.insert(part_outline_key("i9", "old"));
  }

  // Returns a copy, so the lock is free again before the expectation compares it.
  OutlineKey selected() const {
    std::lock_guard guard(editor->lock);
    return editor->selection_key;
  }
  OutlineMemo memo() const {
    std::lock_guard guard(editor->lock);
    return editor->memo;
  }

  std::shared_ptr<EditorState> editor =
      std::make_shared<EditorState>(client::Client::create("http://127.0.0.1:9/"), nullptr, nullptr,
                                    testing::recording_window_views(std::make_shared<testing::RecordingWindowView>())
                                        .outline);
};

TEST_F(OutlineEvents, SelectAtEachEdgeOfTheRows) {
  const std::optional<OutlineSelection> last = select_outline_row(*editor, 2);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, part_row(item("i1"), "lid"));
  EXPECT_EQ(selected(), part_outline_key("i1", "lid"));

  EXPECT_EQ(select_outline_row(*editor, 0), order_row(""));
  EXPECT_EQ(selected().order, std::optional<std::string>(""));

  for (const std::int32_t outside : {-1, 3, std::numeric_limits<std::int32_t>::min()}) {
    // A valid row is selected again in every round, so the empty key afterwards can only come from
    // the position outside.
    select_outline_row(*editor, 1);
    EXPECT_FALSE(select_outline_row(*editor, outside)) << outside;
    EXPECT_EQ(selected(), OutlineKey{}) << outside;
  }
}

TEST_F(OutlineEvents, ScrollKeepsTheAnchorRowAndOffset) {
  scroll_outline(*editor, 2, 7.5);
  EXPECT_EQ(memo().anchor, part_outline_key("i1", "lid"));
  EXPECT_EQ(memo().scroll_row, 2U);
  EXPECT_EQ(memo().scroll_offset, 7.5);

  // A negative row changes neither the anchor nor the stored row.
  scroll_outline(*editor, -1, 1.0);
  EXPECT_EQ(memo().anchor, part_outline_key("i1", "lid"));
  EXPECT_EQ(memo().scroll_row, 2U);

  // Row 3 is one past the last: the position and offset are stored, but there is no row to take an
  // anchor from, so the anchor becomes the empty key.
  scroll_outline(*editor, 3, 0.25);
  EXPECT_EQ(memo().anchor, OutlineKey{});
  EXPECT_EQ(memo().scroll_row, 3U);
  EXPECT_EQ(memo().scroll_offset, 0.25);
}

TEST_F(OutlineEvents, ExpandAddsAndRemovesOnlyRowsThatExist) {
  const OutlineKey item_key = outline_selection_key(item_row(item("i1")));
  expand_outline_row(*editor, 1, false);
  EXPECT_TRUE(memo().collapsed.contains(item_key));
  // Closing the same row twice adds nothing: the set holds this key and the one from SetUp, hence
  // 2.
  expand_outline_row(*editor, 1, false);
  EXPECT_EQ(memo().collapsed.size(), 2U);
  // Opening and closing are both tried, so the unchanged count shows that a position outside
  // neither removes nor adds an entry.
  for (const std::int32_t outside : {-1, 3}) {
    expand_outline_row(*editor, outside, true);
    expand_outline_row(*editor, outside, false);
  }
  EXPECT_EQ(memo().collapsed.size(), 2U);
  expand_outline_row(*editor, 1, true);
  EXPECT_FALSE(memo().collapsed.contains(item_key));
  // Opening one row takes out its own key only and does not tidy away the entry for an absent
  // item.
  EXPECT_TRUE(memo().collapsed.contains(part_outline_key("i9", "old")));
}

}  // namespace
}  // namespace kolvo::ui
