/*
 * Fills a design with twenty catalog items on one board size, rebuilds and commits it, and waits
 * until its nest has landed. One entry point makes its own threads and session and keeps the board
 * count; the other refills a session that is already in use. Both go through the same fill and the
 * same rebuild, and a failing step returns its error to the caller. The session's mutex guards the
 * changes to a live state and is released before the wait for the nest.
 */
#include "bench/landed_design.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "assembly/assembled_view.h"
#include "product/defined_pack.h"
#include "product/product_services.h"
#include "product/tests/catalog_product.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/events/tests/silent_events.h"

namespace kolvo::bench_support {

namespace {

using namespace kolvo::server;

using kolvo::product::catalog::catalog_product;
using kolvo::server::testing::SilentEvents;

}  // namespace

// The body runs before the members are released, so the session still exists while the threads
// close. The pointer is null in a design that was only default-constructed.
LandedDesign::~LandedDesign() {
  if (threads) threads->close();
}

namespace {

// The twenty items and the stock's size, on a state that has a stock.
Status fill_twenty_items(DesignState& state, double sheet_w, double sheet_l) {
  product::install_product_services();
  assembly::install_assembly_services();
  state.stocks.default_params.insert_or_assign("SHEET_W", sheet_w);
  state.stocks.default_params.insert_or_assign("SHEET_L", sheet_l);
  state.stocks.default_params.insert_or_assign("T", 6.0);
  const char* ids[] = {"tray", "tag", "plate", "ruler"};
  // A session that already has items loses them here, so a second call gives twenty items again,
  // not forty, and the ids stay unique.
  state.items.clear();
  for (int i = 0; i < 20; ++i) {
    StoredItem item;
    item.id = "item-" + std::to_string(i);
    // The index cycles through four ids, which gives five items of each; item-0, item-4 and so on
    // are trays.
    item.body.product = catalog_product(ids[i % 4]);
    if (!item.body.product) return fail(std::string("no catalog product ") + ids[i % 4]);
    // Orders 100 and 101 get seven items each and 102 gets six. Three orders against four products
    // means that each order mixes all the products.
    item.body.order = std::to_string(100 + i % 3);
    state.items.push_back(std::move(item));
  }
  return ok();
}

// Rebuilds, commits and waits for the nest of the default stock.
Result<std::size_t> rebuild_and_land(const std::shared_ptr<DesignSession>& landed) {
  DesignSession& session = *landed;
  {
    std::lock_guard lock(session.mutex);
    auto related = resolve_item_relations(session.state.items, item_stock_params(session.state));
    // An error from the relations is carried on into rebuilt, which skips both the rebuild and the
    // commit, so the one check below reports whichever step failed first.
    auto rebuilt = related ? rebuild_and_start_nest(landed, session.state) : related;
    if (rebuilt) rebuilt = commit_rebuild(session, session.state);
    if (!rebuilt) return fail(rebuilt.error().text());
  }
  auto job = await_stock_job(session, std::nullopt);
  if (!job) return fail(job.error().text());
  return (*job)->boards.size();
}

}  // namespace

Result<std::unique_ptr<LandedDesign>> land_twenty_item_design(double sheet_w, double sheet_l) {
  auto landed = std::make_unique<LandedDesign>();
  landed->threads = std::make_shared<NestThreads>();
  DesignState state;
  // No lock is needed yet: the state is local until it is moved into the new session.
  KOLVO_TRY_STATUS(fill_twenty_items(state, sheet_w, sheet_l));
  SectionReaders readers;
  readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
  landed->session = std::make_shared<DesignSession>("bench", std::make_shared<SilentEvents>(), readers, landed->threads,
                                                    document::ParamSet{}, std::move(state));
  KOLVO_TRY(landed->boards, rebuild_and_land(landed->session));
  return landed;
}

Result<std::string> land_twenty_items_in(const std::shared_ptr<DesignSession>& session, double sheet_w,
                                         double sheet_l) {
  {
    std::lock_guard lock(session->mutex);
    // The block ends before rebuild_and_land because that takes the same mutex itself.
    KOLVO_TRY_STATUS(fill_twenty_items(session->state, sheet_w, sheet_l));
  }
  KOLVO_TRY_STATUS(rebuild_and_land(session));
  return std::string("item-0");
}

}  // namespace kolvo::bench_support
