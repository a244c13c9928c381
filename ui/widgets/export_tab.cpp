// Every control reports under its own key (its object name), so the logic
// tells them apart by name alone; a laser block reports both its boxes
// together, as the pass override is one setting.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/action_keys.h"
#include "ui/shell/text_qt.h"
#include "ui/widgets/export_tab_qt.h"
#include "ui/widgets/number_field_qt.h"
#include "ui/widgets/param_form_qt.h"

namespace kolvo::ui::widgets {

namespace {

// Builds a two-page export tab, refreshes it in place from one ExportPanel, and shows progress in
// a modal dialog. The constructor builds both pages through small factories that make a control,
// name it and connect it to a handler, which passes user edits through raise_event to events_ or
// shell_. State comes back the other way through set_view, which writes the controls while their
// signals are blocked, so a refresh isn't reported as an edit. The build functions fill the member
// pointers that set_view uses without null checks, so a new control must be created there before
// set_view touches it.
const char* const kAmberStyle = "color: #b45309;";
const char* const kGreyStyle = "color: #888888;";
const char* const kMachiningTip = "Set by Machining on the Setup tab";

// Starts hidden because it has no text yet; show_text reveals it. Plain text format keeps
// characters such as '<' in a message from being read as markup.
QLabel* wrapped_label(QWidget* parent, const char* style) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setStyleSheet(QString::fromLatin1(style));
  label->hide();
  return label;
}

// A caption of at least 60 pixels, then the control taking the spare width.
QWidget* labelled_row(QWidget* parent, const char* caption, QWidget* control) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QString::fromUtf8(caption), row);
  label->setMinimumWidth(60);
  label->setBuddy(control);
  line->addWidget(label, 0);
  // The control becomes the row's child, so when set_view disables the row, caption and control go
  // grey together.
  control->setParent(row);
  line->addWidget(control, 1);
  return row;
}

// The given widgets in order, then a stretch.
QWidget* unit_row(QWidget* parent, std::initializer_list<QWidget*> widgets, int indent = 0) {
  // Adopts the widgets, which may arrive without a parent or with another one; from here on the
  // row owns and deletes them.
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(indent, 0, 0, 0);
  for (QWidget* widget : widgets) {
    widget->setParent(row);
    line->addWidget(widget);
  }
  line->addStretch(1);
  return row;
}

// Has no parent until unit_row adopts it. A minimum width of 60 matches the captions of
// labelled_row, so the controls line up; 0 keeps the natural width.
QLabel* unit_label(const char* text, int minimum_width = 0) {
  auto* label = new QLabel(QString::fromUtf8(text));
  if (minimum_width > 0) label->setMinimumWidth(minimum_width);
  return label;
}

// Replaces the whole list and then sets the index, in that order, because the index is checked
// against the new count: with three items 0 to 2 select, and 3 selects nothing.
void fill_combo(QComboBox* combo, const std::vector<std::string>& items, std::int32_t index) {
  combo->clear();
  for (const std::string& item : items) combo->addItem(shell::to_qstring(item));
  // An index outside the list selects nothing, as -1 does.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// A disabled row stays in the list but the user can't pick it; code can still make it current. A
// row that doesn't exist, or a model of another type, is left alone.
void enable_item(QComboBox* combo, int row, bool enabled) {
  if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) {
    if (QStandardItem* item = model->item(row)) item->setEnabled(enabled);
  }
}

// A refresh never takes away what the user is typing into a field.
void set_number(NumberField* field, double value) { field->show_design_value(value); }

// An empty text hides the label, so it takes no room in the page's layout.
void show_text(QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

// No lines give an empty string, which makes show_text hide the label.
QString joined(const std::vector<std::string>& lines) {
  QStringList texts;
  for (const std::string& line : lines) texts << shell::to_qstring(line);
  return texts.join(QLatin1Char('\n'));
}

}  // namespace

