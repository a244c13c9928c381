// One property over every operation of the served API document, through the
// real server and libcurl: bodies and parameters derived from the document
// itself (each member alone at a valid value, at its bounds, refused and
// null; each required member left out; pairs of members together; `{}`), a
// seeded fixed number of them per operation, each sent to a freshly staged
// design and held to two rules:
//   1. An answer 2xx: every member sent reads back as sent, through the
//      design's and the settings' reads (or as the landing table below says
//      it is meant to read), and nothing the request did not name changes;
//      the revision is raised exactly when the design's content changed.
//   2. An answer 4xx or 5xx: the design (byte for byte as answered), its
//      revision, the settings, the libraries and every file below the
//      server's folder are as they were, and a 4xx's sentence names a member
//      or value the request gave.
// The world both rules read is the current design, its layout, the setup,
// machine and maker sections, the packs, the stock library, the component
// library and the folder's files.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/schema_check.h"
#include "server/designs/state/design_state.h"
#include "server/safety/request_schemas.h"
#include "server/tests/route_fixture.h"
#include "server/tests/schema_values.h"
#include "tests/support/folder_tree.h"

namespace kolvo::server {
namespace request_properties_test {

// Sorted members: the world compares whatever order an answer gives them in.
using json = nlohmann::json;
using testing::HttpAnswer;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Cases sent to one operation: the first ones derived for each member, then
// a seeded draw of the rest, so an operation's cost does not grow with its
// members and a run is the same on every machine.
constexpr std::size_t kCasesPerOperation = 12;

const json& document() {
  static const json tree = json::parse(openapi_tree().dump());
  return tree;
}

// The schema as the check reads it, in the test's sorted form.
json resolved(const json& schema) {
  return json::parse(api_model::resolved_schema(nlohmann::ordered_json::parse(schema.dump()), openapi_tree()).dump());
}

// ---------------------------------------------------------------------------
// The landing table: where each operation's members read back, and what else
// it may change. A pointer names a place in the world; "[ID]" picks the
// element of a list whose "id" is ID, "[+]" the element the request added;
// {item}, {stock}, {decal}, {design}, {library} stand for the staged ids.
// A change outside `at` and `may_change` breaks rule 1.

enum class Read : std::uint8_t {
  Same,     // the value at `pointer` holds what was sent (objects and lists member by member)
  Patch,    // each key sent lands at `pointer`/key (a null one clears it: read past)
  Exact,    // the value at `pointer` is what was sent, nothing more
  PlaceOf,  // the value is the place of `at`'s element in the list at `pointer`
  Effect,   // what it asks shows as no value of the world (a file, a folder, a source); `why` says
};

struct MemberRead {
  Read read = Read::Same;
  std::string pointer;  // relative to the landing's `at`; empty: "/{member}"
  std::string why;      // for Effect
  // The value the member is meant to read back as, where that is not what
  // was sent (a bound the server raises to, a 0 that means a default).
  std::function<json(const json&)> expect = nullptr;
};

MemberRead same_at(std::string pointer) { return {Read::Same, std::move(pointer), "", nullptr}; }
MemberRead patch_at(std::string pointer) { return {Read::Patch, std::move(pointer), "", nullptr}; }
MemberRead place_in(std::string pointer) { return {Read::PlaceOf, std::move(pointer), "", nullptr}; }
MemberRead effect(std::string why) { return {Read::Effect, "", std::move(why), nullptr}; }
MemberRead meant(std::function<json(const json&)> expect) { return {Read::Same, "", "", std::move(expect)}; }

enum class NullMeans : std::uint8_t {
  Unchanged,  // a null member leaves its value as it was
  Reset,      // a null member takes its default back: read past
};

struct Landing {
  std::string at;  // where the body's members land; empty: nowhere
  std::vector<std::string> may_change;
  std::map<std::string, MemberRead> members;  // a member not listed: Read::Same at "/{member}"
  NullMeans null_means = NullMeans::Unchanged;
};

json at_least(double least, const json& value) {
  return value.is_number() ? json(std::max(least, value.get<double>())) : value;
}
std::function<json(const json&)> zero_is(double meant) {
  return [meant](const json& v) { return v.is_number() && v.get<double>() == 0 ? json(meant) : v; };
}

const std::map<std::string, Landing>& landings() {
  static const std::map<std::string, Landing> table = [] {
    const MemberRead file_effect = effect("names a file or folder on the server");
    const std::vector<std::string> files = {"/files"};
    std::map<std::string, Landing> t;
    t["setEnabledPacks"] = {"", {"/packs", "/files"}, {{"enabled", effect("the packs list each pack's flag")}}};
    t["createDesign"] = {"", {"/design", "/layout"}, {{"discard_unsaved", effect("drops the open design's unsaved changes")}}};
    t["closeDesign"] = {"", {"/design", "/layout"}, {}};
    t["setStock"] = {"/design/stocks/[stock-1]", {}, {{"patch", patch_at("/params")}}};
    t["addItem"] = {"/design/items/[+]", {}, {}};
    t["setItem"] = {"/design/items/[{item}]",
                    {},
                    {{"params", patch_at("/params")}, {"param_files", effect("reads files on the server")}}};
    t["removeItem"] = {"", {"/design/items/[{item}]"}, {}};
    t["duplicateItem"] = {"/design/items/[+]", {}, {}};
    t["moveItem"] = {"/design/items/[{item}]", {}, {{"index", place_in("/design/items")}}};
    t["export"] = {"", files, {{"dir", file_effect}, {"include_step", file_effect}}};
    {
      Landing cam{"/design/cam", {}, {}, NullMeans::Reset};
      for (const char* laser : {"engrave_laser", "cut_laser", "fill_laser", "veneer_laser"})
        cam.members[std::string(laser) + ".empty"] = effect("an answer's flag, read past");
      cam.members["tabs.size"] = meant([](const json& v) { return at_least(3, v); });
      cam.members["fill_depth_mm"] = meant(zero_is(0.3));
      cam.members["engrave_depth_mm"] = meant(zero_is(0.3));
      cam.members["pocket_area_threshold_mm2"] = meant(zero_is(150));
      t["setCamSettings"] = cam;
    }
    t["addDecal"] = {"/design/items/[{item}]/decals/[+]", {}, {}};
    t["setDecal"] = {"/design/items/[{item}]/decals/[{decal}]",
                     {},
                     {{"id", effect("an id is ignored")}},
                     NullMeans::Reset};
    t["removeDecal"] = {"", {"/design/items/[{item}]/decals/[{decal}]"}, {}};
    t["exportJob"] = {"",
                      files,
                      {{"folder", file_effect},
                       {"panel", file_effect},
                       {"gcode", file_effect},
                       {"models", file_effect},
                       {"printed", file_effect},
                       {"guides", file_effect}}};
    t["loadDesign"] = {"", {"/design", "/layout"}, {{"design_path", file_effect}, {"discard_unsaved", file_effect}}};
    t["saveDesign"] = {"", {"/files", "/design/saved", "/design/file"}, {{"design_path", file_effect}, {"replace", file_effect}}};
    t["removeKeptAside"] = {"", {"/design/kept_aside"}, {}};
    t["exportToFolder"] = {"", files, {{"dir", file_effect}, {"include_step", file_effect}}};
    // The mode's switch seeds the placements from the nest, or drops them.
    t["setLayoutMode"] = {"/layout", {"/layout/placements"}, {}};
    t["placePiece"] = {"/layout", {}, {{"piece_id", effect("checked with its pose below")},
                                          {"board", effect("checked with its pose below")},
                                          {"x", effect("checked with its pose below")},
                                          {"y", effect("checked with its pose below")},
                                          {"rotation_deg", effect("checked with its pose below")}}};
    t["unplacePiece"] = {"/layout", {}, {{"piece_id", effect("checked below: the piece is off")}}};
    t["autoFillLayout"] = {"", {"/layout"}, {}};
    t["addStock"] = {"/design/stocks/[+]",
                     {},
                     {{"name", same_at("/given_name")},
                      {"params", patch_at("/params")},
                      {"copy", effect("its source: checked below")},
                      {"library", effect("its source: checked below")}}};
    t["setDesignStock"] = {"/design/stocks/[{stock}]",
                           {},
                           {{"name", same_at("/given_name")}, {"patch", patch_at("/params")}}};
    t["removeStock"] = {"", {"/design/stocks/[{stock}]"}, {}};
    t["moveStock"] = {"/design/stocks/[{stock}]",
                      {},
                      {{"to", place_in("/design/stocks")}}};
    t["removeComponent"] = {"", {"/components", "/files"}, {}};
    t["saveLibraryStock"] = {"/library/{library}",
                             {"/files"},
                             {{"params", patch_at("")},
                              {"design", effect("its source: checked below")},
                              {"stock", effect("its source: checked below")}}};
    t["removeLibraryStock"] = {"", {"/library/{library}", "/files"}, {}};
    t["saveComponent"] = {"", {"/components", "/files"}, {{"name", effect("checked below")},
                                                           {"item_id", effect("what it saves")}}};
    t["addComponent"] = {"/design/items/[+]",
                         {},
                         {{"name", effect("the component it is made from")}, {"params", patch_at("/params")}}};
    t["setMakerProfile"] = {"/maker", {"/files"}, {{"patch", patch_at("")}}};
    t["setSetup"] = {"/setup/stock", {"/files"}, {{"patch", patch_at("")}}};
    t["setMachine"] = {"/machine", {"/files"}, {{"patch", patch_at("")}}};
    t["sendSpoilboardPins"] = {"", files, {{"tool", file_effect}, {"folder", file_effect}}};
    return t;
  }();
  return table;
}

// What may change with any change of the design's content: what the design
// answer derives from it.
const std::vector<std::string>& derived_pointers() {
  static const std::vector<std::string> derived = {
      "/design/revision",           "/design/saved",          "/design/items/*/readouts",
      "/design/items/*/warnings",   "/design/items/*/insert", "/design/stocks/*/name",
      "/design/stock",              "/setup/saved",
  };
  return derived;
}

// ---------------------------------------------------------------------------
// Pointers and differences.

std::vector<std::string> segments(const std::string& pointer) {
  std::vector<std::string> out;
  std::size_t at = 1;
  while (at <= pointer.size() && !pointer.empty()) {
    const std::size_t next = pointer.find('/', at);
    out.push_back(pointer.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return out;
}

bool is_id_list(const json& value) {
  if (!value.is_array() || value.empty()) return false;
  for (const json& element : value)
    if (!element.is_object() || !element.contains("id") || !element["id"].is_string()) return false;
  return true;
}

const json* element_with_id(const json& list, const std::string& id) {
  for (const json& element : list)
    if (element.is_object() && element.value("id", json()) == id) return &element;
  return nullptr;
}

// The id of the element of `after` that `before` does not hold.
std::optional<std::string> added_id(const json* before, const json& after) {
  for (const json& element : after) {
    const std::string id = element.value("id", "");
    if (before == nullptr || !before->is_array() || element_with_id(*before, id) == nullptr) return id;
  }
  return std::nullopt;
}

// The value at `pointer` in `world`, "[+]" resolved against `before`.
const json* find_at(const json& world, const std::string& pointer, const json* before_world) {
  const json* at = &world;
  const json* before = before_world;
  for (const std::string& segment : segments(pointer)) {
    if (at->is_array() && segment.size() >= 2 && segment.front() == '[' && segment.back() == ']') {
      std::string id = segment.substr(1, segment.size() - 2);
      if (id == "+") {
        std::optional<std::string> fresh = added_id(before, *at);
        if (!fresh) return nullptr;
        id = *fresh;
      }
      const json* next = element_with_id(*at, id);
      before = before != nullptr && before->is_array() ? element_with_id(*before, id) : nullptr;
      at = next;
    } else if (at->is_array()) {
      std::size_t place = 0;
      if (segment.empty() || segment.find_first_not_of("0123456789") != std::string::npos) return nullptr;
      place = std::stoul(segment);
      if (place >= at->size()) return nullptr;
      before = before != nullptr && before->is_array() && place < before->size() ? &(*before)[place] : nullptr;
      at = &(*at)[place];
    } else if (at->is_object() && at->contains(segment)) {
      before = before != nullptr && before->is_object() && before->contains(segment) ? &(*before)[segment] : nullptr;
      at = &(*at)[segment];
    } else {
      return nullptr;
    }
    if (at == nullptr) return nullptr;
  }
  return at;
}

// Every place the two worlds differ: leaves by pointer, lists of elements
// with ids element by element ("[id]"), a list's new order as "{list}/#order".
void differences(const json& a, const json& b, const std::string& path, std::vector<std::string>& out) {
  if (a == b) return;
  if (a.is_object() && b.is_object()) {
    std::set<std::string> keys;
    for (const auto& [key, unused] : a.items()) keys.insert(key);
    for (const auto& [key, unused] : b.items()) keys.insert(key);
    for (const std::string& key : keys) {
      const std::string child = path + "/" + key;
      if (!a.contains(key) || !b.contains(key)) {
        out.push_back(child);
      } else {
        differences(a[key], b[key], child, out);
      }
    }
    return;
  }
  if ((is_id_list(a) || (a.is_array() && a.empty())) && (is_id_list(b) || (b.is_array() && b.empty()))) {
    std::vector<std::string> order_a, order_b;
    for (const json& element : a) {
      const std::string id = element["id"];
      const json* other = element_with_id(b, id);
      if (other == nullptr) {
        out.push_back(path + "/[" + id + "]");
      } else {
        order_a.push_back(id);
        differences(element, *other, path + "/[" + id + "]", out);
      }
    }
    for (const json& element : b) {
      const std::string id = element["id"];
      if (element_with_id(a, id) == nullptr) {
        out.push_back(path + "/[" + id + "]");
      } else {
        order_b.push_back(id);
      }
    }
    if (order_a != order_b) out.push_back(path + "/#order");
    return;
  }
  out.push_back(path);
}

// `pattern`'s segments, "*" any one, match the start of `pointer`'s.
bool under(const std::string& pointer, const std::string& pattern) {
  const std::vector<std::string> have = segments(pointer);
  const std::vector<std::string> want = segments(pattern);
  if (want.size() > have.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (want[i] != "*" && want[i] != have[i]) return false;
  return true;
}

bool zero_like(const json& value) {
  return value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
         (value.is_number() && value.get<double>() == 0) || (value.is_boolean() && !value.get<bool>()) ||
         (value.is_array() && value.empty()) || (value.is_object() && value.empty());
}

// `sent` reads back in `got`: numbers by value, objects member by member (a
// member an answer leaves out reads as its zero), lists element by element.
bool reads_back(const json& sent, const json* got) {
  if (got == nullptr) return zero_like(sent);
  if (sent.is_number() && got->is_number()) return sent.get<double>() == got->get<double>();
  if (sent.is_object() && got->is_object()) {
    for (const auto& [key, value] : sent.items())
      if (!reads_back(value, got->contains(key) ? &(*got)[key] : nullptr)) return false;
    return true;
  }
  if (sent.is_array() && got->is_array()) {
    if (sent.size() != got->size()) return false;
    for (std::size_t i = 0; i < sent.size(); ++i)
      if (!reads_back(sent[i], &(*got)[i])) return false;
    return true;
  }
  return sent == *got;
}

// ---------------------------------------------------------------------------
// Cases.

enum class Kind : std::uint8_t { Valid, Bound, Refused, Null, Empty, LeftOut, Together, Query, UnknownId };

struct Case {
  Kind kind = Kind::Valid;
  std::string what;
  std::string url;
  std::optional<json> body;
  std::set<std::string> names;  // what a 4xx sentence may name: members, keys, values given
};

struct Derived {
  std::vector<std::pair<json, std::string>> valid;    // within the schema
  std::vector<std::pair<json, std::string>> bounds;   // at its bounds
  std::vector<std::pair<json, std::string>> refused;  // outside it
};

class RequestProperties : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/lib/library.toml"));
    ASSERT_NO_FATAL_FAILURE(serve());
    forms_["item"] = parse(call("GET", "/products/tray").body);
    forms_["stock"] = parse(call("GET", "/stock").body);
    for (const char* section : {"setup", "machine", "maker-profile"})
      forms_[section] = parse(call("GET", std::string("/") + section + "/schema").body);
  }

  static json parse(const std::string& text) { return json::parse(text, nullptr, false); }

  static std::string encoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        out += static_cast<char>(c);
      } else {
        constexpr char kHex[] = "0123456789ABCDEF";
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out;
  }

  // A design of one tray with a decal, a second stock, a library stock, a
  // component, saved to a file: every id a path or body may name exists.
  void stage() {
    // Every pack on, as the server started: an operation may have turned them off.
    json packs = json::array();
    for (const json& pack : parse(call("GET", "/packs").body)) packs.push_back(pack["id"]);
    ASSERT_EQ(call("PUT", "/packs", json{{"enabled", packs}}.dump()).status, 200);
    ASSERT_NO_FATAL_FAILURE(create_design());
    const json decal = {{"part", "front"}, {"kind", "rect"}, {"payload", ""}, {"width", 10}, {"height", 5}, {"block", "logo"}};
    const HttpAnswer added = call("POST", "/designs/" + id_ + "/items",
                                  json{{"product", "tray"}, {"decals", json::array({decal})}}.dump());
    ASSERT_EQ(added.status, 201) << added.body;
    const json design = parse(added.body);
    item_ = design["items"].back()["id"];
    decal_ = design["items"].back()["decals"].back()["id"];
    const HttpAnswer stock = call("POST", "/designs/" + id_ + "/stocks", R"({"name": "thin"})");
    ASSERT_EQ(stock.status, 201) << stock.body;
    stock_ = parse(stock.body)["stocks"].back()["id"];
    ASSERT_EQ(call("PUT", "/stock-library/Oak", R"({"params": {"T": 6, "MATERIAL": "Oak"}})").status, 200);
    // Made by the first staging (201), replaced by every later one (200).
    const int component = call("POST", "/designs/" + id_ + "/save-component", R"({"name": "Box", "replace": true})").status;
    ASSERT_TRUE(component == 201 || component == 200) << component;
    saved_ = folder_.path() + "/staged.kolvo";
    ASSERT_EQ(call("POST", "/designs/" + id_ + "/save", json{{"design_path", saved_}, {"replace", true}}.dump()).status,
              204);
    const json layout = parse(call("GET", "/designs/" + id_ + "/layout").body);
    ASSERT_FALSE(layout["placements"].empty()) << layout.dump().substr(0, 300);
    piece_ = layout["placements"][0]["piece_id"];
  }

  // The world both rules read, and the design's answer as it came.
  struct World {
    json tree;
    std::string design_text;
  };
  World world() {
    World out;
    const HttpAnswer design = call("GET", "/designs/current");
    out.design_text = design.body;
    json& tree = out.tree;
    tree["design"] = design.status == 200 ? parse(design.body) : json();
    // The layout's mode and a manual layout's poses are the design's (where
    // the nest put the pieces is derived): read from the session as stored,
    // with no wait for a nest.
    if (const std::shared_ptr<DesignSession> open = parts_->registry->current(); open && design.status == 200) {
      std::lock_guard lock(open->mutex);
      const std::optional<std::vector<document::PiecePose>>& manual = open->state.manual_layout;
      tree["layout"]["mode"] = manual ? "manual" : "auto";
      json poses = json::array();
      if (manual)
        for (const document::PiecePose& pose : *manual)
          poses.push_back({{"id", pose.piece}, {"board", pose.board}, {"x", pose.x}, {"y", pose.y},
                           {"rotation_deg", pose.rotation}});
      tree["layout"]["placements"] = poses;
    }
    tree["setup"] = parse(call("GET", "/setup").body);
    tree["machine"] = parse(call("GET", "/machine").body);
    tree["maker"] = parse(call("GET", "/maker-profile").body);
    tree["packs"] = parse(call("GET", "/packs").body);
    tree["components"] = parse(call("GET", "/components").body);
    json library = json::object();
    for (const json& stock : parse(call("GET", "/stock-library").body)) library[stock.value("name", "")] = stock["params"];
    tree["library"] = library;
    json files = json::object();
    for (const auto& [name, bytes] : test_support::folder_tree(folder_.path()))
      files[name] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
    tree["files"] = files;
    return out;
  }

  // Each staged id in place of its capture; in a URL, percent-encoded.
  std::string with_ids(std::string text, bool in_url = false) const {
    std::vector<std::pair<std::string, std::string>> ids = {
        {"{id}", id_},       {"{design}", id_},   {"{itemId}", item_}, {"{item}", item_},   {"{decalId}", decal_},
        {"{decal}", decal_}, {"{stockId}", stock_}, {"{stock}", stock_}, {"{pieceId}", piece_}, {"{product}", "tray"},
        {"{index}", "0"},    {"{library}", "Oak"}};
    if (in_url)
      for (auto& [capture, value] : ids) value = encoded(value);
    for (const auto& [capture, value] : ids)
      for (std::size_t at = text.find(capture); at != std::string::npos; at = text.find(capture, at + value.size()))
        text.replace(at, capture.size(), value);
    return text;
  }

  std::string url_of(const std::string& pattern) const {
    std::string url = with_ids(pattern, true);
    // {name}: the component in its library, the stock in its own.
    const std::string name = pattern.starts_with("/components") ? "Box" : "Oak";
    for (std::size_t at = url.find("{name}"); at != std::string::npos; at = url.find("{name}")) url.replace(at, 6, name);
    return url;
  }

  // The settings form a free-form member of this operation takes.
  const json* form_for(const std::string& operation, const std::string& member) const {
    static const std::map<std::string, std::string> forms = {
        {"setItem", "item"},     {"addComponent", "item"},        {"setStock", "stock"},
        {"addStock", "stock"},   {"setDesignStock", "stock"},     {"saveLibraryStock", "stock"},
        {"setSetup", "setup"},   {"setMachine", "machine"},       {"setMakerProfile", "maker-profile"},
    };
    if (member != "params" && member != "patch") return nullptr;
    const auto found = forms.find(operation);
    return found == forms.end() ? nullptr : &forms_.at(found->second);
  }

  // A text a member takes where the document cannot say which: the staged
  // ids, files and names it means.
  json sample_text(const std::string& operation, const std::string& member) const {
    const std::map<std::string, json> texts = {
        {"product", "tray"},
        {"copy", stock_},
        {"library", "Oak"},
        {"design", id_},
        {"piece_id", piece_},
        {"item_id", item_},
        {"fits_in", ""},
        {"name", "Shelf"},
        {"order", "A-7"},
        {"part", "front"},
        {"kind", "rect"},
        {"payload", ""},
        {"block", "logo"},
        {"font", ""},
        {"placement", ""},
        {"anchor", "CENTER"},
        {"engrave_machine", "router"},
        {"cut_machine", "laser"},
        {"material", "oak"},
        {"dir", folder_.path() + "/bundle"},
        {"folder", folder_.path() + "/job"},
        {"tool", "T1"},
    };
    if (member == "stock") return operation == "saveLibraryStock" ? json(stock_) : json(stock_);
    if (member == "design_path") return operation == "loadDesign" ? saved_ : folder_.path() + "/other.kolvo";
    const auto found = texts.find(member);
    return found == texts.end() ? json("x") : found->second;
  }

  // One valid member of a settings form, seeded.
  json form_value(const json& form, std::mt19937_64& random, std::set<std::string>& names) const {
    const json& properties = form["properties"];
    std::vector<std::string> keys;
    for (const auto& [key, unused] : properties.items()) keys.push_back(key);
    if (keys.empty()) return json::object();
    const std::string key = keys[random() % keys.size()];
    names.insert(key);
    Derived derived = derive_values(properties[key], "", key);
    std::vector<std::pair<json, std::string>> pool = derived.valid;
    pool.insert(pool.end(), derived.bounds.begin(), derived.bounds.end());
    if (pool.empty()) return json::object();
    return json{{key, pool[random() % pool.size()].first}};
  }

  // Values of a member from its schema.
  Derived derive_values(const json& node, const std::string& operation, const std::string& member) const {
    const json schema = resolved(node);
    const std::string type = schema.value("type", "");
    Derived out;
    out.refused.push_back({testing::wrong_kind<json>(type), "of the wrong kind"});
    if (type == "boolean") {
      out.valid.push_back({true, "true"});
      out.valid.push_back({false, "false"});
    } else if (type == "number" || type == "integer") {
      const bool integer = type == "integer";
      const std::optional<double> least =
          schema.contains("minimum") ? std::optional<double>(schema["minimum"].get<double>()) : std::nullopt;
      const std::optional<double> most =
          schema.contains("maximum") ? std::optional<double>(schema["maximum"].get<double>()) : std::nullopt;
      const bool open_least = schema.value("exclusiveMinimum", false);
      const double low = least.value_or(integer ? 0 : -1);
      const double high = most.value_or(low + 100);
      const double middle = integer ? std::floor((low + std::min(high, low + 1000)) / 2) : (low + std::min(high, low + 1000)) / 2;
      out.valid.push_back({integer ? json(static_cast<std::int64_t>(middle)) : json(middle), "within its bounds"});
      if (least) {
        const double at = open_least ? (integer ? *least + 1 : std::nextafter(*least, kInf)) : *least;
        out.bounds.push_back({integer ? json(static_cast<std::int64_t>(at)) : json(at), "at its least"});
        const double below = open_least ? *least : (integer ? *least - 1 : std::nextafter(*least, -kInf));
        out.refused.push_back({integer ? json(static_cast<std::int64_t>(below)) : json(below), "below its least"});
      }
      if (most) {
        out.bounds.push_back({integer ? json(static_cast<std::int64_t>(*most)) : json(*most), "at its most"});
        out.refused.push_back({integer ? json(static_cast<std::int64_t>(*most + 1)) : json(std::nextafter(*most, kInf)),
                               "above its most"});
      }
      out.refused.push_back({"2", "a number given as text"});
      if (integer) out.refused.push_back({1.5, "a fraction"});
    } else if (type == "string") {
      if (schema.contains("enum")) {
        for (const json& choice : schema["enum"]) out.valid.push_back({choice, "a choice"});
        out.refused.push_back({"no-such-choice", "a choice not offered"});
      } else {
        out.valid.push_back({sample_text(operation, member), "a text it means"});
        out.bounds.push_back({"", "blank"});
      }
      if (schema.contains("maxLength") && schema["maxLength"].get<std::size_t>() <= 4096)
        out.refused.push_back({std::string(schema["maxLength"].get<std::size_t>() + 1, 'a'), "one character too long"});
    } else if (type == "array") {
      out.bounds.push_back({json::array(), "an empty list"});
      const json item = resolved(schema.value("items", json::object()));
      if (member == "decals")
        out.valid.push_back({json::array({{{"part", "front"}, {"kind", "rect"}, {"payload", ""}, {"width", 12},
                                           {"height", 6}, {"block", "logo"}}}),
                             "one decal"});
      if (member == "mounts")
        out.valid.push_back({json::array({{{"part", "front"}, {"x", 50}, {"y", 20}, {"diameter", 4}}}), "one mount"});
      if (member == "enabled") out.valid.push_back({json::array({"basics"}), "one pack"});
      if (item.value("type", "") == "object") out.refused.push_back({json::array({json::object()}), "an empty element"});
      if (item.value("type", "") == "string") out.refused.push_back({json::array({5}), "an element of the wrong kind"});
    } else if (type == "object") {
      if (schema.contains("properties")) {
        // One member of it at a time, as a merge patch would send it.
        for (const auto& [inner, inner_node] : schema["properties"].items()) {
          const Derived nested = derive_values(inner_node, operation, inner);
          if (!nested.valid.empty()) out.valid.push_back({json{{inner, nested.valid.front().first}}, inner + " alone"});
          for (const auto& [value, what] : nested.bounds) out.bounds.push_back({json{{inner, value}}, inner + " " + what});
          if (nested.refused.size() > 1)
            out.refused.push_back({json{{inner, nested.refused[1].first}}, inner + " " + nested.refused[1].second});
        }
        if (schema.value("additionalProperties", json(true)) == json(false))
          out.refused.push_back({json{{"no_such_member", 1}}, "a member it does not have"});
      } else {
        out.bounds.push_back({json::object(), "an empty object"});
      }
    }
    return out;
  }

  // Every case of one operation, the fixed number drawn.
  std::vector<Case> cases_of(const std::string& pattern, const json& operation) {
    const std::string id = operation.value("operationId", "");
    std::mt19937_64 random(std::hash<std::string>{}(id));
    const std::string url = url_of(pattern);
    // The staged ids the path names: an unknown one is named by its value.
    std::set<std::string> ids_named;
    for (const std::string& value : {id_, item_, decal_, stock_, piece_, std::string("Oak"), std::string("Box")})
      if (pattern.find('{') != std::string::npos && url.find(encoded(value)) != std::string::npos) ids_named.insert(value);
    if (pattern.find("{index}") != std::string::npos) ids_named.insert("0");
    std::vector<Case> first, rest;

    // The body: each member's values, and one valid body of every member
    // the schema requires, which the cases of the path and query carry.
    const json* body_node = operation.contains("requestBody")
                                ? &operation["requestBody"]["content"]["application/json"]["schema"]
                                : nullptr;
    std::map<std::string, json> valid;
    json required_body = json::object();
    if (body_node != nullptr) {
      const json schema = resolved(*body_node);
      const json properties = schema.value("properties", json::object());
      std::set<std::string> all;
      for (const auto& [name, unused] : properties.items()) all.insert(name);
      first.push_back({Kind::Empty, "{}", url, json::object(), all});
      std::set<std::string> required;
      for (const json& name : schema.value("required", json::array())) required.insert(name.get<std::string>());
      for (const auto& [name, node] : properties.items()) {
        const json member = resolved(node);
        // A sentence may name the member, a key or value it gave, or a
        // required member the case leaves out.
        std::set<std::string> names = required;
        names.insert(name);
        Derived values = derive_values(member, id, name);
        if (const json* form = form_for(id, name)) {
          for (int i = 0; i < 2; ++i) {
            std::set<std::string> keys;
            const json value = form_value(*form, random, keys);
            values.valid.push_back({value, "a key of its form"});
            names.insert(keys.begin(), keys.end());
          }
        }
        for (const auto& [value, what] : values.valid)
          if (value.is_string()) names.insert(value.get<std::string>());
        names.insert(ids_named.begin(), ids_named.end());
        if (!values.valid.empty()) {
          valid[name] = values.valid.back().first;
          if (required.contains(name)) required_body[name] = valid[name];
          first.push_back({Kind::Valid, name + " " + values.valid.back().second, url, json{{name, valid[name]}}, names});
          for (std::size_t i = 0; i + 1 < values.valid.size(); ++i)
            rest.push_back({Kind::Valid, name + " " + values.valid[i].second, url, json{{name, values.valid[i].first}}, names});
        }
        for (const auto& [value, what] : values.bounds)
          rest.push_back({Kind::Bound, name + " " + what, url, json{{name, value}}, names});
        for (const auto& [value, what] : values.refused)
          rest.push_back({Kind::Refused, name + " " + what, url, json{{name, value}}, names});
        if (member.value("nullable", false)) rest.push_back({Kind::Null, name + " null", url, json{{name, nullptr}}, names});
      }
      // Each required member left out, the others given.
      for (const std::string& name : required) {
        json body = json::object();
        for (const auto& [other, value] : valid)
          if (other != name) body[other] = value;
        first.push_back({Kind::LeftOut, name + " left out", url, body, {name}});
      }
      // Pairs together.
      std::vector<std::string> names;
      for (const auto& [name, unused] : valid) names.push_back(name);
      for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j) {
          std::set<std::string> named = {names[i], names[j]};
          named.insert(required.begin(), required.end());
          named.insert(ids_named.begin(), ids_named.end());
          for (const std::string& name : {names[i], names[j]})
            if (valid[name].is_string()) named.insert(valid[name].get<std::string>());
          rest.push_back({Kind::Together, names[i] + " with " + names[j], url,
                          json{{names[i], valid[names[i]]}, {names[j], valid[names[j]]}}, named});
        }
    } else {
      first.push_back({Kind::Valid, "as it stands", url, std::nullopt, ids_named});
    }
    const std::optional<json> carried = body_node != nullptr ? std::optional<json>(required_body) : std::nullopt;

    for (const json& parameter_node : operation.value("parameters", json::array())) {
      const json parameter = resolved(parameter_node);
      const std::string name = parameter.value("name", "");
      if (parameter.value("in", "") == "path") {
        // A path id that names nothing.
        const std::string capture = "{" + name + "}";
        const std::string value = name == "index" ? "7" : "no-such-" + name;
        std::string unknown = pattern;
        unknown.replace(unknown.find(capture), capture.size(), value);
        rest.push_back({Kind::UnknownId, "an unknown " + name, url_of(unknown), carried, {name, value}});
      } else if (parameter.value("in", "") == "query") {
        const Derived values = derive_values(parameter.value("schema", json::object()), id, name);
        const auto text = [](const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
        const std::string join = url.find('?') == std::string::npos ? "?" : "&";
        std::set<std::string> named = ids_named;
        named.insert(name);
        for (const auto& [member, unused] : required_body.items()) named.insert(member);
        for (const auto& [value, what] : values.valid)
          rest.push_back({Kind::Query, name + " " + what, url + join + name + "=" + encoded(text(value)), carried, named});
        for (const auto& [value, what] : values.refused)
          if (!value.is_object() && !value.is_array())
            rest.push_back({Kind::Refused, name + " " + what, url + join + name + "=" + encoded(text(value)), carried, named});
        if (!values.valid.empty()) {
          const std::string one = encoded(text(values.valid.front().first));
          rest.push_back({Kind::Refused, name + " twice", url + join + name + "=" + one + "&" + name + "=" + one, carried,
                          named});
        }
      }
    }
    std::shuffle(rest.begin(), rest.end(), random);
    std::vector<Case> out = std::move(first);
    if (out.size() > kCasesPerOperation) {
      std::shuffle(out.begin() + 1, out.end(), random);
      out.resize(kCasesPerOperation);
    }
    for (std::size_t i = 0; out.size() < kCasesPerOperation && i < rest.size(); ++i) out.push_back(rest[i]);
    return out;
  }

  // Rule 1's read-back of one member.
  void expect_member_read_back(const std::string& operation, const Landing& landing, const std::string& member,
                               const json& sent, const World& before, const World& after, const std::string& prefix) {
    const auto found = landing.members.find(prefix + member);
    const MemberRead rule = found == landing.members.end() ? same_at("") : found->second;
    if (rule.read == Read::Effect) return;
    if (sent.is_null()) {
      if (landing.null_means == NullMeans::Reset) return;
    }
    const std::string at = with_ids(landing.at);
    const std::string pointer =
        at + (rule.pointer.empty() && rule.read != Read::Patch ? "/" + member : rule.pointer);
    const json* got = find_at(after.tree, pointer, &before.tree);
    const json* had = find_at(before.tree, pointer, &before.tree);
    SCOPED_TRACE(prefix + member + " at " + pointer);
    switch (rule.read) {
      case Read::Effect: return;
      case Read::PlaceOf: {
        const json* list = find_at(after.tree, rule.pointer, nullptr);
        const json* element = find_at(after.tree, at, &before.tree);
        ASSERT_TRUE(list != nullptr && element != nullptr);
        std::size_t place = 0;
        while (place < list->size() && (*list)[place] != *element) ++place;
        if (sent.is_number()) {
          EXPECT_EQ(static_cast<double>(place), sent.get<double>()) << operation << ": " << member << " did not land";
        }
        return;
      }
      case Read::Patch: {
        if (!sent.is_object()) return;
        for (const auto& [key, value] : sent.items()) {
          const json* landed = find_at(after.tree, pointer + "/" + key, &before.tree);
          if (value.is_null()) continue;
          EXPECT_TRUE(reads_back(value, landed)) << operation << ": " << key << " sent as " << value.dump()
                                                 << " reads back as " << (landed ? landed->dump() : "nothing");
        }
        return;
      }
      case Read::Exact:
      case Read::Same: {
        if (sent.is_null()) {
          // Null leaves it as it was.
          EXPECT_TRUE((got == nullptr && had == nullptr) || (got && had && *got == *had))
              << operation << ": a null " << member << " changed it to " << (got ? got->dump() : "nothing");
          return;
        }
        // A merge patch's object: each of its members by its own row.
        if (sent.is_object() && !sent.empty() && got != nullptr && got->is_object() && rule.read == Read::Same &&
            rule.expect == nullptr) {
          Landing inner = landing;
          inner.at = pointer;
          for (const auto& [key, value] : sent.items()) {
            // Rows of the table name inner members by their dotted path.
            const auto row = landing.members.find(prefix + member + "." + key);
            if (row != landing.members.end()) inner.members[key] = row->second;
            expect_member_read_back(operation, inner, key, value, before, after, "");
          }
          return;
        }
        const json meant = rule.expect ? rule.expect(sent) : sent;
        EXPECT_TRUE(reads_back(meant, got)) << operation << ": " << member << " sent as " << sent.dump()
                                            << " reads back as " << (got ? got->dump() : "nothing");
        return;
      }
    }
  }

  // The checks of rule 1 that the landing table's rows leave to a source:
  // the stock a library stock or a new stock is made from, a placed piece.
  void expect_source_read_back(const std::string& operation, const json& body, const World& before,
                               const World& after) {
    const auto given = [&](const char* member) { return body.contains(member) && !body[member].is_null(); };
    if (operation == "saveLibraryStock" && given("design") && given("stock")) {
      const json* source = find_at(before.tree, "/design/stocks/[" + body["stock"].get<std::string>() + "]/params", nullptr);
      const json* kept = find_at(after.tree, with_ids("/library/{library}"), nullptr);
      ASSERT_TRUE(source != nullptr && kept != nullptr);
      json meant = *source;
      if (given("params"))
        for (const auto& [key, value] : body["params"].items()) meant[key] = value;
      EXPECT_TRUE(reads_back(meant, kept)) << "the library stock holds " << kept->dump();
    }
    if (operation == "addStock" && (given("library") || given("copy"))) {
      const json* source = given("library")
                               ? find_at(before.tree, "/library/" + body["library"].get<std::string>(), nullptr)
                               : find_at(before.tree, "/design/stocks/[" + body["copy"].get<std::string>() + "]/params", nullptr);
      const json* made = find_at(after.tree, "/design/stocks/[+]/params", &before.tree);
      ASSERT_TRUE(source != nullptr && made != nullptr);
      json meant = *source;
      if (given("params"))
        for (const auto& [key, value] : body["params"].items()) meant[key] = value;
      EXPECT_TRUE(reads_back(meant, made)) << "the new stock holds " << made->dump();
    }
    if (operation == "placePiece" && given("piece_id")) {
      const json* pose = find_at(after.tree, "/layout/placements/[" + body["piece_id"].get<std::string>() + "]", nullptr);
      ASSERT_NE(pose, nullptr) << "the placed piece is not in the layout";
      for (const char* member : {"board", "x", "y"})
        if (given(member)) {
          EXPECT_TRUE(reads_back(body[member], &(*pose)[member])) << member << " of " << pose->dump();
        }
      if (given("rotation_deg")) {
        const long turned = ((body["rotation_deg"].get<long>() % 360) + 360) % 360;
        EXPECT_EQ((*pose)["rotation_deg"], turned);
      }
    }
    if (operation == "unplacePiece" && given("piece_id")) {
      EXPECT_EQ(find_at(after.tree, "/layout/placements/[" + body["piece_id"].get<std::string>() + "]", nullptr), nullptr);
    }
  }

  // Rule 1 over one answer.
  void expect_what_was_asked(const std::string& operation, const Case& c, const World& before, const World& after) {
    const auto found = landings().find(operation);
    const Landing none;
    const Landing& landing = found == landings().end() ? none : found->second;
    if (c.body && c.body->is_object())
      for (const auto& [member, value] : c.body->items())
        expect_member_read_back(operation, landing, member, value, before, after, "");
    if (c.body) expect_source_read_back(operation, *c.body, before, after);

    std::vector<std::string> changed;
    differences(before.tree, after.tree, "", changed);
    // What the request named: each member's own place, the element it adds;
    // besides them only the row's side effects.
    std::vector<std::string> allowed = landing.may_change;
    if (landing.at.ends_with("[+]")) allowed.push_back(landing.at);
    if (c.body && c.body->is_object() && !landing.at.empty()) {
      for (const auto& [member, value] : c.body->items()) {
        const auto row = landing.members.find(member);
        const MemberRead rule = row == landing.members.end() ? same_at("") : row->second;
        switch (rule.read) {
          case Read::Effect: allowed.push_back(landing.at); break;
          case Read::PlaceOf:
            allowed.push_back(landing.at);
            allowed.push_back(rule.pointer + "/#order");
            break;
          case Read::Patch: allowed.push_back(landing.at + rule.pointer); break;
          case Read::Same:
          case Read::Exact: allowed.push_back(landing.at + (rule.pointer.empty() ? "/" + member : rule.pointer)); break;
        }
      }
    }
    bool design_changed = false;
    bool sections_changed = false;  // the machine and maker feed the design's build
    for (const std::string& pointer : changed) {
      if (pointer.starts_with("/machine") || pointer.starts_with("/maker")) sections_changed = true;
      const bool derived = std::any_of(derived_pointers().begin(), derived_pointers().end(),
                                       [&](const std::string& p) { return under(pointer, p); });
      // A save moves the design from unsaved to saved: a change followers hear of.
      const bool saved_now = pointer == "/design/saved" && after.tree["design"]["saved"] == true;
      if ((!derived && (pointer.starts_with("/design") || pointer.starts_with("/layout"))) || saved_now)
        design_changed = true;
      if (derived) continue;
      const bool asked = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& p) {
        std::string resolved_pattern = with_ids(p);
        // "[+]": the element this request added.
        if (const std::size_t plus = resolved_pattern.find("[+]"); plus != std::string::npos) {
          const std::string list = resolved_pattern.substr(0, plus - 1);
          const json* after_list = find_at(after.tree, list, nullptr);
          const json* before_list = find_at(before.tree, list, nullptr);
          const std::optional<std::string> fresh =
              after_list != nullptr && after_list->is_array() ? added_id(before_list, *after_list) : std::nullopt;
          if (!fresh) return false;
          resolved_pattern.replace(plus, 3, "[" + *fresh + "]");
        }
        return under(pointer, resolved_pattern);
      });
      EXPECT_TRUE(asked) << operation << " changed " << pointer << ", which the request did not name";
    }
    // The revision counts changes of the content: an edit that changes nothing keeps it.
    if (!before.tree["design"].is_null() && !after.tree["design"].is_null() &&
        before.tree["design"]["id"] == after.tree["design"]["id"]) {
      const bool raised = before.tree["design"]["revision"] != after.tree["design"]["revision"];
      if (raised && sections_changed && !design_changed) return;
      EXPECT_EQ(raised, design_changed) << operation << (design_changed ? ": the design changed and its revision did not"
                                                                         : ": nothing changed, yet the revision moved from ")
                                        << before.tree["design"]["revision"] << " to " << after.tree["design"]["revision"];
    }
  }

