/*
 * Starts the server-call lanes as a whole set or not at all, hands out an executor per kind, and
 * keeps the shown design's id, its selected stock and the last status text. Design, stock and
 * status each have their own mutex, and the count of open requests shares the design's. The status
 * and withdraw callbacks are called with none of the three held.
 */
#include "ui/app/client_context.h"

#include <utility>

namespace kolvo::ui {

Result<ClientLanes> start_client_lanes(const LaneStarter& start) {
  ClientLanes lanes;
  for (std::size_t at = 0; at < lanes.size(); ++at) {
    Result<std::shared_ptr<service::Lane>> started = start(kLaneNames[at]);
    if (!started) {
      // Only the lanes below `at` are running; the failed one and those after it are still null,
      // so the cleanup stops there.
      for (std::size_t before = 0; before < at; ++before) lanes[before]->close_and_join();
      return fail(started.error().message);
    }
    lanes[at] = std::move(*started);
  }
  return lanes;
}

bool says_work_under_way(const std::string& text) { return text.ends_with("\u2026"); }

ClientContext::ClientContext(ClientLanes lanes, std::shared_ptr<const service::Executor> ui_executor,
                             StatusSink status, StatusWithdraw withdraw)
    : lanes_(std::move(lanes)),
      ui_executor_(std::move(ui_executor)),
      status_(std::move(status)),
      withdraw_(std::move(withdraw)) {}

service::Executor ClientContext::lane(LaneKind kind) const {
  std::size_t at = static_cast<std::size_t>(kind);
  if (at >= lanes_.size()) at = static_cast<std::size_t>(LaneKind::Writes);
  const std::shared_ptr<service::Lane>& lane = lanes_[at];
  // An empty slot gets an executor that destroys its task unrun, so callers need no null check.
  if (!lane) return [](service::Task) {};
  return service::lane_executor(lane);
}

std::optional<std::string> ClientContext::current_design_id() const {
  std::lock_guard guard(design_lock_);
  return current_design_id_;
}

std::uint32_t ClientContext::opens_in_flight() const {
  std::lock_guard guard(design_lock_);
  return opens_in_flight_;
}

void ClientContext::open_sent() {
  std::lock_guard guard(design_lock_);
  ++opens_in_flight_;
}

void ClientContext::open_answered() {
  std::lock_guard guard(design_lock_);
  if (opens_in_flight_ > 0) --opens_in_flight_;
}

std::optional<std::string> ClientContext::selected_stock_id() const {
  std::lock_guard guard(stock_lock_);
  return selected_stock_id_;
}

void ClientContext::show_status(const std::string& text) const {
  {
    // Recorded even when there is no sink, because withdraw_if falls back on this copy.
    std::lock_guard guard(status_lock_);
    last_status_ = text;
  }
  if (status_) status_(text);
}

void ClientContext::withdraw_status(const std::string& text) const {
  withdraw_if([&text](const std::string& shown) { return shown == text; });
}

void ClientContext::withdraw_working_status() const { withdraw_if(says_work_under_way); }

void ClientContext::withdraw_if(const StatusTest& test) const {
  if (withdraw_) {
    withdraw_(test);
    return;
  }
  {
    // An empty line counts as nothing to withdraw, whatever the test would say of it.
    std::lock_guard guard(status_lock_);
    if (last_status_.empty() || !test(last_status_)) return;
  }
  // Outside the block above, because show_status takes status_lock_ again and a std::mutex is not
  // recursive.
  show_status("");
}

bool ClientContext::replace_current_design_id(std::optional<std::string> id) {
  std::lock_guard design(design_lock_);
  if (current_design_id_ == id) return false;
  current_design_id_ = std::move(id);
  // Reached only for a changed id, so a newer answer for the same design leaves the chosen stock
  // alone.
  std::lock_guard stock(stock_lock_);
  selected_stock_id_.reset();
  return true;
}

void ClientContext::set_selected_stock_id(std::optional<std::string> id) {
  std::lock_guard guard(stock_lock_);
  selected_stock_id_ = std::move(id);
}

void ClientContext::close_lanes() {
  for (const std::shared_ptr<service::Lane>& lane : lanes_)
    if (lane) lane->close();
}

}  // namespace kolvo::ui
