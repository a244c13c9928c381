/*
 * Opens modal dialogs through the widget functions, plays the user from inside their event loop,
 * and checks both what was shown and what was answered. Each operation blocks until its dialog
 * closes, so a test first queues a driver with `when_modal` and then makes the call. The driver
 * records titles, texts and states into locals of the test, makes its changes and presses a
 * button, which lets the call return. The expectations after the call then compare its answer and
 * those recordings. `found` must be true for the recordings to mean anything, as the driver does
 * not run otherwise.
 */
#include "ui/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "tests/support/temp_folder.h"

namespace kolvo::ui::widgets {
namespace dialogs_test {

using gui_test::wait_until;

// Runs `drive` on the modal dialog of type D once it is up, from inside the
// event loop the dialog's operation runs; `found` tells whether it came.
template <class D>
void when_modal(bool& found, std::function<void(D*)> drive) {
  // Reset on each use, so that a dialog found by an earlier step cannot pass for this one.
  found = false;
  // A zero timer fires only when an event loop runs, here the one the blocking call starts. So
  // `when_modal` must come before that call. `found` is held by reference and has to outlive the
  // timer, while `drive` is copied because the argument is gone by then.
  QTimer::singleShot(0, [&found, drive] {
    // The cast makes a modal widget of another type count as not there yet, so the wait goes on.
    found = wait_until([] { return qobject_cast<D*>(QApplication::activeModalWidget()) != nullptr; });
    if (!found) return;  // the operation then waits on no dialog: nothing to close
    drive(qobject_cast<D*>(QApplication::activeModalWidget()));
  });
}

// Picks a button by its standard meaning, so tests do not depend on its label or place in the row.
QAbstractButton* button_of(QDialogButtonBox* box, QDialogButtonBox::StandardButton which) { return box->button(which); }

class DialogsTest : public ::testing::Test {
 protected:
  // Qt's own dialogs are ordinary widgets that a driver can find and operate; a platform's file
  // chooser would not answer to calls such as `selectFile`. Set once, before the first test makes
  // a dialog.
  static void SetUpTestSuite() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
  bool found = false;
};

// The answer is the position in the list the caller gave, not the place in the box. With Save,
// Keep both, Cancel, pressing Keep both gives 1 wherever the platform's layout puts that button.
TEST_F(DialogsTest, AskButtonsGivesRolesInOrderAndAnswersThePressedPosition) {
  struct Case {
    const char* how;
    std::vector<std::string> buttons;
    std::vector<QMessageBox::ButtonRole> roles;
    std::function<void(QMessageBox*)> press;
    std::int32_t answer;
  };
  // Escape works because QMessageBox takes a lone button with RejectRole as its escape button,
  // here the last of two or three. With an empty list Qt adds an OK itself, so `buttons().at(0)`
  // still exists.
  const std::vector<Case> cases = {
      {"one button, pressed", {"Replace"}, {QMessageBox::AcceptRole},
       [](QMessageBox* box) { box->buttons().at(0)->click(); }, 0},
      {"one button, Enter presses the default", {"Replace"}, {QMessageBox::AcceptRole},
       [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 0},
      {"two buttons, Escape presses the second", {"Retry", "Give up"}, {QMessageBox::AcceptRole, QMessageBox::RejectRole},
       [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 1},
      {"three buttons, Escape presses the last",
       {"Save", "Keep both", "Cancel"},
       {QMessageBox::AcceptRole, QMessageBox::ActionRole, QMessageBox::RejectRole},
       [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 2},
      {"three buttons, the middle pressed",
       {"Save", "Keep both", "Cancel"},
       {QMessageBox::AcceptRole, QMessageBox::ActionRole, QMessageBox::RejectRole},
       [](QMessageBox* box) {
         // Looked up by text, since an index into `buttons()` follows roles rather than the given
         // order.
         for (QAbstractButton* b : box->buttons())
           if (b->text() == "Keep both") b->click();
       },
       1},
      {"no buttons: Qt's own OK answers -1", {}, {QMessageBox::AcceptRole},
       [](QMessageBox* box) { box->buttons().at(0)->click(); }, -1},
  };
  for (const Case& c : cases) {
    // These are declared inside the loop so that each case starts with nothing recorded from the
    // one before.
    std::vector<QMessageBox::ButtonRole> roles;
    QString shown;
    QAbstractButton* default_button = nullptr;
    QAbstractButton* first_button = nullptr;
    when_modal<QMessageBox>(found, [&](QMessageBox* box) {
      // Roles in the order the buttons were given (the box lists its buttons by role).
      const QList<QAbstractButton*> all = box->buttons();
      // With no given texts to match, the role of Qt's own button is recorded directly.
      if (c.buttons.empty()) {
        for (QAbstractButton* b : all) roles.push_back(box->buttonRole(b));
      }
      // The given texts form the outer loop, which puts `roles` in the caller's order. A text with
      // no button adds nothing, and the comparison with `c.roles` then fails on length.
      for (const std::string& text : c.buttons) {
        for (QAbstractButton* b : all) {
          if (b->text().toStdString() == text) {
            roles.push_back(box->buttonRole(b));
            if (first_button == nullptr) first_button = b;
          }
        }
      }
      shown = box->windowTitle() + "|" + box->text() + "|" + box->informativeText() + "|" +
              QString::number(static_cast<int>(box->icon()));
      // Read while the box is up. Afterwards the two button pointers are only compared with each
      // other, never followed, so it does not matter whether the box still exists.
      default_button = box->defaultButton();
      c.press(box);
    });
    EXPECT_EQ(ask_buttons("Component", "A component of that name exists", "Replace it?", c.buttons), c.answer)
        << c.how;
    ASSERT_TRUE(found) << c.how;
    EXPECT_EQ(roles, c.roles) << c.how;
    EXPECT_EQ(shown.toStdString(), "Component|A component of that name exists|Replace it?|" +
                                       std::to_string(static_cast<int>(QMessageBox::Information)))
        << c.how;
    if (!c.buttons.empty()) {
      EXPECT_EQ(default_button, first_button) << c.how << ": the first is the default";
    }
  }
}

TEST_F(DialogsTest, ShowMessagePicksItsIconByKindAndShowsTheTexts) {
  // Kinds 0, 1 and 2 have their own icons; 200 shows that a number beyond them is treated as
  // critical.
  const struct {
    std::uint8_t kind;
    QMessageBox::Icon icon;
  } cases[] = {{0, QMessageBox::Information}, {1, QMessageBox::Warning}, {2, QMessageBox::Critical},
               {200, QMessageBox::Critical}};
  for (const auto& c : cases) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString texts;
    int buttons = 0;
    // Starts false, so the check also fails if no label holds the detail text.
    bool plain_detail = false;
    when_modal<QMessageBox>(found, [&](QMessageBox* box) {
      icon = box->icon();
      for (QLabel* label : box->findChildren<QLabel*>()) {
        // `<b>` occurs only in the detail, which singles out its label. Under automatic text
        // format Qt could take such a text for markup and swallow the tag.
        if (label->text().contains("<b>")) plain_detail = label->textFormat() == Qt::PlainText;
      }
      texts = box->windowTitle() + "|" + box->text() + "|" + box->informativeText();
      buttons = static_cast<int>(box->buttons().size());
      box->buttons().at(0)->click();
    });
    show_message(c.kind, "Export", "The job was written", "3 boards & 42 parts <b>");
    ASSERT_TRUE(found);
    // The cast prints a number; a `std::uint8_t` would be streamed as a character.
    EXPECT_EQ(icon, c.icon) << "kind " << int(c.kind);
    EXPECT_EQ(texts.toStdString(), "Export|The job was written|3 boards & 42 parts <b>");
    EXPECT_EQ(buttons, 1) << "Qt's single OK";
    EXPECT_TRUE(plain_detail) << "a detail that looks like markup is shown as written";
  }
}

TEST_F(DialogsTest, ThePacksChooserAnswersTheTickedIdsInRowOrderOnlyWhenAccepted) {
  // The last value of each row is its starting tick, so core and shop begin ticked and toys does
  // not.
  const std::vector<PackChoice> packs = {{"core", "Core furniture", true},
                                         {"toys", "Toys & games", false},
                                         {"shop", "Shop jigs", true}};
  struct Case {
    const char* how;
    std::vector<bool> ticks;  // what the user leaves ticked
    bool ok;
    std::vector<std::string> answer;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"as given, OK", {true, false, true}, true, {"core", "shop"}, true},
      {"ticked from the last up, OK", {true, true, false}, true, {"core", "toys"}, true},
      {"all unticked, OK", {false, false, false}, true, {}, true},
      {"changed, then Cancel", {false, true, true}, false, {}, false},
  };
  for (const Case& c : cases) {
    QString seen;
    when_modal<QDialog>(found, [&](QDialog* dialog) {
      seen = dialog->windowTitle() + "|" + dialog->findChild<QLabel*>()->text();
      const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
      // Recorded before any tick is changed, so `seen` is the same in all four cases.
      for (QCheckBox* box : boxes) seen += "|" + box->text() + (box->isChecked() ? "+" : "-");
      // `ticks` needs one entry per box, as the index is not checked. In the second case row 2
      // loses its tick, row 1 gains one and row 0 keeps its own, and the answer still reads core,
      // toys.
      for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i) boxes[i]->setChecked(c.ticks[i]);
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      button_of(buttons, c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    // Starts as the opposite of what is expected, so the test passes only if `choose_packs` writes
    // it.
    bool accepted = !c.accepted;
    EXPECT_EQ(choose_packs(packs, accepted), c.answer) << c.how;
    ASSERT_TRUE(found);
    EXPECT_EQ(accepted, c.accepted) << c.how;
    // The '&' doubled: shown as written, not as a shortcut mark.
    EXPECT_EQ(seen.toStdString(),
              "Product packs|Choose the packs whose products you want offered|Core furniture+|Toys && games-|"
              "Shop jigs+");
  }

  when_modal<QDialog>(found, [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  bool accepted = true;
  EXPECT_TRUE(choose_packs(packs, accepted).empty());
  EXPECT_FALSE(accepted) << "Escape cancels";
}

TEST_F(DialogsTest, ThePacksNoticeAnswersTrueOnlyForShowPacks) {
  for (const bool show : {true, false}) {
    QString seen;
    when_modal<QMessageBox>(found, [&](QMessageBox* box) {
      seen = box->windowTitle() + "|" + box->text() + "|" + box->informativeText();
      for (QAbstractButton* b : box->buttons()) {
        const bool is_show = b->text() == "Show packs…";
        if (is_show) seen += QString("|action %1").arg(box->buttonRole(b) == QMessageBox::ActionRole);
        // For `show` true this clicks the Show packs button, for false the other one. The loop
        // runs on after the click, so the role is recorded even when that button comes second.
        if (is_show == show) b->click();
      }
    });
    EXPECT_EQ(packs_needed("Needs: Toys & games"), show);
    ASSERT_TRUE(found);
    EXPECT_EQ(seen.toStdString(), "Product packs|This design needs packs that aren't enabled|Needs: Toys & games|"
                                  "action 1");
  }
}

TEST_F(DialogsTest, TheSettingsFormAnswersEveryEditInOrderWhenAcceptedAndNoneWhenCancelled) {
  // `kind` is left at its default, and the edits expected below carry `field_kind::number` for it.
  FormField kerf;
  kerf.key = "KERF";
  kerf.label = "Kerf (mm)";
  kerf.minimum = 0;
  kerf.maximum = 5;
  kerf.number = 0.15;
  FormField name;
  name.key = "NAME";
  name.kind = field_kind::text;
  name.label = "Name";
  name.text = "Shop";
  const std::vector<FormField> fields = {kerf, name};

  for (const bool ok : {true, false}) {
    QString seen;
    int scroll_width = 0;
    bool no_horizontal_bar = false;
    when_modal<QDialog>(found, [&](QDialog* dialog) {
      seen = dialog->objectName() + "|" + dialog->windowTitle() + "|" + dialog->findChild<QLabel*>()->text();
      auto* scroll = dialog->findChild<QScrollArea*>();
      scroll_width = scroll->minimumWidth();
      no_horizontal_bar = scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && scroll->widgetResizable();
      // An editor is found by its object name, `param_` followed by the field's key.
      auto* number = dialog->findChild<QDoubleSpinBox*>("param_KERF");
      // Two changes in a row must give two edits, not one with the last value. Both lie within 0
      // to 5, as a spin box would clamp anything outside its range.
      number->setValue(0.2);
      number->setValue(0.25);
      auto* text = dialog->findChild<QLineEdit*>("param_NAME");
      text->clear();
      QTest::keyClicks(text, QStringLiteral("Workshop"));
      // QLineEdit sends this signal on Return or on losing focus, not for each key, so it is
      // emitted by hand. Clearing and typing eight letters therefore count as one edit, Workshop.
      emit text->editingFinished();
      button_of(dialog->findChild<QDialogButtonBox*>(), ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
          ->click();
    });
    bool accepted = !ok;
    const std::vector<FormEdit> edits = edit_form("Machine", "The machine's bed and pins.", fields, accepted);
    ASSERT_TRUE(found);
    EXPECT_EQ(accepted, ok);
    EXPECT_EQ(seen.toStdString(), "settings_form|Machine|The machine's bed and pins.");
    EXPECT_GE(scroll_width, 460);
    EXPECT_TRUE(no_horizontal_bar);
    if (ok) {
      // A number edit leaves its text empty and a text edit leaves its number 0.
      EXPECT_EQ(edits, (std::vector<FormEdit>{{"KERF", field_kind::number, "", 0.2},
                                              {"KERF", field_kind::number, "", 0.25},
                                              {"NAME", field_kind::text, "Workshop", 0}}));
    } else {
      EXPECT_TRUE(edits.empty());
    }
  }

  // Filling the form with 0.15 and Shop must not itself count as an edit.
  when_modal<QDialog>(found, [](QDialog* dialog) {
    button_of(dialog->findChild<QDialogButtonBox*>(), QDialogButtonBox::Ok)->click();
  });
  bool accepted = false;
  EXPECT_TRUE(edit_form("Machine", "", fields, accepted).empty());
  EXPECT_TRUE(accepted) << "accepted with nothing changed";
}

TEST_F(DialogsTest, ThePromptsAnswerWhatWasEnteredOrNothing) {
  QString seen;
  when_modal<QInputDialog>(found, [&](QInputDialog* dialog) {
    // The brackets make an empty starting text visible in the comparison.
    seen = dialog->windowTitle() + "|" + dialog->labelText() + "|[" + dialog->textValue() + "]";
    dialog->setTextValue("Kitchen ✓");
    dialog->accept();
  });
  EXPECT_EQ(ask_text("New order", "Order name:"), "Kitchen ✓");
  ASSERT_TRUE(found);
  EXPECT_EQ(seen.toStdString(), "New order|Order name:|[]");

  when_modal<QInputDialog>(found, [](QInputDialog* dialog) {
    // The typed text must be dropped on cancel, leaving an empty answer.
    dialog->setTextValue("typed, then cancelled");
    dialog->reject();
  });
  EXPECT_EQ(ask_text("New order", "Order name:"), "");
  ASSERT_TRUE(found);

  const std::vector<std::string> items = {"Birch 3 mm", "Poplar 6 mm", "MDF"};
  when_modal<QInputDialog>(found, [&](QInputDialog* dialog) {
    // Records the starting state: the first item is selected and the list takes no text of the
    // user's own.
    seen = dialog->windowTitle() + "|" + dialog->labelText() + "|" + dialog->comboBoxItems().join(",") + "|" +
           dialog->textValue() + QString("|editable %1").arg(dialog->isComboBoxEditable());
    dialog->setTextValue("Poplar 6 mm");
    dialog->accept();
  });
  EXPECT_EQ(ask_choice("Stock", "Cut from:", items), "Poplar 6 mm");
  ASSERT_TRUE(found);
  EXPECT_EQ(seen.toStdString(), "Stock|Cut from:|Birch 3 mm,Poplar 6 mm,MDF|Birch 3 mm|editable 0");

  when_modal<QInputDialog>(found, [](QInputDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(ask_choice("Stock", "Cut from:", items), "");
  ASSERT_TRUE(found);
}

TEST_F(DialogsTest, TheFileAndFolderChoosersAnswerThePathOrNothing) {
  const test_support::TempFolder folder;
  // Brought to the absolute form in which the dialog reports its directory, so the two strings can
  // be compared.
  const QString start = QDir(QString::fromStdString(folder.path())).absolutePath();
  QFile logo(QString::fromStdString(folder.file("logo.svg")));
  ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
  logo.write("<svg/>");
  // Closed before the dialog opens, so the file is complete on disk; the chooser accepts existing
  // files only.
  logo.close();

  QString seen;
  when_modal<QFileDialog>(found, [&](QFileDialog* dialog) {
    seen = dialog->windowTitle() + "|" + dialog->nameFilters().join(";;") + "|" +
           QString::number(static_cast<int>(dialog->fileMode()));
    // The directory comes first, because `selectFile` is given a bare name that is resolved within
    // it.
    dialog->setDirectory(start);
    dialog->selectFile("logo.svg");
    // `accept` is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base still runs the file dialog's own checks.
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(open_file_dialog("Choose artwork", "SVG (*.svg);;All files (*)"), folder.file("logo.svg"));
  ASSERT_TRUE(found);
  EXPECT_EQ(seen.toStdString(), "Choose artwork|SVG (*.svg);;All files (*)|" +
                                    std::to_string(static_cast<int>(QFileDialog::ExistingFile)));

  when_modal<QFileDialog>(found, [](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(open_file_dialog("Choose artwork", "SVG (*.svg)"), "");
  ASSERT_TRUE(found);

  bool dirs_only = false;
  when_modal<QFileDialog>(found, [&](QFileDialog* dialog) {
    seen = dialog->windowTitle() + "|" + dialog->directory().absolutePath();
    dirs_only = dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
    // Accepted with nothing selected, so the answer is the folder the dialog started in.
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(choose_folder("Export to", folder.path()), start.toStdString());
  ASSERT_TRUE(found);
  EXPECT_EQ(seen.toStdString(), "Export to|" + start.toStdString());
  EXPECT_TRUE(dirs_only);

  when_modal<QFileDialog>(found, [](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(choose_folder("Export to", folder.path()), "");
  ASSERT_TRUE(found);
}

TEST_F(DialogsTest, OpenUrlReachesTheHandlerOfItsScheme) {
  // A text browser's `setSource` slot stands in for the desktop's handler.
  QTextBrowser handler;
  // Qt calls the named slot with the URL, so `source()` afterwards holds what `open_url` passed
  // on.
  QDesktopServices::setUrlHandler("kolvo-test", &handler, "setSource");
  EXPECT_TRUE(open_url("kolvo-test://guide/start here.html"));
  EXPECT_EQ(handler.source().scheme().toStdString(), "kolvo-test");
  // `guide` is the host, so the path begins after it, and the unescaped space survives.
  EXPECT_EQ(handler.source().path().toStdString(), "/start here.html") << "parsed tolerantly";
  // The registration holds for the whole process, while `handler` lives only as long as this test.
  QDesktopServices::unsetUrlHandler("kolvo-test");
}

}  // namespace dialogs_test
}  // namespace kolvo::ui::widgets
