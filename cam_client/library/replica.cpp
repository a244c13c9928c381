/*
 * Applies library events on one thread and tells listeners on another, with a notice queue between
 * them so that a slow listener does not hold up the stream. A published snapshot is not altered:
 * an event changes a copy, which then replaces the shared pointer under state_lock, so a reader
 * keeps a consistent library for as long as it holds its pointer. Both threads own the core
 * through their captured pointer, so it outlives the handle while either still runs. The first
 * snapshot must be set before the threads start, since the event path copies from it without a
 * null check.
 */
#include "cam_client/library/replica.h"

#include <system_error>

#include "base/log.h"
#include "service/deferred_join.h"

namespace kolvo::cam_client {

namespace {

constexpr std::chrono::seconds kFramePoll{1};

bool is_library_kind(std::string_view kind) {
  return kind == "machine" || kind == "tool" || kind == "material" || kind == "tool_preset";
}

// The slot's lock covers both the start and the storing of the id, so whoever takes it sees the
// two together. `name` is captured as a bare pointer and must outlive the thread; the callers pass
// literals.
template <class Body>
void start_thread(ThreadSlot& slot, const char* name, Body body) {
  std::lock_guard<std::mutex> hold(slot.lock);
  try {
    slot.thread = std::thread([name, body = std::move(body)]() mutable {
      log::set_thread_name(name);
      log::catch_logged(name, body);
    });
    slot.id = slot.thread.get_id();
  } catch (const std::system_error& error) {
    log::warn(kLibraryTarget, std::string("cannot start ") + name + ": " + error.what());
  }
}

}  // namespace

LibraryCore::~LibraryCore() {
  // The last reference to the core may be the one a thread's own body holds, so this can run on a
  // thread found in a slot. Such a thread cannot join itself, and destroying a joinable
  // std::thread would end the program.
  for (ThreadSlot* slot : {&replica_slot, &listener_slot}) {
    std::lock_guard<std::mutex> hold(slot->lock);
    if (slot->thread.joinable()) service::join_or_defer(slot->thread);
  }
}

void LibraryCore::queue_notice(LibraryNotice notice) {
  {
    std::lock_guard<std::mutex> hold(notice_lock);
    notices.push_back(std::move(notice));
  }
  notice_signal.notify_all();
}

void LibraryCore::apply(const LibraryEventFrame& event) {
  std::string_view type = event.type;
  if (!type.starts_with("library.")) return;
  // For "library.tool_preset.changed" this leaves "tool_preset.changed"; the dot at 11 splits it
  // into "tool_preset" and "changed". The views point into event.type, which the caller's frame
  // keeps alive.
  type.remove_prefix(8);
  const std::size_t dot = type.find('.');
  if (dot == std::string_view::npos) return;
  const std::string_view kind = type.substr(0, dot);
  const std::string_view action = type.substr(dot + 1);
  if (!is_library_kind(kind)) return;
  SharedLibrary published;
  {
    std::lock_guard<std::mutex> hold(state_lock);
    // The event works on a copy, so one that fails halfway is dropped with it and neither the
    // snapshot nor the version moves.
    LibrarySnapshot working = *state.snapshot;
    CamResult<LibraryEvent> applied = apply_library_event(kind, action, event.data, working);
    if (!applied) {
      log::warn(kLibraryTarget, "dropping malformed library event " + std::string(kind) + "." + std::string(action) +
                                    ": " + applied.error().text());
      return;
    }
    state.snapshot = std::make_shared<const LibrarySnapshot>(std::move(working));
    ++state.version;
    state.recent_events.emplace(state.version, std::move(*applied));
    // At version 300 the keys up to 44 go and 45 to 300 stay, 256 in all. The test against
    // kRecentLibraryEvents comes first because the unsigned subtraction would wrap below it.
    while (!state.recent_events.empty() && state.version >= kRecentLibraryEvents &&
           state.recent_events.begin()->first <= state.version - kRecentLibraryEvents)
      state.recent_events.erase(state.recent_events.begin());
    changed.notify_all();
    published = state.snapshot;
  }
  queue_notice(LibraryNotice{std::move(published), std::string(kind)});
}

// A failed seed keeps the old snapshot, and later events build on that. The version stays as it
// is, since it counts events only. All four kinds are announced because the seed does not say
// which lists differ.
void LibraryCore::reseed() {
  CamResult<LibrarySnapshot> seed = seed_library(*client);
  if (!seed) {
    log::warn(kLibraryTarget, "library reseed after reconnect failed: " + seed.error().text());
    return;
  }
  auto published = std::make_shared<const LibrarySnapshot>(std::move(*seed));
  {
    std::lock_guard<std::mutex> hold(state_lock);
    state.snapshot = published;
  }
  changed.notify_all();
  for (const char* kind : {"machine", "tool", "material", "tool_preset"}) queue_notice(LibraryNotice{published, kind});
}

void LibraryCore::run_replica_loop() {
  for (;;) {
    std::optional<EventFrame> frame = events->next_frame(kFramePoll);
    if (!frame) {
      if (closed.load()) return;
      continue;
    }
    if (const auto* event = std::get_if<LibraryEventFrame>(&*frame)) {
      apply(*event);
    } else if (std::holds_alternative<ResubscribedFrame>(*frame)) {
      reseed();
    } else if (std::holds_alternative<ClosedFrame>(*frame)) {
      return;
    }
  }
}

void LibraryCore::run_listener_loop() {
  for (;;) {
    LibraryNotice notice;
    {
      std::unique_lock<std::mutex> hold(notice_lock);
      // `close` always queues the stop notice that ends the wait.
      notice_signal.wait(hold, [&] { return !notices.empty(); });
      notice = std::move(notices.front());
      notices.pop_front();
    }
    if (!notice.snapshot) return;
    // Calling from a copy leaves listeners_lock free, so a listener may add or remove listeners
    // from inside its call. One removed meanwhile stays alive and may still get the rest of this
    // round.
    std::vector<std::shared_ptr<LibraryListener>> copy;
    {
      std::shared_lock<std::shared_mutex> hold(listeners_lock);
      copy = listeners;
    }
    const LibrarySnapshot& library = *notice.snapshot;
    auto each = [&](auto call) {
      for (const std::shared_ptr<LibraryListener>& listener : copy) {
        try {
          call(*listener);
        } catch (...) {
          log::warn(kLibraryTarget, "library listener panicked");
        }
      }
    };
    if (notice.kind == "machine") each([&](LibraryListener& l) { l.on_machines_changed(library.machines); });
    if (notice.kind == "tool") each([&](LibraryListener& l) { l.on_tools_changed(library.tools); });
    if (notice.kind == "material") each([&](LibraryListener& l) { l.on_materials_changed(library.materials); });
    if (notice.kind == "tool_preset") each([&](LibraryListener& l) { l.on_tool_presets_changed(library.tool_presets); });
    each([&](LibraryListener& l) { l.on_library_changed(library); });
  }
}

CamResult<LibraryReplica> LibraryReplica::open(std::shared_ptr<const CamClient> client, SubscriptionTuning tuning) {
  KOLVO_TRY(std::shared_ptr<Subscription> events,
            Subscription::start(*client, SubscriptionChannel::library(), std::move(tuning)));
  CamResult<LibrarySnapshot> seed = seed_library(*client);
  if (!seed) {
    // Subscribing came first so that edits made during the seed arrive as events; a failed seed
    // therefore has a live subscription to end.
    events->unsubscribe();
    return cam_fail(std::move(seed).error());
  }
  auto core = std::make_shared<LibraryCore>();
  // Has to be read before the next line moves `client` away.
  core->await_timeout = client->options.replica_await_timeout();
  core->client = std::move(client);
  core->events = std::move(events);
  core->state.snapshot = std::make_shared<const LibrarySnapshot>(std::move(*seed));
  start_thread(core->listener_slot, "quorvane-lib-notify", [core] { core->run_listener_loop(); });
  start_thread(core->replica_slot, "quorvane-lib-replica", [core] { core->run_replica_loop(); });
  return LibraryReplica(std::move(core));
}

LibraryReplica& LibraryReplica::operator=(LibraryReplica&& other) noexcept {
  if (this != &other) {
    close();
    core_ = std::move(other.core_);
  }
  return *this;
}

LibraryReplica::~LibraryReplica() { close(); }

void LibraryReplica::close() {
  // A moved-from handle has no core. The exchange lets one of several callers through; the others
  // return at once, without waiting for the joins.
  if (!core_ || core_->closed.exchange(true)) return;
  core_->events->unsubscribe();
  core_->queue_notice(LibraryNotice{});
  core_->replica_slot.join();
  core_->listener_slot.join();
}

SharedLibrary LibraryReplica::snapshot() const {
  std::lock_guard<std::mutex> hold(core_->state_lock);
  return core_->state.snapshot;
}

std::uint64_t LibraryReplica::version() const {
  std::lock_guard<std::mutex> hold(core_->state_lock);
  return core_->state.version;
}

std::vector<std::uint64_t> LibraryReplica::recent_versions() const {
  std::lock_guard<std::mutex> hold(core_->state_lock);
  std::vector<std::uint64_t> out;
  for (const auto& [version, event] : core_->state.recent_events) out.push_back(version);
  return out;
}

void LibraryReplica::add_listener(std::shared_ptr<LibraryListener> listener) const {
  if (!listener) return;
  std::unique_lock<std::shared_mutex> hold(core_->listeners_lock);
  core_->listeners.push_back(std::move(listener));
}

// The address is only compared, so it need not point to a live listener. One added twice is
// removed twice.
void LibraryReplica::remove_listener(const LibraryListener* listener) const {
  std::unique_lock<std::shared_mutex> hold(core_->listeners_lock);
  std::erase_if(core_->listeners, [&](const auto& held) { return held.get() == listener; });
}

}  // namespace kolvo::cam_client
