// The decal card's, the part card's and the outline drop's operations
// against the scripted peer serving one real design made on the whole route
// table: trays A, B, C, D in order "1", a divider X with one decal in order
// "2" and a tray F in no order. What each report decodes to, what reaches
// the decal being edited, the bytes of each write, and the reads of a chosen
// SVG file that must not block or swallow the window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/uuid.h"
#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/decal_events.h"
#include "ui/app/edits/mounts.h"
#include "ui/app/edits/outline_model.h"
#include "ui/app/edits/outline_refresh.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/scripted_peer.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace decal_events_test {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using test_server::ScriptedPeer;

constexpr const char* kDecalPart = "divider_long";

// The decoded change when it is of that case.
template <class Case>
std::optional<Case> change_as(const std::optional<DecalChange>& change) {
  if (!change || !std::holds_alternative<Case>(change->change)) return std::nullopt;
  return std::get<Case>(change->change);
}

TEST(DecalReports, EachReportDecodesToOneChangeOrNothing) {
  // Lists that refuse a position: nothing at all.
  EXPECT_FALSE(decal_choice_change("kind", 6));
  EXPECT_FALSE(decal_choice_change("kind", -1));
  EXPECT_FALSE(decal_choice_change("anchor", 9));
  EXPECT_FALSE(decal_choice_change("fill_finish", 3));
  EXPECT_FALSE(decal_choice_change("Kind", 0)) << "keys are compared byte for byte";
  EXPECT_FALSE(decal_pair_change("width", 1, 2));
  EXPECT_FALSE(decal_text_change("payload ", "x"));

  ASSERT_TRUE(change_as<DecalChange::Kind>(decal_choice_change("kind", 5)));
  EXPECT_EQ(change_as<DecalChange::Kind>(decal_choice_change("kind", 5))->kind, DecalKind::Rect);
  const std::pair<std::int64_t, DecalPlacement> spots[] = {{0, DecalPlacement::None},
                                                           {1, DecalPlacement::Center},
                                                           {4, DecalPlacement::TopLeft},
                                                           {7, DecalPlacement::BottomRight},
                                                           {8, DecalPlacement::None},
                                                           {-1, DecalPlacement::None}};
  for (const auto& [index, placement] : spots) {
    const std::optional<DecalChange::Placement> spot = change_as<DecalChange::Placement>(decal_choice_change("spot", index));
    ASSERT_TRUE(spot) << index;
    EXPECT_EQ(spot->placement, placement) << index;
  }
  for (const auto& [index, back] : {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}})
    EXPECT_EQ(change_as<DecalChange::Face>(decal_choice_change("face", index))->back, back) << index;
  EXPECT_EQ(change_as<DecalChange::FillFinish>(decal_choice_change("fill_finish", 0))->finish, std::nullopt);
  EXPECT_EQ(change_as<DecalChange::FillFinish>(decal_choice_change("fill_finish", 2))->finish, "outline");
  EXPECT_EQ(change_as<DecalChange::Anchor>(decal_choice_change("anchor", 8))->anchor, DecalAnchor::BottomRight);
  EXPECT_EQ(change_as<DecalChange::QuarterTurns>(decal_choice_change("turns", 5))->turns, 5u);

  EXPECT_EQ(change_as<DecalChange::Margin>(decal_pair_change("margin", 3, 9))->margin, 3.0);
  EXPECT_EQ(change_as<DecalChange::Size>(decal_pair_change("size", 4, 5))->height, 5.0);
  EXPECT_EQ(std::get<DecalChange::PayloadText>(decal_text_change("payload", " a ")->change).text, " a ");
  EXPECT_EQ(std::get<DecalChange::Font>(decal_text_change("font", " Sans ")->change).text, " Sans ");

  EXPECT_EQ(decal_button("remove"), DecalButton::Remove);
  EXPECT_EQ(decal_button("choose_svg"), DecalButton::ChooseSvg);
  EXPECT_EQ(decal_button("delete"), std::nullopt);
}

