// The part card's and the decal card's writes against real servers: a
// divider (two parts) with one decal on the whole route table for what each
// decal change, sheet click and mount edit does to the design, and the
// scripted peer for the bytes and the requests they send.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/decal_edits.h"
#include "ui/app/edits/mounts.h"
#include "ui/app/edits/outline_refresh.h"
#include "ui/app/edits/pick_point.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/scripted_peer.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace decal_pick_mounts_test {

using namespace std::chrono_literals;
using test_server::ScriptedPeer;

constexpr const char* kPart = "divider_long";
constexpr const char* kOtherPart = "divider_cross";

client::Decal first_decal() {
  client::Decal d;
  d.part = kPart;
  d.kind = "text";
  d.payload = "HI";
  d.x = 30.0;
  d.y = 20.0;
  d.width = 20.0;
  d.height = 10.0;
  d.block = "B1";
  d.placement = "top_left";
  d.placement_margin = 2.0;
  d.anchor = "top_left";
  return d;
}

// A divider with one decal on its long part, made on the whole route table;
// the decal optionally on the back.
struct Divider {
  test_server::Served served;
  client::DesignView design;
  std::string item;
  std::string decal_id;

  explicit Divider(bool back = false) {
    if (!served.server) return;
    const client::Client client = served.client();
    const std::string id = test_server::new_design_id(client);
    client::ClientResult<client::DesignView> added = client::add_item(client, id, "divider");
    EXPECT_TRUE(added) << added.error().text();
    if (!added) return;
    item = added->items.at(0).id.text();
    client::Decal decal = first_decal();
    if (back) decal.face = "back";
    client::ItemChange change;
    change.decals = std::vector<client::Decal>{decal};
    client::ClientResult<client::DesignView> decorated = client::patch_item(client, id, client::ItemId(item), change);
    EXPECT_TRUE(decorated) << decorated.error().text();
    if (!decorated) return;
    design = *decorated;
    decal_id = design.items.at(0).decals.at(0).id.value_or("");
  }
  const client::Decal& decal_of(const client::DesignView& view) const { return view.items.at(0).decals.at(0); }
};

// Selects the decal in the editor: its key, then the outline and its card.
void select_decal(EditorState& editor, const std::string& item, const std::string& decal) {
  {
    std::lock_guard guard(editor.lock);
    editor.selection_key = OutlineKey{std::nullopt, item, std::nullopt, decal};
  }
  sync_selection(editor);
}

// The divider shown in a model on the whole route table, its decal selected.
struct Shown {
  Divider divider;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;

  Shown() {
    if (divider.design.id.empty()) return;
    t = std::make_unique<testing::TestModel>(divider.served.client(), folder.path());
    apply_design_answer(*t->model, divider.design);
    t->stop_design_events();
    // The parts the placements list, then the decal selected under its part.
    EXPECT_TRUE(t->ui.run_until([&] {
      std::lock_guard guard(editor().lock);
      return !editor().placements_in_flight;
    }));
    select_decal(editor(), divider.item, divider.decal_id);
  }
  ~Shown() {
    t.reset();
    service::join_deferred_threads();
  }
  EditorState& editor() { return *t->model->editor; }
  std::uint64_t writes() const { return t->model->gate->write_generation(); }
  bool settled() const { return t->model->gate->pending_count() == 0; }
  std::optional<DecalEdit> decal_edit() {
    std::lock_guard guard(editor().lock);
    return editor().decal_edit;
  }
  std::string last_status() const {
    const std::vector<std::string> lines = t->status.lines();
    return lines.empty() ? std::string() : lines.back();
  }
  // Waits for every write's answer and the newest design applied.
  client::DesignView settle() {
    EXPECT_TRUE(t->ui.run_until([&] { return settled(); }, 20s));
    t->ui.run_for(50ms);
    return t->port->applied().empty() ? client::DesignView{} : t->port->applied().back();
  }
};

