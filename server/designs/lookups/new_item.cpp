/*
 * Builds a cut-list item by layering values: the form's defaults, then the given parameters, then
 * the maker's fields, then the size preset. `build_new_item` runs these steps in that order, and
 * each relies on what the earlier ones left in the settings. The raw JSON is passed along beside
 * the merged settings, because several checks must tell a value the caller sent from one that was
 * filled in. `unit_item_at_defaults` uses the same path with nothing given and tries the result on
 * a stock.
 */
#include "server/designs/lookups/new_item.h"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/json_text.h"
#include "api_model/schema_check.h"
#include "api_model/when.h"
#include "base/unicode.h"
#include "document/item_quantity.h"
#include "design/item_check.h"
#include "document/settings/settings_json.h"
#include "document/settings/settings_validation.h"
#include "job/item_parts.h"
#include "server/designs/answers/param_json.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

using nlohmann::ordered_json;

// The preset comparison new_item.h states; values of different kinds differ.
bool nearly_equal(const mark_base::SettingValue& a, const mark_base::SettingValue& b) {
  // The tolerance is absolute and the test strict: 12 and 12.0000000005 count as equal, 12 and
  // 12.00001 do not. It serves both the preset comparison and the comparison with a default.
  constexpr double kTolerance = 1e-9;
  if (const double* x = a.number_if()) {
    const double* y = b.number_if();
    return y != nullptr && std::fabs(*x - *y) < kTolerance;
  }
  if (const std::string* x = a.text_if()) {
    const std::string* y = b.text_if();
    return y != nullptr && *x == *y;
  }
  // With number and text ruled out, `a` is taken to be a list; `b` may still be of another kind,
  // hence the null test before its size is read. Order matters, since members are compared
  // pairwise.
  const mark_base::SettingValue::List* x = a.list_if();
  const mark_base::SettingValue::List* y = b.list_if();
  if (y == nullptr || x->size() != y->size()) return false;
  for (std::size_t i = 0; i < x->size(); ++i)
    if (!nearly_equal((*x)[i], (*y)[i])) return false;
  return true;
}

// Used for values quoted in refusals; a value that cannot be written as JSON shows as null, so the
// refusal itself still goes out.
std::string json_form(const mark_base::SettingValue& value) {
  Result<std::string> text = api_model::json_value_text(param_value_to_json(value));
  return text ? *text : std::string("null");
}

// Works on a copy of the map and builds new settings from it, handing over the read keys of the
// old ones. A key that is not there leaves the values as they were.
mark_base::Settings without_key(const mark_base::Settings& params, std::string_view key) {
  mark_base::Settings::Map values = params.values();
  if (auto found = values.find(key); found != values.end()) values.erase(found);
  return mark_base::Settings(std::move(values), params.read_keys());
}

// A product's form as the JSON schema it is served as.
ordered_json json_form_of(const product::SettingsSchema& schema) {
  return ordered_json::parse(document::to_json_schema(schema));
}

// The pointer leads into `given`, so it holds only while that object lives unchanged. A member
// that is present but null still gives a pointer; only a missing one gives nullptr.
const ordered_json* given_member(const ordered_json* given, const std::string& key) {
  if (given == nullptr || !given->is_object()) return nullptr;
  const auto found = given->find(key);
  return found == given->end() ? nullptr : &*found;
}

}  // namespace

void overlay_params(mark_base::Settings& params, const ordered_json& object) {
  if (!object.is_object()) return;
  for (const auto& [key, value] : object.items()) {
    if (std::optional<mark_base::SettingValue> converted = json_to_param_value(value)) {
      params.set(key, std::move(*converted));
    } else {
      // A member that does not convert removes the key, including a default set earlier, so later
      // steps see the parameter as absent rather than at its default.
      params = without_key(params, key);
    }
  }
}

EditResult<> check_given_params(const product::Product& product, const mark_base::Settings& params,
                                const ordered_json* given) {
  if (given == nullptr || !given->is_object()) return {};
  Result<std::shared_ptr<const product::SettingsSchema>> schema = product.item_settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  // The values as sent, against the product's form as it is served: a
  // numeric text is no number, `true` no text, a list's members each of its kind.
  if (Status given_kinds = api_model::check_form_values(*given, json_form_of(**schema)); !given_kinds)
    return fail(invalid_from(given_kinds.error()));
  // The second check runs on the converted values, limited to keys that were sent and are still
  // held. For {"A": null, "B": 5} only B is checked, since the overlay removed A; defaults nobody
  // sent are not judged here.
  mark_base::Settings::Map named;
  for (const auto& [key, value] : given->items()) {
    if (const mark_base::SettingValue* held = params.find(key)) named.insert_or_assign(key, *held);
  }
  const mark_base::Settings given_settings(std::move(named));
  if (Status valid = document::check_given_settings((*schema)->entries, given_settings); !valid)
    return fail(invalid_from(valid.error()));
  return {};
}

