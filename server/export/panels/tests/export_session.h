// An open design for the export's tests: a real session whose edits rebuild
// and nest on the server's nest threads, with small products whose parts are
// plain plates, so the boards are known without knowing the nest.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "part/part_geometry.h"
#include "product/tests/stub_product.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/state/design_state.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/events/tests/silent_events.h"

namespace kolvo::server::testing {

// Plates named and sized as given, each with its count; a part may carry a
// back face (engraved from the back), and the build may fail.
class PlateProduct final : public product::test::StubProduct {
 public:
  struct Plate {
    std::string name;
    double w = 10;
    double h = 10;
    std::uint32_t count = 1;
    bool back = false;
    double pocket = 0;  // depth of a pocket over the middle half of the plate; 0: none
  };
  PlateProduct(std::string id, std::string title, std::vector<Plate> plates)
      : StubProduct(std::move(id), {"misc", "Misc", std::nullopt, false}),
        title_(std::move(title)),
        plates_(std::move(plates)) {}
  std::string title() const override { return title_; }
  // Ignores the settings: the list depends only on the plates given to the constructor, so a test
  // knows its pieces beforehand. `value()` is called on each outline unchecked, so plates need a
  // size that `rect` accepts.
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    std::vector<part::CutListEntry> parts;
    for (const Plate& p : plates_) {
      part::PartGeometry part(p.name, geometry::Polygon::rect(0, 0, p.w, p.h).value(), 6.0);
      // The back face repeats the front's outline and engraves a square from 2 to 5 each way, so a
      // plate with a back should be larger than 5 by 5. Setting `back` is also what makes
      // `unpinned_two_sided_boards` count a board as two-sided.
      if (p.back) {
        part.back = std::make_unique<part::PartGeometry>(p.name, geometry::Polygon::rect(0, 0, p.w, p.h).value(), 6.0);
        part.back->engrave_contours.push_back(geometry::Polygon::rect(2, 2, 5, 5).value());
      }
      if (p.pocket > 0) {
        // The pocket runs from a quarter to three quarters of each side: on a 40 by 20 plate, from
        // 10 to 30 and from 5 to 15.
        part.pockets.push_back(part::Pocket{
            std::nullopt, geometry::Polygon::rect(p.w / 4, p.h / 4, 3 * p.w / 4, 3 * p.h / 4).value(), p.pocket,
            true, false});
      }
      parts.push_back({std::move(part), p.count});
    }
    return parts;
  }
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override {
    return std::vector<std::string>{};
  }
  Status check(const product::Settings&) const override { return ok(); }

 private:
  std::string title_;
  std::vector<Plate> plates_;
};

// One tray gives three pieces, two long walls and a base.
inline std::shared_ptr<const product::Product> tray() {
  return std::make_shared<PlateProduct>("tray", "Tray",
                                        std::vector<PlateProduct::Plate>{{"long_wall", 120, 40, 2}, {"base", 80, 50, 1}});
}
inline std::shared_ptr<const product::Product> tag() {
  return std::make_shared<PlateProduct>("Tag_01", "Tag", std::vector<PlateProduct::Plate>{{"tag", 30, 20, 1}});
}

// The item names no stock; a test that wants it on another one sets `body.stock` afterwards.
inline StoredItem item_of(std::string id, std::shared_ptr<const product::Product> product, std::string order = {},
                          std::uint32_t quantity = 1) {
  StoredItem item;
  item.id = std::move(id);
  item.body.product = std::move(product);
  item.body.order = std::move(order);
  item.body.quantity = quantity;
  return item;
}

inline document::ParamSet board_params(double w, double l, std::string machining = "laser") {
  document::ParamSet params;
  params.insert_or_assign("SHEET_W", w);
  params.insert_or_assign("SHEET_L", l);
  // The same 6.0 that `PlateProduct` gives its parts.
  params.insert_or_assign("T", 6.0);
  params.insert_or_assign("MACHINING", machining);
  return params;
}

// The same values in the form the design's other stocks hold, while the default stock takes the
// `ParamSet` itself.
inline mark_base::Settings board_settings(double w, double l, std::string machining = "laser") {
  return params_to_map(board_params(w, l, std::move(machining)));
}

struct ExportSession {
  // Declared before `session`, so it is destroyed after it.
  std::shared_ptr<NestThreads> threads = std::make_shared<NestThreads>();
  std::shared_ptr<DesignSession> session;
  std::shared_ptr<mark_base::Settings> machine = std::make_shared<mark_base::Settings>();

  explicit ExportSession(document::ParamSet params = board_params(400, 300)) {
    DesignState state;
    state.stocks.default_params = std::move(params);
    SectionReaders readers;
    // The reader shares the `machine` pointer and copies the settings on each call, so a test can
    // change `*machine` after construction and the next read sees it.
    readers.machine = [m = machine] { return Result<mark_base::Settings>(*m); };
    session = std::make_shared<DesignSession>("design-1", std::make_shared<SilentEvents>(), readers, threads,
                                              document::ParamSet{}, std::move(state));
  }
  // Closes the threads while the session member is still alive, since members are released only
  // after this body has run.
  ~ExportSession() { threads->close(); }

  // The edit protocol of the edit routes: change, resolve, rebuild, commit.
  void edit(const std::function<void(DesignState&)>& change) {
    // Held until the commit, so `change` runs under the lock and should touch only the state it is
    // given.
    std::lock_guard lock(session->mutex);
    DesignState& state = session->state;
    change(state);
    // Relations are resolved after the change and before the rebuild, so the rebuild works on
    // resolved items. A failed assertion returns from `edit` alone: the changed state stays and
    // the calling test goes on.
    ASSERT_TRUE(resolve_item_relations(state.items, item_stock_params(state)));
    // The nest is only started here; a test that needs its boards waits through `await_stock_job`.
    const EditResult<> rebuilt = rebuild_and_start_nest(session, state);
    ASSERT_TRUE(rebuilt) << rebuilt.error().text();
    ASSERT_TRUE(commit_rebuild(*session, state));
  }
};

}  // namespace kolvo::server::testing
