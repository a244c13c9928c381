// The cut-list item routes on the whole route table through libcurl, over a
// catalog of test products (a panel, two boxes, a tray, a divider and a
// project-box lid): reading the bodies, changing each property of an item
// with its refusals, orders and their placings, fits and full height,
// parameter files (sizes, a FIFO and a device refused at once, the clash
// refused before its read), adding, duplicating, removing and moving items
// with their fits and hand placements kept consistent, and an invariant over
// random scripts of those edits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/polygon.h"
#include "part/piece_name.h"
#include "product/tests/stub_product.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/items/item_requests.h"
#include "server/router/router.h"
#include "server/specs/documents.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"
#include "service/tests/record.h"
#include "service/ws_client.h"

namespace kolvo::server {
namespace item_routes_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;

std::shared_ptr<const document::SettingsSchema> item_form() {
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
  schema->entries.push_back(document::text_setting(def("MAKER_URL"), "", "text"));
  schema->entries.push_back(document::text_setting(def("MAKER_LOGO"), "", "file"));
  schema->entries.push_back(document::text_setting(def("MAKER_QR"), "no", "text"));
  return schema;
}

// One "front" part W by 50 mm; a box has a 200 x 150 x 80 mm inside. A W of
// 999 cannot be built; a divider has no room for the maker's QR code.
class TestProduct final : public testing::PlainProduct {
 public:
  explicit TestProduct(std::string id) : PlainProduct(std::move(id)) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    const double w = s.number("W", 100);
    if (w == 999) return fail("a 999 mm panel cannot be built");
    if (s.text("MAKER_QR", "no") == "yes" && id() == "divider") return fail("no room for the maker's QR code");
    std::vector<part::CutListEntry> parts;
    parts.push_back({part::PartGeometry("front", geometry::Polygon::rect(0, 0, w, 50).value(), s.number("T", 5)), 1});
    return parts;
  }
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override {
    return item_form();
  }
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override { return item_form(); }
  // SIZE "long" sets W to 300; any other size is custom.
  std::optional<std::string> presets_param() const override { return "SIZE"; }
  Result<std::optional<product::PresetRecord>> preset(std::string_view preset_id,
                                                      const product::Settings&) const override {
    if (preset_id != "long") return std::optional<product::PresetRecord>();
    product::PresetRecord preset{"long", "Long", std::nullopt,
                                 mark_base::Settings(mark_base::Settings::Map{{"W", mark_base::SettingValue(300.0)}})};
    return std::optional<product::PresetRecord>(std::move(preset));
  }
  Result<std::optional<product::InsideSize>> inside_size(const product::Settings&) const override {
    if (id() != "project_box" && id() != "box") return std::optional<product::InsideSize>();
    product::InsideSize inside;
    inside.length = 200;
    inside.width = 150;
    inside.depth = 80;
    return std::optional<product::InsideSize>(inside);
  }
};

class TestSource final : public product::ProductSource {
 public:
  explicit TestSource(std::string id) : id_(std::move(id)) {}
  std::unique_ptr<product::Product> into_product() && override { return product(); }
  std::unique_ptr<product::Product> product() const override { return std::make_unique<TestProduct>(id_); }
  std::unique_ptr<product::Product> instantiate() const override { return product(); }

 private:
  std::string id_;
};

