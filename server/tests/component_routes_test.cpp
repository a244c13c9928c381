// The component library's routes on the whole route table through libcurl,
// with KOLVO_LIBRARY's file in a temporary folder and a catalog of test
// products: listing and removing (order, exact names, files left alone),
// saving items and bundles (read back by Python's tomllib), and adding
// components to the open design (overrides, the maker fill and its QR
// fall-back, conditions, a failing member taken back whole, a failing final rebuild, and an edit
// of another client that waits for the add and survives its failure).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/polygon.h"
#include "product/tests/stub_product.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/router/router.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/test_server.h"
#include "tests/support/run_command.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace component_routes_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::expect_error;
using testing::expect_error_start;

// What the test products share with the test: a gate the next build waits
// at, and a switch that makes every build fail.
struct Hooks {
  // Guards the three gate flags below, which the test thread and the building thread both touch.
  // None of the flags but gate_armed is ever set back, so one Hooks object serves a single stop at
  // the gate. The fixture makes a new one for each test.
  std::mutex mutex;
  std::condition_variable changed;
  bool gate_armed = false;
  bool at_gate = false;
  bool gate_open = false;
  // Atomic because builds read it without taking the mutex.
  std::atomic<bool> fail_builds = false;

  // Runs inside a build. The first build to find the gate armed disarms it and stops there, and
  // later builds pass straight through. An add that builds the product more than once is therefore
  // held at its first build alone. Since panels and slow products share the hooks, whichever of
  // them builds next takes the gate.
  void pass_gate() {
    std::unique_lock lock(mutex);
    if (!gate_armed) return;
    gate_armed = false;
    at_gate = true;
    changed.notify_all();
    // The wait releases the mutex, which lets wait_at_gate and open_gate take it meanwhile. After
    // 30 seconds the build goes on even if nobody opened the gate, so a failed test ends instead
    // of hanging.
    changed.wait_for(lock, 30s, [&] { return gate_open; });
  }
  // Returns false when no build reached the gate within 30 seconds. The flag at_gate stays set, so
  // it doesn't matter whether the build arrives before or after this call.
  bool wait_at_gate() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return at_gate; });
  }
  void open_gate() {
    std::lock_guard lock(mutex);
    gate_open = true;
    changed.notify_all();
  }
};

// The form both schema calls of the test product answer with. LID_TEXT depends on LID being yes,
// which the tests of unused values rely on. MAKER_URL has a default that is not blank, so the
// maker fill can be seen to replace a default as well as an empty text.
std::shared_ptr<const document::SettingsSchema> panel_form() {
  const auto def = [](std::string key, std::optional<std::string> when = std::nullopt) {
    document::SettingDef d = document::setting_def(key, "Size", key, "");
    d.when = std::move(when);
    return d;
  };
  auto schema = std::make_shared<document::SettingsSchema>();
  schema->entries.push_back(document::number_setting(def("W"), 100, 10, 1000).value());
  schema->entries.push_back(document::choice_setting_def(def("LID"), {"no", "yes"}, {"No", "Yes"}, "no").value());
  schema->entries.push_back(document::text_setting(def("LID_TEXT", "LID == 'yes'"), "", "text"));
  schema->entries.push_back(document::text_setting(def("MAKER_NAME"), "", "text"));
  schema->entries.push_back(document::text_setting(def("MAKER_URL"), "https://kolvo.example", "text"));
  schema->entries.push_back(document::choice_setting_def(def("MAKER_QR"), {"no", "yes"}, {"No", "Yes"}, "no").value());
  return schema;
}

