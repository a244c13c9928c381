#include "job/assemble_job.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "base/unicode.h"
#include "job/item_parts.h"
#include "job/piece_cache.h"

namespace kolvo::job {
namespace {

using nest::NestError;
using part::CutListEntry;

// The id of the part's stock role: the first role listing it, else the
// product's first role. Only asked of a product that declares roles.
const std::string& part_role(const std::vector<product::StockRole>& roles, std::string_view part) {
  for (const product::StockRole& role : roles) {
    if (std::find(role.parts.begin(), role.parts.end(), part) != role.parts.end()) return role.id;
  }
  return roles.front().id;
}

// Whether a share entry takes the part of that name.
class ShareFilter {
 public:
  ShareFilter(const ItemStockShare& share, const product::Product& product)
      : share_(share), roles_(product.stock_roles()) {}
  bool takes(std::string_view part) const {
    if (!share_.roles || roles_.empty()) return true;
    const std::string& role = part_role(roles_, part);
    return std::find(share_.roles->begin(), share_.roles->end(), role) != share_.roles->end();
  }

 private:
  const ItemStockShare& share_;
  std::vector<product::StockRole> roles_;
};

// The item built under its share entry: its own lists, then what the entry
// takes appended to the job's.
Result<void, NestError> build_shared_item(std::vector<part::JobPart>& pieces,
                                          std::vector<part::SharedCutListEntry>& parts,
                                          const design::JobItem& item, const ItemStockShare& share, std::size_t place) {
  std::vector<part::JobPart> own_pieces;
  std::vector<std::vector<part::SharedCutListEntry>> own_parts;
  KOLVO_TRY_STATUS(
      build_item_parts(own_pieces, own_parts, item, order_settings(share.settings, item.params, item.order), place));
  const ShareFilter filter(share, *item.product);
  for (part::JobPart& piece : own_pieces) {
    if (filter.takes(piece.geometry->name)) pieces.push_back(std::move(piece));
  }
  if (pieces.size() > MAX_JOB_PIECES) return nest::fail(too_many_pieces(pieces.size(), false));
  for (std::vector<part::SharedCutListEntry>& list : own_parts) {
    for (part::SharedCutListEntry& part : list) {
      if (!filter.takes(part.geometry->name)) continue;
      if (part.quantity < 1) return nest::fail(NestError::input("quantity must be >= 1, got 0"));
      parts.push_back(std::move(part));
    }
  }
  return {};
}

// The pieces of every item, built side by side on the program's workers into
// the piece store, so that the job's assembly below, item after item in
// order, finds each build there. Only an item built under one settings map is
// built ahead; a numbered item's copies each have their own and are built in
// turn. A build that fails keeps nothing: the assembly meets its failure.
// Items whose pieces the store already holds are left to the assembly, which
// reads them there: after an edit that is every item but the edited one.
void prebuild_item_pieces(const mark_base::Settings& settings, const std::vector<design::JobItem>& items,
                          const ItemStockShares& shares) {
  struct Ahead {
    std::shared_ptr<const product::Product> product;
    mark_base::Settings settings;
  };
  std::vector<Ahead> ahead;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const design::JobItem& item = items[i];
    if (!item.enabled || item.product == nullptr) continue;
    const ItemStockShare* share = i < shares.size() && shares[i] ? &*shares[i] : nullptr;
    mark_base::Settings built = order_settings(share ? share->settings : settings, item.params, item.order);
    if (built.read_keys() != nullptr) continue;  // never kept
    if (item.quantity > 1 && !unicode::trim_white_space(built.text_or_number("SERIAL_NO", "")).empty()) continue;
    if (product_pieces_kept(item.product, built)) continue;
    ahead.push_back({item.product, std::move(built)});
  }
  if (ahead.size() < 2) return;
  (void)parallel_map(std::span<Ahead>(ahead), [](Ahead& each) {
    if (current_token_cancelled()) return false;
    return built_product_pieces(each.product, each.settings).has_value();
  });
}

}  // namespace

Result<std::vector<std::string>> item_warnings(const design::JobItem& item, const mark_base::Settings& stock) {
  if (!item.product) return fail("the item has no product");
  return kept_product_warnings(item.product, order_settings(stock, item.params, item.order));
}

Result<BuiltJob, NestError> assemble_job(const mark_base::Settings& settings, const std::vector<design::JobItem>& items,
                                         const ItemStockShares& shares, ProgressSink* progress) {
  prebuild_item_pieces(settings, items, shares);
  BuiltJob job;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (current_token_cancelled()) return nest::fail(NestError::cancelled());
    const design::JobItem& item = items[i];
    if (item.enabled) {
      const ItemStockShare* share = i < shares.size() && shares[i] ? &*shares[i] : nullptr;
      if (share == nullptr) {
        std::vector<std::vector<part::SharedCutListEntry>> lists;
        KOLVO_TRY_STATUS(
            build_item_parts(job.pieces, lists, item, order_settings(settings, item.params, item.order), i));
        for (std::vector<part::SharedCutListEntry>& list : lists) {
          for (part::SharedCutListEntry& part : list) job.geometries.push_back(std::move(part));
        }
      } else {
        KOLVO_TRY_STATUS(build_shared_item(job.pieces, job.geometries, item, *share, i));
      }
    }
    if (progress != nullptr) progress->report("assemble", i + 1, items.size());
  }
  if (current_token_cancelled()) return nest::fail(NestError::cancelled());
  job.items = items;
  job.settings = settings;
  return job;
}

}  // namespace kolvo::job
