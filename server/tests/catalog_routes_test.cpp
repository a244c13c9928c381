// The catalog routes over the whole route table as `kolvo --server` serves
// it, on the real catalog, through libcurl: the packs and the enabled-pack
// choice with its file (read back by python3's tomllib), the shelves and
// products the choice offers, the engraving fonts, and the stock and product
// schemas, byte for byte the writer's and valid to python3-jsonschema.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/settings/settings_json.h"
#include "document/settings/stock_settings.h"
#include "product/defined_pack.h"
#include "product/pack_files.h"
#include "product/product_forms.h"
#include "server/catalog/packs/packs.h"
#include "server/router/router.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace catalog_routes_test {

using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;

// Runs the catalog routes on a server built from a temporary folder, changing the enabled packs
// with PUT /packs and then reading what the other routes offer. That choice is the state the tests
// share with the server: it lives in memory, filters products and shelves, and is saved to a file
// that the tests read back on their own. Calling start() again acts as a restart, with nothing
// kept but what is passed in. A second fixture swaps in a small catalog for cases the shipped
// packs lack. The JSON type keeps member order, so key lists can be compared in the order they
// were sent.
std::vector<std::string> keys_of(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Begins with no pack turned off and a choice file path in a folder of its own, so one test's
// choice cannot reach another.
class CatalogRoutes : public ::testing::Test {
 protected:
  void SetUp() override { start(folder_.path() + "/packs.toml", {}); }

  // A server whose pack choice is kept at `packs_path` ("" for none) and
  // starts with `disabled` turned off.
  void start(const std::string& packs_path, std::set<std::string> disabled) {
    // The server works on *parts_, so it has to go before the parts do.
    server_.reset();
    parts_.reset();
    // A new object for each start: a choice made on the earlier server carries over only if the
    // caller passes it in.
    auto choice = std::make_shared<DisabledPacks>();
    choice->ids = std::move(disabled);
    const ConfigPaths paths{folder_.path() + "/library.toml", folder_.path() + "/kolvo.toml"};
    Result<ServerParts> parts = build_server_parts(paths, PackChoice{packs_path, choice}, std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    parts_ = std::make_unique<ServerParts>(std::move(*parts));
    server_ = testing::TestServer::whole_table(*parts_);
  }
  std::string packs_path() const { return folder_.path() + "/packs.toml"; }

  // EXPECT and not ASSERT, because ASSERT needs a function that returns void. When the request
  // itself fails, the caller gets an empty answer and its own checks fail in turn.
  HttpAnswer call(std::string method, const std::string& path, std::optional<std::string> body = std::nullopt,
                  std::vector<std::string> headers = {"Content-Type: application/json"}) {
    Result<HttpAnswer> answer = http_call(HttpCall{
        .method = std::move(method), .url = server_->url(path), .headers = std::move(headers), .body = std::move(body)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  json get(const std::string& path) {
    const HttpAnswer answer = call("GET", path);
    EXPECT_EQ(answer.status, 200) << path << " -> " << answer.body;
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    // Parsing without exceptions: a body that is not JSON gives a discarded value, and the test
    // fails on its checks instead of throwing.
    return json::parse(answer.body, nullptr, false);
  }
  // For choices that must be accepted. The returned list has the same form as that of GET /packs,
  // so enabled_of() takes either.
  json put_packs(const std::string& body) {
    const HttpAnswer answer = call("PUT", "/packs", body);
    EXPECT_EQ(answer.status, 200) << body << " -> " << answer.body;
    return json::parse(answer.body, nullptr, false);
  }
  // The ids of the loaded packs, in load order.
  std::vector<std::string> pack_ids() {
    // Packs that are turned off are listed too, so the result does not depend on the current
    // choice.
    std::vector<std::string> ids;
    for (const json& pack : get("/packs")) ids.push_back(pack["id"]);
    return ids;
  }
  static std::vector<std::string> enabled_of(const json& packs) {
    std::vector<std::string> ids;
    for (const json& pack : packs)
      if (pack["enabled"] == true) ids.push_back(pack["id"]);
    return ids;
  }
  // The choice file's `disabled` as tomllib reads it.
  std::vector<std::string> disabled_in_file() {
    // The key check comes first because the fallback below would make a file without `disabled`
    // look like an empty choice.
    const json file = testing::toml_as_json(packs_path());
    EXPECT_EQ(keys_of(file), std::vector<std::string>{"disabled"}) << file.dump();
    return file.value("disabled", std::vector<std::string>{});
  }

  // Members are destroyed in reverse order: the server first, then the parts it works on, then the
  // folder with their files.
  testing::TempFolder folder_;
  std::unique_ptr<ServerParts> parts_;
  std::unique_ptr<testing::TestServer> server_;
};

TEST_F(CatalogRoutes, PacksListEveryLoadedPackInLoadOrder) {
  const json packs = get("/packs");
  // Fatal, because the loop uses one index for both lists.
  ASSERT_EQ(packs.size(), parts_->catalog.catalog->packs.size());
  ASSERT_FALSE(packs.empty());
  for (std::size_t i = 0; i < packs.size(); ++i) {
    const auto& pack = *parts_->catalog.catalog->packs[i];
    EXPECT_EQ(keys_of(packs[i]), (std::vector<std::string>{"id", "title", "version", "enabled"}));
    EXPECT_EQ(packs[i]["id"], pack.id());
    EXPECT_EQ(packs[i]["title"], pack.title());
    EXPECT_EQ(packs[i]["version"], pack.version());
    EXPECT_EQ(packs[i]["enabled"], true);
  }
}

TEST_F(CatalogRoutes, TheChoiceEnablesExactlyTheListedPacksAndIsKept) {
  const std::vector<std::string> ids = pack_ids();
  // The tests of a single pack use ids[1], so that a pack comes before the one that stays on.
  ASSERT_GE(ids.size(), 2u);

  // Nothing listed: every pack off, every loaded id in the file, nothing offered.
  const json none = put_packs(R"({"enabled":[]})");
  EXPECT_TRUE(enabled_of(none).empty()) << none.dump();
  std::vector<std::string> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  // The file holds the ids sorted, whatever the load order, so a sorted copy is compared.
  EXPECT_EQ(disabled_in_file(), sorted);
  EXPECT_EQ(get("/products").dump(), "[]");
  EXPECT_EQ(get("/categories").dump(), "[]");
  // The catalog itself keeps the products of packs that are off, so this id exists and the 404
  // comes from the choice alone.
  const std::string some_product = parts_->catalog.catalog->products.begin()->first;
  const HttpAnswer unknown = call("GET", "/products/" + some_product);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, R"({"code":"not_found","message":"unknown product: )" + some_product + R"("})");

  // One id listed twice: that pack only.
  const json one = put_packs(R"({"enabled":[")" + ids[1] + R"(",")" + ids[1] + R"("]})");
  EXPECT_EQ(enabled_of(one), std::vector<std::string>{ids[1]});
  // The answer to the PUT is already the new state, the same as a later GET gives.
  EXPECT_EQ(get("/packs"), one);
  EXPECT_EQ(disabled_in_file().size(), ids.size() - 1);

  // Every pack listed: an empty choice.
  json all = json::array();
  for (const std::string& id : ids) all.push_back(id);
  EXPECT_EQ(enabled_of(put_packs(json{{"enabled", all}}.dump())), ids);
  // The file is still written, with an empty list, and not removed.
  EXPECT_EQ(disabled_in_file(), std::vector<std::string>{});

  // The choice lasts across a restart that reads the file.
  put_packs(R"({"enabled":[")" + ids[0] + R"("]})");
  // The file is the only link between the two servers here: the new one gets just what
  // read_pack_choice() returns.
  start(packs_path(), read_pack_choice(packs_path()));
  EXPECT_EQ(enabled_of(get("/packs")), std::vector<std::string>{ids[0]});
}

TEST_F(CatalogRoutes, RefusedChoicesChangeNothing) {
  const std::vector<std::string> ids = pack_ids();
  // Starts from a choice that is not the default. With only ids[0] on, a refused body that was
  // applied after all would show, since each either names ids[1] or would turn everything off.
  put_packs(R"({"enabled":[")" + ids[0] + R"("]})");
  const std::string file = testing::read_whole_file(packs_path()).value_or("");
  const json before = get("/packs");
  struct Refusal {
    std::string body;
    std::string code;
    std::string message;
  };
  // The last case puts a good id before an unknown one: the whole list is refused, not just the
  // bad entry. In the trailing text case the object takes 14 characters and a space follows, so
  // the error is at column 16.
  const std::vector<Refusal> refusals = {
      {R"({"enabled":")" + ids[1] + R"("})", "invalid_request",
       "enabled = '" + ids[1] + "' is not a list; enabled takes a list or null"},
      {R"([")" + ids[1] + R"("])", "invalid_request", "the body must be an object, not a list"},
      {"", "invalid_request", "the request body is missing: the body must be a JSON object"},
      {"enable them all", "invalid_request", "expected value at line 1 column 1"},
      {R"({"enabled":[]} [])", "invalid_request", "trailing characters at line 1 column 16"},
      {R"({"other":[]})", "invalid_request", "unknown field `other`; the body takes only enabled"},
      {R"({"enabled":null})", "invalid_request", "enabled is missing: the request body must give it"},
      {R"({"enabled":[5]})", "invalid_request", "enabled[0] = 5 is not a text; enabled[0] takes a text"},
      {R"({"enabled":[true]})", "invalid_request", "enabled[0] = true is not a text; enabled[0] takes a text"},
      {R"({"enabled":[")" + ids[1] + R"(","no-such-pack"]})", "unknown_pack", "no loaded pack has the id no-such-pack"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.body);
    const HttpAnswer answer = call("PUT", "/packs", refusal.body);
    EXPECT_EQ(answer.status, 400);
    // Built through the JSON writer so that quotes in a message are escaped as the server escapes
    // them.
    EXPECT_EQ(answer.body, json({{"code", refusal.code}, {"message", refusal.message}}).dump());
    EXPECT_EQ(get("/packs"), before);
    // The list shows the choice in memory and this the one on disk; a refusal must leave both
    // alone.
    EXPECT_EQ(testing::read_whole_file(packs_path()), file);
  }
  // This body would turn every pack off if it were read; the media type alone refuses it.
  const HttpAnswer plain = call("PUT", "/packs", R"({"enabled":[]})", {"Content-Type: text/plain"});
  EXPECT_EQ(plain.status, 415);
  EXPECT_EQ(get("/packs"), before);
}

TEST_F(CatalogRoutes, ChoicesAboutPacksNotLoadedStay) {
  // An id that no loaded pack has, as when a pack is turned off and its files are then gone.
  start(packs_path(), {"ghost-pack"});
  json all = json::array();
  for (const std::string& id : pack_ids()) all.push_back(id);
  put_packs(json{{"enabled", all}}.dump());
  // Listing every loaded pack clears only their ids. The client cannot list the ghost, since an
  // unknown id is refused, so its entry has to be carried along.
  EXPECT_EQ(disabled_in_file(), std::vector<std::string>{"ghost-pack"});
  put_packs(R"({"enabled":[]})");
  const std::vector<std::string> disabled = disabled_in_file();
  // One more than the loaded packs: the ghost joins them and is sorted in with the rest.
  EXPECT_EQ(disabled.size(), pack_ids().size() + 1);
  EXPECT_TRUE(std::is_sorted(disabled.begin(), disabled.end()));
  EXPECT_NE(std::find(disabled.begin(), disabled.end(), "ghost-pack"), disabled.end());
}

TEST_F(CatalogRoutes, WithoutAFileOrWithAnUnwritableOneTheChoiceStillHolds) {
  // An empty path means no file is kept; the choice then lives in memory only.
  start("", {});
  const std::vector<std::string> ids = pack_ids();
  EXPECT_EQ(enabled_of(put_packs(R"({"enabled":[")" + ids[0] + R"("]})")), std::vector<std::string>{ids[0]});
  EXPECT_EQ(enabled_of(get("/packs")), std::vector<std::string>{ids[0]});

  // The choice file's folder is a regular file: the save fails.
  testing::write_whole_file(folder_.path() + "/blocker", "not a folder");
  // A path below a regular file cannot be created whatever the permissions, so the save fails for
  // any user.
  start(folder_.path() + "/blocker/packs.toml", {});
  const HttpAnswer answer = call("PUT", "/packs", R"({"enabled":[")" + ids[1] + R"("]})");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, R"({"code":"internal","message":"internal server error"})");
  // The error is about the save alone: the new choice is already in force, so a client that gets
  // this 500 must not take the old one to be still active.
  EXPECT_EQ(enabled_of(get("/packs")), std::vector<std::string>{ids[1]});
}

TEST_F(CatalogRoutes, ProductsComeInIdOrderWithTheirPresetsAndRoles) {
  const json products = get("/products");
  ASSERT_EQ(products.size(), parts_->catalog.catalog->products.size());
  // The empty string sorts before any other, so the first product passes the same check as the
  // rest.
  std::string previous;
  bool any_roles = false;
  for (const json& product : products) {
    SCOPED_TRACE(product.dump().substr(0, 200));
    const std::string id = product["id"];
    EXPECT_LT(previous, id);  // byte order, no repeats
    previous = id;
    // The expected members in order. `stock_roles` comes last and is left out when there are none,
    // so an empty list there is an error.
    std::vector<std::string> members = {"id", "title", "category", "category_label", "description", "size_presets"};
    if (product.contains("stock_roles")) {
      members.push_back("stock_roles");
      any_roles = true;
      EXPECT_FALSE(product["stock_roles"].empty());
      for (const json& role : product["stock_roles"])
        EXPECT_EQ(keys_of(role), (std::vector<std::string>{"id", "label"}));
    }
    EXPECT_EQ(keys_of(product), members);
    EXPECT_TRUE(product["size_presets"].is_array());
    EXPECT_FALSE(product["title"].get<std::string>().empty());
    for (const json& preset : product["size_presets"]) {
      std::vector<std::string> keys = {"id", "label", "params"};
      // "when" stands between label and params, hence the insert at index 2.
      if (preset.contains("when")) keys.insert(keys.begin() + 2, "when");
      EXPECT_EQ(keys_of(preset), keys);
      // The parsed object keeps the order of the text, so this checks how the server wrote the
      // names.
      const std::vector<std::string> names = keys_of(preset["params"]);
      EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    }
  }
  EXPECT_FALSE(any_roles) << "a shipped product has stock roles now: test them here too";

  // Whole lengths are JSON integers: the tray's first preset.
  const auto tray = std::find_if(products.begin(), products.end(), [](const json& p) { return p["id"] == "tray"; });
  ASSERT_NE(tray, products.end());
  // The raw string needs its own delimiter: the label ends in a parenthesis and a quote, which
  // would close a plain one.
  EXPECT_EQ((*tray)["size_presets"][0].dump(),
            R"x({"id":"small","label":"Small (200 × 150)","params":{"H":50,"L":200,"W":150}})x");
  EXPECT_EQ((*tray)["category"], "storage/inserts");
}

TEST_F(CatalogRoutes, TurningAPackOffTakesItsProductsAndShelves) {
  const std::vector<std::string> ids = pack_ids();
  const auto& catalog = *parts_->catalog.catalog;
  // Leaves one pack on at a time. `index` serves both lists, because the ids come in load order
  // and a catalog entry names its pack by position in that same order.
  for (std::size_t index = 0; index < ids.size(); ++index) {
    SCOPED_TRACE(ids[index]);
    put_packs(R"({"enabled":[")" + ids[index] + R"("]})");
    std::vector<std::string> expected;
    for (const auto& [id, entry] : catalog.products)
      if (entry.pack == index) expected.push_back(id);
    std::vector<std::string> offered;
    std::set<std::string> shelves_of_products;
    for (const json& product : get("/products")) {
      offered.push_back(product["id"]);
      shelves_of_products.insert(product["category"].get<std::string>());
    }
    // Compares order as well as content: the catalog's own walk must match the order of the
    // answer.
    EXPECT_EQ(offered, expected);

    // Every answered shelf's parent comes before it, every product's shelf
    // is answered with its whole chain, and nothing else is.
    const json categories = get("/categories");
    // Shelf id to parent id, with no value for a top shelf. It is filled while reading, so a
    // parent that is not in it yet has come too late or not at all.
    std::map<std::string, std::optional<std::string>> parent_of;
    for (const json& shelf : categories) {
      EXPECT_EQ(keys_of(shelf), (std::vector<std::string>{"id", "label", "parent"}));
      const std::string id = shelf["id"];
      EXPECT_FALSE(parent_of.contains(id)) << id << " twice";
      if (shelf["parent"].is_null()) {
        parent_of[id] = std::nullopt;
      } else {
        const std::string parent = shelf["parent"];
        EXPECT_TRUE(parent_of.contains(parent)) << id << " before its parent " << parent;
        parent_of[id] = parent;
      }
    }
    std::set<std::string> needed;
    for (std::string shelf : shelves_of_products) {
      EXPECT_TRUE(parent_of.contains(shelf)) << shelf;
      // Climbs from a shelf to its top: storage/inserts adds itself, then storage, whose empty
      // parent ends the walk. A shelf already collected ends it too, as its parents are in. The
      // contains() test keeps operator[] from adding an unanswered shelf to parent_of, which would
      // then count as answered; such a shelf stays in `needed`, and the comparison below fails.
      for (std::optional<std::string> at = shelf; at && needed.insert(*at).second && parent_of.contains(*at);)
        at = parent_of[*at];
    }
    std::set<std::string> answered;
    for (const auto& [id, parent] : parent_of) answered.insert(id);
    // Equal sets catch both faults: a needed shelf left out and a shelf sent without a product.
    EXPECT_EQ(answered, needed);
  }
}

TEST_F(CatalogRoutes, AShelfFollowsItsTopShelf) {
  const auto& catalog = *parts_->catalog.catalog;
  // The pack of the tray, which stands on storage/inserts.
  const std::string pack(catalog.packs[catalog.products.at("tray").pack]->id());
  put_packs(R"({"enabled":[")" + pack + R"("]})");
  const json categories = get("/categories");
  // At least the top shelf and one below it; otherwise the loop would check nothing.
  ASSERT_GE(categories.size(), 2u);
  EXPECT_EQ(categories[0].dump(), R"({"id":"storage","label":"Boxes & Storage","parent":null})");
  for (std::size_t i = 1; i < categories.size(); ++i) {
    // Only shelves on storage: one pack's products all sit there.
    EXPECT_EQ(categories[i]["parent"], "storage") << categories.dump();
  }
}

TEST_F(CatalogRoutes, EngravingFontsAreTheNineInOrder) {
  const char* expected =
      R"(["Hershey-Sans","Hershey-Serif","Hershey-Script","Hershey-Gothic","Hershey-Sans-Bold","Hershey-Italic",)"
      R"("Hershey-Serif-Bold","Hershey-Script-Bold","Hershey-Gothic-German"])";
  EXPECT_EQ(call("GET", "/engraving-fonts").body, expected);
  // Asked a second time, since a repeated request must give the same bytes.
  EXPECT_EQ(call("GET", "/engraving-fonts").body, expected);
}

TEST_F(CatalogRoutes, SchemasAreTheWritersTextAndValidJsonSchemas) {
  const HttpAnswer stock = call("GET", "/stock");
  ASSERT_EQ(stock.status, 200);
  EXPECT_EQ(stock.header("Content-Type"), "application/json");
  // Made here directly from the library, so the comparison shows that the route passes the
  // writer's text on unchanged.
  Result<document::SettingsSchema> stock_schema = document::settings_schema();
  ASSERT_TRUE(stock_schema);
  EXPECT_EQ(stock.body, document::to_json_schema(*stock_schema));

  // Gathers the stock schema and each product's, for one validation call after the loop.
  std::vector<std::pair<std::string, std::optional<std::string>>> checks = {{stock.body, std::nullopt}};
  for (const auto& [id, entry] : parts_->catalog.catalog->products) {
    SCOPED_TRACE(id);
    const HttpAnswer answer = call("GET", "/products/" + id);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    // A result that holds a pointer, hence the check before the double dereference below.
    auto item = entry.factory->product()->item_settings_schema();
    ASSERT_TRUE(item);
    EXPECT_EQ(answer.body, document::to_json_schema(**item));
    const json properties = json::parse(answer.body, nullptr, false)["properties"];
    // Keys that belong to the stock must not show up among a product's own settings.
    for (std::string_view key : product::kStockOnlyKeys) EXPECT_FALSE(properties.contains(key)) << key;
    checks.emplace_back(answer.body, std::nullopt);
  }
  testing::expect_valid_json_schemas(folder_.path(), checks);

  // The id is decoded before the lookup, so the message shows a space for %20.
  const HttpAnswer unknown = call("GET", "/products/no%20such");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, R"({"code":"not_found","message":"unknown product: no such"})");
}


// A catalog of one small pack, for what the shipped packs do not show: a
// product without a title or description, stock roles, a preset with a
// condition, and shelves whose products come in the other order.
constexpr product::PackFile kFixturePack[] = {
    {"fixture", "pack.toml", "title = \"Fixture\"\n"},
    {"fixture", "alpha.toml", R"toml(id = "alpha"
category = "games"
stock = ["T"]

[params.T]
stock = true

[params.SIZE]
group = "Size"
label = "Size"
presets = true
default = "long"

[params.L]
group = "Size"
label = "Length (mm)"
help = "the length"
number = { default = 338, min = 10, max = 1000 }

[[presets]]
id = "long"
label = "Long"
set = { L = 338 }

[[presets]]
id = "short"
label = "Short"
when = "L > 100"
set = { L = 120.5 }

[stock_roles.top]
label = "Top"
parts = ["lid"]

[stock_roles.base]
label = "Base"
parts = ["floor"]
)toml"},
    {"fixture", "beta.toml", R"(id = "beta"
title = "Beta"
description = "A box."
category = "boxes"
)"},
};

// Runs the base set-up first for the parts and the pack choice, then puts its own catalog in their
// place and serves again. The choice file and the helpers work as before.
class FixtureCatalog : public CatalogRoutes {
 protected:
  void SetUp() override {
    CatalogRoutes::SetUp();
    auto pack = product::load_pack("fixture", kFixturePack);
    ASSERT_TRUE(pack) << pack.error().message;
    auto catalog = std::make_shared<design::Catalog>();
    std::vector<std::unique_ptr<product::Pack>> packs;
    packs.push_back(std::make_unique<product::DefinedPack>(std::move(*pack)));
    // The packs are handed over here; a pack the catalog will not take ends the set-up with its
    // error.
    auto registered = catalog->register_packs(std::move(packs));
    ASSERT_TRUE(registered) << registered.error().message;
    // Built on the choice the parts already hold. With a separate one, PUT /packs would change a
    // choice that this catalog does not look at.
    catalog->filter = std::make_shared<const design::PackFilter>(pack_filter(parts_->catalog.pack_choice));
    // Stopped before the catalog is swapped, so that no running server sees the change, and
    // started afresh on the new one.
    server_.reset();
    parts_->catalog.catalog = std::move(catalog);
    server_ = testing::TestServer::whole_table(*parts_);
  }
};

TEST_F(FixtureCatalog, SummariesCarryRolesConditionsAndPlainDefaults) {
  // alpha has no title, so its id stands in, and its description is empty. beta's "boxes" is
  // answered as the full shelf storage/boxes. 338 stays an integer and 120.5 a fraction, and the
  // roles keep the order of the pack file, top before base.
  EXPECT_EQ(call("GET", "/products").body,
            R"([{"id":"alpha","title":"alpha","category":"games","category_label":"Games & Toys",)"
            R"("description":"","size_presets":[{"id":"long","label":"Long","params":{"L":338}},)"
            R"({"id":"short","label":"Short","when":"L > 100","params":{"L":120.5}}],)"
            R"("stock_roles":[{"id":"top","label":"Top"},{"id":"base","label":"Base"}]},)"
            R"({"id":"beta","title":"Beta","category":"storage/boxes","category_label":"Boxes",)"
            R"("description":"A box.","size_presets":[]}])");
  // The shelves in the shelf list's order, not the products'.
  EXPECT_EQ(call("GET", "/categories").body,
            R"([{"id":"storage","label":"Boxes & Storage","parent":null},)"
            R"({"id":"storage/boxes","label":"Boxes","parent":"storage"},)"
            R"({"id":"games","label":"Games & Toys","parent":null}])");
  // With the only pack off, its shelves go too, the parent "storage" included, and a product asked
  // for by id is not found.
  put_packs(R"({"enabled":[]})");
  EXPECT_EQ(call("GET", "/products").body, "[]");
  EXPECT_EQ(call("GET", "/categories").body, "[]");
  EXPECT_EQ(call("GET", "/products/alpha").status, 404);
  // Turning the pack on again brings both products back without a restart.
  put_packs(R"({"enabled":["fixture"]})");
  EXPECT_EQ(get("/products").size(), 2u);
}

}  // namespace
}  // namespace kolvo::server
