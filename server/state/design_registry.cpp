/*
 * Guards one slot made of a session pointer and its id, which change together under one mutex so a
 * lookup sees a matching pair. install fills the slot and close_step empties it, and both hand the
 * displaced session back, so the caller closes it after the lock is released. While followers
 * remain, close_step leaves the slot filled and just records the id as pending.
 */
#include "server/state/design_registry.h"

#include <utility>

namespace kolvo::server {

DesignRegistry::DesignRegistry(std::shared_ptr<DesignEvents> events, SectionReaders readers)
    : events_(std::move(events)), readers_(std::move(readers)) {}

std::optional<std::string> DesignRegistry::open_design_id() const {
  std::lock_guard guard(lock_);
  return open_id_;
}

std::shared_ptr<DesignSession> DesignRegistry::find(std::string_view id) const {
  std::lock_guard guard(lock_);
  if (open_ == nullptr || !open_id_ || *open_id_ != id) return nullptr;
  return open_;
}

std::shared_ptr<DesignSession> DesignRegistry::current() const {
  std::lock_guard guard(lock_);
  return open_;
}

std::shared_ptr<DesignSession> DesignRegistry::install(std::string id, std::shared_ptr<DesignSession> session) {
  std::lock_guard guard(lock_);
  {
    std::lock_guard pending(pending_lock_);
    pending_close_.reset();
  }
  open_id_ = std::move(id);
  return std::exchange(open_, std::move(session));
}

DesignRegistry::CloseStep DesignRegistry::close_step(std::string_view id) {
  std::lock_guard guard(lock_);
  if (open_ == nullptr || !open_id_ || *open_id_ != id) return {};
  // The hook runs with lock_ held, so it must not call back into find, current or open_design_id,
  // which take the same non-recursive mutex.
  if (followers(id) > 0) {
    std::lock_guard pending(pending_lock_);
    pending_close_ = std::string(id);
    return CloseStep{true, nullptr};
  }
  {
    std::lock_guard pending(pending_lock_);
    pending_close_.reset();
  }
  open_id_.reset();
  return CloseStep{true, std::exchange(open_, nullptr)};
}

std::optional<std::string> DesignRegistry::pending_close() const {
  std::lock_guard pending(pending_lock_);
  return pending_close_;
}

bool DesignRegistry::set_followers(FollowersHook hook) {
  std::lock_guard guard(hook_lock_);
  if (followers_) return false;
  followers_ = std::move(hook);
  return true;
}

std::size_t DesignRegistry::followers(std::string_view design_id) const {
  // A copy of the hook is called after hook_lock_ is released, so the hook's own locks do not nest
  // inside it.
  FollowersHook hook;
  {
    std::lock_guard guard(hook_lock_);
    hook = followers_;
  }
  return hook ? hook(design_id) : 0;
}

}  // namespace kolvo::server
