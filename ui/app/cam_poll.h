// The CAM tool poll: one thread ("kolvo-cam-poll") that every period posts
// the Export pane's tool-library fetch to the Qt thread, so the Export tab
// notices when the CAM application starts, stops or changes its tools. The
// thread never touches the pane itself: it only posts; the pane's own fetch
// decides whether anything is sent (not while loaded, fetching or switched
// off).
//
// The poll ends by `stop` (which wakes the wait at once and joins), by its
// destruction, or by itself once the pane is gone.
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
  // Starts the thread; fails with the system's sentence when it cannot.
  static Result<std::unique_ptr<CamToolPoll>> start(std::weak_ptr<ExportPaneState> pane,
                                                    std::shared_ptr<const service::Executor> ui,
                                                    std::chrono::milliseconds period = kCamPollPeriod);
  ~CamToolPoll();
  CamToolPoll(const CamToolPoll&) = delete;
  CamToolPoll& operator=(const CamToolPoll&) = delete;

  // Wakes the wait and joins the thread; later calls do nothing.
  void stop();
  // Rounds posted so far.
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
