// Which design that reaches the window is applied. Designs arrive from edit
// answers, from fetches after the server's events and from opens; the gate
// drops a design that is not the one the window shows, and one that an edit
// still in flight is about to overtake, so the window never flickers back to
// a state older than what the user has already typed.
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

// Where the gate fetches, applies and re-shows designs. The model's own
// implementation holds a client and a weak model handle; once the model is
// gone, the operations that need it do nothing.
class DesignPort {
 public:
  virtual ~DesignPort() = default;
  // GET of the design (on the calling lane).
  virtual client::ClientResult<client::DesignView> fetch_design(const std::string& design_id) = 0;
  // Applies the design answer to the state and every view (Qt thread).
  virtual void apply_design(client::DesignView design) = 0;
  // Re-shows the current design in the window's views (Qt thread).
  virtual void refresh_views() = 0;
};

// Shared by the model, the pane states and every write in flight; made with
// make_shared (the re-read's answer holds it weakly).
class DesignGate : public std::enable_shared_from_this<DesignGate> {
 public:
  DesignGate(std::shared_ptr<const ClientAccess> access, std::shared_ptr<DesignPort> port);

  const std::shared_ptr<const ClientAccess>& access() const { return access_; }
  const std::shared_ptr<DesignPort>& port() const { return port_; }

  // Applies the design through `apply_unless_pending` when it is the current
  // design; drops it otherwise.
  void offer_design(client::DesignView design);
  // Drops the current design while an edit of it is pending; applies
  // anything else through the port.
  void apply_unless_pending(client::DesignView design);
  // False without a current design; otherwise whether an edit of the current
  // design awaits its answer.
  bool has_pending_edits() const;

  // An edit of `design_id` was sent; its answer must call `finish_edit`.
  // Every edit raises the write generation.
  void begin_edit(const std::string& design_id);
  // A write of the current design begins (Qt thread): registers the current
  // design's id (the empty id without one), forgets the last failed design
  // and answers the id registered.
  std::optional<std::string> begin_write();
  // Raised by every write begun; never falls.
  std::uint64_t write_generation() const;
  // Reads the current design again after a refused write, on the quick
  // lane: nothing without a current design or while a write of it is
  // pending. Its answer (Qt thread) is dropped when a write began meanwhile
  // and otherwise offered; a failed read shows its message alone while
  // its design is still the current one.
  void resync();
  // The re-read's Qt-thread step.
  void apply_resync_answer(const std::string& design_id, std::uint64_t generation,
                           client::ClientResult<client::DesignView> answer);
  // An edit's answer arrived: removes one pending entry of its design, then
  // hands a successful answer of the current design to
  // `apply_unless_pending`, so of several edits in flight only the last
  // answer is applied. Without an answer (a failure) only the entry goes.
  void finish_edit(const std::string& design_id, std::optional<client::DesignView> answer);
  std::size_t pending_count() const;

  void set_last_failed_design(std::optional<std::string> design_id);
  std::optional<std::string> last_failed_design() const;

 private:
  std::shared_ptr<const ClientAccess> access_;
  std::shared_ptr<DesignPort> port_;
  mutable std::mutex pending_lock_;
  std::vector<std::string> pending_edits_;  // one entry per edit in flight; repeats allowed
  std::uint64_t write_generation_ = 0;       // under pending_lock_
  mutable std::mutex failed_lock_;
  std::optional<std::string> last_failed_design_;
};

}  // namespace kolvo::ui