class ItemRoutes : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    auto catalog = std::make_shared<design::Catalog>();
    catalog->packs.push_back(std::make_unique<testing::EmptyPack>(product::PackTypeId{7, 8}));
    for (const char* id : {"panel", "project_box", "box", "tray", "divider", "project_box_lid"})
      catalog->products[id] =
          design::CatalogProduct{{"misc", "Misc", std::nullopt, false}, std::make_shared<TestSource>(id), 0, nullptr};
    parts_->catalog.catalog = catalog;
    SectionReaders readers;
    readers.machine = [] { return Result<mark_base::Settings>(mark_base::Settings()); };
    readers.maker = [this] {
      std::lock_guard lock(maker_lock_);
      return Result<mark_base::Settings>(maker_);
    };
    // The server's own registry sends its events to WebSocket followers; the
    // others count them and read the maker profile given here.
    if (!followed_) parts_->registry = std::make_shared<DesignRegistry>(events_, readers);
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
  }

  std::string add(const std::string& product, std::string order = "", mark_base::Settings::Map params = {}) {
    design::JobItem item;
    item.product = parts_->catalog.catalog->find_product(product);
    item.params = mark_base::Settings(std::move(params));
    item.order = std::move(order);
    EditResult<std::string> added = add_item_and_rebuild(session_, std::move(item));
    EXPECT_TRUE(added) << added.error().text();
    return added ? *added : std::string();
  }
  HttpAnswer call(std::string method, const std::string& path, std::optional<std::string> body = std::nullopt) {
    Result<HttpAnswer> answer = http_call(HttpCall{.method = std::move(method),
                                                   .url = server_->url(path),
                                                   .headers = {"Content-Type: application/json"},
                                                   .body = std::move(body)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  std::string items_path() const { return "/designs/" + id_ + "/items"; }
  HttpAnswer patch(const std::string& item, const std::string& body) {
    return call("PATCH", items_path() + "/" + item, body);
  }
  json design() { return json::parse(call("GET", "/designs/" + id_).body, nullptr, false); }
  json item(const std::string& id) {
    const json whole = design();
    for (const json& entry : whole["items"])
      if (entry["id"] == id) return entry;
    return nullptr;
  }
  std::uint32_t revision() {
    std::lock_guard lock(session_->mutex);
    return session_->state.revision;
  }
  void set_layout(std::vector<document::PiecePose> poses) {
    std::lock_guard lock(session_->mutex);
    session_->state.manual_layout = std::move(poses);
  }
  std::vector<std::string> layout_pieces() {
    std::lock_guard lock(session_->mutex);
    std::vector<std::string> pieces;
    if (session_->state.manual_layout)
      for (const document::PiecePose& pose : *session_->state.manual_layout) pieces.push_back(pose.piece);
    return pieces;
  }

  bool followed_ = false;  // set by a derived fixture's constructor
  std::shared_ptr<testing::CountedEvents> events_ = std::make_shared<testing::CountedEvents>();
  std::mutex maker_lock_;
  mark_base::Settings maker_;
};

using testing::expect_error;
using testing::expect_error_start;

TEST_F(ItemRoutes, SetItemReadsItsBodyStrictly) {
  const std::string panel = add("panel");
  struct Case {
    std::string body;
    std::string message_start;
  };
  const std::vector<Case> refused = {
      {" \n", "the request body is missing: the body must be a JSON object"},
      {R"({"quantity": 2.5})", "quantity = 2.5 is not"},
      {R"({"quantity": 3000000000})", "quantity = 3000000000 is outside [1, 2147483647]"},
      {R"({"decals": [], "decals": []})", "duplicate field `decals`"},
      {R"({"placing": {"mode": null}})", "placing.mode = null is not one of [auto, fixed, distribute]"},
      {R"({"mounts": [{"part": "front", "x": null}]})", "mounts[0].x = null is not a number"},
      {R"({"mounts": [{"x": 1}]})", "mounts[0].part is missing: mounts[0] must give it"},
      {R"({"stock_roles": {"walls": null}})", "stock_roles.walls = null is not a text"},
      {R"({"placing": []})", "placing = a list is not an object; placing takes an object or null"},
      {R"({} x)", "trailing characters"},
      {R"({"enabled": "yes"})", "enabled = 'yes' is not true or false"},
      {"7", "the body must be an object, not 7"},
      {R"([{"W": 120}])", "the body must be an object, not a list"},
      {R"({"colour": "red"})", "unknown field `colour`; the body takes only "},
  };
  const std::uint32_t before = revision();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.body);
    expect_error_start(patch(panel, c.body), 400, "invalid_request", c.message_start);
  }
  EXPECT_EQ(revision(), before);

  // All-null members are an empty patch: it changes nothing, so nothing is
  // rebuilt and the revision stays; the next real change is the next revision.
  const HttpAnswer empty = patch(panel, R"({"decals": null, "mounts": null, "placing": null, "params": null})");
  ASSERT_EQ(empty.status, 200) << empty.body;
  EXPECT_EQ(json::parse(empty.body)["revision"], before);
  const int updates = events_->updates;
  ASSERT_EQ(patch(panel, R"({"quantity": 2})").status, 200);
  EXPECT_EQ(revision(), before + 1);
  for (int wait = 0; wait < 1500 && events_->updates == updates; ++wait) std::this_thread::sleep_for(20ms);
  EXPECT_GT(events_->updates, updates);
  // A quantity of -3 is refused by the document's bounds, before the edit.
  expect_error(patch(panel, R"({"quantity": -3})"), 400, "invalid_request", "quantity = -3 is outside [1, 2147483647]");
}

