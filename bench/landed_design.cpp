#include "bench/landed_design.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "assembly/assembled_view.h"
#include "product/defined_pack.h"
#include "product/product_services.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::bench_support {

namespace {

using namespace kolvo::server;

class QuietEvents final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t, api_model::SheetSummary) override {}
  void design_progress(std::string_view, std::string_view, std::size_t, std::size_t) override {}
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}
};

std::shared_ptr<const product::Product> catalog_product(std::string_view id) {
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    if (!pack) continue;
    for (const auto& source : pack->products())
      if (auto p = source->instantiate(); p->id() == id) return std::shared_ptr<const product::Product>(std::move(p));
  }
  return nullptr;
}

}  // namespace

LandedDesign::~LandedDesign() {
  if (threads) threads->close();
}

Result<std::unique_ptr<LandedDesign>> land_twenty_item_design(double sheet_w, double sheet_l) {
  product::install_product_services();
  assembly::install_assembly_services();
  auto landed = std::make_unique<LandedDesign>();
  landed->threads = std::make_shared<NestThreads>();
  DesignState state;
  state.stocks.default_params.insert_or_assign("SHEET_W", sheet_w);
  state.stocks.default_params.insert_or_assign("SHEET_L", sheet_l);
  state.stocks.default_params.insert_or_assign("T", 6.0);
  const char* ids[] = {"tray", "tag", "plate", "ruler"};
  for (int i = 0; i < 20; ++i) {
    StoredItem item;
    item.id = "item-" + std::to_string(i);
    item.body.product = catalog_product(ids[i % 4]);
    if (!item.body.product) return fail(std::string("no catalog product ") + ids[i % 4]);
    item.body.order = std::to_string(100 + i % 3);
    state.items.push_back(std::move(item));
  }
  SectionReaders readers;
  readers.machine = [] { return Result<mark::Settings>(mark::Settings()); };
  landed->session = std::make_shared<DesignSession>("bench", std::make_shared<QuietEvents>(), readers, landed->threads,
                                                    design::ParamSet{}, std::move(state));
  DesignSession& session = *landed->session;
  {
    std::lock_guard lock(session.mutex);
    auto related = resolve_item_relations(session.state.items, item_stock_params(session.state));
    auto rebuilt = related ? rebuild_and_start_nest(landed->session, session.state) : related;
    if (rebuilt) rebuilt = commit_rebuild(session, session.state);
    if (!rebuilt) return fail(rebuilt.error().text());
  }
  auto job = await_stock_job(session, std::nullopt);
  if (!job) return fail(job.error().text());
  landed->boards = (*job)->boards.size();
  return landed;
}

}  // namespace kolvo::bench_support
