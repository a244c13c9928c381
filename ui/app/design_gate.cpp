#include "ui/app/design_gate.h"

#include <algorithm>
#include <utility>

namespace kolvo::ui {

DesignGate::DesignGate(std::shared_ptr<const ClientAccess> access, std::shared_ptr<DesignPort> port)
    : access_(std::move(access)), port_(std::move(port)) {}

void DesignGate::offer_design(client::DesignView design) {
  if (access_->current_design_id() != design.id) return;
  apply_unless_pending(std::move(design));
}

void DesignGate::apply_unless_pending(client::DesignView design) {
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
}

void DesignGate::finish_edit(const std::string& design_id, std::optional<client::DesignView> answer) {
  {
    std::lock_guard guard(pending_lock_);
    auto at = std::find(pending_edits_.begin(), pending_edits_.end(), design_id);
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

}  // namespace kolvo::ui
