// The preferences window: three forms (Defaults, Machine, Maker profile), the
// packs the add picker offers, the theme and the Quorvane export switch.
// Every edit goes to a handler of `SettingsEvents`; a refresh raises none. Made by the
// main window on first use and kept; closing it only hides it. Qt thread only.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "ui/core/widget_records.h"
#include "ui/widgets/events.h"

class QCheckBox;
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
  // Form `tab` alone written anew (values and visibility); another tab
  // number changes nothing.
  void refill_form(std::uint8_t tab, const std::vector<FormField>& fields);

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
