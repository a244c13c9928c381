// The order and item cards' records built from the editor's card, without a
// window: the placing sentence and the order card's switches, the item
// card's positions in its lists for the values the lists do not hold.
#include <gtest/gtest.h>

#include "ui/bridge/cards.h"

namespace kolvo::ui::bridge {
namespace cards_test {

SelectionCard::Order order(std::string name, std::string mode, double width, double length, std::size_t items,
                           std::size_t orders) {
  return SelectionCard::Order{std::move(name), std::move(mode), width, length, items, orders};
}

TEST(OrderCard, TheSentenceAndTheSwitchesFollowTheOrder) {
  struct Case {
    SelectionCard::Order order;
    std::int32_t mode;
    std::string note;
    bool has_items;
    bool can_ungroup;
  };
  const Case cases[] = {
      // No items: placing off; the only order takes the whole board.
      {order("B", "auto", 0, 0, 0, 1), 0, "Takes the whole board.", false, false},
      {order("B", "distribute", 0, 0, 2, 1), 2, "Takes the whole board.", true, false},
      // "" never ungroups, whatever the number of orders.
      {order("", "auto", 0, 0, 3, 4), 0, "Its parts keep to the smallest area that holds them.", true, false},
      {order("B", "distribute", 0, 0, 1, 2), 2, "Its parts fill the room the other orders leave.", true, true},
      // Fixed: the sentence even for the only order, numbers in their
      // shortest form.
      {order("B", "fixed", 300, 200, 1, 1), 1, "Its parts keep to a 300 \u00d7 200 mm area.", true, false},
      {order("B", "fixed", 250.5, 200, 1, 2), 1, "Its parts keep to a 250.5 \u00d7 200 mm area.", true, true},
      {order("B", "Fixed", 300, 200, 1, 2), 0, "Its parts keep to the smallest area that holds them.", true, true},
  };
  for (const Case& c : cases) {
    const OrderPanel panel = order_panel(c.order);
    EXPECT_EQ(panel.placing_mode, c.mode) << c.note;
    EXPECT_EQ(panel.note, c.note);
    EXPECT_EQ(panel.has_items, c.has_items) << c.note;
    EXPECT_EQ(panel.can_ungroup, c.can_ungroup) << c.note;
    EXPECT_EQ(panel.width, c.order.width);
    EXPECT_EQ(panel.length, c.order.length);
  }
  EXPECT_EQ(order_panel(order("B", "auto", 0, 0, std::size_t{1} << 40, 1)).item_count, 2147483647);
  EXPECT_EQ(order_panel(order("B", "auto", 0, 0, 1, 1)).item_count, 1);
}

SelectionCard::Item tray_card() {
  SelectionCard::Item card;
  card.item.id = "i2";
  card.item.product = "tray";
  card.item.quantity = 3;
  card.item.params = nlohmann::ordered_json{{"L", 250.0}};
  card.item.readouts = {{"Parts", "5"}};
  card.item.warnings = {"too tall for the box"};
  card.item.insert = true;
  card.item.fits_in = "i1";
  card.item.full_height = false;
  card.item.fill_finish = "outline";
  card.item.stock = "s2";
  card.item.stock_roles = {{"bottom", "s2"}, {"walls", "gone"}};
  client::FormFieldSpec length{"L", "Tray", "Length (mm)", "", std::nullopt, client::NumberKind{{}, 200, 30, 1000}};
  client::FormFieldSpec fit{"JOINT_FIT", "Joint fit", "Fit", "", std::nullopt,
                            client::ChoiceKind{{{"loose", "Loose"}, {"tight", "Tight"}}, "loose"}};
  card.fields = {length, fit};
  card.presets = {{"small", "Small", std::nullopt, nlohmann::ordered_json::object()}};
  card.fits_in = {{"i1", "1. project_box  \u00d72"}, {"i3", "3. project_box  \u00d71"}};
  card.stocks = {{"s1", "Birch"}, {"s2", "Oak"}};
  card.stock_roles = {{"bottom", "Bottom"}, {"walls", "Walls"}, {"lid", "Lid"}};
  return card;
}

TEST(ItemCard, ThePositionsOfTheItemsValuesInTheCardsLists) {
  const ItemPanel panel = item_panel(tray_card());
  EXPECT_EQ(panel.id, "i2");
  EXPECT_EQ(panel.tab, "Tray");
  EXPECT_EQ(panel.quantity, 3);
  ASSERT_EQ(panel.readouts.size(), 1u);
  EXPECT_EQ(panel.readouts[0].label, "Parts");
  EXPECT_EQ(panel.warnings, std::vector<std::string>{"\u26a0 too tall for the box"});
  EXPECT_EQ(panel.presets, std::vector<std::string>{"Small"});
  ASSERT_EQ(panel.fields.size(), 2u);
  EXPECT_EQ(panel.fields[0].number, 250.0) << "the item's value, not the default";
  EXPECT_TRUE(panel.fits_in_shown);
  EXPECT_EQ(panel.boxes.size(), 2u);
  EXPECT_EQ(panel.fits_in, 0);
  EXPECT_EQ(panel.full_height, 0);
  EXPECT_EQ(panel.fill_finish, 2);
  EXPECT_EQ(panel.stocks, (std::vector<std::string>{"Birch", "Oak"}));
  EXPECT_EQ(panel.stock, 1);
  EXPECT_EQ(panel.stock_roles, (std::vector<std::string>{"Bottom", "Walls", "Lid"}));
  // A role's lost stock and a role without one both show "As the item".
  EXPECT_EQ(panel.role_stocks, (std::vector<std::int32_t>{2, 0, 0}));
}

TEST(ItemCard, ValuesTheListsDoNotHold) {
  SelectionCard::Item card = tray_card();
  card.item.fits_in = "elsewhere";
  card.item.stock = "lost";
  card.item.full_height.reset();
  card.item.fill_finish = "inherit";
  card.fields.clear();
  ItemPanel panel = item_panel(card);
  EXPECT_EQ(panel.fits_in, -1) << "an unknown box shows Nothing";
  EXPECT_EQ(panel.stock, 0) << "an unknown stock shows the default";
  EXPECT_EQ(panel.full_height, -1) << "no full height hides the row";
  EXPECT_EQ(panel.fill_finish, 0);
  EXPECT_EQ(panel.tab, "item") << "a form with no item group";

  card.item.fill_finish.reset();
  card.item.full_height = true;
  panel = item_panel(card);
  EXPECT_EQ(panel.fill_finish, 0);
  EXPECT_EQ(panel.full_height, 1);
  card.item.fill_finish = "fill";
  EXPECT_EQ(item_panel(card).fill_finish, 1);
}

}  // namespace cards_test
}  // namespace kolvo::ui::bridge
