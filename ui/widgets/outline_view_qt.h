// The Items tab's outline tree above the selected row's card. A pure view:
// the logic gives rows, current row and scroll place; each gesture goes back
// as one handler call; a refresh never echoes as a gesture. The order card
// is built here, the others in cards_qt.h. Qt thread only.
#pragma once

#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>
#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/core/card_records.h"
#include "ui/widgets/events.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace kolvo::ui::widgets {

class DecalCard;
class ItemCard;
class NumberField;
class PartCard;
class TextField;

// Every row's index in the rows last shown, and its kind.
inline constexpr int outline_row_role = Qt::UserRole;
inline constexpr int outline_kind_role = Qt::UserRole + 1;

class OutlineTree : public QTreeWidget {
 public:
  OutlineTree(OutlineEvents& events, QWidget* parent);

 public:
  // Only reports: the tree changes when the logic sends rows. Public, as Qt
  // hands a drop only to the target of a drag it runs itself, so a test
  // drives it with its own event.
  void dropEvent(QDropEvent* event) override;

 private:
  OutlineEvents& events_;
};

// A line across and a grip in the middle.
class Handle : public QSplitterHandle {
 public:
  Handle(Qt::Orientation orientation, QSplitter* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class OutlineView : public QSplitter {
 public:
  OutlineView(OutlineEvents& events, CardEvents& cards, DecalEvents& decals, QWidget* parent);
  ~OutlineView() override;

  // `current` and `scroll_row` index `rows`, -1 for none; `scroll_offset`
  // pixels of the scroll row are scrolled out of sight.
  void set_rows(std::span<const OutlineTreeRow> rows, std::int32_t current, std::int32_t scroll_row,
                double scroll_offset);
  // An empty text hides the warning line.
  void set_warning(std::string_view text);
  void show_nothing();
  // A new card when `rebuild` or another card was shown; always refreshed.
  void show_item(const ItemPanel& panel, bool rebuild);
  void show_part(const PartPanel& panel, bool rebuild);
  void show_decal(const DecalPanel& panel, bool rebuild);
  void show_order(const OrderPanel& panel, bool rebuild);

  OutlineTree* tree() const { return tree_; }

 protected:
  QSplitterHandle* createHandle() override;

 private:
  // Gives up a value typed in the card shown: the sentence saying so, or empty.
  QString give_up_edit();
  void replace_content(QWidget* content, bool wrap);
  void build_order_card();
  void refresh_order(const OrderPanel& panel);
  void raise_placing();
  void scrolled();

  OutlineEvents& events_;
  CardEvents& cards_;
  DecalEvents& decals_;
  OutlineTree* tree_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* warning_ = nullptr;
  QPointer<QWidget> content_;
  QPointer<ItemCard> item_card_;
  QPointer<PartCard> part_card_;
  QPointer<DecalCard> decal_card_;
  // Null unless the order card is shown.
  QPointer<TextField> order_name_;
  QPointer<QLabel> order_count_;
  QPointer<QComboBox> placing_mode_;
  QPointer<NumberField> placing_width_;
  QPointer<NumberField> placing_length_;
  QPointer<QLabel> order_note_;
  QPointer<QPushButton> ungroup_;
  std::string order_name_shown_;  // last shown or sent
  QString kept_group_;            // the item form's open tab, for the next item card
  bool refreshing_ = false;
};

}  // namespace kolvo::ui::widgets
