// The design as a server session holds and edits it. Repair makes it from a
// design document; the save turns it back into one. Plain data that copies
// deeply (products are shared, immutable handles).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "document/decal.h"
#include "document/design_document.h"
#include "document/settings/stock.h"
#include "mark_base/settings.h"
#include "product/product.h"

namespace kolvo::design {

struct JobItem {
  std::shared_ptr<const product::Product> product;
  mark_base::Settings params;  // by key
  document::ParamSet retained;      // keys the product does not declare, originals of repaired values
  std::vector<document::Decal> decals;
  std::vector<document::Decal> kept_decals;  // set aside: they cannot be drawn
  // Each kept-aside decal's place among all the item's decals as the file held
  // them, so a save puts it back; empty or short: the rest go last.
  std::vector<std::size_t> kept_decal_places;
  std::vector<document::Mount> mounts;
  std::vector<document::Mount> kept_mounts;  // set aside: they cannot be cut
  std::string order;
  document::OrderPlacing placing;
  std::optional<std::size_t> fits_in;  // the box item's place in the cut list, as the file keeps it
  bool stacked = false;
  document::FillFinish fill_finish = document::FillFinish::Inherit;
  std::optional<std::string> stock;                // none: the default stock
  std::map<std::string, std::string> stock_roles;  // role name to stock id
  std::uint32_t quantity = 1;
  bool enabled = true;

  // An enabled item with no decals or mounts; a quantity of 0 fails with
  // "quantity must be >= 1, got 0".
  static Result<JobItem> create(std::shared_ptr<const product::Product> product, mark_base::Settings params,
                                std::uint32_t quantity);
};

// Kept so that a save loses nothing of it.
struct KeptAsideItem {
  std::string product;  // the product id
  document::ParamSet params;
  std::vector<document::Decal> decals;
  std::vector<document::Mount> mounts;
  std::string order;
  document::OrderPlacing placing;
  std::optional<std::string> stock;
  std::map<std::string, std::string> stock_roles;
  std::uint32_t quantity = 1;
  bool enabled = true;
  std::vector<document::PiecePose> layout;  // where its pieces lay in the manual layout
  friend bool operator==(const KeptAsideItem&, const KeptAsideItem&) = default;
};

struct SessionDesign {
  std::vector<document::Stock> stocks;            // the default stock first; ids unique
  document::ParamSet retained_stock;              // the default stock's retained set
  document::OrderedMap<document::ParamSet> retained_stocks;  // stock id to the retained set of each further stock
  std::vector<JobItem> items;
  std::vector<KeptAsideItem> kept_aside;
  std::vector<document::PiecePose> layout;
  document::OrderedMap<document::ValueTree> extras;
  std::vector<document::ValueTree> unreadable;
};

// What every session design holds to, whatever edits or repairs made it:
// stock ids are unique; each piece of the manual layout, and of each
// kept-aside item's own poses, is placed once; an item's `fits_in` names
// another item of the cut list. Fails with the first broken rule's sentence.
// The tests check it on every design they build.
Status check_session_design(const SessionDesign& design);

// Empty for an item without a product.
std::string_view item_product_id(const JobItem& item);

}  // namespace kolvo::design