TEST(DecalReports, AChosenSvgIsReadOnlyFromASmallRegularSvgFile) {
  test_support::TempFolder folder;
  const std::string dir = folder.path();
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
  };
  const std::string good = write("logo.svg", "<?xml version=\"1.0\"?><svg viewBox=\"0 0 1 1\"/>");
  const std::string text = write("notes.svg", "hello <SVG> is not it");
  const std::string huge = write("huge.svg", "<svg>" + std::string(9 * 1024 * 1024, ' ') + "</svg>");
  const std::string fifo = dir + "/pipe.svg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  Result<std::string> read = read_decal_svg(good);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, "<?xml version=\"1.0\"?><svg viewBox=\"0 0 1 1\"/>");
  EXPECT_EQ(read_decal_svg(text).error().message, "Not an SVG file: " + text);
  // A pipe without a writer would block a plain read for ever.
  EXPECT_EQ(read_decal_svg(fifo).error().message, "Cannot read SVG file: " + fifo);
  EXPECT_EQ(read_decal_svg(huge).error().message, "Cannot read SVG file: " + huge);
  EXPECT_EQ(read_decal_svg(dir + "/gone.svg").error().message, "Cannot read SVG file: " + dir + "/gone.svg");
  const std::string latin = write("latin.svg", "<svg>\xe9</svg>");
  EXPECT_EQ(read_decal_svg(latin).error().message, "Cannot read SVG file: " + latin);
}

// The design, made on the whole route table, served by the scripted peer to
// a model whose pane hooks only record (no placements of its own).
struct Scene {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<ScriptedPeer> peer;
  std::unique_ptr<testing::TestModel> t;
  client::DesignView design;
  std::string a, b, c, d, x, f, decal_id;

  Scene() {
    if (!served.server) return;
    const client::Client client = served.client();
    const std::string id = test_server::new_design_id(client);
    const auto add = [&](const char* product, const char* order) {
      client::ClientResult<client::DesignView> added = client::add_item(client, id, product);
      EXPECT_TRUE(added) << added.error().text();
      if (!added) return std::string();
      const std::string item = added->items.back().id.text();
      EXPECT_TRUE(client::set_item_order(client, id, client::ItemId(item), order));
      return item;
    };
    a = add("tray", "1"), b = add("tray", "1"), c = add("tray", "1"), d = add("tray", "1");
    x = add("divider", "2"), f = add("tray", "");
    client::Decal decal;
    decal.part = kDecalPart;
    decal.kind = "text";
    decal.payload = "HI";
    decal.x = 30.0;
    decal.y = 20.0;
    decal.width = 20.0;
    decal.height = 10.0;
    decal.block = "B1";
    decal.anchor = "center";
    client::ItemChange change;
    change.decals = std::vector<client::Decal>{decal};
    client::ClientResult<client::DesignView> decorated = client::patch_item(client, id, client::ItemId(x), change);
    EXPECT_TRUE(decorated) << decorated.error().text();
    client::ClientResult<std::string> body = client.get_text("/designs/" + client::encode_path_segment(id));
    EXPECT_TRUE(body);
    if (!decorated || !body) return;
    design = *decorated;
    for (const client::DesignItemView& item : design.items)
      if (item.id.text() == x) decal_id = item.decals.at(0).id.value_or("");
    peer = std::make_unique<ScriptedPeer>(*body);
    testing::TestModelOptions options;
    options.hooks = testing::recording_pane_hooks(std::make_shared<testing::CallLog>());
    t = std::make_unique<testing::TestModel>(client::Client::create(peer->server->url("/")), folder.path(),
                                             std::move(options));
    apply_design_answer(*t->model, design);
    t->ui.run_pending();
    // The recording hooks leave the outline to the test: built once here.
    sync_selection(editor());
  }
  ~Scene() {
    t.reset();
    service::join_deferred_threads();
  }
  EditorState& editor() { return *t->model->editor; }
  std::string item_path(const std::string& item) const {
    return "/designs/" + client::encode_path_segment(design.id) + "/items/" + client::encode_path_segment(item);
  }
  std::vector<ScriptedPeer::Seen> writes() const {
    std::vector<ScriptedPeer::Seen> found;
    for (const ScriptedPeer::Seen& seen : peer->seen())
      if (seen.method != "GET") found.push_back(seen);
    return found;
  }
  // The writes made since `before`, once every answer is in.
  std::vector<ScriptedPeer::Seen> writes_since(std::size_t before) {
    EXPECT_TRUE(t->ui.run_until([&] { return t->model->gate->pending_count() == 0; }, 10s));
    t->ui.run_for(20ms);
    std::vector<ScriptedPeer::Seen> all = writes();
    return std::vector<ScriptedPeer::Seen>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }
  std::string last_status() const {
    const std::vector<std::string> lines = t->status.lines();
    return lines.empty() ? std::string() : lines.back();
  }
  std::optional<std::int32_t> row_of(const OutlineKey& key) {
    std::lock_guard guard(editor().lock);
    for (std::size_t i = 0; i < editor().rows.size(); ++i)
      if (outline_selection_key(editor().rows[i].selection) == key) return static_cast<std::int32_t>(i);
    return std::nullopt;
  }
  void select(const OutlineKey& key) {
    {
      std::lock_guard guard(editor().lock);
      editor().selection_key = key;
    }
    sync_selection(editor());
  }
  void select_decal() { select(OutlineKey{std::nullopt, x, std::nullopt, decal_id}); }
  // A part of the item selected with the size the placements would give it.
  void select_part(const std::string& item, const std::string& part, double width, double height) {
    std::lock_guard guard(editor().lock);
    const auto found = std::ranges::find(editor().design->items, client::ItemId(item), &client::DesignItemView::id);
    editor().selection = OutlineSelection{OutlineSelection::Part{*found, part, width, height}};
    editor().selection_key = part_outline_key(item, part);
  }
  std::optional<DecalForm> form() {
    std::lock_guard guard(editor().lock);
    if (!editor().decal_edit) return std::nullopt;
    return editor().decal_edit->form;
  }
  OutlineKey key() {
    std::lock_guard guard(editor().lock);
    return editor().selection_key;
  }
};

