/*
 * Builds a form of captioned inputs from plain field records, in one column or with a tab per
 * group, and reports the user's entries through one commit callback. The first `set_fields`
 * creates the rows; that call and each later one then write values and visibility into the rows
 * found by key. The item tab and the remembered group are read during that build, so both must be
 * set before it. Focus order and captions come from lists the build fills, so they are asked for
 * after it. Refresh blocks an input's signals while it writes, which keeps a refreshed number from
 * coming back as a commit.
 */
#include "ui/widgets/param_form_qt.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "ui/shell/text_qt.h"
#include "ui/widgets/edited_field_qt.h"
#include "ui/widgets/events.h"
#include "ui/widgets/number_field_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;
using shell::to_utf8;

namespace {

void set_up_page_layout(QFormLayout* layout) {
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Lets the inputs take the width left beside the captions; it works together with the Ignored
  // width policy that `size_field` sets.
  layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  layout->setRowWrapPolicy(QFormLayout::DontWrapRows);
}

// The row's width from the layout, whatever the field's own hint.
void size_field(QWidget* widget) {
  // Ignored drops the widget's own width hint, so a long option or a wide number range cannot push
  // the form wider. The minimum below keeps the input usable: at 7 pixels a character it is 56.
  widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  widget->setMinimumWidth(8 * widget->fontMetrics().averageCharWidth());
}

// A layout counts a widget only once shown, and Qt shows a new child only
// later (on a tab page not on top, with the page): else the form's size hints
// leave out the rows just built, and an owner sizing itself from them at once
// (the sidebar) comes out too narrow.
void show_now(QWidget* widget) {
  // The attribute is set once somebody has called `show` or `hide`, so a widget hidden on purpose
  // stays hidden.
  if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) widget->show();
}

}  // namespace

// Makes either the tab widget or the single column, and the other methods test `tabbed_` before
// touching one of them. Pages are added later, by `page_of`.
ParamForm::ParamForm(bool tabbed, FormCommit commit, QWidget* parent)
    : QWidget(parent), tabbed_(tabbed), commit_(std::move(commit)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (tabbed_) {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("param_tabs"));
    tabs_->setDocumentMode(true);
    // With no scroll buttons and no shortened captions, the tab bar asks for room for all its
    // tabs, and that width counts in the form's size hint.
    tabs_->setUsesScrollButtons(false);
    tabs_->tabBar()->setExpanding(false);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setIconSize(QSize(18, 18));
    outer->addWidget(tabs_);
  } else {
    single_ = new QFormLayout();
    set_up_page_layout(single_);
    outer->addLayout(single_);
  }
}

ParamForm::~ParamForm() = default;

void ParamForm::set_fields(std::span<const FormField> fields) {
  // Rows are created once. A key that first turns up in a later call gets no row, and `refresh`
  // passes over its value.
  if (!built_) build(fields);
  refresh(fields);
}

// Once there are tabs the answer is the tab the user has open, read from its tooltip because an
// icon tab has no caption. Before that, it is the group handed in.
QString ParamForm::current_group() const {
  if (tabbed_ && tabs_->count() > 0) return tabs_->tabToolTip(tabs_->currentIndex());
  return remembered_group_;
}

// Takes effect when the form is built; afterwards it does not switch the open tab.
void ParamForm::set_current_group(const QString& group) { remembered_group_ = group; }

void ParamForm::set_item_tab(const QString& group, QWidget* above, QWidget* below) {
  if (!tabbed_ || built_) return;
  item_group_ = group;
  // The UTF-8 copy is a member because `refresh` puts a view of it in a set and compares it with
  // the fields' own group names.
  item_group_utf8_ = to_utf8(group);
  item_above_ = above;
  item_below_ = below;
}