  // Rule 2 over one answer.
  void expect_nothing_changed(const Case& c, const HttpAnswer& answer, const World& before, const World& after) {
    EXPECT_EQ(after.design_text, before.design_text) << "a refusal changed the design";
    std::vector<std::string> changed;
    differences(before.tree, after.tree, "", changed);
    EXPECT_EQ(changed, std::vector<std::string>{}) << "a refusal changed the world";
    // A refusal of what the request gave names it; one of the design's
    // state (409, 422) or of the server (5xx) need not.
    if ((answer.status != 400 && answer.status != 404) || c.names.empty()) return;
    const json refusal = parse(answer.body);
    const std::string message = refusal.is_object() ? refusal.value("message", "") : answer.body;
    const bool named = std::any_of(c.names.begin(), c.names.end(),
                                   [&](const std::string& name) { return !name.empty() && message.find(name) != std::string::npos; });
    EXPECT_TRUE(named) << "the refusal names none of what was sent: " << message;
  }

  std::map<std::string, json> forms_;
  std::string item_, decal_, stock_, piece_, saved_;
};

TEST_F(RequestProperties, EveryOperationsAnswerIsWhatItsRequestAskedOrNothingChanges) {
  std::size_t operations = 0, answered = 0, refused = 0;
  std::set<std::string> untabled;
  // KOLVO_PROPERTIES_VERBOSE=1 prints every case's answer.
  const bool verbose = std::getenv("KOLVO_PROPERTIES_VERBOSE") != nullptr;
  std::optional<World> staged;  // the world as the last stage left it
  for (const auto& [pattern, path_item] : document()["paths"].items()) {
    for (const auto& [method_lower, operation] : path_item.items()) {
      if (!operation.is_object() || !operation.contains("operationId")) continue;
      std::string method = method_lower;
      for (char& ch : method) ch = static_cast<char>(ch - 'a' + 'A');
      const std::string id = operation["operationId"];
      ++operations;
      if (method != "GET" && !landings().contains(id)) untabled.insert(id);
      // A fresh stage when the last operation left it otherwise, or the
      // layout's own edits need a manual layout to act on.
      const bool manual = id == "placePiece" || id == "unplacePiece" || id == "autoFillLayout";
      if (!staged || manual || world().tree != staged->tree) {
        ASSERT_NO_FATAL_FAILURE(stage());
        staged = world();
        if (manual) {
          ASSERT_EQ(call("POST", "/designs/" + id_ + "/layout/mode", R"({"mode": "manual"})").status, 200);
          staged.reset();
        }
      }
      World before = world();
      for (const Case& c : cases_of(pattern, operation)) {
        SCOPED_TRACE(id + " (" + method + " " + c.url + "): " + c.what + (c.body ? " " + c.body->dump().substr(0, 200) : ""));
        const HttpAnswer answer =
            c.body ? call(method, c.url, c.body->dump()) : call(method, c.url, std::nullopt, {});
        ASSERT_NE(answer.status, 0);
        if (verbose) std::cout << answer.status << " " << id << " " << c.what << " " << answer.body.substr(0, 160) << "\n";
        World after = world();
        if (answer.status >= 200 && answer.status < 300) {
          ++answered;
          EXPECT_NE(c.kind, Kind::Refused) << "a value the document refuses was taken: " << answer.body.substr(0, 200);
          expect_what_was_asked(id, c, before, after);
        } else {
          ++refused;
          expect_nothing_changed(c, answer, before, after);
        }
        before = std::move(after);
      }
    }
  }
  EXPECT_EQ(untabled, std::set<std::string>{}) << "an operation that writes needs its row in the landing table";
  EXPECT_EQ(operations, all_operation_rules().size());
  std::cout << operations << " operations, " << answered << " answers 2xx, " << refused << " refused\n";
}