TEST(DecalEdits, IncompleteFormsStayUnsentAndOneChangeIsOnePatch) {
  Shown s;
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(s.decal_edit());
  // The part's size as the placement rule reads it.
  {
    std::lock_guard guard(s.editor().lock);
    s.editor().decal_edit->part_width = 100.0;
    s.editor().decal_edit->part_height = 50.0;
  }
  const std::uint64_t writes = s.writes();

  // Text to SVG empties the payload, and so it stays back to text.
  commit_decal_edit(s.editor(), {DecalChange::Kind{DecalKind::Svg}});
  EXPECT_EQ(s.last_status(), "Enter the payload.");
  commit_decal_edit(s.editor(), {DecalChange::Kind{DecalKind::Text}});
  EXPECT_EQ(s.last_status(), "Enter the payload.");
  EXPECT_EQ(s.decal_edit()->form.payload, "");
  // The payload again: the decal is the one last sent, nothing goes.
  commit_decal_edit(s.editor(), {DecalChange::PayloadText{"HI"}});

  // A fit box that is not positive leaves the form as it was.
  const DecalForm before = s.decal_edit()->form;
  commit_decal_edit(s.editor(), {DecalChange::Size{0.0, 10.0}});
  EXPECT_EQ(s.last_status(), "fit box must be positive: 0x10");
  EXPECT_EQ(s.decal_edit()->form, before);
  EXPECT_EQ(s.writes(), writes);

  // Under top_left with margin 2, the centre anchor on a 20 × 10 box puts
  // the centre on the spot; the same anchor again changes nothing.
  const std::size_t cards = s.t->window->cards.size();
  commit_decal_edit(s.editor(), {DecalChange::Anchor{DecalAnchor::Center}});
  EXPECT_EQ(s.decal_edit()->form.x, 2.0);
  EXPECT_EQ(s.decal_edit()->form.y, 48.0);
  EXPECT_EQ(s.last_status(), "Updating decals \u2026");
  EXPECT_EQ(s.writes(), writes + 1);
  ASSERT_EQ(s.t->window->cards.size(), cards + 1);
  EXPECT_FALSE(s.t->window->cards.back().changed);
  commit_decal_edit(s.editor(), {DecalChange::Anchor{DecalAnchor::Center}});
  EXPECT_EQ(s.writes(), writes + 1);
  EXPECT_EQ(s.t->window->cards.size(), cards + 1);

  // A block typed while the payload is blank waits in the form and goes
  // with the payload in one patch.
  commit_decal_edit(s.editor(), {DecalChange::PayloadText{" \u00a0"}});
  EXPECT_EQ(s.last_status(), "Enter the payload.");
  commit_decal_edit(s.editor(), {DecalChange::Block{"B2"}});
  EXPECT_EQ(s.last_status(), "Enter the payload.");
  EXPECT_EQ(s.decal_edit()->form.block, "B2");
  commit_decal_edit(s.editor(), {DecalChange::PayloadText{"NEW"}});
  EXPECT_EQ(s.writes(), writes + 2);

  const client::DesignView after = s.settle();
  const client::Decal& decal = s.divider.decal_of(after);
  EXPECT_EQ(decal.block, "B2");
  EXPECT_EQ(decal.payload, "NEW");
  // The server answers the codes in its own spelling.
  EXPECT_EQ(decal.anchor, "CENTER");
  EXPECT_EQ(decal.placement, "TOP_LEFT");
  EXPECT_EQ(s.writes(), writes + 2);
  for (const std::string& line : s.t->status.lines()) EXPECT_FALSE(line.starts_with("Error")) << line;

  // Without a decal selected a change is dropped.
  {
    std::lock_guard guard(s.editor().lock);
    s.editor().selection_key = OutlineKey{std::nullopt, s.divider.item, std::nullopt, std::nullopt};
  }
  sync_selection(s.editor());
  commit_decal_edit(s.editor(), {DecalChange::PayloadText{"LOST"}});
  EXPECT_EQ(s.writes(), writes + 2);
}

// The divider served by the scripted peer in a model whose pane hooks only
// record (no placements fetch of its own), its decal selected.
struct PeerShown {
  Divider divider;
  test_support::TempFolder folder;
  std::unique_ptr<ScriptedPeer> peer;
  std::unique_ptr<testing::TestModel> t;
  std::string item_path;

