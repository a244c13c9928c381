// What the bridge keeps for the Qt thread: the main window, the handle that
// windows opened later build their handlers from, and the slot through which
// every handler reaches the application.
//
// The state is one object of the process, bound to the thread that starts
// the UI. It is not a thread-local: those are destroyed after the Qt
// application, and a window deleted then would outlive its application. The
// run empties it with `close_windows` before the application goes.
//
// Threads: the window is touched only on the bound thread, one operation at
// a time; on any other thread, while an operation runs further up the stack,
// or once the window is gone, a window operation finds no window and does
// nothing. The application slot's lock is held only for its upgrade.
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

// The open bug-report windows by their id; an entry may hold no dialog (one
// that could not be made).
using ReportWindows = std::unordered_map<std::uint64_t, std::unique_ptr<widgets::ReportDialog>>;

// A lock around a weak handle of the application, empty until the UI start
// publishes it. A weak handle never keeps the application alive.
class AppSlot {
 public:
  // The application, or none before it is published or once it is gone.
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

  // Stores the window (deleting one held before) and the slot windows opened
  // later use. Bound thread only.
  void install(std::unique_ptr<widgets::MainWindow> window, std::shared_ptr<AppSlot> events);

  // Runs `call` with the window and answers true; answers false without
  // calling it on another thread, while the window is borrowed, or when there
  // is none.
  bool with_window(const std::function<void(widgets::MainWindow&)>& call);

  // Takes the window out (none when borrowed, absent or off the thread), and
  // drops the events slot's handle with it.
  std::unique_ptr<widgets::MainWindow> take_window();

  std::shared_ptr<AppSlot> events_slot() const;

  // Runs `call` with the sheet window's state and answers true; false
  // without calling it off the bound thread or while it is borrowed.
  bool with_sheet(const std::function<void(SheetWindow&)>& call);

  // The product picker's two slots, filled each time the picker opens: the
  // copy of the catalog its rows are built from (empty until then), and the
  // editor its fetches reach, held weakly. Bound thread only: elsewhere the
  // catalog call is not made (false) and the editor is none.
  bool with_picker_catalog(const std::function<void(CatalogSnapshot&)>& call);
  void set_picker_editor(std::weak_ptr<EditorState> editor);
  std::shared_ptr<EditorState> picker_editor() const;

  // Runs `call` with the report windows and answers true; false without
  // calling it off the bound thread or while the table is borrowed.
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

// The process's one state.
UiThreadState& ui_thread_state();

// Takes the windows down: the report windows, the sheet's meshes freed in its canvas's context,
// then the main window (with its child widgets and the sheet's canvas). Tasks still queued find no window afterwards. Any
// number of calls; the later ones find nothing to do.
void close_windows();

// The task the window view's quit posts: the windows closed, then the Qt
// event loop asked to return.
void quit_task();

// Posts `quit_task` ahead of every task queued on the Qt thread: the road of
// the window's Quit and of a termination signal, so neither waits behind a
// backlog. Any thread.
void post_quit();

}  // namespace kolvo::ui::bridge
