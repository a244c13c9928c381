// The Items tab's item, part and decal cards. Made on selection, then
// refreshed in place on every design update so focus and typed text survive;
// a refresh blocks signals and raises nothing. Each gesture is one call of
// its pane's handler. Qt thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/card_records.h"
#include "ui/widgets/events.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace kolvo::ui::widgets {

class NumberField;
class TextField;
class WholeNumberField;
class ParamForm;

class ItemCard : public QWidget {
 public:
  // Reads only the panel's id and item tab: the owner refreshes right after,
  // and may restore the form's tab (`form().set_current_group`) before.
  ItemCard(CardEvents& events, const ItemPanel& panel, QWidget* parent);
  ~ItemCard() override;

  void refresh(const ItemPanel& panel);
  ParamForm& form() { return *form_; }
  const std::string& id() const { return id_; }

 private:
  void refresh_roles(const ItemPanel& panel);
  void line_up_rows();

  CardEvents& events_;
  std::string id_;
  QFormLayout* top_rows_ = nullptr;
  WholeNumberField* quantity_ = nullptr;
  QComboBox* presets_ = nullptr;
  QComboBox* fits_in_ = nullptr;
  QCheckBox* full_height_ = nullptr;
  QComboBox* fill_finish_ = nullptr;
  QComboBox* stock_ = nullptr;
  QWidget* roles_box_ = nullptr;
  QFormLayout* roles_ = nullptr;
  QVBoxLayout* readouts_ = nullptr;
  ParamForm* form_ = nullptr;
  std::vector<std::string> role_names_;  // the roles the role rows were built for
};

class PartCard : public QWidget {
 public:
  PartCard(DecalEvents& events, QWidget* parent);
  ~PartCard() override;

  void refresh(const PartPanel& panel);

 private:
  void build_rows(const PartPanel& panel);

  DecalEvents& events_;
  QLabel* title_ = nullptr;
  QVBoxLayout* mounts_ = nullptr;
  std::vector<std::int32_t> row_ids_;  // the mount each row was built for, in order
};

class DecalCard : public QWidget {
 public:
  DecalCard(DecalEvents& events, QWidget* parent);
  ~DecalCard() override;

  void refresh(const DecalPanel& panel);

 private:
  void send_text(const char* key, const QString& text);

  DecalEvents& events_;
  QLabel* title_ = nullptr;
  QComboBox* kind_ = nullptr;
  QComboBox* face_ = nullptr;
  QLabel* payload_caption_ = nullptr;
  TextField* payload_ = nullptr;
  QPushButton* choose_svg_ = nullptr;
  QWidget* font_row_ = nullptr;
  QComboBox* font_ = nullptr;
  QPushButton* choose_font_ = nullptr;
  QWidget* qr_row_ = nullptr;
  QComboBox* qr_level_ = nullptr;
  QComboBox* qr_encoding_ = nullptr;
  QComboBox* spot_ = nullptr;
  NumberField* margin_ = nullptr;
  QComboBox* anchor_ = nullptr;
  NumberField* offset_x_ = nullptr;
  NumberField* offset_y_ = nullptr;
  NumberField* x_ = nullptr;
  NumberField* y_ = nullptr;
  NumberField* width_ = nullptr;
  NumberField* height_ = nullptr;
  WholeNumberField* turns_ = nullptr;
  TextField* block_ = nullptr;
  QComboBox* fill_finish_ = nullptr;
};

}  // namespace kolvo::ui::widgets
