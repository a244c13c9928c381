/*
 * Answers the lookups that several routes share, each in the failure type its callers pass on: an
 * edit failure for items and stocks, an API error for catalog products, a frame result for the
 * query. The functions given a session lock its mutex and hand back copies, so a caller works on
 * them without the lock. `find_item` takes no lock and returns an index, which holds only while
 * the list it was given stays unchanged.
 */
#include "server/designs/lookups/lookups.h"

#include <charconv>
#include <cstdint>
#include <mutex>

#include "base/unicode.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

std::string unknown_piece_message(std::string_view member, std::string_view piece_id) {
  return std::string(member) + " '" + std::string(piece_id) +
         "' names no piece cut from this stock: give the piece_id of one of getLayout's placements";
}

namespace {

// A whole non-negative decimal number of ASCII digits after at most one "+",
// within 64 bits; none for anything else (a sign alone, "-1", "2.0", 2^64).
std::optional<std::uint64_t> item_place_number(std::string_view text) {
  // `std::from_chars` accepts no leading "+", so one is dropped here; a second sign then fails the
  // digit test below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t number = 0;
  // The text is all digits by now, so what can still fail is the range: 18446744073709551616
  // (2^64) sets the error and gives none.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

EditResult<std::size_t> find_item(std::span<const StoredItem> items, std::string_view id) {
  for (std::size_t place = 0; place < items.size(); ++place)
    if (items[place].id == id) return place;
  std::string message = "unknown item: " + std::string(id) +
                        ". An item id is the `id` of an entry in getDesign's `items`; a layout piece's `item_id` "
                        "names its item the same way, while the number that starts its `piece_id` is the item's "
                        "place in the list";
  // The number only enriches the message and never resolves the item. With three items, an
  // unmatched "2" is told the id of `items[2]`, while "3" gets no hint.
  if (const std::optional<std::uint64_t> place = item_place_number(unicode::trim_white_space(id));
      place && *place < items.size())
    message += "; the item at place " + std::string(id) + " is " + items[*place].id;
  return fail(EditFailure::not_found(std::move(message)));
}

EditResult<document::ParamSet> session_stock_params(DesignSession& session, const std::optional<std::string>& stock_id) {
  std::lock_guard lock(session.mutex);
  const StockSet& stocks = session.state.stocks;
  // The default id is read under the same lock as the set it is looked up in, so the two agree.
  const std::string id = stock_id.value_or(stocks.default_id);
  std::optional<document::ParamSet> params = stock_params_by_name(stocks, id);
  if (!params) return fail(EditFailure::not_found("no stock " + id));
  return std::move(*params);
}

Result<std::shared_ptr<const product::Product>, ApiError> find_catalog_product(const design::Catalog& catalog,
                                                                               std::string_view id) {
  std::shared_ptr<const product::Product> product = catalog.find_product(id);
  if (product == nullptr) return Unexpected<ApiError>{api_error("not_found", "unknown product: " + std::string(id))};
  return product;
}

FrameResult<std::optional<std::string>> extract_stock_query(const service::Request& request) {
  return extract_query_text(request, "stock");
}

std::vector<StoredItem> lock_items_copy(DesignSession& session) {
  std::lock_guard lock(session.mutex);
  return session.state.items;
}

}  // namespace kolvo::server
