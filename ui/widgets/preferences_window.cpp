// The preferences window's tabs. The pack boxes are rebuilt on every refresh
// and connected only once set, so a refresh never reports a tick; the theme
// list and the export switch are set with their signals blocked. Pack
// titles are data: an '&' in one is shown, never taken as a shortcut mark.
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLayoutItem>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "ui/shell/text_qt.h"
#include "ui/widgets/edited_field_qt.h"
#include "ui/widgets/frame_qt.h"
#include "ui/widgets/param_form_qt.h"
#include "ui/widgets/preferences_window_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;
using shell::to_utf8;

namespace {

// A tab page: its explanation above, the content below taking the room.
QWidget* explained_page(QTabWidget* tabs, const char* explanation, QVBoxLayout*& column) {
  // Hands the page's layout back through `column` so that the caller can add the content under the
  // label. The label has stretch 0, so content added with stretch 1 gets the spare height.
  auto* page = new QWidget(tabs);
  column = new QVBoxLayout(page);
  auto* label = new QLabel(QString::fromUtf8(explanation), page);
  label->setWordWrap(true);
  column->addWidget(label, 0);
  return page;
}

}  // namespace

// Lays out the tabs without values: the forms have no rows and the packs page no boxes until
// `refresh` brings them.
PreferencesWindow::PreferencesWindow(SettingsEvents& events, QWidget* parent) : QDialog(parent), events_(events) {
  setObjectName(QStringLiteral("preferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  setModal(false);
  resize(520, 560);
  auto* column = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("preferences_tabs"));
  column->addWidget(tabs_);

  const struct {
    const char* name;
    const char* explanation;
  } form_tabs[] = {
      {"Defaults", "The stock every new design starts from. A design's own Setup tab changes only that design."},
      {"Machine", "The machine: the alignment pin row two-sided boards register to, and its bed."},
      {"Maker profile",
       "Your shop's maker's mark, filled into every item you add or open whose maker fields are blank or still at "
       "their defaults."},
  };
  // The tab number ties several places together: the order of `form_tabs`, the slot in `forms_`,
  // the number sent with `preference_edit` and the fixed indexes in `refresh`. Reordering one
  // means reordering all.
  for (std::uint8_t tab = 0; tab < 3; ++tab) {
    QVBoxLayout* page_column = nullptr;
    QWidget* page = explained_page(tabs_, form_tabs[tab].explanation, page_column);
    forms_[tab] = form(tab);
    page_column->addWidget(resizing_scroll(forms_[tab], page), 1);
    tabs_->addTab(page, QString::fromUtf8(form_tabs[tab].name));
  }

  QVBoxLayout* packs_column = nullptr;
  QWidget* packs_page = explained_page(tabs_, "The packs whose products the add picker offers.", packs_column);
  auto* packs_holder = new QWidget();
  auto* holder_column = new QVBoxLayout(packs_holder);
  // The boxes get a layout of their own above the stretch, so `refresh` can empty it completely
  // and the stretch that keeps the boxes at the top survives.
  packs_ = new QVBoxLayout();
  holder_column->addLayout(packs_);
  holder_column->addStretch(1);
  packs_column->addWidget(resizing_scroll(packs_holder, packs_page), 1);
  tabs_->addTab(packs_page, QStringLiteral("Packs"));

  QVBoxLayout* theme_column = nullptr;
  QWidget* theme_page = explained_page(
      tabs_, "The theme the windows draw in. Follow system tracks the system's light or dark setting as it changes.",
      theme_column);
  theme_ = new QComboBox(theme_page);
  theme_->setObjectName(QStringLiteral("theme"));
  // The position is the value: `theme_chosen` sends this index and `refresh` selects by it, 0 for
  // light, 1 for dark and 2 for following the system.
  theme_->addItems({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Follow system")});
  theme_column->addWidget(theme_, 0);
  theme_column->addStretch(1);
  tabs_->addTab(theme_page, QStringLiteral("Appearance"));
  // `activated`, not `currentIndexChanged`: choosing the shown entry again is
  // still the user's choice and is reported again.
  connect(theme_, &QComboBox::activated, this, [this](int index) {
    raise_event([this, index] { events_.theme_chosen(index); });
  });

  QVBoxLayout* export_column = nullptr;
  QWidget* export_page = explained_page(tabs_,
                                        "For a shop that doesn't run Quorvane: turned off, the Export tab's Quorvane "
                                        "controls stay off and Export job writes the SVGs alone.",
                                        export_column);
  quorvane_ = new QCheckBox(QStringLiteral("Offer the Quorvane export"), export_page);
  quorvane_->setObjectName(QStringLiteral("quorvane_export"));
  export_column->addWidget(quorvane_, 0);
  export_column->addStretch(1);
  tabs_->addTab(export_page, QStringLiteral("Quorvane"));
  // `toggled` also fires when code changes the box, which is why `refresh` blocks its signals.
  connect(quorvane_, &QCheckBox::toggled, this, [this](bool on) {
    raise_event([this, on] { events_.quorvane_export(on); });
  });
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::closeEvent(QCloseEvent* event) {
  // An empty result lets the close go on. Otherwise the event is ignored, which stops Qt from
  // hiding the window.
  if (!finish_edit_in(this).isEmpty()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Makes one untabbed form whose commits carry its tab number. `tab` is captured by value because
// the callback lives as long as the form.
ParamForm* PreferencesWindow::form(std::uint8_t tab) {
  return new ParamForm(
      false,
      [this, tab](std::string_view key, std::uint8_t kind, std::string_view text, double number) {
        // The callback receives views, so the key and text are copied into an edit that owns them
        // before the handler runs.
        const FormEdit edit{std::string(key), kind, std::string(text), number};
        raise_event([&] { events_.preference_edit(tab, edit); });
      },
      nullptr);
}

// Called before the first `refresh`, this builds the form, and `fields` then fixes its rows.
void PreferencesWindow::refill_form(std::uint8_t tab, const std::vector<FormField>& fields) {
  if (tab < forms_.size() && forms_[tab] != nullptr) forms_[tab]->set_fields(fields);
}

// May run inside a signal of one of the window's own widgets, for instance when the handler of a
// pack tick refreshes the window.
void PreferencesWindow::refresh(const PreferencesView& view) {
  forms_[0]->set_fields(view.defaults);
  forms_[1]->set_fields(view.machine);
  forms_[2]->set_fields(view.maker);

  // A pack box may be the one whose toggle led here: it goes later, not now.
  while (QLayoutItem* item = packs_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->setObjectName(QString());  // never found by name while it waits
      // Until the event loop deletes it, the old box is still a child of the holder and would show
      // among the new ones.
      widget->hide();
      widget->deleteLater();
    }
    // Deleting the layout item does not delete its widget; that was dealt with above.
    delete item;
  }
  // `packs_` is nested in the holder's layout, and `parentWidget` climbs to the widget that layout
  // is set on.
  QWidget* holder = packs_->parentWidget();
  for (const PackChoice& pack : view.packs) {
    auto* box = new QCheckBox(literal_menu_text(to_qstring(pack.title)), holder);
    // A pack with id "signs" gets the name "pack_signs".
    box->setObjectName(QStringLiteral("pack_") + to_qstring(pack.id));
    box->setChecked(pack.ticked);
    // The id is copied into the lambda, since the box outlives `view`.
    connect(box, &QCheckBox::toggled, this, [this, id = pack.id](bool on) {
      raise_event([&] { events_.pack_ticked(id, on); });
    });
    packs_->addWidget(box);
  }

  // The blockers last to the end of the function, so both writes below stay silent.
  const QSignalBlocker theme_quiet(theme_);
  const QSignalBlocker export_quiet(quorvane_);
  // A number outside the list, such as -1 or 3 with its three entries, shows the last one,
  // following the system.
  theme_->setCurrentIndex(view.theme >= 0 && view.theme < theme_->count() ? view.theme : 2);
  quorvane_->setChecked(view.quorvane_export);
}

}  // namespace kolvo::ui::widgets