TEST_F(ItemRoutes, SetItemChangesPropertiesAndRefusesBadValues) {
  const std::string panel = add("panel");
  add("panel");
  struct Case {
    std::string body;
    long status;
    std::string code;
    std::string message;
  };
  const std::vector<Case> refused = {
      {R"({"quantity": 0})", 400, "invalid_request", "quantity = 0 is outside [1, 2147483647]"},
      {R"({"quantity": -1})", 400, "invalid_request", "quantity = -1 is outside [1, 2147483647]"},
      {R"({"fill_finish": "Fill"})", 400, "invalid_request", "fill_finish = 'Fill' is not one of [inherit, fill, outline]"},
      {R"({"fill_finish": "outline "})", 400, "invalid_request",
       "fill_finish = 'outline ' is not one of [inherit, fill, outline]"},
      {R"({"placing": {"mode": "fixed", "width": 1e308, "length": 10}})", 400, "invalid_request",
       "placing.width = 1e308 is above 3000"},
      {R"({"stock": "stock-9"})", 400, "invalid_params", "no stock stock-9"},
      {R"({"placing": {"mode": "fixed", "width": 300, "length": 0}})", 400, "invalid_params",
       "a fixed order needs a width and a length over 0 mm, not 300 \u00d7 0"},
      {R"({"placing": {"mode": "fixed", "width": -1e300, "length": 10}})", 400, "invalid_params",
       "a fixed order needs a width and a length over 0 mm, not -1e300 \u00d7 10"},
      {R"({"mounts": [{"part": "front", "diameter": 3, "length": -1e300}]})", 400, "invalid_params",
       "a mount needs a diameter over 0 mm and a length of 0 mm or more, not 3 and -1e300"},
      {R"({"placing": {"mode": "Fixed", "width": 300, "length": 10}})", 400, "invalid_request",
       "placing.mode = 'Fixed' is not one of [auto, fixed, distribute]"},
      {R"({"mounts": [{"part": " ", "diameter": 3}]})", 400, "invalid_params", "a mount needs a part"},
      {R"({"mounts": [{"part": "front", "diameter": 0}]})", 400, "invalid_params",
       "a mount needs a diameter over 0 mm and a length of 0 mm or more, not 0 and 0"},
      {R"({"mounts": [{"part": "front", "diameter": 3, "placement": "middle"}]})", 400, "invalid_params",
       "unknown mount placement: middle"},
      {R"({"mounts": [{"part": "front", "diameter": 3, "placement": "top_left"}]})", 400, "invalid_params",
       "unknown mount anchor: "},
      {R"({"mounts": [{"part": "front", "diameter": 3, "anchor": "NOPE"}]})", 400, "invalid_params",
       "unknown mount anchor: NOPE"},
      {R"({"decals": [{"part": "front", "kind": "text", "block": "b"}], "placing": {"mode": "bad"}})", 400, "invalid_request",
       "placing.mode = 'bad' is not one of [auto, fixed, distribute]"},
      {R"({"decals": [{"kind": "text"}], "placing": {"mode": "auto"}})", 400, "invalid_request",
       "decals[0].part is missing: decals[0] must give it"},
      {R"({"params": {"W": 999}})", 400, "invalid_params", "a 999 mm panel cannot be built"},
      {R"({"params": {"LID_TEXT": "hello"}})", 400, "invalid_params",
       "LID_TEXT \"hello\" is not used while LID == 'yes' does not hold; change what it depends on first"},
  };
  const std::uint32_t before = revision();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.body);
    expect_error(patch(panel, c.body), c.status, c.code, c.message);
  }
  EXPECT_EQ(revision(), before);
  expect_error_start(patch("nobody", "{}"), 404, "not_found", "unknown item: nobody. An item id is the `id`");
  expect_error_start(patch("1", "{}"), 404, "not_found", "unknown item: 1. An item id");

  ASSERT_EQ(patch(panel, R"({"params": {"W": 200, "LID": "yes", "LID_TEXT": "hi"}, "quantity": 3,
                             "enabled": false, "fill_finish": "outline", "stock": "  ",
                             "mounts": [{"part": "front", "diameter": 3, "x": 10, "y": 10},
                                        {"part": "front", "diameter": 3, "x": 20, "y": 20,
                                         "placement": "TOP_LEFT", "anchor": "Center", "placement_margin": 5}]})")
                .status,
            200);
  json changed = item(panel);
  EXPECT_EQ(changed["params"]["W"], 200);
  EXPECT_EQ(changed["quantity"], 3);
  EXPECT_EQ(changed["enabled"], false);
  EXPECT_EQ(changed["fill_finish"], "outline");
  EXPECT_EQ(changed["mounts"].size(), 2u);
  EXPECT_EQ(revision(), before + 1);
  // The value the item already holds passes its condition although LID now fails it.
  ASSERT_EQ(patch(panel, R"({"params": {"LID": "no"}})").status, 200);
  ASSERT_EQ(patch(panel, R"({"params": {"LID_TEXT": "hi"}})").status, 200);
  // A null parameter is taken away; an empty mounts list clears them; an absent one leaves them.
  ASSERT_EQ(patch(panel, R"({"params": {"W": null, "LID_TEXT": null}, "quantity": 1})").status, 200);
  changed = item(panel);
  EXPECT_FALSE(changed["params"].contains("W") && changed["params"]["W"] == 200) << changed.dump();
  EXPECT_EQ(changed["mounts"].size(), 2u);
  ASSERT_EQ(patch(panel, R"({"mounts": []})").status, 200);
  EXPECT_EQ(item(panel)["mounts"].size(), 0u);
  EXPECT_EQ(revision(), before + 4);  // LID_TEXT was already "hi": that patch changed nothing
}

TEST_F(ItemRoutes, DecalIdsStayWhileTheirDecalIsUnchanged) {
  const std::string panel = add("panel");
  const auto decal = [](int width) {
    return R"({"part":"front","kind":"rect","payload":"","height":5,"block":"logo","width":)" + std::to_string(width) +
           "}";
  };
  const auto ids = [&] {
    std::vector<std::string> out;
    const json entry = item(panel);
    if (entry.contains("decals"))
      for (const json& d : entry["decals"]) out.push_back(d["id"]);
    return out;
  };
  const HttpAnswer set = patch(panel, R"({"decals": [)" + decal(10) + "," + decal(12) + "," + decal(10) + "]}");
  ASSERT_EQ(set.status, 200) << set.body;
  const std::vector<std::string> first = ids();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 3u);
  ASSERT_EQ(patch(panel, R"({"decals": [)" + decal(10) + "," + decal(12) + "," + decal(10) + "]}").status, 200);
  EXPECT_EQ(ids(), first);
  ASSERT_EQ(patch(panel, R"({"decals": [)" + decal(10) + "," + decal(14) + "," + decal(10) + "]}").status, 200);
  const std::vector<std::string> second = ids();
  EXPECT_EQ(second[0], first[0]);
  EXPECT_NE(second[1], first[1]);
  EXPECT_EQ(second[2], first[2]);
  // The first removed: each decal moves up one place, where an unequal one stood.
  ASSERT_EQ(patch(panel, R"({"decals": [)" + decal(14) + "," + decal(10) + "]}").status, 200);
  const std::vector<std::string> third = ids();
  EXPECT_NE(third[0], second[0]);
  EXPECT_NE(third[1], second[1]);
  ASSERT_EQ(patch(panel, R"({"decals": []})").status, 200);
  EXPECT_TRUE(ids().empty());
  expect_error(patch(panel, R"({"decals": [{"part":"back","kind":"rect","payload":"","block":"b","width":5,"height":5}]})"), 400,
               "invalid_params", "a decal targets part 'back', which a panel with these parameters doesn't have");
}

