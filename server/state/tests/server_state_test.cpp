/*
 * Builds the server parts against a temporary folder and checks what comes out: which products a
 * release and a development build offer, how registry, hub, catalog and settings reach one
 * another, and that dropping the parts frees them. Further cases cover the gateway address taken
 * from the environment, the intake of an old library file, and the match between two copies of the
 * refusal body. The catalog cases run on the real built-in packs, so adding or releasing a product
 * changes the numbers expected here.
 */
#include "server/state/server_state.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "server/error/api_error.h"
#include "server/error/tests/captured_log.h"
#include "server/state/pack_tables.h"
#include "service/serve/serve.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace server_state_test {

namespace fs = std::filesystem;

using test_support::TempFolder;

using test_support::ScopedEnv;


using test_support::file_text;
using test_support::write_whole_file;

// Starts with no pack disabled, so the catalogs under test are not narrowed by the filter. A fresh
// DisabledPacks per call keeps one catalog's choice from reaching another's.
PackChoice empty_choice(const std::string& folder) {
  return PackChoice{folder + "/packs.toml", std::make_shared<DisabledPacks>()};
}

// Collected into a sorted set, so comparisons ignore catalogue order and std::includes can be used
// on the result.
std::set<std::string> product_ids(const design::Catalog& catalog) {
  std::set<std::string> ids;
  for (const auto& [id, entry] : catalog.products) ids.insert(id);
  return ids;
}

TEST(ServerState, ReleaseAndDevelopmentCatalogs) {
  TempFolder temp;
  const ConfigPaths paths{temp.path() + "/library.toml", temp.path() + "/kolvo.toml"};
  // The program path alone selects the kind of build: the stem "kolvo" makes a release,
  // "kolvo-dev" below a development build.
  auto release = build_server_parts(paths, empty_choice(temp.path()), "/usr/bin/kolvo");
  ASSERT_TRUE(release) << release.error().message;
  const std::set<std::string> released(RELEASED_PRODUCTS.begin(), RELEASED_PRODUCTS.end());
  // A set drops duplicates, so a size of 39 also shows that no id appears twice in
  // RELEASED_PRODUCTS.
  EXPECT_EQ(released.size(), 39u);
  EXPECT_EQ(product_ids(*release->catalog.catalog), released);
  ASSERT_EQ(release->catalog.catalog->packs.size(), 10u) << "every pack keeps a released product";
  for (const auto& pack : release->catalog.catalog->packs) {
    // The type name shows that the packs were wrapped by load_packs rather than passed through
    // whole.
    EXPECT_EQ(pack->type_name(), "kolvo_server::catalog::released::Cut");
  }
  // The lookup an item's product goes through offers what the list offers:
  // every released product, and none of the products a release leaves out.
  for (const std::string& id : released) EXPECT_NE(release->catalog.catalog->find_product(id), nullptr) << id;
  // These five are the whole difference between the two builds: 39 released products and 5 left
  // out make the 44 expected of the development catalog.
  for (const char* left_out : {"skadis_stud_spacers", "award_plate", "pattern_sampler", "safety_sign", "warning_sign"})
    EXPECT_EQ(release->catalog.catalog->find_product(left_out), nullptr) << left_out;

  auto development = build_server_parts(paths, empty_choice(temp.path()), "/opt/k/kolvo-dev");
  ASSERT_TRUE(development) << development.error().message;
  const auto every = product_ids(*development->catalog.catalog);
  EXPECT_EQ(every.size(), 44u);
  EXPECT_TRUE(std::includes(every.begin(), every.end(), released.begin(), released.end()));
  EXPECT_TRUE(every.contains("safety_sign"));
  // The same count as in the release, so the release cut removes single products but no complete
  // pack.
  EXPECT_EQ(development->catalog.catalog->packs.size(), 10u);

  // The pack index names the shipping pack of every product and a title for every pack.
  const auto& index = development->catalog.catalog->pack_index;
  for (const auto& [id, entry] : development->catalog.catalog->products) {
    auto found = index.find("product." + id);
    ASSERT_NE(found, index.end()) << id;
    // entry.pack is a position in the catalog's pack list, so this ties the index text to the pack
    // that really supplied the product.
    EXPECT_EQ(found->second, development->catalog.catalog->packs[entry.pack]->id()) << id;
  }
  for (const auto& pack : development->catalog.catalog->packs) {
    auto title = index.find("pack." + std::string(pack->id()));
    ASSERT_NE(title, index.end()) << pack->id();
    EXPECT_EQ(title->second, pack->title());
    // A retired id must lead to the pack that now lists it as renamed. at() throws when the index
    // has no such line, which fails the test as well.
    for (const auto& [former, current] : pack->renamed()) {
      EXPECT_EQ(index.at("product." + std::string(former)), pack->id()) << former;
    }
  }

  // The comparison is exact and looks at the last path part alone: an extension is dropped, but a
  // longer name, a matching folder name or a capital letter does not count.
  for (const auto& [program, dev] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {std::nullopt, false}, {"kolvo-dev", true}, {"/x/kolvo-dev.exe", true}, {"/x/kolvo-dev2", false},
           {"/x/kolvo-dev.d/kolvo", false}, {"/x/Kolvo-dev", false}}) {
    EXPECT_EQ(is_development_build(program), dev) << program.value_or("(none)");
  }
}

