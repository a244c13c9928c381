#include "tools/example_design/example_design.h"

#include <set>
#include <utility>

#include "api_model/decal.h"
#include "api_model/json_record.h"
#include "app/embed/embedded_server.h"
#include "server/state/server_state.h"

namespace kolvo::example_design {

namespace {

using nlohmann::ordered_json;

Status only_members(const ordered_json& object, const std::set<std::string>& allowed, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    (void)value;
    if (!allowed.contains(key)) return fail(where + ": unknown member \"" + key + "\"");
  }
  return ok();
}

Result<RecipeItem> read_item(const ordered_json& value, std::size_t index) {
  const std::string where = "items[" + std::to_string(index) + "]";
  if (!value.is_object()) return fail(where + " must be an object");
  KOLVO_TRY_STATUS(only_members(value, {"product", "quantity", "params", "decals"}, where));
  RecipeItem item;
  if (!value.contains("product") || !value["product"].is_string()) return fail(where + " needs a product id");
  item.product = value["product"].get<std::string>();
  if (value.contains("quantity")) {
    const ordered_json& quantity = value["quantity"];
    if (!quantity.is_number_integer() || quantity.get<std::int64_t>() < 1 || quantity.get<std::int64_t>() > 1000) {
      return fail(where + ".quantity must be a whole number from 1 to 1000");
    }
    item.quantity = quantity.get<std::int32_t>();
  }
  if (value.contains("params")) {
    if (!value["params"].is_object()) return fail(where + ".params must be an object");
    item.params = value["params"];
  }
  if (value.contains("decals")) {
    auto decals = api_model::read_json_text(value["decals"].dump(),
                                            api_model::list_form(api_model::record_form(api_model::raw_decal_spec())));
    if (!decals) return fail(where + ".decals: " + decals.error().message);
    item.decals = std::move(*decals);
  }
  return item;
}

}  // namespace

Result<Recipe> read_recipe(std::string_view text) {
  ordered_json document = ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return fail("the recipe is not a JSON object");
  KOLVO_TRY_STATUS(only_members(document, {"about", "stock", "items"}, "the recipe"));
  Recipe recipe;
  if (document.contains("stock")) {
    if (!document["stock"].is_object()) return fail("the recipe's stock must be an object");
    recipe.stock = document["stock"];
  }
  if (!document.contains("items") || !document["items"].is_array()) return fail("the recipe needs a list of items");
  const ordered_json& items = document["items"];
  for (std::size_t i = 0; i < items.size(); ++i) {
    KOLVO_TRY(RecipeItem item, read_item(items[i], i));
    recipe.items.push_back(std::move(item));
  }
  return recipe;
}

client::ClientResult<client::DesignView> build_recipe(const client::Client& client, const Recipe& recipe) {
  KOLVO_TRY(client::DesignView design, client::new_design(client));
  if (!recipe.stock.empty()) {
    KOLVO_TRY(design, client::set_stock(client, design.id, recipe.stock));
  }
  for (const RecipeItem& line : recipe.items) {
    KOLVO_TRY(client::DesignView added, client::add_item(client, design.id, line.product));
    if (added.items.empty()) return client::client_failure(client::ClientError::transport("no item was added"));
    // The server appends the new line at the end of the cut list.
    const client::ItemId item_id = added.items.back().id;
    client::ItemChange change;
    if (!line.params.empty()) change.params = line.params;
    if (line.quantity != 1) change.quantity = line.quantity;
    if (!line.decals.empty()) change.decals = line.decals;
    design = std::move(added);
    if (change.params || change.quantity || change.decals) {
      KOLVO_TRY(design, client::patch_item(client, design.id, item_id, change));
    }
  }
  return design;
}

Status build_example_file(const Recipe& recipe, const std::string& out) {
  auto state = app::build_server_state(std::nullopt);
  if (!state) return fail(state.error().text());
  auto hosted = app::EmbeddedServer::start(*state, std::nullopt);
  if (!hosted) return fail(hosted.error().text());
  auto built = [&]() -> client::ClientResult<void> {
    KOLVO_TRY(client::DesignView design, build_recipe(hosted->client(), recipe));
    return client::save_design(hosted->client(), design.id, out);
  }();
  hosted->stop();
  if (!built) return fail(built.error().text());
  return ok();
}

}  // namespace kolvo::example_design
