// The add-item picker run modally: each test acts inside the dialog's own
// loop and ends it, with a bounded fallback that cancels a dialog left open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/core/thumbnail_fit.h"
#include "ui/widgets/picker.h"
#include "ui/widgets/picker_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace picker_test {

using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Stands in for the product source. The tree is a flat list in display order: the second value is
// the depth, and a row belongs under the nearest earlier row of smaller depth, so Tray sits in
// Boxes and Boxes in Storage. An empty key marks a heading.
std::vector<PickerRow> catalog(std::string_view search) {
  std::vector<PickerRow> rows = {
      {"Storage", 0, "", ""},
      {"Shelves", 1, "", ""},
      {"Wall shelf", 2, "wall_shelf", "A shelf that hangs on two screws."},
      {"Boxes", 1, "", ""},
      {"Tray", 2, "tray", "A shallow tray with hand holes."},
      {"Toys", 0, "", ""},
      {"Puzzle", 1, "puzzle", "A six-piece puzzle."},
  };
  if (search.empty()) return rows;
  std::vector<PickerRow> kept;
  for (const PickerRow& row : rows) {
    // Headings stay whatever the search is, so "Boxes" can still be found after searching "Tr".
    // Labels match case-sensitively at any position: "Tr" keeps Tray and drops Wall shelf and
    // Puzzle.
    if (row.key.empty() || row.label.find(search) != std::string::npos) kept.push_back(row);
  }
  return kept;
}

struct PickerRun {
  // Declared before events, which is initialised from it. The log is shared, so calls recorded by
  // events are read here.
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  RecordingEvents events{log};
  PickerRun() { events.rows_answer = catalog; }

  // Runs the picker with `during` inside its loop; `during` ends it or the
  // fallback cancels it after ten seconds.
  std::string pick(const std::function<void(QDialog&)>& during) {
    bool ran = false;
    // Has to be queued before pick_product, which blocks until the dialog closes; the timer then
    // fires inside the dialog's loop. Capturing locals by reference works because this function is
    // still waiting there.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // Leaves ran false, so the check after the loop reports that `during` never had a dialog to
      // act on.
      if (dialog == nullptr) return;
      ran = true;
      // Laid out first, so rows have their places for the mouse.
      gui_test::pump_events(std::chrono::milliseconds(50));
      during(*dialog);
    });
    // A local object, so it is destroyed when this function returns and cannot cancel the dialog
    // of a later run.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    fallback.start(10000);
    std::string chosen = pick_product(events);
    EXPECT_TRUE(ran) << "the dialog was never seen";
    return chosen;
  }
};

// The recursive flag is needed because products sit below headings. Gives null for a label that
// the search has filtered out, which tests use to prove a row is gone.
QTreeWidgetItem* row_labelled(QDialog& dialog, const QString& label) {
  const auto found = dialog.findChild<QTreeWidget*>("products")->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

TEST(PickerTest, AHeadingOffersNothingAndAProductIsFetchedOnce) {
  PickerRun run;
  const std::string chosen = run.pick([](QDialog& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("products");
    auto* add = dialog.findChild<QPushButton*>("picker_add");
    EXPECT_EQ(dialog.windowTitle(), "Add item");
    EXPECT_FALSE(add->isEnabled());
    // Seven rows, two of them at depth 0: Storage and Toys.
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_TRUE(row_labelled(dialog, "Shelves")->isExpanded());
    tree->setCurrentItem(row_labelled(dialog, "Tray"));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>("product_description")->text(), "A shallow tray with hand holes.");
    picker_set_note("tray", "Fits 4 on a board");
    EXPECT_EQ(dialog.findChild<QLabel*>("product_note")->text(), "Fits 4 on a board");
    // The answer is matched by key against the current product; true means that it was taken, and
    // the 3D button follows it.
    EXPECT_TRUE(picker_set_solid("tray", true));
    EXPECT_TRUE(dialog.findChild<QPushButton*>("product_3d")->isEnabled());

    tree->setCurrentItem(row_labelled(dialog, "Boxes"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>("product_description")->text(), "");
    EXPECT_EQ(dialog.findChild<QLabel*>("product_note")->text(), "");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("product_3d")->isEnabled());
    // Late answers for the product left behind.
    EXPECT_FALSE(picker_set_solid("tray", true));
    picker_set_note("tray", "Fits 4 on a board");
    EXPECT_EQ(dialog.findChild<QLabel*>("product_note")->text(), "");
    // Accepts directly, past the disabled Add button, with a heading current: the picker must
    // still return an empty key.
    dialog.accept();
  });
  EXPECT_EQ(chosen, "") << "a heading was returned as a product";
  // Moving on to the heading adds no picker_selected line, and closing the dialog reports
  // mesh_closed() last.
  EXPECT_EQ(run.log->take(), (Lines{"picker_rows()", "picker_selected(tray)", "mesh_closed()"}));
  EXPECT_FALSE(picker_set_solid("tray", true)) << "an answer after the dialog closed";
}