// Finds the group's page or adds one at the end, so tabs stand in the order their groups are first
// asked for. The icon of that first request is the one that counts.
QFormLayout* ParamForm::page_of(const QString& group, const QString& icon) {
  if (const auto found = pages_.find(group); found != pages_.end()) return found->second;
  auto* page = new QWidget();
  auto* layout = new QFormLayout(page);
  set_up_page_layout(layout);
  layout->setContentsMargins(0, fontMetrics().height() / 2, 0, 0);
  const int index = icon.isEmpty()
                        ? tabs_->addTab(page, group)
                        : tabs_->addTab(page, tinted_icon(icon, palette().color(QPalette::WindowText)), QString());
  // The tooltip names the group: it is how the form finds a group's tab.
  tabs_->setTabToolTip(index, group);
  // Entry i must name tab i, as `refresh` shows and hides tabs by this index. Inserting, moving or
  // removing a tab elsewhere would break the match.
  tab_groups_.push_back(to_utf8(group));
  pages_.emplace(group, layout);
  return layout;
}

void ParamForm::build(std::span<const FormField> fields) {
  if (tabbed_ && item_above_ != nullptr) {
    // Asked for before any field, so the item tab is the leftmost one and this widget sits above
    // the group's rows, even if no field belongs to the group.
    page_of(item_group_, QStringLiteral("item"))->addRow(item_above_);
    show_now(item_above_);
  }
  for (const FormField& field : fields) {
    if (rows_.contains(field.key)) continue;  // keys are unique in a form: the first row holds
    const QString group = tabbed_ ? to_qstring(field.group) : QString();
    QFormLayout* layout = tabbed_ ? page_of(group, to_qstring(field.icon)) : single_;

    const QString section = to_qstring(field.section);
    // Kept per group, so fields of different groups may be mixed in the list without starting
    // their sections anew.
    QString& last = last_section_[group];
    // For sections "", "Size", "Size", "", "Size" in one group, a heading goes before the second
    // field only: the third repeats the section, the fourth has no name, and the fifth finds
    // "Size" in `headings_`. A section named like its group gets no heading, as the tab already
    // says it.
    if (section != last && section != group) {
      // One heading per section name in the whole form; an empty section has none.
      if (!section.isEmpty() && !headings_.contains(section)) {
        auto* heading = new QLabel(section);
        heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
        layout->addRow(heading);
        show_now(heading);
        headings_.emplace(section, heading);
        heading_sections_.emplace_back(field.section, heading);
      }
      last = section;
    }

    Row row;
    // The returned widget is what the layout holds, and `row.input` is what takes focus and
    // values. They differ for a file row, where the widget wraps the edit and its button.
    QWidget* widget = make_field(field, row);
    widget->setObjectName(QStringLiteral("param_") + to_qstring(field.key));
    widget->setToolTip(to_qstring(field.help));
    auto* caption = new QLabel(to_qstring(field.label));
    caption->setWordWrap(true);
    caption->setToolTip(to_qstring(field.help));
    caption->setBuddy(row.input);
    layout->addRow(caption, widget);
    show_now(caption);
    show_now(widget);
    row.layout = layout;
    inputs_in_order_.emplace_back(group, row.input != nullptr ? row.input : widget);
    captions_in_order_.emplace_back(group, caption);
    // The map takes a copy, so the row must be complete by now, its layout included.
    rows_.emplace(field.key, row);
  }
  if (item_below_ != nullptr) {
    if (const auto page = pages_.find(item_group_); tabbed_ && page != pages_.end()) {
      // Added after the loop, so it ends up below the group's last row.
      page->second->addRow(item_below_);
      show_now(item_below_);
    }
  }
  if (tabbed_) {
    for (int i = 0; i < tabs_->count(); ++i) {
      // Done once, at the build, so later refreshes leave the user's choice of tab alone. With no
      // match the current tab stays.
      if (tabs_->tabToolTip(i) == remembered_group_) {
        tabs_->setCurrentIndex(i);
        break;
      }
    }
  }
  // The tab widget and the layouts above learn of new tabs only from a later
  // layout event; an owner measuring now (the sidebar) must not read it empty.
  if (tabbed_) tabs_->updateGeometry();
  updateGeometry();
  built_ = true;
}

