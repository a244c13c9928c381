// What the bridge keeps for the Qt thread: the main window, the handle later
// windows build their handlers from, and the slot through which every
// handler reaches the application.
//
// One object per process, bound to the thread that starts the UI; not a
// thread-local, as those die after the Qt application and a window deleted
// then would outlive it. `close_windows` empties it before the application goes.
//
// The window is touched only on the bound thread, one operation at a time;
// elsewhere, while an operation runs further up the stack, or once the
// window is gone, an operation finds no window and does nothing. The
// application slot's lock is held only for its upgrade.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kolvo::ui {
struct AppModel;
struct CatalogSnapshot;
class EditorState;
}

namespace kolvo::ui::widgets {
class MainWindow;
class ReportDialog;
}

namespace kolvo::ui::bridge {

struct SheetWindow;

// By id; an entry may hold no dialog (one that could not be made).
using ReportWindows = std::unordered_map<std::uint64_t, std::unique_ptr<widgets::ReportDialog>>;

// Empty until the UI start publishes it; never keeps the application alive.
class AppSlot {
 public:
  std::shared_ptr<AppModel> upgrade() const;
  void publish(const std::shared_ptr<AppModel>& model);

 private:
  mutable std::mutex lock_;
  std::weak_ptr<AppModel> model_;
};

class UiThreadState {
 public:
  UiThreadState();
  ~UiThreadState();
  UiThreadState(const UiThreadState&) = delete;
  UiThreadState& operator=(const UiThreadState&) = delete;

  // Makes the calling thread the one that sees the window.
  void bind_to_current_thread();
  bool on_bound_thread() const;

  // Deletes a window held before. Bound thread only.
  void install(std::unique_ptr<widgets::MainWindow> window, std::shared_ptr<AppSlot> events);

  // False without calling it off the thread, while borrowed, or with no window.
  bool with_window(const std::function<void(widgets::MainWindow&)>& call);

  // None when borrowed, absent or off the thread; drops the events slot's
  // handle with it.
  std::unique_ptr<widgets::MainWindow> take_window();

  std::shared_ptr<AppSlot> events_slot() const;

  // False without calling it off the thread or while borrowed.
  bool with_sheet(const std::function<void(SheetWindow&)>& call);

  // Filled each time the picker opens: its catalog copy and, weakly, the
  // editor its fetches reach. Off the bound thread the catalog call is not
  // made (false) and the editor is none.
  bool with_picker_catalog(const std::function<void(CatalogSnapshot&)>& call);
  void set_picker_editor(std::weak_ptr<EditorState> editor);
  std::shared_ptr<EditorState> picker_editor() const;

  // False without calling it off the thread or while borrowed.
  bool with_report_windows(const std::function<void(ReportWindows&)>& call);
  // Takes every report window out (none off the thread or while borrowed).
  ReportWindows take_report_windows();

 private:
  mutable std::mutex thread_lock_;  // guards `thread_` only
  std::thread::id thread_{};
  // Touched on the bound thread only.
  std::unique_ptr<widgets::MainWindow> window_;
  bool window_borrowed_ = false;
  std::shared_ptr<AppSlot> events_;
  std::unique_ptr<SheetWindow> sheet_;
  bool sheet_borrowed_ = false;
  std::unique_ptr<CatalogSnapshot> picker_catalog_;
  bool picker_catalog_borrowed_ = false;
  std::weak_ptr<EditorState> picker_editor_;
  ReportWindows reports_;
  bool reports_borrowed_ = false;
};

UiThreadState& ui_thread_state();

// The report windows, then the sheet's meshes freed in its canvas's context,
// then the main window. Tasks still queued find no window afterwards.
// Idempotent.
void close_windows();

// Closes the windows, then asks the Qt event loop to return.
void quit_task();

// Ahead of every queued task, so Quit and a termination signal never wait
// behind a backlog. Any thread.
void post_quit();

}  // namespace kolvo::ui::bridge