// Both event sinks are kept as references and used by the handlers of the controls, so they must
// outlive the tab.
ExportTab::ExportTab(ExportEvents& events, ShellEvents& shell, QWidget* parent)
    : QWidget(parent), events_(events), shell_(shell) {
  setObjectName(QStringLiteral("export_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("export_tabs"));
  tabs_->setUsesScrollButtons(false);
  tabs_->addTab(build_export_page(), tinted_icon(QStringLiteral("export"), palette().color(QPalette::WindowText)),
                QStringLiteral("Export"));
  QIcon cam_icon;
  // One image per size lets the icon be drawn from a near match instead of scaling a single
  // picture; 16 loads ":/icons/quorvane-16.png".
  for (int size : {16, 24, 32, 48, 64}) {
    cam_icon.addFile(QStringLiteral(":/icons/quorvane-%1.png").arg(size), QSize(size, size));
  }
  tabs_->addTab(build_cam_page(), cam_icon, QStringLiteral("Quorvane"));
  // Page and tab start off and are turned on together by set_view once cam_available is set. Index
  // 1 relies on this page being added second, here and in set_view.
  cam_page_->setEnabled(false);
  tabs_->setTabEnabled(1, false);
  // A tab widget is as tall as its tallest page; here the shown page alone
  // sets it, so the sidebar scrolls only when that page needs it.
  const auto fit_to_shown = [this](int shown) {
    for (int i = 0; i < tabs_->count(); ++i) {
      QWidget* page = tabs_->widget(i);
      page->setSizePolicy(QSizePolicy::Preferred, i == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
      page->updateGeometry();
    }
    tabs_->updateGeometry();
  };
  // The first page became current when it was added, before the connection below existed, so the
  // first sizing is done by hand.
  fit_to_shown(tabs_->currentIndex());
  // Connected to the tab bar and not to the tab widget: set_view blocks the tab widget's signals
  // but spares the bar's, so the sizes still follow when a refresh switches pages.
  QObject::connect(tabs_->tabBar(), &QTabBar::currentChanged, this, fit_to_shown);
  column->addWidget(tabs_);
  column->addStretch(1);
}

// The handler keeps the key pointer and not a copy of the text, so the key must live as long as
// the control; string literals do. The same holds for check, number and laser_block.
QComboBox* ExportTab::combo(QWidget* parent, const char* key, bool fit_contents) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(key));
  if (fit_contents) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setMinimumContentsLength(0);
  } else {
    // The width is based on ten characters, so a long tool or panel name doesn't widen the page.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
  }
  // activated comes only from a user's pick, and also when the entry already current is picked
  // again. Filling the list or setting the index in code doesn't raise it.
  connect(box, &QComboBox::activated, this, [this, key](int index) {
    raise_event([&] { events_.cam_choice(key, index); });
  });
  return box;
}

QCheckBox* ExportTab::check(QWidget* parent, const char* text, const char* key) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(QString::fromLatin1(key));
  // Unlike a combo's activated, toggled also fires when code changes the tick, so set_view has to
  // block it.
  connect(box, &QCheckBox::toggled, this, [this, key](bool on) { raise_event([&] { events_.cam_flag(key, on); }); });
  return box;
}

// The caption is the refusal's subject and unit
// ("Tab size: a number from 3 to 50 mm"): these fields sit in rows, not in a
// form that would give one.
NumberField* ExportTab::number(QWidget* parent, const char* key, const char* caption, double minimum, double maximum,
                               double step) {
  auto* field = new NumberField(parent);
  field->setObjectName(QString::fromLatin1(key));
  field->set_caption(QString::fromUtf8(caption));
  field->setRange(minimum, maximum);
  field->setSingleStep(step);
  // Connected last: setRange can move the starting value into the range, as from 0 to 5 for the
  // ramp, and an earlier connection would report that as an edit.
  connect(field, &QDoubleSpinBox::valueChanged, this,
          [this, key](double value) { raise_event([&] { events_.cam_number(key, value); }); });
  return field;
}

