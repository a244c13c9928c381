// The main window's widgets: each pointer is a Qt child of the frame (owned
// here), so deleting the frame takes them all. Shared by the frame and the
// panes' widget views.
#pragma once

#include <memory>

#include "ui/widgets/events.h"
#include "ui/widgets/frame_qt.h"

class QLabel;
class QMenu;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace kolvo::ui::widgets {

class ExportProgressDialog;
class ExportTab;
class KeptAside;
class LayoutTab;
class OutlineView;
class ParamForm;
class PreferencesWindow;
class SetupDialog;
class SheetView;
class StockList;

struct WindowWidgets {
  std::unique_ptr<Frame> frame;
  QMenu* recent_menu = nullptr;
  QTabWidget* sidebar = nullptr;
  StockList* stock_list = nullptr;
  ParamForm* stock_form = nullptr;
  QScrollArea* setup_scroll = nullptr;
  QVBoxLayout* items_page = nullptr;  // the Items tab's column, for the outline and the banner
  OutlineView* outline = nullptr;
  SheetView* sheet = nullptr;
  KeptAside* kept_aside = nullptr;
  LayoutTab* layout = nullptr;
  int layout_tab = -1;
  ExportTab* export_tab = nullptr;
  ExportProgressDialog* export_progress = nullptr;  // made on the first progress report
  QToolButton* issues = nullptr;
  QStackedWidget* status_stack = nullptr;
  ElidedLabel* message_label = nullptr;
  ElidedLabel* status_label = nullptr;
  QLabel* progress_label = nullptr;
  QProgressBar* progress_bar = nullptr;
  SetupDialog* setup = nullptr;              // made on first use
  PreferencesWindow* preferences = nullptr;  // made on first use

  void build_menus(ShellEvents& events);
  QWidget* build_sidebar(const WindowEvents& events);
  QWidget* build_setup_tab(StockEvents& events);
  QWidget* build_status_panel();
  // Widens the sidebar to what the Setup tab's page needs; nothing before
  // the frame is first shown.
  void fit_sidebar();
};

}  // namespace kolvo::ui::widgets