// A panel cut as a "front" W by 50 mm: narrower than 80 mm it has no room for
// the maker's QR code; it fails on demand and waits at the hooks' gate.
class PanelProduct final : public testing::PlainProduct {
 public:
  PanelProduct(std::string id, std::shared_ptr<Hooks> hooks)
      : PlainProduct(std::move(id)), hooks_(std::move(hooks)) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    // Read before the gate on purpose: a build held there keeps the value from its arrival. A test
    // can set the switch while the build waits, and that build still succeeds while the next one
    // fails.
    const bool failing = hooks_->fail_builds;
    hooks_->pass_gate();
    // The switch touches only the product named slow, so panels in the same design go on building
    // while an add of slow fails.
    if (failing && id() == "slow") return fail("the panel cannot be built now");
    const double w = s.number("W", 100);
    // With the code asked for, a width of 60 fails, while 80 or the default 100 passes. The text
    // of this failure is what the tests look for in error answers and in the item's warning.
    if (s.text("MAKER_QR", "no") == "yes" && w < 80) return fail("no room for the maker's QR code");
    std::vector<part::CutListEntry> parts;
    parts.push_back({part::PartGeometry("front", geometry::Polygon::rect(0, 0, w, 50).value(), s.number("T", 5)), 1});
    return parts;
  }
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override {
    return panel_form();
  }
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override { return panel_form(); }

 private:
  std::shared_ptr<Hooks> hooks_;
};

// Makes a new PanelProduct on each call, all holding the same hooks. The test thus controls every
// instance, however many the server asks for. Even into_product builds a fresh one and leaves the
// source usable.
class PanelSource final : public product::ProductSource {
 public:
  PanelSource(std::string id, std::shared_ptr<Hooks> hooks) : id_(std::move(id)), hooks_(std::move(hooks)) {}
  std::unique_ptr<product::Product> into_product() && override { return product(); }
  std::unique_ptr<product::Product> product() const override { return std::make_unique<PanelProduct>(id_, hooks_); }
  std::unique_ptr<product::Product> instantiate() const override { return product(); }

 private:
  std::string id_;
  std::shared_ptr<Hooks> hooks_;
};

using test_support::file_text;

// The library file as Python's tomllib reads it, as JSON; null when it refuses it.
json tomllib_json(const std::string& path) {
  // The path reaches Python as a quoted argument, not as part of the script, so no character in it
  // can break the code. Python's own error text is dropped, and a refusal shows only in the exit
  // status.
  const test_support::CommandRun run = test_support::run_command(
      "python3 -c 'import json,sys,tomllib; print(json.dumps(tomllib.load(open(sys.argv[1],\"rb\"))))' " +
      test_support::shell_quoted(path) + " 2>/dev/null");
  if (run.status != 0) return nullptr;
  // Output that is not JSON gives a discarded value instead of an exception. Callers that check
  // is_object rule out that case and the null of a failed run together.
  return json::parse(run.output, nullptr, false);
}

