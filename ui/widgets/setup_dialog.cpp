// The setup wizard's pages and buttons. Its pages keep what the user typed
// between steps; the logic refreshes nothing in them once they are open.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <string>

#include "ui/shell/text_qt.h"
#include "ui/widgets/frame_qt.h"
#include "ui/widgets/param_form_qt.h"
#include "ui/widgets/setup_dialog_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;

namespace {

// Enter in a field must press no button: none is a default, automatic or not.
QPushButton* plain_button(const char* text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

SetupDialog::SetupDialog(SettingsEvents& events, QWidget* parent) : QDialog(parent), events_(events) {
  setObjectName(QStringLiteral("setup"));
  setWindowTitle(QStringLiteral("Setup"));
  setWindowModality(Qt::WindowModal);
  resize(520, 380);

  auto* column = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  column->addWidget(title_, 0);
  pages_ = new QStackedWidget(this);
  column->addWidget(pages_, 1);

  summary_ = new QLabel();
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  summary_page_ = resizing_scroll(summary_, pages_);
  pages_->addWidget(summary_page_);

  auto* buttons = new QHBoxLayout();
  back_ = plain_button("Back", "setup_back", this);
  next_ = plain_button("Next", "setup_next", this);
  save_ = plain_button("Save", "setup_save", this);
  leave_ = plain_button("Cancel", "setup_leave", this);
  buttons->addWidget(back_);
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(save_);
  buttons->addWidget(leave_);
  column->addLayout(buttons, 0);

  connect(back_, &QPushButton::clicked, this, [this] { raise_event([this] { events_.setup_step(false); }); });
  connect(next_, &QPushButton::clicked, this, [this] { raise_event([this] { events_.setup_step(true); }); });
  connect(save_, &QPushButton::clicked, this, [this] { raise_event([this] { events_.setup_finish(true); }); });
  connect(leave_, &QPushButton::clicked, this, [this] { raise_event([this] { events_.setup_finish(false); }); });
  // Escape and the window's close button reject the dialog (which hides it);
  // the logic hears it as a cancel and decides what follows.
  connect(this, &QDialog::rejected, this, [this] { raise_event([this] { events_.setup_finish(false); }); });
}

SetupDialog::~SetupDialog() = default;

void SetupDialog::open_pages(const std::vector<SetupPageRow>& pages) {
  // The forms of the last run go once control is back in the event loop: a
  // call from inside one of their own signals must not delete them under it.
  while (pages_->count() > 0) {
    QWidget* page = pages_->widget(0);
    pages_->removeWidget(page);
    if (page == summary_page_) continue;
    page->hide();
    page->deleteLater();
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto index = static_cast<std::int32_t>(p);
    auto* form = new ParamForm(
        false,
        [this, index](std::string_view key, std::uint8_t kind, std::string_view text, double number) {
          raise_event([&] { events_.setup_edit(index, key, kind, text, number); });
        },
        nullptr);
    form->set_fields(pages[p].fields);
    pages_->addWidget(resizing_scroll(form, pages_));
  }
  pages_->addWidget(summary_page_);
  show();
  raise();
}

void SetupDialog::show_step(const SetupStepView& step) {
  title_->setText(to_qstring(step.title));
  QStringList lines;
  for (const std::string& line : step.summary) lines.push_back(to_qstring(line));
  summary_->setText(lines.join(QLatin1Char('\n')));
  if (step.page >= 0 && step.page < pages_->count()) pages_->setCurrentIndex(step.page);
  back_->setEnabled(step.back_enabled);
  next_->setEnabled(step.next_enabled);
  save_->setEnabled(step.save_enabled);
  leave_->setText(to_qstring(step.leave_text));
}

}  // namespace kolvo::ui::widgets