  explicit PeerShown(bool back) : divider(back) {
    if (divider.design.id.empty()) return;
    const client::Client real = divider.served.client();
    const std::string design_path = "/designs/" + client::encode_path_segment(divider.design.id);
    client::ClientResult<std::string> body = real.get_text(design_path);
    EXPECT_TRUE(body);
    if (!body) return;
    peer = std::make_unique<ScriptedPeer>(*body);
    testing::TestModelOptions options;
    options.hooks = testing::recording_pane_hooks(std::make_shared<testing::CallLog>());
    t = std::make_unique<testing::TestModel>(client::Client::create(peer->server->url("/")), folder.path(),
                                             std::move(options));
    apply_design_answer(*t->model, divider.design);
    t->ui.run_pending();
    select_decal(editor(), divider.item, divider.decal_id);
    item_path = design_path + "/items/" + client::encode_path_segment(divider.item);
  }
  ~PeerShown() {
    t.reset();
    service::join_deferred_threads();
  }
  EditorState& editor() { return *t->model->editor; }
  std::vector<ScriptedPeer::Seen> requests(const std::string& method) const {
    std::vector<ScriptedPeer::Seen> found;
    for (const ScriptedPeer::Seen& seen : peer->seen())
      if (seen.method == method) found.push_back(seen);
    return found;
  }
  void settle() {
    EXPECT_TRUE(t->ui.run_until([&] { return t->model->gate->pending_count() == 0; }));
  }
  void arm() {
    std::lock_guard guard(editor().lock);
    editor().decal_pick_armed = true;
  }
  bool armed() {
    std::lock_guard guard(editor().lock);
    return editor().decal_pick_armed;
  }
};

TEST(DecalEdits, BackToFrontSendsFaceNull) {
  PeerShown s(true);
  ASSERT_TRUE(s.t);
  commit_decal_edit(s.editor(), {DecalChange::Face{false}});
  s.settle();
  const std::vector<ScriptedPeer::Seen> patches = s.requests("PATCH");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0].path, s.item_path + "/decals/" + client::encode_path_segment(s.divider.decal_id));
  EXPECT_EQ(patches[0].body, R"({"face":null})");
}

TEST(DecalPick, OneArmedPickFetchesOnceScopedToTheSheetsStock) {
  PeerShown s(false);
  ASSERT_TRUE(s.t);
  // The sheet's own placements fetch for the selection comes first.
  s.t->ui.run_for(300ms);
  const std::size_t before = s.requests("GET").size();
  const auto picks = [&] { return s.requests("GET").size() - before; };
  const auto last_query = [&] { return s.requests("GET").back().query; };

  // Not armed: nothing.
  pick_point(s.editor(), 10, 10);
  // Armed once, clicked twice (through the sheet's click target): one fetch,
  // with no stock query for the design's first stock.
  s.arm();
  std::shared_ptr<SheetClickHandler> click;
  {
    std::lock_guard guard(s.t->model->sheet->lock);
    click = s.t->model->sheet->click_target.lock();
  }
  ASSERT_EQ(click.get(), static_cast<SheetClickHandler*>(&s.editor()));
  click->sheet_clicked({10, 10});
  click->sheet_clicked({10, 10});
  EXPECT_FALSE(s.armed());
  ASSERT_TRUE(s.peer->wait_for_count(before + 1));
  ASSERT_TRUE(s.t->ui.run_until([&] { return !s.t->status.lines().empty() && s.t->status.lines().back().starts_with("No part"); }));
  EXPECT_EQ(s.t->status.lines().back(), "No part there \u2014 click on a part to place the decal.");
  EXPECT_EQ(picks(), 1u);
  EXPECT_EQ(last_query(), "");

  // Another stock on the sheet: the fetch names it.
  s.t->context->set_selected_stock_id("stock b");
  s.arm();
  pick_point(s.editor(), 10, 10);
  ASSERT_TRUE(s.peer->wait_for_count(before + 2));
  EXPECT_EQ(last_query(), "stock=stock%20b");

  // No design: the pick is disarmed and nothing fetched.
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->ui.queued() == 0; }));
  s.t->context->replace_current_design_id(std::nullopt);
  s.arm();
  pick_point(s.editor(), 10, 10);
  EXPECT_FALSE(s.armed());
  s.t->ui.run_for(100ms);
  EXPECT_EQ(picks(), 2u);
  EXPECT_TRUE(s.requests("PATCH").empty());
}

