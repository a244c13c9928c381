// The scripted peer of the UI logic's byte-exact tests (header only).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/router/router.h"
#include "server/tests/test_server.h"

namespace kolvo::ui::test_server {

// A peer that answers every write with a real design's body and records
// each request's method, path, query and body in arrival order. Placements
// answer an empty list; the first one waits until `release` is called when
// `hold` is set. With `refuse_item_patch` set, a PATCH of an item is
// recorded and refused with 422.
struct ScriptedPeer {
  struct Seen {
    std::string method, path, query, body;
  };
  struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Seen> seen;
    bool hold = false;
    bool released = false;
    bool refuse_item_patch = false;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::unique_ptr<server::testing::TestServer> server;

  explicit ScriptedPeer(std::string design_body) {
    using namespace std::chrono_literals;
    service::Router router;
    auto design = [shared = shared, body = std::move(design_body)](service::Request& r) {
      {
        std::lock_guard guard(shared->lock);
        shared->seen.push_back({r.method, r.path, r.query, r.body});
      }
      shared->changed.notify_all();
      return service::Response::with_body(200, "application/json", body);
    };
    router.route("PATCH", "/designs/{id}/items/{item}", [design, shared = shared](service::Request& r) {
      bool refuse = false;
      {
        std::lock_guard guard(shared->lock);
        refuse = shared->refuse_item_patch;
        if (refuse) shared->seen.push_back({r.method, r.path, r.query, r.body});
      }
      if (!refuse) return design(r);
      shared->changed.notify_all();
      return service::Response::with_body(422, "application/json", R"({"code":"invalid","message":"item is locked"})");
    });
    router.route("POST", "/designs/{id}/items/{item}/move", design);
    router.route("POST", "/designs/{id}/items/{item}/decals", design);
    router.route("PATCH", "/designs/{id}/items/{item}/decals/{decal}", design);
    router.route("DELETE", "/designs/{id}/items/{item}/decals/{decal}", design);
    router.route("GET", "/designs/{id}/placements", [shared = shared](service::Request& r) {
      std::unique_lock guard(shared->lock);
      shared->seen.push_back({r.method, r.path, r.query, r.body});
      shared->changed.notify_all();
      if (shared->hold) shared->changed.wait_for(guard, 10s, [&] { return shared->released; });
      return service::Response::with_body(200, "application/json", "[]");
    });
    server = std::make_unique<server::testing::TestServer>(std::move(router));
  }
  std::vector<Seen> seen() const {
    std::lock_guard guard(shared->lock);
    return shared->seen;
  }
  bool wait_for_count(std::size_t count) const {
    using namespace std::chrono_literals;
    std::unique_lock guard(shared->lock);
    return shared->changed.wait_for(guard, 10s, [&] { return shared->seen.size() >= count; });
  }
  void release() {
    {
      std::lock_guard guard(shared->lock);
      shared->released = true;
    }
    shared->changed.notify_all();
  }
};

}  // namespace kolvo::ui::test_server