// Runs the routes on a server whose catalog holds two products, panel and slow, with one open
// design per test. Tests reach the design over HTTP, or directly through session_ when they need a
// state to start from. Direct changes to the session's state are made under its mutex, because
// requests are handled on other threads.
class ComponentRoutes : public testing::RouteFixture {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp stop too,
    // so that later steps don't run on parts that were never built.
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    auto catalog = std::make_shared<design::Catalog>();
    catalog->packs.push_back(std::make_unique<testing::EmptyPack>(product::PackTypeId{7, 7}));
    for (const char* id : {"panel", "slow"})
      catalog->products[id] = design::CatalogProduct{{"misc", "Misc", std::nullopt, false},
                                                     std::make_shared<PanelSource>(id, hooks_), 0, nullptr};
    parts_->catalog.catalog = catalog;
    SectionReaders readers;
    readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
    // Called whenever the server wants the maker profile, possibly on another thread than the
    // test's. The copy is made while the lock is held, so a reader sees either the old profile or
    // the new one and never a mix.
    readers.maker = [this] {
      std::lock_guard lock(maker_lock_);
      return Result<mark_base::Settings>(maker_);
    };
    // The catalog and the registry are put in place before serve starts the server, and the design
    // is created after it, so that the design belongs to this registry with its counted events and
    // test readers.
    parts_->registry = std::make_shared<DesignRegistry>(events_, readers);
    library_ = parts_->library;
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }

  void set_maker(mark_base::Settings::Map values) {
    std::lock_guard lock(maker_lock_);
    maker_ = mark_base::Settings(std::move(values));
  }
  // Adds a panel through the session without a request. A function that returns a value cannot use
  // the fatal assertions, so a failure is recorded, the test runs on and the caller gets an empty
  // id.
  std::string add_item(mark_base::Settings::Map params = {}, std::string order = "", std::uint32_t quantity = 1) {
    design::JobItem item;
    item.product = parts_->catalog.catalog->find_product("panel");
    item.params = mark_base::Settings(std::move(params));
    item.order = std::move(order);
    item.quantity = quantity;
    EditResult<std::string> added = add_item_and_rebuild(session_, std::move(item));
    EXPECT_TRUE(added) << added.error().text();
    return added ? *added : std::string();
  }
  // The library's folder may not exist yet, so it is made first. The whole file is replaced: tests
  // that want to keep earlier components put the old text in front of the new.
  void write_library(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(library_).parent_path());
    test_support::write_whole_file(library_, text);
  }
  HttpAnswer save(const std::string& body) { return call("POST", "/designs/" + id_ + "/save-component", body); }
  HttpAnswer add(const std::string& body) { return call("POST", "/designs/" + id_ + "/components", body); }
  // This and list parse without exceptions, so an answer that is not JSON gives a discarded value
  // and fails the caller's comparison instead of throwing here.
  json design() { return json::parse(call("GET", "/designs/" + id_).body, nullptr, false); }
  json list() { return json::parse(call("GET", "/components").body, nullptr, false); }

  std::shared_ptr<Hooks> hooks_ = std::make_shared<Hooks>();
  std::shared_ptr<testing::CountedEvents> events_ = std::make_shared<testing::CountedEvents>();
  std::mutex maker_lock_;
  mark_base::Settings maker_;
  std::string library_;
};

TEST_F(ComponentRoutes, ListingAndRemovingKeepTheFilesOrderAndExactNames) {
  EXPECT_EQ(list(), json::array());
  // Removing from a library that has no file succeeds and must not create one.
  EXPECT_EQ(call("DELETE", "/components/anything").status, 204);
  EXPECT_FALSE(std::filesystem::exists(library_));

  write_library("");
  EXPECT_EQ(list(), json::array());
  EXPECT_EQ(call("DELETE", "/components/x").status, 204);
  EXPECT_EQ(file_text(library_), "");

  // Holds what a rewrite could disturb: a comment, an inline table, names out of alphabetical
  // order, two names that differ only in case and a name with a slash.
  const std::string edited =
      "# my parts\nzeta = { product = \"panel\", params = {} }\n\n[alpha]\nproduct = \"panel\"\n"
      "[Shelf]\nproduct = \"panel\"\n[shelf]\nproduct = \"panel\"\n[\"a/b\"]\nproduct = \"panel\"\n";
  write_library(edited);
  EXPECT_EQ(list().dump(), R"([{"name":"zeta"},{"name":"alpha"},{"name":"Shelf"},{"name":"shelf"},{"name":"a/b"}])");
  EXPECT_EQ(call("DELETE", "/components/nobody").status, 204);
  EXPECT_EQ(file_text(library_), edited);  // untouched, comments and all
  // The encoded slash must stay part of the name and not split the path into two segments. This is
  // the first removal that finds its component, so from here on the file is rewritten, and the
  // comment at its top is gone afterwards.
  EXPECT_EQ(call("DELETE", "/components/a%2Fb").status, 204);
  EXPECT_EQ(call("DELETE", "/components/Shelf").status, 204);
  // The second removal of the same name answers 204 again and leaves the lower-case shelf alone.
  // Of the five names, three remain.
  EXPECT_EQ(call("DELETE", "/components/Shelf").status, 204);
  EXPECT_EQ(list().dump(), R"([{"name":"zeta"},{"name":"alpha"},{"name":"shelf"}])");
  const json read_back = tomllib_json(library_);
  ASSERT_TRUE(read_back.is_object());
  EXPECT_EQ(read_back.size(), 3u);
  EXPECT_EQ(file_text(library_).find("# my parts"), std::string::npos);

  write_library("not = [toml");
  expect_error_start(call("GET", "/components"), 422, "library_error",
                     "failed to read component library: invalid TOML library: " + library_ + ": ");
  expect_error_start(call("DELETE", "/components/not"), 422, "library_error",
                     "failed to write component library: invalid TOML library: " + library_ + ": ");
  EXPECT_EQ(file_text(library_), "not = [toml");

  // A folder at the library's path cannot be read as a file. Unlike a missing file, which counts
  // as an empty library, this must be reported as an error.
  std::filesystem::remove(library_);
  std::filesystem::create_directory(library_);
  expect_error_start(call("GET", "/components"), 422, "library_error", "failed to read component library: " + library_);
}

