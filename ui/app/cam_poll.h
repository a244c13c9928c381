// One thread ("kolvo-cam-poll") that every period posts the Export pane's
// tool-library fetch to the Qt thread, so the tab notices when the CAM
// application starts, stops or changes its tools. It never touches the pane;
// the pane's fetch decides whether to send (not while loaded, fetching or
// switched off). Ends by `stop`, destruction, or once the pane is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/result.h"
#include "service/scheduler.h"

namespace kolvo::ui {

class ExportPaneState;

inline constexpr std::chrono::milliseconds kCamPollPeriod{7000};

class CamToolPoll {
 public:
  // Fails with the system's sentence when the thread cannot start.
  static Result<std::unique_ptr<CamToolPoll>> start(std::weak_ptr<ExportPaneState> pane,
                                                    std::shared_ptr<const service::Executor> ui,
                                                    std::chrono::milliseconds period = kCamPollPeriod);
  ~CamToolPoll();
  CamToolPoll(const CamToolPoll&) = delete;
  CamToolPoll& operator=(const CamToolPoll&) = delete;

  // Wakes the wait at once and joins; later calls do nothing.
  void stop();
  std::size_t rounds() const;

 private:
  CamToolPoll() = default;
  void run(std::weak_ptr<ExportPaneState> pane, std::shared_ptr<const service::Executor> ui,
           std::chrono::milliseconds period);

  mutable std::mutex lock_;
  std::condition_variable woken_;
  bool stopping_ = false;
  std::size_t rounds_ = 0;
  std::thread thread_;
};

}  // namespace kolvo::ui
