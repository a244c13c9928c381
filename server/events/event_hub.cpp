/*
 * Fans design events out to the connections that follow them. An event is encoded to one frame
 * first, then the matching registry is locked and the frame is pushed into each subscriber's
 * outbox. Connections join and leave under the same locks, so a frame either reaches a connection
 * or finds it gone. Update frames and snapshots also share a revision mark per subscriber, which
 * keeps an older state from following a newer one.
 */
#include "server/events/event_hub.h"

#include <algorithm>

#include <utility>

#include "server/events/frames/frames.h"

namespace kolvo::server {

void EventHub::design_updated(std::string_view id, std::int32_t revision, api_model::SheetSummary summary) {
  Result<std::string> frame = encode_design_updated(api_model::design_updated_event(id, revision, std::move(summary)));
  // The encoder has already logged the failure, so the event is just dropped.
  if (!frame) return;
  std::lock_guard guard(design_lock_);
  auto entry = design_subscribers_.find(id);
  if (entry == design_subscribers_.end()) return;
  for (const auto& [key, subscriber] : entry->second) {
    // A follower marked 7 skips an event of revision 7 or 6 and takes 8. Recomputes that report
    // out of order therefore cannot move a client back.
    if (subscriber->updated_revision && *subscriber->updated_revision >= revision) continue;
    subscriber->updated_revision = revision;
    subscriber->outbox->push(std::nullopt, *frame);
  }
}

bool EventHub::push_design_snapshot(std::string_view design_id, SubscriberKey key, std::int32_t revision,
                                    const std::string& frame) {
  std::lock_guard guard(design_lock_);
  auto entry = design_subscribers_.find(design_id);
  if (entry == design_subscribers_.end()) return false;
  auto found = entry->second.find(key);
  if (found == entry->second.end()) return false;
  Subscriber& subscriber = *found->second;
  // Example: the snapshot was read at revision 5, but a live update of 6 was pushed meanwhile. The
  // mark is 6, so the snapshot is refused. Check, mark and push share one lock hold, so no update
  // can slip in between them.
  if (subscriber.updated_revision && *subscriber.updated_revision >= revision) return false;
  subscriber.updated_revision = revision;
  subscriber.outbox->push(std::nullopt, frame);
  return true;
}

void EventHub::design_progress(std::string_view id, std::string_view stage, std::size_t done, std::size_t total) {
  Result<std::string> frame = encode_design_progress(design_progress_event(id, stage, done, total));
  // Of the hub's frames only progress carries a replace key; the others are pushed without one.
  if (frame) deliver(id, *frame, kProgressReplaceKey);
}

// Followers stay registered after this frame. Their entries go only through unsubscribe_design.
void EventHub::design_closed(std::string_view id) {
  Result<std::string> frame = encode_design_closed(DesignClosed{.id = std::string(id)});
  if (frame) deliver(id, *frame, std::nullopt);
}

void EventHub::current_design_changed(const std::optional<std::string>& id) {
  // The encoder logs the warning of a frame that does not encode.
  Result<std::string> frame = encode_current_design_changed(id);
  if (!frame) return;
  std::lock_guard guard(global_lock_);
  for (const auto& [key, subscriber] : global_subscribers_) subscriber->outbox->push(std::nullopt, *frame);
}

// Leaves the revision marks alone, so it must not be used for update frames.
void EventHub::deliver(std::string_view design_id, const std::string& frame,
                       std::optional<std::string_view> replace_key) {
  std::lock_guard guard(design_lock_);
  auto entry = design_subscribers_.find(design_id);
  if (entry == design_subscribers_.end()) return;
  for (const auto& [key, subscriber] : entry->second) subscriber->outbox->push(replace_key, frame);
}

EventHub::SubscriberKey EventHub::subscribe_design(std::string_view design_id,
                                                   std::shared_ptr<service::Outbox> outbox) {
  // The counter is atomic because the two registries draw from it under different locks. The key
  // is new, so the insertion below cannot meet an existing one.
  const SubscriberKey key = next_subscriber_.fetch_add(1);
  auto subscriber = std::make_shared<Subscriber>(Subscriber{std::move(outbox), std::nullopt});
  std::lock_guard guard(design_lock_);
  auto entry = design_subscribers_.find(design_id);
  if (entry == design_subscribers_.end()) entry = design_subscribers_.emplace(std::string(design_id), Subscribers{}).first;
  entry->second.emplace(key, std::move(subscriber));
  return key;
}

bool EventHub::unsubscribe_design(std::string_view design_id, SubscriberKey key) {
  std::shared_ptr<Subscriber> removed;
  bool last = false;
  {
    std::lock_guard guard(design_lock_);
    auto entry = design_subscribers_.find(design_id);
    if (entry == design_subscribers_.end()) return false;
    auto found = entry->second.find(key);
    if (found != entry->second.end()) {
      removed = std::move(found->second);
      entry->second.erase(found);
      // Hub pushes to followers happen under this same lock, so none can come after the close.
      removed->outbox->close(service::kCloseNormal, "normal");
    }
    // An entry exists only while it has subscribers, so an unknown key leaves it filled and the
    // result is false.
    if (entry->second.empty()) {
      design_subscribers_.erase(entry);
      last = true;
    }
  }
  // `removed` goes here, outside the lock: were it the outbox's last owner,
  // its release joins the drainer.
  return last;
}

std::chrono::milliseconds EventHub::ping_every() const {
  std::lock_guard guard(ping_lock_);
  return ping_every_;
}

void EventHub::set_ping_every(std::chrono::milliseconds period) {
  std::lock_guard guard(ping_lock_);
  // Zero and negative periods both become 1 ms.
  ping_every_ = std::max(period, std::chrono::milliseconds(1));
}

EventHub::SubscriberKey EventHub::register_global(std::shared_ptr<service::Outbox> outbox,
                                                  std::optional<std::string> first_frame) {
  const SubscriberKey key = next_subscriber_.fetch_add(1);
  auto subscriber = std::make_shared<Subscriber>(Subscriber{std::move(outbox), std::nullopt});
  if (first_frame) subscriber->outbox->push(std::nullopt, std::move(*first_frame));
  std::lock_guard guard(global_lock_);
  global_subscribers_.emplace(key, std::move(subscriber));
  return key;
}

void EventHub::remove_global(SubscriberKey key) {
  // Declared outside the inner block so that the last reference is dropped after the lock is
  // released, as in unsubscribe_design.
  std::shared_ptr<Subscriber> removed;
  {
    std::lock_guard guard(global_lock_);
    auto found = global_subscribers_.find(key);
    if (found == global_subscribers_.end()) return;
    removed = std::move(found->second);
    global_subscribers_.erase(found);
    removed->outbox->close(service::kCloseNormal, "normal");
  }
}

std::size_t EventHub::follower_count(std::string_view design_id) const {
  std::lock_guard guard(design_lock_);
  auto entry = design_subscribers_.find(design_id);
  return entry == design_subscribers_.end() ? 0 : entry->second.size();
}

bool EventHub::design_is_open(std::string_view design_id) const {
  std::shared_ptr<const OpenDesignQuery> registry;
  {
    std::lock_guard guard(link_lock_);
    registry = registry_link_.lock();
  }
  if (!registry) return false;
  // Called with no hub lock held, since the design registry comes before the hub in the lock
  // order. The shared_ptr keeps the registry alive during the call.
  const std::optional<std::string> open = registry->open_design_id();
  return open && *open == design_id;
}

bool EventHub::attach_registry(std::weak_ptr<const OpenDesignQuery> registry) {
  std::lock_guard guard(link_lock_);
  // The flag decides, not the pointer: once a registry was attached, even one since destroyed
  // cannot be replaced.
  if (link_set_) return false;
  link_set_ = true;
  registry_link_ = std::move(registry);
  return true;
}

}  // namespace kolvo::server
