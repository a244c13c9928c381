// The design's stocks atop the Setup tab. Each action is one
// `StockEvents::stock_action`; the list shows what the user did until the
// next refresh from the design replaces it.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/widgets/events.h"

class QListWidget;
class QMenu;
class QToolButton;

namespace kolvo::ui::widgets {

class TextField;

class StockList : public QWidget {
 public:
  StockList(StockEvents& events, QWidget* parent);

  // Captions in the design's order (the default's ending " (default)"); raises
  // nothing.
  void refresh(const std::vector<std::string>& captions, std::int32_t current_row,
               const std::vector<std::string>& library);

 private:
  void raise(const char* word, std::int32_t index, const QString& text);
  void name_finished();
  void keep_prompt();

  StockEvents& events_;
  QListWidget* list_;
  QToolButton* up_;
  QToolButton* down_;
  QToolButton* make_default_;
  QToolButton* remove_;
  QMenu* library_menu_;
  TextField* name_;
  QString last_name_;  // the name last shown or sent
  bool filling_ = false;
};

}  // namespace kolvo::ui::widgets
