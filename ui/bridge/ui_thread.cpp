#include "ui/bridge/ui_thread.h"

#include <utility>

#include "ui/app/edits/catalog_load.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/core/ui_tasks.h"
#include "ui/shell/application.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/report_dialog.h"

namespace kolvo::ui::bridge {

namespace {

// Runs `call` with `value` while `borrowed` is set, clearing it however the
// call ends; false, without calling, when it is borrowed already.
template <class T>
bool borrow_for(bool& borrowed, T& value, const std::function<void(T&)>& call) {
  if (borrowed) return false;
  borrowed = true;
  struct Release {
    bool& borrowed;
    ~Release() { borrowed = false; }
  } release{borrowed};
  call(value);
  return true;
}

}  // namespace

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
  return on_bound_thread() && borrow_for(sheet_borrowed_, *sheet_, call);
}

bool UiThreadState::with_picker_catalog(const std::function<void(CatalogSnapshot&)>& call) {
  if (!on_bound_thread() || picker_catalog_borrowed_) return false;
  if (!picker_catalog_) picker_catalog_ = std::make_unique<CatalogSnapshot>();
  return borrow_for(picker_catalog_borrowed_, *picker_catalog_, call);
}

void UiThreadState::set_picker_editor(std::weak_ptr<EditorState> editor) {
  if (on_bound_thread()) picker_editor_ = std::move(editor);
}

std::shared_ptr<EditorState> UiThreadState::picker_editor() const {
  return on_bound_thread() ? picker_editor_.lock() : nullptr;
}

bool UiThreadState::with_report_windows(const std::function<void(ReportWindows&)>& call) {
  return on_bound_thread() && borrow_for(reports_borrowed_, reports_, call);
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
  return on_bound_thread() && window_ && borrow_for(window_borrowed_, *window_, call);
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
  ui_thread_state().with_window(
      [](widgets::MainWindow& shown) { shown.sheet().with_sheet_context(drop_sheet_meshes); });
  drop_sheet_meshes();
  std::unique_ptr<widgets::MainWindow> window = ui_thread_state().take_window();
  window.reset();
}

void quit_task() {
  close_windows();
  shell::quit_application();
}

void post_quit() { post_ui_task_first(quit_task); }

}  // namespace kolvo::ui::bridge