TEST_F(ItemRoutes, OrdersShareTheirPlacing) {
  const std::string a = add("panel", "1");
  const std::string b = add("panel", "1");
  const std::string c = add("panel", "2");
  ASSERT_EQ(patch(a, R"({"placing": {"mode": "fixed", "width": 300, "length": 200}})").status, 200);
  EXPECT_EQ(item(b)["placing"]["mode"], "fixed");  // spread over the order
  EXPECT_FALSE(item(c).contains("placing"));  // auto
  // Joining an order takes its placing; a new order is auto; one's own order keeps one's own.
  ASSERT_EQ(patch(c, R"({"order": " 1 "})").status, 200);
  EXPECT_EQ(item(c)["order"], "1");
  EXPECT_EQ(item(c)["placing"]["width"], 300);
  ASSERT_EQ(patch(c, R"({"order": "9"})").status, 200);
  EXPECT_FALSE(item(c).contains("placing"));
  ASSERT_EQ(patch(a, R"({"order": "1"})").status, 200);
  EXPECT_EQ(item(a)["placing"]["mode"], "fixed");
  // Auto with a width would drop the width: refused, the order's placing kept.
  expect_error(patch(a, R"({"placing": {"mode": "auto", "width": 300}})"), 400, "invalid_params",
               "placing.width = 300 sizes a fixed order only, and placing.mode is auto; give placing.mode fixed with "
               "it, or leave the size out");
  EXPECT_EQ(item(a)["placing"]["mode"], "fixed");
  ASSERT_EQ(patch(a, R"({"placing": {"mode": "auto"}})").status, 200);
  EXPECT_FALSE(item(b).contains("placing"));
  {
    std::lock_guard lock(session_->mutex);
    EXPECT_EQ(session_->state.items[1].body.placing, document::OrderPlacing::automatic());
  }
}

TEST_F(ItemRoutes, FitsAndFullHeightAreChecked) {
  const std::string project = add("project_box");
  const std::string box = add("box");
  const std::string tray = add("tray");
  const std::string lid = add("project_box_lid");
  const std::string panel = add("panel");
  const std::string divider = add("divider");
  struct Case {
    std::string item;
    std::string body;
    long status;
    std::string message;
  };
  const std::vector<Case> refused = {
      {tray, R"({"fits_in": ")" + tray + R"("})", 400, "an item cannot be fitted to itself"},
      {lid, R"({"fits_in": ")" + box + R"("})", 400, "a project box lid fits only a project box, not a box"},
      {panel, R"({"fits_in": ")" + box + R"("})", 400,
       "a panel is no insert or lid: only a divider, a tray, a divider tray or a lid fits in a box"},
      {tray, R"({"fits_in": ")" + panel + R"("})", 400, "a panel is not a box: an insert or lid fits only in a box"},
      {lid, R"({"full_height": true})", 400,
       "a project_box_lid does not stack: only a divider or a tray stacks or stands full height"},
      {box, R"({"full_height": true})", 400,
       "a box does not stack: only a divider or a tray stacks or stands full height"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.body);
    expect_error(patch(c.item, c.body), c.status, "invalid_params", c.message);
  }
  expect_error_start(patch(tray, R"({"fits_in": "ghost"})"), 404, "not_found", "unknown item: ghost.");

  ASSERT_EQ(patch(lid, R"({"fits_in": ")" + project + R"("})").status, 200);
  ASSERT_EQ(patch(tray, R"({"fits_in": ")" + box + R"(", "full_height": false})").status, 200);
  EXPECT_EQ(item(tray)["full_height"], false);
  ASSERT_EQ(patch(tray, R"({"full_height": true})").status, 200);
  ASSERT_EQ(patch(divider, R"({"fits_in": ")" + box + R"(", "full_height": true})").status, 200);
  ASSERT_EQ(patch(box, R"({"full_height": false})").status, 200);
  EXPECT_EQ(item(lid)["fits_in"], project);
  EXPECT_EQ(item(tray)["fits_in"], box);
  EXPECT_EQ(item(tray)["full_height"], true);
  EXPECT_TRUE(item(tray)["params"]["L"].is_number());  // sized from its host
  ASSERT_EQ(patch(tray, R"({"fits_in": " \t"})").status, 200);
  EXPECT_TRUE(item(tray)["fits_in"].is_null()) << item(tray).dump();
}