// The rows found by hand, each as the property asks: a refusal names what it
// refuses and leaves the world as it was; a 2xx reads back as sent.
TEST_F(RequestProperties, TheFoundRowsAnswerAsTheyShould) {
  ASSERT_NO_FATAL_FAILURE(stage());
  const std::string design = "/designs/" + id_;
  const std::string item = design + "/items/" + item_;
  struct Row {
    std::string method, url, body;
    long status;
    std::string says;  // a 4xx: what its message holds; a 2xx: empty
  };
  const std::string no_source = "the body names no settings to keep: give design and stock, or params";
  const auto fitted = [](const std::string& id) {
    return json{{"id", id}, {"part", "front"}, {"kind", "rect"}, {"payload", ""}, {"width", 10}, {"height", 5}, {"block", "logo"}}
        .dump();
  };
  // The staged design holds unsaved changes: the staging edits it after its save.
  ASSERT_EQ(call("PATCH", item, R"({"quantity": 3})").status, 200);
  const std::vector<Row> refusals = {
      {"PUT", "/stock-library/Oak", json{{"design", id_}}.dump(), 400, "stock is missing"},
      {"PUT", "/stock-library/Oak", R"({"stock": "stock-1"})", 400, "design is missing"},
      {"PUT", "/stock-library/Oak", R"({"params": null})", 400, no_source},
      {"PUT", "/stock-library/Oak", R"({"design": null, "stock": null})", 400, no_source},
      {"PUT", "/stock-library/Oak", "{}", 400, no_source},
      {"POST", design + "/stocks", json{{"library", "Oak"}, {"copy", stock_}}.dump(), 400, "copy and library"},
      {"PUT", "/packs", R"({"enabled": ["\ud800"]})", 400, "surrogate"},
      {"GET", "/cam/tools?machine=laser&machine=router", "", 400, "duplicate field `machine`"},
      {"PATCH", "/setup", "{}", 400, "patch is missing: the request body must give it"},
      {"PATCH", "/setup", R"({"patch": {"KERF": 1e400}})", 400, "patch.KERF is a number past the range"},
      {"PATCH", design + "/stock", R"({"patch": {"T": 1e400}})", 400, "patch.T is a number past the range"},
      {"PATCH", item, R"({"params": {"SIZE": "custom", "L": 1e400}})", 400, "params.L is a number past the range"},
      {"PATCH", "/machine", R"({"patch": {"PIN_HOLES": [20, 1e400]}})", 400, "patch.PIN_HOLES[1] is a number past"},
      {"PATCH", item, R"({"params": {"MAKER_QR": "logo_only", "MAKER_LOGO": "not svg"}})", 400,
       "cannot read SVG artwork: not svg"},
      {"PATCH", design + "/cam", R"({"cut_machine": "laser"})", 400, "cut_machine = 'laser' is not the machine"},
      {"PATCH", design + "/cam", R"({"cut_laser": {"speed_mm": 0}})", 400, "cut_laser.speed_mm = 0 is outside"},
      {"PATCH", design + "/cam", R"({"engrave_laser": {"power_percent": 0}})", 400,
       "engrave_laser.power_percent = 0 is outside"},
      {"PATCH", "/machine", R"({"patch": {"BED_X": 100, "PIN_HOLES": [20, 5000]}})", 400,
       "PIN_HOLES holds a hole at 5000 mm, past the bed's X of 100 mm"},
      {"PATCH", item, R"({"placing": {"width": 300}})", 400, "placing.width = 300 sizes a fixed order only"},
      {"POST", design + "/layout/place", R"({"piece_id": "2/ruler#0", "board": 0, "x": 0, "y": 0})", 422,
       "the design is in auto mode"},
      // A decal that cannot be made, or that names what no decal takes.
      {"POST", item + "/decals", R"({"part": "front", "kind": "text", "payload": "HELLO", "block": "text"})", 400,
       "a decal needs a width above 0 mm"},
      {"POST", item + "/decals", R"({"part": "front", "kind": "qr", "payload": "HELLO", "block": "qr", "width": 20})",
       400, "a decal needs a height above 0 mm"},
      {"POST", item + "/decals", R"({"part": "front", "kind": "svg", "payload": "<svg/>", "block": "logo", "height": 9})",
       400, "a decal needs a width above 0 mm"},
      {"PATCH", item + "/decals/" + decal_, R"({"height": 0})", 400, "a decal needs a height above 0 mm"},
      {"POST", item + "/decals",
       R"({"part": "front", "kind": "text", "payload": "HI", "block": "text", "width": 9, "height": 9, "anchor": "NOPE"})",
       400, "unknown decal anchor: NOPE; anchor takes center, top_left"},
      {"POST", item + "/decals",
       R"({"part": "front", "kind": "text", "payload": "HI", "block": "t", "width": 9, "height": 9, "placement": "zz"})",
       400, "unknown decal placement: zz; placement takes center, center_h"},
      // Decal ids sent in a list are kept, so one sent twice is refused.
      {"PATCH", item, R"({"decals": [)" + fitted("p") + ", " + fitted("p") + "]}", 400,
       "decals[1].id p is given twice"},
      // One-line texts take no line break or control character, whichever road they come by.
      {"POST", design + "/stocks", R"({"name": "Birch\nbatch B\u0001"})", 400,
       "name holds a line break U+000A: name is one line of plain text"},
      {"PATCH", design + "/stocks/" + stock_, R"({"name": "Birch\t\u0001"})", 400, "name holds the control character U+0009"},
      {"PATCH", item, R"({"order": "Order\n42"})", 400, "order holds a line break U+000A"},
      {"POST", design + "/items", R"({"product": "tray", "order": "Order\u2028B"})", 400, "order holds a line break U+2028"},
      {"PATCH", item, R"({"params": {"SERIAL_NO": "12\n34"}})", 400, "SERIAL_NO holds a line break U+000A"},
      {"PATCH", item, R"({"params": {"MAKER_NAME": "Shop\nLine2"}})", 400, "MAKER_NAME holds a line break"},
      {"PATCH", "/maker-profile", R"({"patch": {"MAKER_URL": "a.example\r\nb"}})", 400, "MAKER_URL holds a line break U+000D"},
      {"PATCH", design + "/stock", R"({"patch": {"MATERIAL": "Oak\u0085"}})", 400, "MATERIAL holds a line break U+0085"},
      {"PUT", "/stock-library/lib%0Aname", R"({"params": {"T": 6}})", 400,
       "the library stock's name holds a line break U+000A"},
      {"POST", design + "/save-component", R"({"name": "Box\u0007"})", 400, "name holds the control character U+0007"},
      {"PATCH", design + "/cam", R"({"material": "o\nak"})", 400, "material holds a line break"},
      {"POST", item + "/decals",
       R"({"part": "front", "kind": "text", "payload": "HI", "block": "a\nb", "width": 9, "height": 9})", 400,
       "block holds a line break"},
      // Another client's new design or close over unsaved changes: refused, nothing changes.
      {"POST", "/designs", "{}", 409, "send the request again with discard_unsaved true"},
      {"POST", "/designs", "", 409, "has changes that are not saved"},
      {"DELETE", design, "", 409, "has changes that are not saved"},
      {"DELETE", design + "?discard_unsaved=maybe", "", 400, "discard_unsaved = 'maybe' is not `true` or `false`"},
  };
  World before = world();
  for (const Row& row : refusals) {
    SCOPED_TRACE(row.method + " " + row.url + " " + row.body);
    const HttpAnswer answer = row.body.empty() ? call(row.method, row.url, std::nullopt, {}) : call(row.method, row.url, row.body);
    EXPECT_EQ(answer.status, row.status) << answer.body.substr(0, 300);
    EXPECT_NE(answer.body.find(row.says), std::string::npos) << answer.body.substr(0, 300);
    const World after = world();
    EXPECT_EQ(after.design_text, before.design_text);
    EXPECT_EQ(after.tree, before.tree);
  }

  // Params beside a source are laid over it.
  ASSERT_EQ(call("PUT", "/stock-library/Oak", json{{"design", id_}, {"stock", stock_}, {"params", {{"T", 9}}}}.dump()).status,
            200);
  EXPECT_EQ(world().tree["library"]["Oak"]["T"], 9);
  // Oak asked at 7 mm is made at 7 mm, from the library and from a copy.
  for (const json& body : {json{{"library", "Oak"}, {"params", {{"T", 7}}}}, json{{"copy", stock_}, {"params", {{"T", 7}}}}}) {
    SCOPED_TRACE(body.dump());
    const HttpAnswer added = call("POST", design + "/stocks", body.dump());
    ASSERT_EQ(added.status, 201) << added.body.substr(0, 300);
    bool found = false;
    const json answer = parse(added.body);
    for (const json& stock : answer["stocks"]) found = found || stock["params"].value("T", json()) == 7;
    EXPECT_TRUE(found) << "no stock of 7 mm: the params were dropped";
  }

  // Edits that change nothing keep the revision, however many.
  const auto revision = [&] { return parse(call("GET", design).body)["revision"].get<int>(); };
  const int kept = revision();
  for (const auto& [url, body] : std::vector<std::pair<std::string, std::string>>{
           {item, "{}"}, {design + "/cam", "{}"}, {item + "/decals/" + decal_, "{}"}, {design + "/stocks/" + stock_, "{}"},
           {design + "/stock", R"({"patch": {}})"}}) {
    SCOPED_TRACE(url);
    const HttpAnswer answer = call("PATCH", url, body);
    EXPECT_EQ(answer.status, 200) << answer.body.substr(0, 200);
    EXPECT_EQ(parse(answer.body)["revision"], kept);
  }
  for (int i = 0; i < 20; ++i) ASSERT_EQ(call("PATCH", item, R"({"quantity": 2})").status, 200);
  EXPECT_EQ(revision(), kept + 1);

  // Decal ids sent in a list are kept: a later PATCH finds them.
  const HttpAnswer listed = call("PATCH", item, R"({"decals": [)" + fitted("p") + ", " + fitted("q") + "]}");
  ASSERT_EQ(listed.status, 200) << listed.body.substr(0, 300);
  std::vector<std::string> ids;
  const json listed_design = parse(listed.body);
  for (const json& one : listed_design["items"])
    if (one["id"] == item_)
      for (const json& decal : one["decals"]) ids.push_back(decal["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(call("PATCH", item + "/decals/q", R"({"x": 4})").status, 200);
  // A whole number written with a fraction is the number the schema check took it for.
  const HttpAnswer whole = call("PATCH", item, R"({"quantity": 2.0})");
  ASSERT_EQ(whole.status, 200) << whole.body.substr(0, 300);
  const json whole_design = parse(whole.body);
  for (const json& one : whole_design["items"]) {
    if (one["id"] == item_) {
      EXPECT_EQ(one["quantity"], 2);
    }
  }
  EXPECT_EQ(call("PATCH", item, R"({"quantity": 2.5})").status, 400);
  // So is a CAM setting's whole number, read by the CAM settings' own reader.
  const HttpAnswer power = call("PATCH", design + "/cam", R"({"engrave_laser": {"power_percent": 10.0}})");
  ASSERT_EQ(power.status, 200) << power.body.substr(0, 300);
  EXPECT_EQ(parse(power.body)["cam"]["engrave_laser"]["power_percent"], 10) << parse(power.body)["cam"].dump();

  // Another client's load over unsaved changes is refused and changes
  // nothing; told to discard them, it loads.
  before = world();
  const HttpAnswer refused = call("POST", "/designs/load", json{{"design_path", saved_}}.dump());
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(parse(refused.body).value("code", ""), "unsaved_changes");
  EXPECT_NE(refused.body.find("discard_unsaved"), std::string::npos) << refused.body;
  EXPECT_EQ(world().tree, before.tree);
  const HttpAnswer loaded =
      call("POST", "/designs/load", json{{"design_path", saved_}, {"discard_unsaved", true}}.dump());
  EXPECT_EQ(loaded.status, 201) << loaded.body.substr(0, 200);
  // A design saved and not edited since loads over it unasked.
  EXPECT_EQ(call("POST", "/designs/load", json{{"design_path", saved_}}.dump()).status, 201);
  // A new design and a close say to drop what is unsaved, and do.
  const std::string loaded_id = parse(call("GET", "/designs/current").body)["id"];
  ASSERT_EQ(call("PATCH", "/designs/" + loaded_id + "/cam", R"({"material": "birch"})").status, 200);
  const HttpAnswer fresh = call("POST", "/designs", R"({"discard_unsaved": true})");
  ASSERT_EQ(fresh.status, 201) << fresh.body.substr(0, 200);
  const std::string fresh_id = parse(fresh.body)["id"];
  ASSERT_EQ(call("PATCH", "/designs/" + fresh_id + "/cam", R"({"material": "oak"})").status, 200);
  EXPECT_EQ(call("DELETE", "/designs/" + fresh_id + "?discard_unsaved=true").status, 204);
  EXPECT_EQ(call("GET", "/designs/current").status, 404);
  // With no design open, nothing is at stake: a new one opens unasked.
  EXPECT_EQ(call("POST", "/designs", "").status, 201);
}

}  // namespace request_properties_test
}  // namespace kolvo::server