// A pick sent, its answer held in the Qt queue (not yet handled); false
// when the answer never came.
bool pick_with_the_answer_queued(PeerShown& s) {
  s.t->ui.run_for(300ms);
  const std::size_t before = s.peer->seen().size();
  s.arm();
  pick_point(s.editor(), 10, 10);
  if (!s.peer->wait_for_count(before + 1)) return false;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (s.t->ui.queued() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  return s.t->ui.queued() == 1u;
}

TEST(DecalPick, AnAnswerForAGoneEditorIsDropped) {
  PeerShown s(false);
  ASSERT_TRUE(s.t);
  // The answer waits in the Qt queue while the window's model goes.
  ASSERT_TRUE(pick_with_the_answer_queued(s));
  const std::size_t lines = s.t->status.lines().size();
  s.t->model.reset();
  s.t->ui.run_pending();
  EXPECT_EQ(s.t->status.lines().size(), lines);
}

// The placements arrive once the window has moved to another design: its
// parts are not the ones shown, so nothing is said, placed or sent.
TEST(DecalPick, AnAnswerForADesignTheWindowLeftIsDropped) {
  PeerShown s(false);
  ASSERT_TRUE(s.t);
  ASSERT_TRUE(pick_with_the_answer_queued(s));
  const std::size_t lines = s.t->status.lines().size();
  s.t->context->replace_current_design_id("another-design");
  s.t->ui.run_pending();
  EXPECT_EQ(s.t->status.lines().size(), lines) << s.t->status.lines().back();
  EXPECT_TRUE(s.requests("PATCH").empty());
}

// The first placement of `part` on the real sheet, waited for while the
// nest is still running.
std::optional<client::PartPlacement> placement_of(const client::Client& client, const std::string& design_id,
                                                  const std::string& part) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    client::ClientResult<std::vector<client::PartPlacement>> all = client::placements(client, design_id);
    if (all)
      for (const client::PartPlacement& p : *all)
        if (p.name == part) return p;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// The sheet point of a point in the placed part's own frame.
SheetPoint on_sheet(const client::PartPlacement& p, double x, double y) {
  const SvgMatrix& m = p.affine;
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

TEST(DecalPick, AClickOnTheDecalsPartPlacesItThereAndOnAnotherPartNot) {
  Shown s;
  ASSERT_TRUE(s.t);
  const client::Client client = s.divider.served.client();
  const std::optional<client::PartPlacement> own = placement_of(client, s.divider.design.id, kPart);
  const std::optional<client::PartPlacement> other = placement_of(client, s.divider.design.id, kOtherPart);
  ASSERT_TRUE(own && other);
  const std::uint64_t writes = s.writes();

  // Another part: told so, nothing sent.
  {
    std::lock_guard guard(s.editor().lock);
    s.editor().decal_pick_armed = true;
  }
  s.editor().sheet_clicked(on_sheet(*other, 1, 1));
  const std::string different =
      std::string("That is a different part \u2014 click on ") + kPart + " to place this decal.";
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.last_status() == different; }));
  EXPECT_EQ(s.writes(), writes);

  // Its own part: the point in the part's frame becomes the centre, the
  // placement none.
  {
    std::lock_guard guard(s.editor().lock);
    s.editor().decal_pick_armed = true;
  }
  s.editor().sheet_clicked(on_sheet(*own, 12, 7));
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.writes() == writes + 1; }));
  const std::vector<std::string> lines = s.t->status.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], std::string("Placed on ") + kPart + ".");
  EXPECT_EQ(lines.back(), "Updating decals \u2026");
  const client::Decal placed = s.divider.decal_of(s.settle());
  EXPECT_NEAR(placed.x, 12.0, 1e-9);
  EXPECT_NEAR(placed.y, 7.0, 1e-9);
  EXPECT_EQ(placed.placement, "");
}