ordered_json body_of(const ScriptedPeer::Seen& seen) { return ordered_json::parse(seen.body); }

TEST(DecalEvents, ReportsChangeTheDecalBeingEditedAsTheCardMeans) {
  Scene s;
  ASSERT_TRUE(s.t);
  s.select_decal();
  ASSERT_TRUE(s.form());
  const auto report = [&](std::optional<DecalChange> change) {
    ASSERT_TRUE(change);
    commit_decal_edit(s.editor(), std::move(*change));
  };
  std::size_t before = s.writes().size();

  // Text to QR keeps the payload; to SVG and back to text empties it.
  report(decal_choice_change("kind", 0));
  EXPECT_EQ(s.form()->payload, "HI");
  report(decal_choice_change("kind", 4));
  EXPECT_EQ(s.form()->payload, "");
  report(decal_choice_change("kind", 2));
  EXPECT_EQ(s.form()->payload, "");
  EXPECT_EQ(s.last_status(), "Enter the payload.");
  report(decal_text_change("payload", "HELLO"));
  // A rectangle needs no payload, and loses it.
  report(decal_choice_change("kind", 5));
  EXPECT_EQ(s.form()->payload, "");
  EXPECT_EQ(s.form()->kind, DecalKind::Rect);

  // Five turns are one; a width of 0 is refused and keeps the size.
  report(decal_choice_change("turns", 5));
  EXPECT_EQ(s.form()->quarter_turns, 1u);
  report(decal_pair_change("size", 0, 12));
  EXPECT_EQ(s.last_status(), "fit box must be positive: 0x12");
  EXPECT_EQ(s.form()->width, 20.0);

  // A placement, then the centre moved by hand: the placement is off.
  report(decal_choice_change("spot", 4));
  EXPECT_EQ(s.form()->placement, DecalPlacement::TopLeft);
  report(decal_pair_change("centre", 5, 6));
  EXPECT_EQ(s.form()->placement, DecalPlacement::None);
  EXPECT_EQ(s.form()->x, 5.0);
  report(decal_choice_change("face", 2));
  EXPECT_FALSE(s.form()->back);

  const std::vector<ScriptedPeer::Seen> sent = s.writes_since(before);
  ASSERT_FALSE(sent.empty());
  for (const ScriptedPeer::Seen& seen : sent) {
    EXPECT_EQ(seen.method, "PATCH");
    EXPECT_EQ(seen.path, s.item_path(s.x) + "/decals/" + client::encode_path_segment(s.decal_id));
  }
  EXPECT_EQ(body_of(sent.front()), ordered_json::parse(R"({"kind":"qr"})"));
  EXPECT_EQ(body_of(sent.back()), ordered_json::parse(R"({"x":5.0,"y":6.0,"placement":""})"));
}

