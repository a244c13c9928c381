// The lookups into the open design that the view, preview, item, decal,
// component and export routes share. Waiting for a stock's nest is the
// rebuild's `await_stock_job`; building a new item is new_item.h's.
//
// Locks: the functions that take a session take its mutex only to read or
// copy, and release it before they return; `find_item` reads the list in
// place, so its caller holds the mutex.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "server/designs/frame/frame.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "service/router/http.h"

namespace kolvo::server {

// The place (from 0) of the first item whose id equals `id` byte for byte.
// Else NotFound "unknown item: {id}. An item id is ... the item's place in the list",
// followed by "; the item at place {id} is {item id}" when `id`, trimmed of
// Unicode white space, is a whole decimal number (ASCII digits, at most one
// leading "+", within 64 bits) below the number of items; {id} is written as
// given, untrimmed.
EditResult<std::size_t> find_item(std::span<const StoredItem> items, std::string_view id);

// The refusal of a piece id no piece of the stock's job has, naming the
// member or parameter that gave it: "piece_id '2/ruler#0' names no piece cut
// from this stock: give the piece_id of one of getLayout's placements".
std::string unknown_piece_message(std::string_view member, std::string_view piece_id);

// The stock's settings (none: the default stock): a copy of the default
// stock's parameters for it, another stock's resolved afresh; else NotFound
// "no stock {id}". Never waits for a nest.
EditResult<document::ParamSet> session_stock_params(DesignSession& session, const std::optional<std::string>& stock_id);

// The catalog's product of that id, shared; else 404 "not_found"
// "unknown product: {id}" (the id as given).
Result<std::shared_ptr<const product::Product>, ApiError> find_catalog_product(const design::Catalog& catalog,
                                                                               std::string_view id);

// The query's `stock` member, decoded and untrimmed (possibly empty); none
// when the query holds no `stock` pair. A repeated `stock` or a malformed
// escape is the framework's plain-text 400. The caller trims it; a blank
// value means the default stock.
FrameResult<std::optional<std::string>> extract_stock_query(const service::Request& request);

std::vector<StoredItem> lock_items_copy(DesignSession& session);

}  // namespace kolvo::server
