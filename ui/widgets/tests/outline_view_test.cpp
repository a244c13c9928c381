// The items outline: the tree as the rows say, the gestures it reports (and
// the refreshes it never echoes), drops, the order card and the edit area.
#include "ui/widgets/outline_view_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/cards_qt.h"
#include "ui/widgets/number_field_qt.h"
#include "ui/widgets/param_form_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace outline_view_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Makes one row of the flat list that set_rows turns into a tree. The depth alone places it: its
// parent is the nearest row before it with a smaller depth. By default a row is open and in the
// job.
OutlineTreeRow row(const char* label, std::uint8_t depth, std::uint8_t kind, bool expanded = true,
                   bool in_job = true) {
  OutlineTreeRow r;
  r.label = label;
  r.depth = depth;
  r.kind = kind;
  r.expanded = expanded;
  r.in_job = in_job;
  return r;
}

// Order 1 > Shelf (Lid, Base > Logo), Tray; Order 2 > Box.
std::vector<OutlineTreeRow> design_rows() {
  // A row's place in this list is the number the tests and the reported gestures use: 0 Order 1, 1
  // Shelf, 2 Lid, 3 Base, 4 Logo, 5 Tray, 6 Order 2, 7 Box. Tray is the one row that is closed and
  // out of the job. Inserting a row shifts these numbers throughout the tests.
  return {
      row("Order 1", 0, outline_kind::order),
      row("Shelf", 1, outline_kind::item),
      row("Lid", 2, outline_kind::part),
      row("Base", 2, outline_kind::part),
      row("Logo", 3, outline_kind::decal),
      row("Tray", 1, outline_kind::item, false, false),
      row("Order 2", 0, outline_kind::order),
      row("Box", 1, outline_kind::item),
  };
}

// An OutlineView in a shown, active window, with what it reports collected as lines of text. The
// member order matters: events is built from log, and window comes after both, so the view is
// destroyed before the recorder it reports to.
struct Outline {
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  RecordingEvents events{log};
  QWidget window;
  OutlineView* view = nullptr;
  QLineEdit* elsewhere = nullptr;

