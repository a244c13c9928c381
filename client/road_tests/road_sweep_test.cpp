// The long random road through the whole route table (not part of CI; run by
// scripts/road_sweep.sh): the real server on a temporary home holding a copy
// of the example design, driven by the typed client with seeded random calls
// of every route, good values and bad ones mixed, malformed bodies now and
// then. Every call is printed as "step N METHOD PATH BODY -> STATUS", so a
// failure replays from the seed and the step count. After every step:
//   - no 5xx, no lost answer (a transport failure is a crash or a hang), and
//     every refusal is the server's error record with a readable sentence;
//   - a 2xx answer reads as the typed client's view of its route;
//   - no design's revision goes backwards, and the open design still answers;
//   - a design saved and loaded again is the same design: items, parameters,
//     decals, stocks, CAM settings and layout;
//   - a hand layout an edit answers is the one the server then holds;
//   - an export's folder holds exactly the files it lists, and a refused
//     export leaves the one before it as it was.
// Besides its saves, the road loads the example and a copy of it with items
// of products this server lacks (kept aside).
// KOLVO_ROADS_STEPS (default 300) and KOLVO_ROADS_SEED (default 1) set the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "client/calls_catalog.h"
#include "client/calls_design.h"
#include "client/calls_export.h"
#include "client/calls_layout.h"
#include "client/calls_sheet.h"
#include "client/client.h"
#include "client/design_view.h"
#include "design/store/save_design.h"
#include "server/designs/files_work.h"
#include "server/router/router.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::client {
namespace road_sweep_test {

using json = nlohmann::ordered_json;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// What a route answers with on success.
enum class Reads { design, layout, job, json, any };

struct Road {
  std::string method;
  std::string path;
  std::optional<std::string> body;
  Reads reads = Reads::json;
};

// The whole design answer with what a load renews taken out: ids become
// places in the list, the revision, the file and the saved flag go.
json comparable_design(json design) {
  std::map<std::string, std::size_t> places;
  for (std::size_t at = 0; at < design["items"].size(); ++at) places[design["items"][at].value("id", "")] = at;
  for (const char* key : {"id", "revision", "file", "saved"}) design.erase(key);
  for (json& item : design["items"]) {
    item.erase("id");
    if (item.contains("fits_in") && item["fits_in"].is_string() && places.contains(item["fits_in"]))
      item["fits_in"] = places[item["fits_in"]];
    for (json& decal : item["decals"]) decal.erase("id");
  }
  return design;
}

// The layout with its item ids as places in the design's list.
json comparable_layout(json layout, const json& design) {
  std::map<std::string, std::size_t> places;
  for (std::size_t at = 0; at < design["items"].size(); ++at) places[design["items"][at].value("id", "")] = at;
  for (const char* list : {"placements", "unplaced"})
    for (json& piece : layout[list])
      if (piece.contains("item_id") && places.contains(piece["item_id"])) piece["item_id"] = places[piece["item_id"]];
  return layout;
}

// The first place where two JSON values differ, as a path and both values.
std::string first_difference(const json& a, const json& b, const std::string& at = "") {
  if (a.type() != b.type()) return at + ": " + a.dump() + " vs " + b.dump();
  if (a.is_object()) {
    for (const auto& [key, value] : a.items()) {
      if (!b.contains(key)) return at + "/" + key + ": only before, " + value.dump();
      std::string found = first_difference(value, b[key], at + "/" + key);
      if (!found.empty()) return found;
    }
    for (const auto& [key, value] : b.items())
      if (!a.contains(key)) return at + "/" + key + ": only after, " + value.dump();
    return "";
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return at + ": " + a.dump().substr(0, 600) + " vs " + b.dump().substr(0, 600);
    for (std::size_t i = 0; i < a.size(); ++i) {
      std::string found = first_difference(a[i], b[i], at + "/" + std::to_string(i));
      if (!found.empty()) return found;
    }
    return "";
  }
  return a == b ? "" : at + ": " + a.dump() + " vs " + b.dump();
}

// Whether a refusal's message reads as a sentence for a person, not a
// library's inner text.
// A path with its ids and names taken out, so that every call of one route
// counts alike: "/designs/{}/items/{}/decals".
std::string route_shape(const std::string& path) {
  const std::string bare = path.substr(0, path.find('?'));
  static const std::vector<std::string> named = {"designs", "items", "decals", "stocks", "pieces", "products",
                                                 "kept-aside", "stock-library", "components"};
  std::string shape;
  std::string before;
  std::size_t at = 1;
  while (at <= bare.size()) {
    const std::size_t end = std::min(bare.find('/', at), bare.size());
    std::string segment = bare.substr(at, end - at);
    const bool id = std::find(named.begin(), named.end(), before) != named.end() && segment != "load" &&
                    segment != "current";
    shape += "/" + (id ? std::string("{}") : segment);
    before = segment;
    at = end + 1;
  }
  return shape.empty() ? "/" : shape;
}

bool clear_sentence(const std::string& message) {
  if (message.size() < 6 || message.find(' ') == std::string::npos) return false;
  for (const char* leak : {"std::", "json.exception", "basic_string", "bad_alloc", "what()", "stoi", "stod",
                           "nlohmann", "terminate", "(null)", "Assertion"})
    if (message.find(leak) != std::string::npos) return false;
  return true;
}

class RoadSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    // Line by line, so the log of a run the sanitizers stop ends at its last call.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    server::testing::install_program_services();
    const server::ConfigPaths paths{home_.path() + "/library.toml", home_.path() + "/kolvo.toml"};
    Result<server::ServerParts> parts = server::build_server_parts(
        paths, server::PackChoice{home_.path() + "/packs.toml", std::make_shared<server::DisabledPacks>()},
        std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    parts_ = std::make_unique<server::ServerParts>(std::move(*parts));
    server_ = server::testing::TestServer::whole_table(*parts_);
    ASSERT_NE(server_->port(), 0);
    HttpSettings settings;
    settings.request_timeout = std::chrono::minutes(5);  // a call past it is a hang
    client_ = Client::create(server_->url("/"), settings);
    std::filesystem::copy_file(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", home_.file("workshop.kolvo"));
    files_.push_back(home_.file("workshop.kolvo"));
    ASSERT_TRUE(test_support::write_whole_file(notes_file(), kNotes));
  }
  // A file of the user's that is no design, where a save may be sent: only a
  // save that says replace writes over it.
  static constexpr std::string_view kNotes = "cut list notes, not a design\n";
  std::string notes_file() const { return home_.file("notes.kolvo"); }
  void TearDown() override {
    // How often each route was drawn, to see where the road runs thin.
    std::printf("road sweep: calls per route (answered / refused)\n");
    for (const auto& [route, counts] : tally_) std::printf("  %6d %6d  %s\n", counts.first, counts.second, route.c_str());
    server_.reset();
    parts_.reset();
  }

  // One call with every per-answer check; the answer when it was 2xx.
  std::optional<Answer> go(const Road& road) {
    ClientResult<Answer> answer = client_.request(road.method, road.path, road.body);
    const std::string body = road.body ? road.body->substr(0, 400) : "";
    const int status = answer ? answer->status : answer.error().status;
    std::printf("step %d %s %s %s -> %d\n", step_, road.method.c_str(), road.path.c_str(), body.c_str(), status);
    auto& [answered, refused] = tally_[road.method + " " + route_shape(road.path)];
    ++(answer ? answered : refused);
    if (!answer) {
      const ClientError& error = answer.error();
      // A path no route takes (an empty id) is the router's bare 404 or 405.
      const bool no_route = (error.status == 404 || error.status == 405) && error.code == "error" && error.message.empty();
      if (no_route) return std::nullopt;
      // No CAM application runs beside the sweep: its absence is the one 5xx.
      const bool server_fault = error.status >= 500 && !(error.status == 502 && error.code == "cam_unavailable");
      // The body and query readers refuse in plain text ("error"), as documented.
      if (error.code == "transport" || server_fault || !clear_sentence(error.message))
        ADD_FAILURE() << "step " << step_ << " " << road.method << " " << road.path << " " << body << " -> "
                      << error.status << " " << error.code << ": " << error.message;
      else
        std::printf("  %s: %s\n", error.code.c_str(), error.message.substr(0, 300).c_str());
      return std::nullopt;
    }
    std::string unread;
    if (road.reads == Reads::design) {
      ClientResult<DesignView> view = decode_design_answer(road.path, *answer);
      if (!view) unread = view.error().message;
      else note_revision(view->id, view->revision);
    } else if (road.reads == Reads::layout) {
      ClientResult<LayoutView> view = decode_layout_view(road.path, *answer);
      if (!view) unread = view.error().message;
      else {
        layout_ = *view;
        // Every piece belongs to an item of the design it was read from.
        for (const LayoutPlacement& placed : view->placements)
          if (road.path.starts_with(design_path()) && std::none_of(view_.items.begin(), view_.items.end(), [&](const DesignItemView& item) { return item.id == placed.item_id; }))
            unread = "a placed piece of no item: " + placed.piece_id.text();
      }
    } else if (road.reads == Reads::job) {
      ClientResult<JobExport> job = decode_job_export(road.path, *answer);
      if (!job) unread = job.error().message;
    } else if (road.reads == Reads::json && answer->status != 204) {
      if (json::parse(answer->body, nullptr, false).is_discarded()) unread = "not JSON: " + answer->body.substr(0, 200);
    }
    if (!unread.empty()) ADD_FAILURE() << "step " << step_ << " " << road.method << " " << road.path << ": " << unread;
    return std::move(*answer);
  }

  void note_revision(const std::string& id, std::int32_t revision) {
    auto [at, fresh] = revisions_.try_emplace(id, revision);
    if (!fresh && revision < at->second)
      ADD_FAILURE() << "step " << step_ << ": design " << id << " went back from revision " << at->second << " to "
                    << revision;
    at->second = std::max(at->second, revision);
  }

  // The open design as JSON and as the client's view; none when none is open.
  std::optional<json> open_design() {
    std::optional<Answer> answer = go({"GET", "/designs/current", std::nullopt, Reads::design});
    if (!answer) return std::nullopt;
    ClientResult<DesignView> view = decode_design_answer("/designs/current", *answer);
    if (!view) return std::nullopt;
    view_ = *view;
    return json::parse(answer->body, nullptr, false);
  }

  std::string design_path(std::string_view suffix = "") const { return "/designs/" + view_.id + std::string(suffix); }

  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random_)];
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // A text of any kind a person or a broken caller might send.
  json any_text() {
    switch (number(0, 9)) {
      case 0: return "";
      case 1: return "plain";
      case 2: return "Über Größe 漢字 🙂";
      case 3: return std::string(number(1, 5000), 'x');
      case 4: return "NaN";
      case 5: return "-1e309";
      case 6: return std::string("nul\0in", 6);
      case 7: return "../../etc/passwd";
      case 8: return " \t\n";
      default: return "Café " + std::to_string(number(0, 99));
    }
  }

  // Any JSON value, of any type, bounded in size.
  json any_value() {
    switch (number(0, 11)) {
      case 0: return nullptr;
      case 1: return chance(0.5);
      case 2: return number(-5, 5);
      case 3: return 1e308;
      case 4: return -1e308;
      case 5: return 4.9e-324;
      case 6: return std::int64_t{9007199254740993};
      case 7: return json::array({1, "two", nullptr});
      case 8: return json::object({{"a", 1}});
      case 9: return -0.0;
      case 10: return std::uint64_t{18446744073709551615u};
      default: return any_text();
    }
  }

  // A value for one property of a JSON schema: mostly in its bounds or its
  // choices, sometimes at or past them, sometimes of another type.
  json value_for(const json& property) {
    if (chance(0.2)) return any_value();
    if (property.contains("enum") && property["enum"].is_array() && !property["enum"].empty())
      return chance(0.9) ? pick(std::vector<json>(property["enum"].begin(), property["enum"].end())) : any_text();
    const std::string type = property.value("type", "");
    if (type == "number" || type == "integer") {
      const double low = property.contains("minimum") ? property["minimum"].get<double>() : -1000.0;
      const double high = property.contains("maximum") ? property["maximum"].get<double>() : 1000.0;
      double value = std::uniform_real_distribution<double>(low, high)(random_);
      switch (number(0, 13)) {
        case 0: value = low; break;
        case 1: value = high; break;
        case 2: value = low - 1; break;
        case 3: value = high + 1; break;
        case 4: value = high * 1000; break;
        default: break;
      }
      return type == "integer" ? json(static_cast<std::int64_t>(value)) : json(value);
    }
    if (type == "boolean") return chance(0.5);
    return any_text();
  }

  // A few settings from a schema's properties, with an unknown key now and then.
  json settings_from(const json& schema) {
    json out = json::object();
    if (!schema.contains("properties") || !schema["properties"].is_object()) return out;
    std::vector<std::string> keys;
    for (const auto& [key, value] : schema["properties"].items()) keys.push_back(key);
    if (keys.empty()) return out;
    for (int n = number(1, 3); n > 0; --n) {
      const std::string& key = pick(keys);
      out[key] = value_for(schema["properties"][key]);
    }
    if (chance(0.05)) out["NO_SUCH_SETTING"] = 1;
    return out;
  }

  json schema_at(const std::string& path) {
    auto [at, fresh] = schemas_.try_emplace(path);
    if (fresh) {
      std::optional<Answer> answer = go({"GET", path, std::nullopt, Reads::json});
      at->second = answer ? json::parse(answer->body, nullptr, false) : json::object();
    }
    return at->second;
  }

  // An id of the open design's list, or a made-up one now and then.
  template <class Id>
  std::string some_id(const std::vector<Id>& ids) {
    if (ids.empty() || chance(0.05)) return pick(std::vector<std::string>{"nope", "0", "%2e%2e", "%C3%A9", ""});
    return encode_path_segment(pick(ids).text());
  }
  std::vector<ItemId> item_ids() const {
    std::vector<ItemId> ids;
    for (const DesignItemView& item : view_.items) ids.push_back(item.id);
    return ids;
  }
  std::string some_item() { return some_id(item_ids()); }
  std::string some_stock() {
    std::vector<StockId> ids;
    for (const StockView& stock : view_.stocks) ids.push_back(stock.id);
    return some_id(ids);
  }
  std::string some_piece() {
    std::vector<PieceKey> ids;
    for (const LayoutPlacement& placed : layout_.placements) ids.push_back(placed.piece_id);
    for (const LayoutPiece& piece : layout_.unplaced) ids.push_back(piece.piece_id);
    return ids.empty() || chance(0.05) ? "nope" : pick(ids).text();
  }
  // A part of that item (its id as sent in the path), as the last layout read named it.
  std::string some_part(const std::string& item) {
    std::vector<std::string> parts;
    for (const LayoutPiece& piece : layout_.unplaced)
      if (encode_path_segment(piece.item_id.text()) == item) parts.push_back(piece.part);
    for (const LayoutPlacement& placed : layout_.placements)
      if (encode_path_segment(placed.item_id.text()) == item) parts.push_back(placed.part);
    return parts.empty() || chance(0.1) ? "nope" : pick(parts);
  }
  std::string some_file() {
    if (chance(0.1)) return pick(std::vector<std::string>{home_.file("missing.kolvo"), home_.path(), home_.file("kolvo.toml"), "", "relative.kolvo"});
    // The example and the file with kept-aside items stay as likely as the
    // many saves that pile up after them.
    if (chance(0.3)) return files_[std::min<std::size_t>(files_.size() - 1, number(0, 1))];
    return pick(files_);
  }
  std::string new_file() {
    std::string name = home_.file("design-" + std::to_string(number(0, 9)) + ".kolvo");
    if (chance(0.05)) name = home_.file("sub/none/there.kolvo");
    if (chance(0.05)) name = notes_file();
    return name;
  }
  // A folder to export into: mostly one of the route's own, now and then one
  // both exports write.
  std::string export_folder(const std::string& kind) {
    return home_.file((chance(0.3) ? std::string("both") : kind) + "-" + std::to_string(number(0, 2)));
  }
  std::string some_product() {
    if (chance(0.05)) return pick(std::vector<std::string>{"", "no_such_product", "Über", "../tray"});
    return pick(products_);
  }
  json decal_body(const std::string& item) {
    json decal = {{"part", some_part(item)},
                  {"kind", pick(std::vector<std::string>{"text", "qr", "rect", "text", "qr", "image", ""})},
                  {"block", chance(0.95) ? json("b" + std::to_string(number(0, 3))) : any_value()},
                  {"payload", chance(0.8) ? json("HELLO " + std::to_string(number(0, 999))) : any_text()},
                  {"x", number(-50, 300)},
                  {"y", number(-50, 300)},
                  {"width", number(-5, 200)},
                  {"height", number(-5, 120)}};
    if (chance(0.3)) decal["quarter_turns"] = number(-2, 5);
    if (chance(0.2)) decal[pick(std::vector<std::string>{"font", "placement", "anchor", "qr_level", "face", "fill_finish"})] = any_text();
    if (chance(0.1)) decal[pick(std::vector<std::string>{"x", "width", "payload", "kind"})] = any_value();
    return decal;
  }
  std::optional<std::string> broken_body() {
    switch (number(0, 9)) {
      case 0: return "{";
      case 1: return "[]";
      case 2: return "null";
      case 3: return "";
      case 4: return std::string(2000, '[');
      case 5: return "{\"a\":1,\"a\":2}";
      case 6: return "{\"x\":\"\xff\xfe\"}";
      case 7: return "{\"x\":1e999999}";
      case 8: return std::nullopt;
      default: return "{\"name\":" + std::string(number(1, 3), '"') + "}";
    }
  }

  // One random road from the whole table, built from what the open design holds.
  Road next_road() {
    const std::string d = design_path();
    const std::string item = "/items/" + some_item();
    auto with = [](json body) { return std::optional<std::string>(body.dump()); };
    if (view_.items.empty() && chance(0.8)) return {"POST", d + "/items", with({{"product", some_product()}}), Reads::design};
    switch (number(0, 55)) {
      case 0: return {"POST", "/designs", std::nullopt, Reads::design};
      case 1: return {"POST", "/designs/load", with({{"design_path", some_file()}, {"discard_unsaved", true}}), Reads::design};
      case 3: case 4: {
        json body = {{"design_path", new_file()}};
        if (chance(0.2)) body["replace"] = chance(0.5);
        return {"POST", d + "/save", with(body), Reads::any};
      }
      case 5: return {"DELETE", chance(0.9) ? d : "/designs/nope", std::nullopt, Reads::any};
      case 6: case 7: case 8: case 50: case 51: {
        json body = {{"product", some_product()}};
        if (chance(0.3))
          body["quantity"] = chance(0.7) ? json(number(-1, 4)) : chance(0.5) ? any_value() : json(pick(std::vector<int>{100001, 2147483647}));
        if (chance(0.1)) body["stock"] = some_stock();
        return {"POST", d + "/items", with(body), Reads::design};
      }
      case 9: case 10: case 11: case 12: case 52: case 53: {
        json body = json::object();
        if (!view_.items.empty()) {
          const DesignItemView& chosen = pick(view_.items);
          body["params"] = settings_from(schema_at("/products/" + encode_path_segment(chosen.product)));
          if (chance(0.2)) body[pick(std::vector<std::string>{"quantity", "enabled", "order", "full_height", "fill_finish", "fits_in", "stock"})] =
              chance(0.5) ? any_value() : json(pick(std::vector<json>{1, 2, true, false, "A", "fill", "outline", "inherit", some_item(), some_stock()}));
          return {"PATCH", d + "/items/" + encode_path_segment(chosen.id.text()), with(body), Reads::design};
        }
        return {"PATCH", d + item, with(body), Reads::design};
      }
      case 13: return {"DELETE", d + item, std::nullopt, Reads::design};
      case 14: return {"POST", d + item + "/duplicate", std::nullopt, Reads::design};
      case 15: return {"POST", d + item + "/move", with({{"index", number(-1, static_cast<int>(view_.items.size()) + 1)}}), Reads::design};
      case 16: case 17: return {"POST", d + item + "/decals", with(decal_body(item.substr(7))), Reads::design};
      case 18: case 19: {
        std::string decal = "nope";
        std::string owner = some_item();
        for (const DesignItemView& each : view_.items)
          if (!each.decals.empty() && chance(0.7)) {
            owner = encode_path_segment(each.id.text());
            decal = encode_path_segment(pick(each.decals).id.value_or("nope"));
          }
        if (chance(0.5)) return {"DELETE", d + "/items/" + owner + "/decals/" + decal, std::nullopt, Reads::design};
        return {"PATCH", d + "/items/" + owner + "/decals/" + decal, with(decal_body(owner)), Reads::design};
      }
      case 20: case 21: {
        json body = json::object();
        if (chance(0.7)) body["name"] = chance(0.7) ? json("board " + std::to_string(number(0, 5))) : any_text();
        body["params"] = settings_from(schema_at("/stock"));
        if (chance(0.2)) body["copy"] = some_stock();
        // A stock of the library the road keeps (some names never stored).
        if (chance(0.2)) body["library"] = pick(std::vector<std::string>{"birch", "oak 6", "Über", "", "none kept"});
        return {"POST", d + "/stocks", with(body), Reads::design};
      }
      case 22: return {"PATCH", d + "/stocks/" + some_stock(), with({{"name", chance(0.5) ? json(nullptr) : any_text()}, {"patch", settings_from(schema_at("/stock"))}}), Reads::design};
      case 23: return {"DELETE", d + "/stocks/" + some_stock(), std::nullopt, Reads::design};
      case 24: return {"POST", d + "/stocks/" + some_stock() + "/move", with({{"to", number(-1, 3)}}), Reads::design};
      case 25: return {"PATCH", d + "/stock", with({{"patch", settings_from(schema_at("/stock"))}}), Reads::design};
      case 2: case 26: case 27: return {"GET", d + "/layout", std::nullopt, Reads::layout};
      case 28: return {"POST", d + "/layout/mode", with({{"mode", pick(std::vector<json>{"auto", "manual", "manual", "other", 3})}}), Reads::layout};
      case 29: case 30: case 54: {
        if (layout_.mode == "auto" && chance(0.8)) return {"POST", d + "/layout/mode", with({{"mode", "manual"}}), Reads::layout};
        std::string piece = some_piece();
        if (!layout_.unplaced.empty() && chance(0.6)) piece = pick(layout_.unplaced).piece_id.text();
        const int board = layout_.boards.empty() || chance(0.1) ? number(-1, 2) : number(0, static_cast<int>(layout_.boards.size()) - 1);
        const double width = board >= 0 && board < static_cast<int>(layout_.boards.size()) ? layout_.boards[board].width : 1000;
        const double length = board >= 0 && board < static_cast<int>(layout_.boards.size()) ? layout_.boards[board].length : 1000;
        json body = {{"piece_id", piece}, {"board", board},
                     {"x", std::uniform_real_distribution<double>(-20, width)(random_)}, {"y", std::uniform_real_distribution<double>(-20, length)(random_)},
                     {"rotation_deg", pick(std::vector<json>{0, 90, 180, 270, 45, -90, "90"})}};
        return {"POST", d + "/layout/place", with(body), Reads::layout};
      }
      case 31: return {"POST", d + "/layout/unplace", with({{"piece_id", some_piece()}}), Reads::layout};
      case 32: return {"POST", d + "/layout/auto", std::nullopt, Reads::layout};
      case 33: {
        const std::vector<std::string> reads = {"/parts", "/sizing", "/tabs", "/placements", "/warnings", "/sheet", "/sheet?board=" + std::to_string(number(-1, 3)) + "&face=" + pick(std::vector<std::string>{"front", "back", "x"})};
        const std::string path = pick(reads);
        return {"GET", d + path, std::nullopt, path.starts_with("/sheet") ? Reads::any : Reads::json};
      }
      case 34: return {"GET", d + "/pieces/" + encode_path_segment(some_piece()) + "/outline", std::nullopt, Reads::json};
      case 35: return {"GET", d + "/products/" + encode_path_segment(some_product()) + (chance(0.5) ? "/preview" : "/fit"), std::nullopt, Reads::any};
      case 36: return {"GET", d + item + "/render" + (chance(0.3) ? "?size=" + std::to_string(number(-1, 5000)) : ""), std::nullopt, Reads::any};
      case 37: {
        if (chance(0.5)) return {"POST", d + "/export", std::nullopt, Reads::any};
        return {"POST", d + "/export/files", with({{"dir", export_folder("files")}, {"include_step", chance(0.2)}}), Reads::json};
      }
      case 38: {
        json body = {{"folder", export_folder("job")}};
        if (chance(0.5)) body["panel"] = number(-1, 3);
        for (const char* key : {"gcode", "models", "printed", "guides"})
          if (chance(0.3)) body[key] = chance(0.5);
        return {"POST", d + "/export-job", with(body), Reads::job};
      }
      case 39: case 40: {
        json body = json::object();
        const std::vector<std::pair<std::string, json>> members = {
            {"material", any_text()}, {"score_outlines", chance(0.5)}, {"fill_depth_mm", value_for({{"type", "number"}, {"minimum", 0}, {"maximum", 10}})},
            {"tabs", json{{"enabled", chance(0.5)}, {"size", number(-1, 20)}}}, {"entry_mode", pick(std::vector<json>{"ramp", "helix", "dive"})},
            {"ramp_angle_deg", number(-10, 100)}, {"cut_depth_per_pass_mm", value_for({{"type", "number"}, {"minimum", 0.1}, {"maximum", 20}})},
            {"pocket_area_threshold_mm2", number(-1, 100000)}, {"machine", any_text()}, {"cut_tool", any_text()}};
        for (int n = number(1, 3); n > 0; --n) {
          const auto& [key, value] = pick(members);
          body[key] = value;
        }
        return {"PATCH", d + "/cam", with(body), Reads::design};
      }
      case 41: case 42: {
        const std::string section = pick(std::vector<std::string>{"/maker-profile", "/setup", "/machine"});
        if (chance(0.3)) return {"GET", section, std::nullopt, Reads::json};
        return {"PATCH", section, with({{"patch", settings_from(schema_at(section + "/schema"))}}), Reads::json};
      }
      case 43: {
        const std::string name = encode_path_segment(pick(std::vector<std::string>{"birch", "oak 6", "Über", ""}));
        if (chance(0.3)) return {"DELETE", "/stock-library/" + name, std::nullopt, Reads::any};
        json body = chance(0.5) ? json{{"design", view_.id}, {"stock", some_stock()}} : json{{"params", settings_from(schema_at("/stock"))}};
        return {"PUT", "/stock-library/" + name, with(body), Reads::json};
      }
      case 44: {
        const std::string name = pick(std::vector<std::string>{"shelf", "Über box", ""});
        switch (number(0, 2)) {
          case 0: return {"POST", d + "/save-component", with({{"name", name}, {"item_id", chance(0.5) ? json(nullptr) : json(some_item())}}), Reads::json};
          case 1: return {"POST", d + "/components", with({{"name", name}}), Reads::design};
          default: return {"DELETE", "/components/" + encode_path_segment(name), std::nullopt, Reads::any};
        }
      }
      case 45: {
        // A design with none kept aside opens the file that has some first.
        if (view_.kept_aside.empty() && chance(0.6)) return {"POST", "/designs/load", with({{"design_path", files_[1]}, {"discard_unsaved", true}}), Reads::design};
        const int last = static_cast<int>(view_.kept_aside.size());
        return {"DELETE", d + "/kept-aside/" + std::to_string(chance(0.8) && last > 0 ? number(0, last - 1) : number(-1, last + 1)), std::nullopt, Reads::design};
      }
      case 46: {
        const std::vector<std::string> reads = {"/products", "/categories", "/packs", "/stock", "/engraving-fonts", "/cam/machines", "/cam/tools", "/components", "/stock-library", "/designs/current", d, d + "/diagnostics/file"};
        const std::string path = pick(reads);
        return {"GET", path, std::nullopt, path == d || path == "/designs/current" ? Reads::design : Reads::json};
      }
      default: {
        // A malformed body on a route that reads one.
        const std::vector<std::string> paths = {d + "/items", d + item, d + "/stocks", d + "/cam", d + "/layout/place", "/designs/load", d + "/save", "/setup", d + item + "/decals", d + "/export-job"};
        const std::string path = pick(paths);
        const std::string method = path == d + item || path == d + "/cam" || path == "/setup" ? "PATCH" : "POST";
        return {method, path, broken_body(), Reads::any};
      }
    }
  }

  // The design with every parameter an item or a stock lacks at its default:
  // a null in an item's params takes the parameter away, and a load gives it
  // back at its default.
  json with_defaults(json design) {
    // A null in a stock's patch drops the setting the same way.
    const json stock_schema = schema_at("/stock");
    const auto fill = [](json& params, const json& schema) {
      if (!params.is_object() || !schema.contains("properties")) return;
      for (const auto& [key, property] : schema["properties"].items())
        if (!params.contains(key) && property.contains("default")) params[key] = property["default"];
    };
    fill(design["stock"], stock_schema);
    for (json& stock : design["stocks"]) fill(stock["params"], stock_schema);
    for (json& item : design["items"]) {
      const json schema = schema_at("/products/" + encode_path_segment(item.value("product", "")));
      if (!schema.contains("properties") || !item["params"].is_object()) continue;
      for (const auto& [key, property] : schema["properties"].items())
        if (!item["params"].contains(key) && property.contains("default")) item["params"][key] = property["default"];
    }
    return design;
  }

  // After a save: the file loads as the same design, with the same layout.
  void check_saved_file(const std::string& file) {
    std::optional<json> before = open_design();
    if (!before) return;
    std::optional<std::vector<json>> layouts_before = stock_layouts(*before);
    if (!layouts_before) return;
    std::optional<Answer> loaded = go({"POST", "/designs/load", json{{"design_path", file}, {"discard_unsaved", true}}.dump(), Reads::design});
    if (!loaded) {
      ADD_FAILURE() << "step " << step_ << ": the file just saved does not load: " << file;
      return;
    }
    std::optional<json> after = open_design();
    if (!after) return;
    std::optional<std::vector<json>> layouts_after = stock_layouts(*before);
    if (!layouts_after) return;
    json saved = comparable_design(with_defaults(*before));
    json opened = comparable_design(with_defaults(*after));
    // The note of an item added without the maker's QR code is the add's own.
    for (json& item : saved["items"]) {
      json kept = json::array();
      for (const json& warning : item["warnings"])
        if (!warning.get<std::string>().starts_with("Added without the maker profile's QR code")) kept.push_back(warning);
      item["warnings"] = kept;
    }
    // A maker's field left blank takes the maker profile's value on a load.
    for (std::size_t at = 0; at < saved["items"].size() && at < opened["items"].size(); ++at) {
      const json params = saved["items"][at]["params"];
      for (const auto& [key, value] : params.items())
        if (key.starts_with("MAKER_") && value.is_string() && value.get<std::string>().find_first_not_of(" \t\n") == std::string::npos) {
          saved["items"][at]["params"].erase(key);
          opened["items"][at]["params"].erase(key);
        }
    }
    const std::string design_change = first_difference(saved, opened);
    EXPECT_EQ(design_change, "") << "step " << step_ << ": saved and loaded again, the design changed";
    // The file keeps a hand layout as its placed pieces: one with none placed
    // opens packed by the nester, as the file format says.
    if (std::all_of(layouts_before->begin(), layouts_before->end(), [](const json& layout) {
          return layout.value("mode", "") == "manual" && layout["placements"].empty();
        }))
      return;
    for (std::size_t at = 0; at < layouts_before->size() && at < layouts_after->size(); ++at) {
      const std::string layout_change = first_difference(comparable_layout((*layouts_before)[at], *before),
                                                         comparable_layout((*layouts_after)[at], *after));
      EXPECT_EQ(layout_change, "") << "step " << step_ << ": saved and loaded again, the layout of stock " << at
                                   << " changed";
    }
  }

  // The layout of every stock of the open design, in the design's order.
  std::optional<std::vector<json>> stock_layouts(const json& design) {
    std::vector<json> layouts;
    for (const json& stock : design["stocks"]) {
      const std::string path = design_path("/layout?stock=" + encode_path_segment(stock.value("id", "")));
      std::optional<Answer> answer = go({"GET", path, std::nullopt, Reads::layout});
      if (!answer) return std::nullopt;
      layouts.push_back(json::parse(answer->body, nullptr, false));
    }
    return layouts;
  }

  // One of the typed client's own reads: its answer must decode, and a
  // refusal must be a 4xx with a sentence.
  void typed_read() {
    const std::string& id = view_.id;
    std::optional<ClientError> error;
    std::string name;
    const auto take = [&](const auto& result, std::string what) {
      name = std::move(what);
      if (!result) error = result.error();
    };
    switch (number(0, 6)) {
      case 0: take(placements(client_, id), "placements"); break;
      case 1: take(sizing(client_, id), "sizing"); break;
      case 2: take(design_warnings(client_, id), "warnings"); break;
      case 3: take(products(client_), "products"); break;
      case 4: take(categories(client_), "categories"); break;
      case 5: take(list_components(client_), "components"); break;
      default: take(packs(client_), "packs"); break;
    }
    std::printf("step %d typed %s -> %s\n", step_, name.c_str(), error ? error->text().substr(0, 200).c_str() : "ok");
    if (error && (error->code == "transport" || error->status >= 500 || !clear_sentence(error->message)))
      ADD_FAILURE() << "step " << step_ << " typed " << name << ": " << error->status << " " << error->text();
  }

  // A refused call leaves the open design as it was; a design an edit
  // answers is the design the server then holds.
  void check_answer_held(const Road& road, const std::optional<Answer>& answer, json before, json now) {
    for (json* design : {&before, &now}) design->erase("revision");
    if (!answer) {
      // A component's items added before the one that failed stay, as documented.
      const bool partial_add = road.method == "POST" && road.path.ends_with("/components");
      if (!partial_add && before.value("id", "") == now.value("id", "")) {
        EXPECT_EQ(first_difference(before, now), "") << "step " << step_ << ": a refused call changed the design";
      }
      return;
    }
    if (road.reads != Reads::design || road.method == "GET") return;
    json answered = json::parse(answer->body, nullptr, false);
    answered.erase("revision");
    if (answered.value("id", "") == now.value("id", "")) {
      EXPECT_EQ(first_difference(answered, now), "") << "step " << step_ << ": the answer is not the design held";
    }
  }

  // A copy of the open design whose file also holds items of products this
  // server lacks, as a file from another install does: its loads bring
  // kept-aside items, which the dropping route takes and every save keeps.
  void write_kept_aside_file() {
    std::shared_ptr<server::DesignSession> session = parts_->registry->current();
    ASSERT_TRUE(session);
    server::EditResult<server::DesignFileCopy> copy = server::copy_design_file(*session);
    ASSERT_TRUE(copy) << copy.error().text();
    for (const char* product : {"retired_rack", "retired_tray"}) {
      design::KeptAsideItem item;
      item.product = product;
      item.quantity = 2;
      item.params.insert_or_assign("W", mark_base::SettingValue(120.0));
      item.order = "K-1";
      copy->record.kept_aside.push_back(std::move(item));
    }
    const std::string file = home_.file("kept.kolvo");
    Status written = design::store::save_design_file(file, copy->record, *parts_->catalog.catalog);
    ASSERT_TRUE(written) << written.error().message;
    files_.push_back(file);
  }

  // The regular files under a folder, its export marker aside; a set-aside
  // copy of an earlier export left behind shows as a name of its own.
  std::set<std::string> files_under(const std::string& folder) {
    std::set<std::string> found;
    std::error_code failed;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, failed);
         !failed && it != std::filesystem::recursive_directory_iterator(); it.increment(failed)) {
      const std::string name = it->path().filename().string();
      if (it->is_directory() && name.starts_with(".kolvo-")) found.insert("set-aside copy " + it->path().string());
      if (it->is_regular_file() && it->path() != std::filesystem::path(folder + "/.kolvo-export"))
        found.insert(it->path().string());
    }
    return found;
  }

  // After an export into a folder: the folder holds exactly the files the
  // answer lists; a refused one leaves the export before it as it was.
  void check_export_folder(const Road& road, const std::optional<Answer>& answer) {
    const bool files = road.path.ends_with("/export/files");
    if (!(files || road.path.ends_with("/export-job")) || !road.body) return;
    const json body = json::parse(*road.body, nullptr, false);
    const char* key = files ? "dir" : "folder";
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return;
    const std::string folder = body[key];
    const std::set<std::string> on_disk = files_under(folder);
    if (answer) {
      const json answered = json::parse(answer->body, nullptr, false);
      std::set<std::string> listed;
      if (answered.contains("files") && answered["files"].is_array())
        for (const json& file : answered["files"])
          if (file.is_string()) listed.insert(file.get<std::string>());
      const std::string change = first_difference(json(listed), json(on_disk));
      EXPECT_EQ(change, "") << "step " << step_ << ": the export's folder does not hold the files it lists";
      exported_[folder] = listed;
    } else if (auto kept = exported_.find(folder); kept != exported_.end()) {
      const std::string change = first_difference(json(kept->second), json(on_disk));
      EXPECT_EQ(change, "") << "step " << step_ << ": a refused export changed the export before it";
    }
  }

  // A hand layout an edit answers is the layout the server then holds.
  void check_hand_layout_held(const Road& road, const std::optional<Answer>& answer) {
    if (!answer || road.method != "POST" || road.reads != Reads::layout) return;
    const json answered = json::parse(answer->body, nullptr, false);
    if (!answered.is_object() || answered.value("mode", "") != "manual") return;
    const std::size_t at = road.path.find("/layout/");
    const std::size_t query = road.path.find('?');
    const std::string path = road.path.substr(0, at) + "/layout" + (query == std::string::npos ? "" : road.path.substr(query));
    std::optional<Answer> held = go({"GET", path, std::nullopt, Reads::layout});
    if (!held) return;
    EXPECT_EQ(first_difference(answered, json::parse(held->body, nullptr, false)), "")
        << "step " << step_ << ": the hand layout answered is not the one held";
  }

  void run(std::uint64_t steps, std::uint64_t seed) {
    std::printf("road sweep: seed %" PRIu64 ", %" PRIu64 " steps\n", seed, steps);
    random_.seed(seed);
    std::optional<Answer> catalog = go({"GET", "/products", std::nullopt, Reads::json});
    ASSERT_TRUE(catalog);
    for (const json& product : json::parse(catalog->body)) products_.push_back(product.value("id", ""));
    ASSERT_FALSE(products_.empty());
    ASSERT_TRUE(go({"POST", "/designs/load", json{{"design_path", files_.front()}, {"discard_unsaved", true}}.dump(), Reads::design}));
    ASSERT_NO_FATAL_FAILURE(write_kept_aside_file());
    std::optional<json> held = open_design();
    ASSERT_TRUE(held);
    go({"GET", design_path("/layout"), std::nullopt, Reads::layout});
    for (step_ = 1; step_ <= static_cast<int>(steps) && !HasFatalFailure(); ++step_) {
      Road road = next_road();
      // A layout call names another stock of the design now and then.
      if (road.path.find("/layout") != std::string::npos && view_.stocks.size() > 1 && chance(0.4))
        road.path += "?stock=" + some_stock();
      const std::optional<Answer> answer = go(road);
      check_export_folder(road, answer);
      check_hand_layout_held(road, answer);
      const bool saved = answer && road.path.ends_with("/save") && road.body;
      if (saved) {
        const json body = json::parse(*road.body, nullptr, false);
        const std::string file = body.value("design_path", "");
        files_.push_back(file);
        check_saved_file(file);
        if (file == notes_file()) {
          if (!(body.contains("replace") && body["replace"] == true))
            ADD_FAILURE() << "step " << step_ << ": a save that did not say replace wrote over a file that is no design";
          // Written over as asked: it is the user's notes again for the next save.
          ASSERT_TRUE(test_support::write_whole_file(notes_file(), kNotes));
        }
      } else if (road.path.ends_with("/save") && test_support::read_whole_file(notes_file()) != std::string(kNotes)) {
        ADD_FAILURE() << "step " << step_ << ": a save that did not say replace wrote over a file that is no design";
      }
      // The open design still answers; with none open, a fresh one is made.
      std::optional<json> now = open_design();
      if (!now) {
        ASSERT_TRUE(go({"POST", "/designs", std::nullopt, Reads::design})) << "step " << step_;
        now = open_design();
        ASSERT_TRUE(now);
      } else if (!saved) {
        check_answer_held(road, answer, *held, *now);
      }
      // Another design open: the pieces and the mode the next hand placement
      // draws from are its own, not the last design's.
      if (now->value("id", "") != held->value("id", "")) go({"GET", design_path("/layout"), std::nullopt, Reads::layout});
      held = now;
      if (chance(0.15)) typed_read();
      if (::testing::Test::HasFailure()) {
        std::printf("road sweep: first fault at seed %" PRIu64 " step %d\n", seed, step_);
        return;
      }
    }
  }

  server::testing::TempFolder home_;
  std::unique_ptr<server::ServerParts> parts_;
  std::unique_ptr<server::testing::TestServer> server_;
  Client client_ = Client::create("");
  std::mt19937_64 random_;
  int step_ = 0;
  DesignView view_;
  LayoutView layout_;
  std::map<std::string, std::int32_t> revisions_;
  std::map<std::string, std::pair<int, int>> tally_;
  std::map<std::string, std::set<std::string>> exported_;  // a folder's files after its last export
  std::map<std::string, json> schemas_;
  std::vector<std::string> products_;
  std::vector<std::string> files_;
};

TEST_F(RoadSweep, DISABLED_RandomCallsKeepTheServerSound) {
  run(env_number("KOLVO_ROADS_STEPS", 300), env_number("KOLVO_ROADS_SEED", 1));
}

}  // namespace road_sweep_test
}  // namespace kolvo::client
