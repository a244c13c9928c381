#include "ui/bridge/ui_thread.h"

#include <utility>

#include "ui/app/edits/catalog_load.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/shell/application.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/report_dialog.h"

namespace kolvo::ui::bridge {

std::shared_ptr<AppModel> AppSlot::upgrade() const {
  std::lock_guard<std::mutex> held(lock_);
  return model_.lock();
}

void AppSlot::publish(const std::shared_ptr<AppModel>& model) {
  std::lock_guard<std::mutex> held(lock_);
  model_ = model;
}

UiThreadState::UiThreadState() : sheet_(std::make_unique<SheetWindow>()) {}
UiThreadState::~UiThreadState() = default;

bool UiThreadState::with_sheet(const std::function<void(SheetWindow&)>& call) {
  if (!on_bound_thread() || sheet_borrowed_) return false;
  sheet_borrowed_ = true;
  struct Release {
    bool& borrowed;
    ~Release() { borrowed = false; }
  } release{sheet_borrowed_};
  call(*sheet_);
  return true;
}

bool UiThreadState::with_picker_catalog(const std::function<void(CatalogSnapshot&)>& call) {
  if (!on_bound_thread() || picker_catalog_borrowed_) return false;
  if (!picker_catalog_) picker_catalog_ = std::make_unique<CatalogSnapshot>();
  picker_catalog_borrowed_ = true;
  struct Release {
    bool& borrowed;
    ~Release() { borrowed = false; }
  } release{picker_catalog_borrowed_};
  call(*picker_catalog_);
  return true;
}

void UiThreadState::set_picker_editor(std::weak_ptr<EditorState> editor) {
  if (on_bound_thread()) picker_editor_ = std::move(editor);
}

std::shared_ptr<EditorState> UiThreadState::picker_editor() const {
  return on_bound_thread() ? picker_editor_.lock() : nullptr;
}

bool UiThreadState::with_report_windows(const std::function<void(ReportWindows&)>& call) {
  if (!on_bound_thread() || reports_borrowed_) return false;
  reports_borrowed_ = true;
  struct Release {
    bool& borrowed;
    ~Release() { borrowed = false; }
  } release{reports_borrowed_};
  call(reports_);
  return true;
}

ReportWindows UiThreadState::take_report_windows() {
  if (!on_bound_thread() || reports_borrowed_) return {};
  return std::exchange(reports_, {});
}

void UiThreadState::bind_to_current_thread() {
  std::lock_guard<std::mutex> held(thread_lock_);
  thread_ = std::this_thread::get_id();
}

bool UiThreadState::on_bound_thread() const {
  std::lock_guard<std::mutex> held(thread_lock_);
  return thread_ == std::this_thread::get_id();
}

void UiThreadState::install(std::unique_ptr<widgets::MainWindow> window, std::shared_ptr<AppSlot> events) {
  if (!on_bound_thread() || window_borrowed_) return;
  // The window held before goes outside the member, so a call it makes while
  // it is deleted finds the new state, not a half-replaced one.
  std::unique_ptr<widgets::MainWindow> previous = std::exchange(window_, std::move(window));
  events_ = std::move(events);
  previous.reset();
}

bool UiThreadState::with_window(const std::function<void(widgets::MainWindow&)>& call) {
  if (!on_bound_thread() || window_borrowed_ || !window_) return false;
  window_borrowed_ = true;
  struct Release {
    bool& borrowed;
    ~Release() { borrowed = false; }
  } release{window_borrowed_};
  call(*window_);
  return true;
}

std::unique_ptr<widgets::MainWindow> UiThreadState::take_window() {
  if (!on_bound_thread() || window_borrowed_) return nullptr;
  events_.reset();
  return std::move(window_);
}

std::shared_ptr<AppSlot> UiThreadState::events_slot() const {
  if (!on_bound_thread()) return nullptr;
  return events_;
}

UiThreadState& ui_thread_state() {
  static UiThreadState state;
  return state;
}

void close_windows() {
  // The report windows and the sheet's GPU objects, once they exist, go
  // before the main window: they were made on its native window, and the
  // meshes' buffers can only be freed with the canvas's context current.
  ReportWindows reports = ui_thread_state().take_report_windows();
  reports.clear();
  ui_thread_state().with_window([](widgets::MainWindow& shown) { shown.with_sheet_context(drop_sheet_meshes); });
  drop_sheet_meshes();
  std::unique_ptr<widgets::MainWindow> window = ui_thread_state().take_window();
  window.reset();
}

void quit_task() {
  close_windows();
  shell::quit_application();
}

}  // namespace kolvo::ui::bridge
