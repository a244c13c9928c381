// The direct item calls and the catalog load against real servers: the
// whole route table for what each call does to the design, a scripted peer
// for the catalog's requests, a schema that is not JSON and a product that
// left the catalog.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "service/router/router.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/catalog_load.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/editor_lookups.h"
#include "ui/app/edits/item_calls.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace item_calls_test {

using namespace std::chrono_literals;

// A design with one tray on the whole route table, shown in a model.
struct Shown {
  // Members are destroyed in reverse order of declaration, so the server and the folder outlive
  // the model that uses them.
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  client::DesignView design;

  // A constructor cannot use the ASSERT macros, so a failed step returns early and leaves `t`
  // null. Each test that builds a Shown therefore begins with ASSERT_TRUE(s.t).
  explicit Shown(testing::TestModelOptions options = {}) {
    if (!served.server) return;
    const client::Client client = served.client();
    const std::string id = test_server::new_design_id(client);
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "tray");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    // A snapshot from just after the tray was added. Later writes do not update it, so tests take
    // the tray's first id from here and newer states from write() or the port.
    design = *added;
    t = std::make_unique<testing::TestModel>(client, folder.path(), std::move(options));
    apply_design_answer(*t->model, design);
    // write() counts applied answers, and a fetch started by an update event could be mistaken for
    // the answer it waits for.
    t->stop_design_events();
  }
  ~Shown() {
    // The model goes first and the deferred threads are joined next, while the server and the
    // folder still exist.
    t.reset();
    service::join_deferred_threads();
  }
  EditorState& editor() { return *t->model->editor; }
  // Starts the call and waits until its answer was applied.
  client::DesignView write(DesignWriteCall call) {
    // Counted before the start, so an answer applied early is not missed.
    const std::size_t before = t->port->applied().size();
    EXPECT_TRUE(start_design_write(editor(), std::move(call)));
    EXPECT_TRUE(t->ui.run_until([&] {
      // Both conditions are needed: an idle gate alone does not show that a design was applied.
      // The re-read after a refusal is applied as well, so tests judge a call by the contents of
      // the returned design.
      return t->model->gate->pending_count() == 0 && t->port->applied().size() > before;
    }, 10s));
    // The failed EXPECTs above do not stop the function, and back() on an empty vector is
    // undefined, hence the default view.
    return t->port->applied().empty() ? client::DesignView{} : t->port->applied().back();
  }
};

TEST(ItemCalls, EachCallChangesTheDesignAsItSays) {
  Shown s;
  ASSERT_TRUE(s.t);
  const std::string item = s.design.items.at(0).id.text();
  client::DesignView view = s.write([&](const client::Client& c, const std::string& d) {
    return send_item_duplicate(c, d, item);
  });
  ASSERT_EQ(view.items.size(), 2u);
  // The copy comes after its source, so it is at index 1. The steps below act on the copy, and the
  // tray stays as the item that must remain at the end.
  const std::string copy = view.items.at(1).id.text();

  view = s.write([&](const client::Client& c, const std::string& d) { return send_item_enabled(c, d, copy, false); });
  EXPECT_FALSE(view.items.at(1).enabled);

  // A drop on another order at the first place: the order, then the move.
  view = s.write([&](const client::Client& c, const std::string& d) {
    return send_item_move(c, d, copy, std::string("B"), 0);
  });
  ASSERT_EQ(view.items.size(), 2u);
  EXPECT_EQ(view.items.at(0).id.text(), copy);
  EXPECT_EQ(view.items.at(0).order, "B");
  // Neither: the design read again.
  const std::int32_t revision = view.revision;
  view = s.write([&](const client::Client& c, const std::string& d) {
    return send_item_move(c, d, copy, std::nullopt, std::nullopt);
  });
  // An equal revision is how the test tells a plain read from a change. write() still returns,
  // because the design that was read is applied like any other answer.
  EXPECT_EQ(view.revision, revision);

  view = s.write([&](const client::Client& c, const std::string& d) { return send_item_delete(c, d, copy); });
  ASSERT_EQ(view.items.size(), 1u);
  EXPECT_EQ(view.items.at(0).id.text(), item);

  // A refused order change stops the move and is the answer.
  client::ClientResult<client::DesignView> refused =
      send_item_move(s.served.client(), s.design.id, "no-such-item", std::string("B"), 0);
  // This call goes straight to the client and not through the write tracker, so the refusal can be
  // checked as the returned result.
  EXPECT_FALSE(refused);
}

