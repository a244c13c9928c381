// Which arriving design is applied: the gate drops one the window does not
// show and one an edit in flight will overtake, so the window never flickers
// back to a state older than what the user has typed.
//
// Locks: the pending-edits lock and the last-failed lock are never held
// together, and neither across a call into the port.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/client.h"
#include "client/design_view.h"
#include "ui/app/client_context.h"

namespace kolvo::ui {

// The model's implementation holds a client and a weak model handle; once
// the model is gone, what needs it does nothing.
class DesignPort {
 public:
  virtual ~DesignPort() = default;
  // GET of the design, on the calling lane.
  virtual client::ClientResult<client::DesignView> fetch_design(const std::string& design_id) = 0;
  // Qt thread; the state and every view.
  virtual void apply_design(client::DesignView design) = 0;
  // Qt thread.
  virtual void refresh_views() = 0;
};

// Shared by the model, the pane states and every write in flight; made with
// make_shared (the re-read's answer holds it weakly).
class DesignGate : public std::enable_shared_from_this<DesignGate> {
 public:
  DesignGate(std::shared_ptr<const ClientAccess> access, std::shared_ptr<DesignPort> port);

  const std::shared_ptr<const ClientAccess>& access() const { return access_; }
  const std::shared_ptr<DesignPort>& port() const { return port_; }

  // Only the current design goes on to `apply_unless_pending`.
  void offer_design(client::DesignView design);
  // Drops the current design while an edit of it is pending.
  void apply_unless_pending(client::DesignView design);
  // False without a current design.
  bool has_pending_edits() const;

  // Its answer must call `finish_edit`. Raises the write generation.
  void begin_edit(const std::string& design_id);
  // Qt thread. Registers the current design's id (empty without one), forgets
  // the last failed design, answers the id registered.
  std::optional<std::string> begin_write();
  // Never falls.
  std::uint64_t write_generation() const;
  // Re-reads the current design on the quick lane after a refused write;
  // nothing without one or while a write of it is pending. The answer is
  // dropped if a write began meanwhile, else offered; a failed read shows its
  // message alone while its design is still current.
  void resync();
  // Qt thread.
  void apply_resync_answer(const std::string& design_id, std::uint64_t generation,
                           client::ClientResult<client::DesignView> answer);
  // Removes one pending entry, then hands a current design's answer to
  // `apply_unless_pending`, so of several edits in flight only the last is
  // applied. Without an answer (a failure) only the entry goes.
  void finish_edit(const std::string& design_id, std::optional<client::DesignView> answer);
  std::size_t pending_count() const;

  void set_last_failed_design(std::optional<std::string> design_id);
  std::optional<std::string> last_failed_design() const;

  // The status line's sentence for the last refused write. The next write
  // answered takes it down, while the line still says it: the state it
  // spoke of has gone.
  void said_refusal(std::string text);
  void withdraw_refusal();

 private:
  std::shared_ptr<const ClientAccess> access_;
  std::shared_ptr<DesignPort> port_;
  mutable std::mutex pending_lock_;
  std::vector<std::string> pending_edits_;  // one entry per edit in flight; repeats allowed
  std::uint64_t write_generation_ = 0;       // under pending_lock_
  mutable std::mutex failed_lock_;
  std::optional<std::string> last_failed_design_;
  std::string said_refusal_;  // under failed_lock_
};

}  // namespace kolvo::ui
