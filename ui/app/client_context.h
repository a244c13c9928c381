// How the UI's logic reaches the server and the Qt thread: named lanes for
// server calls, the Qt-thread executor, the status line, and the shown
// design and stock ids. One per window, seen through `ClientAccess`.
//
// Locks: the current-design-id lock before the selected-stock-id lock, never
// the other way; neither is held while a task runs or a callback is called.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "service/scheduler.h"

namespace kolvo::ui {

// The lane a server call runs on. Any other value of the byte means Writes,
// so a stray kind never runs a mutation out of order with the others.
enum class LaneKind : std::uint8_t {
  Client = 0,        // "kolvo-client": reads
  Writes = 1,        // "kolvo-client-writes": design mutations, in order
  Quick = 2,         // "kolvo-client-quick": short calls, newer revisions, stream starts
  SheetFlatten = 3,  // "kolvo-sheet-flatten": preparing the sheet drawing
  // "kolvo-client-sheet": the sheet and its placements, the reads an edit
  // waits to see, never queued behind the others.
  Sheet = 4,
  // "kolvo-client-background": what the edit loop does not wait for (the
  // CAM application's library and the design's CAM readiness), so a slow
  // or absent CAM application delays nothing else.
  Background = 5,
};

inline constexpr std::array<const char*, 6> kLaneNames{"kolvo-client",        "kolvo-client-writes",
                                                       "kolvo-client-quick",  "kolvo-sheet-flatten",
                                                       "kolvo-client-sheet",  "kolvo-client-background"};

// Qt thread only, as is StatusWithdraw.
using StatusSink = std::function<void(const std::string&)>;
// Clears the status line when the text it shows passes the test.
using StatusTest = std::function<bool(const std::string&)>;
using StatusWithdraw = std::function<void(const StatusTest&)>;

// Ends with an ellipsis ("Adding project_box …"): the design's next answer
// has done that work.
bool says_work_under_way(const std::string& text);

// What pane states and tasks may ask of the context.
class ClientAccess {
 public:
  virtual ~ClientAccess() = default;
  // After the lanes closed, tasks posted are destroyed unrun.
  virtual service::Executor lane(LaneKind kind) const = 0;
  virtual std::shared_ptr<const service::Executor> ui_executor() const = 0;
  virtual std::optional<std::string> current_design_id() const = 0;
  // Opens and News sent and not yet answered: while one is in flight the
  // server may already have dropped the design shown.
  virtual std::uint32_t opens_in_flight() const = 0;
  // None means the design's first stock.
  virtual std::optional<std::string> selected_stock_id() const = 0;
  virtual void show_status(const std::string& text) const = 0;
  // Only while it still says `text`, so a newer message survives.
  virtual void withdraw_status(const std::string& text) const { (void)text; }
  // Clears the status line only while it says work is under way.
  virtual void withdraw_working_status() const {}
};

// In LaneKind order.
using ClientLanes = std::array<std::shared_ptr<service::Lane>, kLaneNames.size()>;

using LaneStarter = std::function<Result<std::shared_ptr<service::Lane>>(std::string name)>;

// When one cannot start, those started are closed and joined and the
// system's sentence returned.
Result<ClientLanes> start_client_lanes(const LaneStarter& start = service::Lane::start);

class ClientContext final : public ClientAccess {
 public:
  // `withdraw` clears the line when the text it shows passes a test;
  // without it the context tests the last line it showed itself.
  ClientContext(ClientLanes lanes, std::shared_ptr<const service::Executor> ui_executor, StatusSink status,
                StatusWithdraw withdraw = {});

  service::Executor lane(LaneKind kind) const override;
  std::shared_ptr<const service::Executor> ui_executor() const override { return ui_executor_; }
  std::optional<std::string> current_design_id() const override;
  std::uint32_t opens_in_flight() const override;
  std::optional<std::string> selected_stock_id() const override;
  void show_status(const std::string& text) const override;
  void withdraw_status(const std::string& text) const override;
  void withdraw_working_status() const override;

  // A changed id clears the selected stock in the same step (both locks
  // held), so no reader sees the new design with the old stock. True when
  // the id changed.
  bool replace_current_design_id(std::optional<std::string> id);
  void set_selected_stock_id(std::optional<std::string> id);
  // The count never goes below zero.
  void open_sent();
  void open_answered();

  // In LaneKind order; each ends once its queued tasks have run. Idempotent.
  void close_lanes();
  const ClientLanes& lanes() const { return lanes_; }

 private:
  ClientLanes lanes_;
  std::shared_ptr<const service::Executor> ui_executor_;
  StatusSink status_;
  void withdraw_if(const StatusTest& test) const;

  StatusWithdraw withdraw_;
  mutable std::mutex status_lock_;
  mutable std::string last_status_;
  mutable std::mutex design_lock_;
  std::optional<std::string> current_design_id_;
  std::uint32_t opens_in_flight_ = 0;
  mutable std::mutex stock_lock_;
  std::optional<std::string> selected_stock_id_;
};

}  // namespace kolvo::ui