TEST(ItemCalls, AnAddedProductJoinsTheSelectedOrTheFirstOrder) {
  Shown s;
  ASSERT_TRUE(s.t);
  const std::string item = s.design.items.at(0).id.text();
  client::DesignView view = s.write([&](const client::Client& c, const std::string& d) {
    return client::set_item_order(c, d, client::ItemId(item), "North");
  });
  ASSERT_EQ(view.items.at(0).order, "North");

  // The selected item's order.
  {
    std::lock_guard guard(s.editor().lock);
    // The key holds the item's id and no order name, so "North" below has to be found through the
    // item.
    s.editor().selection_key = OutlineKey{std::nullopt, item, std::nullopt, std::nullopt};
  }
  EXPECT_EQ(selected_order(s.editor()), "North");
  std::size_t before = s.t->port->applied().size();
  ASSERT_TRUE(add_item(s.editor(), "tray"));
  // Read before the UI loop runs again, so the line has to come from add_item itself and not from
  // the server's answer.
  EXPECT_EQ(s.t->status.lines().back(), "Adding tray \u2026");
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->port->applied().size() > before && s.t->model->gate->pending_count() == 0; }));
  view = s.t->port->applied().back();
  ASSERT_EQ(view.items.size(), 2u);
  EXPECT_EQ(view.items.back().order, "North");
  {
    std::lock_guard guard(s.editor().lock);
    EXPECT_EQ(s.editor().selection_key.item, view.items.back().id.text()) << "the new item is selected";
  }

  // Nothing selected: the outline's first order row names it.
  {
    std::lock_guard guard(s.editor().lock);
    // The add above moved the selection to the new item, so it has to be cleared before the
    // fallback can be seen.
    s.editor().selection_key = OutlineKey{};
  }
  // selected_order does not fall back by itself; the first order row comes into play only in the
  // add that follows.
  EXPECT_EQ(selected_order(s.editor()), std::nullopt);
  before = s.t->port->applied().size();
  ASSERT_TRUE(add_item(s.editor(), "tray"));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->port->applied().size() > before && s.t->model->gate->pending_count() == 0; }));
  EXPECT_EQ(s.t->port->applied().back().items.back().order, "North");

  // No design: the status says so, nothing is sent.
  s.t->context->replace_current_design_id(std::nullopt);
  EXPECT_FALSE(add_item(s.editor(), "tray"));
  EXPECT_EQ(s.t->model->gate->pending_count(), 0u);
}

TEST(EditorLookups, EachCopiesOnlyWhatItsSelectionHolds) {
  Shown s;
  ASSERT_TRUE(s.t);
  EXPECT_EQ(design_stock_choices(s.editor()).size(), s.design.stocks.size());
  {
    std::lock_guard guard(s.editor().lock);
    const client::DesignItemView& item = s.design.items.at(0);
    // The guard lasts to the end of this block, so the lookups below run with the lock released.
    s.editor().selection = OutlineSelection{OutlineSelection::Part{item, "Base", 120.0, 80.0}};
    s.editor().selection_key = OutlineKey{std::nullopt, item.id.text(), "Base", std::nullopt};
  }
  // The sizes 120 and 80 are in the selection but not in the key, so this answer cannot be built
  // from the key alone.
  EXPECT_EQ(selected_part(s.editor()), (SelectedPart{"Base", 120.0, 80.0}));
  EXPECT_EQ(selected_item_id(s.editor()), s.design.items.at(0).id.text());
  {
    std::lock_guard guard(s.editor().lock);
    // The decal carries the same part name and sizes, and the key still names "Base". The empty
    // result below shows that neither makes a selected decal count as a selected part.
    s.editor().selection =
        OutlineSelection{OutlineSelection::Decal{s.design.items.at(0), "Base", 120.0, 80.0, client::Decal{}}};
  }
  EXPECT_EQ(selected_part(s.editor()), std::nullopt);

  test_support::TempFolder folder;
  // No design is ever applied to this model, so the lookups have to return empty values where
  // there is nothing to copy.
  testing::TestModel empty(s.served.client(), folder.path());
  EXPECT_TRUE(design_stock_choices(*empty.model->editor).empty());
  EXPECT_EQ(catalog_snapshot(*empty.model->editor), CatalogSnapshot{});
  EXPECT_EQ(selected_item_id(*empty.model->editor), std::nullopt);
}

