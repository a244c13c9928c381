#include "ui/shell/file_open.h"

#include <mutex>
#include <utility>
#include <vector>

#include "ui/core/ui_tasks.h"

namespace kolvo::ui::shell {
namespace {

struct FileOpenState {
  std::mutex lock;
  std::vector<std::string> pending;
  FileOpenHandler handler;
};

FileOpenState& state() {
  static FileOpenState* const the_state = new FileOpenState;  // lives until exit, whatever is torn down first
  return *the_state;
}

}  // namespace

void file_opened(std::string_view path) {
  std::string owned(path);
  FileOpenHandler handler;
  {
    std::lock_guard hold(state().lock);
    if (!state().handler) {
      state().pending.push_back(std::move(owned));
      return;
    }
    handler = state().handler;
  }
  // Called outside the lock on a copy: a handler that does more than post
  // (or installs another handler) cannot deadlock the Qt thread.
  handler(owned);
}

void set_file_open_handler(FileOpenHandler handler) {
  std::vector<std::string> taken;
  {
    std::lock_guard hold(state().lock);
    state().handler = nullptr;
    taken.swap(state().pending);
  }
  for (std::string& path : taken) {
    post_ui_task([copy = handler, path = std::move(path)] {
      if (copy) copy(path);
    });
  }
  std::lock_guard hold(state().lock);
  state().handler = std::move(handler);
}

}  // namespace kolvo::ui::shell