TEST_F(ItemRoutes, ParamFilesAreReadCheckedAndBounded) {
  const std::string panel = add("panel");
  const std::string folder = folder_.path();
  std::ofstream(folder + "/logo.svg", std::ios::binary) << "<svg/>";
  std::ofstream(folder + "/exact", std::ios::binary) << std::string(262144, 'a');
  std::ofstream(folder + "/past", std::ios::binary) << std::string(262145, 'a');
  std::ofstream(folder + "/big", std::ios::binary) << std::string(8388608, 'a');
  std::ofstream(folder + "/over", std::ios::binary) << std::string(8388609, 'a');
  ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);

  ASSERT_EQ(patch(panel, R"({"param_files": {"MAKER_LOGO": ")" + folder + R"(/logo.svg"}})").status, 200);
  EXPECT_EQ(item(panel)["params"]["MAKER_LOGO"], "<svg/>");
  // A file picker's text holds what the shop's art may, as its form says.
  const HttpAnswer exact = patch(panel, R"({"param_files": {"MAKER_LOGO": ")" + folder + R"(/exact"}})");
  ASSERT_EQ(exact.status, 200) << exact.body;
  EXPECT_EQ(item(panel)["params"]["MAKER_LOGO"].get<std::string>().size(), 262144u);
  expect_error(patch(panel, R"({"param_files": {"MAKER_LOGO": ")" + folder + R"(/past"}})"), 400, "invalid_params",
               "MAKER_LOGO holds 262145 characters, more than the 262144 it may hold");

  const std::uint32_t before = revision();
  expect_error(patch(panel, R"({"param_files": {"MAKER_LOGO": ")" + folder + R"(/over"}})"), 400, "invalid_request",
               "param_files.MAKER_LOGO " + folder + "/over is 8388609 bytes, over the 8388608-byte limit");
  // A plain text is held to a text's length, whether sent or read from a file.
  std::ofstream(folder + "/long-name", std::ios::binary) << std::string(4097, 'n');
  expect_error(patch(panel, R"({"param_files": {"MAKER_NAME": ")" + folder + R"(/long-name"}})"), 400,
               "invalid_params", "MAKER_NAME holds 4097 characters, more than the 4096 it may hold");
  for (const std::string key : {"MAKER_NAME", "MAKER_URL"}) {
    expect_error(patch(panel, R"({"params": {")" + key + R"(": ")" + std::string(1 << 20, 'n') + R"("}})"), 400,
                 "invalid_params", key + " holds 1048576 characters, more than the 4096 it may hold");
  }
  // Characters, not bytes: 4,096 three-byte characters are a name.
  std::string wide;
  for (int i = 0; i < 4096; ++i) wide += "\u20ac";
  ASSERT_EQ(patch(panel, R"({"params": {"MAKER_NAME": ")" + wide + R"("}})").status, 200);
  EXPECT_EQ(item(panel)["params"]["MAKER_NAME"].get<std::string>().size(), 3u * 4096u);
  const std::uint32_t named = revision();
  ASSERT_GT(named, before);
  // A FIFO and a device are refused at once, never read (the test would hang).
  for (const std::string& path : {folder + "/fifo", std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    expect_error_start(patch(panel, R"({"param_files": {"MAKER_NAME": ")" + path + R"("}})"), 400,
                       "invalid_request", "cannot read param_files.MAKER_NAME " + path + ": ");
  }
  expect_error(patch(panel, R"({"param_files": {"MAKER_NAME": "  "}})"), 400, "invalid_request",
               "param_files.MAKER_NAME must name a file");
  // Read in name order: the first name's failure answers.
  expect_error_start(patch(panel, R"({"param_files": {"MAKER_NAME": "/no/such", "MAKER_LOGO": "/no/other"}})"), 400,
                     "invalid_request", "cannot read param_files.MAKER_LOGO /no/other: ");
  // The clash is refused before its file (the FIFO) is read.
  expect_error(patch(panel, R"({"params": {"MAKER_LOGO": "x"}, "param_files": {"MAKER_LOGO": ")" + folder +
                                R"(/fifo"}})"),
               400, "invalid_request", "MAKER_LOGO is given in params and in param_files; give it once");
  // Files beyond what one request may carry are refused whole.
  std::string many = R"({"param_files": {)";
  for (int i = 0; i < 5; ++i) many += std::string(i ? "," : "") + "\"K" + std::to_string(i) + "\": \"" + folder + "/big\"";
  expect_error_start(patch(panel, many + "}}"), 400, "invalid_request", "the param_files come to more than 33554432");
  EXPECT_EQ(revision(), named);
}

TEST_F(ItemRoutes, AddItemBuildsFromTheCatalog) {
  expect_error(call("POST", items_path(), ""), 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  expect_error(call("POST", items_path(), R"({"product": null})"), 400, "invalid_request", "product is missing: the request body must give it");
  expect_error(call("POST", items_path(), R"({"product": "Panel"})"), 404, "not_found", "unknown product: Panel");
  expect_error(call("POST", "/designs/other/items", R"({"product": "panel"})"), 404, "not_found",
               "unknown design: other");
  struct Case {
    std::string body;
    std::string message;
  };
  const std::vector<Case> refused = {
      {R"({"product": "panel", "quantity": 0})", "quantity = 0 is outside [1, 2147483647]"},
      {R"({"product": "panel", "quantity": -3})", "quantity = -3 is outside [1, 2147483647]"},
      {R"({"product": "panel", "params": {"W": 15}})",
       "unknown field `params`; the body takes only product, quantity, decals, order, stock and stock_roles"},
      {R"({"product": "panel", "decals": [{"part": "front"}]})", "decals[0].kind is missing: decals[0] must give it"},
      {R"({"product": "panel", "stock": "stock-7"})", "no stock stock-7"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.body);
    expect_error(call("POST", items_path(), c.body), 400, "invalid_request", c.message);
  }
  expect_error_start(call("POST", items_path(), R"({"product": "panel", "quantity": 2147483648})"), 400,
                     "invalid_request", "quantity = 2147483648 is outside [1, 2147483647]");
  EXPECT_EQ(revision(), 0u);

  // The order follows the last item's.
  const HttpAnswer first = call("POST", items_path(), R"({"product": "panel", "order": " 7 ", "quantity": 2})");
  ASSERT_EQ(first.status, 201) << first.body;
  const json added = json::parse(first.body)["items"][0];
  EXPECT_EQ(added["order"], "7");
  EXPECT_EQ(added["quantity"], 2);
  EXPECT_EQ(added["params"]["W"], 100);
  EXPECT_EQ(added["id"].get<std::string>().size(), 36u);
  const HttpAnswer second = call("POST", items_path(), R"({"product": "tray"})");
  ASSERT_EQ(second.status, 201);
  EXPECT_EQ(json::parse(second.body)["items"][1]["order"], "7");
  EXPECT_EQ(revision(), 2u);
}

TEST_F(ItemRoutes, TheMakersQrCodeIsLeftOutWhenItDoesNotFit) {
  {
    std::lock_guard lock(maker_lock_);
    maker_ = mark_base::Settings(mark_base::Settings::Map{{"MAKER_QR", mark_base::SettingValue(std::string("yes"))}});
  }
  ASSERT_EQ(call("POST", items_path(), R"({"product": "panel"})").status, 201);
  const json wide = design()["items"][0];
  EXPECT_EQ(wide["params"]["MAKER_QR"], "yes");
  EXPECT_TRUE(wide["warnings"].empty()) << wide.dump();
  ASSERT_EQ(call("POST", items_path(), R"({"product": "divider"})").status, 201);
  const json narrow = design()["items"][1];
  EXPECT_EQ(narrow["params"]["MAKER_QR"], "no");
  EXPECT_NE(narrow["warnings"].dump().find("Added without the maker profile's QR code: no room for the maker's QR code"),
            std::string::npos)
      << narrow.dump();
}

TEST_F(ItemRoutes, DuplicateAppendsACopyWithFreshIds) {
  const std::string a = add("panel", "", {{"W", mark_base::SettingValue(150.0)}});
  add("panel");
  expect_error_start(call("POST", items_path() + "/ghost/duplicate"), 404, "not_found", "unknown item: ghost.");
  const HttpAnswer copied = call("POST", items_path() + "/" + a + "/duplicate");
  ASSERT_EQ(copied.status, 201) << copied.body;
  const json items = json::parse(copied.body)["items"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2]["params"]["W"], 150);
  EXPECT_NE(items[2]["id"], a);
  EXPECT_EQ(items[0]["id"], a);

  // A flagged item's copy is flagged too; changing its parameters clears only its own entry.
  {
    std::lock_guard lock(session_->mutex);
    session_->state.unbuildable_items[a] = "it did not build";
  }
  const HttpAnswer flagged = call("POST", items_path() + "/" + a + "/duplicate");
  ASSERT_EQ(flagged.status, 201) << flagged.body;
  const std::string copy = json::parse(flagged.body)["items"][3]["id"];
  ASSERT_EQ(patch(a, R"({"quantity": 2})").status, 200);
  {
    std::lock_guard lock(session_->mutex);
    EXPECT_TRUE(session_->state.unbuildable_items.contains(a));  // parameters unchanged
    EXPECT_EQ(session_->state.unbuildable_items[copy], "it did not build");
  }
  ASSERT_EQ(patch(a, R"({"params": {"W": 160}})").status, 200);
  std::lock_guard lock(session_->mutex);
  EXPECT_FALSE(session_->state.unbuildable_items.contains(a));
  EXPECT_TRUE(session_->state.unbuildable_items.contains(copy));
}