// The key serves twice: "cut" names the boxes "cut_power" and "cut_speed", while events carry
// plain "cut" for the pair. The boxes are made without a parent and adopted by unit_row.
ExportTab::LaserBlock ExportTab::laser_block(QWidget* parent, const char* caption, const char* key) {
  LaserBlock laser;
  laser.block = new QWidget(parent);
  auto* rows = new QVBoxLayout(laser.block);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->addWidget(new QLabel(QString::fromUtf8(caption), laser.block));
  auto* power_field = new WholeNumberField();
  power_field->set_caption(QStringLiteral("Power (%)"));
  laser.power = power_field;
  laser.power->setObjectName(QString::fromLatin1(key) + QStringLiteral("_power"));
  laser.power->setRange(0, 100);
  // With tracking off, a typed value is reported when it is finished. Otherwise typing 1200 into
  // the speed box would report 1, 12, 120 and 1200 in turn.
  laser.power->setKeyboardTracking(false);
  laser.power->setToolTip(QStringLiteral("Laser power % for this pass; 0 = use the tool preset."));
  auto* speed_field = new NumberField(nullptr);
  speed_field->set_caption(QStringLiteral("Speed (mm/min)"));
  laser.speed = speed_field;
  laser.speed->setObjectName(QString::fromLatin1(key) + QStringLiteral("_speed"));
  laser.speed->setDecimals(0);
  laser.speed->setRange(0, 20000);
  laser.speed->setSingleStep(100);
  laser.speed->setKeyboardTracking(false);
  laser.speed->setToolTip(QStringLiteral("Cutting speed (mm/min) for this pass; 0 = use the tool preset."));
  rows->addWidget(unit_row(laser.block, {laser.power, unit_label("%"), laser.speed, unit_label("mm/min")}, 24));
  QSpinBox* power = laser.power;
  QDoubleSpinBox* speed = laser.speed;
  // Takes no argument, so either box's signal can drive it, and it reads both boxes afresh:
  // changing power to 40 while speed shows 1500 reports 40 and 1500 together.
  const auto commit = [this, key, power, speed] {
    const std::int32_t percent = power->value();
    const double rate = speed->value();
    // The inner lambda refers to the locals above, so it is valid only until this handler returns.
    raise_event([&] { events_.cam_laser(key, percent, rate); });
  };
  connect(power, &QSpinBox::valueChanged, this, commit);
  connect(speed, &QDoubleSpinBox::valueChanged, this, commit);
  return laser;
}

// The page is made without a parent; addTab in the constructor takes ownership. The order of the
// addWidget calls is the order on screen.
QWidget* ExportTab::build_export_page() {
  auto* page = new QWidget();
  auto* rows = new QVBoxLayout(page);
  auto* intro = new QLabel(QStringLiteral("A folder per panel with its SVGs and instructions, and:"), page);
  intro->setWordWrap(true);
  rows->addWidget(intro);
  include_models_ = check(page, "3-D models of each item (STEP)", "include_models");
  rows->addWidget(include_models_);
  include_printed_ = check(page, "Printed accessories (STEP)", "include_printed");
  rows->addWidget(include_printed_);
  include_guides_ = check(page, "Assembly instructions", "include_guides");
  include_guides_->setToolTip(QStringLiteral("Each item's build guide and each order's installation guide."));
  rows->addWidget(include_guides_);
  panel_ = combo(page, "panel");
  panel_row_ = labelled_row(page, "Panel:", panel_);
  rows->addWidget(panel_row_);
  export_amber_ = wrapped_label(page, kAmberStyle);
  rows->addWidget(export_amber_);
  // These buttons carry no value, so they report just their key, and to shell_ instead of events_.
  const auto action_button = [this, page](const char* text, const char* key) {
    auto* button = new QPushButton(QString::fromUtf8(text), page);
    button->setObjectName(QString::fromLatin1(key));
    connect(button, &QPushButton::clicked, this, [this, key] { raise_event([&] { shell_.action(key); }); });
    return button;
  };
  export_files_ = action_button("Export…", action_keys::kExportFiles);
  export_files_->setToolTip(QStringLiteral("Writes the files into a folder. Quorvane isn't needed."));
  rows->addWidget(export_files_);
  // Sits between the two buttons. When the second page is unavailable, set_view puts the reason
  // here, next to the G-code button it then disables.
  export_grey_ = wrapped_label(page, kGreyStyle);
  rows->addWidget(export_grey_);
  export_job_ = action_button("Export with G-code…", action_keys::kExportJob);
  rows->addWidget(export_job_);
  rows->addStretch(1);
  return page;
}

