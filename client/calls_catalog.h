// The catalog as the client reads it: the shelves (GET /categories), the
// products with their size presets and stock roles (GET /products), one
// product's description text (GET /products/{product}), and the packs that
// bring the products, with the choice of which are enabled (GET and PUT
// /packs). Each call is one blocking exchange; a body that does not decode
// fails the whole call ("answer to {path} (HTTP {status}) not decoded: …").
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

// One shelf of the catalog. `id` is the lower-case path from the top shelf
// ("storage/boxes"); `parent` is none for a top shelf (null reads as none).
struct CategoryView {
  std::string id;
  std::string label;
  std::optional<std::string> parent;
  friend bool operator==(const CategoryView&, const CategoryView&) = default;
};

// A named overlay of parameter values over a product's defaults. `when` is
// the product's condition text, passed on and never evaluated here.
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

// One available product. Its texts fail the answer when null; its lists
// read null as empty. `category` is the `id` of one CategoryView.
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

// One loaded product pack, in the server's load order.
struct PackView {
  std::string id;
  std::string title;
  std::string version;
  bool enabled = false;  // null reads as false
  friend bool operator==(const PackView&, const PackView&) = default;
};

ClientResult<std::vector<CategoryView>> categories(const Client& client);
ClientResult<std::vector<ProductSummary>> products(const Client& client);
// The description document undecoded (invalid UTF-8 replaced by U+FFFD): the
// callers parse it as the JSON Schema of the product's parameters.
ClientResult<std::string> product_text(const Client& client, std::string_view product);

ClientResult<std::vector<PackView>> packs(const Client& client);
// Enables exactly the packs named, in the order given (an empty list turns
// every pack off); the server refuses an unknown id with "unknown_pack"
// (400) and keeps the choice it had. Answers every pack with its new state.
ClientResult<std::vector<PackView>> set_enabled_packs(const Client& client, const std::vector<std::string>& ids);

// The members "size_presets" and "stock_roles" of a product at the reader's
// position: null gives the empty list, an array its records in order.
Result<std::vector<SizePresetView>> decode_size_presets(api_model::JsonReader& in);
Result<std::vector<StockRoleView>> decode_stock_roles(api_model::JsonReader& in);

}  // namespace kolvo::client