EditResult<> apply_size_preset(const product::Product& product, mark_base::Settings& params, const ordered_json* given) {
  const std::optional<std::string> size_key = product.presets_param();
  if (!size_key) return {};
  const mark_base::SettingValue* chosen = params.find(*size_key);
  const std::string* preset_id = chosen ? chosen->text_if() : nullptr;
  if (preset_id == nullptr) return {};
  // Two outcomes besides a preset: an error refuses the edit, while an empty optional means no
  // preset applies and leaves `params` alone.
  Result<std::optional<product::PresetRecord>> preset = product.preset(*preset_id, params);
  if (!preset) return fail(invalid_from(preset.error()));
  if (!*preset) return {};
  const std::string id = *preset_id;  // `params` changes below
  // All conflicts are looked for before the first write, so a refusal leaves `params` untouched.
  for (const auto& [key, value] : (*preset)->values.values()) {
    const ordered_json* member = given_member(given, key);
    if (member == nullptr) continue;
    const std::optional<mark_base::SettingValue> asked = json_to_param_value(*member);
    // If the preset sets 120, a given 120 passes and a given 125 is refused. A given null does not
    // convert, so it passes too and the preset's value is written below.
    if (!asked || nearly_equal(*asked, value)) continue;
    return fail(EditFailure::invalid(key + " " + json_form(*asked) + " is not used: " + *size_key + " " + id +
                                     " sets " + key + " to " + json_form(value) + "; set " + *size_key +
                                     " to custom to give " + key + " yourself"));
  }
  for (const auto& [key, value] : (*preset)->values.values()) params.set(key, value);
  return {};
}

void assign_item_stocks(design::JobItem& item, const std::optional<std::string>& stock,
                        const std::optional<std::map<std::string, std::string>>& roles) {
  // An unset optional leaves the item's stock as it is, whereas a blank text clears it.
  if (stock) {
    std::string id = std::string(unicode::trim_white_space(*stock));
    item.stock = id.empty() ? std::nullopt : std::optional<std::string>(std::move(id));
  }
  if (roles) {
    // The given roles replace the whole map instead of merging, so an empty map removes every
    // role. Roles {"a": " s2 ", "b": " "} leave only a, with s2.
    item.stock_roles.clear();
    for (const auto& [role, id] : *roles) {
      std::string stock_id = std::string(unicode::trim_white_space(id));
      if (!stock_id.empty()) item.stock_roles.insert_or_assign(role, std::move(stock_id));
    }
  }
}

void fill_maker_fields(mark_base::Settings& params, std::span<const document::SettingEntry> entries,
                       const mark_base::Settings& maker) {
  for (const auto& [key, value] : maker.values()) {
    const document::SettingEntry* entry = nullptr;
    for (const document::SettingEntry& candidate : entries) {
      if (candidate.key() == key) {
        entry = &candidate;
        break;
      }
    }
    if (entry == nullptr) continue;
    const std::vector<std::string>* options = entry->choice()        ? &entry->choice()->options
                                              : entry->choice_list() ? &entry->choice_list()->options
                                                                     : nullptr;
    // For a choice or a choice list the maker's value must be a single text among the options;
    // anything else is skipped without an error, so an outdated profile does not block the item.
    if (options != nullptr) {
      const std::string* text = value.text_if();
      if (text == nullptr || std::find(options->begin(), options->end(), *text) == options->end()) continue;
    }
    const mark_base::SettingValue* current = params.find(key);
    const std::string* current_text = current ? current->text_if() : nullptr;
    // The null test comes first because the last comparison dereferences `current`. A given value
    // equal to the default looks the same as an untouched one, so the maker's value replaces it;
    // so does a key removed by a given null.
    const bool takes = current == nullptr || (current_text && unicode::trim_white_space(*current_text).empty()) ||
                       *current == document::setting_default_value(*entry);
    if (takes) params.set(key, value);
  }
}

