// The order and item cards' records built from the editor's card, without a
// window: the placing sentence and the order card's switches, the item
// card's positions in its lists for the values the lists do not hold.
#include <gtest/gtest.h>

#include "ui/bridge/cards.h"

namespace kolvo::ui::bridge {
namespace cards_test {

// The last two arguments have the same type and swap unnoticed: first the order's own items, then
// the number of orders on the board.
SelectionCard::Order order(std::string name, std::string mode, double width, double length, std::size_t items,
                           std::size_t orders) {
  return SelectionCard::Order{std::move(name), std::move(mode), width, length, items, orders};
}

// Ungrouping needs three things at once: a name, at least one item and a second order. The rows
// take away one or more of them in turn. The sentence depends on the mode and the number of
// orders, not on the items.
TEST(OrderCard, TheSentenceAndTheSwitchesFollowTheOrder) {
  struct Case {
    SelectionCard::Order order;
    std::int32_t mode;
    std::string note;
    bool has_items;
    bool can_ungroup;
  };
  // Modes map to auto 0, fixed 1 and distribute 2. The match is case-sensitive: "Fixed" in the
  // last row is an unknown text and reads as auto, in both its number and its sentence.
  const Case cases[] = {
      // No items: placing off; the only order takes the whole board.
      {order("B", "auto", 0, 0, 0, 1), 0, "Takes the whole board.", false, false},
      {order("B", "distribute", 0, 0, 2, 1), 2, "Takes the whole board.", true, false},
      // "" never ungroups, whatever the number of orders.
      {order("", "auto", 0, 0, 3, 4), 0, "Its parts keep to the smallest area that holds them.", true, false},
      {order("B", "distribute", 0, 0, 1, 2), 2, "Its parts fill the room the other orders leave.", true, true},
      // An order just added, with no items yet: nothing to ungroup.
      {order("B", "auto", 0, 0, 0, 2), 0, "Its parts keep to the smallest area that holds them.", false, false},
      // Fixed: the sentence even for the only order, numbers in their
      // shortest form.
      {order("B", "fixed", 300, 200, 1, 1), 1, "Its parts keep to a 300 \u00d7 200 mm area.", true, false},
      {order("B", "fixed", 250.5, 200, 1, 2), 1, "Its parts keep to a 250.5 \u00d7 200 mm area.", true, true},
      {order("B", "Fixed", 300, 200, 1, 2), 0, "Its parts keep to the smallest area that holds them.", true, true},
  };
  // The note labels a failing row, though some rows share the same sentence.
  for (const Case& c : cases) {
    const OrderPanel panel = order_panel(c.order);
    EXPECT_EQ(panel.placing_mode, c.mode) << c.note;
    EXPECT_EQ(panel.note, c.note);
    EXPECT_EQ(panel.has_items, c.has_items) << c.note;
    EXPECT_EQ(panel.can_ungroup, c.can_ungroup) << c.note;
    // Both sizes pass through in each mode, also where the sentence does not mention them.
    EXPECT_EQ(panel.width, c.order.width);
    EXPECT_EQ(panel.length, c.order.length);
  }
  // The count is capped at the largest 32-bit signed number. A plain cast of 2^40 would keep only
  // the low 32 bits and show 0.
  EXPECT_EQ(order_panel(order("B", "auto", 0, 0, std::size_t{1} << 40, 1)).item_count, 2147483647);
  EXPECT_EQ(order_panel(order("B", "auto", 0, 0, 1, 1)).item_count, 1);
}

// The card both item tests start from. Its values are chosen so that a wrong lookup shows: the
// stock is second in its list, one role names a stock the list lacks, and one role has no entry at
// all.
SelectionCard::Item tray_card() {
  SelectionCard::Item card;
  card.item.id = client::ItemId("i2");
  card.item.product = "tray";
  card.item.quantity = 3;
  // 250 is not among the numbers given to the length field below, so a panel showing it can only
  // have read it from here.
  card.item.params = nlohmann::ordered_json{{"L", 250.0}};
  card.item.readouts = {{"Parts", "5"}};
  card.item.warnings = {"too tall for the box"};
  card.item.insert = true;
  card.item.fits_in = client::ItemId("i1");
  card.item.full_height = false;
  card.item.fill_finish = "outline";
  card.item.stock = client::StockId("s2");
  // "gone" is missing from the card's stocks, and "lid", listed among the roles below, has no
  // entry here.
  card.item.stock_roles = {{"bottom", client::StockId("s2")}, {"walls", client::StockId("gone")}};
  // The two fields belong to different groups, "Tray" and "Joint fit", so the test can tell which
  // group names the tab.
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

// The panel holds positions where the card holds ids and texts. The lists do not all count alike:
// some start at 0 with -1 for nothing, others keep 0 for a default entry.
TEST(ItemCard, ThePositionsOfTheItemsValuesInTheCardsLists) {
  const ItemPanel panel = item_panel(tray_card());
  EXPECT_EQ(panel.id, "i2");
  EXPECT_EQ(panel.tab, "Tray");
  EXPECT_EQ(panel.quantity, 3);
  ASSERT_EQ(panel.readouts.size(), 1u);
  EXPECT_EQ(panel.readouts[0].label, "Parts");
  // The panel puts the warning sign in front; the card's text comes without it.
  EXPECT_EQ(panel.warnings, std::vector<std::string>{"\u26a0 too tall for the box"});
  EXPECT_EQ(panel.presets, std::vector<std::string>{"Small"});
  ASSERT_EQ(panel.fields.size(), 2u);
  EXPECT_EQ(panel.fields[0].number, 250.0) << "the item's value, not the default";
  EXPECT_TRUE(panel.fits_in_shown);
  EXPECT_EQ(panel.boxes.size(), 2u);
  // Position 0 is a real box here, "i1", not an empty choice.
  EXPECT_EQ(panel.fits_in, 0);
  // Three states in one number: 0 for false, 1 for true, -1 when the item has no such value.
  EXPECT_EQ(panel.full_height, 0);
  EXPECT_EQ(panel.fill_finish, 2);
  EXPECT_EQ(panel.stocks, (std::vector<std::string>{"Birch", "Oak"}));
  // Counted from 0: "s2" is the second stock.
  EXPECT_EQ(panel.stock, 1);
  EXPECT_EQ(panel.stock_roles, (std::vector<std::string>{"Bottom", "Walls", "Lid"}));
  // A role's lost stock and a role without one both show "As the item".
  EXPECT_EQ(panel.role_stocks, (std::vector<std::int32_t>{2, 0, 0}));
}

// Each value is made unknown or removed, and each has its own fallback. Using one fallback for all
// would be wrong: 0 means the default for a stock but the first box for fits_in.
TEST(ItemCard, ValuesTheListsDoNotHold) {
  SelectionCard::Item card = tray_card();
  card.item.fits_in = client::ItemId("elsewhere");
  card.item.stock = client::StockId("lost");
  card.item.full_height.reset();
  card.item.fill_finish = "inherit";
  // The tab's name comes from the fields, so clearing them is what brings up the plain "item".
  card.fields.clear();
  ItemPanel panel = item_panel(card);
  EXPECT_EQ(panel.fits_in, -1) << "an unknown box shows Nothing";
  EXPECT_EQ(panel.stock, 0) << "an unknown stock shows the default";
  EXPECT_EQ(panel.full_height, -1) << "no full height hides the row";
  EXPECT_EQ(panel.fill_finish, 0);
  EXPECT_EQ(panel.tab, "item") << "a form with no item group";

  // A missing finish and "inherit" both give 0, so the panel alone does not tell them apart.
  card.item.fill_finish.reset();
  card.item.full_height = true;
  panel = item_panel(card);
  EXPECT_EQ(panel.fill_finish, 0);
  EXPECT_EQ(panel.full_height, 1);
  card.item.fill_finish = "fill";
  EXPECT_EQ(item_panel(card).fill_finish, 1);
}

// Tests which pair of numbers a mount shows. The placement text decides it: empty shows the
// centre, any other text tried here the offsets, known to the list or not.
TEST(PartCard, EachMountShowsItsPlaceAndWhatItsNumbersMean) {
  // The mounts differ only in placement. Centre (10, 20) and offsets (1.5, -2) share no number, so
  // x and y reveal which pair was taken.
  const auto mount = [](std::string placement) {
    client::Mount m;
    m.part = "side";
    m.x = 10.0;
    m.y = 20.0;
    m.diameter = 4.0;
    m.length = 6.0;
    m.angle = 45.0;
    m.placement = std::move(placement);
    m.offset_x = 1.5;
    m.offset_y = -2.0;
    return m;
  };
  // The ids 3, 5, 8 and 9 differ from the positions 0 to 3, so a panel that numbered its mounts by
  // position would fail.
  SelectionCard::Part part{"i1", "side", 100.0, 60.0,
                           {{3, mount("center")}, {5, mount("")}, {8, mount("middle")}, {9, mount("center_v")}}};
  const PartPanel panel = part_panel(part);
  EXPECT_EQ(panel.name, "side");
  EXPECT_EQ(panel.spots, (std::vector<std::string>{"At X and Y", "Centre", "Centre across", "Centre up and down",
                                                   "Top left", "Top right", "Bottom left", "Bottom right"}));
  // The spot does not tell what x and y mean: ids 5 and 8 both have spot 0, yet one shows 10 and
  // 20, the other 1.5 and -2.
  struct Row {
    std::int32_t id, spot;
    double x, y;
  };
  // Placed: its offsets; unplaced: its centre; a text the list lacks: at
  // "At X and Y" but still its offsets.
  const Row rows[] = {{3, 1, 1.5, -2.0}, {5, 0, 10.0, 20.0}, {8, 0, 1.5, -2.0}, {9, 3, 1.5, -2.0}};
  // Must stop the test on a mismatch, because the loop below indexes four mounts.
  ASSERT_EQ(panel.mounts.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(panel.mounts[i].id, rows[i].id);
    EXPECT_EQ(panel.mounts[i].spot, rows[i].spot) << i;
    EXPECT_EQ(panel.mounts[i].x, rows[i].x) << i;
    EXPECT_EQ(panel.mounts[i].y, rows[i].y) << i;
    EXPECT_EQ(panel.mounts[i].length, 6.0);
    EXPECT_EQ(panel.mounts[i].angle, 45.0);
  }
  // Mount ids have the same cap as the order card's item count: 2^40 becomes 2147483647 instead of
  // wrapping.
  part.mounts = {{std::size_t{1} << 40, mount("")}};
  EXPECT_EQ(part_panel(part).mounts[0].id, 2147483647);
}

// One card goes through the kinds with its payload left at "<svg/>", so each difference in the
// panel comes from the kind alone. Only an SVG decal hides that payload behind a fixed text.
TEST(DecalCard, TheKindDecidesThePayloadFontAndQrControls) {
  SelectionCard::Decal card;
  card.part = "lid";
  card.form.kind = DecalKind::Qr;
  card.form.payload = "<svg/>";
  card.fonts = {"Sans", "Script"};
  // The font mode is 1 for engraved text, which also gets the card's two fonts, 2 for filled text,
  // which gets no list, and 0 for the rest.
  struct Case {
    DecalKind kind;
    std::string payload, caption;
    bool enabled, svg;
    std::uint8_t font_mode;
    std::size_t fonts;
  };
  const Case cases[] = {
      {DecalKind::Qr, "<svg/>", "URL or text", true, false, 0, 0},
      {DecalKind::DataMatrix, "<svg/>", "URL or text", true, false, 0, 0},
      {DecalKind::Text, "<svg/>", "Text", true, false, 1, 2},
      {DecalKind::FilledText, "<svg/>", "Text", true, false, 2, 0},
      {DecalKind::Svg, "(SVG file)", "SVG file", false, true, 0, 0},
      {DecalKind::Rect, "<svg/>", "(not used for a rectangle)", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    card.form.kind = c.kind;
    const DecalPanel panel = decal_panel(card);
    // The panel reports the enum's own number, so renumbering DecalKind changes what it shows.
    EXPECT_EQ(panel.kind, static_cast<std::int32_t>(c.kind));
    EXPECT_EQ(panel.payload, c.payload) << c.caption;
    EXPECT_EQ(panel.payload_caption, c.caption);
    EXPECT_EQ(panel.payload_enabled, c.enabled) << c.caption;
    EXPECT_EQ(panel.svg_choosable, c.svg) << c.caption;
    EXPECT_EQ(panel.font_mode, c.font_mode) << c.caption;
    EXPECT_EQ(panel.fonts.size(), c.fonts) << c.caption;
    // The QR lists only for a QR code, "L" and "compact" when it has none.
    EXPECT_EQ(panel.qr_enabled, c.kind == DecalKind::Qr) << c.caption;
    EXPECT_EQ(panel.qr_level, "L");
    EXPECT_EQ(panel.qr_encoding, "compact");
  }
  // The loop left the card a rectangle, so these checks also show that level and encoding pass
  // through while the QR lists are disabled.
  card.form.qr_level = "H";
  card.form.qr_encoding = "verbatim";
  EXPECT_EQ(decal_panel(card).qr_level, "H");
  EXPECT_EQ(decal_panel(card).qr_encoding, "verbatim");
  const DecalPanel panel = decal_panel(card);
  EXPECT_EQ(panel.part, "lid");
  EXPECT_EQ(panel.kinds, (std::vector<std::string>{"QR code", "Data Matrix", "Engraved Text", "Text", "SVG file",
                                                   "Rectangle"}));
  EXPECT_EQ(panel.spots.front(), "None (centre x, y)");
  // The spots come from the shared label list, whose first entry is the unplaced one.
  EXPECT_EQ(panel.spots, decal_spot_labels());
  EXPECT_EQ(panel.anchors.size(), 9u);
  EXPECT_EQ(panel.anchors[2], "Top centre");
}

// An offset is enabled only along a direction the placement uses: across for CenterH, up and down
// for CenterV, both for Center and a corner. An unplaced decal uses neither.
TEST(DecalCard, ThePlacementEnablesOnlyTheOffsetsItLeavesFree) {
  SelectionCard::Decal card;
  card.form.kind = DecalKind::Text;
  card.form.payload = "HI";
  struct Case {
    DecalPlacement placement;
    std::int32_t spot;
    bool x, y;
  };
  const Case cases[] = {{DecalPlacement::None, 0, false, false},
                        {DecalPlacement::Center, 1, true, true},
                        {DecalPlacement::CenterH, 2, true, false},
                        {DecalPlacement::CenterV, 3, false, true},
                        {DecalPlacement::BottomRight, 7, true, true}};
  for (const Case& c : cases) {
    card.form.placement = c.placement;
    const DecalPanel panel = decal_panel(card);
    EXPECT_EQ(panel.spot, c.spot);
    EXPECT_EQ(panel.offset_x_enabled, c.x) << c.spot;
    EXPECT_EQ(panel.offset_y_enabled, c.y) << c.spot;
  }
  // The same positions as on the item card. Matching is case-sensitive, so "Fill" falls back to 0
  // like a missing finish.
  const std::pair<std::optional<std::string>, std::int32_t> finishes[] = {
      {std::nullopt, 0}, {"fill", 1}, {"outline", 2}, {"inherit", 0}, {"Fill", 0}};
  for (const auto& [finish, position] : finishes) {
    card.form.fill_finish = finish;
    EXPECT_EQ(decal_panel(card).fill_finish, position) << finish.value_or("none");
  }
  // A decal already on the back keeps face 1 on a one-sided card: the panel reports the stored
  // face and only says that the back is not allowed.
  card.form.back = true;
  card.two_sided = false;
  EXPECT_EQ(decal_panel(card).face, 1);
  EXPECT_FALSE(decal_panel(card).back_allowed);
  card.two_sided = true;
  EXPECT_TRUE(decal_panel(card).back_allowed);
}

}  // namespace cards_test
}  // namespace kolvo::ui::bridge