// Focus runs from the tab bar through `before`, the inputs in row order and `after`. With {a},
// inputs x and y, and {b}, the pairs set are bar-a, a-x, x-y, y-b; they must go in this order, as
// each call places the second widget after the first. Null entries are dropped, so a caller may
// pass widgets it does not have.
void ParamForm::order_focus(const std::vector<QWidget*>& before, const std::vector<QWidget*>& after) {
  std::vector<QWidget*> chain;
  if (tabbed_) chain.push_back(tabs_->tabBar());
  chain.insert(chain.end(), before.begin(), before.end());
  for (const auto& [group, input] : inputs_in_order_) chain.push_back(input);
  chain.insert(chain.end(), after.begin(), after.end());
  std::erase(chain, nullptr);
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

std::vector<QLabel*> ParamForm::item_tab_captions() const {
  std::vector<QLabel*> captions;
  for (const auto& [group, caption] : captions_in_order_)
    if (group == item_group_) captions.push_back(caption);
  return captions;
}

QWidget* ParamForm::make_field(const FormField& field, Row& row) {
  // Copied because the handlers below run long after `field` is gone.
  const std::string key = field.key;
  row.kind = field.kind;
  if (field.kind == field_kind::number) {
    auto* number = new NumberField(this);
    if (field.whole) {
      number->setDecimals(0);
      number->setSingleStep(1);
    }
    number->setRange(field.minimum, field.maximum);
    // Qt shows the special text at the minimum, whatever that is. With a minimum of 1 the zero
    // label would stand for 1, hence the test for exactly 0.
    if (!field.zero_label.empty() && field.minimum == 0.0) number->setSpecialValueText(to_qstring(field.zero_label));
    // Connected after the range is set: a range that moves the value would otherwise raise a
    // commit while the form is being built.
    QObject::connect(number, &QDoubleSpinBox::valueChanged, this,
                     [this, key](double value) { raise_commit(key, field_kind::number, QString(), value); });
    size_field(number);
    row.field = row.input = number;
    return number;
  }
  if (field.kind == field_kind::choice) {
    auto* choice = new QComboBox(this);
    for (std::size_t i = 0; i < field.options.size(); ++i) {
      // An option without a label shows its own text: options {a, b} with labels {Alpha} read
      // "Alpha" and "b". The option itself is stored as item data, and that is what gets committed
      // and looked up.
      const std::string& caption = i < field.option_labels.size() ? field.option_labels[i] : field.options[i];
      choice->addItem(to_qstring(caption), to_qstring(field.options[i]));
    }
    choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->setMinimumContentsLength(8);
    // `activated` comes on every pick, the current option's included.
    QObject::connect(choice, &QComboBox::activated, this, [this, key, choice](int) {
      raise_commit(key, field_kind::choice, choice->currentData().toString(), 0.0);
    });
    size_field(choice);
    row.field = row.input = choice;
    return choice;
  }
  // Text and list rows, and any kind this form does not know, are line edits
  // that report their own kind.
  const std::uint8_t kind = field.kind;
  auto* edit = new TextField(this);
  edit->on_finished([this, key, kind](const QString& text) { raise_commit(key, kind, text, 0.0); });
  row.input = edit;
  if (!field.file) {
    size_field(edit);
    row.field = edit;
    return edit;
  }
  auto* chooser = new QWidget(this);
  auto* line = new QHBoxLayout(chooser);
  line->setContentsMargins(0, 0, 0, 0);
  edit->setParent(chooser);
  line->addWidget(edit, 1);
  auto* choose = new QPushButton(QStringLiteral("Choose…"), chooser);
  line->addWidget(choose, 0);
  show_now(edit);
  show_now(choose);
  QObject::connect(choose, &QPushButton::clicked, this,
                   [this, key, edit, title = to_qstring(field.file_title), filter = to_qstring(field.file_filter)] {
                     const QString path = QFileDialog::getOpenFileName(this, title, QString(), filter);
                     // An empty path means the dialog was cancelled: the old text stays and
                     // nothing is committed.
                     if (path.isEmpty()) return;
                     edit->show_design_text(path);
                     // A chosen file is a text, also on a list row.
                     raise_commit(key, field_kind::text, path, 0.0);
                   });
  size_field(chooser);
  // Refresh hides the whole chooser through `field`, button included, but writes text into the
  // edit through `input`.
  row.field = chooser;
  return chooser;
}

void ParamForm::refresh(std::span<const FormField> fields) {
  // Refreshes follow every design update: only what changed is written, and
  // names are compared as the plain texts the rows carry.
  std::unordered_set<std::string_view> visible_sections;
  std::unordered_set<std::string_view> visible_groups;
  // The item tab holds a widget besides its fields, so it stays even when each of its fields is
  // hidden.
  if (tabbed_ && item_above_ != nullptr) visible_groups.insert(item_group_utf8_);
  for (const FormField& field : fields) {
    if (const auto found = rows_.find(field.key); found != rows_.end()) {
      Row& row = found->second;
      // Lasts to the end of this field's turn, so the user's next change to the input is reported
      // again.
      const QSignalBlocker quiet(row.input);
      // Digits and text being typed stay until finished or given up.
      if (row.kind == field_kind::number) {
        static_cast<NumberField*>(row.input)->show_design_value(field.number);
      } else if (row.kind == field_kind::choice) {
        auto* choice = static_cast<QComboBox*>(row.input);
        // A text that is not among the options gives -1, which leaves the box blank instead of
        // showing a wrong choice.
        choice->setCurrentIndex(choice->findData(to_qstring(field.text)));
      } else {
        static_cast<TextField*>(row.input)->show_design_text(to_qstring(field.text));
      }
      if (row.visible != field.visible) {
        // Takes the caption and the field away together. It needs the widget the layout holds,
        // hence `field` and not `input`.
        row.layout->setRowVisible(row.field, field.visible);
        row.visible = field.visible;
      }
    }
    if (field.visible) {
      visible_sections.insert(field.section);
      if (tabbed_) visible_groups.insert(field.group);
    }
  }
  for (std::size_t i = 0; i < tab_groups_.size(); ++i) {
    const int index = static_cast<int>(i);
    const bool shown = visible_groups.contains(tab_groups_[i]);
    if (tabs_->isTabVisible(index) != shown) tabs_->setTabVisible(index, shown);
  }
  // A heading with no visible field left is greyed, not hidden. As one heading serves a section
  // name across the form, a visible field in any group keeps it enabled.
  for (const auto& [section, heading] : heading_sections_) heading->setEnabled(visible_sections.contains(section));
}

// Text and number travel together and `kind` tells which one counts: number rows send an empty
// text, the others 0.0. The lambda borrows this call's locals, so it must not be kept past the
// return.
void ParamForm::raise_commit(const std::string& key, std::uint8_t kind, const QString& text, double number) {
  if (!commit_) return;
  const std::string value = to_utf8(text);
  raise_event([&] { commit_(key, kind, value, number); });
}

QIcon tinted_icon(const QString& name, const QColor& colour) {
  QIcon icon;
  QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
  // A name without a readable SVG gives an empty icon.
  if (!renderer.isValid()) return icon;
  // One pixmap per screen scale, based on the 18 pixel tab icon size: 18, 23 (22.5 rounded), 27,
  // 36 and 54 pixels, so Qt need not blow up a small one.
  for (const double ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
    const int side = qRound(18 * ratio);
    QPixmap pixmap(side, side);
    if (pixmap.isNull()) continue;
    // A new pixmap's content is undefined, and the tinting below goes by alpha, so it must start
    // fully transparent.
    pixmap.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is changed and handed to the icon.
      QPainter painter(&pixmap);
      renderer.render(&painter, QRectF(0, 0, side, side));
      // The colour replaces every painted pixel and keeps its alpha.
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(pixmap.rect(), colour);
    }
    // Set after painting, as a painter on a scaled pixmap counts in logical units: at ratio 2 the
    // 36 pixel square would be drawn 72 wide and cut off.
    pixmap.setDevicePixelRatio(ratio);
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
  }
  return icon;
}

}  // namespace kolvo::ui::widgets
