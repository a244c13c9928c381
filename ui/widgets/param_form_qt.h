// A parameter form: the logic's `FormField` rows as a Qt form of number
// fields, choice lists, text and list fields and file choosers, under bold
// section headings and, in a tabbed form, one tab per group. Built once from
// the first rows, then refreshed in place (values and visibility) on every
// later call: refreshes follow every design update, so they touch existing
// widgets only, raise nothing and keep the focus, the typed text and the tab.
// Every finished edit comes back through one commit callback. Qt thread only.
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

  // The first call builds the form from `fields` (the set of rows is then
  // fixed: later rows with a new key are ignored); every call, the first
  // included, writes values and visibility with the widgets' signals blocked.
  void set_fields(std::span<const FormField> fields);

  // The current tab's group; untabbed, or before any tab, the remembered one.
  QString current_group() const;
  // The tab to show once the form is built (set before the first set_fields).
  void set_current_group(const QString& group);
  // The item card's tab: its group, shown with the "item" icon, holds `above`
  // before and `below` after its fields; it never hides while `above` is
  // there. Set before the first set_fields; ignored by an untabbed form.
  void set_item_tab(const QString& group, QWidget* above, QWidget* below);

  bool is_built() const { return built_; }

  // The focus order as the screen shows the form, top to bottom: the tab
  // bar, then `before` (the item tab's own rows above its fields), the
  // fields in their order, then `after`. Once the form is built.
  void order_focus(const std::vector<QWidget*>& before, const std::vector<QWidget*>& after);
  // The captions of the item tab's fields, for the rows above them to line
  // their fields up with.
  std::vector<QLabel*> item_tab_captions() const;

 private:
  struct Row {
    QWidget* field = nullptr;  // the widget named "param_KEY" (a file chooser's container)
    QWidget* input = nullptr;  // what holds the value (the line edit inside a chooser)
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
  // What a refresh compares with plain texts, without making QStrings:
  // each tab's group by index, each heading's section.
  std::vector<std::string> tab_groups_;
  std::vector<std::pair<std::string, QLabel*>> heading_sections_;
  std::unordered_map<std::string, Row> rows_;
  // Each field's input and caption with its group, in the order built.
  std::vector<std::pair<QString, QWidget*>> inputs_in_order_;
  std::vector<std::pair<QString, QLabel*>> captions_in_order_;
  QString remembered_group_;
  QString item_group_;
  std::string item_group_utf8_;
  QPointer<QWidget> item_above_;
  QPointer<QWidget> item_below_;
  bool built_ = false;
};

// The embedded icon ":/icons/NAME.svg" drawn in `colour` at the pixel ratios
// 1, 1.25, 1.5, 2 and 3 (18 × 18 device-independent pixels each); an empty
// icon when there is no such resource. Drawn through QSvgRenderer, so no SVG
// icon engine is needed.
QIcon tinted_icon(const QString& name, const QColor& colour);

}  // namespace kolvo::ui::widgets
