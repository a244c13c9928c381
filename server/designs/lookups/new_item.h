// Building a new cut-list item from a product, for adding an item or a
// component and previewing a product (build_new_item), and the checks and
// fall-backs around it (`when` conditions, the maker profile without its QR
// code, one unit at the defaults).
//
// Given parameters are a JSON object (null: none), member by member: null
// takes a parameter away, a boolean becomes "true" or "false", numbers, texts
// and lists are kept (param_json.h). Nothing here takes a lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "document/design_document.h"
#include "design/session_design.h"
#include "document/settings/settings_schema.h"
#include "mark_base/settings.h"
#include "product/product.h"
#include "server/designs/state/edit_failure.h"
#include "server/state/design_registry.h"

namespace kolvo::server {

// Every member may be unset.
struct NewItemSpec {
  std::optional<std::map<std::string, std::string>> stock_roles;  // role name to stock id
  std::optional<std::string> order;
  std::optional<document::OrderPlacing> placing;
  std::vector<document::Decal> decals;
  std::vector<std::string> decal_ids;  // parallel to decals; "": none sent
  std::vector<document::Mount> mounts;
  std::optional<std::string> stock;      // blank: the default stock
  std::optional<std::int64_t> quantity;  // unset: 1
  std::optional<bool> stacked;
  std::optional<document::FillFinish> fill_finish;
  std::optional<bool> enabled;
};

// In the object's order: null takes the key away, any other value replaces
// or adds it. Not an object: nothing.
void overlay_params(mark_base::Settings& params, const nlohmann::ordered_json& object);

// Every key of `given` that the product's item form names must hold a value of
// its kind within its bounds or options (document::check_given_settings), else
// Invalid with the sentence naming the key and its range; nothing given:
// success. Run before a preset or condition reads the values, so their
// sentences never stand in for the range; the commit checks every value again.
EditResult<> check_given_params(const product::Product& product, const mark_base::Settings& params,
                                const nlohmann::ordered_json* given);

// When the size choice (presets parameter) names a preset that applies to
// `params`: each value it sets that is among `given` must equal the preset's
// (numbers within 1e-9, texts byte for byte, lists element by element), else
// Invalid, values as JSON:
// "{key} {given} is not used: {size key} {preset} sets {key} to {value}; set {size key} to custom to give {key} yourself";
// then every value the preset sets is written into `params`. A custom size,
// or no size choice, changes nothing.
EditResult<> apply_size_preset(const product::Product& product, mark_base::Settings& params,
                               const nlohmann::ordered_json* given);

// The stock when given (trimmed; blank is the default stock, so none); the
// roles replaced when given: ids trimmed, roles with a blank id left out
// (they take the item's own stock).
void assign_item_stocks(design::JobItem& item, const std::optional<std::string>& stock,
                        const std::optional<std::map<std::string, std::string>>& roles);

// For each maker value, in key order, keyed as an entry (the first of that
// key): the parameter takes it when it has none, a blank text, or exactly the
// entry's default; a choice takes only a text among its options.
void fill_maker_fields(mark_base::Settings& params, std::span<const document::SettingEntry> entries,
                       const mark_base::Settings& maker);

// The item settings at their defaults, `params` over them, the maker fields
// filled, the size preset applied with `params` as given, the quantity checked
// (unset is 1; below 1 Invalid "quantity must be >= 1, got {q}", then the
// job's bound), the stocks assigned and the spec's other members set. Fails
// Invalid with the failing step's sentence.
EditResult<design::JobItem> build_new_item(std::shared_ptr<const product::Product> product, const NewItemSpec& spec,
                                           const nlohmann::ordered_json* params, const mark_base::Settings& maker);

// For a second try after the item failed with the profile's QR code; none
// unless `MAKER_QR` is a text other than exactly "no" and `given` (if any)
// has no `MAKER_QR` of its own.
std::optional<mark_base::Settings> without_maker_qr(const mark_base::Settings& values, const nlohmann::ordered_json* given);

// In entry order: a given value that converts (not null, not an object),
// differs from the entry's default (numbers by 1e-9 or more) and whose
// condition does not hold over the item's parameters, then the design's, fails Invalid
// "{key} {value} is not used while {condition} does not hold; change what it depends on first"
// ({value} compact JSON). Nothing given: success.
EditResult<> check_param_conditions(std::span<const document::SettingEntry> entries, const mark_base::Settings& item_params,
                                    const mark_base::Settings& defaults, const nlohmann::ordered_json* given,
                                    const document::ParamSet& design_params);

// One unit at the defaults with the maker profile, checked by building its
// parts on `stock`; if that fails, built once more without the profile's QR
// code where possible, unchecked. Fails Invalid with the reader's or the
// builder's sentence.
EditResult<design::JobItem> unit_item_at_defaults(const SectionValuesReader& maker,
                                                  std::shared_ptr<const product::Product> product,
                                                  const document::ParamSet& stock);

}  // namespace kolvo::server