// A fit names its host by id and a hand placement its item by place: moves
// and removals keep both on the same item.
TEST_F(ItemRoutes, RemoveAndMoveKeepFitsAndHandPlacementsOnTheirItems) {
  const std::string box = add("box");
  const std::string panel = add("panel");
  const std::string tray = add("tray");
  const std::string lid = add("project_box_lid");
  const std::string project = add("project_box");
  ASSERT_EQ(patch(tray, R"({"fits_in": ")" + box + R"("})").status, 200);
  ASSERT_EQ(patch(lid, R"({"fits_in": ")" + project + R"("})").status, 200);
  set_layout({{"0/front#0", 0, 1, 1, 0}, {"1/front#0", 0, 200, 1, 0}, {"2/front#0", 1, 5, 5, 90},
              {"4/front#0", 0, 300, 1, 0}});

  // A copy of a fitted lid fits the same box.
  const HttpAnswer copied = call("POST", items_path() + "/" + lid + "/duplicate");
  ASSERT_EQ(copied.status, 201) << copied.body;
  const json copy = json::parse(copied.body)["items"].back();
  EXPECT_EQ(copy["fits_in"], project);
  ASSERT_EQ(call("DELETE", items_path() + "/" + copy["id"].get<std::string>()).status, 200);

  // Moving to its own place changes nothing.
  const std::uint32_t before = revision();
  ASSERT_EQ(call("POST", items_path() + "/" + panel + "/move", R"({"index": 1})").status, 200);
  EXPECT_EQ(revision(), before);
  expect_error(call("POST", items_path() + "/" + panel + "/move", ""), 400, "invalid_request", "the request body is missing: the body must be a JSON object");
  expect_error(call("POST", items_path() + "/" + panel + "/move", R"({"index": 5})"), 400, "invalid_request",
               "index 5 is outside the cut list of 5 items");
  expect_error(call("POST", items_path() + "/" + panel + "/move", R"({"index": -1})"), 400, "invalid_request",
               "index = -1 is outside [0, 2147483647]");

  // The box moves to the end: everything after it moves up one place.
  ASSERT_EQ(call("POST", items_path() + "/" + box + "/move", R"({"index": 4})").status, 200);
  EXPECT_EQ(revision(), before + 1);
  EXPECT_EQ(item(tray)["fits_in"], box);
  EXPECT_EQ(item(lid)["fits_in"], project);
  EXPECT_EQ(layout_pieces(),
            (std::vector<std::string>{"4/front#0", "0/front#0", "1/front#0", "3/front#0"}));

  // The fitted tray moves ahead of every item and back: its fit holds.
  ASSERT_EQ(call("POST", items_path() + "/" + tray + "/move", R"({"index": 0})").status, 200);
  EXPECT_EQ(item(tray)["fits_in"], box);
  EXPECT_EQ(item(lid)["fits_in"], project);
  EXPECT_EQ(layout_pieces(),
            (std::vector<std::string>{"4/front#0", "1/front#0", "0/front#0", "3/front#0"}));
  ASSERT_EQ(call("POST", items_path() + "/" + tray + "/move", R"({"index": 1})").status, 200);
  EXPECT_EQ(item(tray)["fits_in"], box);
  EXPECT_EQ(layout_pieces(),
            (std::vector<std::string>{"4/front#0", "0/front#0", "1/front#0", "3/front#0"}));

  // Removing the box: its tray fits nothing, its pieces go, later places drop by one.
  ASSERT_EQ(call("DELETE", items_path() + "/" + panel).status, 200);
  EXPECT_EQ(layout_pieces(), (std::vector<std::string>{"3/front#0", "0/front#0", "2/front#0"}));
  ASSERT_EQ(call("DELETE", items_path() + "/" + box).status, 200);
  EXPECT_TRUE(item(tray)["fits_in"].is_null());
  EXPECT_EQ(item(lid)["fits_in"], project);
  EXPECT_EQ(layout_pieces(), (std::vector<std::string>{"0/front#0", "2/front#0"}));
  expect_error_start(call("DELETE", items_path() + "/" + box), 404, "not_found", "unknown item: ");
  EXPECT_EQ(design()["items"].size(), 3u);
}

