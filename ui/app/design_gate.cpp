/*
 * Sorts arriving designs and passes on to the port only those the window may show. Pushed designs,
 * re-reads and the answers to edits all end in `apply_unless_pending`, which consults the list of
 * edits in flight. A write is bracketed by `begin_edit` or `begin_write` before it and
 * `finish_edit` after it. A re-read also carries the write generation it started from, so that its
 * answer can be recognised as overtaken.
 */
#include "ui/app/design_gate.h"

#include <algorithm>
#include <utility>

#include "ui/app/answer_rule.h"

namespace kolvo::ui {

DesignGate::DesignGate(std::shared_ptr<const ClientAccess> access, std::shared_ptr<DesignPort> port)
    : access_(std::move(access)), port_(std::move(port)) {}

void DesignGate::offer_design(client::DesignView design) {
  if (access_->current_design_id() != design.id) return;
  apply_unless_pending(std::move(design));
}

void DesignGate::apply_unless_pending(client::DesignView design) {
  // Holds back only the current design; another id would pass straight on, so both callers in this
  // class compare ids first.
  if (access_->current_design_id() == design.id && has_pending_edits()) return;
  if (port_) port_->apply_design(std::move(design));
}

bool DesignGate::has_pending_edits() const {
  const std::optional<std::string> current = access_->current_design_id();
  if (!current) return false;
  std::lock_guard guard(pending_lock_);
  return std::find(pending_edits_.begin(), pending_edits_.end(), *current) != pending_edits_.end();
}

void DesignGate::begin_edit(const std::string& design_id) {
  std::lock_guard guard(pending_lock_);
  pending_edits_.push_back(design_id);
  // Raised with the entry under one lock. Removing the entry does not lower it, so a write that
  // began and ended during a read still shows.
  ++write_generation_;
}

std::optional<std::string> DesignGate::begin_write() {
  std::optional<std::string> design_id = access_->current_design_id();
  // An entry is made even with no design shown, so the write has one for `finish_edit` to remove.
  begin_edit(design_id.value_or(std::string()));
  set_last_failed_design(std::nullopt);
  return design_id;
}

std::uint64_t DesignGate::write_generation() const {
  std::lock_guard guard(pending_lock_);
  return write_generation_;
}

void DesignGate::resync() {
  const std::optional<std::string> design_id = access_->current_design_id();
  if (!design_id || has_pending_edits()) return;
  const std::uint64_t generation = write_generation();
  std::shared_ptr<const service::Executor> ui = access_->ui_executor();
  if (!ui || !port_) return;
  // The task shares ownership of the port but holds the gate weakly, so a slow read does not keep
  // the gate alive.
  access_->lane(LaneKind::Quick)([id = *design_id, port = port_, generation, ui,
                                  weak = weak_from_this()]() mutable {
    client::ClientResult<client::DesignView> answer = port->fetch_design(id);
    (*ui)([id = std::move(id), generation, weak = std::move(weak), answer = std::move(answer)]() mutable {
      if (std::shared_ptr<DesignGate> gate = weak.lock())
        gate->apply_resync_answer(id, generation, std::move(answer));
    });
  });
}

void DesignGate::apply_resync_answer(const std::string& design_id, std::uint64_t generation,
                                     client::ClientResult<client::DesignView> answer) {
  if (!answer) {
    // Once another design is shown, its status line is not this read's.
    if (!refusal_dropped(*access_, design_id, answer.error())) access_->show_status(answer.error().message);
    return;
  }
  // A write begun since the read was asked for carries newer changes.
  if (write_generation() != generation) return;
  // The window may have changed design during the read, so the id is compared again there.
  offer_design(std::move(*answer));
}

void DesignGate::finish_edit(const std::string& design_id, std::optional<client::DesignView> answer) {
  {
    // The block ends before `apply_unless_pending`, which takes this same non-recursive lock
    // through `has_pending_edits`.
    std::lock_guard guard(pending_lock_);
    auto at = std::find(pending_edits_.begin(), pending_edits_.end(), design_id);
    // Erases one entry, not every match. With two edits of "d1" in flight, the first answer leaves
    // one "d1" and is dropped; the second empties the list and is applied.
    if (at != pending_edits_.end()) pending_edits_.erase(at);
  }
  if (answer && access_->current_design_id() == answer->id) apply_unless_pending(std::move(*answer));
}

std::size_t DesignGate::pending_count() const {
  std::lock_guard guard(pending_lock_);
  return pending_edits_.size();
}

void DesignGate::set_last_failed_design(std::optional<std::string> design_id) {
  std::lock_guard guard(failed_lock_);
  last_failed_design_ = std::move(design_id);
}

std::optional<std::string> DesignGate::last_failed_design() const {
  std::lock_guard guard(failed_lock_);
  return last_failed_design_;
}

void DesignGate::said_refusal(std::string text) {
  std::lock_guard guard(failed_lock_);
  said_refusal_ = std::move(text);
}

void DesignGate::withdraw_refusal() {
  std::string said;
  {
    std::lock_guard guard(failed_lock_);
    // Taken and cleared in one step, so a second call finds nothing to withdraw.
    said = std::exchange(said_refusal_, std::string());
  }
  if (!said.empty()) access_->withdraw_status(said);
}

}  // namespace kolvo::ui