TEST(PickerTest, DoubleClickingAProductReturnsItsKeyAndAHeadingDoesNothing) {
  PickerRun run;
  const std::string chosen = run.pick([](QDialog& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("products");
    QTreeWidgetItem* heading = row_labelled(dialog, "Toys");
    // Emitted by hand, so the handler itself has to tell a heading from a product.
    emit tree->itemActivated(heading, 0);
    EXPECT_TRUE(dialog.isVisible()) << "a heading closed the dialog";
    QTreeWidgetItem* puzzle = row_labelled(dialog, "Puzzle");
    tree->setCurrentItem(puzzle);
    // The rectangle is in viewport coordinates, which is why the events below go to the viewport
    // and not to the tree.
    const QRect at = tree->visualItemRect(puzzle);
    // Press, release, double click, release: the order a real double click comes in.
    const QPointF centre = at.center();
    const QPointF global = tree->viewport()->mapToGlobal(centre);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
      const bool down = type != QEvent::MouseButtonRelease;
      // On a release the left button is the one that caused the event but is no longer held, so
      // the held buttons are empty.
      QMouseEvent event(type, centre, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(tree->viewport(), &event);
    }
  });
  EXPECT_EQ(chosen, "puzzle");
  const Lines lines = run.log->take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "mesh_closed()");
}