TEST_F(ComponentRoutes, SavingWritesItemsAndBundlesTomllibReadsBack) {
  // The body is checked before the design is looked up: with the unknown design nope, a faulty
  // body gives 400, and only a sound one gets as far as the 404.
  expect_error(call("POST", "/designs/nope/save-component", ""), 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  for (const char* body : {"{}", R"({"name":null})"}) {
    SCOPED_TRACE(body);
    expect_error(call("POST", "/designs/nope/save-component", body), 400, "invalid_request", "name is missing: the request body must give it");
  }
  expect_error(call("POST", "/designs/nope/save-component", R"({"name":"  "})"), 400, "invalid_request",
               "name is blank: the request body must give it");
  // The document's record is an object, never the members in a list.
  expect_error(call("POST", "/designs/nope/save-component", "[]"), 400, "invalid_request",
               "the body must be an object, not a list");
  expect_error(call("POST", "/designs/nope/save-component", R"({"name":"x"})"), 404, "not_found",
               "unknown design: nope");
  expect_error(save(R"({"name":"x"})"), 400, "invalid_request", "design has no items to save as a bundle");
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(library_).parent_path()));  // made first
  EXPECT_FALSE(std::filesystem::exists(library_));

  const std::string plain = add_item({{"W", 120.0}});
  {
    // Mounts and decals are put straight into the stored item. Each decal needs its id at the same
    // place in decal_ids, so the two lists are set together.
    std::lock_guard lock(session_->mutex);
    StoredItem& item = session_->state.items[0];
    item.body.mounts = {document::Mount{"front", 50, 25, 5, 0, 0, {}}};
    item.body.decals = {document::Decal::create("front", "rect", "", 20, 20, 5, 5, 0, "logo")};
    item.decal_ids = {"d1"};
  }
  const std::string off = add_item({}, "", 3);
  {
    std::lock_guard lock(session_->mutex);
    session_->state.items[1].body.enabled = false;
  }
  const std::int64_t revision = design()["revision"];

  const HttpAnswer item = save(R"({"name":" one ","item_id":")" + plain + "\"}");
  ASSERT_EQ(item.status, 201) << item.body;
  EXPECT_EQ(item.body, R"({"name":" one "})");
  // A null id and a blank one both mean the whole design. An id with other characters is taken as
  // it stands, so the real id with a space after it is unknown.
  ASSERT_EQ(save(R"({"name":"bundle","item_id":null})").status, 201);
  ASSERT_EQ(save(R"({"name":"spaces","item_id":"  "})").status, 201);
  expect_error(save(R"({"name":"x","item_id":")" + plain + " \"}"), 404, "not_found", "unknown item: " + plain + " ");
  // A name in use is refused, the library as it was; asked to, the save
  // replaces it in place.
  const std::string before = file_text(library_);
  expect_error(save(R"({"name":" one ","item_id":")" + off + "\"}"), 409, "name_in_use",
               "failed to save component: a component named \u201c one \u201d is in the library already: choose "
               "another name, or replace it (save with \"replace\": true)");
  EXPECT_EQ(file_text(library_), before);
  // Replacing answers 200, while the same request for a name not yet in use answers 201, as any
  // new component does.
  const HttpAnswer replaced = save(R"({"name":" one ","item_id":")" + off + "\",\"replace\":true}");
  ASSERT_EQ(replaced.status, 200) << replaced.body;
  EXPECT_EQ(replaced.body, R"({"name":" one "})");
  ASSERT_EQ(save(R"({"name":"fresh","item_id":")" + off + "\",\"replace\":true}").status, 201);  // nothing replaced
  ASSERT_EQ(call("DELETE", "/components/fresh").status, 204);

  const json library = tomllib_json(library_);
  ASSERT_TRUE(library.is_object()) << file_text(library_);
  // The replaced component is still first, so it kept its place instead of moving to the end. Its
  // content is now that of the second item, with quantity 3 and switched off.
  EXPECT_EQ(list().dump(), R"([{"name":" one "},{"name":"bundle"},{"name":"spaces"}])");
  const json& one = library[" one "];
  EXPECT_EQ(one["product"], "panel");
  EXPECT_EQ(one["quantity"], 3);
  EXPECT_EQ(one["enabled"], false);
  EXPECT_TRUE(one["params"].is_object());
  const json& members = library["bundle"]["items"];
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0]["params"]["W"], 120);
  // Quantity 1 and enabled true are the defaults and are left out of the file. The second member
  // was switched off, so its enabled is written.
  EXPECT_FALSE(members[0].contains("quantity"));
  EXPECT_FALSE(members[0].contains("enabled"));
  EXPECT_EQ(members[0]["mounts"].size(), 1u);  // a bundle keeps mounts
  EXPECT_EQ(members[0]["decals"].size(), 1u);
  EXPECT_EQ(members[1]["enabled"], false);
  EXPECT_EQ(library["spaces"], library["bundle"]);

  // The item alone drops its mounts.
  ASSERT_EQ(save(R"({"name":"alone","item_id":")" + plain + "\"}").status, 201);
  const json alone = tomllib_json(library_)["alone"];
  EXPECT_FALSE(alone.contains("mounts"));
  EXPECT_FALSE(alone.contains("quantity"));
  EXPECT_EQ(alone["decals"].size(), 1u);
  EXPECT_EQ(design()["revision"], revision);  // saving changes nothing of the design

  write_library("[broken");
  expect_error_start(save(R"({"name":"x","item_id":")" + plain + "\"}"), 422, "not_saved",
                     "failed to save component: invalid TOML library: " + library_ + ": ");
  EXPECT_EQ(file_text(library_), "[broken");
}

