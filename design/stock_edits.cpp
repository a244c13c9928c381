/*
 * Resolves which stocks an item is cut from and makes edited copies of a design. Lookups fall back
 * step by step, from the role's stock to the item's own and then to the first in the list, so a
 * reference to an absent id still resolves. The functions that ask which items use a stock go
 * through stocks_of_item and so share that rule. Edits build a new SessionDesign and leave the one
 * passed in untouched, and apply_stock_edits is where references to stocks left out are refused.
 */
#include "design/stock_edits.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/unicode.h"

namespace kolvo::design {
namespace {

// Points into the given list, so the result lasts only as long as that list; null when the id is
// absent. Ids are compared exactly.
const document::Stock* find_stock(std::span<const document::Stock> stocks, std::string_view id) {
  for (const document::Stock& stock : stocks) {
    if (stock.id == id) return &stock;
  }
  return nullptr;
}

// The item's own stock: the one it names when the list has it, else the first.
const document::Stock& own_stock(std::span<const document::Stock> stocks, const JobItem& item) {
  if (stocks.empty()) return builtin_default_stock();
  if (item.stock) {
    if (const document::Stock* named = find_stock(stocks, *item.stock)) return *named;
  }
  return stocks.front();
}

// The number of "stock-N", or none.
std::optional<std::uint32_t> stock_number(std::string_view id) {
  constexpr std::string_view prefix = "stock-";
  if (!id.starts_with(prefix) || id.size() == prefix.size()) return std::nullopt;
  std::string_view rest = id.substr(prefix.size());
  if (rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so value is at most the 32-bit maximum before the next
    // multiplication and the 64-bit sum cannot wrap, however long the id.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string item_label(std::size_t number, const JobItem& item) {
  return "item " + std::to_string(number) + " (" + std::string(item_product_id(item)) + ")";
}

// Asks about the stocks as resolved, not as named: an item that names an absent stock counts as
// cut from the one it falls back to.
bool is_cut_from(std::span<const document::Stock> stocks, const JobItem& item, std::string_view stock_id) {
  for (const document::Stock* stock : stocks_of_item(stocks, item)) {
    if (stock->id == stock_id) return true;
  }
  return false;
}

}  // namespace

const document::Stock& builtin_default_stock() {
  // A function-local static, so references handed out by own_stock and role_stock stay valid when
  // the list is empty.
  static const document::Stock stock{"stock-1", "", mark_base::Settings()};
  return stock;
}

Result<document::Stock> make_stock(std::string_view id, std::string_view name, mark_base::Settings params) {
  if (unicode::trim_white_space(id).empty()) return fail("a stock needs an id");
  return document::Stock{std::string(id), std::string(unicode::trim_white_space(name)), std::move(params)};
}

// Gaps are not filled: "stock-1", "stock-7" and "oak" give "stock-8".
std::string next_stock_id(std::span<const document::Stock> stocks) {
  std::optional<std::uint32_t> largest;
  for (const document::Stock& stock : stocks) {
    if (std::optional<std::uint32_t> number = stock_number(stock.id)) largest = std::max(largest.value_or(0), *number);
  }
  if (!largest) return "stock-1";
  std::uint32_t next = *largest == std::numeric_limits<std::uint32_t>::max() ? *largest : *largest + 1;
  return "stock-" + std::to_string(next);
}

document::Stock rename_stock(document::Stock stock, std::string_view name) {
  stock.name = std::string(unicode::trim_white_space(name));
  return stock;
}

// An absent name or absent params leaves that part as it is; params that are given replace the old
// settings whole rather than merging with them.
Result<SessionDesign> edit_stock(const SessionDesign& design, std::string_view id,
                                 const std::optional<std::string>& name, std::optional<mark_base::Settings> params) {
  auto found = std::find_if(design.stocks.begin(), design.stocks.end(), [&](const document::Stock& s) { return s.id == id; });
  if (found == design.stocks.end()) return fail("no stock " + std::string(id));
  document::Stock edited = *found;
  if (name) edited = rename_stock(std::move(edited), *name);
  if (params) edited.params = std::move(*params);
  SessionDesign result = design;
  // The copy holds its stocks in the same order, so the position found in the original serves here
  // too.
  result.stocks[static_cast<std::size_t>(found - design.stocks.begin())] = std::move(edited);
  return result;
}

// Nothing is built until all checks have passed. The list comes by value because it is moved into
// the result.
Result<SessionDesign> apply_stock_edits(const SessionDesign& design, std::vector<document::Stock> stocks) {
  if (stocks.empty()) return fail("a design needs at least one stock");
  for (std::size_t i = 0; i < stocks.size(); ++i) {
    for (std::size_t j = i + 1; j < stocks.size(); ++j) {
      if (stocks[i].id == stocks[j].id) return fail("two stocks are " + stocks[i].id);
    }
  }
  for (std::size_t i = 0; i < design.items.size(); ++i) {
    const JobItem& item = design.items[i];
    std::vector<const std::string*> named;
    if (item.stock) named.push_back(&*item.stock);
    // Each role entry is checked, whether or not the product declares that role, and disabled
    // items are checked like the others. Kept-aside items are not looked at.
    for (const auto& [role, id] : item.stock_roles) named.push_back(&id);
    for (const std::string* id : named) {
      if (!find_stock(stocks, *id)) {
        return fail(item_label(i + 1, item) + " is cut from " + *id + ", which the stocks leave out");
      }
    }
  }

  // Every retained set with the id of the stock it belongs to, the default
  // stock's first, so that a change of default stock moves no set to another
  // stock.
  document::OrderedMap<document::ParamSet> by_stock;
  // Compares ids, not contents: new settings for the same first stock are no change of default.
  // With no stocks before, there is no old default to move a set from.
  const bool default_changes = !design.stocks.empty() && design.stocks.front().id != stocks.front().id;
  if (default_changes && !design.retained_stock.empty()) {
    by_stock.insert_or_assign(design.stocks.front().id, design.retained_stock);
  }
  for (const auto& [id, set] : design.retained_stocks) {
    // The old default's set went in first and wins over an entry of retained_stocks under the same
    // id.
    if (!by_stock.contains(id)) by_stock.insert_or_assign(id, set);
  }

  SessionDesign result;
  result.retained_stock = design.retained_stock;
  // Example: the stocks "ply" and "oak", each with a retained set, are reordered to "oak", "ply".
  // The set of "oak" moves into retained_stock, and the loop below files that of "ply" under its
  // id in retained_stocks. A new default without a set gets an empty one, not the old default's.
  if (default_changes) {
    const document::ParamSet* carried = by_stock.find(stocks.front().id);
    result.retained_stock = carried ? *carried : document::ParamSet();
  }
  // Leaves out the default stock, whose set belongs in retained_stock alone. Dropping the first
  // element needs the non-empty list checked at the top.
  std::span<const document::Stock> further = std::span<const document::Stock>(stocks).subspan(1);
  for (const auto& [id, set] : by_stock) {
    if (find_stock(further, id)) result.retained_stocks.insert_or_assign(id, set);
  }
  // Moved only now, since front() and the span above still read the list. As result began blank, a
  // field added to SessionDesign has to be copied here too, or each stock edit loses it.
  result.stocks = std::move(stocks);
  result.items = design.items;
  result.kept_aside = design.kept_aside;
  result.layout = design.layout;
  result.extras = design.extras;
  result.unreadable = design.unreadable;
  return result;
}

const document::Stock& role_stock(std::span<const document::Stock> stocks, const JobItem& item, std::string_view role) {
  if (auto entry = item.stock_roles.find(std::string(role)); entry != item.stock_roles.end()) {
    if (const document::Stock* stock = find_stock(stocks, entry->second)) return *stock;
  }
  return own_stock(stocks, item);
}

std::vector<const document::Stock*> stocks_of_item(std::span<const document::Stock> stocks, const JobItem& item) {
  // The views refer to ids in the stocks or in the built-in default, not to locals, so they
  // outlast the loop over the roles.
  std::vector<std::string_view> ids;
  std::vector<product::StockRole> roles = item.product ? item.product->stock_roles() : std::vector<product::StockRole>{};
  if (roles.empty()) {
    ids.push_back(own_stock(stocks, item).id);
  } else {
    for (const product::StockRole& role : roles) ids.push_back(role_stock(stocks, item, role.id).id);
  }
  std::vector<const document::Stock*> used;
  // Walking the list rather than the ids gives list order and drops repeats: for stocks "ply",
  // "oak", "mdf" and roles cut from "mdf", "ply" and "mdf", the result is "ply", "mdf". An empty
  // list gives an empty result, because the built-in default is not part of it.
  for (const document::Stock& stock : stocks) {
    if (std::find(ids.begin(), ids.end(), stock.id) != ids.end()) used.push_back(&stock);
  }
  return used;
}

// Items are disabled rather than removed so that places, and with them fits_in, still hold. An
// item that was already disabled stays so.
std::vector<JobItem> items_for_stock(const SessionDesign& design, std::string_view stock_id) {
  std::vector<JobItem> items = design.items;
  for (JobItem& item : items) {
    if (!is_cut_from(design.stocks, item, stock_id)) item.enabled = false;
  }
  return items;
}

// Disabled items are named as well, since is_cut_from does not look at enabled.
std::vector<std::string> items_using_stock(const SessionDesign& design, std::string_view stock_id) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < design.items.size(); ++i) {
    if (is_cut_from(design.stocks, design.items[i], stock_id)) labels.push_back(item_label(i + 1, design.items[i]));
  }
  return labels;
}

}  // namespace kolvo::design