TEST(ProductCatalog, TheRealCatalogGivesEveryProductItsForm) {
  std::shared_ptr<testing::CallLog> hooks = std::make_shared<testing::CallLog>();
  testing::TestModelOptions options;
  options.hooks = testing::recording_pane_hooks(hooks);
  Shown s(std::move(options));
  ASSERT_TRUE(s.t);
  {
    std::lock_guard guard(s.editor().lock);
    // Gives the load a selection to clear; without it the check at the end would pass even if the
    // load left selections alone.
    s.editor().selection = OutlineSelection{OutlineSelection::Order{""}};
  }
  // Drops the calls logged while the design was shown, so the single sync_selection counted below
  // belongs to the load.
  hooks->clear();
  post_catalog_load(*s.t->model);
  ASSERT_TRUE(s.t->ui.run_until([&] { return !catalog_snapshot(s.editor()).products.empty(); }, 20s));
  const CatalogSnapshot catalog = catalog_snapshot(s.editor());
  EXPECT_FALSE(catalog.categories.empty());
  EXPECT_EQ(catalog.product_forms.size(), catalog.size_presets.size());
  for (const client::ProductSummary& product : catalog.products) {
    EXPECT_TRUE(catalog.product_forms.contains(product.id)) << product.id;
    // at() throws for a missing id, so this also checks that each product has an entry for its
    // size presets.
    EXPECT_EQ(catalog.size_presets.at(product.id), product.size_presets);
  }
  EXPECT_FALSE(catalog.product_forms.at("tray").empty());
  std::lock_guard guard(s.editor().lock);
  EXPECT_FALSE(s.editor().selection.has_value());
  EXPECT_EQ(hooks->starting_with("hook sync_selection").size(), 1u);
}

// A catalog peer: the products body and each product's schema as scripted,
// every request's path recorded.
struct CatalogPeer {
  // Shared between the server's handlers and the test's thread, so each access after construction
  // takes the lock. The handlers hold their own shared_ptr and do not depend on the CatalogPeer
  // object.
  struct Shared {
    std::mutex lock;
    std::vector<std::string> paths;
    std::string products;
    std::string schema_b = R"({"properties":{"W":{"type":"number","default":5}}})";
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::unique_ptr<server::testing::TestServer> server;