// The divider shown, for its mounts.
TEST(MountEdits, QuickReplacementsGoInOrderAndThePendingListWaitsForTheLast) {
  Shown s;
  ASSERT_TRUE(s.t);
  const std::string& item = s.divider.item;
  EXPECT_EQ(item_mounts(s.editor(), "no such item"), std::vector<client::Mount>{});
  ASSERT_EQ(item_mounts(s.editor(), item), std::vector<client::Mount>{});

  // The writes lane is held, so both edits are made before either is sent.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  s.t->context->lane(LaneKind::Writes)([released] { released.wait_for(20s); });
  add_mount(s.editor(), item, kPart);
  std::vector<client::Mount> second = item_mounts(s.editor(), item);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].diameter, 4.0);
  EXPECT_EQ(second[0].placement, "center");
  EXPECT_EQ(second[0].anchor, "center");
  second[0].diameter = 6.0;
  set_item_mounts(s.editor(), item, second);
  EXPECT_EQ(item_mounts(s.editor(), item), second);
  release.set_value();

  // The first answer leaves the second list pending; the second lets it go.
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.t->model->gate->pending_count() == 1; }));
  {
    std::lock_guard guard(s.editor().lock);
    ASSERT_TRUE(s.editor().pending_mounts.contains(item));
    EXPECT_EQ(s.editor().pending_mounts.at(item).generation, 2u);
  }
  EXPECT_EQ(item_mounts(s.editor(), item), second);
  const client::DesignView after = s.settle();
  {
    std::lock_guard guard(s.editor().lock);
    EXPECT_TRUE(s.editor().pending_mounts.empty());
  }
  ASSERT_EQ(after.items.at(0).mounts.size(), 1u);
  EXPECT_EQ(after.items.at(0).mounts[0].diameter, 6.0);
  EXPECT_EQ(item_mounts(s.editor(), item), after.items.at(0).mounts);

  // A hole at the very corner is refused by the server: its message shown,
  // the pending list let go, the design's mounts read again.
  std::vector<client::Mount> cornered = second;
  cornered[0].placement = "";
  cornered[0].x = 0.5;
  cornered[0].y = 0.5;
  set_item_mounts(s.editor(), item, cornered);
  ASSERT_TRUE(s.t->ui.run_until([&] {
    return s.settled() && !s.t->window->outline_errors.empty() && s.t->window->outline_errors.back();
  }));
  const std::string message = *s.t->window->outline_errors.back();
  EXPECT_NE(message.find("comes within"), std::string::npos) << message;
  EXPECT_EQ(s.last_status().rfind("Error: ", 0), 0u) << s.last_status();
  EXPECT_EQ(item_mounts(s.editor(), item), after.items.at(0).mounts);

  // No design: nothing kept, nothing sent.
  s.t->context->replace_current_design_id(std::nullopt);
  const std::uint64_t writes = s.writes();
  add_mount(s.editor(), item, kPart);
  EXPECT_EQ(s.writes(), writes);
  std::lock_guard guard(s.editor().lock);
  EXPECT_TRUE(s.editor().pending_mounts.empty());
}

TEST(MountEdits, EachMountGoesWithItsElevenMembersAndTheLastRemovedAsEmpty) {
  PeerShown s(false);
  ASSERT_TRUE(s.t);
  add_mount(s.editor(), s.divider.item, kPart);
  set_item_mounts(s.editor(), s.divider.item, {});
  s.settle();
  const std::vector<ScriptedPeer::Seen> patches = s.requests("PATCH");
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_EQ(patches[0].path, s.item_path);
  EXPECT_EQ(patches[0].body,
            std::string(R"({"mounts":[{"part":")") + kPart +
                R"(","x":0.0,"y":0.0,"diameter":4.0,"length":0.0,"angle":0.0,"placement":"center",)"
                R"("placement_margin":0.0,"anchor":"center","offset_x":0.0,"offset_y":0.0}]})");
  EXPECT_EQ(patches[1].body, R"({"mounts":[]})");
}

}  // namespace decal_pick_mounts_test
}  // namespace kolvo::ui
