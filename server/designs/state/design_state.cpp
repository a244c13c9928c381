#include "server/designs/state/design_state.h"

#include <utility>

namespace kolvo::server {

DesignSnapshot clone_design_state(const DesignState& state) { return static_cast<const DesignSnapshot&>(state); }

void assign_design_state(DesignSnapshot snapshot, DesignState& state) {
  static_cast<DesignSnapshot&>(state) = std::move(snapshot);
}

void drop_design_state(DesignSnapshot snapshot) { static_cast<void>(std::move(snapshot)); }

std::vector<design::JobItem> clone_items_for_rebuild(const std::map<std::string, std::string>& unbuildable,
                                                     const std::vector<StoredItem>& items) {
  std::vector<design::JobItem> bodies;
  bodies.reserve(items.size());
  for (const StoredItem& item : items) {
    bodies.push_back(item.body);
    if (unbuildable.contains(item.id)) bodies.back().enabled = false;
  }
  return bodies;
}

void record_unbuildable_item(std::map<std::string, std::string>& unbuildable, const std::string& item_id,
                             const std::string& message) {
  unbuildable.insert_or_assign(item_id, message);
}

std::uint64_t LandingSignal::count() const {
  std::lock_guard guard(lock_);
  return count_;
}

void LandingSignal::on_next(std::uint64_t seen, std::function<void()> wake) {
  {
    std::lock_guard guard(lock_);
    if (seen == count_) {
      waiting_.push_back(std::move(wake));
      return;
    }
  }
  wake();
}

void LandingSignal::notify() {
  std::vector<std::function<void()>> woken;
  {
    std::lock_guard guard(lock_);
    ++count_;
    woken.swap(waiting_);
  }
  for (std::function<void()>& wake : woken) wake();
}

}  // namespace kolvo::server
