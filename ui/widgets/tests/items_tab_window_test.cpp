// The Items tab of the whole main window on the X display: the outline of a
// design with two orders, the item card of the selected item, clicked,
// dragged onto and typed into, and grabbed.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/outline_view_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace items_tab_window_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Builds one outline row. in_job defaults to true because only the Tray row below is given false.
OutlineTreeRow row(const char* label, std::uint8_t depth, std::uint8_t kind, bool expanded, bool in_job = true) {
  OutlineTreeRow r;
  r.label = label;
  r.depth = depth;
  r.kind = kind;
  r.expanded = expanded;
  r.in_job = in_job;
  return r;
}

// A row's place in this list is the number the events report and find() looks for: the shelf is 1,
// order B-7 is 6. Depth gives the nesting, so Top and Bracket at depth 2 lie under the shelf at
// depth 1. shelf_open changes only the expanded flag of row 1, so the numbers hold in both states.
std::vector<OutlineTreeRow> rows(bool shelf_open) {
  return {
      row("Order A-100 (2 items)", 0, outline_kind::order, true),
      row("Wall shelf × 2", 1, outline_kind::item, shelf_open),
      row("Top", 2, outline_kind::part, true),
      row("QR code: kolvo.example/a100", 3, outline_kind::decal, false),
      row("Bracket", 2, outline_kind::part, false),
      row("Tray", 1, outline_kind::item, false, false),
      row("Order B-7 (1 item)", 0, outline_kind::order, true),
      row("Box with lid", 1, outline_kind::item, false),
  };
}

// Builds a field with the range 1 to 2000, which admits both the 600 the card starts with and the
// 640 typed later. The key ends up in the object name of the field's spin box, as in param_WIDTH.
FormField number(const char* key, const char* group, const char* icon, const char* label, double value) {
  FormField f;
  f.key = key;
  f.group = group;
  f.icon = icon;
  f.label = label;
  f.help = std::string("What ") + label + " sets.";
  f.number = value;
  f.minimum = 1;
  f.maximum = 2000;
  return f;
}

// The fields fall into three groups, Size, Joints and Marking, and the card must show a tab for
// each. WIDTH has to stay first, since the test changes fields[0] to play the design's answer.
ItemPanel shelf() {
  ItemPanel panel;
  panel.id = "item-1";
  panel.tab = "Size";
  panel.quantity = 2;
  panel.readouts = {{"Boards", "1 of Birch 3 mm"}, {"Span", "600 < 800 mm"}};
  panel.warnings = {"The span sags more than 1 mm."};
  panel.presets = {"Small", "Medium", "Large"};
  panel.fields = {number("WIDTH", "Size", "", "Width (mm)", 600), number("DEPTH", "Size", "", "Depth (mm)", 180),
                  number("KERF", "Joints", "joint", "Finger width (mm)", 12),
                  number("PIN", "Marking", "marking", "Pin spacing (mm)", 40)};
  panel.fits_in_shown = true;
  panel.boxes = {"Box with lid"};
  panel.fits_in = -1;
  panel.full_height = 0;
  panel.stocks = {"Birch 3 mm", "Oak 6 mm"};
  panel.stock_roles = {"Back panel"};
  panel.role_stocks = {0};
  return panel;
}

// Finds the Qt window by its object name. The result is null if no top-level widget has that name,
// or if the one that has it is no QMainWindow.
QMainWindow* main_frame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "main_window") return qobject_cast<QMainWindow*>(widget);
  }
  return nullptr;
}