TEST(DecalEvents, RemoveSelectsThePartAndSendsOneDelete) {
  Scene s;
  ASSERT_TRUE(s.t);
  s.select_decal();
  arm_decal_pick(s.editor());
  EXPECT_EQ(s.last_status(), "Click the part on the preview to place the decal.");
  {
    std::lock_guard guard(s.editor().lock);
    EXPECT_TRUE(s.editor().decal_pick_armed);
    s.editor().decal_pick_armed = false;
  }
  const std::size_t before = s.writes().size();
  remove_selected_decal(s.editor());
  EXPECT_EQ(s.key(), part_outline_key(s.x, kDecalPart));
  EXPECT_EQ(s.last_status(), "Updating decals \u2026");
  const std::vector<ScriptedPeer::Seen> sent = s.writes_since(before);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "DELETE");
  EXPECT_EQ(sent[0].path, s.item_path(s.x) + "/decals/" + client::encode_path_segment(s.decal_id));

  // With the part selected there is no decal to remove, nor to pick.
  sync_selection(s.editor());
  remove_selected_decal(s.editor());
  arm_decal_pick(s.editor());
  EXPECT_EQ(s.writes_since(before).size(), 1u);
  std::lock_guard guard(s.editor().lock);
  EXPECT_FALSE(s.editor().decal_pick_armed);
}

TEST(PartCard, AddDecalSendsATextDecalUnderANewIdAndSelectsIt) {
  Scene s;
  ASSERT_TRUE(s.t);
  // An item row selected: no part, nothing sent.
  s.select(OutlineKey{std::nullopt, s.a, std::nullopt, std::nullopt});
  const std::size_t before = s.writes().size();
  add_decal_to_selected_part(s.editor(), [] { return new_uuid_text(); });
  EXPECT_EQ(s.writes_since(before).size(), 0u);

  // Two clicks: two decals, the second one selected.
  s.select_part(s.x, kDecalPart, 100.0, 40.0);
  add_decal_to_selected_part(s.editor(), [] { return new_uuid_text(); });
  s.select_part(s.x, kDecalPart, 0.0, -3.0);
  add_decal_to_selected_part(s.editor(), [] { return new_uuid_text(); });
  const OutlineKey selected = s.key();
  EXPECT_EQ(s.last_status(), "Updating decals \u2026");
  const std::vector<ScriptedPeer::Seen> sent = s.writes_since(before);
  ASSERT_EQ(sent.size(), 2u);
  const ordered_json first = body_of(sent[0]);
  const ordered_json second = body_of(sent[1]);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].path, s.item_path(s.x) + "/decals");
  const std::string id = first.value("id", "");
  EXPECT_EQ(first.dump(), R"({"part":"divider_long","kind":"text","payload":"TEXT","x":50.0,"y":20.0,)"
                          R"("width":20.0,"height":20.0,"quarter_turns":0,"block":"text","font":"",)"
                          R"("placement":"","placement_margin":0.0,"anchor":"center","offset_x":0.0,)"
                          R"("offset_y":0.0,"id":")" + id + R"(","qr_level":null,"qr_encoding":null})");
  // A part without a size is placed at its origin.
  EXPECT_EQ(second["x"], 0.0);
  EXPECT_EQ(second["y"], 0.0);
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(id, uuid)) << id;
  EXPECT_TRUE(std::regex_match(second.value("id", ""), uuid));
  EXPECT_NE(second["id"], first["id"]);
  EXPECT_EQ(selected, (OutlineKey{std::nullopt, s.x, std::nullopt, second.value("id", "")}));

  // A random source that fails: told, nothing sent, the selection kept.
  s.select_part(s.x, kDecalPart, 100.0, 40.0);
  add_decal_to_selected_part(s.editor(), [] { return Result<std::string>(fail("no entropy")); });
  EXPECT_EQ(s.last_status(), "Error: could not retrieve random bytes for uuid: no entropy");
  EXPECT_EQ(s.key(), part_outline_key(s.x, kDecalPart));
  EXPECT_EQ(s.writes_since(before).size(), 2u);
}

client::Mount placed_mount(std::string placement, double margin, double offset_x, double offset_y) {
  client::Mount m;
  m.part = "side";
  m.x = 11.0;
  m.y = 22.0;
  m.diameter = 5.0;
  m.placement = std::move(placement);
  m.placement_margin = margin;
  m.anchor = "center";
  m.offset_x = offset_x;
  m.offset_y = offset_y;
  return m;
}

