// A stand-in for the Qt thread in headless tests: tasks posted through its
// executor wait in a queue until the test runs them on its own thread, the
// way the Qt event loop would. Any thread may post; only the test's thread
// runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/scheduler.h"

namespace kolvo::ui::testing {

class ManualUiExecutor {
 public:
  ManualUiExecutor();
  // Tasks still queued are destroyed unrun (a window that closed).
  ~ManualUiExecutor();

  // The executor to give the context; it stays usable after this object is
  // gone (its tasks are then destroyed at once).
  std::shared_ptr<const service::Executor> executor() const { return executor_; }

  // Runs the tasks queued now, in posting order (tasks they post wait for
  // the next call). Answers how many ran.
  std::size_t run_pending();
  // Runs tasks as they arrive until `done` holds (checked before and after
  // each task) or `limit` passes; answers whether it held.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Runs tasks as they arrive for `span`, for checks that nothing more comes.
  void run_for(std::chrono::milliseconds span);
  std::size_t queued() const;

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
  std::shared_ptr<const service::Executor> executor_;
};

// What the context's status sink was handed, in order (any thread).
class StatusRecorder {
 public:
  // The sink for the context.
  std::function<void(const std::string&)> sink();
  std::vector<std::string> lines() const;

 private:
  struct Lines {
    mutable std::mutex lock;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
};

}  // namespace kolvo::ui::testing
