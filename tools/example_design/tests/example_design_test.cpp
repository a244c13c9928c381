// The shipped example design is what its recipe builds: the recipe is built
// afresh on a hosted server, and the two designs, both opened, hold the same
// stocks, items, parameters, decals and CAM settings.
#include "tools/example_design/example_design.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/embed/embedded_server.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::example_design {
namespace example_design_test {

using test_support::file_text;

TEST(ExampleRecipe, RefusesWhatWouldBuildAnotherDesign) {
  struct Case {
    const char* text;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"[]", "the recipe is not a JSON object"},
      {"{", "the recipe is not a JSON object"},
      {R"({"itmes":[]})", "the recipe: unknown member \"itmes\""},
      {R"({})", "the recipe needs a list of items"},
      {R"({"items":[{"quantity":2}]})", "items[0] needs a product id"},
      {R"({"items":[{"product":"tray","qty":2}]})", "items[0]: unknown member \"qty\""},
      {R"({"items":[{"product":"tray"},{"product":"tray","quantity":0}]})",
       "items[1].quantity must be a whole number from 1 to 1000"},
      {R"({"items":[{"product":"tray","quantity":2.5}]})", "items[0].quantity must be a whole number from 1 to 1000"},
      {R"({"items":[{"product":"tray","params":[1]}]})", "items[0].params must be an object"},
      {R"({"items":[{"product":"tray","decals":[{"part":"a","x":"left"}]}]})", "items[0].decals: invalid type"},
      {R"({"stock":5,"items":[]})", "the recipe's stock must be an object"},
  };
  for (const Case& c : cases) {
    Result<Recipe> read = read_recipe(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().message.find(c.failure), std::string::npos) << c.text << ": " << read.error().message;
  }
  Result<Recipe> fine = read_recipe(R"({"items":[{"product":"tray","quantity":3,"params":{"H":40}}]})");
  ASSERT_TRUE(fine) << fine.error().message;
  EXPECT_EQ(fine->items.at(0).quantity, 3);
  EXPECT_EQ(fine->items.at(0).params.dump(), R"({"H":40})");
}

// What a design holds, without what differs between two builds of it (ids,
// revisions, its file).
std::string held(const client::DesignView& design) {
  std::ostringstream text;
  text << "stock " << design.stock.dump() << "\n";
  for (const client::StockView& stock : design.stocks) text << "stocks " << stock.name << " " << stock.params.dump() << "\n";
  for (const client::DesignItemView& item : design.items) {
    text << item.product << " x" << item.quantity << " " << item.params.dump() << " enabled " << item.enabled << "\n";
    for (const client::Decal& decal : item.decals) {
      text << "  decal " << decal.part.value_or("") << " " << decal.kind.value_or("") << " "
           << decal.payload.value_or("") << " " << decal.x << "," << decal.y << " " << decal.width << "x"
           << decal.height << "\n";
    }
  }
  text << "kept aside " << design.kept_aside.size() << "\n";
  return text.str();
}

TEST(ExampleDesign, IsWhatItsRecipeBuilds) {
  app::install_program_services();
  server::testing::TempFolder home;
  const test_support::ScopedEnv home_env("HOME", home.path());

  const std::string source = KOLVO_SOURCE_DIR;
  Result<Recipe> recipe = read_recipe(file_text(source + "/examples/workshop.json"));
  ASSERT_TRUE(recipe) << recipe.error().message;
  EXPECT_EQ(recipe->items.size(), 20u);
  const std::string rebuilt = home.path() + "/workshop.kolvo";
  Status built = build_example_file(*recipe, rebuilt);
  ASSERT_TRUE(built) << built.error().message;

  auto state = app::build_server_state(std::nullopt);
  ASSERT_TRUE(state) << state.error().text();
  auto hosted = app::EmbeddedServer::start(*state, std::nullopt);
  ASSERT_TRUE(hosted) << hosted.error().text();
  auto shipped = client::load_design(hosted->client(), source + "/examples/workshop.kolvo");
  ASSERT_TRUE(shipped) << shipped.error().text();
  auto fresh = client::load_design(hosted->client(), rebuilt);
  ASSERT_TRUE(fresh) << fresh.error().text();
  EXPECT_EQ(held(*shipped), held(*fresh));
  EXPECT_EQ(shipped->cam, fresh->cam);
  EXPECT_EQ(shipped->items.size(), 20u);
  // Every line builds: nothing kept aside, no line without parts.
  EXPECT_TRUE(shipped->kept_aside.empty());
  hosted->stop();
}

}  // namespace example_design_test
}  // namespace kolvo::example_design