QWidget* ExportTab::build_cam_page() {
  // Stored in the member here because the constructor disables the page through it right after
  // adding the tab.
  cam_page_ = new QWidget();
  QWidget* page = cam_page_;
  auto* rows = new QVBoxLayout(page);
  rows->setContentsMargins(4, 9, 4, 9);

  auto* heading = new QWidget(page);
  auto* heading_line = new QHBoxLayout(heading);
  heading_line->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("Quorvane tools"), heading);
  title->setStyleSheet(QStringLiteral("font-weight: bold;"));
  heading_line->addWidget(title, 1);
  auto* reload = new QPushButton(QStringLiteral("Reload"), heading);
  reload->setObjectName(QString::fromLatin1(action_keys::kCamReload));
  reload->setToolTip(QStringLiteral("Re-fetch Quorvane's tool library (e.g. after starting Quorvane)"));
  connect(reload, &QPushButton::clicked, this,
          [this] { raise_event([&] { shell_.action(action_keys::kCamReload); }); });
  heading_line->addWidget(reload, 0);
  rows->addWidget(heading);

  cam_amber_ = wrapped_label(page, kAmberStyle);
  rows->addWidget(cam_amber_);
  cam_grey_ = wrapped_label(page, kGreyStyle);
  rows->addWidget(cam_grey_);

  machine_ = combo(page, "machine");
  machine_->setToolTip(QStringLiteral(
      "The Quorvane machine every exported project is set to; the pickers offer only the tools it can run."));
  machine_row_ = labelled_row(page, "Machine", machine_);
  rows->addWidget(machine_row_);
  material_ = combo(page, "material");
  material_row_ = labelled_row(page, "Material", material_);
  rows->addWidget(material_row_);
  // Each entry ties a member to its key and caption. The member is set through its address, so
  // set_view can later reach the box.
  for (auto [target, key, caption] : {std::tuple{&engrave_machine_, "engrave_machine", "Engrave on"},
                                      std::tuple{&cut_machine_, "cut_machine", "Cut on"}}) {
    QComboBox* box = combo(page, key);
    // Row 0 is Router and row 1 is Laser. set_view enables rows by these numbers and selects by
    // engrave_on and cut_on, so the order must not change alone.
    box->addItems({QStringLiteral("Router"), QStringLiteral("Laser")});
    // The box only displays: set_view changes its selection but never enables it, and enabling the
    // page leaves a child disabled that was disabled on its own.
    box->setEnabled(false);
    box->setToolTip(QString::fromUtf8(kMachiningTip));
    *target = box;
    rows->addWidget(labelled_row(page, caption, box));
  }
  veneer_tool_ = combo(page, "veneer_tool");
  veneer_row_ = labelled_row(page, "Veneer", veneer_tool_);
  rows->addWidget(veneer_row_);
  engrave_tool_ = combo(page, "engrave_tool");
  rows->addWidget(labelled_row(page, "Engrave", engrave_tool_));
  fill_tool_ = combo(page, "fill_tool");
  rows->addWidget(labelled_row(page, "Fill", fill_tool_));
  fill_beam_compensation_ = check(page, "Burn fills inside the artwork", "fill_beam_compensation");
  fill_beam_compensation_->setToolTip(
      QStringLiteral("Draw each laser fill's burns in by half the beam, so the burnt edge lands on the artwork's edge "
                     "instead of half a beam past it."));
  rows->addWidget(fill_beam_compensation_);
  cut_tool_ = combo(page, "cut_tool");
  rows->addWidget(labelled_row(page, "Cut", cut_tool_));
  tool_warning_ = wrapped_label(page, "color: #d32f2f;");
  rows->addWidget(tool_warning_);
  score_outlines_ = check(page, "Score cut outlines (verify pass)", "score_outlines");
  rows->addWidget(score_outlines_);
  outline_filled_ = check(page, "Cut filled shapes (outline only)", "outline_filled");
  rows->addWidget(outline_filled_);

  fill_mode_ = combo(page, "fill_mode", true);
  // The order is the meaning of fill_mode in the view: 0 is Pocket, 1 is V-carve.
  fill_mode_->addItems({QStringLiteral("Pocket"), QStringLiteral("V-carve")});
  fill_mode_->setToolTip(
      QStringLiteral("How a router clears filled regions: Pocket (flat-bottom area clearing) or V-carve (variable "
                     "depth along the shape's spine; needs a V-bit)."));
  fill_depth_ = number(page, "fill_depth", "Fill depth (mm)", 0.1, 25, 0.1);
  // The row is kept so that set_view can grey caption, mode, depth and unit in one call.
  fill_row_ = unit_row(page, {unit_label("Fill", 60), fill_mode_, fill_depth_, unit_label("mm")});
  rows->addWidget(fill_row_);
  score_depth_ = number(page, "score_depth", "Score depth (mm)", 0.1, 25, 0.1);
  score_row_ = unit_row(page, {unit_label("Score", 60), score_depth_, unit_label("mm")});
  rows->addWidget(score_row_);

  // The order must match p.laser_passes, because set_view pairs passes with blocks by index: 0
  // veneer, 1 engrave, 2 fill, 3 cut. The loop below runs to the size of lasers_, so enlarging
  // that array needs a further entry here too.
  const std::pair<const char*, const char*> blocks[] = {
      {"Veneer laser", "veneer"}, {"Engrave laser", "engrave"}, {"Fill laser", "fill"}, {"Cut laser", "cut"}};
  for (std::size_t i = 0; i < lasers_.size(); ++i) {
    lasers_[i] = laser_block(page, blocks[i].first, blocks[i].second);
    rows->addWidget(lasers_[i].block);
  }

  cut_pass_ = number(page, "cut_pass", "Depth per pass (mm)", 0, 25, 0.5);
  // Qt shows this text in place of the number when the value is at the minimum. That is why this
  // range starts at 0 while the other depths start at 0.1; one step up shows 0.5.
  cut_pass_->setSpecialValueText(QStringLiteral("From the bit"));
  cut_pass_->setToolTip(
      QStringLiteral("The deepest the router cuts in one pass through the stock. From the bit is the cut bit's "
                     "diameter rounded down to a millimetre (3 mm for a 1/8\" bit). A laser cut takes its passes from "
                     "the tool preset."));
  rows->addWidget(unit_row(page, {unit_label("Depth per pass"), cut_pass_, unit_label("mm")}));
  ramp_ = number(page, "ramp", "Ramp (°)", 5, 90, 5);
  ramp_->setToolTip(QStringLiteral("The angle the router ramps down into each cut; 90° is straight down."));
  rows->addWidget(unit_row(page, {unit_label("Ramp"), ramp_, unit_label("°")}));
  entry_mode_ = combo(page, "entry_mode", true);
  // Rows 0, 1 and 2 are the values of entry_mode. A fourth entry also needs the upper bound in
  // set_view raised.
  entry_mode_->addItems({QStringLiteral("Automatic"), QStringLiteral("Ramp"), QStringLiteral("Helix")});
  entry_mode_->setToolTip(
      QStringLiteral("How the router goes down into each cut at the ramp angle. Automatic: a helix in a large pocket, "
                     "a ramp along the cut elsewhere. Ramp: always ramps. Helix: a helix wherever one fits, else a "
                     "ramp. Each plunges only where nothing else fits."));
  rows->addWidget(unit_row(page, {unit_label("Entry"), entry_mode_}));
  tabs_box_ = check(page, "Leave holding tabs", "tabs");
  tab_size_ = number(page, "tab_size", "Tab size (mm)", 3, 50, 0.5);
  rows->addWidget(unit_row(page, {tabs_box_, tab_size_, unit_label("mm")}));
  pocket_threshold_ = number(page, "pocket_threshold", "Clear slugs up to (mm²)", 1, 10000, 25);
  QWidget* slugs = unit_row(page, {unit_label("Clear slugs up to"), pocket_threshold_, unit_label("mm²")});
  slugs->setToolTip(
      QStringLiteral("A router clears each auto-tab slug this small or smaller whole, as a pocket: it has too little "
                     "edge to hold a tab."));
  rows->addWidget(slugs);
  pocket_ = check(page, "Pocket-clear every auto-tab slug", "pocket");
  pocket_->setToolTip(
      QStringLiteral("Clear the larger auto-tab slugs whole too, instead of cutting each with a tab to snap by hand."));
  rows->addWidget(pocket_);
  pocket_tabbed_ = check(page, "Pocket-clear tabbed waste", "pocket_tabbed");
  pocket_tabbed_->setToolTip(
      QStringLiteral("Clear the waste the design holds with its own tabs (a window's or a ring's middle) as a pocket. "
                     "A handle's waste keeps its tabs."));
  rows->addWidget(pocket_tabbed_);
  rows->addStretch(1);
  return page;
}

