// The Export tab and the export progress dialog. The tab is built once and
// refreshed in place from one `ExportPanel`, keeping focus and open popups.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>

#include "ui/widgets/events.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kolvo::ui::widgets {

class NumberField;
class WholeNumberField;

class ExportTab : public QWidget {
 public:
  ExportTab(ExportEvents& events, ShellEvents& shell, QWidget* parent);
  // Raises nothing, whatever each control's signal blocking was before.
  void set_view(const ExportPanel& panel);

 private:
  struct LaserBlock {
    QWidget* block = nullptr;
    WholeNumberField* power = nullptr;
    NumberField* speed = nullptr;
  };

  QWidget* build_export_page();
  QWidget* build_cam_page();
  QComboBox* combo(QWidget* parent, const char* key, bool fit_contents = false);
  QCheckBox* check(QWidget* parent, const char* text, const char* key);
  NumberField* number(QWidget* parent, const char* key, const char* caption, double minimum, double maximum,
                      double step);
  LaserBlock laser_block(QWidget* parent, const char* caption, const char* key);

  ExportEvents& events_;
  ShellEvents& shell_;
  QTabWidget* tabs_ = nullptr;
  QWidget* cam_page_ = nullptr;
  QLabel* cam_amber_ = nullptr;
  QLabel* cam_grey_ = nullptr;
  QLabel* export_amber_ = nullptr;
  QLabel* export_grey_ = nullptr;
  QLabel* tool_warning_ = nullptr;
  QComboBox* machine_ = nullptr;
  QComboBox* material_ = nullptr;
  QComboBox* engrave_machine_ = nullptr;
  QComboBox* cut_machine_ = nullptr;
  QComboBox* veneer_tool_ = nullptr;
  QComboBox* engrave_tool_ = nullptr;
  QComboBox* fill_tool_ = nullptr;
  QComboBox* cut_tool_ = nullptr;
  QComboBox* fill_mode_ = nullptr;
  QComboBox* entry_mode_ = nullptr;
  QComboBox* panel_ = nullptr;
  QWidget* machine_row_ = nullptr;
  QWidget* material_row_ = nullptr;
  QWidget* veneer_row_ = nullptr;
  QWidget* panel_row_ = nullptr;
  QWidget* fill_row_ = nullptr;
  QWidget* score_row_ = nullptr;
  QCheckBox* fill_beam_compensation_ = nullptr;
  QCheckBox* score_outlines_ = nullptr;
  QCheckBox* outline_filled_ = nullptr;
  QCheckBox* tabs_box_ = nullptr;
  QCheckBox* pocket_ = nullptr;
  QCheckBox* pocket_tabbed_ = nullptr;
  QCheckBox* include_models_ = nullptr;
  QCheckBox* include_printed_ = nullptr;
  QCheckBox* include_guides_ = nullptr;
  NumberField* fill_depth_ = nullptr;
  NumberField* score_depth_ = nullptr;
  NumberField* cut_pass_ = nullptr;
  NumberField* ramp_ = nullptr;
  NumberField* tab_size_ = nullptr;
  NumberField* pocket_threshold_ = nullptr;
  std::array<LaserBlock, 4> lasers_{};  // veneer, engrave, fill, cut
  QPushButton* export_files_ = nullptr;
  QPushButton* export_job_ = nullptr;
};

// Modal while shown; Escape and the close button cannot end it: only the
// main window hides it when the export ends.
class ExportProgressDialog : public QDialog {
 public:
  explicit ExportProgressDialog(QWidget* parent);
  // `fraction` 0 to 1 in thousandths; below 0 the bar shows busy.
  void set_progress(const QString& label, double fraction);
  void reject() override {}

 private:
  QLabel* label_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

}  // namespace kolvo::ui::widgets
