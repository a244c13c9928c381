// Design answers and the catalog loads against a real server: the stock
// library, the stock form and the engraving fonts from the whole route
// table; their failures from a server scripted to refuse; the kept-aside
// removal's path, its pending writes and its refusal over a real socket.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "service/router/router.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/stocks_pane.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/core/form_values.h"

namespace kolvo::ui {
namespace design_answer_test {

using namespace std::chrono_literals;

// The join runs on a thread of its own so that the test can give it 20 seconds and report a stream
// that is still running. Callers end the TestModel's block first, so that the model's release has
// already told its streams to stop.
void expect_threads_end() {
  auto joined = std::async(std::launch::async, [] { service::join_deferred_threads(); });
  EXPECT_EQ(joined.wait_for(20s), std::future_status::ready) << "a stream thread did not end";
}

// True once everything posted to the quick lane so far, and what it posted
// to the UI, has run (both run in posting order).
std::function<bool()> quick_lane_drained(testing::TestModel& t) {
  // On the heap because the posted jobs and the returned condition outlive this call and must see
  // the same flag.
  auto done = std::make_shared<bool>(false);
  const auto ui = t.context->ui_executor();
  // The marker goes to the back of the quick lane and from there to the back of the UI queue, so
  // whatever was ahead of it in both has run when the flag turns true. Call this after posting the
  // work to wait for; work posted later is not covered.
  t.context->lane(LaneKind::Quick)([ui, done] { (*ui)([done] { *done = true; }); });
  return [done] { return *done; };
}

// Picks the failures out of the status lines, in order, since other status texts may stand between
// them.
std::vector<std::string> errors(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.starts_with("Error")) found.push_back(line);
  return found;
}

TEST(CatalogLoads, LibrarySchemaAndFontsReachTheStateTheEditorAndThePane) {
  test_server::Served served;
  ASSERT_TRUE(served.server);
  test_support::TempFolder folder;
  const client::Client client = served.client();
  // The name is percent-encoded in the path and comes back decoded, so the list below holds "Birch
  // 6".
  ASSERT_TRUE(client.request("PUT", "/stock-library/Birch%206", R"({"params":{"T":6,"MATERIAL":"Birch"}})"));
  client::ClientResult<client::DesignView> design = client::new_design(client, client::UnsavedChanges::Discarded);
  ASSERT_TRUE(design) << design.error().text();
  {
    testing::TestModel t(client, folder.path());
    // Applied before the loads, so that a current design is there for the pane to be refreshed
    // with when each load arrives.
    apply_design_answer(*t.model, *design);
    fetch_stock_library(*t.model);
    fetch_stock_schema(*t.model);
    fetch_engraving_fonts(*t.model);
    // The three loads go through the quick lane, so one marker posted behind them is enough to
    // wait for them all.
    ASSERT_TRUE(t.ui.run_until(quick_lane_drained(t)));
    EXPECT_EQ(errors(t.status.lines()), std::vector<std::string>{});

    // Copied out under state_lock, so that lock is released before the editor's lock is taken for
    // the comparison.
    std::vector<client::FormFieldSpec> fields;
    {
      std::lock_guard guard(t.model->state_lock);
      EXPECT_EQ(t.model->state.stock_library, std::vector<std::string>{"Birch 6"});
      fields = t.model->state.stock_fields;
    }
    // The schema's fields, read independently of the form reader.
    const nlohmann::json schema = nlohmann::json::parse(client.get_text("/stock").value());
    ASSERT_TRUE(schema.contains("properties"));
    EXPECT_EQ(fields.size(), schema["properties"].size());
    const nlohmann::json fonts = nlohmann::json::parse(client.request("GET", "/engraving-fonts").value().body);
    {
      std::lock_guard guard(t.model->editor->lock);
      EXPECT_EQ(t.model->editor->stock_form, fields) << "one loader for the pane and the editor";
      EXPECT_EQ(t.model->editor->engraving_fonts, fonts.get<std::vector<std::string>>());
      EXPECT_FALSE(t.model->editor->engraving_fonts.empty());
    }
    // Each arrival refreshed the pane with the current design.
    const std::vector<std::string> lists = t.log->starting_with("set_stock_list");
    ASSERT_FALSE(lists.empty());
    // Only the last refresh is checked, because an earlier one may have come before the library
    // had arrived.
    EXPECT_TRUE(lists.back().ends_with("library Birch 6")) << lists.back();
    const std::vector<std::string> forms = t.log->starting_with("set_stock_form");
    ASSERT_FALSE(forms.empty());
    // The space after the number makes the count exact: without it, an expected 1 would also match
    // 12.
    EXPECT_TRUE(forms.back().starts_with("set_stock_form " + std::to_string(fields.size()) + " ")) << forms.back();
  }
  expect_threads_end();
}

TEST(CatalogLoads, RefusalsShowForTheLibraryAndTheSchemaButNotTheFonts) {
  service::Router router;
  const auto refuse = [](service::Request&) {
    return service::Response::with_body(500, "application/json", R"({"code":"error","message":"disk on fire"})");
  };
  router.get("/stock-library", refuse).get("/engraving-fonts", refuse);
  // The request itself succeeds with status 200 but the JSON breaks off, so this failure arises in
  // reading the schema and not in the call.
  router.get("/stock", [](service::Request&) {
    return service::Response::with_body(200, "application/json", R"({"properties": {)");
  });
  server::testing::TestServer scripted(std::move(router));
  ASSERT_NE(scripted.port(), 0);
  test_support::TempFolder folder;
  testing::TestModel t(client::Client::create(scripted.url("/")), folder.path());
  {
    // Values set beforehand make the difference visible between a load that leaves the old list
    // alone and one that empties it on failure.
    std::lock_guard guard(t.model->editor->lock);
    t.model->editor->engraving_fonts = {"Kept Sans"};
  }
  {
    std::lock_guard guard(t.model->state_lock);
    t.model->state.stock_library = {"Kept 4"};
  }
  fetch_stock_library(*t.model);
  fetch_stock_schema(*t.model);
  fetch_engraving_fonts(*t.model);
  ASSERT_TRUE(t.ui.run_until(quick_lane_drained(t)));
  const std::vector<std::string> lines = t.status.lines();
  // Three loads fail but only two lines appear: the fonts' refusal is silent. The lines can be
  // checked by position because the quick lane runs its jobs in posting order, the library first
  // and then the schema.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "Error: disk on fire");
  EXPECT_TRUE(lines[1].starts_with("Error: invalid JSON Schema: ")) << lines[1];
  // What was loaded before stays.
  std::lock_guard guard(t.model->editor->lock);
  EXPECT_EQ(t.model->editor->engraving_fonts, std::vector<std::string>{"Kept Sans"});
  std::lock_guard state(t.model->state_lock);
  EXPECT_EQ(t.model->state.stock_library, std::vector<std::string>{"Kept 4"});
  EXPECT_TRUE(t.model->state.stock_fields.empty());
}

// An edit's answer from the real server settles through the gate and
// refreshes the views in their order.
TEST(DesignWrites, ARealAnswerRefreshesEveryViewInOrder) {
  test_server::Served served;
  ASSERT_TRUE(served.server);
  test_support::TempFolder folder;
  client::ClientResult<client::DesignView> design = client::new_design(served.client(), client::UnsavedChanges::Discarded);
  ASSERT_TRUE(design);
  {
    testing::TestModel t(served.client(), folder.path());
    apply_design_answer(*t.model, *design);
    // Drops what the first application recorded, so that the steps collected below belong to the
    // edit's answer.
    t.log->clear();
    // Registered before the job is posted, so an answer cannot arrive ahead of its entry.
    // settle_design_answer ends the entry, which is what the wait below looks for.
    t.model->gate->begin_edit(design->id);
    // Everything the job needs is taken here, before it is posted: a copy of the client and a
    // capture for this design's id. The lane's thread therefore never touches the model. The
    // lambda is mutable because the capture is moved onward into the UI job.
    t.context->lane(LaneKind::Writes)([client = t.model->client, capture = design_answer_capture(*t.model, design->id),
                                       ui = t.context->ui_executor()]() mutable {
      client::ClientResult<client::DesignView> answer = client::add_item(client, capture.design_id.value(), "tray");
      (*ui)([answer = std::move(answer), capture = std::move(capture)]() mutable {
        // The status callback gets a handle of its own on the access, apart from the capture that
        // is passed beside it.
        std::shared_ptr<const ClientAccess> access = capture.access;
        settle_design_answer(std::move(answer), capture, nullptr,
                             [access](const std::string& text) { access->show_status(text); });
      });
    });
    ASSERT_TRUE(t.ui.run_until([&] { return t.model->gate->pending_count() == 0; }));
    EXPECT_EQ(errors(t.status.lines()), std::vector<std::string>{});
    // From the answer's application to its title (the stream's progress
    // lines and unsaved mark may come before it).
    std::vector<std::string> steps;
    for (const std::string& line : t.log->lines()) {
      // Keeps only the name of the call, up to the first space; a line without a space is kept
      // whole. Collecting begins at the first apply_design and ends with the set_title that
      // follows, so later refreshes do not lengthen the list.
      const std::string step = line.substr(0, line.find(' '));
      if (step == "apply_design" || !steps.empty()) steps.push_back(step);
      if (step == "set_title" && !steps.empty()) break;
    }
    // The editor's outline and card (with the sheet's highlight redrawn)
    // come after the stocks pane, then the Export pane, then the sheet's stock
    // chooser.
    EXPECT_EQ(steps, (std::vector<std::string>{"apply_design", "set_kept_aside", "set_warnings", "set_stock_list",
                                               "set_outline", "show_cards", "set_sheet_transform",
                                               "show_export_pane", "set_sheet_stocks", "set_title"}));
    std::lock_guard guard(t.model->state_lock);
    ASSERT_TRUE(t.model->state.design);
    ASSERT_EQ(t.model->state.design->items.size(), 1u);
    EXPECT_EQ(t.model->state.design->items[0].product, "tray");
    // The server raised the revision for the edit, and the state must have followed the answer and
    // not stayed at the design applied first.
    EXPECT_GT(t.model->state.applied_revision, design->revision);
  }
  expect_threads_end();
}

// A server that answers the kept-aside removals: index 0 with the design
// (a real design's body, its revision counting up), any other index with a
// refusal; every DELETE path recorded.
struct RemovalServer {
  // The route's handler runs on the server's threads and keeps its own handles on the lock and the
  // paths, which seen() reads from the test's thread.
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> paths = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<server::testing::TestServer> server;

