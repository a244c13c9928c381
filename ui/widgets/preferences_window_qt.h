// The preferences window. Every edit goes to a `SettingsEvents` handler; a
// refresh raises none. Made on first use and kept; closing only hides it,
// once a value being typed is saved. Qt thread only.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "ui/core/widget_records.h"
#include "ui/widgets/events.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QTabWidget;
class QVBoxLayout;

namespace kolvo::ui::widgets {

class ParamForm;

class PreferencesWindow : public QDialog {
 public:
  PreferencesWindow(SettingsEvents& events, QWidget* parent);
  ~PreferencesWindow() override;

  // The forms are built by the first refresh and updated in place after; the
  // pack boxes are made anew each time.
  void refresh(const PreferencesView& view);
  // Form `tab` alone (values and visibility); another number changes nothing.
  void refill_form(std::uint8_t tab, const std::vector<FormField>& fields);

 protected:
  // A value being typed is saved first; one refused keeps the window open
  // with the field's sentence.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Form `tab`: 0 Defaults, 1 Machine, 2 Maker profile.
  ParamForm* form(std::uint8_t tab);

  SettingsEvents& events_;
  QTabWidget* tabs_;
  std::array<ParamForm*, 3> forms_{};
  QVBoxLayout* packs_;
  QComboBox* theme_;
  QCheckBox* quorvane_;
};

}  // namespace kolvo::ui::widgets
