/*
 * Asks the UI executor once per `period` to start a tools fetch on the pane, until the pane is
 * gone or `stop` is called. `run` waits on `woken_` under `lock_`; `stop`, which the destructor
 * also calls, sets `stopping_` and joins, so the thread's raw pointer to the poll stays valid.
 */
#include "ui/app/cam_poll.h"

#include <system_error>
#include <utility>

#include "base/log.h"
#include "ui/app/panes/export_pane.h"

namespace kolvo::ui {

Result<std::unique_ptr<CamToolPoll>> CamToolPoll::start(std::weak_ptr<ExportPaneState> pane,
                                                        std::shared_ptr<const service::Executor> ui,
                                                        std::chrono::milliseconds period) {
  std::unique_ptr<CamToolPoll> poll(new CamToolPoll());
  try {
    poll->thread_ = std::thread([raw = poll.get(), pane = std::move(pane), ui = std::move(ui), period]() mutable {
      log::set_thread_name("kolvo-cam-poll");
      log::catch_logged("kolvo-cam-poll", [&] { raw->run(std::move(pane), std::move(ui), period); });
    });
  } catch (const std::system_error& error) {
    return fail(error.what());
  }
  return poll;
}

void CamToolPoll::run(std::weak_ptr<ExportPaneState> pane, std::shared_ptr<const service::Executor> ui,
                      std::chrono::milliseconds period) {
  std::unique_lock guard(lock_);
  while (true) {
    // Returns true as soon as `stopping_` is set and false after a full period, so the first fetch
    // comes one period after the start.
    if (woken_.wait_for(guard, period, [&] { return stopping_; })) return;
    if (pane.expired()) return;
    ++rounds_;
    // Released while posting, so `stop` and `rounds` need not wait for the executor.
    guard.unlock();
    // The fetch itself starts on the Qt thread, where the pane's state is.
    if (ui && *ui) {
      (*ui)([pane] {
        if (const std::shared_ptr<ExportPaneState> live = pane.lock()) start_tools_fetch(*live);
      });
    }
    guard.lock();
  }
}

void CamToolPoll::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  woken_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::size_t CamToolPoll::rounds() const {
  std::lock_guard guard(lock_);
  return rounds_;
}

CamToolPoll::~CamToolPoll() { stop(); }

}  // namespace kolvo::ui