TEST(ServerState, SharedPartsAndTheirWiring) {
  TempFolder temp;
  // Keeps a value set on the machine running the test from changing the default address expected
  // below.
  ScopedEnv url("KOLVO_QUORVANE_URL", std::nullopt);
  const ConfigPaths paths{temp.path() + "/library.toml", temp.path() + "/kolvo.toml"};
  PackChoice choice = empty_choice(temp.path());
  auto parts = build_server_parts(paths, choice, std::nullopt);
  ASSERT_TRUE(parts) << parts.error().message;
  EXPECT_EQ(parts->body_limit, 33554432u);
  EXPECT_EQ(parts->library, paths.library);
  // Equal pointers, not just equal contents: the sections share one store.
  EXPECT_EQ(parts->maker.files, parts->machine.files);
  EXPECT_EQ(parts->maker.files->config, paths.config);
  EXPECT_EQ(parts->cam->url, "http://127.0.0.1:8787");
  EXPECT_FALSE(parts->cam->silent->load());

  // The catalog's filter follows the shared pack choice.
  ASSERT_NE(parts->catalog.catalog->find_product("dice_tower"), nullptr);
  {
    // The parts hold a copy of choice, but the disabled set sits behind a shared pointer, so this
    // insert reaches the catalog's filter. The scope gives the lock back before the next lookup,
    // which consults the same set.
    std::unique_lock guard(choice.disabled->lock);
    choice.disabled->ids.insert("games");
  }
  EXPECT_EQ(parts->catalog.catalog->find_product("dice_tower"), nullptr);

  // The registry reaches the hub's follower counts; the hub asks the registry.
  auto outbox = service::Outbox::start(service::outbox_channel().sink);
  // Followers are counted by design id whether or not that design is open, so a subscription to
  // "d-1" counts while the registry is still empty.
  parts->events->subscribe_design("d-1", outbox);
  EXPECT_EQ(parts->registry->followers("d-1"), 1u);
  EXPECT_EQ(parts->registry->followers("d-2"), 0u);
  EXPECT_FALSE(parts->events->design_is_open("d-1")) << "no design is open";
  // A hook returning 7 makes the difference visible: had it replaced the first one, the count
  // below would be 7 instead of 1.
  EXPECT_FALSE(parts->registry->set_followers([](std::string_view) { return std::size_t{7}; }));
  EXPECT_EQ(parts->registry->followers("d-1"), 1u) << "the first hook stays";

  // The section readers read the settings file: nothing before it exists,
  // its values (schema keys only) once written.
  auto reader = parts->registry->readers().machine();
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_TRUE(reader->values().empty());
  {
    std::ofstream file(paths.config);
    file << "[machine]\nPIN_ALIGN = \"yes\"\nPIN_HOLES = [20, 580]\nOLD_KEY = 1\n";
  }
  // The reader has to be called again, since the earlier result is a snapshot from before the file
  // was written.
  reader = parts->registry->readers().machine();
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->text("PIN_ALIGN", ""), "yes");
  EXPECT_EQ(reader->int_list("PIN_HOLES", {}), (std::vector<std::int32_t>{20, 580}));
  EXPECT_EQ(reader->find("OLD_KEY"), nullptr);

  // The app state shares the registry, the catalog and the disabled set with the parts, so
  // requests see the same objects and not copies.
  AppState app = parts->app_state();
  EXPECT_EQ(app.registry, parts->registry);
  EXPECT_EQ(app.catalog.catalog, parts->catalog.catalog);
  EXPECT_EQ(app.catalog.pack_choice.disabled, choice.disabled);

  // Dropping the parts frees the hub and the registry: nothing keeps a cycle.
  std::weak_ptr<EventHub> hub = parts->events;
  std::weak_ptr<DesignRegistry> registry = parts->registry;
  // app holds its own reference to the registry, and the registry owns the hub, so both would
  // outlive the parts if it were not emptied first.
  app = AppState{};
  // Assigning a failure destroys the ServerParts held in the result while the weak pointers stay
  // in scope to be checked.
  parts = fail("dropped");
  EXPECT_TRUE(hub.expired());
  EXPECT_TRUE(registry.expired());
}

