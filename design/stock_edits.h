// Editing a design's stocks, and which stocks an item is cut from. The edits
// are pure (a new design or a failure sentence), so a session keeps its design
// when one fails.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/session_design.h"
#include "document/settings/stock.h"

namespace kolvo::design {

// Id "stock-1", no name, no settings: stands in where a stock must be named and
// the design has none. Made once, shared read-only.
const document::Stock& builtin_default_stock();

// "a stock needs an id" when the id is blank; the id is kept as given, the name trimmed.
Result<document::Stock> make_stock(std::string_view id, std::string_view name, mark_base::Settings params);

// "stock-" and one more than the largest number of the ids "stock-N" (N an
// unsigned 32-bit decimal, an optional "+" before it), saturating; "stock-1"
// when no id reads so.
std::string next_stock_id(std::span<const document::Stock> stocks);

document::Stock rename_stock(document::Stock stock, std::string_view name);

// A blank name clears it; "no stock {id}" when there is none.
Result<SessionDesign> edit_stock(const SessionDesign& design, std::string_view id,
                                 const std::optional<std::string>& name, std::optional<mark_base::Settings> params);

// Replaces the list whole. Fails with
// "a design needs at least one stock", "two stocks are {id}", or "item {n}
// ({product}) is cut from {id}, which the stocks leave out", in that order of
// checks. Retained sets of the stocks that go are dropped; each other set stays
// with its stock, also when the default stock changes.
Result<SessionDesign> apply_stock_edits(const SessionDesign& design, std::vector<document::Stock> stocks);

// The stock the role is cut from: the role's stock, else the item's own, else
// the first; the built-in default stock for an empty list.
const document::Stock& role_stock(std::span<const document::Stock> stocks, const JobItem& item, std::string_view role);

// The stocks the item is cut from, in list order, each once.
std::vector<const document::Stock*> stocks_of_item(std::span<const document::Stock> stocks, const JobItem& item);

// Every item, those not cut from the stock disabled in their copy.
std::vector<JobItem> items_for_stock(const SessionDesign& design, std::string_view stock_id);

// "item {n} ({product})" for each item cut from the stock, numbered from 1.
std::vector<std::string> items_using_stock(const SessionDesign& design, std::string_view stock_id);

}  // namespace kolvo::design
