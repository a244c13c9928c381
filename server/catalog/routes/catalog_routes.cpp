/*
 * Answers the catalog requests with JSON: packs and their state, categories, products, engraving
 * fonts and settings schemas. Most handlers collect values from the catalog, build a JSON value
 * and send it through json_answer, while the schema handlers already have finished text and use
 * json_response directly. What is listed as enabled or offered depends on the catalog's filter,
 * asked anew for each request. set_enabled_packs is the one handler that changes state: it
 * replaces the shared disabled set under its write lock and saves it, then answers with the fresh
 * pack list.
 */
#include "api_model/schema_check.h"
#include "server/catalog/routes/catalog_routes.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"
#include "design/catalog_shelves.h"
#include "document/settings/settings_json.h"
#include "document/settings/stock_settings.h"
#include "mark_base/line_font.h"
#include "server/catalog/packs/packs.h"
#include "server/designs/answers/param_json.h"
#include "server/designs/frame/frame.h"
#include "server/error/api_error.h"

namespace kolvo::server {

namespace {

using json = nlohmann::ordered_json;

service::Response json_response(std::string body) {
  return service::Response::with_body(200, JsonAnswer::content_type, std::move(body));
}

service::Response refusal(std::string_view code, std::string message) {
  return error_response(api_error(code, std::move(message)));
}

// The answer of a JSON value; a text the writer refuses is a failed task.
service::Response json_answer(const json& value) {
  Result<std::string> text = api_model::json_value_text(value);
  if (!text) return error_response(failed_task_error(text.error().message));
  return json_response(std::move(*text));
}

service::Response pack_views_answer(const design::Catalog& catalog) {
  json list = json::array();
  for (const PackView& view : build_pack_views(catalog)) {
    // ordered_json writes members in the order they are set, so the order of these lines is the
    // order in the answer.
    json element = json::object();
    element["id"] = view.id;
    element["title"] = view.title;
    element["version"] = view.version;
    element["enabled"] = view.enabled;
    list.push_back(std::move(element));
  }
  return json_answer(list);
}

bool offered(const design::Catalog& catalog, const design::CatalogProduct& entry) {
  // The index is checked before it is used. A catalog without a filter offers nothing, in line
  // with build_pack_views, which then shows each pack as disabled.
  return entry.pack < catalog.packs.size() && catalog.filter && (*catalog.filter)(*catalog.packs[entry.pack]);
}

// The requested ids: a string as its text, any other value as its compact JSON.
Result<std::vector<std::string>> requested_ids(std::string_view body) {
  // A body that is no object, a missing `enabled` and one that is not an array all get this same
  // sentence.
  const auto missing = [] { return fail(api_model::missing_member_sentence("enabled")); };
  Result<json> value = api_model::read_json_value_text(body);
  // A text the JSON reader refuses (a lone surrogate) is named as it says.
  if (!value) return fail(value.error());
  if (!value->is_object()) return missing();
  const auto member = value->find("enabled");
  if (member == value->end() || !member->is_array()) return missing();
  std::vector<std::string> ids;
  for (const json& element : *member) {
    if (element.is_string()) {
      ids.push_back(element.get<std::string>());
      continue;
    }
    // A value such as 3 is not refused here but becomes the text "3"; unless a pack has that id,
    // the caller then answers that no loaded pack has the id 3.
    Result<std::string> text = api_model::json_value_text(element);
    if (!text) return fail(text.error());
    ids.push_back(std::move(*text));
  }
  return ids;
}

}  // namespace

std::vector<PackView> build_pack_views(const design::Catalog& catalog) {
  std::vector<PackView> views;
  views.reserve(catalog.packs.size());
  for (const auto& pack : catalog.packs) {
    const bool enabled = catalog.filter && (*catalog.filter)(*pack);
    views.push_back(
        PackView{std::string(pack->id()), std::string(pack->title()), std::string(pack->version()), enabled});
  }
  return views;
}

service::Response list_packs(const CatalogState& state) { return pack_views_answer(*state.catalog); }

service::Response set_enabled_packs(const CatalogState& state, const service::Request& request) {
  FrameResult<std::string_view> body = read_body_string(request);
  // The error side already holds a finished response, so it is passed on as it is.
  if (!body) return std::move(body.error());
  Result<std::vector<std::string>> requested = requested_ids(*body);
  if (!requested) return refusal("invalid_request", requested.error().message);
  const design::Catalog& catalog = *state.catalog;
  std::set<std::string> loaded;
  for (const auto& pack : catalog.packs) loaded.emplace(pack->id());
  // All ids are checked before anything is changed, so a request with one unknown id leaves both
  // the set and the file alone.
  for (const std::string& id : *requested) {
    if (!loaded.contains(id)) return refusal("unknown_pack", "no loaded pack has the id " + id);
  }
  // As a set, an id that was sent twice counts once.
  const std::set<std::string> listed(requested->begin(), requested->end());
  {
    DisabledPacks& choice = *state.pack_choice.disabled;
    // Held across the file write as well, so requests that ask the filter wait until the save is
    // done.
    std::unique_lock lock(choice.lock);
    // The ids of packs not loaded here are kept as the file holds them now
    // (another program's change since the start included), or as this
    // server holds them where there is no file; the loaded ones are as asked.
    const auto chosen = [&](const std::set<std::string>& kept) {
      // With a and b loaded, b and z kept and only b requested, the result is a and z: z stays
      // because it is not loaded here, b drops out because it was asked for, and a comes in
      // because it was not.
      std::set<std::string> disabled;
      for (const std::string& id : kept)
        if (!loaded.contains(id)) disabled.insert(id);
      for (const std::string& id : loaded)
        if (!listed.contains(id)) disabled.insert(id);
      return disabled;
    };
    // Worked out from memory first; the callback below replaces it only when the file exists and
    // reads. If the update fails before the callback runs, this version is the one that is stored.
    std::set<std::string> disabled = chosen(choice.ids);
    Status saved = ok();
    // An empty path means there is no file to keep: the choice then lives in memory only and the
    // request still succeeds.
    if (!state.pack_choice.path.empty()) {
      // Saved under the write lock, so the file always ends with the set stored last.
      Result<std::set<std::string>> written =
          update_pack_choice(state.pack_choice.path, [&](const std::optional<std::set<std::string>>& now) {
            if (now) disabled = chosen(*now);
            return disabled;
          });
      if (!written) saved = fail(written.error());
    }
    // The choice holds for this run whether or not the file took it.
    choice.ids = disabled;
    // The client gets an error although the new choice is already in force; only its saving
    // failed.
    if (!saved) return error_response(failed_task_error(saved.error().message));
  }
  // Must stay outside the block above: the filter takes the same lock for reading, and asking it
  // while this thread still holds the write lock would block forever.
  return pack_views_answer(catalog);
}

service::Response list_categories(const CatalogState& state) {
  const design::Catalog& catalog = *state.catalog;
  std::vector<design::CatalogEntry> product_shelves;
  std::set<std::string> seen;
  for (const auto& [id, entry] : catalog.products) {
    if (!offered(catalog, entry)) continue;
    // Several products can share a shelf; the first one met supplies it, and later ones with the
    // same shelf id add nothing.
    if (seen.insert(entry.shelf.id).second) product_shelves.push_back(entry.shelf);
  }
  const std::vector<design::CatalogEntry> shelves = design::catalog_groups(catalog.shelves);
  std::set<std::string> used;
  for (const design::CatalogEntry& shelf : product_shelves) {
    // Climbs from the product's shelf to its root and marks each step: a shelf c under b under a
    // marks c, b and a, so the parents of a filled shelf stay in the menu even with no products of
    // their own. An id that is not in the list is marked, and the climb ends there.
    std::optional<std::string> at = shelf.id;
    // Bounded by the shelf list: a parent chain cannot be longer than it.
    for (std::size_t step = 0; at && step <= shelves.size(); ++step) {
      used.insert(*at);
      const auto found = std::find_if(shelves.begin(), shelves.end(),
                                      [&](const design::CatalogEntry& candidate) { return candidate.id == *at; });
      at = found == shelves.end() ? std::nullopt : found->parent;
    }
  }
  std::vector<design::CatalogEntry> menu;
  for (const design::CatalogEntry& shelf : shelves) {
    // Only shelves without a parent start a subtree; starting from a child as well could list it
    // twice.
    if (!shelf.parent) design::append_category_subtree(shelf, shelves, used, menu);
  }
  json list = json::array();
  for (const design::CatalogEntry& shelf : menu) {
    json element = json::object();
    element["id"] = shelf.id;
    element["label"] = shelf.label;
    // A root shelf carries an explicit null, so the member is present in each element.
    element["parent"] = shelf.parent ? json(*shelf.parent) : json(nullptr);
    list.push_back(std::move(element));
  }
  return json_answer(list);
}

service::Response list_products(const CatalogState& state) {
  const design::Catalog& catalog = *state.catalog;
  std::vector<std::unique_ptr<product::Product>> products;
  for (const auto& [id, entry] : catalog.products) {
    if (offered(catalog, entry)) products.push_back(entry.factory->product());
  }
  json list = json::array();
  for (const auto& product : products) {
    // A factory may give no product; such an entry is left out and the rest of the list is still
    // answered.
    if (!product) continue;
    const product::CatalogEntry shelf = product->catalog_entry();
    json summary = json::object();
    summary["id"] = std::string(product->id());
    summary["title"] = product->title();
    summary["category"] = shelf.id;
    summary["category_label"] = shelf.label;
    summary["description"] = product->description();
    json presets = json::array();
    for (const product::PresetRecord& preset : product->presets()) {
      json view = json::object();
      view["id"] = preset.id;
      view["label"] = preset.label;
      // `when` and `stock_roles` appear only when there is something to say, while `size_presets`
      // is there even as an empty array.
      if (preset.when) view["when"] = *preset.when;
      view["params"] = param_map_to_json(preset.values);
      presets.push_back(std::move(view));
    }
    summary["size_presets"] = std::move(presets);
    const std::vector<product::StockRole> roles = product->stock_roles();
    if (!roles.empty()) {
      json views = json::array();
      for (const product::StockRole& role : roles) views.push_back(json{{"id", role.id}, {"label", role.label}});
      summary["stock_roles"] = std::move(views);
    }
    list.push_back(std::move(summary));
  }
  return json_answer(list);
}

service::Response list_engraving_fonts() {
  // line_fonts() builds the registry once, on first use, for every thread.
  json names = json::array();
  for (const mark_base::LineFont& font : mark_base::line_fonts()) names.push_back(font.name);
  return json_answer(names);
}

service::Response describe_stock() {
  Result<document::SettingsSchema> schema = document::settings_schema();
  if (!schema) return error_response(failed_task_error(schema.error().message));
  // The schema is already JSON text, so it skips the JSON writer that json_answer would use.
  return json_response(document::to_json_schema(*schema));
}

service::Response describe_product(const CatalogState& state, const service::Request& request) {
  const std::string id = path_param(request, "product");
  const std::shared_ptr<const product::Product> product = state.catalog->find_product(id);
  // The id is repeated in the message as it was requested.
  if (!product) return refusal("not_found", "unknown product: " + id);
  Result<std::shared_ptr<const document::SettingsSchema>> schema = product->item_settings_schema();
  if (!schema) return error_response(failed_task_error(schema.error().message));
  // Two steps: the first * opens the Result, the second the shared pointer inside it. The Result
  // must have been checked before.
  return json_response(document::to_json_schema(**schema));
}

}  // namespace kolvo::server