TEST(PickerTest, EscapeReturnsNothingAndEachKeystrokeRefillsTheTree) {
  PickerRun run;
  const std::string chosen = run.pick([&](QDialog& dialog) {
    auto* search = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(search->placeholderText(), "Search products");
    dialog.findChild<QTreeWidget*>("products")->setCurrentItem(row_labelled(dialog, "Tray"));
    // Empties the log of the opening request and Tray's selection, so the next check sees the
    // keystrokes alone.
    run.log->take();
    QTest::keyClicks(search, "Tr");
    // One request per key, each with the whole text so far and not just the new letter.
    EXPECT_EQ(run.log->take(), (Lines{"picker_rows(T)", "picker_rows(Tr)"}));
    EXPECT_EQ(row_labelled(dialog, "Puzzle"), nullptr);
    ASSERT_NE(row_labelled(dialog, "Tray"), nullptr);
    EXPECT_TRUE(row_labelled(dialog, "Boxes")->isExpanded());
    // Tray still matches the search, but the refill drops it as the current row, so Add has to go
    // back to disabled.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("picker_add")->isEnabled()) << "the refill left a product current";
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(chosen, "");
  // The log was emptied after typing, so neither the refill nor Escape reported a selection.
  EXPECT_EQ(run.log->take(), Lines{"mesh_closed()"});
}

// One ring of five points, stored as ten numbers in x, y pairs.
FlatShape rectangle(double x, double y, double w, double h, std::uint32_t colour, bool filled) {
  FlatShape shape;
  // Closed by repeating the first point, as a ring is only closed where it says so.
  shape.points = {x, y, x + w, y, x + w, y + h, x, y + h, x, y};
  shape.ring_starts = {0};
  shape.color = colour;
  shape.filled = filled;
  return shape;
}

TEST(PickerTest, TheThumbnailFitsItsBoundsAndDropsAStaleAnswer) {
  PickerRun run;
  QImage image;
  run.pick([&](QDialog& dialog) {
    auto* thumbnail = static_cast<Thumbnail*>(dialog.findChild<QWidget*>("product_thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    // A margin of 8 leaves 380 x 300. Bounds of 100 x 50 allow a scale of 3.8 across and 6 down;
    // the smaller wins, so the board is 190 high and starts at (316 - 190) / 2 = 63.
    thumbnail->setFixedSize(396, 316);
    const std::array<double, 4> bounds{0, 0, 100, 50};
    // Set before Tray is selected, so the answer is ready by the time the thumbnail needs its fit.
    run.events.fit_answer = thumbnail_fit(396, 316, 8, bounds);
    dialog.findChild<QTreeWidget*>("products")->setCurrentItem(row_labelled(dialog, "Tray"));
    // A filled frame with a hole (odd-even) and an outline across it; a ring
    // start past the points is left out, not read.
    FlatShape board = rectangle(0, 0, 100, 50, 0xFF2E7D32, true);
    const FlatShape hole = rectangle(25, 12.5, 50, 25, 0, true);
    // Only the points are taken over, so the hole's own colour and fill flag play no part; it
    // becomes a second ring of the board.
    board.points.insert(board.points.end(), hole.points.begin(), hole.points.end());
    // Starts count points, not numbers: the frame takes points 0 to 4, so the hole begins at 5.
    // With ten points in all, 99 lies past the end.
    board.ring_starts = {0, 5, 99};
    picker_set_shapes("tray", {board, rectangle(10, 10, 20, 20, 0x1565C0, false)}, 0, 0, 100, 50);
    // Arrives while Tray is current, so it must be dropped: the count below stays at two shapes
    // and no red appears.
    picker_set_shapes("wall_shelf", {rectangle(0, 0, 100, 50, 0xFF0000, true)}, 0, 0, 100, 50);
    EXPECT_EQ(thumbnail->shapes().size(), 2u);
    image = thumbnail->grab().toImage();
    dialog.reject();
  });
  ASSERT_EQ(image.size(), QSize(396, 316));
  gui_test::save_screenshot(image, "picker_thumbnail");
  // Scale 3.8: the board spans x 8–388, y 63–253.
  const QColor green(0x2E, 0x7D, 0x32);
  // This point and the next lie just inside opposite corners, (8, 63) and (388, 253), which pins
  // both scale and offset.
  EXPECT_EQ(image.pixelColor(10, 70), green);
  EXPECT_EQ(image.pixelColor(385, 250), green);
  EXPECT_EQ(image.pixelColor(5, 70), Qt::white) << "drawn past the left margin";
  EXPECT_EQ(image.pixelColor(200, 60), Qt::white) << "drawn above the centred board";
  EXPECT_EQ(image.pixelColor(200, 256), Qt::white) << "drawn below the centred board";
  // The middle of the hole: (198 - 8) / 3.8 = 50 and (158 - 63) / 3.8 = 25 in shape units.
  EXPECT_EQ(image.pixelColor(198, 158), Qt::white) << "the hole is filled";
  EXPECT_EQ(gui_test::fraction_near(image, QColor(255, 0, 0), 30), 0.0) << "the stale answer was drawn";
  // The outline's top edge at y = 10 mm: 8 + 38 = 46 px in x from 46 to 122, at y 63 + 38 = 101.
  const QColor edge = image.pixelColor(80, 101);
  // The outline's blue is 192 against the board's 50. Asking for more than 90 leaves room for a
  // line blended with the green below it.
  EXPECT_GT(edge.blue(), green.blue() + 40) << "the outline is missing";
  // About (18.9, 15) in shape units: inside the outline, which spans 10 to 30 both ways, and left
  // of the hole, which starts at x = 25.
  EXPECT_EQ(image.pixelColor(80, 120), green) << "an outline shape was filled";
}

TEST(PickerTest, AnEmptyThumbnailStaysWhite) {
  PickerRun run;
  QImage image;
  run.pick([&](QDialog& dialog) {
    dialog.findChild<QTreeWidget*>("products")->setCurrentItem(row_labelled(dialog, "Tray"));
    // The bounds are 100 wide but 0 high, so they give no usable scale down the page; the filled
    // black shape must leave no mark.
    picker_set_shapes("tray", {rectangle(0, 0, 100, 50, 0x000000, true)}, 0, 0, 100, 0);
    image = static_cast<Thumbnail*>(dialog.findChild<QWidget*>("product_thumbnail"))->grab().toImage();
    dialog.reject();
  });
  EXPECT_DOUBLE_EQ(gui_test::fraction_near(image, Qt::white, 0), 1.0);
}

}  // namespace picker_test
}  // namespace kolvo::ui::widgets
