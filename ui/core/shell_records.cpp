/*
 * Maps a theme to its chooser row and back; the two switches must mirror each other, as rows
 * differ from enum numbers (System is 0, row 2).
 */
#include "ui/core/shell_records.h"

namespace kolvo::ui {

std::int32_t theme_chooser_index(Theme theme) {
  switch (theme) {
    case Theme::Light:
      return 0;
    case Theme::Dark:
      return 1;
    case Theme::System:
      break;
  }
  return 2;
}

std::optional<Theme> theme_of_chooser_index(std::int32_t index) {
  switch (index) {
    case 0:
      return Theme::Light;
    case 1:
      return Theme::Dark;
    case 2:
      return Theme::System;
    default:
      return std::nullopt;
  }
}

}  // namespace kolvo::ui