// The session names a host by id, the file by its place in the cut list: a
// fit made before its host moved is saved as the host's new place and opens
// fitted to the same item.
TEST_F(ItemRoutes, AFitIsSavedAsTheHostsPlaceAndOpensOnTheSameItem) {
  const std::string tray = add("tray");
  const std::string lid = add("project_box_lid");
  const std::string project = add("project_box");
  ASSERT_EQ(patch(tray, R"({"fits_in": ")" + project + R"("})").status, 200);
  ASSERT_EQ(patch(lid, R"({"fits_in": ")" + project + R"("})").status, 200);
  ASSERT_EQ(call("POST", items_path() + "/" + project + "/move", R"({"index": 1})").status, 200);
  const std::string path = folder_.path() + "/fitted.kolvo";
  const HttpAnswer saved = call("POST", "/designs/" + id_ + "/save", json{{"design_path", path}}.dump());
  ASSERT_EQ(saved.status, 204) << saved.body;
  // tray, box, lid: both name place 1.
  const testing::CommandRun rows =
      testing::run_command("sqlite3 -readonly " + testing::shell_quoted(path) + " " +
                           testing::shell_quoted("SELECT product || ':' || ifnull(fits_in, '-') FROM item ORDER BY position;"));
  EXPECT_EQ(rows.output, "tray:1\nproject_box:-\nproject_box_lid:1\n");

  const HttpAnswer loaded = call("POST", "/designs/load", json{{"design_path", path}, {"discard_unsaved", true}}.dump());
  ASSERT_EQ(loaded.status, 201) << loaded.body;
  const json opened = json::parse(loaded.body)["items"];
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[1]["product"], "project_box");
  EXPECT_NE(opened[1]["id"], project);
  EXPECT_EQ(opened[0]["fits_in"], opened[1]["id"]);
  EXPECT_EQ(opened[2]["fits_in"], opened[1]["id"]);
  EXPECT_TRUE(!opened[1].contains("fits_in") || opened[1]["fits_in"].is_null()) << opened[1].dump();
}

// Over random scripts of adds, duplicates, removals and moves on a design with
// a box, a tray and a lid in manual layout: every fit names a box, every
// hand placement names an existing item's piece, ids stay unique version-4
// UUIDs, and the revision rises exactly with each committed edit.
TEST_F(ItemRoutes, RandomEditScriptsKeepPlacesConsistent) {
  const std::string box = add("project_box");
  const std::string tray = add("tray");
  const std::string lid = add("project_box_lid");
  add("panel");
  add("divider");
  add("box");
  ASSERT_EQ(patch(tray, R"({"fits_in": ")" + box + R"("})").status, 200);
  ASSERT_EQ(patch(lid, R"({"fits_in": ")" + box + R"("})").status, 200);
  std::vector<document::PiecePose> poses;
  for (std::uint32_t i = 0; i < 6; ++i) poses.push_back({part::format_piece_name(i, "front", 0), 0, i * 10.0, 0, 0});
  set_layout(poses);

  std::mt19937 random(12345);
  const std::set<std::string> boxes = {"project_box", "box"};
  for (int step = 0; step < 40; ++step) {
    const json items = design()["items"];
    ASSERT_FALSE(items.empty());
    const std::string pick = items[random() % items.size()]["id"];
    const std::uint32_t before = revision();
    long status = 0;
    bool commits = true;
    switch (random() % 4) {
      case 0: {
        static const char* products[] = {"panel", "tray", "divider", "box"};
        status = call("POST", items_path(), std::string(R"({"product": ")") + products[random() % 4] + "\"}").status;
        break;
      }
      case 1: status = call("POST", items_path() + "/" + pick + "/duplicate").status; break;
      case 2:
        if (items.size() < 3) continue;
        status = call("DELETE", items_path() + "/" + pick).status;
        break;
      default: {
        const std::size_t to = random() % items.size();
        std::size_t from = 0;
        while (items[from]["id"] != pick) ++from;
        commits = to != from;
        status = call("POST", items_path() + "/" + pick + "/move", "{\"index\": " + std::to_string(to) + "}").status;
      }
    }
    ASSERT_TRUE(status == 200 || status == 201) << step;
    EXPECT_EQ(revision(), before + (commits ? 1 : 0)) << step;

    const json now = design()["items"];
    std::set<std::string> ids;
    for (const json& entry : now) {
      const std::string id = entry["id"];
      EXPECT_TRUE(ids.insert(id).second) << id;
      ASSERT_EQ(id.size(), 36u);
      EXPECT_EQ(id[14], '4') << id;
      EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
      if (entry.contains("fits_in") && !entry["fits_in"].is_null()) {
        bool named_box = false;
        for (const json& host : now)
          if (host["id"] == entry["fits_in"]) named_box = boxes.contains(host["product"].get<std::string>());
        EXPECT_TRUE(named_box) << entry.dump();
      }
    }
    for (const std::string& piece : layout_pieces()) {
      const std::optional<part::PieceName> name = part::parse_piece_id(piece);
      ASSERT_TRUE(name) << piece;
      EXPECT_LT(name->item, now.size()) << piece;
      EXPECT_EQ(name->part, "front");
    }
  }
}