TEST(ServerState, QuorvaneAddress) {
  struct Case {
    std::optional<std::string> value;
    const char* url;
  };
  // A loopback address is accepted exactly as written, with its surrounding spaces kept, while one
  // on another host gives way to the default, as does a value of blanks.
  const Case cases[] = {
      {std::nullopt, "http://127.0.0.1:8787"},
      {"", "http://127.0.0.1:8787"},
      {"   ", "http://127.0.0.1:8787"},
      {"\xff", "http://127.0.0.1:8787"},
      {" http://127.0.0.1:9000 ", " http://127.0.0.1:9000 "},
      {"http://10.0.0.5:9000", "http://127.0.0.1:8787"},
  };
  for (const Case& c : cases) {
    ScopedEnv url("KOLVO_QUORVANE_URL", c.value);
    EXPECT_EQ(quorvane_url_from_environment(), c.url);
  }
}

TEST(ServerState, ComponentLibraryIntake) {
  struct Case {
    const char* name;
    std::optional<std::string> toml;  // library.toml before
    std::optional<std::string> yaml;  // library.yaml before ("/" a folder)
    std::optional<std::string> after;  // library.toml after
    const char* warning;               // start of the warning's reason
  };
  // The cases follow the exits of the intake in turn. An existing library wins over the old file,
  // TOML text under the YAML name is copied unchanged, and real YAML is refused with a warning. A
  // folder or a missing file ends it silently, because neither counts as a failure.
  const Case cases[] = {
      {"both present", "a = 1\n", "b = 2\n", "a = 1\n", nullptr},
      {"TOML text taken in", std::nullopt, "[components.x]\nproduct = \"plate\"\n",
       "[components.x]\nproduct = \"plate\"\n", nullptr},
      {"YAML that is not TOML", std::nullopt, "components:\n  - a\n", std::nullopt, "not TOML: "},
      {"yaml is a folder", std::nullopt, "/", std::nullopt, nullptr},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string library = temp.path() + "/library.toml";
    const std::string yaml = temp.path() + "/library.yaml";
    if (c.toml) write_whole_file(library, *c.toml);
    if (c.yaml && *c.yaml == "/") fs::create_directory(yaml);
    if (c.yaml && *c.yaml != "/") write_whole_file(yaml, *c.yaml);
    // Created after the files are set up, so the captured lines come from the intake itself.
    testing::CapturedLog log;
    take_in_component_library(library);
    EXPECT_EQ(fs::exists(library), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(file_text(library), *c.after);
    }
    if (c.yaml && *c.yaml != "/") {
      EXPECT_EQ(file_text(yaml), *c.yaml) << "the YAML file is left as it was";
    }
    const auto lines = log.lines();
    // The count is exact, so a second warning for the same failure would also fail the case.
    ASSERT_EQ(lines.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_NE(lines[0].find("kolvo_server::files: Not taking in the component library " + yaml + ": " + c.warning),
                std::string::npos)
          << lines[0];
    }
  }

  TempFolder temp;
  const std::string yaml_library = temp.path() + "/lib.yaml";
  // A decoy: if the extension were appended instead of replaced, "lib.yaml" would lead to
  // "lib.yaml.yaml" and this text would be taken in.
  write_whole_file(yaml_library + ".yaml", "a = 1\n");
  take_in_component_library(temp.path() + "/lib.yaml");
  EXPECT_FALSE(fs::exists(yaml_library)) << "a library path already ending in yaml takes nothing in";
}

TEST(ServerState, TokenRefusalIsTheServersErrorBody) {
  // The refusal body exists twice, as a constant in the service layer and as the text built from
  // the server's own error. Comparing them keeps clients from meeting two formats for one error.
  EXPECT_EQ(service::kUnauthorizedBody, api_error_body(unauthorized_error()));
  EXPECT_EQ(api_error_status("unauthorized"), std::optional<std::uint16_t>(401));
}

}  // namespace
}  // namespace kolvo::server
