// The example design shipped with the program: a recipe (products,
// quantities, parameters, decals) built into a design through the typed
// client, as a user's window would build it, and saved as a .kolvo file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "client/calls_design.h"

namespace kolvo::example_design {

// One cut-list line of the recipe.
struct RecipeItem {
  std::string product;
  std::int32_t quantity = 1;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();  // only what differs from the defaults
  std::vector<client::Decal> decals;
};

struct Recipe {
  nlohmann::ordered_json stock = nlohmann::ordered_json::object();  // a patch of the default stock
  std::vector<RecipeItem> items;
};

// {"stock": {...}, "items": [{"product", "quantity", "params", "decals"}]};
// "product" is required, every other member optional, unknown members refused
// (a misspelt key would silently build another design).
Result<Recipe> read_recipe(std::string_view text);

// A new design on the server with every recipe line added and changed in
// turn; the design as the server last answered it.
client::ClientResult<client::DesignView> build_recipe(const client::Client& client, const Recipe& recipe);

// The recipe built on a server hosted in this process and saved at `out`.
Status build_example_file(const Recipe& recipe, const std::string& out);

}  // namespace kolvo::example_design
