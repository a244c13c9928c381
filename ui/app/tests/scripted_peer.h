// A scripted peer for the window logic's server tests: it answers the
// design's reads and writes with one real design's body and records every
// request (method, path, body, query) in arrival order, so a test sees the
// exact bytes each edit sends. A CAM settings patch is merged into the body
// it answers, so later answers carry it as the server's would; every other
// write answers the body unchanged, a job export an empty export, a layout
// mode change a refusal.
//
// What it refuses is the test's to set in `shared` (the item PATCH or the
// CAM PATCH numbered from 1, the library save); the first placements read
// waits for `release` when `hold` is set.
//
// Header only, beside the other server test support of the UI logic: the
// logic's testing library links no server.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/tests/test_server.h"
#include "service/router/router.h"

namespace kolvo::ui::test_server {

class ScriptedPeer {
 public:
  struct Seen {
    std::string method, path, body;
    std::string query{};  // most requests have none
    friend bool operator==(const Seen&, const Seen&) = default;
  };
  struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Seen> seen;
    std::string design;
    std::size_t item_patches = 0;
    std::size_t refuse_item_patch = 0;
    std::size_t cam_patches = 0;
    std::size_t refuse_cam_patch = 0;
    bool library_fails = false;
    bool hold = false;
    bool released = false;
  };

  explicit ScriptedPeer(std::string design_body) {
    shared->design = std::move(design_body);
    service::Router router;
    const auto design = [shared = shared](service::Request& r) {
      record(*shared, r);
      std::lock_guard guard(shared->lock);
      return service::Response::with_body(200, "application/json", shared->design);
    };
    for (const char* path : {"/designs/{id}/stocks", "/designs/{id}/stocks/{stock}/move",
                             "/designs/{id}/items/{item}/move", "/designs/{id}/items/{item}/decals"})
      router.route("POST", path, design);
    router.route("GET", "/designs/{id}", design);
    router.route("PATCH", "/designs/{id}/stock", design);
    router.route("PATCH", "/designs/{id}/stocks/{stock}", design);
    router.route("DELETE", "/designs/{id}/stocks/{stock}", design);
    router.route("PATCH", "/designs/{id}/items/{item}/decals/{decal}", design);
    router.route("DELETE", "/designs/{id}/items/{item}/decals/{decal}", design);
    router.route("PATCH", "/designs/{id}/items/{item}", [design, shared = shared](service::Request& r) {
      if (!counted_refusal(*shared, shared->item_patches, shared->refuse_item_patch)) return design(r);
      record(*shared, r);
      return service::Response::with_body(422, "application/json", R"({"code":"invalid","message":"item is locked"})");
    });
    router.route("PATCH", "/designs/{id}/cam", [shared = shared](service::Request& r) {
      record(*shared, r);
      if (counted_refusal(*shared, shared->cam_patches, shared->refuse_cam_patch))
        return service::Response::with_body(422, "application/json",
                                            R"({"code":"invalid","message":"the CAM settings are locked"})");
      std::lock_guard guard(shared->lock);
      nlohmann::json body = nlohmann::json::parse(shared->design);
      body["cam"].merge_patch(nlohmann::json::parse(r.body));
      body["revision"] = body.value("revision", 0) + 1;
      shared->design = body.dump();
      return service::Response::with_body(200, "application/json", shared->design);
    });
    // The layout's mode is refused: a test sees which layout requests follow.
    router.route("POST", "/designs/{id}/layout/mode", [shared = shared](service::Request& r) {
      record(*shared, r);
      return service::Response::with_body(409, "application/json", R"({"code":"conflict","message":"the layout is busy"})");
    });
    router.route("POST", "/designs/{id}/export-job", [shared = shared](service::Request& r) {
      record(*shared, r);
      return service::Response::with_body(
          200, "application/json", R"({"folder":"/x","projects":[],"files":[],"warnings":[],"no_gcode":null})");
    });
    router.route("GET", "/designs/{id}/placements", [shared = shared](service::Request& r) {
      record(*shared, r);
      std::unique_lock guard(shared->lock);
      if (shared->hold)
        shared->changed.wait_for(guard, std::chrono::seconds(60), [&] { return shared->released; });
      return service::Response::with_body(200, "application/json", "[]");
    });
    router.route("GET", "/stock-library", [shared = shared](service::Request& r) {
      record(*shared, r);
      return service::Response::with_body(200, "application/json", R"([{"name":"Oak 18/2","params":{}}])");
    });
    router.route("PUT", "/stock-library/{name}", [shared = shared](service::Request& r) {
      record(*shared, r);
      bool fails = false;
      {
        std::lock_guard guard(shared->lock);
        fails = shared->library_fails;
      }
      if (fails)
        return service::Response::with_body(422, "application/json",
                                            R"({"code":"library_error","message":"library.toml is read-only"})");
      return service::Response::with_body(200, "application/json", R"({"name":"Oak 18/2","params":{"MATERIAL":"oak"}})");
    });
    server = std::make_unique<server::testing::TestServer>(std::move(router));
  }

  std::vector<Seen> seen() const {
    std::lock_guard guard(shared->lock);
    return shared->seen;
  }
  // Every request but the reads.
  std::vector<Seen> writes() const {
    std::vector<Seen> found;
    for (const Seen& s : seen())
      if (s.method != "GET") found.push_back(s);
    return found;
  }
  std::size_t count(const std::string& method, const std::string& path) const {
    std::size_t n = 0;
    for (const Seen& s : seen()) n += s.method == method && s.path == path;
    return n;
  }
  bool wait_for_count(std::size_t count) const {
    std::unique_lock guard(shared->lock);
    return shared->changed.wait_for(guard, std::chrono::seconds(30), [&] { return shared->seen.size() >= count; });
  }
  void release() {
    {
      std::lock_guard guard(shared->lock);
      shared->released = true;
    }
    shared->changed.notify_all();
  }

  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::unique_ptr<server::testing::TestServer> server;

 private:
  static void record(Shared& shared, const service::Request& r) {
    {
      std::lock_guard guard(shared.lock);
      shared.seen.push_back({r.method, r.path, r.body, r.query});
    }
    shared.changed.notify_all();
  }
  // Counts one request of its kind; whether it is the one to refuse.
  static bool counted_refusal(Shared& shared, std::size_t& count, const std::size_t& refuse) {
    std::lock_guard guard(shared.lock);
    return ++count == refuse;
  }
};

}  // namespace kolvo::ui::test_server
