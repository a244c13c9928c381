// The catalog: shelves (GET /categories), products with size presets and
// stock roles (GET /products), one product's description
// (GET /products/{product}), and the packs (GET and PUT /packs). Each call is
// one blocking exchange; a body that does not decode fails the whole call
// ("answer to {path} (HTTP {status}) not decoded: …").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "base/result.h"
#include "client/client.h"

namespace kolvo::client {

// `id` is the lower-case path from the top shelf ("storage/boxes"); `parent`
// is none for a top shelf (null reads as none).
struct CategoryView {
  std::string id;
  std::string label;
  std::optional<std::string> parent;
  friend bool operator==(const CategoryView&, const CategoryView&) = default;
};

// Parameter values over a product's defaults. `when` is a condition text,
// passed on, never evaluated here.
struct SizePresetView {
  std::string id;
  std::string label;
  std::optional<std::string> when;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  friend bool operator==(const SizePresetView&, const SizePresetView&) = default;
};

// A group of a product's parts that an item may cut from a stock of its own.
struct StockRoleView {
  std::string id;
  std::string label;
  friend bool operator==(const StockRoleView&, const StockRoleView&) = default;
};

// Null texts fail the answer; null lists read empty. `category` is a
// CategoryView's `id`.
struct ProductSummary {
  std::string id;
  std::string title;
  std::string category;
  std::string category_label;
  std::string description;
  std::vector<SizePresetView> size_presets;
  std::vector<StockRoleView> stock_roles;
  friend bool operator==(const ProductSummary&, const ProductSummary&) = default;
};

// In the server's load order.
struct PackView {
  std::string id;
  std::string title;
  std::string version;
  bool enabled = false;  // null reads as false
  friend bool operator==(const PackView&, const PackView&) = default;
};

ClientResult<std::vector<CategoryView>> categories(const Client& client);
ClientResult<std::vector<ProductSummary>> products(const Client& client);
// Undecoded (invalid UTF-8 as U+FFFD); callers parse it as the JSON Schema of
// the product's parameters.
ClientResult<std::string> product_text(const Client& client, std::string_view product);

ClientResult<std::vector<PackView>> packs(const Client& client);
// Exactly the packs named, in order (empty turns all off); an unknown id is
// refused with "unknown_pack" (400), the old choice kept. Answers every pack
// with its new state.
ClientResult<std::vector<PackView>> set_enabled_packs(const Client& client, const std::vector<std::string>& ids);

// "size_presets" and "stock_roles": null is the empty list.
Result<std::vector<SizePresetView>> decode_size_presets(api_model::JsonReader& in);
Result<std::vector<StockRoleView>> decode_stock_roles(api_model::JsonReader& in);

}  // namespace kolvo::client
