// Stand-ins the route tests share: the plain product that builds what a
// test gives it, a product with no assembled view, an empty pack to hold a
// test's own catalog, a design's events that only count updates, an outbox
// sink that keeps every frame, and a gate a server thread waits at until the
// test opens it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "product/pack.h"
#include "product/tests/stub_product.h"
#include "server/events/design_events.h"
#include "service/outbox/outbox.h"

namespace kolvo::server::testing {

using product::test::PlainProduct;

// Two 60 x 40 plates, "top" and "side", that name no fold root: the product
// has no assembled view, with decals or without.
class LooseProduct final : public PlainProduct {
 public:
  LooseProduct() : PlainProduct("loose") {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    std::vector<part::CutListEntry> parts;
    for (const char* name : {"top", "side"})
      parts.push_back({part::PartGeometry(name, geometry::Polygon::rect(0, 0, 60, 40).value(), 5), 1});
    return parts;
  }
  Result<std::optional<product::PlacedParts>> assembly(const product::Settings&) const override {
    return std::optional<product::PlacedParts>{};
  }
  Result<std::optional<product::PlacedParts>> assembly_with_decals(
      const product::Settings&, const std::vector<std::shared_ptr<const product::Decal>>&) const override {
    return std::optional<product::PlacedParts>{};
  }
};

// A pack "test" that lists nothing: a test puts its own products in the
// catalog beside it.
class EmptyPack final : public product::Pack {
 public:
  explicit EmptyPack(product::PackTypeId type) : type_(type) {}
  product::PackTypeId type_id() const override { return type_; }
  std::string_view id() const override { return "test"; }
  std::string_view title() const override { return "Test"; }
  std::vector<std::shared_ptr<product::ProductSource>> products() const override { return {}; }
  std::vector<product::CatalogEntry> shelves() const override { return {}; }
  std::vector<std::string_view> required_packs() const override { return {}; }
  std::vector<std::pair<std::string_view, std::string_view>> renamed() const override { return {}; }
  std::string_view version() const override { return "1"; }
  std::string_view type_name() const override { return "test"; }

 private:
  product::PackTypeId type_;
};

// A design's events that count the design-updated ones and drop the rest.
class CountedEvents final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t, api_model::SheetSummary) override { ++updates; }
  void design_progress(std::string_view, std::string_view, std::size_t, std::size_t) override {}
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}
  std::atomic<int> updates = 0;
};

// Every frame an outbox hands over, in order.
class RecordingSink final : public service::OutboxSink {
 public:
  Status send(std::string_view text) override {
    std::lock_guard lock(mutex_);
    frames_.emplace_back(text);
    return ok();
  }
  void close(std::uint16_t, std::string_view) override {}
  std::vector<std::string> frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> frames_;
};

// A gate a server thread waits at (two minutes at the most: a busy machine
// may take long over what the test does meanwhile), opened by the test.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  bool passed = false;
  void enter_and_wait() {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(120), [&] { return open; });
    passed = true;
  }
  // Whether the thread at the gate has gone on: what happened before this
  // says false happened while it still waited (whatever the clock says).
  bool has_passed() {
    std::lock_guard lock(mutex);
    return passed;
  }
  bool wait_entered() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

}  // namespace kolvo::server::testing
