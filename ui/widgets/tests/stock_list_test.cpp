/*
 * Drives the stock list widget through its child controls, found by object name, and compares the
 * events it raises with expected text lines. State goes in through refresh(), which takes the
 * captions, the current row and the library names; user actions come out as stock_action lines in
 * a shared log. Refreshes must raise nothing, so a line in the log stands for a click, a key press
 * or a menu choice. The tests that type a name also depend on keyboard focus, which needs an
 * active window.
 */
#include "ui/widgets/stock_list_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace stock_list_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Holds one stock list and its recorded events. The window owns both child widgets, so the raw
// pointers are never deleted here. Members are destroyed in reverse order, so the window and its
// list go before the events and the log they were built on.
struct Stocks {
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  RecordingEvents events{log};
  QWidget window;
  StockList* list = nullptr;
  QLineEdit* elsewhere = nullptr;

  Stocks() {
    auto* column = new QVBoxLayout(&window);
    list = new StockList(events, &window);
    // A second place for the focus: moving there makes the name field lose focus and finish its
    // edit.
    elsewhere = new QLineEdit(&window);
    column->addWidget(list);
    column->addWidget(elsewhere);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus changes take effect only in an active window, so later steps rely on this wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  template <class W>
  W* child(const char* name) {
    return list->findChild<W*>(QString::fromLatin1(name));
  }
  // The states come in the order up, down, default, remove, which the expected lists in the table
  // below must follow.
  std::vector<bool> enabled() {
    std::vector<bool> states;
    for (const char* name : {"stock_up", "stock_down", "stock_default", "stock_remove"}) {
      states.push_back(child<QToolButton>(name)->isEnabled());
    }
    return states;
  }
  // Recognises the library entry as the first one in the add menu that has a submenu, so its
  // caption and position do not matter.
  QMenu* library_menu() {
    for (QAction* entry : child<QToolButton>("stock_add")->menu()->actions()) {
      if (entry->menu() != nullptr) return entry->menu();
    }
    return nullptr;
  }
  // Waits until the focus has really arrived, because keys typed before that would be lost to the
  // field.
  void focus(QWidget* widget) {
    widget->setFocus();
    EXPECT_TRUE(wait_until([widget] { return widget->hasFocus(); }));
  }
};

const Lines three{"Birch 3 mm (default)", "Poplar 6 mm", "MDF 3 mm"};

// The table follows four rules: up needs a row above 0, down a row below count - 1, default a row
// above 0, and remove more than one stock. For three stocks and row 2, down is off because 2 is
// not below 2. For the empty list, row -1 fails all four.
TEST(StockListTest, TheButtonsFollowTheCurrentRowAndTheCount) {
  const struct {
    Lines captions;
    int current;
    std::vector<bool> up_down_default_remove;
  } cases[] = {
      {{"Birch 3 mm (default)"}, 0, {false, false, false, false}},
      {three, 0, {false, true, false, true}},
      {three, 1, {true, true, true, true}},
      {three, 2, {true, false, true, true}},
      {three, 5, {true, false, true, true}},  // outside the list: the rules as written
      {{}, -1, {false, false, false, false}},
  };
  // One widget goes through all the cases, so each refresh must also undo the button states left
  // by the one before.
  Stocks stocks;
  for (const auto& c : cases) {
    stocks.list->refresh(c.captions, c.current, {});
    EXPECT_EQ(stocks.enabled(), c.up_down_default_remove) << c.captions.size() << " stocks, row " << c.current;
  }
  // The buttons go by the row number as given, but row 5 of three stocks selects nothing in the
  // list and leaves the name empty.
  stocks.list->refresh(three, 5, {});
  EXPECT_EQ(stocks.child<QListWidget>("stock_list")->currentRow(), -1);
  EXPECT_EQ(stocks.child<QLineEdit>("stock_name")->text(), "");
  EXPECT_TRUE(stocks.log->lines.empty()) << "refreshes raise nothing";
}

TEST(StockListTest, TheNameFieldShowsTheCurrentStockWithoutTheDefaultMark) {
  Stocks stocks;
  auto* name = stocks.child<QLineEdit>("stock_name");
  stocks.list->refresh(three, 0, {});
  EXPECT_EQ(name->text(), "Birch 3 mm");
  stocks.list->refresh(three, 1, {});
  EXPECT_EQ(name->text(), "Poplar 6 mm");
  // At three characters this caption is shorter than the default mark itself, which checks that
  // removing the mark does not cut into a short name.
  stocks.list->refresh({"Ply"}, 0, {});
  EXPECT_EQ(name->text(), "Ply") << "a short name without the mark stays whole";
  EXPECT_EQ(name->placeholderText(), "Named from its material and thickness");
}

TEST(StockListTest, ChoosingARowSelectsItOnceAndARefreshSelectsNothing) {
  Stocks stocks;
  stocks.list->refresh(three, 0, {});
  stocks.list->refresh(three, 1, {});
  EXPECT_TRUE(stocks.log->lines.empty());
  auto* rows = stocks.child<QListWidget>("stock_list");
  // The item's rectangle is in viewport coordinates, so the click has to go to the viewport and
  // not to the list widget.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(2)).center());
  EXPECT_EQ(stocks.log->take(), Lines{"stock_action(select, 2, )"});
}

// Row 1 is current, yet every line carries 0 as its number: these actions name no row, unlike
// select, which sends the row clicked.
TEST(StockListTest, TheButtonsAndTheAddMenuRaiseTheirWords) {
  Stocks stocks;
  stocks.list->refresh(three, 1, {"Shelf ply", "Birch & oak"});
  for (const char* name : {"stock_up", "stock_down", "stock_default", "stock_remove"}) {
    stocks.child<QToolButton>(name)->click();
  }
  QMenu* add = stocks.child<QToolButton>("stock_add")->menu();
  add->actions().at(0)->trigger();
  add->actions().at(1)->trigger();
  QMenu* library = stocks.library_menu();
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(library->menuAction()->isEnabled());
  ASSERT_EQ(library->actions().size(), 2);
  // An ampersand in a menu caption normally marks a shortcut letter. The raised name must still be
  // the plain library name with its ampersand.
  library->actions().at(1)->trigger();
  EXPECT_EQ(stocks.log->take(), (Lines{"stock_action(up, 0, )", "stock_action(down, 0, )", "stock_action(default, 0, )",
                                       "stock_action(remove, 0, )", "stock_action(new, 0, )", "stock_action(copy, 0, )",
                                       "stock_action(library, 0, Birch & oak)"}));

  stocks.list->refresh(three, 1, {});
  EXPECT_FALSE(stocks.library_menu()->menuAction()->isEnabled()) << "an empty library disables the submenu";
  // Waits, so entries that are removed only on a later turn of the event loop also pass.
  EXPECT_TRUE(wait_until([&] { return stocks.library_menu()->actions().isEmpty(); }));
}

// A line edit finishes both on Return and on losing focus, so one rename can finish twice. The
// name must be sent once, and not at all when it is unchanged.
TEST(StockListTest, RenameRaisesOnlyAChangedName) {
  Stocks stocks;
  stocks.list->refresh(three, 1, {});
  auto* name = stocks.child<QLineEdit>("stock_name");
  stocks.focus(name);
  stocks.focus(stocks.elsewhere);
  EXPECT_TRUE(stocks.log->lines.empty()) << "finishing an unchanged name raises nothing";
  stocks.focus(name);
  name->selectAll();
  QTest::keyClicks(name, "Shelf poplar");
  QTest::keyClick(name, Qt::Key_Return);
  stocks.focus(stocks.elsewhere);  // finishes a second time, with the name already sent
  EXPECT_EQ(stocks.log->take(), Lines{"stock_action(rename, 0, Shelf poplar)"});

  stocks.focus(name);
  name->selectAll();
  QTest::keyClicks(name, "Typed");
  // The field still has the focus here, so the new current row must not overwrite the half-typed
  // text with its own name.
  stocks.list->refresh(three, 2, {});
  EXPECT_EQ(name->text(), "Typed") << "a refresh leaves the name being typed";
}

TEST(StockListTest, TheKeepPromptSendsTheTrimmedNameAndIgnoresBlanks) {
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  const struct {
    const char* typed;
    bool accept;
    Lines raised;
  } cases[] = {
      {"   ", true, {}},
      {" Shelf ply ", true, {"stock_action(keep, 0, Shelf ply)"}},
      {"Shelf ply", false, {}},
  };
  for (const auto& c : cases) {
    Stocks stocks;
    stocks.list->refresh(three, 1, {});
    QString offered;
    QString title;
    // Queued before the click, because the click does not return until the modal prompt is closed.
    // The lambda runs inside the prompt's event loop, and its captured locals are still alive
    // then.
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(wait_until([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()) != nullptr; }));
      auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      offered = prompt->textValue();
      title = prompt->windowTitle();
      prompt->setTextValue(QString::fromLatin1(c.typed));
      if (c.accept) {
        prompt->accept();
      } else {
        prompt->reject();
      }
    });
    stocks.child<QToolButton>("stock_keep")->click();
    EXPECT_EQ(offered, "Poplar 6 mm") << "the prompt starts from the name shown";
    EXPECT_EQ(title, "Keep in Library");
    // Three spaces trim to nothing and raise no event even when accepted; a good name raises none
    // when the prompt is cancelled.
    EXPECT_EQ(stocks.log->take(), c.raised) << '"' << c.typed << '"';
  }
}

TEST(StockListTest, TheListIsFourRowsHighFromTheStart) {
  Stocks stocks;
  auto* rows = stocks.child<QListWidget>("stock_list");
  // Read while the list is still empty, to show that the height does not wait for the first stock.
  const int empty_height = rows->maximumHeight();
  stocks.list->refresh({"a", "b", "c", "d", "e", "f"}, 0, {});
  // Worked out after the refresh, since a row's height hint needs a row to exist. With rows of 20
  // pixels and a frame of 1 it would be 4 * 20 + 2 * 1 = 82, and six stocks must still fit within
  // that.
  EXPECT_EQ(empty_height, 4 * rows->sizeHintForRow(0) + 2 * rows->frameWidth());
  EXPECT_LE(rows->height(), empty_height);
}

}  // namespace stock_list_test
}  // namespace kolvo::ui::widgets
