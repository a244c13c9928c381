// The item, part and decal cards on their own: what a refresh shows, that it
// raises nothing, and what each gesture reports.
#include "ui/widgets/cards_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/widgets/number_field_qt.h"
#include "ui/widgets/param_form_qt.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace cards_test {

using gui_test::wait_until;
using testing::EventLog;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// A shown, active window holding one card and a line edit to move the focus to.
struct Shown {
  // Member order matters: `events` is built from `log`, and `window` comes after both so that it
  // is destroyed first. The card it owns goes with it, while the handler the card was given still
  // exists.
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  RecordingEvents events{log};
  QWidget window;
  QVBoxLayout* column = new QVBoxLayout(&window);
  QLineEdit* elsewhere = new QLineEdit(&window);

  Shown() { column->addWidget(elsewhere); }
  // Inserting into the window's layout gives the parentless card the window as its parent, so the
  // window deletes it. Index 0 puts it above `elsewhere`. The window must be shown and active
  // before a test goes on, because visibility checks and keyboard focus depend on it.
  template <class Card>
  Card* hold(Card* card) {
    column->insertWidget(0, card);
    window.resize(480, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return card;
  }
  // Searches the whole tree below the window by object name and type. A miss is recorded as a
  // failure and returned as null, since gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  template <class W>
  W* child(const char* name) {
    W* found = window.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void focus(QWidget* widget) {
    // The wait covers a platform that gives the focus only after events are processed. Moving the
    // focus to `elsewhere` is how the tests end an edit without Enter.
    widget->setFocus();
    EXPECT_TRUE(wait_until([widget] { return widget->hasFocus(); }));
  }
};

// What the user's pick in a list does: the box moves, then says so.
void choose(QComboBox* box, int index) {
  // Qt emits `activated` for a user's pick but not for setCurrentIndex, so the signal is raised by
  // hand. It goes out even when the index stays the same, as it does when a user picks the current
  // entry again.
  box->setCurrentIndex(index);
  box->activated(index);
}

QStringList items_of(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// ---------------------------------------------------------------------------

FormField param(const char* key, const char* group, double value) {
  FormField field;
  field.key = key;
  field.group = group;
  field.label = key;
  field.number = value;
  field.minimum = 0;
  field.maximum = 1000;
  return field;
}

ItemPanel item_panel() {
  // Later expectations rest on these values: quantity 7 is what a refused text falls back to, two
  // stocks are enough for the stock rows to appear, and `role_stocks` has one entry for two roles,
  // which leaves Base without one.
  ItemPanel panel;
  panel.id = "item-1";
  panel.tab = "Size";
  panel.quantity = 7;
  panel.fields = {param("WIDTH", "Size", 120), param("DEPTH", "Size", 80), param("LID", "Lid", 3)};
  panel.fits_in_shown = true;
  panel.boxes = {"Box A", "Box B"};
  panel.fits_in = 0;
  panel.full_height = 0;
  panel.stocks = {"Birch 3 mm", "Oak 6 mm"};
  panel.stock_roles = {"Lid", "Base"};
  // An entry is a row of the role's list, where 0 is "As the item": 2 is the second stock, Oak 6
  // mm.
  panel.role_stocks = {2};
  return panel;
}

struct ItemFixture : Shown {
  ItemCard* card = nullptr;
  explicit ItemFixture(const ItemPanel& panel) {
    card = hold(new ItemCard(events, panel, nullptr));
    card->refresh(panel);
  }
  // isVisible is true only when the ancestors are shown as well, so this relies on the window that
  // `hold` has shown.
  bool row_shown(const char* name) { return child<QWidget>(name)->isVisible(); }
};

TEST(ItemCardTest, SizeRowFollowsThePresetsAndAPickGoesBackToChoose) {
  ItemPanel panel = item_panel();
  ItemFixture f(panel);
  EXPECT_FALSE(f.row_shown("presets"));

  panel.presets = {"Small", "Large"};
  f.card->refresh(panel);
  auto* presets = f.child<QComboBox>("presets");
  EXPECT_TRUE(f.row_shown("presets"));
  EXPECT_EQ(items_of(presets), QStringList({"Small", "Large"}));
  EXPECT_EQ(presets->currentIndex(), -1);
  EXPECT_EQ(presets->placeholderText(), "Choose…");
  EXPECT_EQ(f.log->take(), Lines{});

  choose(presets, 1);
  EXPECT_EQ(f.log->take(), Lines{"item_preset(1)"});
  // The box drops back to no selection without a refresh, so it shows its placeholder again and
  // the same preset can be picked twice running.
  EXPECT_EQ(presets->currentIndex(), -1);
}

TEST(ItemCardTest, FitsInOffersNothingFirstAndFullHeightFollowsTheBox) {
  ItemPanel panel = item_panel();
  panel.fits_in = -1;
  ItemFixture f(panel);
  auto* fits_in = f.child<QComboBox>("fits_in");
  EXPECT_EQ(items_of(fits_in), QStringList({"Nothing", "Box A", "Box B"}));
  EXPECT_EQ(fits_in->currentText(), "Nothing");
  // Picks are reported as list rows, where 0 is "Nothing" and Box B is 2, while the panel counts
  // boxes from 0 and uses -1 for none. The first pick repeats the row already shown and is
  // reported all the same.
  choose(fits_in, 0);
  choose(fits_in, 2);
  EXPECT_EQ(f.log->take(), (Lines{"item_fits_in(0)", "item_fits_in(2)"}));

  // `full_height` -1 hides the check box, while 0 and 1 show it clear or ticked. `fits_in` -1
  // leaves it visible but disabled.
  const struct {
    std::int32_t full_height;
    std::int32_t fits_in;
    bool shown;
    bool enabled;
    bool checked;
  } cases[] = {
      {-1, 0, false, true, false},
      {0, -1, true, false, false},
      {0, 1, true, true, false},
      {1, 1, true, true, true},
  };
  auto* full = f.child<QCheckBox>("full_height");
  for (const auto& c : cases) {
    panel.full_height = c.full_height;
    panel.fits_in = c.fits_in;
    f.card->refresh(panel);
    SCOPED_TRACE(::testing::Message() << "full_height " << c.full_height << ", fits_in " << c.fits_in);
    EXPECT_EQ(full->isVisible(), c.shown);
    EXPECT_EQ(full->isEnabled(), c.enabled);
    EXPECT_EQ(full->isChecked(), c.checked);
    EXPECT_EQ(fits_in->currentIndex(), c.fits_in + 1);
  }
  EXPECT_EQ(f.log->take(), Lines{});

  // The last case left the box ticked, so the first click clears it and reports "stacked"; the
  // second ticks it again and reports "full_height".
  full->click();
  full->click();
  EXPECT_EQ(f.log->take(), (Lines{"item_action(stacked)", "item_action(full_height)"}));
}

TEST(ItemCardTest, StocksAndRolesShowOnlyWithASecondStock) {
  ItemPanel panel = item_panel();
  ItemFixture f(panel);
  auto* stock = f.child<QComboBox>("item_stock");
  // The first stock is marked as the default here, but not in the role lists, which start with "As
  // the item" instead.
  EXPECT_EQ(items_of(stock), QStringList({"Birch 3 mm (default)", "Oak 6 mm"}));
  EXPECT_TRUE(f.row_shown("item_stock"));
  EXPECT_TRUE(f.row_shown("stock_roles"));
  auto* lid = f.child<QComboBox>("stock_role_0");
  auto* base = f.child<QComboBox>("stock_role_1");
  EXPECT_EQ(items_of(lid), QStringList({"As the item", "Birch 3 mm", "Oak 6 mm"}));
  EXPECT_EQ(lid->currentIndex(), 2);
  EXPECT_EQ(base->currentIndex(), 0);  // no entry for it in the panel: as the item

  // The two lists number the stocks differently. Row 1 of the item's list is Oak, the second
  // stock; row 1 of a role's list is Birch, because "As the item" takes row 0. In
  // "item_stock_role(1, 1)" the first number is the role, Base.
  choose(stock, 1);
  choose(base, 1);
  EXPECT_EQ(f.log->take(), (Lines{"item_stock(1)", "item_stock_role(1, 1)"}));

  // The same role names keep their rows; other names rebuild them.
  f.card->refresh(panel);
  // Comparing pointers shows that the row is still the same widget, so a refresh with unchanged
  // roles does not destroy a box the user may be in.
  EXPECT_EQ(f.window.findChild<QComboBox*>("stock_role_0"), lid);
  panel.stock_roles = {"Front"};
  f.card->refresh(panel);
  // Events are pumped so that a deletion put off to the event loop has happened before the old
  // rows are looked for.
  gui_test::pump_events(std::chrono::milliseconds(10));
  EXPECT_EQ(f.window.findChild<QComboBox*>("stock_role_1"), nullptr);
  // Null has to be ruled out first, since null would also differ from `lid`.
  ASSERT_NE(f.window.findChild<QComboBox*>("stock_role_0"), nullptr);
  EXPECT_NE(f.window.findChild<QComboBox*>("stock_role_0"), lid);

  // One stock leaves nothing to choose between, so both rows go even though the panel still names
  // a role.
  panel.stocks = {"Birch 3 mm"};
  f.card->refresh(panel);
  EXPECT_FALSE(f.row_shown("item_stock"));
  EXPECT_FALSE(f.row_shown("stock_roles"));
  EXPECT_EQ(f.log->take(), Lines{});
}

TEST(ItemCardTest, ReadoutsAreEscapedAndWarningsPlain) {
  ItemPanel panel = item_panel();
  panel.readouts = {{"Size", "10 < 20"}};
  panel.warnings = {"<b>too</b> wide"};
  ItemFixture f(panel);
  std::vector<QLabel*> lines;
  // A "plain" property marks the readout and warning lines; labels without it are passed over.
  for (QLabel* label : f.card->findChildren<QLabel*>()) {
    if (label->property("plain").isValid()) lines.push_back(label);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->textFormat(), Qt::RichText);
  // The caption is made bold by markup, so the value beside it has to be escaped or its "<" could
  // be read as a tag. A warning is shown as plain text, so its tags appear as characters and need
  // no escaping.
  EXPECT_EQ(lines[0]->text(), "<b>Size</b>: 10 &lt; 20");
  EXPECT_EQ(lines[0]->property("plain").toString(), "Size: 10 < 20");
  EXPECT_EQ(lines[1]->textFormat(), Qt::PlainText);
  EXPECT_EQ(lines[1]->text(), "<b>too</b> wide");

  // A refresh replaces them, never adds to them.
  panel.readouts = {};
  f.card->refresh(panel);
  // The count is taken without pumping events, so the old labels must leave the card within
  // `refresh` itself and not at some later deletion. The one left is the warning.
  int left = 0;
  for (QLabel* label : f.card->findChildren<QLabel*>()) left += label->property("plain").isValid() ? 1 : 0;
  EXPECT_EQ(left, 1);
}

TEST(ItemCardTest, EachKeystrokeInTheQuantityIsOneEdit) {
  ItemFixture f(item_panel());
  auto* quantity = f.child<QSpinBox>("quantity");
  f.focus(quantity);
  // Ctrl+A selects the 7, so "3" replaces it and "5" extends it to 35.
  QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(quantity, Qt::Key_3);
  QTest::keyClick(quantity, Qt::Key_5);
  EXPECT_EQ(f.log->take(), (Lines{"item_quantity(3)", "item_quantity(35)"}));
}

// The quantity commits as it is typed, but never a prefix of a text it then
// refuses: under German "1.000" commits 1 on its first key and, refused,
// the value before the edit again; and an answer to an early keystroke
// arriving mid-typing leaves the keys typed since.
TEST(ItemCardTest, ARefusedQuantityLeavesTheValueBeforeTheEditAndAnswersKeepTheKeysTypedSince) {
  ItemFixture f(item_panel());
  // This is the widget other tests find as a QSpinBox; the derived type is needed here for
  // `shown_refusal`.
  auto* quantity = f.child<WholeNumberField>("quantity");
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  // `raised` follows the keystrokes. With "12 5" the texts "1" and "12" commit, the space makes
  // the text refused and 7, the value before the edit, goes out once; the final "5" leaves it
  // refused and adds nothing. The point groups thousands in German and the comma does in English,
  // hence the two locales.
  const struct {
    const QLocale* locale;
    const char* typed;
    Lines raised;
    const char* sentence;
  } cases[] = {
      {&german, "1.000", {"item_quantity(1)", "item_quantity(7)"}, "Qty: write 1 or 1000 (the point may mean either)"},
      {&german, "3.5", {"item_quantity(3)", "item_quantity(7)"}, "Qty: a whole number from 1 to 9999"},
      {&german, "12 5", {"item_quantity(1)", "item_quantity(12)", "item_quantity(7)"},
       "Qty: a whole number from 1 to 9999, without spaces"},
      {&english, "1,000", {"item_quantity(1)", "item_quantity(7)"}, "Qty: write 1000 without thousands separators"},
      {&german, "1.000", {"item_quantity(1)", "item_quantity(7)"}, "Qty: write 1 or 1000 (the point may mean either)"},
  };
  // The layout has to settle before the next row's position is taken, because each case compares
  // against this number.
  gui_test::pump_events(std::chrono::milliseconds(50));
  const int next_top = f.child<QWidget>("fits_in")->mapTo(&f.window, QPoint(0, 0)).y();
  for (const auto& c : cases) {
    quantity->setLocale(*c.locale);
    f.focus(quantity);
    QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(quantity, QString::fromLatin1(c.typed));
    EXPECT_EQ(f.log->take(), c.raised) << c.typed;
    EXPECT_EQ(quantity->shown_refusal().toStdString(), c.sentence) << c.typed;
    EXPECT_EQ(quantity->findChild<QLineEdit*>()->text().toStdString(), c.typed) << "the text stays as typed";
    // The sentence stands under the box, over the next row, which stays
    // where it was (a wrapped label in the card's nested form once got no
    // height).
    ASSERT_TRUE(wait_until([&] {
      auto* line = f.window.findChild<QLabel*>(QStringLiteral("quantity_refusal"));
      const QWidget* next = f.child<QWidget>("fits_in");
      return line != nullptr && line->isVisible() && line->height() >= line->heightForWidth(line->width()) &&
             line->mapTo(&f.window, QPoint(0, 0)).y() > quantity->mapTo(&f.window, QPoint(0, 0)).y() &&
             next->mapTo(&f.window, QPoint(0, 0)).y() == next_top;
    })) << c.typed;
    // Enter ends the edit: until then the refused text stays in the box, and afterwards value and
    // text are both 7 again.
    QTest::keyClick(quantity, Qt::Key_Return);
    EXPECT_EQ(quantity->value(), 7) << c.typed;
    EXPECT_EQ(quantity->text(), QStringLiteral("7")) << c.typed;
    // Enter may repeat the fallback value or raise nothing; the loop accepts both, but no other
    // line.
    for (const std::string& line : f.log->take()) EXPECT_EQ(line, "item_quantity(7)") << c.typed;
    EXPECT_EQ(quantity->shown_refusal().toStdString(), c.sentence) << "the sentence stays after Enter";
  }
  // A good count takes the sentence down.
  QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(quantity, Qt::Key_4);
  EXPECT_EQ(f.log->take(), Lines{"item_quantity(4)"});
  EXPECT_TRUE(quantity->shown_refusal().isEmpty());

  // "1", its answer, "2": the late answer to "1" keeps "12".
  ItemPanel panel = item_panel();
  QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(quantity, Qt::Key_1);
  panel.quantity = 1;
  f.card->refresh(panel);
  QTest::keyClick(quantity, Qt::Key_2);
  // This second refresh still carries 1 although the box holds "12", as an answer sent before the
  // second key would. Applying it would wipe out the "2".
  f.card->refresh(panel);
  EXPECT_EQ(quantity->findChild<QLineEdit*>()->text(), QStringLiteral("12"));
  EXPECT_EQ(quantity->value(), 12);
  EXPECT_EQ(f.log->take(), (Lines{"item_quantity(1)", "item_quantity(12)"}));
  QTest::keyClick(quantity, Qt::Key_Return);
  f.log->take();
  panel.quantity = 12;
  f.card->refresh(panel);
  EXPECT_EQ(quantity->text(), QStringLiteral("12"));
  // Once the edit is over, an answer is shown again.
  panel.quantity = 30;
  f.card->refresh(panel);
  EXPECT_EQ(quantity->text(), QStringLiteral("30"));

  // Escape takes the design back to the value before the edit.
  QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(quantity, QStringLiteral("45"));
  // The value before this edit is the 30 set by the refresh, not one that was typed. Escape sends
  // it after 4 and 45, because those keystrokes had already reached the design.
  QTest::keyClick(quantity, Qt::Key_Escape);
  EXPECT_EQ(f.log->take(), (Lines{"item_quantity(4)", "item_quantity(45)", "item_quantity(30)"}));
  EXPECT_EQ(quantity->text(), QStringLiteral("30"));
  f.focus(f.elsewhere);
  EXPECT_EQ(f.log->take(), Lines{}) << "leaving after Escape commits nothing";
}

TEST(ItemCardTest, ButtonsFinishesAndParametersReachTheirHandlers) {
  ItemFixture f(item_panel());
  QTest::mouseClick(f.child<QPushButton>("duplicate"), Qt::LeftButton);
  QTest::mouseClick(f.child<QPushButton>("remove"), Qt::LeftButton);
  auto* finish = f.child<QComboBox>("fill_finish");
  for (int i : {0, 1, 2}) choose(finish, i);
  auto* width = f.child<NumberField>("param_WIDTH");
  f.focus(width);
  width->selectAll();
  QTest::keyClicks(width, "150");
  // Unlike the quantity, a parameter goes out once, on Enter: the keys of "150" raise nothing on
  // the way.
  QTest::keyClick(width, Qt::Key_Return);
  EXPECT_EQ(f.log->take(), (Lines{"item_action(duplicate)", "item_action(remove)", "item_action(fill_finish:inherit)",
                                  "item_action(fill_finish:fill)", "item_action(fill_finish:outline)",
                                  "item_param_number(WIDTH, 150)"}));
}

TEST(ItemCardTest, ARefreshRaisesNothingWhateverItChanges) {
  ItemPanel panel = item_panel();
  ItemFixture f(panel);
  panel.quantity = 12;
  panel.presets = {"Small"};
  panel.fits_in = 1;
  panel.full_height = 1;
  panel.fill_finish = 2;
  panel.stock = 1;
  panel.role_stocks = {1, 2};
  panel.fields[0].number = 300;
  f.card->refresh(panel);
  // New role names rebuild the rows, so this refresh also covers boxes being created and filled,
  // which must be as quiet as changing the old ones.
  panel.stock_roles = {"Other"};
  f.card->refresh(panel);
  EXPECT_EQ(f.log->take(), Lines{});
  // These values prove that the refresh took effect; a card that ignored the panel would raise
  // nothing either.
  EXPECT_EQ(f.child<QSpinBox>("quantity")->value(), 12);
  EXPECT_EQ(f.child<QComboBox>("fill_finish")->currentIndex(), 2);
  EXPECT_EQ(f.child<NumberField>("param_WIDTH")->value(), 300);
}

// ---------------------------------------------------------------------------

PartPanel part_panel(std::vector<MountRow> mounts) {
  PartPanel panel;
  panel.name = "Lid";
  panel.spots = {"Centre", "Corner", "Edge"};
  panel.mounts = std::move(mounts);
  return panel;
}

MountRow mount(std::int32_t id, std::int32_t spot = 0) {
  // The id, not the position in the list, names the row's widgets ("mount_5_x") and is what the
  // edits report.
  MountRow m;
  m.id = id;
  m.spot = spot;
  m.diameter = 4;
  return m;
}

struct PartFixture : Shown {
  // The initialiser runs after the `Shown` base is built, so `hold` finds a complete window.
  PartCard* card = hold(new PartCard(events, nullptr));
};

TEST(PartCardTest, WithoutMountsOnlyTheButtonsAndAddHoleAddsOne) {
  PartFixture f;
  f.card->refresh(part_panel({}));
  EXPECT_EQ(f.card->findChild<QLabel*>()->text(), "Part: Lid");
  EXPECT_TRUE(f.card->findChildren<QComboBox*>().isEmpty());
  // A hole still to be added has no id, so the edit carries -1 in its place.
  QTest::mouseClick(f.child<QPushButton>("add_mount"), Qt::LeftButton);
  QTest::mouseClick(f.child<QPushButton>("add_decal"), Qt::LeftButton);
  EXPECT_EQ(f.log->take(), (Lines{"mount_edit(-1, add, 0)", "part_add_decal()"}));
}

TEST(PartCardTest, APlaceAwayFromTheCentreCaptionsOffsets) {
  PartFixture f;
  f.card->refresh(part_panel({mount(5)}));
  auto* spot = f.child<QComboBox>("mount_5_spot");
  EXPECT_EQ(items_of(spot), QStringList({"Centre", "Corner", "Edge"}));
  choose(spot, 2);
  QTest::mouseClick(f.child<QPushButton>("mount_5_remove"), Qt::LeftButton);
  EXPECT_EQ(f.log->take(), (Lines{"mount_edit(5, spot, 2)", "mount_edit(5, remove, 0)"}));

  auto caption = [&](const char* name) {
    QWidget* field = f.child<QWidget>(name);
    // The field must sit directly in a widget laid out as a form. static_cast does not check this,
    // so a change of the card's layout has to be followed here.
    auto* form = static_cast<QFormLayout*>(field->parentWidget()->layout());
    return qobject_cast<QLabel*>(form->labelForField(field))->text();
  };
  // The box already stands on Edge here, yet the caption is unchanged: captions follow the panel's
  // spot, which stays 0 until the next refresh.
  EXPECT_EQ(caption("mount_5_x"), "X (mm)");
  f.card->refresh(part_panel({mount(5, 2)}));
  EXPECT_EQ(caption("mount_5_x"), "Offset X (mm)");
  EXPECT_EQ(caption("mount_5_y"), "Offset Y (mm)");
  EXPECT_EQ(f.log->take(), Lines{});
}

TEST(PartCardTest, FieldsCommitOnlyWithinTheirRanges) {
  PartFixture f;
  f.card->refresh(part_panel({mount(5)}));
  // A diameter of 0.05 is out of range and raises nothing on Enter. The angle takes both -360 and
  // 360, a full turn either way.
  const struct {
    const char* field;
    const char* typed;
    Lines raised;
  } cases[] = {
      {"mount_5_diameter", "0.05", {}},
      {"mount_5_diameter", "6.5", {"mount_edit(5, diameter, 6.5)"}},
      {"mount_5_angle", "-360", {"mount_edit(5, angle, -360)"}},
      {"mount_5_angle", "360", {"mount_edit(5, angle, 360)"}},
      {"mount_5_x", "-12.25", {"mount_edit(5, x, -12.25)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.field << " " << c.typed);
    auto* field = f.child<NumberField>(c.field);
    f.focus(field);
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(f.log->take(), c.raised);
    // Leaving the field and emptying the log closes the case, so a refused text or a late line
    // cannot reach the next one.
    f.focus(f.elsewhere);
    f.log->take();
  }
}

TEST(PartCardTest, TypedTextSurvivesARefreshAndANewMountRebuildsTheRows) {
  PartFixture f;
  f.card->refresh(part_panel({mount(5), mount(6)}));
  auto* diameter = f.child<NumberField>("mount_5_diameter");
  f.focus(diameter);
  diameter->selectAll();
  // "12" is typed but not committed. The ids are the same in the next refresh, so the rows are
  // kept and `diameter` stays valid; mount 6 is updated while the field in use is left alone.
  QTest::keyClicks(diameter, "12");
  MountRow moved = mount(6);
  moved.x = 30;
  f.card->refresh(part_panel({mount(5), moved}));
  EXPECT_EQ(diameter->text(), "12");
  EXPECT_EQ(f.child<NumberField>("mount_6_x")->value(), 30);
  EXPECT_EQ(f.log->take(), Lines{});

  // The same count, another mount in the second place: its row is its own.
  f.focus(f.elsewhere);
  // Leaving the field may commit the "12"; that line is not under test here and is dropped.
  f.log->take();
  f.card->refresh(part_panel({mount(5), mount(9)}));
  gui_test::pump_events(std::chrono::milliseconds(10));
  EXPECT_EQ(f.window.findChild<QWidget*>("mount_6_spot"), nullptr);
  // The edit carries 9, the mount's id, and not its position 1.
  choose(f.child<QComboBox>("mount_9_spot"), 1);
  EXPECT_EQ(f.log->take(), Lines{"mount_edit(9, spot, 1)"});
}

// ---------------------------------------------------------------------------

DecalPanel decal_panel() {
  // Later tests expect pairs completed from these values: y 30 goes with an edited x, and width 40
  // with an edited height. Kind 1 is Text, and font mode 1 picks the font from the list.
  DecalPanel panel;
  panel.part = "Lid";
  panel.kinds = {"QR code", "Text", "SVG art"};
  panel.kind = 1;
  panel.payload = "Hello";
  panel.payload_caption = "Text";
  panel.font_mode = 1;
  panel.font = "Sans";
  panel.fonts = {"Mono", "Sans", "Serif"};
  panel.spots = {"Centre", "Corner"};
  panel.anchors = {"Middle", "Top left"};
  panel.x = 5;
  panel.y = 30;
  panel.width = 40;
  panel.height = 20;
  panel.block = "Batch 4";
  return panel;
}

struct DecalFixture : Shown {
  DecalCard* card = hold(new DecalCard(events, nullptr));
  explicit DecalFixture(const DecalPanel& panel) { card->refresh(panel); }
};

TEST(DecalCardTest, TextsGoOutOnlyWhenChanged) {
  DecalFixture f(decal_panel());
  auto* payload = f.child<QLineEdit>("payload");
  f.focus(payload);
  f.focus(f.elsewhere);
  EXPECT_EQ(f.log->take(), Lines{});

  f.focus(payload);
  QTest::keyClicks(payload, " there");
  // Enter sends the text, and the loss of focus that follows must not send it again: the expected
  // list has a single payload line.
  QTest::keyClick(payload, Qt::Key_Return);
  f.focus(f.elsewhere);
  auto* block = f.child<QLineEdit>("block");
  f.focus(block);
  block->selectAll();
  QTest::keyClicks(block, "Batch 5");
  f.focus(f.elsewhere);
  EXPECT_EQ(f.log->take(), (Lines{"decal_text(payload, Hello there)", "decal_text(block, Batch 5)"}));
}

// A design update while the user types keeps the typing, in a text field and
// in a number not committed yet; a committed number follows the design.
TEST(DecalCardTest, ARefreshKeepsWhatTheUserIsTyping) {
  DecalPanel panel = decal_panel();
  DecalFixture f(panel);
  auto* payload = f.child<QLineEdit>("payload");
  f.focus(payload);
  QTest::keyClicks(payload, "!");
  panel.payload = "Other";
  f.card->refresh(panel);
  EXPECT_EQ(payload->text(), "Hello!");

  auto* x = f.child<NumberField>("x");
  // Moving the focus here ends the payload edit, and that is when "Hello!" goes out, although the
  // panel now says "Other".
  f.focus(x);
  x->selectAll();
  QTest::keyClicks(x, "7");
  panel.x = 9;
  f.card->refresh(panel);
  EXPECT_EQ(x->text(), "7");
  // The pair joins the typed 7 with the panel's y of 30; the refreshed 9 is not used. After this
  // commit the next refresh shows its 11 even though the focus has not moved.
  QTest::keyClick(x, Qt::Key_Return);
  EXPECT_EQ(f.log->take(), (Lines{"decal_text(payload, Hello!)", "decal_pair(centre, 7, 30)"}));
  panel.x = 11;
  f.card->refresh(panel);
  EXPECT_EQ(x->value(), 11);
  EXPECT_EQ(f.log->take(), Lines{});
}

TEST(DecalCardTest, PairsGoOutWholeAndQuarterTurnsWrap) {
  DecalPanel panel = decal_panel();
  panel.turns = 3;
  DecalFixture f(panel);
  auto* x = f.child<NumberField>("x");
  f.focus(x);
  x->selectAll();
  QTest::keyClicks(x, "12");
  QTest::keyClick(x, Qt::Key_Return);
  // A direct setValue is reported like a typed number. The margin has no partner and sends 0 as
  // its second value, while the height brings the unchanged width 40 along.
  f.child<NumberField>("margin")->setValue(2.5);
  f.child<NumberField>("height")->setValue(25);
  auto* turns = f.child<QSpinBox>("turns");
  // Four quarter turns are a whole one, so stepping up from 3 wraps to 0 and does not stop at the
  // end of the range.
  turns->stepUp();
  EXPECT_EQ(turns->value(), 0);
  EXPECT_EQ(f.log->take(), (Lines{"decal_pair(centre, 12, 30)", "decal_pair(margin, 2.5, 0)",
                                  "decal_pair(size, 40, 25)", "decal_choice(turns, 0)"}));
}

TEST(DecalCardTest, ListsFontAndFaceFollowThePanel) {
  DecalPanel panel = decal_panel();
  DecalFixture f(panel);
  auto* font = f.child<QComboBox>("font");
  EXPECT_EQ(font->currentText(), "Sans");
  EXPECT_FALSE(font->isEditable());
  EXPECT_FALSE(f.child<QPushButton>("choose_font")->isVisible());

  // The face list is disabled only when the back is not allowed and the face is 0. With face 1 it
  // stays enabled, so the user can still change it.
  const struct {
    bool back_allowed;
    std::int32_t face;
    bool enabled;
  } faces[] = {{false, 0, false}, {false, 1, true}, {true, 0, true}};
  auto* face = f.child<QComboBox>("face");
  for (const auto& c : faces) {
    panel.back_allowed = c.back_allowed;
    panel.face = c.face;
    f.card->refresh(panel);
    EXPECT_EQ(face->isEnabled(), c.enabled) << c.back_allowed << " " << c.face;
    EXPECT_EQ(face->currentIndex(), c.face);
  }

  // A kinds list of the same length is not rewritten; another length is.
  panel.kinds = {"A", "B", "C"};
  panel.kind = 2;
  f.card->refresh(panel);
  auto* kind = f.child<QComboBox>("kind");
  // Only the length decides here, so three new captions leave the old texts in place, while the
  // current row follows the panel either way.
  EXPECT_EQ(items_of(kind), QStringList({"QR code", "Text", "SVG art"}));
  EXPECT_EQ(kind->currentIndex(), 2);
  panel.kinds = {"A", "B"};
  panel.kind = 0;
  f.card->refresh(panel);
  EXPECT_EQ(items_of(kind), QStringList({"A", "B"}));

  // A font typed by name: the list takes it as its edit text.
  panel.font_mode = 2;
  panel.font = "/fonts/Mine.ttf";
  f.card->refresh(panel);
  EXPECT_TRUE(font->isEditable());
  EXPECT_EQ(font->currentText(), "/fonts/Mine.ttf");
  EXPECT_TRUE(f.child<QPushButton>("choose_font")->isVisible());
  panel.font_mode = 0;
  f.card->refresh(panel);
  // isEnabledTo also takes in the widgets between the list and the card, so this holds whether the
  // list itself or a container around it is disabled.
  EXPECT_FALSE(font->isEnabledTo(f.card));
  EXPECT_EQ(f.log->take(), Lines{});

  // click() works on a hidden button but does nothing on a disabled one, so this shows that the
  // three are enabled, not that they are visible.
  for (const char* name : {"choose_svg", "pick", "remove"}) f.child<QPushButton>(name)->click();
  // One call carries both QR settings: row 3 is level H, and the encoding, which was not touched,
  // goes with it.
  choose(f.child<QComboBox>("qr_level"), 3);
  EXPECT_EQ(f.log->take(), (Lines{"decal_action(choose_svg)", "decal_action(pick)", "decal_action(remove)",
                                  "decal_qr(H, compact)"}));
}

}  // namespace cards_test
}  // namespace kolvo::ui::widgets