TEST_F(ComponentRoutes, AddingLaysOverridesOnOneItemAndNotOnBundles) {
  add_item({}, "A-1");
  write_library(
      "[shelf]\nproduct = \"panel\"\nquantity = 2\nenabled = false\nparams = { W = 90, MAKER_NAME = \"  \" }\n"
      "mounts = [{ part = \"front\", x = 50, y = 25, diameter = 5 }]\n"
      "[pair]\nitems = [{ product = \"panel\", quantity = 4 }, { use = \"shelf\" }]\n"
      "[one]\nitems = [{ use = \"shelf\" }]\n"
      "[empty]\nitems = []\n"
      "[loop]\nitems = [{ use = \"loop\" }]\n"
      "[nothing]\nquantity = 1\n");
  set_maker({{"MAKER_NAME", "Ada"}, {"MAKER_URL", "https://ada.example"}});
  std::int64_t revision = design()["revision"];

  // The request's quantity 3 and width 110 win over the component's 2 and 90. The item also comes
  // in enabled and without mounts, although the library's entry is disabled and has one.
  const HttpAnswer shelf = add(R"({"name":"shelf","quantity":3,"params":{"W":110}})");
  ASSERT_EQ(shelf.status, 201) << shelf.body;
  json items = json::parse(shelf.body)["items"];
  EXPECT_EQ(json::parse(shelf.body)["revision"], ++revision);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]["quantity"], 3);
  EXPECT_EQ(items[1]["params"]["W"], 110);
  EXPECT_EQ(items[1]["params"]["MAKER_NAME"], "Ada");                  // blank takes the profile's
  EXPECT_EQ(items[1]["params"]["MAKER_URL"], "https://ada.example");   // at the default too
  EXPECT_EQ(items[1]["enabled"], true);
  EXPECT_TRUE(items[1]["mounts"].empty());
  EXPECT_EQ(items[1]["order"], "A-1");  // the last item's order

  expect_error(add(R"(["pair",0,{"W":999}])"), 400, "invalid_request", "the body must be an object, not a list");
  // A bundle of two members ignores the request's params: the width stays 90, not 999, and the
  // members keep their own quantities, 4 and 2.
  const HttpAnswer pair = add(R"({"name":"pair","quantity":null,"params":{"W":999}})");
  ASSERT_EQ(pair.status, 201) << pair.body;
  items = json::parse(pair.body)["items"];
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[2]["quantity"], 4);
  EXPECT_EQ(items[3]["quantity"], 2);
  EXPECT_EQ(items[3]["params"]["W"], 90);
  EXPECT_NE(items[2]["id"], items[3]["id"]);

  // A bundle with a single member is treated like one item, so the request's 5 replaces the 2 of
  // the shelf it refers to.
  const HttpAnswer one = add(R"({"name":"one","quantity":5})");
  ASSERT_EQ(one.status, 201) << one.body;
  EXPECT_EQ(json::parse(one.body)["items"][4]["quantity"], 5);
  const HttpAnswer empty = add(R"({"name":"empty"})");
  ASSERT_EQ(empty.status, 201);
  // The adds of pair, one and empty count one revision each, whatever the number of members: two,
  // one and none.
  revision += 3;
  EXPECT_EQ(json::parse(empty.body)["revision"], revision);

  // The upper limit is that of a signed 32-bit number. 3000000000 would still fit an unsigned one,
  // so it shows that the limit is checked and the value is not wrapped.
  for (const char* quantity : {"0", "3000000000"})
    expect_error(add(std::string(R"({"name":"shelf","quantity":)") + quantity + "}"), 400, "invalid_request",
                 std::string("quantity = ") + quantity + " is outside [1, 2147483647]");
  expect_error(add(R"({"name":"shelf "})"), 422, "not_added", "unknown component: shelf ");
  expect_error(add(R"({"name":"Shelf"})"), 422, "not_added", "unknown component: Shelf");
  expect_error(add(R"({"name":"loop"})"), 422, "not_added", "component reference cycle through: loop");
  expect_error(add(R"({"name":"nothing"})"), 422, "not_added", "component item is missing a product");
  expect_error(add(R"({"name":"shelf","params":{"LID_TEXT":"Hi"}})"), 422, "not_added",
               "LID_TEXT \"Hi\" is not used while LID == 'yes' does not hold; change what it depends on first");
  EXPECT_EQ(add(R"(["shelf",1,{},4])").status, 400);
  EXPECT_EQ(add(R"({"name":"shelf","quantity":-1})").status, 400);
  expect_error(call("POST", "/designs/nope/components", " "), 400, "invalid_request",
               "the request body is missing: the body must be a JSON object");
  EXPECT_EQ(design()["revision"], revision);

  // No library file yet is an empty library, as the listing reads it; one
  // that cannot be read names the file.
  std::filesystem::remove(library_);
  expect_error(add(R"({"name":"shelf"})"), 422, "not_added", "unknown component: shelf");
  // Removes the folder as well, which works because its one file is already gone. A missing folder
  // must read as an empty library too.
  std::filesystem::remove(std::filesystem::path(library_).parent_path());
  expect_error(add(R"({"name":"shelf"})"), 422, "not_added", "unknown component: shelf");
  std::filesystem::create_directories(library_);
  expect_error_start(add(R"({"name":"shelf"})"), 422, "not_added", library_ + ": ");
  EXPECT_EQ(design()["revision"], revision);
}

