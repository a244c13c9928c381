// Whether a cut-list item is acceptable on a stock before it is built. The
// checks build and change nothing and keep no state; each answers success or
// one sentence (the product's or the settings validation's passed on unchanged).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/session_design.h"
#include "mark_base/settings.h"

namespace kolvo::design {

// Keys of the board a part is cut from: the job's stock owns them and an item
// may never set them (exact, case-sensitive).
inline constexpr std::string_view kSharedStockParams[] = {"T",         "TOOL",      "KERF",      "MATERIAL",
                                                          "JOINT_FIT", "FIT_LOOSE", "FIT_TIGHT", "MACHINING",
                                                          "CURVE_TOL", "TAB_RECESS", "SCORE_EDGES"};

bool is_shared_stock_param(std::string_view key);

// The item's overrides over the stock's settings, ORDER_NO (empty for none)
// winning over an override. Shares the stock's read-key record (the overrides'
// when the stock has none), so every key read is noted on the stock.
mark_base::Settings order_settings(const mark_base::Settings& stock, const mark_base::Settings& overrides, const std::string& order);

// Distinct, in order of first appearance: "{" not preceded by "{", one or more
// of [A-Za-z0-9_], "}" not followed by "}". "{{name}}" is a maker's-mark
// template, no placeholder.
std::vector<std::string> decal_placeholder_names(std::string_view payload);

// Fails on the first shared stock key in key order ("item sets \"T\", a shared
// stock parameter — ..."), then with the product's item-form error, then on
// the first key that is neither in the item form, nor among `extra`, nor a
// placeholder of one of the item's decals ("{id} item sets an unknown
// parameter \"{key}\"").
Status check_item_params(const JobItem& item, const std::set<std::string>& extra);

// check_item_params, then the decals' block finishes (not both fill and
// outline on one block), then order_settings against the product's form, then
// the product's own checks.
Status check_item(const JobItem& item, const mark_base::Settings& stock, const std::set<std::string>& extra);

// "unknown decal qr_level: {} (L, M, Q or H)", then "unknown decal
// qr_encoding: {} (compact or verbatim)".
Status check_decal_fields(const document::Decal& decal);

// What a client may store, before any build: the keys (check_item_params, the
// product's size key and decal placeholders allowed), then each value against
// the item form's kind and bounds (check_given_settings). Without an item form
// the build checks them. Decal fields are check_decal_fields'.
Status check_item_values(const JobItem& item);

Status check_item_for_stock(const JobItem& item, const mark_base::Settings& stock);

}  // namespace kolvo::design