TEST(MountEdits, EachFieldChangesItsMountAndTheListIsSentWhole) {
  Scene s;
  ASSERT_TRUE(s.t);
  // The edit on a seeded list of two mounts on a 100 × 60 part; the mounts
  // sent, none when nothing was sent.
  const auto edit = [&](std::vector<client::Mount> seed, std::int32_t mount, std::string_view field,
                        double value) -> std::optional<ordered_json> {
    {
      std::lock_guard guard(s.editor().lock);
      s.editor().pending_mounts[s.a] = PendingMounts{0, std::move(seed)};
      s.editor().placed_parts[s.a] = {PlacedPart{"side", 100.0, 60.0}};
    }
    s.select_part(s.a, "side", 100.0, 60.0);
    const std::size_t before = s.writes().size();
    edit_selected_mount(s.editor(), mount, field, value);
    const std::vector<ScriptedPeer::Seen> sent = s.writes_since(before);
    if (sent.empty()) return std::nullopt;
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, s.item_path(s.a));
    return body_of(sent[0])["mounts"];
  };
  const client::Mount corner = placed_mount("top_right", 5.0, 2.0, -1.0);
  const client::Mount free = placed_mount("", 0.0, 3.0, 4.0);

  // "+ Add hole": a 4 mm hole at the centre, at the end.
  std::optional<ordered_json> sent = edit({corner}, 7, "add", 0);
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->size(), 2u);
  EXPECT_EQ((*sent)[1].dump(), R"({"part":"side","x":0.0,"y":0.0,"diameter":4.0,"length":0.0,"angle":0.0,)"
                               R"("placement":"center","placement_margin":0.0,"anchor":"center",)"
                               R"("offset_x":0.0,"offset_y":0.0})");

  // To "At X and Y" the mount stays where its placement put it.
  sent = edit({free, corner}, 1, "spot", 0);
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)[1]["x"], 97.0);
  EXPECT_EQ((*sent)[1]["y"], 54.0);
  EXPECT_EQ((*sent)[1]["placement"], "");
  EXPECT_EQ((*sent)[1]["offset_x"], 0.0);
  EXPECT_EQ((*sent)[0], ordered_json::parse(mounts_body({free}).dump())["mounts"][0]) << "the other mount as it was";
  // A centre line keeps its stored coordinate across it.
  sent = edit({placed_mount("center_h", 0.0, 2.0, 9.0)}, 0, "spot", 0);
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)[0]["x"], 52.0);
  EXPECT_EQ((*sent)[0]["y"], 22.0);
  // Already unplaced: x and y stay, the offsets go.
  sent = edit({free}, 0, "spot", 0);
  EXPECT_EQ((*sent)[0]["x"], 11.0);
  EXPECT_EQ((*sent)[0]["offset_y"], 0.0);

  // 4.4 is "Top left"; 8 is no placement; a placement zeroes the offsets.
  sent = edit({corner}, 0, "spot", 4.4);
  EXPECT_EQ((*sent)[0]["placement"], "top_left");
  EXPECT_EQ((*sent)[0]["offset_x"], 0.0);
  EXPECT_EQ((*sent)[0]["offset_y"], 0.0);
  sent = edit({corner}, 0, "spot", 5.0);
  EXPECT_EQ((*sent)[0]["placement"], "top_right") << "the same placement still zeroes the offsets";
  EXPECT_EQ((*sent)[0]["offset_x"], 0.0);
  sent = edit({free}, 0, "spot", 8.0);
  EXPECT_EQ((*sent)[0]["placement"], "");

  // "x" is the offset of a placed mount and the centre of a free one.
  sent = edit({corner}, 0, "x", 7.5);
  EXPECT_EQ((*sent)[0]["offset_x"], 7.5);
  EXPECT_EQ((*sent)[0]["x"], 11.0);
  sent = edit({free}, 0, "y", 7.5);
  EXPECT_EQ((*sent)[0]["y"], 7.5);
  sent = edit({free}, 0, "diameter", 6.0);
  EXPECT_EQ((*sent)[0]["diameter"], 6.0);

  // "remove": past the end nothing, a negative position the first.
  EXPECT_FALSE(edit({corner, free}, 2, "remove", 0));
  EXPECT_FALSE(edit({corner}, 1, "x", 1.0));
  sent = edit({corner, free}, -1, "remove", 0);
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->size(), 1u);
  EXPECT_EQ((*sent)[0]["placement"], "");
  EXPECT_FALSE(edit({corner}, 0, "depth", 1.0));
}