// An item may hold a value whose condition no longer holds (a lid's text kept
// after the lid was turned off): saved as a component, it adds back as it was,
// while a value the request itself gives is still checked.
TEST_F(ComponentRoutes, ASavedItemAddsBackWithTheValuesItHeld) {
  const std::string item = add_item();
  const std::string path = "/designs/" + id_ + "/items/" + item;
  // Two edits are needed: the text is accepted only while LID is yes, and turning LID off
  // afterwards leaves the text in the item.
  ASSERT_EQ(call("PATCH", path, R"({"params":{"LID":"yes","LID_TEXT":"Hi"}})").status, 200);
  ASSERT_EQ(call("PATCH", path, R"({"params":{"LID":"no"}})").status, 200);
  ASSERT_EQ(save(json{{"name", "lidless"}, {"item_id", item}}.dump()).status, 201);
  write_library(file_text(library_) + "[written]\nproduct = \"panel\"\nparams = { LID = \"no\", LID_TEXT = \"Ho\" }\n");

  struct Case {
    const char* body;
    const char* text;  // the added item's LID_TEXT
  };
  // In the third case the request gives the unused text itself, but with the value the component
  // already holds, so nothing changes and it is accepted. The different text after the loop is
  // refused.
  for (const Case& c : {Case{R"({"name":"lidless"})", "Hi"}, Case{R"({"name":"written"})", "Ho"},
                        Case{R"({"name":"written","params":{"LID_TEXT":"Ho"}})", "Ho"}}) {
    SCOPED_TRACE(c.body);
    const HttpAnswer added = add(c.body);
    ASSERT_EQ(added.status, 201) << added.body;
    const json params = json::parse(added.body)["items"].back()["params"];
    EXPECT_EQ(params["LID"], "no");
    EXPECT_EQ(params["LID_TEXT"], c.text);
  }
  const std::size_t items = design()["items"].size();
  expect_error(add(R"({"name":"written","params":{"LID_TEXT":"Other"}})"), 422, "not_added",
               "LID_TEXT \"Other\" is not used while LID == 'yes' does not hold; change what it depends on first");
  EXPECT_EQ(design()["items"].size(), items);
}