  Outline() {
    auto* column = new QVBoxLayout(&window);
    // One recorder takes all three listener roles, so reports of different kinds land in one log
    // in the order they were raised.
    view = new OutlineView(events, events, events, &window);
    elsewhere = new QLineEdit(&window);
    column->addWidget(view);
    column->addWidget(elsewhere);
    // The drop test needs empty space in the tree below its eight rows, so the window has to stay
    // tall enough for that.
    window.resize(360, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  OutlineTree* tree() { return view->tree(); }
  // Finds an item by the row number stored on it, not by its position in the tree, and reaches
  // rows inside closed parents too. Gives nullptr if no item has that number. Ask again after
  // set_rows, which may have rebuilt the items.
  QTreeWidgetItem* item(int index) {
    for (QTreeWidgetItemIterator it(tree()); *it != nullptr; ++it) {
      if ((*it)->data(0, outline_row_role).toInt() == index) return *it;
    }
    return nullptr;
  }
  template <class W>
  W* child(const char* name) {
    // Gives nullptr if there is no match. A card just replaced may still be found until events
    // have been pumped, so tests pump before they check that one is gone.
    return window.findChild<W*>(QString::fromLatin1(name));
  }
  void focus(QWidget* widget) {
    widget->setFocus();
    EXPECT_TRUE(wait_until([widget] { return widget->hasFocus(); }));
  }
  // Hands the tree a drop without running a drag, so what counts as dragged is the current row.
  // The point is in viewport coordinates, as visualItemRect gives them. The event has to stay
  // unaccepted: after an accepted move, Qt's item view removes the dragged row by itself.
  void drop_at(QPoint at) {
    QMimeData data;
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    tree()->dropEvent(&drop);
    EXPECT_FALSE(drop.isAccepted());
  }
};

TEST(OutlineViewTest, RowsBuildTheTreeAndARefreshRaisesNothing) {
  Outline o;
  const std::vector<OutlineTreeRow> rows = design_rows();
  // The first pass fills an empty tree, the second refreshes a filled one; neither may look like a
  // gesture.
  for (int pass = 0; pass < 2; ++pass) o.view->set_rows(rows, -1, -1, 0);
  // Gives anything queued the time to arrive, so an empty log means silence and not just a report
  // that is late.
  gui_test::pump_events(std::chrono::milliseconds(20));
  EXPECT_EQ(o.log->take(), Lines{});

  EXPECT_EQ(o.tree()->topLevelItemCount(), 2);
  EXPECT_EQ(o.tree()->currentItem(), nullptr);
  EXPECT_TRUE(o.tree()->selectedItems().isEmpty());
  EXPECT_EQ(o.item(4)->parent(), o.item(3));
  // Tray has depth 1 and follows Logo at depth 3, so the build has to climb two levels back to
  // Order 1.
  EXPECT_EQ(o.item(5)->parent(), o.item(0));
  EXPECT_EQ(o.item(7)->parent(), o.item(6));
  EXPECT_TRUE(o.item(1)->isExpanded());
  EXPECT_FALSE(o.item(5)->isExpanded());
  EXPECT_EQ(o.item(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(o.item(5)->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(o.item(5)->toolTip(0).startsWith("Tick to put this item in the job"));
  // Only items drag; only items tick.
  for (int i = 0; i < 8; ++i) {
    const bool is_item = rows[static_cast<std::size_t>(i)].kind == outline_kind::item;
    EXPECT_EQ((o.item(i)->flags() & Qt::ItemIsDragEnabled) != 0, is_item) << i;
    EXPECT_EQ((o.item(i)->flags() & Qt::ItemIsUserCheckable) != 0, is_item) << i;
  }

  // A current row and a changed expansion, still without an echo.
  std::vector<OutlineTreeRow> changed = rows;
  changed[0].expanded = false;
  // Base lies inside Order 1, which this same refresh closes. Making Base current must not open
  // its parent again.
  o.view->set_rows(changed, 3, -1, 0);
  EXPECT_EQ(o.tree()->currentItem(), o.item(3));
  EXPECT_FALSE(o.item(0)->isExpanded());
  gui_test::pump_events(std::chrono::milliseconds(20));
  EXPECT_EQ(o.log->take(), Lines{});
}

TEST(OutlineViewTest, GesturesReportTheirRows) {
  Outline o;
  o.view->set_rows(design_rows(), -1, -1, 0);
  o.tree()->setCurrentItem(o.item(2));
  o.item(0)->setExpanded(false);
  o.item(0)->setExpanded(true);
  o.item(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(o.log->take(), (Lines{"outline_select(2)", "outline_expand(0, false)", "outline_expand(0, true)",
                                  "outline_check(1, false)"}));
  // Renaming a part is no tick.
  o.item(2)->setText(0, "Top");
  EXPECT_EQ(o.log->take(), Lines{});
}

TEST(OutlineViewTest, ScrollingReportsTheTopRowAndComesBack) {
  Outline o;
  std::vector<OutlineTreeRow> rows;
  for (int i = 0; i < 200; ++i) rows.push_back(row("Item", 0, outline_kind::item));
  o.view->set_rows(rows, -1, -1, 0);
  const int height = o.tree()->visualItemRect(o.item(0)).height();
  // The offset of 2 pixels below has to fall inside row 10; with rows of 2 pixels or less it would
  // belong to a later one.
  ASSERT_GT(height, 2);
  // Scrolls rows 0 to 9 out of sight and 2 pixels of row 10 with them, which is reported as the
  // pair (10, 2).
  o.tree()->verticalScrollBar()->setValue(10 * height + 2);
  const Lines scrolled = o.log->take();
  ASSERT_FALSE(scrolled.empty());
  EXPECT_EQ(scrolled.back(), "outline_scroll(10, 2)");

  // The logic hands the pair back with the next rows.
  o.view->set_rows(rows, -1, 10, 2.9);
  EXPECT_EQ(o.tree()->verticalScrollBar()->value(), 10 * height + 2);
  // A scroll row that matches no row leaves the place the rebuild made.
  o.view->set_rows(rows, -1, -1, 0);
  const int rebuilt = o.tree()->verticalScrollBar()->value();
  o.view->set_rows(rows, -1, 9999, 40);
  EXPECT_EQ(o.tree()->verticalScrollBar()->value(), rebuilt);
  gui_test::pump_events(std::chrono::milliseconds(20));
  EXPECT_EQ(o.log->take(), Lines{});
}

TEST(OutlineViewTest, OnlyAnItemDroppedOnARowIsReported) {
  Outline o;
  // Makes Tray, an item, the current row and with that the one being dragged.
  o.view->set_rows(design_rows(), 5, -1, 0);
  const QRect order = o.tree()->visualItemRect(o.item(6));
  // A quarter of the height above and below the middle falls in the upper and the lower half. For
  // a row with top 100 and height 20 that is y 104 and 114, reported with false and true as the
  // last argument.
  o.drop_at(order.center() - QPoint(0, order.height() / 4));
  o.drop_at(order.center() + QPoint(0, order.height() / 4));
  // Below every row: empty space.
  o.drop_at(QPoint(order.center().x(), o.tree()->viewport()->height() - 2));
  EXPECT_EQ(o.log->take(), (Lines{"outline_drop(5, 6, false)", "outline_drop(5, 6, true)"}));
  // The tree itself moved nothing.
  EXPECT_EQ(o.item(5)->parent(), o.item(0));

  // A part, an order or a decal never drags.
  for (int dragged : {0, 2, 4}) {
    o.view->set_rows(design_rows(), dragged, -1, 0);
    o.drop_at(order.center());
  }
  EXPECT_EQ(o.log->take(), Lines{});
}

// The count also decides whether there is anything to place or ungroup, so 0 gives the panel of an
// empty order. Mode 1 is Fixed size, in which width and length can be edited.
OrderPanel order_panel(std::int32_t count) {
  OrderPanel panel;
  panel.name = "A-100";
  panel.item_count = count;
  panel.placing_mode = 1;
  panel.width = 300;
  panel.length = 200;
  panel.note = "Its parts keep to 300 × 200 mm.";
  panel.has_items = count > 0;
  panel.can_ungroup = count > 0;
  return panel;
}

TEST(OutlineViewTest, TheOrderNameGoesOutOnceAndSurvivesARefresh) {
  Outline o;
  o.view->show_order(order_panel(2), true);
  auto* name = o.child<QLineEdit>("order_name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "A-100");
  EXPECT_EQ(name->placeholderText(), "no number");
  o.focus(name);
  o.focus(o.elsewhere);
  EXPECT_EQ(o.log->take(), Lines{});

  o.focus(name);
  name->selectAll();
  QTest::keyClicks(name, "B-7");
  // A refresh while the user types keeps what is typed.
  o.view->show_order(order_panel(2), false);
  EXPECT_EQ(name->text(), "B-7");
  // Return and the later loss of focus both finish a line edit, yet a single rename may go out.
  QTest::keyClick(name, Qt::Key_Return);
  o.focus(o.elsewhere);
  EXPECT_EQ(o.log->take(), Lines{"order_rename(B-7)"});
}

TEST(OutlineViewTest, AnEmptyOrderCannotBePlaced) {
  Outline o;
  const struct {
    std::int32_t count;
    const char* count_text;
    bool enabled;
  } cases[] = {{0, "0 items", false}, {1, "1 item", true}, {5, "5 items", true}};
  // The same view goes from empty to filled, so this also checks that what 0 items disabled comes
  // back at 1.
  for (const auto& c : cases) {
    o.view->show_order(order_panel(c.count), false);
    SCOPED_TRACE(c.count_text);
    EXPECT_EQ(o.child<QLabel>("item_count")->text(), c.count_text);
    auto* mode = o.child<QComboBox>("placing_mode");
    EXPECT_EQ(mode->isEnabled(), c.enabled);
    // Checks both directions at once: the hint has to be there for an empty order and gone as soon
    // as it has an item.
    EXPECT_EQ(mode->toolTip() == "Add an item to the order to place it.", !c.enabled);
    EXPECT_EQ(o.child<NumberField>("placing_width")->isEnabled(), c.enabled);
    EXPECT_EQ(o.child<NumberField>("placing_length")->isEnabled(), c.enabled);
    EXPECT_EQ(o.child<QPushButton>("ungroup")->isEnabled(), c.enabled);
  }
  EXPECT_EQ(o.log->take(), Lines{});

  // Placing goes out whole: the mode and both sizes.
  auto* mode = o.child<QComboBox>("placing_mode");
  mode->setCurrentIndex(2);
  // setCurrentIndex does not raise activated, which a combo box keeps for choices by the user, so
  // the test raises it by hand.
  mode->activated(2);
  auto* width = o.child<NumberField>("placing_width");
  o.view->show_order(order_panel(5), false);  // back to Fixed size
  // Just the width changes, but the report carries the refreshed mode 1 and the untouched length
  // 200 too.
  width->setValue(450);
  o.child<QPushButton>("ungroup")->click();
  EXPECT_EQ(o.log->take(), (Lines{"order_placing(2, 300, 200)", "order_placing(1, 450, 200)",
                                  "order_action(ungroup)"}));
  // Not Fixed size: the sizes keep what they show.
  OrderPanel automatic = order_panel(5);
  automatic.placing_mode = 0;
  // 999 differs from the 450 on show, so a refresh that wrote the sizes in another mode would be
  // noticed.
  automatic.width = 999;
  o.view->show_order(automatic, false);
  EXPECT_EQ(width->value(), 450);
  EXPECT_FALSE(width->isEnabled());
}

// Three fields in three groups give the item card three tabs in this order: 0 Size, 1 Lid, 2
// Joints. The id tells whether a later panel is the same item, which keeps its card, or another
// one.
ItemPanel item_panel(const char* id) {
  ItemPanel panel;
  panel.id = id;
  panel.tab = "Size";
  for (const char* group : {"Size", "Lid", "Joints"}) {
    FormField field;
    field.key = std::string("P_") + group;
    field.group = group;
    field.label = group;
    field.maximum = 100;
    panel.fields.push_back(field);
  }
  panel.stocks = {"Birch"};
  return panel;
}

TEST(OutlineViewTest, TheEditAreaShowsOneCardAndKeepsTheItemTab) {
  Outline o;
  ASSERT_NE(o.child<QLabel>("nothing_selected"), nullptr);
  EXPECT_EQ(o.child<QLabel>("nothing_selected")->text(), "Select an item, a part or a decal to edit it.");

  o.view->set_warning("The design could not be read.");
  EXPECT_TRUE(o.child<QLabel>("outline_warning")->isVisible());
  o.view->show_item(item_panel("a"), false);
  EXPECT_FALSE(o.child<QLabel>("outline_warning")->isVisible());
  gui_test::pump_events(std::chrono::milliseconds(10));
  EXPECT_EQ(o.child<QLabel>("nothing_selected"), nullptr);

  ItemCard* first = o.child<ItemCard>("item_card");
  ASSERT_NE(first, nullptr);
  auto* tabs = first->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  // Opens Joints, a tab other than the "Size" the panel asks for, so a card that falls back to the
  // panel's tab shows up below.
  tabs->setCurrentIndex(2);
  // The same item refreshed: the same card.
  o.view->show_item(item_panel("a"), false);
  EXPECT_EQ(o.child<ItemCard>("item_card"), first);

  // Another item: a new card, open on the tab the last one had.
  o.view->show_item(item_panel("b"), true);
  gui_test::pump_events(std::chrono::milliseconds(10));
  ItemCard* second = o.child<ItemCard>("item_card");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->form().current_group(), "Joints");

  // A part in between does not lose it.
  o.view->show_part(PartPanel{"Lid", {"Centre"}, {}}, false);
  gui_test::pump_events(std::chrono::milliseconds(10));
  EXPECT_EQ(o.child<ItemCard>("item_card"), nullptr);
  EXPECT_NE(o.child<PartCard>("part_card"), nullptr);
  o.view->show_item(item_panel("c"), false);
  EXPECT_EQ(o.child<ItemCard>("item_card")->form().current_group(), "Joints");

  // Two cards replaced without events running in between: both have to be gone after a single
  // pump.
  o.view->show_decal(DecalPanel{}, false);
  o.view->show_nothing();
  gui_test::pump_events(std::chrono::milliseconds(10));
  EXPECT_EQ(o.child<DecalCard>("decal_card"), nullptr);
  EXPECT_NE(o.child<QLabel>("nothing_selected"), nullptr);
  // Neither the swaps nor the change of tab is reported as a gesture.
  EXPECT_EQ(o.log->take(), Lines{});
}

// A card's own button may lead the logic to replace the card at once: the
// card must outlive the click that led to it.
TEST(OutlineViewTest, ACardReplacedFromItsOwnButtonOutlivesTheClick) {
  Outline o;
  RecordingEvents events(o.log);
  // A second view, whose recorder the test can hook, writing to the same log. It is declared after
  // that recorder and so destroyed before it.
  OutlineView view(events, events, events, nullptr);
  // Runs inside the click, while the button's signal is still being delivered. Deleting the card
  // right here would destroy the button under its own handler.
  events.after_recording = [&view](const std::string& line) {
    if (line == "item_action(remove)") view.show_nothing();
  };
  view.show_item(item_panel("a"), true);
  auto* remove = view.findChild<QPushButton*>("remove");
  ASSERT_NE(remove, nullptr);
  remove->click();
  gui_test::pump_events(std::chrono::milliseconds(10));
  EXPECT_EQ(o.log->take(), Lines{"item_action(remove)"});
  // Searched from the local view: o.child would look in the other window, which shows the same
  // label from the start.
  EXPECT_NE(view.findChild<QLabel*>("nothing_selected"), nullptr);
}

}  // namespace outline_view_test
}  // namespace kolvo::ui::widgets