TEST(OutlineDrop, ADroppedItemMovesInTheCutListAndAcrossOrders) {
  Scene s;
  ASSERT_TRUE(s.t);
  const auto item = [&](const std::string& id) {
    return s.row_of(OutlineKey{std::nullopt, id, std::nullopt, std::nullopt}).value_or(-1);
  };
  const auto order = [&](const std::string& name) {
    return s.row_of(OutlineKey{name, std::nullopt, std::nullopt, std::nullopt}).value_or(-1);
  };
  const std::int32_t part_row = s.row_of(part_outline_key(s.x, kDecalPart)).value_or(-1);
  const std::int32_t decal_row = s.row_of(OutlineKey{std::nullopt, s.x, std::nullopt, s.decal_id}).value_or(-1);
  ASSERT_GE(part_row, 0);
  ASSERT_GE(decal_row, 0);
  struct Case {
    std::int32_t dragged, target;
    bool below;
    std::vector<std::string> sent;  // method, path and body of each write
  };
  const auto move = [&](const std::string& id, int index) {
    return "POST " + s.item_path(id) + "/move " + R"({"index":)" + std::to_string(index) + "}";
  };
  const auto to_order = [&](const std::string& id, const std::string& name) {
    return "PATCH " + s.item_path(id) + R"( {"order":")" + name + R"("})";
  };
  const Case cases[] = {
      {item(s.a), item(s.c), false, {move(s.a, 1)}},
      {item(s.a), item(s.c), true, {move(s.a, 2)}},
      {item(s.d), item(s.b), false, {move(s.d, 1)}},
      {item(s.d), item(s.b), true, {move(s.d, 2)}},
      {item(s.b), item(s.c), false, {}},
      {item(s.b), item(s.a), true, {}},
      // On itself, its own part or decal, its own order: nothing.
      {item(s.a), item(s.a), true, {}},
      {item(s.x), part_row, false, {}},
      {item(s.x), decal_row, true, {}},
      {item(s.a), order("1"), false, {}},
      // Another order's row, the row of no number.
      {item(s.a), order("2"), false, {to_order(s.a, "2")}},
      {item(s.a), order(""), true, {to_order(s.a, "")}},
      // Across orders, on the item or its part: the order, then the move.
      {item(s.a), item(s.x), false, {to_order(s.a, "2"), move(s.a, 3)}},
      {item(s.a), part_row, true, {to_order(s.a, "2"), move(s.a, 4)}},
      {item(s.d), item(s.x), false, {to_order(s.d, "2")}},
      // Only items are dragged; rows outside the list do nothing.
      {order("1"), item(s.c), false, {}},
      {part_row, item(s.c), false, {}},
      {item(s.a), 999, false, {}},
      {-1, item(s.a), false, {}},
  };
  for (const Case& c : cases) {
    const std::size_t before = s.writes().size();
    drop_outline_row(s.editor(), c.dragged, c.target, c.below);
    std::vector<std::string> sent;
    for (const ScriptedPeer::Seen& seen : s.writes_since(before))
      sent.push_back(seen.method + " " + seen.path + " " + seen.body);
    EXPECT_EQ(sent, c.sent) << c.dragged << " on " << c.target << (c.below ? " below" : " above");
  }

  // A refused order write sends no move, and says why.
  {
    std::lock_guard guard(s.peer->shared->lock);
    s.peer->shared->refuse_item_patch = s.peer->shared->item_patches + 1;
  }
  const std::size_t before = s.writes().size();
  drop_outline_row(s.editor(), item(s.a), item(s.x), false);
  std::vector<std::string> sent;
  for (const ScriptedPeer::Seen& seen : s.writes_since(before)) sent.push_back(seen.method + " " + seen.path);
  EXPECT_EQ(sent, std::vector<std::string>{"PATCH " + s.item_path(s.a)});
  const std::vector<std::string> lines = s.t->status.lines();
  EXPECT_NE(std::ranges::find(lines, "Error: item is locked"), lines.end());
}

}  // namespace decal_events_test
}  // namespace kolvo::ui