TEST_F(ComponentRoutes, AnItemThatFailsWithTheMakersCodeIsAddedWithoutIt) {
  set_maker({{"MAKER_QR", "yes"}});
  write_library("[narrow]\nproduct = \"panel\"\nparams = { W = 60 }\n[wide]\nproduct = \"panel\"\n");
  // The profile asks for the code, but at width 60 it has no room. The item is added with MAKER_QR
  // set to no, and the reason is kept as a warning. The wide panel has the default width 100 and
  // keeps the code.
  const HttpAnswer narrow = add(R"({"name":"narrow"})");
  ASSERT_EQ(narrow.status, 201) << narrow.body;
  const json item = json::parse(narrow.body)["items"][0];
  EXPECT_EQ(item["params"]["MAKER_QR"], "no");
  ASSERT_FALSE(item["warnings"].empty());
  EXPECT_EQ(item["warnings"][0], "Added without the maker profile's QR code: no room for the maker's QR code");
  const HttpAnswer wide = add(R"({"name":"wide"})");
  ASSERT_EQ(wide.status, 201) << wide.body;
  EXPECT_EQ(json::parse(wide.body)["items"][1]["params"]["MAKER_QR"], "yes");
  // Asking for the code keeps the failure.
  expect_error(add(R"({"name":"narrow","params":{"MAKER_QR":"yes"}})"), 422, "not_added",
               "no room for the maker's QR code");
}

