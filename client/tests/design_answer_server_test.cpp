// Design answers of the real server, fetched with the curl command and read
// twice: by nlohmann's DOM (the independent reading) and by
// decode_design_answer; every member of every record must agree, the
// members the server leaves out at their defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings.h"
#include "client/client.h"
#include "client/design_view.h"
#include "server/designs/state/design_state.h"
#include "server/state/design_registry.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "tests/support/run_command.h"

namespace kolvo::client {
namespace design_answer_server_test {

using json = nlohmann::ordered_json;

// The body of a GET by the curl command line tool.
std::string curl_get(const std::string& url) {
  // Stderr is merged into the output, so when curl cannot fetch, its message comes back as the
  // body and shows up in the parse failure of check_answer. The exit status is not looked at, and
  // without --fail an HTTP error's body is returned like any other.
  return test_support::run_command("curl -sS --max-time 30 -H 'Accept: application/json' " +
                                   test_support::shell_quoted(url) + " 2>&1")
      .output;
}

// The member of a DOM object, or null when absent.
const json& member(const json& object, const char* key) {
  // Static, because callers hold the returned reference after this call ends.
  static const json null_value;
  // On a value that is not an object, find gives end(). So member(member(dom, "tabs"), "size") is
  // null, and not a crash, when "tabs" itself is absent. The nested lookups below rely on this.
  const auto found = object.find(key);
  // Both arms are const lvalues, so the conditional yields a reference and copies nothing.
  return found == object.end() ? null_value : *found;
}
// An explicit null counts as absent. A value of another type makes get throw, which fails the test
// instead of passing as the fallback.
std::string text_or(const json& object, const char* key, std::string fallback = "") {
  const json& v = member(object, key);
  return v.is_null() ? fallback : v.get<std::string>();
}
// Keeps "absent" apart from "empty": a missing member gives nullopt, while "" gives an optional
// that holds an empty string.
std::optional<std::string> opt_text(const json& object, const char* key) {
  const json& v = member(object, key);
  return v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
}
// Whole numbers convert too: a 40 in the text reads as 40.0 and compares equal to the client's
// double.
double number_or_zero(const json& object, const char* key) {
  const json& v = member(object, key);
  return v.is_null() ? 0.0 : v.get<double>();
}
std::int64_t integer_or_zero(const json& object, const char* key) {
  const json& v = member(object, key);
  return v.is_null() ? 0 : v.get<std::int64_t>();
}
bool flag(const json& object, const char* key) {
  const json& v = member(object, key);
  return v.is_null() ? false : v.get<bool>();
}
// Returns by value, since the empty object is made on the spot. A caller that iterates over the
// result must keep it in a local first.
json map_or_empty(const json& object, const char* key) {
  const json& v = member(object, key);
  return v.is_null() ? json::object() : v;
}
// Returns a reference into the DOM, so the document must outlive it. An absent list reads as an
// empty one, which makes the size check expect 0.
const json& list(const json& object, const char* key) {
  static const json empty = json::array();
  const json& v = member(object, key);
  return v.is_null() ? empty : v;
}

// Counts the members compared, so a test can see that it compared something.
struct Compared {
  // Counts comparisons made, whether they passed or not.
  int members = 0;
};

// Needs a variable named compared in scope. It uses EXPECT, so one mismatch does not hide the ones
// after it, and the do/while makes the macro a single statement, usable under an if or a for
// without braces.
#define SAME(read, expected)   \
  do {                         \
    EXPECT_EQ(read, expected); \
    ++compared.members;        \
  } while (false)

// dom may be null when the whole override is left out; both members are then expected to be empty.
void compare_laser(const LaserOverride& read, const json& dom, Compared& compared) {
  const json& power = member(dom, "power_percent");
  // A power of 0 must arrive as an optional holding 0, and only a missing member as nullopt.
  SAME(read.power_percent, power.is_null() ? std::nullopt : std::optional<std::int32_t>(power.get<std::int32_t>()));
  const json& speed = member(dom, "speed_mm");
  SAME(read.speed_mm, speed.is_null() ? std::nullopt : std::optional<double>(speed.get<double>()));
}

// Makes 30 comparisons whatever the answer holds. With a null dom it expects each setting at its
// default.
void compare_cam(const CamSettings& read, const json& dom, Compared& compared) {
  SAME(read.engrave_tool, opt_text(dom, "engrave_tool"));
  SAME(read.cut_tool, opt_text(dom, "cut_tool"));
  SAME(read.tabs.enabled, flag(member(dom, "tabs"), "enabled"));
  SAME(read.tabs.size, number_or_zero(member(dom, "tabs"), "size"));
  SAME(read.material, opt_text(dom, "material"));
  SAME(read.score_outlines, flag(dom, "score_outlines"));
  SAME(read.engrave_machine, opt_text(dom, "engrave_machine"));
  SAME(read.cut_machine, opt_text(dom, "cut_machine"));
  // The fallback here is the empty string, unlike entry_mode below, which falls back to a word.
  SAME(read.fill_mode, text_or(dom, "fill_mode"));
  SAME(read.fill_depth_mm, number_or_zero(dom, "fill_depth_mm"));
  compare_laser(read.engrave_laser, member(dom, "engrave_laser"), compared);
  compare_laser(read.cut_laser, member(dom, "cut_laser"), compared);
  SAME(read.outline_filled, flag(dom, "outline_filled"));
  SAME(read.fill_tool, opt_text(dom, "fill_tool"));
  compare_laser(read.fill_laser, member(dom, "fill_laser"), compared);
  SAME(read.fill_beam_compensation, flag(dom, "fill_beam_compensation"));
  SAME(read.engrave_depth_mm, number_or_zero(dom, "engrave_depth_mm"));
  SAME(read.pocket_auto_tabs, flag(dom, "pocket_auto_tabs"));
  SAME(read.pocket_area_threshold_mm2, number_or_zero(dom, "pocket_area_threshold_mm2"));
  SAME(read.cut_depth_per_pass_mm, number_or_zero(dom, "cut_depth_per_pass_mm"));
  SAME(read.veneer_tool, opt_text(dom, "veneer_tool"));
  compare_laser(read.veneer_laser, member(dom, "veneer_laser"), compared);
  SAME(read.ramp_angle_deg, number_or_zero(dom, "ramp_angle_deg"));
  // The server leaves "entry_mode" out for "auto" and "machine" out when unset.
  SAME(read.entry_mode, text_or(dom, "entry_mode", "auto"));
  SAME(read.pocket_tabbed_slugs, flag(dom, "pocket_tabbed_slugs"));
  SAME(read.machine, opt_text(dom, "machine"));
}

// Most members are compared as written or at a plain default. Anchor, face and fill_finish are the
// exceptions: the client folds one spelling of each, so the expected value is folded the same way
// first.
void compare_decal(const Decal& read, const json& dom, Compared& compared) {
  SAME(read.part, opt_text(dom, "part"));
  SAME(read.kind, opt_text(dom, "kind"));
  SAME(read.payload, opt_text(dom, "payload"));
  SAME(read.x, number_or_zero(dom, "x"));
  SAME(read.y, number_or_zero(dom, "y"));
  SAME(read.width, number_or_zero(dom, "width"));
  SAME(read.height, number_or_zero(dom, "height"));
  SAME(read.quarter_turns, integer_or_zero(dom, "quarter_turns"));
  SAME(read.block, opt_text(dom, "block"));
  SAME(read.font, text_or(dom, "font"));
  SAME(read.placement, text_or(dom, "placement"));
  SAME(read.placement_margin, number_or_zero(dom, "placement_margin"));
  const std::string anchor = text_or(dom, "anchor");
  // Absent and empty both read as "center".
  SAME(read.anchor, anchor.empty() ? "center" : anchor);
  SAME(read.offset_x, number_or_zero(dom, "offset_x"));
  SAME(read.offset_y, number_or_zero(dom, "offset_y"));
  SAME(read.id, opt_text(dom, "id"));
  SAME(read.qr_level, opt_text(dom, "qr_level"));
  SAME(read.qr_encoding, opt_text(dom, "qr_encoding"));
  const std::optional<std::string> face = opt_text(dom, "face");
  // The client keeps only a face that differs from the usual one: "front" and an absent member
  // both become nullopt, while "back" stays "back".
  SAME(read.face, face == "front" ? std::nullopt : face);
  const std::optional<std::string> finish = opt_text(dom, "fill_finish");
  // The same folding with "inherit" as the usual value; "outline" passes through.
  SAME(read.fill_finish, finish == "inherit" ? std::nullopt : finish);
}

// Makes 21 comparisons for an item without readouts, decals or mounts. Each readout adds 2, each
// decal 20 and each mount 11.
void compare_item(const DesignItemView& read, const json& dom, Compared& compared) {
  SAME(read.id.text(), text_or(dom, "id"));
  SAME(read.product, text_or(dom, "product"));
  SAME(read.quantity, integer_or_zero(dom, "quantity"));
  SAME(read.enabled, flag(dom, "enabled"));
  SAME(read.order, text_or(dom, "order"));
  const json& placing = member(dom, "placing");
  // With no "placing" member the expected value is mode "auto" with width and length 0.
  SAME(read.placing.mode, text_or(placing, "mode", "auto"));
  SAME(read.placing.width, number_or_zero(placing, "width"));
  SAME(read.placing.length, number_or_zero(placing, "length"));
  SAME(read.params, map_or_empty(dom, "params"));
  SAME(read.params.dump(), map_or_empty(dom, "params").dump());  // the order too
  const json& readouts = list(dom, "readouts");
  SAME(read.readouts.size(), readouts.size());
  // The sizes were compared just above. Bounding the loop by the shorter list turns a length
  // mismatch into a reported failure and not a read past the end; the lists below are walked the
  // same way.
  for (std::size_t i = 0; i < std::min(read.readouts.size(), readouts.size()); ++i) {
    SAME(read.readouts[i].label, text_or(readouts[i], "label"));
    SAME(read.readouts[i].value, text_or(readouts[i], "value"));
  }
  const json& decals = list(dom, "decals");
  SAME(read.decals.size(), decals.size());
  for (std::size_t i = 0; i < std::min(read.decals.size(), decals.size()); ++i)
    compare_decal(read.decals[i], decals[i], compared);
  const json& mounts = list(dom, "mounts");
  SAME(read.mounts.size(), mounts.size());
  for (std::size_t i = 0; i < std::min(read.mounts.size(), mounts.size()); ++i) {
    const Mount& m = read.mounts[i];
    const json& d = mounts[i];
    SAME(m.part, text_or(d, "part"));
    SAME(m.x, number_or_zero(d, "x"));
    SAME(m.y, number_or_zero(d, "y"));
    SAME(m.diameter, number_or_zero(d, "diameter"));
    SAME(m.length, number_or_zero(d, "length"));
    SAME(m.angle, number_or_zero(d, "angle"));
    SAME(m.placement, text_or(d, "placement"));
    SAME(m.placement_margin, number_or_zero(d, "placement_margin"));
    // Mounts have no folding to "center" as decals do: an absent anchor is expected to be empty.
    SAME(m.anchor, text_or(d, "anchor"));
    SAME(m.offset_x, number_or_zero(d, "offset_x"));
    SAME(m.offset_y, number_or_zero(d, "offset_y"));
  }
  std::vector<std::string> warnings;
  for (const json& w : list(dom, "warnings")) warnings.push_back(w.get<std::string>());
  // The whole vector counts as one comparison, and it checks the order of the warnings as well as
  // their text.
  SAME(read.warnings, warnings);
  SAME(read.fits_in.text(), text_or(dom, "fits_in"));
  const json& full_height = member(dom, "full_height");
  // Three states are kept apart: true, false and not given.
  SAME(read.full_height, full_height.is_null() ? std::nullopt : std::optional<bool>(full_height.get<bool>()));
  // Compared as written. An item's finish has no folding of "inherit", unlike a decal's.
  SAME(read.fill_finish, opt_text(dom, "fill_finish"));
  SAME(read.room, flag(dom, "room"));
  SAME(read.insert, flag(dom, "insert"));
  SAME(read.stock, text_or(dom, "stock"));
  std::map<std::string, std::string> roles;
  // The copy must live in a named local: items() only refers to its object, and a temporary would
  // be gone before the loop body ran.
  const json stock_roles = map_or_empty(dom, "stock_roles");
  for (const auto& [role, stock] : stock_roles.items()) roles[role] = stock.get<std::string>();
  // Both sides are sorted maps, so the order in which the server writes the roles does not matter.
  SAME(read.stock_roles, roles);
}

void compare_design(const DesignView& read, const json& dom, Compared& compared) {
  // A failed ASSERT returns from this function only. The caller carries on, and its check on the
  // number of comparisons then fails too.
  ASSERT_TRUE(dom.is_object());
  // The comparisons below start from members the client knows, so they cannot notice a new one.
  // This loop looks from the other side, for the top level only: a name that the server adds there
  // fails until the client reads it and the set lists it.
  for (const auto& [key, value] : dom.items())
    EXPECT_TRUE(
        (std::set<std::string>{"id", "revision", "stock", "stocks", "items", "cam", "kept_aside", "file", "saved"}
             .contains(key)))
        << "a member the client does not read: " << key;
  SAME(read.id, text_or(dom, "id"));
  SAME(read.revision, integer_or_zero(dom, "revision"));
  // Comparing the dumped text is stricter than comparing values: member order counts, and 3
  // differs from 3.0.
  SAME(read.stock.dump(), map_or_empty(dom, "stock").dump());
  const json& stocks = list(dom, "stocks");
  SAME(read.stocks.size(), stocks.size());
  for (std::size_t i = 0; i < std::min(read.stocks.size(), stocks.size()); ++i) {
    SAME(read.stocks[i].id, text_or(stocks[i], "id"));
    SAME(read.stocks[i].name, text_or(stocks[i], "name"));
    SAME(read.stocks[i].given_name, text_or(stocks[i], "given_name"));
    SAME(read.stocks[i].params.dump(), map_or_empty(stocks[i], "params").dump());
  }
  const json& items = list(dom, "items");
  SAME(read.items.size(), items.size());
  for (std::size_t i = 0; i < std::min(read.items.size(), items.size()); ++i)
    compare_item(read.items[i], items[i], compared);
  // A missing "cam" is passed on as null, so the client must then hold the defaults.
  compare_cam(read.cam, member(dom, "cam"), compared);
  const json& kept = list(dom, "kept_aside");
  SAME(read.kept_aside.size(), kept.size());
  for (std::size_t i = 0; i < std::min(read.kept_aside.size(), kept.size()); ++i) {
    SAME(read.kept_aside[i].index, integer_or_zero(kept[i], "index"));
    SAME(read.kept_aside[i].product, text_or(kept[i], "product"));
    SAME(read.kept_aside[i].quantity, integer_or_zero(kept[i], "quantity"));
    SAME(read.kept_aside[i].reason, text_or(kept[i], "reason"));
  }
  SAME(read.file, opt_text(dom, "file"));
  SAME(read.saved, flag(dom, "saved"));
}

class DesignAnswerOnTheServer : public ::testing::Test {
 protected:
  // The order matters: the server runs on the parts, and the client needs the server's URL. A
  // failed ASSERT here makes gtest skip the test body, so the tests may use the three pointers
  // unchecked.
  void SetUp() override {
    // The paths lie in this fixture's own folder, and the test writes no configuration into them.
    const server::ConfigPaths paths{folder_.path() + "/library.toml", folder_.path() + "/kolvo.toml"};
    Result<server::ServerParts> parts = server::build_server_parts(
        paths, server::PackChoice{folder_.path() + "/packs.toml", std::make_shared<server::DisabledPacks>()},
        std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    // Kept in a member because the test later reaches through the same parts into the registry of
    // the running server.
    parts_ = std::make_unique<server::ServerParts>(std::move(*parts));
    served_ = server::testing::TestServer::whole_table(*parts_);
    client_ = std::make_unique<Client>(Client::create(served_->url("/")));
  }

  // One edit by the real client; its answer must decode as a design.
  DesignView edit(const char* method, const std::string& path, const std::string& body) {
    // EXPECT and not ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value. On failure the caller gets an empty DesignView, which is why the test
    // asserts on an id or a list size before going on.
    ClientResult<Answer> answer = client_->request(method, path, body);
    EXPECT_TRUE(answer) << method << " " << path << " " << body << ": " << answer.error().text();
    if (!answer) return {};
    ClientResult<DesignView> view = decode_design_answer(path, *answer);
    EXPECT_TRUE(view) << view.error().message;
    return view ? std::move(*view) : DesignView{};
  }

  // GET by curl, both readings, every member compared; the view read.
  DesignView check_answer(const std::string& path) {
    // Fetched once, so that both readings work from the same bytes.
    const std::string body = curl_get(served_->url(path));
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, and
    // the start of that text goes into the failure message.
    const json dom = json::parse(body, nullptr, false);
    EXPECT_FALSE(dom.is_discarded()) << body.substr(0, 500);
    // The answer is put together by hand, with an assumed status of 200 and no headers, since curl
    // hands over the body alone.
    ClientResult<DesignView> view = decode_design_answer(path, Answer{200, body, {}});
    EXPECT_TRUE(view) << view.error().message;
    if (!view || dom.is_discarded()) return {};
    Compared compared;
    compare_design(*view, dom, compared);
    // A design without stocks and items makes 38 comparisons; the first full answer below makes 38
    // + 8 for two stocks + 63 for three items + 40 for two decals + 22 for two mounts = 171,
    // before readouts. The bound of 100 is out of reach for these designs unless the items were
    // walked.
    EXPECT_GT(compared.members, 100);
    // The move has to be spelled out: *view is not a plain local name, so returning it would copy.
    return std::move(*view);
  }

  // Members are destroyed in reverse order: client, server, parts, then folder. The server
  // therefore stops before the parts it runs on go away, so keep new members in an order that
  // holds to this.
  server::testing::TempFolder folder_;
  std::unique_ptr<server::ServerParts> parts_;
  std::unique_ptr<server::testing::TestServer> served_;
  std::unique_ptr<Client> client_;
};

// Builds a design with many members away from their defaults, then checks four readings of it: the
// full answer, the compact one, the answer after saving, altering and reopening the file, and the
// client's own GET. Later stages depend on the item order and quantities set in the earlier ones.
TEST_F(DesignAnswerOnTheServer, EveryMemberAgreesWithAnIndependentReading) {
  const DesignView created = edit("POST", "/designs", "{}");
  // The id goes into the paths below, so an empty view from a failed edit has to stop the test
  // here.
  ASSERT_FALSE(created.id.empty());
  const std::string design = "/designs/" + encode_path_segment(created.id);
  const DesignView stocked = edit("POST", design + "/stocks", R"({"name":"Oak lid","params":{"T":3}})");
  // Two stocks after one POST: the design starts with one, and the new one stands at index 1.
  ASSERT_EQ(stocked.stocks.size(), 2u);
  const std::string oak = stocked.stocks[1].id;

  // The lambda lets the result be const. The first two answers are dropped because the last one
  // already lists all three items.
  const DesignView with_items = [&] {
    (void)edit("POST", design + "/items", R"({"product":"stackable_bin"})");
    (void)edit("POST", design + "/items", R"({"product":"tray"})");
    return edit("POST", design + "/items", R"({"product":"project_box_lid","quantity":2})");
  }();
  ASSERT_EQ(with_items.items.size(), 3u);
  // The order of the POSTs fixes the positions used below: bin 0, tray 1, lid 2.
  const ItemId bin = with_items.items[0].id, tray = with_items.items[1].id, lid = with_items.items[2].id;

  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>";
  // Forty rects add 1670 characters, enough for the compact answer to shorten the payload.
  for (int i = 0; i < 40; ++i) svg += "<rect x='" + std::to_string(i) + "' y='1' width='1' height='38'/>";
  svg += "</svg>";
  (void)edit("POST", item_path(created.id, tray, "/decals"),
             R"({"part":"front","kind":"text","payload":"Hi","width":30,"height":10,"block":"name"})");
  (void)edit("POST", item_path(created.id, tray, "/decals"),
             json{{"part", "front"},
                  {"kind", "svg"},
                  {"payload", svg},
                  {"width", 40},
                  {"height", 40},
                  {"block", "art"},
                  {"face", "back"},
                  {"quarter_turns", 1},
                  {"fill_finish", "outline"}}
                 .dump());
  (void)edit("PATCH", item_path(created.id, tray, ""),
             R"({"mounts":[{"part":"front","x":10,"y":12.5,"diameter":4},{"part":"front","x":40,"y":20,"diameter":3,
                 "length":8,"angle":90}],
                 "order":"A-1","placing":{"mode":"fixed","width":300,"length":200},"stock":")" +
                 oak + R"(","fill_finish":"outline","full_height":false})");
  (void)edit("PATCH", item_path(created.id, bin, ""), R"({"enabled":false,"quantity":3})");
  // The values sent differ from the defaults that compare_cam expects, so losing one shows. "ramp"
  // is needed here because "auto" would be left out of the answer. The settings not named here
  // test the defaults.
  const DesignView cammed = edit("PATCH", design + "/cam",
                                 R"({"engrave_tool":"v60","tabs":{"enabled":true,"size":5},"entry_mode":"ramp",
               "cut_laser":{"power_percent":40,"speed_mm":1500},"outline_filled":true,"ramp_angle_deg":30})");
  EXPECT_EQ(cammed.cam.engrave_tool, "v60");

  const DesignView full = check_answer(design);
  // Reading does not advance the revision: the GET shows the number that the last edit returned.
  EXPECT_EQ(full.revision, cammed.revision);
  ASSERT_EQ(full.items.size(), 3u);
  const DesignItemView& read_tray = full.items[1];
  ASSERT_EQ(read_tray.decals.size(), 2u);
  EXPECT_EQ(read_tray.decals[1].face, "back");
  EXPECT_EQ(read_tray.decals[1].payload, svg);
  EXPECT_EQ(read_tray.mounts.size(), 2u);
  EXPECT_EQ(read_tray.placing, (OrderPlacing{"fixed", 300, 200}));
  EXPECT_EQ(read_tray.stock, oak);
  EXPECT_EQ(read_tray.fill_finish, "outline");
  // The test sends no readouts, so these come from the server.
  EXPECT_FALSE(read_tray.readouts.empty());
  // An empty optional does not equal false, so this passes only if the false that was sent came
  // back as a value.
  EXPECT_EQ(read_tray.full_height, false);
  EXPECT_FALSE(full.items[0].enabled);
  EXPECT_EQ(full.items[0].quantity, 3);
  EXPECT_EQ(full.cam.tabs, (api_model::CamTabs{true, 5}));
  EXPECT_EQ(full.cam.entry_mode, "ramp");
  EXPECT_EQ(full.cam.cut_laser, (LaserOverride{40, 1500.0}));

  // The compact answer: the long payload shortened, everything else the same.
  const DesignView compact = check_answer(design + "?compact=true");
  ASSERT_EQ(compact.items.size(), 3u);
  ASSERT_EQ(compact.items[1].decals.size(), 2u);
  EXPECT_NE(compact.items[1].decals[1].payload, svg);
  DesignView same = compact;
  // compact is const, so the long payload is put back into a copy, and one comparison of whole
  // views then covers the remaining members.
  same.items[1].decals[1].payload = svg;
  EXPECT_EQ(same, full);

  // Saved, one item's product renamed in the file by the sqlite3 tool, and
  // opened again: the server keeps that item aside.
  const std::string file = folder_.path() + "/two stocks.kolvo";
  // Building the body as JSON escapes whatever characters the temporary path holds.
  ClientResult<Answer> saved = client_->request("POST", design + "/save", json{{"design_path", file}}.dump());
  ASSERT_TRUE(saved) << saved.error().text();
  // The file name contains a space and the SQL contains single quotes, so each is quoted as one
  // shell word. The row changed is the bin, item 0, saved with quantity 3.
  const std::string rename =
      "sqlite3 " + test_support::shell_quoted(file) + " " +
      test_support::shell_quoted("UPDATE item SET product = 'retired_box' WHERE product = 'stackable_bin'") + " 2>&1";
  const test_support::CommandRun renamed = test_support::run_command(rename);
  // A zero status shows only that the tool ran: an UPDATE that matches no row also exits with 0.
  // The kept_aside checks below show that the row was changed.
  ASSERT_EQ(renamed.status, 0) << rename << ": " << renamed.output;
  const DesignView loaded = edit("POST", "/designs/load", json{{"design_path", file}}.dump());
  ASSERT_FALSE(loaded.id.empty());
  // Reopening may give the design another id, so the path is built from the answer to the load.
  const std::string reopened_path = "/designs/" + encode_path_segment(loaded.id);
  // An item whose build failed carries its failure as a warning.
  {
    const std::shared_ptr<server::DesignSession> session = parts_->registry->find(loaded.id);
    ASSERT_NE(session, nullptr);
    // The server runs in this same process, so its state is changed under the session's mutex. The
    // enclosing block releases it before check_answer asks for this design.
    std::lock_guard lock(session->mutex);
    ASSERT_FALSE(session->state.items.empty());
    // The bin has been set aside, so items[0] is now the tray.
    session->state.unbuildable_items[session->state.items[0].id] = "the tray's walls do not fit its board";
  }
  const DesignView reopened = check_answer(reopened_path);
  ASSERT_EQ(reopened.kept_aside.size(), 1u);
  // The index is the item's place in the saved file, where the bin came first, and not a place in
  // the list that remains.
  EXPECT_EQ(reopened.kept_aside[0].index, 0);
  EXPECT_EQ(reopened.kept_aside[0].product, "retired_box");
  EXPECT_EQ(reopened.kept_aside[0].quantity, 3);
  EXPECT_FALSE(reopened.kept_aside[0].reason.empty());
  EXPECT_EQ(reopened.file, file);
  EXPECT_TRUE(reopened.saved);
  // Three saved less one kept aside: the tray moves to index 0 and the lid to 1.
  ASSERT_EQ(reopened.items.size(), 2u);
  EXPECT_EQ(reopened.items[0].warnings, std::vector<std::string>{"the tray's walls do not fit its board"});
  ASSERT_EQ(reopened.items[0].decals.size(), 2u);
  EXPECT_EQ(reopened.items[0].decals[1].payload, svg);
  EXPECT_EQ(reopened.items[0].decals[1].face, "back");
  EXPECT_EQ(reopened.stocks.size(), 2u);
  // check_answer compares the compact answer in full; this adds that shortening payloads leaves
  // the kept-aside list alone.
  EXPECT_EQ(check_answer(reopened_path + "?compact=true").kept_aside, reopened.kept_aside);

  // The real client's own GET reads the same record.
  ClientResult<Answer> answer = client_->request("GET", reopened_path);
  ASSERT_TRUE(answer);
  ClientResult<DesignView> again = decode_design_answer(reopened_path, *answer);
  ASSERT_TRUE(again) << again.error().message;
  // Unlike the view from check_answer, this one comes from an answer with the status and headers
  // that the client itself received.
  EXPECT_EQ(*again, reopened);
}

}  // namespace design_answer_server_test
}  // namespace kolvo::client