  CatalogPeer() {
    service::Router router;
    auto seen = [shared = shared](const service::Request& r) {
      std::lock_guard guard(shared->lock);
      shared->paths.push_back(r.method + " " + r.path);
    };
    // The init capture copies the pointer. With a bare [=], `shared` would mean the member and the
    // handler would capture `this`.
    router.route("GET", "/products", [=, shared = shared](service::Request& r) {
      // seen() takes and releases the lock itself, so it has to run before the guard below;
      // locking a std::mutex twice on one thread is undefined.
      seen(r);
      std::lock_guard guard(shared->lock);
      return service::Response::with_body(200, "application/json", shared->products);
    });
    router.route("GET", "/products/{product}", [=, shared = shared](service::Request& r) {
      seen(r);
      std::lock_guard guard(shared->lock);
      // Just product b has a schema that can be scripted; a and c both get the fixed one with the
      // key L.
      const std::string body = r.path.ends_with("/b") ? shared->schema_b
                                                      : R"({"properties":{"L":{"type":"number","default":1}}})";
      return service::Response::with_body(200, "application/json", body);
    });
    router.route("GET", "/categories", [=](service::Request& r) {
      seen(r);
      return service::Response::with_body(200, "application/json", R"([{"id":"boxes","label":"Boxes"}])");
    });
    server = std::make_unique<server::testing::TestServer>(std::move(router));
  }
  // Without a second argument the earlier schema for b stays in force, so after a broken one a
  // test has to pass a good one. Clearing the paths makes each later check cover one load, which
  // means calling this while no load is running.
  void script(std::string products, std::optional<std::string> schema_b = std::nullopt) {
    std::lock_guard guard(shared->lock);
    shared->products = std::move(products);
    if (schema_b) shared->schema_b = *schema_b;
    shared->paths.clear();
  }
  std::vector<std::string> paths() const {
    std::lock_guard guard(shared->lock);
    return shared->paths;
  }
};

std::string product_body(const std::string& id) {
  // The id is pasted in without JSON escaping, so it has to be plain text such as "b".
  return R"({"id":")" + id + R"(","title":")" + id + R"(","category":"boxes","category_label":"Boxes",)"
         R"("description":"","size_presets":[],"stock_roles":[]})";
}

TEST(ProductCatalog, APeerSeesNPlusTwoRequestsAFaultyLoadChangesNothing) {
  CatalogPeer peer;
  test_support::TempFolder folder;
  testing::TestModel t(client::Client::create(peer.server->url("/")), folder.path());
  peer.script("[" + product_body("a") + "," + product_body("b") + "]");
  post_catalog_load(*t.model);
  ASSERT_TRUE(t.ui.run_until([&] { return catalog_snapshot(*t.model->editor).products.size() == 2; }, 10s));
  // Two products make 2 + 2 = 4 requests: the list, one schema each in list order, then the
  // categories.
  EXPECT_EQ(peer.paths(), (std::vector<std::string>{"GET /products", "GET /products/a", "GET /products/b",
                                                    "GET /categories"}));
  const CatalogSnapshot loaded = catalog_snapshot(*t.model->editor);
  ASSERT_EQ(loaded.product_forms.size(), 2u);
  EXPECT_EQ(loaded.categories, (std::vector<client::CategoryView>{{"boxes", "Boxes", std::nullopt}}));

  // A schema that is not JSON: worded, nothing changed, nothing asked after it.
  peer.script("[" + product_body("b") + "," + product_body("c") + "]", "{not json");
  // The broken product b is listed before c, so a load that carried on after the failure would
  // show up as a request for c or for the categories.
  post_catalog_load(*t.model);
  // A failed load leaves the products as they were, so the status line is what the test can wait
  // for. The wait accepts the general prefix, and the check below then prints the line if the
  // reason differs.
  ASSERT_TRUE(t.ui.run_until([&] {
    const std::vector<std::string> lines = t.status.lines();
    return !lines.empty() && lines.back().starts_with("Catalog unavailable: ");
  }, 10s));
  EXPECT_TRUE(t.status.lines().back().starts_with("Catalog unavailable: invalid JSON Schema: "))
      << t.status.lines().back();
  EXPECT_EQ(peer.paths(), (std::vector<std::string>{"GET /products", "GET /products/b"}));
  // The list with b and c had already been received, so equality here shows that a load stores
  // nothing until all its parts are good.
  EXPECT_EQ(catalog_snapshot(*t.model->editor), loaded);

  // A product gone from the catalog (its pack turned off) keeps its form.
  peer.script("[" + product_body("b") + "]", R"({"properties":{"D":{"type":"number","default":2}}})");
  post_catalog_load(*t.model);
  // The earlier snapshot held two products, so a size of 1 can only come from this load.
  ASSERT_TRUE(t.ui.run_until([&] { return catalog_snapshot(*t.model->editor).products.size() == 1; }, 10s));
  const CatalogSnapshot after = catalog_snapshot(*t.model->editor);
  EXPECT_EQ(after.product_forms.at("a"), loaded.product_forms.at("a"));
  ASSERT_EQ(after.product_forms.at("b").size(), 1u);
  // b went from the key W to D: a product still listed gets its new form, while the absent a keeps
  // the old one.
  EXPECT_EQ(after.product_forms.at("b").at(0).key, "D");
}

}  // namespace item_calls_test
}  // namespace kolvo::ui
