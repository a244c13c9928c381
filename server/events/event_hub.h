// The server's DesignEvents: each event becomes one frame text, encoded once
// outside any lock, and a copy is pushed into the outbox of every connection
// following it (per design, or globally).
//
// One lock per subscriber registry; no operation holds both, and under one
// only outbox locks are taken (in Outbox::push), so the system-wide order is:
// design registry, hub, outbox. Subscriber keys come from one counter for both
// registries and order the visits: earlier registrations get each frame first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/events/design_events.h"
#include "service/outbox/outbox.h"

namespace kolvo::server {

inline constexpr std::string_view kProgressReplaceKey = "design-progress";

class EventHub final : public DesignEvents {
 public:
  using SubscriberKey = std::uint64_t;

  void design_updated(std::string_view id, std::int32_t revision, api_model::SheetSummary summary) override;
  void design_progress(std::string_view id, std::string_view stage, std::size_t done, std::size_t total) override;
  void design_closed(std::string_view id) override;
  void current_design_changed(const std::optional<std::string>& id) override;

  SubscriberKey subscribe_design(std::string_view design_id, std::shared_ptr<service::Outbox> outbox);
  // Closes its outbox with 1000 "normal"; the design's entry goes with its
  // last subscriber; an unknown key does nothing. True when this took the
  // design's last follower: the caller then completes a close deferred while
  // it was followed (outside every hub lock).
  bool unsubscribe_design(std::string_view design_id, SubscriberKey key);
  // The design as it stands at `revision`, unless a "design-updated" of that
  // revision or later already reached the connection: it registers before its
  // snapshot is read, so a nest landing meanwhile sends the same revision
  // live. False when not pushed (already sent, or the key is gone).
  bool push_design_snapshot(std::string_view design_id, SubscriberKey key, std::int32_t revision,
                            const std::string& frame);
  // The first frame (when given) is pushed before the connection joins the
  // registry, so it is always the first it receives.
  SubscriberKey register_global(std::shared_ptr<service::Outbox> outbox, std::optional<std::string> first_frame);
  void remove_global(SubscriberKey key);

  // Per-design connections; 0 without an entry.
  std::size_t follower_count(std::string_view design_id) const;
  // The design registry is attached, still exists and has this design open.
  bool design_is_open(std::string_view design_id) const;

  // Read by each event connection as it starts: 10 s.
  std::chrono::milliseconds ping_every() const;
  void set_ping_every(std::chrono::milliseconds period);  // tests; a period of 0 counts as 1 ms

  // Only once; false (link unchanged) when already set.
  bool attach_registry(std::weak_ptr<const OpenDesignQuery> registry);

 private:
  void deliver(std::string_view design_id, const std::string& frame, std::optional<std::string_view> replace_key);

  struct Subscriber {
    std::shared_ptr<service::Outbox> outbox;
    // The newest "design-updated" revision pushed (guarded by design_lock_), so
    // each revision reaches a follower once.
    std::optional<std::int32_t> updated_revision;
  };
  using Subscribers = std::map<SubscriberKey, std::shared_ptr<Subscriber>>;

  mutable std::mutex design_lock_;
  std::map<std::string, Subscribers, std::less<>> design_subscribers_;
  mutable std::mutex global_lock_;
  Subscribers global_subscribers_;
  std::atomic<SubscriberKey> next_subscriber_{0};

  mutable std::mutex ping_lock_;
  std::chrono::milliseconds ping_every_{10000};  // guarded by ping_lock_

  mutable std::mutex link_lock_;
  bool link_set_ = false;
  std::weak_ptr<const OpenDesignQuery> registry_link_;
};

}  // namespace kolvo::server