// Works in three steps: block, write, restore. New writes belong between the two loops, and an
// early return in between would leave the controls silent afterwards.
void ExportTab::set_view(const ExportPanel& p) {
  // Holds each object with the blocking state it had before. The pointers are raw, so nothing
  // below the tab may be deleted until the last loop has run.
  std::vector<std::pair<QObject*, bool>> blocked;
  // The tab bar keeps its signals: its page follows it when the Quorvane
  // tab is turned off under it.
  for (QObject* child : findChildren<QObject*>()) {
    if (child == tabs_->tabBar()) continue;
    blocked.emplace_back(child, child->blockSignals(true));
  }

  show_text(cam_amber_, joined(p.cam_warnings));
  show_text(export_amber_, joined(p.export_warnings));
  show_text(cam_grey_, shell::to_qstring(p.cam_note));
  fill_combo(material_, p.materials, p.material_index);
  material_row_->setEnabled(p.material_enabled);
  fill_combo(machine_, p.machines.items, p.machines.index);
  machine_row_->setEnabled(p.machine_enabled);
  for (QComboBox* box : {engrave_machine_, cut_machine_}) {
    // Greys rows without changing the selection, so an unavailable machine can still be shown as
    // the current one.
    enable_item(box, 0, p.router_available);
    enable_item(box, 1, p.laser_available);
  }
  // The box has two rows: 0 and 1 select them, while 2 or more shows no selection.
  engrave_machine_->setCurrentIndex(p.engrave_on <= 1 ? p.engrave_on : -1);
  cut_machine_->setCurrentIndex(p.cut_on <= 1 ? p.cut_on : -1);
  fill_combo(engrave_tool_, p.engrave_tools.items, p.engrave_tools.index);
  fill_combo(fill_tool_, p.fill_tools.items, p.fill_tools.index);
  fill_beam_compensation_->setChecked(p.fill_beam_compensation);
  // 1 is the Laser row, so the box is usable only while engraving is on the laser. Its tick shows
  // the view's value even when greyed.
  fill_beam_compensation_->setEnabled(p.engrave_on == 1);
  fill_combo(cut_tool_, p.cut_tools.items, p.cut_tools.index);
  fill_combo(veneer_tool_, p.veneer_tools.items, p.veneer_tools.index);
  veneer_row_->setEnabled(p.veneer_enabled);
  show_text(tool_warning_, shell::to_qstring(p.tool_warning));

  score_outlines_->setChecked(p.score_outlines);
  outline_filled_->setChecked(p.outline_filled);
  fill_mode_->setCurrentIndex(p.fill_mode <= 1 ? p.fill_mode : -1);
  set_number(fill_depth_, p.fill_depth);
  set_number(score_depth_, p.score_depth);
  fill_row_->setEnabled(p.router_marking);
  score_row_->setEnabled(p.router_marking);
  // Stops at the shorter of the two. Blocks without a pass keep their earlier values and enabled
  // state, and passes beyond the blocks are ignored.
  for (std::size_t i = 0; i < lasers_.size() && i < p.laser_passes.size(); ++i) {
    const LaserPass& pass = p.laser_passes[i];
    lasers_[i].power->show_design_value(pass.power);
    lasers_[i].speed->show_design_value(pass.speed);
    lasers_[i].block->setEnabled(pass.enabled);
  }
  tabs_box_->setChecked(p.tabs);
  set_number(tab_size_, p.tab_size);
  // Follows the view and not the tick box: after the user ticks the box, the field stays disabled
  // until a refresh arrives with tabs set.
  tab_size_->setEnabled(p.tabs);
  set_number(cut_pass_, p.cut_pass);
  set_number(ramp_, p.ramp);
  entry_mode_->setCurrentIndex(p.entry_mode >= 0 && p.entry_mode <= 2 ? p.entry_mode : -1);
  // The element type is spelled out because the pointers differ in type and none could be deduced.
  // Only the controls are greyed here, not the labels in their rows.
  for (QWidget* router : std::initializer_list<QWidget*>{cut_pass_, ramp_, entry_mode_}) {
    router->setEnabled(p.router_cut);
  }
  pocket_->setChecked(p.pocket);
  set_number(pocket_threshold_, p.pocket_threshold);
  pocket_tabbed_->setChecked(p.pocket_tabbed);

  cam_page_->setEnabled(p.cam_available);
  // If this tab is the one shown, disabling it makes the tab bar move to the other page, and
  // fit_to_shown then resizes.
  tabs_->setTabEnabled(1, p.cam_available);
  // A disabled tab can't be opened to read the note on its page, so the reason is put on the tab
  // itself.
  tabs_->setTabToolTip(1, p.cam_available ? QString() : shell::to_qstring(p.cam_note));
  show_text(export_grey_, shell::to_qstring(p.cam_available ? p.export_note : p.cam_note));
  fill_combo(panel_, p.panels, p.panel_index);
  panel_row_->setEnabled(p.panel_enabled);
  include_models_->setChecked(p.include_models);
  include_printed_->setChecked(p.include_printed);
  include_guides_->setChecked(p.include_guides);
  // Without cam_available the plain export stays usable and only the G-code one is off; busy turns
  // off both.
  export_files_->setEnabled(!p.busy);
  export_job_->setEnabled(!p.busy && p.cam_available);

  // Restores the saved state instead of plain false, so an object that a caller had blocked stays
  // blocked.
  for (auto it = blocked.rbegin(); it != blocked.rend(); ++it) it->first->blockSignals(it->second);
}

ExportProgressDialog::ExportProgressDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("export_progress"));
  setWindowTitle(QStringLiteral("Export job"));
  setModal(true);
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  auto* column = new QVBoxLayout(this);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  column->addWidget(label_);
  bar_ = new QProgressBar(this);
  bar_->setFixedWidth(340);
  bar_->setTextVisible(false);
  column->addWidget(bar_);
}

void ExportProgressDialog::set_progress(const QString& label, double fraction) {
  label_->setText(label);
  // A fraction that is no number says nothing of how far the export got: busy.
  if (!(fraction >= 0)) {
    // Minimum and maximum both 0 is Qt's busy display. The negated test also catches NaN, for
    // which fraction < 0 would be false.
    bar_->setRange(0, 0);
    return;
  }
  // Set on each call because an earlier busy call may have left the range at 0 to 0.
  bar_->setRange(0, 1000);
  // Cut off, not rounded, so the bar is full only at 1: 0.4567 gives 456, 0.9999 gives 999, and
  // 1.7 is first limited to 1 and gives 1000.
  bar_->setValue(static_cast<int>(std::min(fraction, 1.0) * 1000));
}

}  // namespace kolvo::ui::widgets
