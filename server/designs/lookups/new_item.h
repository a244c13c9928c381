// Building a new cut-list item from a product, as adding an item, adding a
// component and previewing a product do: the product's defaults, the given
// parameters laid over them, the maker profile filled into the maker fields,
// the size preset applied, the quantity checked, the stocks assigned; and the
// checks and fall-backs around it (the `when` conditions of given values, the
// maker profile without its QR code, one unit at the defaults).
//
// Given parameters are a JSON object (null: none given), member by member:
// null takes a parameter away, a boolean becomes the text "true" or "false",
// numbers, texts and lists are kept (param_json.h). Nothing here takes a lock.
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

// What the caller asks of the new item; every member may be unset.
struct NewItemSpec {
  std::optional<std::map<std::string, std::string>> stock_roles;  // role name to stock id
  std::optional<std::string> order;                                // the order number
  std::optional<document::OrderPlacing> placing;                     // the order's placing
  std::vector<document::Decal> decals;
  std::vector<document::Mount> mounts;
  std::optional<std::string> stock;      // blank: the default stock
  std::optional<std::int64_t> quantity;  // unset: 1
  std::optional<bool> stacked;
  std::optional<document::FillFinish> fill_finish;
  std::optional<bool> enabled;
};

// Lays the object's members over the map in the object's order: null takes
// the key away, any other value replaces or adds it. Not an object: nothing.
void overlay_params(mark_base::Settings& params, const nlohmann::ordered_json& object);

// The values a client gave, once laid over the item's: every key of `given`
// that the product's item form names must hold a value of its kind within its
// bounds or options (document::check_given_settings), refused Invalid with the
// sentence that names the key and its range. Nothing given: success. Done
// before a preset or a condition reads the values, so their sentences never
// stand in for the range; the edit's commit checks every value once more.
EditResult<> check_given_params(const product::Product& product, const mark_base::Settings& params,
                                const nlohmann::ordered_json* given);

// When the product's size choice (its presets parameter) holds a text naming
// one of its presets that applies to `params`: each value the preset sets that
// is among `given` must equal the preset's (numbers within 1e-9, texts byte
// for byte, lists element by element), else Invalid "{key} {given} is not
// used: {size key} {preset} sets {key} to {value}; set {size key} to custom to
// give {key} yourself" (values in their JSON form); then every value the
// preset sets is written into `params`. A custom size, or a product without
// a size choice, changes nothing.
EditResult<> apply_size_preset(const product::Product& product, mark_base::Settings& params,
                               const nlohmann::ordered_json* given);

// Sets the item's stock when given (trimmed; blank is the default stock, so
// none) and replaces its roles when given: stock ids trimmed, roles with a
// blank id left out (they take the item's own stock), the rest by role name.
void assign_item_stocks(design::JobItem& item, const std::optional<std::string>& stock,
                        const std::optional<std::map<std::string, std::string>>& roles);

// For each maker value, in key order, whose key is the key of one of the
// entries (the first of that key): the parameter takes the maker's value when
// it has none, when it is a text blank after trimming, or when it equals the
// entry's default exactly; a choice takes only a text that is one of its
// options.
void fill_maker_fields(mark_base::Settings& params, std::span<const document::SettingEntry> entries,
                       const mark_base::Settings& maker);

// The new item: the product's item settings at their defaults, `params` laid
// over them, the maker fields filled, the size preset applied with `params`
// as the given values, the quantity checked (unset is 1; below 1 Invalid
// "quantity must be >= 1, got {q}", then the job's bound), the stocks
// assigned and the spec's order, placing, decals, mounts and flags set.
// Fails with Invalid and the failing step's sentence.
EditResult<design::JobItem> build_new_item(std::shared_ptr<const product::Product> product, const NewItemSpec& spec,
                                           const nlohmann::ordered_json* params, const mark_base::Settings& maker);

// The maker values without `MAKER_QR`, for a second try after the item failed
// with the profile's QR code in it; none unless `MAKER_QR` is a text other
// than exactly "no" and `given` (if any) has no `MAKER_QR` member of its own.
std::optional<mark_base::Settings> without_maker_qr(const mark_base::Settings& values, const nlohmann::ordered_json* given);

// Checks the given values against the `when` conditions of their entries, in
// entry order: a given value that converts (not null, not an object), differs
// from the entry's default (numbers by 1e-9 or more) and whose condition does
// not hold over the item's parameters, then the design's, fails Invalid
// "{key} {value} is not used while {condition} does not hold; change what it
// depends on first" ({value} in compact JSON). Nothing given: success.
EditResult<> check_param_conditions(std::span<const document::SettingEntry> entries, const mark_base::Settings& item_params,
                                    const mark_base::Settings& defaults, const nlohmann::ordered_json* given,
                                    const document::ParamSet& design_params);

// One unit of the product at its defaults with the maker profile filled in,
// checked by building its parts on `stock`; when that fails, built once more
// without the profile's QR code where that is possible, unchecked. Fails with
// Invalid and the reader's or the builder's sentence.
EditResult<design::JobItem> unit_item_at_defaults(const SectionValuesReader& maker,
                                                  std::shared_ptr<const product::Product> product,
                                                  const document::ParamSet& stock);

}  // namespace kolvo::server