TEST(ItemsTabOnTheDisplayTest, OutlineAndItemCardShowTheDesignAndReportEveryGesture) {
  // Activation and keyboard focus are to come from a real X server here, so any other platform
  // ends the test at once.
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  register_icons();
  // The log is shared with the handler, so it can still be read after the handler has moved into
  // the window.
  auto log = std::make_shared<EventLog>();
  auto handler = std::make_shared<RecordingEvents>(log);
  handler->ignore_canvas_reports = true;  // the sheet's own size reports are not this test's gestures
  std::unique_ptr<MainWindow> window = make_main_window(testing::recording_window_events(std::move(handler)));
  window->outline().set_outline(rows(false), -1, -1, 0);
  window->show_sized(1040, 800);
  QMainWindow* frame = main_frame();
  ASSERT_NE(frame, nullptr);
  // hasFocus() further down is true only in an active window, so the test goes no further until
  // the frame is exposed and active.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 10000));
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 10000));
  auto* sidebar = frame->findChild<QTabWidget*>("sidebar");
  QTest::mouseClick(sidebar->tabBar(), Qt::LeftButton, {}, sidebar->tabBar()->tabRect(1).center());
  ASSERT_EQ(sidebar->currentIndex(), 1);
  gui_test::pump_events(std::chrono::milliseconds(50));
  // Changing the tab reports nothing. take() also empties the log, so each later check sees only
  // the lines since the one before.
  EXPECT_EQ(log->take(), Lines{});

  // OutlineTree has no meta-object of its own: found as the tree it is.
  auto* tree = static_cast<OutlineTree*>(frame->findChild<QTreeWidget*>("outline_tree"));
  // The static_cast above leaves a null pointer null, so this catches a missing tree.
  ASSERT_NE(tree, nullptr);
  // Finds a tree item by the row number stored in it, not by its place in the tree. It is asked
  // again for each use, so no item pointer is kept across set_outline().
  auto find = [tree](int index) -> QTreeWidgetItem* {
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
      if ((*it)->data(0, outline_row_role).toInt() == index) return *it;
    }
    return nullptr;
  };

  // The user picks the shelf and opens it; the logic answers each time.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(find(1)).center());
  ASSERT_TRUE(wait_until([&] { return !log->lines.empty(); }));
  EXPECT_EQ(log->take(), Lines{"outline_select(1)"});
  // The test plays the logic: it sends the same rows again, now with 1, the row just picked, where
  // -1 stood before.
  window->outline().set_outline(rows(false), 1, -1, 0);
  window->outline().show_item_card(shelf(), true);
  // Right opens the current row when it is collapsed. The report carries the wished state, and the
  // rows sent next carry it back with the shelf expanded.
  QTest::keyClick(tree, Qt::Key_Right);
  EXPECT_EQ(log->take(), Lines{"outline_expand(1, true)"});
  window->outline().set_outline(rows(true), 1, -1, 0);
  EXPECT_TRUE(find(1)->isExpanded());

  // The shelf dragged onto the lower half of order B-7.
  const QRect order = tree->visualItemRect(find(6));
  // The drop goes straight to dropEvent() with no drag before it. The data stays empty, so the 1
  // in the report cannot come from there. A quarter of the height below the centre is well inside
  // the lower half: in a row 20 pixels high, 5 pixels below the middle.
  QMimeData data;
  QDropEvent drop(QPointF(order.center() + QPoint(0, order.height() / 4)), Qt::MoveAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  tree->dropEvent(&drop);
  EXPECT_EQ(log->take(), Lines{"outline_drop(1, 6, true)"});

  // The card's own parameters: a value typed and committed with Enter.
  auto* width = frame->findChild<QAbstractSpinBox*>("param_WIDTH");
  ASSERT_NE(width, nullptr);
  auto* edit_area = frame->findChild<QScrollArea*>("outline_edit_area");
  ASSERT_NE(edit_area, nullptr);
  // The field may lie outside the visible part of the scroll area, and the click needs it in view.
  // The short pump lets the scrolling settle.
  edit_area->ensureWidgetVisible(width);
  gui_test::pump_events(std::chrono::milliseconds(20));
  QTest::mouseClick(width, Qt::LeftButton);
  ASSERT_TRUE(wait_until([width] { return width->hasFocus(); }));
  // With everything selected the digits replace the old 600 instead of being added to it.
  width->selectAll();
  QTest::keyClicks(width, "640");
  QTest::keyClick(width, Qt::Key_Return);
  // One line for the whole entry: 6 and 64 on the way to 640 are not reported.
  EXPECT_EQ(log->take(), Lines{"item_param_number(WIDTH, 640)"});
  // The design's answer refreshes the card in place: the typed value stays.
  ItemPanel answered = shelf();
  answered.fields[0].number = 640;
  window->outline().show_item_card(answered, false);
  // The pointer found before the refresh is used again, so the spin box itself must have survived
  // it.
  EXPECT_EQ(width->text(), "640");
  auto* form_tabs = frame->findChild<QWidget*>("item_card")->findChild<QTabWidget*>("param_tabs");
  ASSERT_NE(form_tabs, nullptr);
  EXPECT_EQ(form_tabs->count(), 3);

  gui_test::pump_events(std::chrono::milliseconds(100));
  // Filling the card from code must not look like an edit by the user.
  EXPECT_EQ(log->take(), Lines{});
  const QImage picture = frame->grab().toImage();
  gui_test::save_screenshot(picture, "items-tab");
  EXPECT_TRUE(gui_test::not_blank(picture));
  // Ink in the tree (its labels) and in the card below it.
  const QRect tree_area(tree->mapTo(frame, QPoint(0, 0)), tree->size());
  EXPECT_GT(gui_test::dark_pixels_in(picture, tree_area), 200);
  auto* card = frame->findChild<QWidget*>("item_card");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isVisible());
  const QRect card_area(card->mapTo(frame, QPoint(0, 0)), card->size());
  // The card can reach past the frame inside its scroll area, and only the part within the picture
  // can be counted.
  EXPECT_GT(gui_test::dark_pixels_in(picture, card_area.intersected(frame->rect())), 400);

  // The other cards as the user sees them: a part with two mounts, a decal,
  // an order; each grabbed from the sidebar.
  PartPanel top{"Top", {"Centre", "Corner", "Edge"}, {}};
  top.mounts.push_back(MountRow{1, 4, 0, 0, 0, 0, 0});
  top.mounts.push_back(MountRow{2, 5, 12, 90, 1, 20, -15});
  DecalPanel qr;
  qr.part = "Top";
  qr.kinds = {"QR code", "Data Matrix", "Text", "Filled text", "SVG art", "Rectangle"};
  qr.payload = "https://kolvo.example/a100";
  qr.payload_caption = "Link";
  qr.qr_enabled = true;
  qr.qr_level = "Q";
  qr.spots = {"Centre", "Corner"};
  qr.anchors = {"Middle", "Top left"};
  qr.width = qr.height = 25;
  qr.block = "A-100";
  OrderPanel b7{"B-7", 1, 1, 400, 300, "Its parts keep to 400 × 300 mm.", true, true};
  // The functions hold references to the panels above, which outlive the loop that calls them.
  const struct {
    const char* name;
    std::function<void()> show;
    const char* card;
  } others[] = {
      {"items-tab-part", [&] { window->outline().show_part_card(top, false); }, "part_card"},
      {"items-tab-decal", [&] { window->outline().show_decal_card(qr, false); }, "decal_card"},
      {"items-tab-order", [&] { window->outline().show_order_card(b7, false); }, "order_card"},
  };
  for (const auto& other : others) {
    other.show();
    gui_test::pump_events(std::chrono::milliseconds(100));
    auto* shown = frame->findChild<QWidget*>(other.card);
    ASSERT_NE(shown, nullptr) << other.card;
    EXPECT_TRUE(shown->isVisible()) << other.card;
    const QImage side = sidebar->grab().toImage();
    gui_test::save_screenshot(side, other.name);
    // This time the picture is of the sidebar alone, so the card's place is mapped to the sidebar
    // and not to the frame.
    const QRect area(shown->mapTo(sidebar, QPoint(0, 0)), shown->size());
    EXPECT_GT(gui_test::dark_pixels_in(side, area.intersected(side.rect())), 300) << other.card;
  }
  EXPECT_EQ(log->take(), Lines{});
}

}  // namespace items_tab_window_test
}  // namespace kolvo::ui::widgets