EditResult<design::JobItem> build_new_item(std::shared_ptr<const product::Product> product, const NewItemSpec& spec,
                                           const ordered_json* params, const mark_base::Settings& maker) {
  if (product == nullptr) return fail(EditFailure::invalid("the item has no product"));
  Result<std::shared_ptr<const product::SettingsSchema>> schema = product->item_settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  mark_base::Settings values = document::default_settings((*schema)->entries);
  if (params != nullptr) overlay_params(values, *params);
  // Must run before the maker's fields are filled: a key given as null is absent now and skipped,
  // but after the fill it could hold a maker value and be judged as if the caller had sent it.
  KOLVO_TRY_STATUS(check_given_params(*product, values, params));
  fill_maker_fields(values, (*schema)->entries, maker);
  // Comes after the maker's fields so that the preset's values win over them; only values in
  // `params`, the JSON sent, can conflict with the preset.
  if (EditResult<> preset = apply_size_preset(*product, values, params); !preset) return fail(preset.error());

  const std::int64_t quantity = spec.quantity.value_or(1);
  // Tested on the 64-bit number, before any narrowing, so 0 and negatives get this sentence.
  // Together with the bound below it makes the cast to unsigned lossless.
  if (quantity < 1) return fail(EditFailure::invalid("quantity must be >= 1, got " + std::to_string(quantity)));
  Result<std::int32_t> bounded = document::checked_quantity(quantity);
  if (!bounded) return fail(invalid_from(bounded.error()));
  Result<design::JobItem> made =
      design::JobItem::create(std::move(product), std::move(values), static_cast<std::uint32_t>(*bounded));
  if (!made) return fail(invalid_from(made.error()));
  design::JobItem item = std::move(*made);
  assign_item_stocks(item, spec.stock, spec.stock_roles);
  // An unset optional keeps what `create` gave the item, but decals and mounts are plain lists and
  // are copied even when empty. `decal_ids` is not used here.
  if (spec.order) item.order = *spec.order;
  if (spec.placing) item.placing = *spec.placing;
  item.decals = spec.decals;
  item.mounts = spec.mounts;
  if (spec.stacked) item.stacked = *spec.stacked;
  if (spec.fill_finish) item.fill_finish = *spec.fill_finish;
  if (spec.enabled) item.enabled = *spec.enabled;
  return item;
}

std::optional<mark_base::Settings> without_maker_qr(const mark_base::Settings& values, const ordered_json* given) {
  const mark_base::SettingValue* qr = values.find("MAKER_QR");
  const std::string* text = qr ? qr->text_if() : nullptr;
  if (text == nullptr || *text == "no") return std::nullopt;
  // Mere presence counts: even a `MAKER_QR` given as null means the caller has decided on it, so
  // there is no second try.
  if (given != nullptr && given->is_object() && given->contains("MAKER_QR")) return std::nullopt;
  return without_key(values, "MAKER_QR");
}

EditResult<> check_param_conditions(std::span<const document::SettingEntry> entries, const mark_base::Settings& item_params,
                                    const mark_base::Settings& defaults, const ordered_json* given,
                                    const document::ParamSet& design_params) {
  if (given == nullptr || !given->is_object()) return {};
  // A condition sees the item's own value first, and a design parameter of the same name only when
  // the item has none.
  const api_model::WhenLookup lookup = [&](std::string_view name) -> std::optional<ordered_json> {
    if (const mark_base::SettingValue* own = item_params.find(name)) return param_value_to_json(*own);
    if (const mark_base::SettingValue* shared = design_params.find(name)) return param_value_to_json(*shared);
    return std::nullopt;
  };
  for (const document::SettingEntry& entry : entries) {
    if (!entry.def.when) continue;
    const ordered_json* member = given_member(given, entry.key());
    if (member == nullptr || member->is_object()) continue;
    const std::optional<mark_base::SettingValue> value = json_to_param_value(*member);
    if (!value) continue;
    // A value equal to the default passes even while its condition is false, so a caller may send
    // back a whole form. With a default of 3, a given 3 passes and a given 4 is refused.
    if (const mark_base::SettingValue* fallback = defaults.find(entry.key()); fallback && nearly_equal(*value, *fallback))
      continue;
    if (api_model::eval_when(*entry.def.when, lookup)) continue;
    return fail(EditFailure::invalid(entry.key() + " " + json_form(*value) + " is not used while " + *entry.def.when +
                                     " does not hold; change what it depends on first"));
  }
  return {};
}

EditResult<design::JobItem> unit_item_at_defaults(const SectionValuesReader& maker,
                                                  std::shared_ptr<const product::Product> product,
                                                  const document::ParamSet& stock) {
  mark_base::Settings values;
  // An empty reader stands for no maker profile, and the unit is then built from the defaults
  // alone.
  if (maker) {
    Result<mark_base::Settings> read = maker();
    if (!read) return fail(invalid_from(read.error()));
    values = std::move(*read);
  }
  // The product is passed as a copy of the shared pointer, because the second build below needs it
  // again. A failure of this first build is returned at once; the second try is only for a unit
  // that was built but did not pass the stock.
  EditResult<design::JobItem> unit = build_new_item(product, NewItemSpec{}, nullptr, values);
  if (!unit) return unit;
  const mark_base::Settings stock_map = params_to_map(stock);
  Status checked = design::check_item_for_stock(*unit, stock_map);
  if (checked) {
    const mark_base::Settings settings = design::order_settings(stock_map, unit->params, unit->order);
    // A failure to build the parts is folded into `checked`, so it leads to the same second try as
    // a refusal by the stock check before it.
    if (auto parts = job::item_part_geometries(*unit, settings); !parts) checked = fail(parts.error().text());
  }
  if (checked) return unit;
  // Nothing was given by a caller, so only the profile's own value decides. When there is no QR
  // value to drop, the unit built first is returned as it is.
  if (std::optional<mark_base::Settings> plain = without_maker_qr(values, nullptr))
    return build_new_item(std::move(product), NewItemSpec{}, nullptr, *plain);
  return unit;
}

}  // namespace kolvo::server