TEST_F(ItemRoutes, ASizePresetSetsItsValuesAndRefusesOthers) {
  const std::string panel = add("panel");
  const std::uint32_t before = revision();
  expect_error(patch(panel, R"({"params": {"SIZE": "long", "W": 120}})"), 400, "invalid_params",
               "W 120 is not used: SIZE long sets W to 300; set SIZE to custom to give W yourself");
  EXPECT_EQ(revision(), before);
  EXPECT_FALSE(item(panel)["params"].contains("SIZE"));
  // The preset's own value may be given with it; alone it sets the value.
  ASSERT_EQ(patch(panel, R"({"params": {"SIZE": "long", "W": 300.0}})").status, 200);
  ASSERT_EQ(patch(panel, R"({"params": {"W": null, "SIZE": "long"}})").status, 200);
  EXPECT_EQ(item(panel)["params"]["W"], 300);
  // While the preset holds, another W is refused.
  expect_error(patch(panel, R"({"params": {"W": 100}})"), 400, "invalid_params",
               "W 100 is not used: SIZE long sets W to 300; set SIZE to custom to give W yourself");
  const HttpAnswer custom = patch(panel, R"({"params": {"SIZE": "custom", "W": 120}})");
  ASSERT_EQ(custom.status, 200) << custom.body;
  EXPECT_EQ(item(panel)["params"]["W"], 120);
  EXPECT_EQ(item(panel)["params"]["SIZE"], "custom");
  EXPECT_EQ(revision(), before + 2);  // the second patch asked for what the preset already held
}

// The API document's item request records list the members their readers
// read, in the readers' order.
TEST_F(ItemRoutes, TheApiDocumentListsWhatTheRequestReadersRead) {
  const json document = json::parse(openapi_document());
  const json& schemas = document["components"]["schemas"];
  const auto documented = [&](const std::string& name) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : schemas[name]["properties"].items()) keys.push_back(key);
    return keys;
  };
  const auto read = [](const auto& record) {
    std::vector<std::string> keys;
    for (const auto& field : record.fields) keys.emplace_back(field.key);
    return keys;
  };
  EXPECT_EQ(documented("AddItemRequest"), read(add_item_request_spec()));
  EXPECT_EQ(documented("SetItemRequest"), read(set_item_request_spec()));
  EXPECT_EQ(documented("MoveItemRequest"), read(move_item_request_spec()));
  EXPECT_EQ(schemas["SetItemRequest"]["properties"]["fill_finish"]["enum"], json::parse(R"(["inherit","fill","outline"])"));
  // A placing as the route reads it and the answer gives it back.
  const std::string panel = add("panel", "1");
  ASSERT_EQ(patch(panel, R"({"placing": {"mode": "fixed", "width": 300, "length": 200}})").status, 200);
  const json placing = item(panel)["placing"];
  std::vector<std::string> answered;
  for (const auto& [key, value] : placing.items()) answered.push_back(key);
  EXPECT_EQ(documented("OrderPlacing"), answered);
  EXPECT_EQ(placing["length"], 200);
}

// The whole table with the server's own registry, whose events reach
// WebSocket followers.
class FollowedItemRoutes : public ItemRoutes {
 protected:
  FollowedItemRoutes() { followed_ = true; }
};

TEST_F(FollowedItemRoutes, EachItemEditsDesignUpdatedReachesAWebSocketFollower) {
  const std::string panel = add("panel");
  const std::string box = add("box");
  service::testing::Record frames;
  service::WsHandlers handlers;
  handlers.on_frame = [&frames](json frame) -> std::optional<std::string> {
    if (frame.value("type", "") == "design-updated") frames.add(frame.dump());
    return std::nullopt;
  };
  std::shared_ptr<service::WsHandle> handle;
  {
    auto connected = service::WsClient::create("ws://127.0.0.1:" + std::to_string(server_->port()) + "/designs/" +
                                                   id_ + "/events",
                                               10s)
                         ->connect(std::move(handlers));
    ASSERT_TRUE(connected) << connected.error().message;
    handle = std::move(*connected);
  }
  for (int wait = 0; wait < 3000 && parts_->events->follower_count(id_) != 1; ++wait) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(parts_->events->follower_count(id_), 1u);
  // The stream's first frame is the design as it stands, once its nests land.
  ASSERT_FALSE(frames.wait_for(1, 30s).empty());

  // Each edit's answer names a revision, and a design-updated of exactly that
  // revision follows on the socket.
  const auto followed = [&](const HttpAnswer& answer, long status) {
    ASSERT_EQ(answer.status, status) << answer.body;
    const int answered = json::parse(answer.body)["revision"];
    const std::string wanted = R"({"type":"design-updated","id":")" + id_ + R"(","revision":)" +
                               std::to_string(answered) + ",";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      const std::vector<std::string> seen = frames.now();
      if (std::any_of(seen.begin(), seen.end(), [&](const std::string& f) { return f.rfind(wanted, 0) == 0; })) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no " << wanted << " among " << seen.size();
      frames.wait_for(seen.size() + 1, 1s);
    }
  };
  followed(patch(panel, R"({"params": {"W": 140}})"), 200);
  followed(call("POST", items_path(), R"({"product": "tray"})"), 201);
  followed(call("POST", items_path() + "/" + panel + "/duplicate"), 201);
  followed(call("POST", items_path() + "/" + panel + "/move", R"({"index": 2})"), 200);
  followed(call("DELETE", items_path() + "/" + panel), 200);

  // Twenty edits more, each nest let land (the layout read waits for it):
  // every revision is sent once, with the summary of its own nest.
  for (int n = 0; n < 20; ++n) {
    followed(patch(box, json{{"params", {{"W", 100 + n}}}}.dump()), 200);
    ASSERT_EQ(call("GET", "/designs/" + id_ + "/layout").status, 200);
  }
  std::this_thread::sleep_for(200ms);  // a second frame of the last revision would be out by now
  std::map<int, int> sent;
  for (const std::string& frame : frames.now()) ++sent[json::parse(frame)["revision"].get<int>()];
  for (const auto& [revision, count] : sent) EXPECT_EQ(count, 1) << "revision " << revision;
  EXPECT_GE(sent.size(), 25u);
  handle->close();
  handle.reset();
}

}  // namespace item_routes_test
}  // namespace kolvo::server