TEST_F(ComponentRoutes, AFailingMemberOrAFailedRebuildKeepsNoneOfTheComponent) {
  add_item();
  write_library(
      "[mixed]\nitems = [{ product = \"panel\" }, { product = \"panel\", params = { W = 60, MAKER_QR = \"yes\" } }]\n"
      "[two]\nitems = [{ product = \"panel\" }, { product = \"panel\" }]\n");
  const std::int64_t revision = design()["revision"];
  // The first member can be built and the second cannot. Here the component itself asks for the
  // code, not the maker profile, so there is no falling back to an item without it.
  const HttpAnswer mixed = add(R"({"name":"mixed"})");
  expect_error(mixed, 422, "not_added", "no room for the maker's QR code");
  json after = design();
  EXPECT_EQ(after["items"].size(), 1u);  // the first member was taken back
  EXPECT_EQ(after["revision"], revision);
  // Lets the session's stock job end before the state is changed by hand and the updates are
  // counted.
  ASSERT_TRUE(await_stock_job(*session_, std::nullopt, 60s));

  {
    // A manual layout that places one piece twice makes the final rebuild fail.
    std::lock_guard lock(session_->mutex);
    session_->state.manual_layout = std::vector<document::PiecePose>{{"0/front#0", 0, 0, 0, 0}, {"0/front#0", 0, 0, 0, 0}};
  }
  const int before_failure = events_->updates;
  const HttpAnswer two = add(R"({"name":"two"})");
  EXPECT_EQ(two.status, 422) << two.body;
  EXPECT_NE(two.body.find("more than once"), std::string::npos) << two.body;
  after = design();
  EXPECT_EQ(after["items"].size(), 1u);
  EXPECT_EQ(after["revision"], revision);
  // Gives a late update time to arrive before the count is compared. The check that the count was
  // above zero shows that updates are counted at all, without which the equality would prove
  // nothing.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(events_->updates, before_failure);
  EXPECT_GT(before_failure, 0);
}

TEST_F(ComponentRoutes, AnEditWaitingForASlowAddSurvivesTheAddsFailure) {
  add_item();
  {
    std::lock_guard lock(session_->mutex);
    session_->state.items[0].body.decals = {document::Decal::create("front", "rect", "", 20, 20, 5, 5, 0, "logo")};
    session_->state.items[0].decal_ids = {"d1"};
  }
  write_library("[slow]\nproduct = \"slow\"\n");
  const std::int64_t revision = design()["revision"];
  const std::string item = design()["items"][0]["id"];

  {
    // Armed just before the add, when no other request is running, so that the build that takes
    // the gate is the add's.
    std::lock_guard lock(hooks_->mutex);
    hooks_->gate_armed = true;  // the slow product's first build: the add's own check
  }
  auto adding = std::async(std::launch::async, [this] { return add(R"({"name":"slow"})"); });
  // Only once the add is held inside its build does the patch start, which fixes the order of the
  // two requests.
  ASSERT_TRUE(hooks_->wait_at_gate());
  auto patching = std::async(std::launch::async, [this, item] {
    return call("PATCH", "/designs/" + id_ + "/items/" + item + "/decals/d1", R"({"x":33})");
  });
  std::this_thread::sleep_for(200ms);  // the patch waits for the add's lock
  // Must come before the gate opens. The held build has already read the switch as false and
  // succeeds. The add's next build of the slow product reads true and fails, after the patch has
  // begun to wait.
  hooks_->fail_builds = true;          // so the add's final rebuild fails
  hooks_->open_gate();
  const HttpAnswer added = adding.get();
  EXPECT_EQ(added.status, 422) << added.body;
  hooks_->fail_builds = false;
  const HttpAnswer patched = patching.get();
  EXPECT_EQ(patched.status, 200) << patched.body;

  const json after = design();
  EXPECT_EQ(after["items"].size(), 1u);
  EXPECT_EQ(after["items"][0]["decals"][0]["x"], 33.0);
  // One step for the patch and none for the failed add. The new x shows that taking back the add
  // did not restore an older state over the patch.
  EXPECT_EQ(after["revision"], revision + 1);
}

}  // namespace
}  // namespace kolvo::server
