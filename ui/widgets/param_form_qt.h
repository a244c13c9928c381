// The logic's `FormField` rows as a Qt form under bold section headings,
// tabbed one tab per group when asked. Built once from the first rows, then
// refreshed in place (values and visibility): refreshes follow every design
// update, so they touch existing widgets only, raise nothing and keep focus,
// typed text and tab. Finished edits come back through one commit callback.
// Qt thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/core/widget_records.h"

class QFormLayout;
class QLabel;
class QTabWidget;

namespace kolvo::ui::widgets {

// (key, kind, text, number): kind number passes an empty text and the value,
// the other kinds the text and 0.
using FormCommit = std::function<void(std::string_view key, std::uint8_t kind, std::string_view text, double number)>;

class ParamForm : public QWidget {
 public:
  ParamForm(bool tabbed, FormCommit commit, QWidget* parent);
  ~ParamForm() override;

  // The first call builds the form and fixes its rows (later new keys are
  // ignored); every call writes values and visibility with signals blocked.
  void set_fields(std::span<const FormField> fields);

  // Untabbed, or before any tab, the remembered one.
  QString current_group() const;
  // The tab shown once built; set before the first set_fields.
  void set_current_group(const QString& group);
  // The item card's tab, with the "item" icon, holds `above` before and
  // `below` after its fields; never hidden while `above` is there. Set before
  // the first set_fields; ignored untabbed.
  void set_item_tab(const QString& group, QWidget* above, QWidget* below);

  bool is_built() const { return built_; }

  // Top to bottom as shown: the tab bar, `before` (the item tab's rows above
  // its fields), the fields, `after`. Once built.
  void order_focus(const std::vector<QWidget*>& before, const std::vector<QWidget*>& after);
  // For the rows above the item tab's fields to line up with.
  std::vector<QLabel*> item_tab_captions() const;

 private:
  struct Row {
    QWidget* field = nullptr;  // the widget named "param_KEY" (a file chooser's container)
    QWidget* input = nullptr;  // holds the value (a chooser's line edit)
    QFormLayout* layout = nullptr;
    std::uint8_t kind = 0;
    bool visible = true;
  };

  void build(std::span<const FormField> fields);
  void refresh(std::span<const FormField> fields);
  QFormLayout* page_of(const QString& group, const QString& icon);
  QWidget* make_field(const FormField& field, Row& row);
  void raise_commit(const std::string& key, std::uint8_t kind, const QString& text, double number);

  bool tabbed_;
  FormCommit commit_;
  QFormLayout* single_ = nullptr;  // untabbed
  QTabWidget* tabs_ = nullptr;     // tabbed
  std::map<QString, QFormLayout*> pages_;
  std::map<QString, QString> last_section_;
  std::map<QString, QLabel*> headings_;
  // Plain texts a refresh compares without making QStrings.
  std::vector<std::string> tab_groups_;
  std::vector<std::pair<std::string, QLabel*>> heading_sections_;
  std::unordered_map<std::string, Row> rows_;
  // In the order built.
  std::vector<std::pair<QString, QWidget*>> inputs_in_order_;
  std::vector<std::pair<QString, QLabel*>> captions_in_order_;
  QString remembered_group_;
  QString item_group_;
  std::string item_group_utf8_;
  QPointer<QWidget> item_above_;
  QPointer<QWidget> item_below_;
  bool built_ = false;
};

// ":/icons/NAME.svg" in `colour` at pixel ratios 1, 1.25, 1.5, 2 and 3
// (18 × 18 device-independent pixels); empty without the resource. Drawn
// through QSvgRenderer, so no SVG icon engine is needed.
QIcon tinted_icon(const QString& name, const QColor& colour);

}  // namespace kolvo::ui::widgets