  explicit RemovalServer(std::string design_body) {
    service::Router router;
    // Raised before it is used, so the first successful removal answers with 11 and the second
    // with 12. Refusals leave it alone.
    auto revision = std::make_shared<int>(10);
    router.route("DELETE", "/designs/{id}/kept-aside/{index}",
                 [lock = lock, paths = paths, body = std::move(design_body), revision](service::Request& r) {
                   // Covers the revision as well as the paths, so removals handled at the same
                   // time still get different numbers.
                   std::lock_guard guard(*lock);
                   paths->push_back(r.path);
                   if (r.captures.at("index") != "0")
                     return service::Response::with_body(
                         409, "application/json", R"({"code":"conflict","message":"no kept-aside item there"})");
                   nlohmann::ordered_json design = nlohmann::ordered_json::parse(body);
                   design["revision"] = ++*revision;
                   return service::Response::with_body(200, "application/json", design.dump());
                 });
    server = std::make_unique<server::testing::TestServer>(std::move(router));
  }
  std::vector<std::string> seen() const {
    std::lock_guard guard(*lock);
    return *paths;
  }
};

TEST(KeptAsideRemoval, PendingRemovalsRefusalsAndASwitch) {
  // The real server only supplies a genuine design body and its view. The model's client talks to
  // the scripted server, which decides each answer.
  test_server::Served served;
  ASSERT_TRUE(served.server);
  const std::string id = test_server::new_design_id(served.client());
  client::ClientResult<std::string> body = served.client().get_text("/designs/" + id);
  ASSERT_TRUE(body) << body.error().text();
  client::ClientResult<client::DesignView> design = client::get_design(served.client(), id);
  ASSERT_TRUE(design);
  RemovalServer removals(*body);
  ASSERT_NE(removals.server->port(), 0);

  test_support::TempFolder folder;
  auto hooks_log = std::make_shared<testing::CallLog>();
  {
    testing::TestModel t(client::Client::create(removals.server->url("/")), folder.path(),
                         {testing::recording_pane_hooks(hooks_log), std::nullopt, nullptr});
    apply_design_answer(*t.model, *design);
    // Applying the opening design already reached the port, so the checks below count from here.
    const std::size_t applied_before = t.port->applied().size();

    // Two removals in flight: only the second answer is applied.
    remove_kept_aside(*t.model, 0);
    remove_kept_aside(*t.model, 0);
    // Checked before the UI queue runs: remove_kept_aside registers its edit before it returns, so
    // a second removal is already seen as overlapping the first.
    EXPECT_EQ(t.model->gate->pending_count(), 2u);
    ASSERT_TRUE(t.ui.run_until([&] { return t.model->gate->pending_count() == 0; }));
    ASSERT_EQ(t.port->applied().size(), applied_before + 1);
    // Of the answers 11 and 12 only the second got through, and the port grew by one. The first
    // came while another edit was open, so the gate held it back.
    EXPECT_EQ(t.port->applied().back().revision, 12);
    EXPECT_EQ(removals.seen(), (std::vector<std::string>{"/designs/" + id + "/kept-aside/0",
                                                         "/designs/" + id + "/kept-aside/0"}));
    {
      std::lock_guard guard(t.model->state_lock);
      EXPECT_EQ(t.model->state.applied_revision, 12);
    }

    // A refusal shows the server's text and asks for the design again.
    remove_kept_aside(*t.model, 3);
    ASSERT_TRUE(t.ui.run_until([&] { return t.model->gate->pending_count() == 0; }));
    EXPECT_EQ(errors(t.status.lines()), std::vector<std::string>{"Error: no kept-aside item there"});
    // The hook log runs from the start of the test, so a count of 1 also shows that the two
    // successful removals did not ask for the design again.
    EXPECT_EQ(hooks_log->starting_with("hook resync_design").size(), 1u);
    EXPECT_EQ(t.model->gate->last_failed_design(), id);

    // An answer arriving after another design was shown is dropped.
    remove_kept_aside(*t.model, 0);
    // The switch happens before the UI queue is run, so even an answer that is already back gets
    // handled with "elsewhere" as the current design.
    t.context->replace_current_design_id("elsewhere");
    // pending_count covers entries of any design, so the wait still ends although the current id
    // has changed. The dropped answer must give up its entry too.
    ASSERT_TRUE(t.ui.run_until([&] { return t.model->gate->pending_count() == 0; }));
    EXPECT_EQ(t.port->applied().size(), applied_before + 1);
    // Still the one line from the refusal: an answer for a design no longer shown is dropped
    // without an error text.
    EXPECT_EQ(errors(t.status.lines()).size(), 1u);
  }
  expect_threads_end();
}

// A saved item whose product the server no longer knows comes back kept
// aside; removing it on the real server gives a design without it.
TEST(KeptAsideRemoval, AnItemOfAnUnknownProductIsRemovedForGood) {
  if (!test_support::have_tool("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  test_server::Served served;
  ASSERT_TRUE(served.server);
  const client::Client client = served.client();
  test_support::TempFolder folder;
  const std::string file = folder.path() + "/kept.kolvo";
  const std::string id = test_server::new_design_id(client);
  // The server is given a product it knows, and the name is changed in the saved file afterwards.
  // That way the rest of the file is just what the server itself wrote.
  ASSERT_TRUE(client::add_item(client, id, "tray"));
  ASSERT_TRUE(client::save_design(client, id, file));
  // The file's item names a product no catalog has.
  const test_support::CommandRun renamed =
      test_support::run_command("sqlite3 " + test_support::shell_quoted(file) + " \"UPDATE item SET product='nosuch'\"");
  ASSERT_EQ(renamed.status, 0) << renamed.output;
  client::ClientResult<client::DesignView> loaded = client::load_design(client, file);
  ASSERT_TRUE(loaded) << loaded.error().text();
  // An unknown product does not make loading fail. The item moves to kept_aside with its product
  // name unchanged.
  ASSERT_EQ(loaded->kept_aside.size(), 1u);
  EXPECT_EQ(loaded->kept_aside[0].product, "nosuch");
  {
    testing::TestModel t(client, folder.path());
    apply_opened_design(*t.model, *loaded);
    ASSERT_EQ(t.log->starting_with("set_kept_aside").size(), 1u);
    EXPECT_TRUE(t.log->starting_with("set_kept_aside").back().starts_with("set_kept_aside 1 item kept aside nosuch \u00d71: "));
    t.log->clear();
    // Uses the index the server gave the entry, not a position assumed by the test.
    remove_kept_aside(*t.model, static_cast<std::uint32_t>(loaded->kept_aside[0].index));
    ASSERT_TRUE(t.ui.run_until([&] { return t.model->gate->pending_count() == 0; }));
    EXPECT_EQ(errors(t.status.lines()), std::vector<std::string>{});
    // The whole list is compared, so the answer refreshes this view exactly once, and with nothing
    // left in it.
    EXPECT_EQ(t.log->starting_with("set_kept_aside"), std::vector<std::string>{"set_kept_aside (none) "});
    std::lock_guard guard(t.model->state_lock);
    ASSERT_TRUE(t.model->state.design);
    EXPECT_TRUE(t.model->state.design->kept_aside.empty());
  }
  expect_threads_end();
}

// A further stock saved without its board size: the board the window hands
// the stock form and the sheet pane is the board the server nests it on.
TEST(LoadedStocks, AFurtherStockSavedWithoutItsBoardShowsTheBoardItIsCutOn) {
  if (!test_support::have_tool("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  test_server::Served served;
  ASSERT_TRUE(served.server);
  const client::Client client = served.client();
  test_support::TempFolder folder;
  const std::string file = folder.path() + "/thin.kolvo";
  const std::string id = test_server::new_design_id(client);
  ASSERT_TRUE(client.request("POST", "/designs/" + id + "/stocks", R"({"name":"Thin","params":{"T":3}})"));
  // An item on the further stock gives it something to nest; the board read from the layout below
  // depends on that.
  ASSERT_TRUE(client.request("POST", "/designs/" + id + "/items", R"({"product":"tray","stock":"stock-2"})"));
  ASSERT_TRUE(client::save_design(client, id, file));
  // Removes only the two size rows from the set belonging to stock-2. Its T stays in the file, and
  // so do the sizes of the first stock.
  const test_support::CommandRun removed = test_support::run_command(
      "sqlite3 " + test_support::shell_quoted(file) +
      " \"DELETE FROM param WHERE set_id = (SELECT param_set FROM stock WHERE id = 'stock-2') AND key IN "
      "('SHEET_W', 'SHEET_L')\"");
  ASSERT_EQ(removed.status, 0) << removed.output;
  client::ClientResult<client::DesignView> loaded = client::load_design(client, file);
  ASSERT_TRUE(loaded) << loaded.error().text();
  ASSERT_EQ(loaded->stocks.size(), 2u);

  // The layout is the reference: it tells which board the server really uses when the file names
  // none. The readers on the window's side are then held to the same numbers.
  client::ClientResult<client::Answer> layout =
      client.request("GET", "/designs/" + loaded->id + "/layout?stock=stock-2");
  ASSERT_TRUE(layout) << layout.error().text();
  const nlohmann::json board = nlohmann::json::parse(layout->body)["boards"].at(0);
  // With both size rows gone, the server falls back to a board of 800 by 1200.
  EXPECT_EQ(board["width"], 800.0);
  EXPECT_EQ(board["length"], 1200.0);
  // The sheet pane's reader of the stock's board.
  const StockSheetSummary sheet = stock_sheet_summary(loaded->stocks[1].params);
  EXPECT_EQ(sheet.SHEET_W, board["width"].get<double>());
  EXPECT_EQ(sheet.SHEET_L, board["length"].get<double>());
  {
    testing::TestModel t(client, folder.path());
    apply_opened_design(*t.model, *loaded);
    // The form is built from the schema's fields, so these must have arrived before the pane is
    // refreshed below.
    fetch_stock_schema(*t.model);
    ASSERT_TRUE(t.ui.run_until(quick_lane_drained(t)));
    {
      std::lock_guard guard(t.model->state_lock);
      // Selects the further stock, since the form shows the selected one. The lock is let go
      // before refresh_stocks_pane is called.
      t.model->state.stock_view.selected = "stock-2";
    }
    // Leaves only the form of the refresh below, so exactly one line is expected.
    t.log->clear();
    refresh_stocks_pane(*t.model, *loaded);
    const std::vector<std::string> forms = t.log->starting_with("set_stock_form");
    ASSERT_EQ(forms.size(), 1u);
    // The form must carry the sizes the file no longer holds, equal to the board in the layout,
    // next to the T of 3 that was saved. Leaving them out would show the user a stock without the
    // board it is cut on.
    EXPECT_NE(forms.back().find(R"("SHEET_W":800)"), std::string::npos) << forms.back();
    EXPECT_NE(forms.back().find(R"("SHEET_L":1200)"), std::string::npos) << forms.back();
    EXPECT_NE(forms.back().find(R"("T":3)"), std::string::npos) << forms.back();
  }
  expect_threads_end();
}

}  // namespace design_answer_test
}  // namespace kolvo::ui
