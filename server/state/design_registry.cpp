#include "server/state/design_registry.h"

namespace kolvo::server {

DesignRegistry::DesignRegistry(std::shared_ptr<DesignEvents> events, SectionReaders readers)
    : events_(std::move(events)), readers_(std::move(readers)) {}

std::optional<std::string> DesignRegistry::open_design_id() const {
  std::lock_guard guard(lock_);
  return open_id_;
}

bool DesignRegistry::set_followers(FollowersHook hook) {
  std::lock_guard guard(hook_lock_);
  if (followers_) return false;
  followers_ = std::move(hook);
  return true;
}

std::size_t DesignRegistry::followers(std::string_view design_id) const {
  FollowersHook hook;
  {
    std::lock_guard guard(hook_lock_);
    hook = followers_;
  }
  return hook ? hook(design_id) : 0;
}

}  // namespace kolvo::server
