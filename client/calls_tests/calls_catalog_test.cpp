// The catalog, pack, settings and stock-binding calls: their request bytes on
// a scripted peer, their decoders on answers our server never writes, and the
// calls on the real server, read a second time by curl.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_record.h"
#include "client/areas/settings_area.h"
#include "client/calls_catalog.h"
#include "client/calls_stock.h"
#include "client/calls_tests/calls_test_support.h"
#include "client/decode.h"
#include "client/testing/scripted_peer.h"

namespace kolvo::client {
namespace calls_catalog_test {

using calls_testing::json;
using calls_testing::request_body;
using calls_testing::request_header;
using calls_testing::request_line;
using testing::http_answer;
using testing::ScriptedPeer;

// A peer that answers every request with 200 and `body`.
std::unique_ptr<ScriptedPeer> answering(std::string_view body) {
  return std::make_unique<ScriptedPeer>(std::vector<testing::ScriptedReply>{{http_answer(200, "application/json", body)}});
}

// Flattens each product into a positional array so that a whole decoded list compares as one
// string. A product with only the id "tray" gives ["tray","","","","",[],[]]: five texts, then the
// presets, then the roles.
std::string dump_products(const std::vector<ProductSummary>& list) {
  // Starts as an array so that an empty list dumps as "[]"; a default json value would dump as
  // "null" and match no expected text.
  json out = json::array();
  for (const ProductSummary& p : list) {
    json presets = json::array();
    // A preset without `when` dumps null in the third place, which keeps "none" distinct from an
    // empty text.
    for (const SizePresetView& s : p.size_presets)
      presets.push_back({s.id, s.label, s.when ? json(*s.when) : json(), s.params});
    json roles = json::array();
    for (const StockRoleView& r : p.stock_roles) roles.push_back({r.id, r.label});
    out.push_back({p.id, p.title, p.category, p.category_label, p.description, presets, roles});
  }
  return out.dump();
}

// Either the dump of the decoded value or "fail: {message}".
struct DecodeCase {
  // The complete answer body as the peer sends it, also used as the trace text that identifies a
  // failing row.
  std::string body;
  std::string expected;  // a dump, or a text the failure message holds after "fail: "
};

// Serves the row's body from a scripted peer, runs `call` on a client of that peer, and checks
// either the dump of the value or the error. `path` must be the path that `call` requests, because
// the failure message repeats it.
template <class Call, class Dump>
void check_decoding(const DecodeCase& c, std::string_view path, Call call, Dump dump) {
  SCOPED_TRACE(c.body);
  auto peer = answering(c.body);
  const auto answer = call(Client::create(peer->url()));
  if (c.expected.starts_with("fail: ")) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, "transport");
    // The error's own status stays 0 although the peer answered 200; the HTTP status shows up in
    // the message prefix instead.
    EXPECT_EQ(answer.error().status, 0);
    const std::string prefix = "answer to " + std::string(path) + " (HTTP 200) not decoded: ";
    EXPECT_TRUE(answer.error().message.starts_with(prefix)) << answer.error().message;
    // substr(6) drops "fail: " and leaves the text to look for. A row that expects just "fail: "
    // leaves an empty text, which is found at position 0, so that row checks the code, the status
    // and the prefix but no particular reason.
    EXPECT_NE(answer.error().message.find(c.expected.substr(6)), std::string::npos) << answer.error().message;
  } else {
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(dump(*answer), c.expected);
  }
}

TEST(CatalogDecoding, CategoriesAndProducts) {
  // Absent and null are not the same here: a category without a label reads "", while a null label
  // fails; a null parent is simply none. In the array form missing trailing members keep their
  // defaults, so ["b"] reads as ["b","",null], and a fourth element fails.
  const DecodeCase category_cases[] = {
      {"[]", "[]"},
      {" [ ]\n", "[]"},
      {"{}", "fail: invalid type: map, expected a sequence"},
      {R"([{"id":"labels","label":"Signs & Labels","parent":null}])", R"([["labels","Signs & Labels",null]])"},
      {R"([{"id":"storage/boxes","parent":"storage","x":[1]}])", R"([["storage/boxes","","storage"]])"},
      {R"([["a","A","top"],["b"]])", R"([["a","A","top"],["b","",null]])"},
      {R"([{"id":"a","id":"b"}])", "fail: duplicate field `id`"},
      {R"([{"label":null}])", "fail: invalid type: null"},
      {R"([{"parent":5}])", "fail: invalid type: integer `5`"},
      {R"([["a","A",null,"x"]])", "fail: invalid length 4"},
  };
  for (const DecodeCase& c : category_cases) {
    check_decoding(c, "/categories", [](const Client& client) { return categories(client); },
                   [](const std::vector<CategoryView>& list) {
                     // Dumps id, label and parent by position, with null for a category that has
                     // no parent, so a top-level category differs from one whose parent is an
                     // empty text.
                     json out = json::array();
                     for (const CategoryView& v : list) out.push_back({v.id, v.label, v.parent ? json(*v.parent) : json()});
                     return out.dump();
                   });
  }

  // Null is accepted member by member: `stock_roles`, `size_presets`, `when` and `params` read as
  // empty or none, while a null title or role id fails. Unknown members are skipped whatever they
  // hold, and `params` keeps its received order, so {"B":1,"A":2} is not sorted. The array form
  // has seven places, hence "invalid length 8" for one more.
  const DecodeCase product_cases[] = {
      {"[]", "[]"},
      {"[] \n", "[]"},
      {"[] x", "fail: trailing characters"},
      {"{}", "fail: invalid type: map"},
      {"null", "fail: invalid type: null"},
      {R"([{"id":"tray"}])", R"([["tray","","","","",[],[]]])"},
      {R"([{"id":"tray","stock_roles":null,"size_presets":null}])", R"([["tray","","","","",[],[]]])"},
      {R"([{"id":"tray","title":null}])", "fail: invalid type: null"},
      {R"([{"id":"tray","id":"box"}])", "fail: duplicate field `id`"},
      {R"([{"id":"tray","unknown":{"deep":[null]}}])", R"([["tray","","","","",[],[]]])"},
      {R"([{"size_presets":[{"id":"6L","label":"6 L","params":{"W":200}}]}])",
       R"([["","","","","",[["6L","6 L",null,{"W":200}]],[]]])"},
      {R"([{"size_presets":[{"id":"6L","when":null,"params":null},["x","X","W > 3",{"B":1,"A":2}]]}])",
       R"([["","","","","",[["6L","",null,{}],["x","X","W > 3",{"B":1,"A":2}]],[]]])"},
      {R"([{"size_presets":[{"params":[]}]}])", "fail: invalid type: sequence, expected a map"},
      {R"([{"stock_roles":[{"id":"walls","label":"Walls"},["bottom","Bottom"]]}])",
       R"([["","","","","",[],[["walls","Walls"],["bottom","Bottom"]]]])"},
      {R"([{"stock_roles":[{"id":null}]}])", "fail: invalid type: null"},
      {R"([["tray","Tray","storage/boxes","Boxes","A tray.",[],[]]])",
       R"([["tray","Tray","storage/boxes","Boxes","A tray.",[],[]]])"},
      {R"([["tray","Tray","c","C","d",[],[],7]])", "fail: invalid length 8"},
      {R"([5])", "fail: invalid type: integer `5`, expected struct ProductSummary"},
  };
  for (const DecodeCase& c : product_cases)
    check_decoding(c, "/products", [](const Client& client) { return products(client); }, dump_products);
}

TEST(CatalogDecoding, PacksAndTheirRequests) {
  // A null `enabled` reads false, but a null title fails, and a text such as "yes" is not taken as
  // a boolean. Repeating a member fails even when the first value was valid.
  const DecodeCase cases[] = {
      {"[]", "[]"},
      {"{}", "fail: invalid type: map"},
      {"null", "fail: invalid type: null"},
      {R"([{"id":"boxes"}])", R"([["boxes","","",false]])"},
      {R"([{"id":"boxes","enabled":null},{"id":"signs","title":"Signs","version":"1.2","enabled":true}])",
       R"([["boxes","","",false],["signs","Signs","1.2",true]])"},
      {R"([{"id":"boxes","title":null}])", "fail: invalid type: null"},
      {R"([{"enabled":"yes"}])", "fail: invalid type: string"},
      {R"([{"id":"a","enabled":true,"enabled":false}])", "fail: duplicate field `enabled`"},
  };
  auto dump = [](const std::vector<PackView>& list) {
    json out = json::array();
    for (const PackView& p : list) out.push_back({p.id, p.title, p.version, p.enabled});
    return out.dump();
  };
  for (const DecodeCase& c : cases) {
    // Reading the packs and choosing them both answer with the pack list, so every row has to
    // decode alike through either call. The id "a" has no effect on the result, since the scripted
    // reply is fixed in advance.
    check_decoding(c, "/packs", [](const Client& client) { return packs(client); }, dump);
    check_decoding(c, "/packs", [](const Client& client) { return set_enabled_packs(client, {"a"}); }, dump);
  }

  struct Sent {
    std::vector<std::string> ids;
    std::string body;
  };
  // The expected bodies are compared byte for byte. Choosing no pack still sends the member with
  // an empty array, and a quote or backslash within an id is escaped: a"b goes out as "a\"b".
  const Sent sent[] = {
      {{"boxes", "signs"}, R"({"enabled":["boxes","signs"]})"},
      {{}, R"({"enabled":[]})"},
      {{"a\"b", "c\\d"}, R"({"enabled":["a\"b","c\\d"]})"},
  };
  for (const Sent& s : sent) {
    // A new peer for each row keeps requests().at(0) the request of that row and not one recorded
    // earlier.
    auto peer = answering("[]");
    ASSERT_TRUE(set_enabled_packs(Client::create(peer->url()), s.ids));
    const std::string raw = peer->requests().at(0);
    EXPECT_EQ(request_line(raw), "PUT /packs HTTP/1.1");
    EXPECT_EQ(request_header(raw, "Content-Type"), "application/json");
    EXPECT_EQ(request_body(raw), s.body);
  }
  // An id that is not UTF-8 cannot be written; nothing is sent.
  auto peer = answering("[]");
  const auto refused = set_enabled_packs(Client::create(peer->url()), {"\xFF"});
  ASSERT_FALSE(refused);
  // A body that cannot be written has the same code as an answer that cannot be decoded; the start
  // of the message tells the two apart.
  EXPECT_EQ(refused.error().code, "transport");
  EXPECT_TRUE(refused.error().message.starts_with("request body not encoded: ")) << refused.error().message;
  EXPECT_TRUE(peer->requests().empty());
}

TEST(SettingsDecoding, SetupAndSections) {
  // Repeated names are treated differently by level. Repeating `saved` fails, because it is a
  // member of the record, but inside the stock map the last value wins and keeps the first
  // position: {"B":1,"A":2,"B":3} reads as {"B":3,"A":2}.
  const DecodeCase setup_cases[] = {
      {"{}", R"([false,{}])"},
      {R"({"saved":null,"stock":null})", R"([false,{}])"},
      {R"({"saved":true,"stock":{"T":6},"extra":1})", R"([true,{"T":6}])"},
      {R"([true,{"T":6,"MATERIAL":"Oak"}])", R"([true,{"T":6,"MATERIAL":"Oak"}])"},
      {R"([true])", R"([true,{}])"},
      {R"({"saved":true,"saved":false})", "fail: duplicate field `saved`"},
      {R"({"stock":{"B":1,"A":2,"B":3}})", R"([false,{"B":3,"A":2}])"},
      {R"({"stock":[]})", "fail: expected a map"},
      {R"([true,{},1])", "fail: invalid length 3"},
      {"", "fail: "},
  };
  for (const DecodeCase& c : setup_cases) {
    check_decoding(c, "/setup", [](const Client& client) { return setup(client); },
                   [](const SetupView& v) { return json::array({v.saved, v.stock}).dump(); });
    // The answer to a patch has the same form as the answer to a read, so the same rows must give
    // the same results. The empty patch sent here plays no part in the decoding.
    check_decoding(c, "/setup", [](const Client& client) { return patch_setup(client, json::object()); },
                   [](const SetupView& v) { return json::array({v.saved, v.stock}).dump(); });
  }

  // A settings section is a free-form object, not a record, so a repeated name replaces the
  // earlier value even at the top level: "B" ends as [4] but stays ahead of "A". Nested members
  // keep their order too, and a second value after the object fails.
  const DecodeCase section_cases[] = {
      {"{}", "{}"},
      {R"( {"B":1,"A":{"y":2,"x":3},"B":[4]} )", R"({"B":[4],"A":{"y":2,"x":3}})"},
      {"[]", "fail: invalid type: sequence, expected a map"},
      {R"("x")", "fail: invalid type: string"},
      {"{} {}", "fail: trailing characters"},
      {"", "fail: "},
  };
  // The machine section is read through get and the maker profile through patch, so one set of
  // rows covers both sections and both ways to obtain a value.
  for (const DecodeCase& c : section_cases) {
    check_decoding(c, "/machine", [](const Client& client) { return SettingsArea::machine(client).get(); },
                   [](const json& v) { return v.dump(); });
    check_decoding(c, "/maker-profile",
                   [](const Client& client) { return SettingsArea::maker_profile(client).patch(json::object()); },
                   [](const json& v) { return v.dump(); });
  }
}

TEST(SettingsDecoding, RequestBytes) {
  // One call with the exact request line it must produce. A `body` of none stands for a request
  // that has neither a body nor a Content-Type header.
  struct Sent {
    std::function<bool(const Client&)> call;
    std::string line;
    std::optional<std::string> body;
  };
  // The null has to reach the wire as a null: in a settings patch it removes the member, so a
  // writer that dropped nulls would turn clearing BED_X into no change at all.
  const json cleared = json::parse(R"({"BED_X":null,"MATERIAL":"Oak"})");
  const Sent sent[] = {
      {[](const Client& c) { return patch_setup(c, json::object()).has_value(); }, "PATCH /setup HTTP/1.1",
       R"({"patch":{}})"},
      {[&](const Client& c) { return SettingsArea::machine(c).patch(cleared).has_value(); },
       "PATCH /machine HTTP/1.1", R"({"patch":{"BED_X":null,"MATERIAL":"Oak"}})"},
      {[](const Client& c) { return SettingsArea::machine(c).schema().has_value(); }, "GET /machine/schema HTTP/1.1",
       std::nullopt},
      {[](const Client& c) { return SettingsArea::maker_profile(c).get().has_value(); },
       "GET /maker-profile HTTP/1.1", std::nullopt},
      {[](const Client& c) { return setup_schema(c).has_value(); }, "GET /setup/schema HTTP/1.1", std::nullopt},
      {[](const Client& c) { return setup(c).has_value(); }, "GET /setup HTTP/1.1", std::nullopt},
      {[](const Client& c) { return product_text(c, "a/b").has_value(); }, "GET /products/a%2Fb HTTP/1.1",
       std::nullopt},
      {[](const Client& c) { return categories(c).has_value(); }, "GET /categories HTTP/1.1", std::nullopt},
  };
  for (const Sent& s : sent) {
    SCOPED_TRACE(s.line);
    auto peer = answering("{}");
    // The result is ignored on purpose of the row: "{}" is a fitting answer for setup but a
    // decoding failure for categories, which needs an array. Just the recorded request counts
    // here.
    s.call(Client::create(peer->url()));
    // One call is one exchange, so an extra lookup or a repeated attempt would show up as a second
    // request.
    ASSERT_EQ(peer->requests().size(), 1u);
    const std::string raw = peer->requests().at(0);
    EXPECT_EQ(request_line(raw), s.line);
    EXPECT_EQ(request_header(raw, "Accept"), "application/json");
    if (s.body) {
      EXPECT_EQ(request_header(raw, "Content-Type"), "application/json");
      EXPECT_EQ(request_body(raw), *s.body);
    } else {
      // The header has to be absent altogether; a header with an empty value would not compare
      // equal to none.
      EXPECT_EQ(request_header(raw, "Content-Type"), std::nullopt);
      EXPECT_EQ(request_body(raw), "");
    }
  }
  // A schema that is not JSON comes back as it is.
  auto peer = answering("not json \xFF");
  const auto schema = SettingsArea::machine(Client::create(peer->url())).schema();
  ASSERT_TRUE(schema);
  // The byte FF cannot occur in UTF-8, so it arrives as U+FFFD, written EF BF BD; the readable
  // part before it is unchanged.
  EXPECT_EQ(*schema, "not json \xEF\xBF\xBD");
}

TEST(StockBinding, BindsByTheArgumentAloneAndScopesPaths) {
  // No request is made in this test, so nothing needs to listen at this address; binding and path
  // building work on the client's own values.
  const Client plain = Client::create("http://127.0.0.1:1/");
  struct Bind {
    std::optional<std::string_view> text;
    std::optional<std::string> bound;
  };
  // Blanks are trimmed at both ends, including the Unicode ones U+00A0, U+3000 and U+2028 of the
  // second row, while the blank inside "stock 2" stays. A text that is empty after trimming binds
  // no stock, just as passing none does.
  const Bind binds[] = {
      {" stock-2\t", "stock-2"},
      {"\xC2\xA0\xE3\x80\x80stock 2\xE2\x80\xA8", "stock 2"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Bind& b : binds) {
    const Client bound = plain.for_stock(api_model::optional_id<StockId>(b.text));
    EXPECT_EQ(api_model::id_text(bound.stock()), b.bound) << (b.text ? *b.text : "none");
    EXPECT_EQ(bound.base(), plain.base());
    // Compares addresses, not contents: a bound client must refer to the very settings object of
    // the client it came from, so an equal copy would fail.
    EXPECT_EQ(&bound.settings(), &plain.settings());  // one shared agent
  }
  const Client stock2 = plain.for_stock(StockId("stock-2"));
  // Binding again replaces the earlier stock and does not add to it: none clears it, "stock-3"
  // takes its place. The last check shows that for_stock returns a new client and leaves the one
  // it is called on bound to "stock-2".
  EXPECT_EQ(stock2.for_stock(std::nullopt).stock(), std::nullopt);
  EXPECT_EQ(stock2.for_stock(StockId("stock-3")).stock(), std::optional(StockId("stock-3")));
  EXPECT_EQ(stock2.stock(), std::optional(StockId("stock-2")));

  struct Scoped {
    std::optional<std::string_view> stock;
    std::string_view design;
    std::string_view rest;
    std::string_view path;
  };
  // The design and stock ids are encoded here, but `rest` is passed through untouched: the piece
  // id is already written p%2F1 and must not become p%252F1. The stock follows "&" when `rest`
  // brings a query, as "/sheet?face=back" does, and "?" otherwise.
  const Scoped scoped[] = {
      {std::nullopt, "d1", "/sizing", "/designs/d1/sizing"},
      {"stock 2", "d1", "/sheet?face=back", "/designs/d1/sheet?face=back&stock=stock%202"},
      {"stock-2", "a/b", "/layout/place", "/designs/a%2Fb/layout/place?stock=stock-2"},
      {"s/1", "d", "/pieces/" "p%2F1" "/outline", "/designs/d/pieces/p%2F1/outline?stock=s%2F1"},
      {std::nullopt, "a b", "/tabs", "/designs/a%20b/tabs"},
  };
  for (const Scoped& s : scoped) {
    const Client bound = plain.for_stock(api_model::optional_id<StockId>(s.stock));
    EXPECT_EQ(stock_scoped_path(bound, s.design, s.rest), s.path);
  }
}

TEST(StockBinding, LibraryStockDecoding) {
  const DecodeCase cases[] = {
      {R"({"name":"Birch 6","params":{"T":6},"extra":[1]})", R"(["Birch 6",{"T":6}])"},
      {"{}", R"(["",{}])"},
      {R"(["Oak",{}])", R"(["Oak",{}])"},
      {R"(["Oak"])", R"(["Oak",{}])"},
      {R"({"params":null})", R"(["",{}])"},
      {R"({"name":"a","name":"b"})", "fail: duplicate field `name`"},
      {R"({"name":null})", "fail: invalid type: null"},
      {R"({"params":[1]})", "fail: expected a map"},
      {R"(["a",{},3])", "fail: invalid length 3"},
      {"5", "fail: invalid type: integer `5`"},
      {"null", "fail: invalid type: null"},
      {"", "fail: "},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.body);
    // The decoder runs directly on the text, without a peer or a path, so a failure carries the
    // reader's message without the "answer to" prefix that check_decoding expects.
    Result<LibraryStock> read = api_model::read_json_text(c.body, decode_library_stock);
    if (c.expected.starts_with("fail: ")) {
      ASSERT_FALSE(read);
      EXPECT_NE(read.error().message.find(c.expected.substr(6)), std::string::npos) << read.error().message;
    } else {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(json::array({read->name, read->params}).dump(), c.expected);
    }
  }
}

using ServedCatalog = calls_testing::ServedCalls;

TEST_F(ServedCatalog, TheRealCatalogHangsTogether) {
  const auto shelves = categories(client_);
  ASSERT_TRUE(shelves) << shelves.error().message;
  const auto list = products(client_);
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_FALSE(list->empty());
  // All ids are collected before any parent is looked up, so the check does not depend on a parent
  // being listed ahead of its children.
  std::set<std::string> shelf_ids;
  for (const CategoryView& shelf : *shelves) shelf_ids.insert(shelf.id);
  for (const CategoryView& shelf : *shelves) {
    if (shelf.parent) {
      EXPECT_TRUE(shelf_ids.contains(*shelf.parent)) << shelf.id;
    }
  }

  // Field for field what curl reads.
  const json seen_products = curl("GET", "/products").value();
  // The sizes are asserted before the loops, because the elements are then paired by index; this
  // also requires the client to keep the server's order.
  ASSERT_EQ(seen_products.size(), list->size());
  const json seen_shelves = curl("GET", "/categories").value();
  ASSERT_EQ(seen_shelves.size(), shelves->size());
  for (std::size_t i = 0; i < shelves->size(); ++i) {
    EXPECT_EQ((*shelves)[i].id, seen_shelves[i]["id"]);
    // A member the server leaves out decodes to an empty text, so the curl side falls back to the
    // same default before the two are compared.
    EXPECT_EQ((*shelves)[i].label, seen_shelves[i].value("label", ""));
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    const ProductSummary& product = (*list)[i];
    const json& seen = seen_products[i];
    SCOPED_TRACE(product.id);
    EXPECT_EQ(product.id, seen["id"]);
    EXPECT_EQ(product.title, seen.value("title", ""));
    EXPECT_EQ(product.category, seen.value("category", ""));
    EXPECT_EQ(product.category_label, seen.value("category_label", ""));
    EXPECT_EQ(product.description, seen.value("description", ""));
    EXPECT_TRUE(shelf_ids.contains(product.category));
    const json presets = seen.value("size_presets", json::array());
    ASSERT_EQ(product.size_presets.size(), presets.size());
    for (std::size_t p = 0; p < presets.size(); ++p) {
      EXPECT_EQ(product.size_presets[p].id, presets[p]["id"]);
      // Comparing the dumps also compares the order of the parameters, and an absent `params`
      // counts as the empty object on both sides.
      EXPECT_EQ(product.size_presets[p].params.dump(), presets[p].value("params", json::object()).dump());
      // An absent `when` and a null one both have to decode to none.
      EXPECT_EQ(product.size_presets[p].when.has_value(), presets[p].contains("when") && !presets[p]["when"].is_null());
    }
    const json roles = seen.value("stock_roles", json::array());
    ASSERT_EQ(product.stock_roles.size(), roles.size());
    for (std::size_t r = 0; r < roles.size(); ++r) EXPECT_EQ(product.stock_roles[r].id, roles[r]["id"]);

    const auto text = product_text(client_, product.id);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_TRUE(json::accept(*text));
    // The product comes back as text, so it must equal curl's body byte for byte. product_text
    // encodes the id itself, whereas the path for curl has to be encoded here.
    EXPECT_EQ(*text, curl("GET", "/products/" + encode_path_segment(product.id)).body);
  }

  const auto unknown = product_text(client_, "no/such product");
  ASSERT_FALSE(unknown);
  // The slash and the blank of the id must travel as %2F and %20 within one path segment; equal
  // refusals show that the client asked for the same path as curl.
  expect_same_refusal(unknown.error(), curl("GET", "/products/no%2Fsuch%20product"));
}

TEST_F(ServedCatalog, PacksChangeAndRefuseUnknownIds) {
  const auto loaded = packs(client_);
  ASSERT_TRUE(loaded) << loaded.error().message;
  ASSERT_FALSE(loaded->empty());
  std::vector<std::string> all;
  for (const PackView& pack : *loaded) all.push_back(pack.id);

  // With every pack off, the answer still lists all of them, each with `enabled` false, and the
  // catalog offers no products.
  const auto none = set_enabled_packs(client_, {});
  ASSERT_TRUE(none) << none.error().message;
  ASSERT_EQ(none->size(), loaded->size());
  for (const PackView& pack : *none) EXPECT_FALSE(pack.enabled) << pack.id;
  const auto offered = products(client_);
  ASSERT_TRUE(offered);
  EXPECT_TRUE(offered->empty());

  // The list sent is the complete choice and not an addition to the current one, so exactly the
  // named pack is on afterwards.
  const auto first = set_enabled_packs(client_, {all.front()});
  ASSERT_TRUE(first) << first.error().message;
  for (const PackView& pack : *first) EXPECT_EQ(pack.enabled, pack.id == all.front()) << pack.id;
  const json seen = curl("GET", "/packs").value();
  ASSERT_EQ(seen.size(), first->size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ((*first)[i].id, seen[i]["id"]);
    EXPECT_EQ((*first)[i].title, seen[i]["title"]);
    EXPECT_EQ((*first)[i].version, seen[i]["version"]);
    EXPECT_EQ((*first)[i].enabled, seen[i]["enabled"]);
  }

  // One unknown id refuses the whole request even though the other id is valid. The quotes in the
  // unknown id also test its escaping, which the curl body below has to spell out by hand.
  const auto refused = set_enabled_packs(client_, {all.front(), "no \"such\" pack"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "unknown_pack");
  EXPECT_EQ(refused.error().status, 400);
  expect_same_refusal(refused.error(), curl("PUT", "/packs", R"({"enabled":[")" + all.front() + R"(","no \"such\" pack"]})"));
  const auto after = packs(client_);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, *first);  // the choice stayed as it was
  // Turns on every pack listed at the start, whichever of them were on then, so the server is not
  // left with a single pack.
  ASSERT_TRUE(set_enabled_packs(client_, all));
}

TEST_F(ServedCatalog, SettingsSectionsAndSetup) {
  const auto fresh = setup(client_);
  ASSERT_TRUE(fresh) << fresh.error().message;
  // This holds only while no setup has been saved on the server, so it has to come before the
  // first patch, after which `saved` is true.
  EXPECT_EQ(*fresh, (SetupView{false, json::object()}));
  const auto saved = patch_setup(client_, json::parse(R"({"T":6.35,"MATERIAL":"Walnut"})"));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_TRUE(saved->saved);
  EXPECT_EQ(saved->stock.dump(), curl("GET", "/setup").value()["stock"].dump());
  EXPECT_EQ(saved->stock.dump(), R"({"T":6.35,"MATERIAL":"Walnut"})");

  // A refused patch must change nothing, not even the members that come before the offending one:
  // the read below still has T at 6.35 and not 3.
  const json bad = json::parse(R"({"T":3,"BED_X":1})");
  const auto refused = patch_setup(client_, bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid_params");
  // patch_setup wraps its argument in a "patch" member by itself; the curl body has to add that
  // wrapper to be the same request.
  expect_same_refusal(refused.error(), curl("PATCH", "/setup", json({{"patch", bad}}).dump()));
  const auto kept = setup(client_);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, *saved);

  const auto schema = setup_schema(client_);
  ASSERT_TRUE(schema);
  EXPECT_EQ(*schema, curl("GET", "/setup/schema").body);

  const SettingsArea machine = SettingsArea::machine(client_);
  const auto patched = machine.patch(json::parse(R"({"BED_X":600,"BED_Y":400})"));
  ASSERT_TRUE(patched) << patched.error().message;
  EXPECT_EQ(patched->dump(), curl("GET", "/machine").body);
  // Patching BED_X with null removes the member instead of storing a null, and BED_Y, which this
  // patch does not name, keeps its 400 from the patch before.
  const auto cleared = machine.patch(json::parse(R"({"BED_X":null})"));
  ASSERT_TRUE(cleared) << cleared.error().message;
  EXPECT_FALSE(cleared->contains("BED_X"));
  EXPECT_EQ((*cleared)["BED_Y"], 400);
  const auto got = machine.get();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, *cleared);
  const auto too_big = machine.patch(json::parse(R"({"BED_X":20000})"));
  ASSERT_FALSE(too_big);
  expect_same_refusal(too_big.error(), curl("PATCH", "/machine", R"({"patch":{"BED_X":20000}})"));
  const auto machine_schema = machine.schema();
  ASSERT_TRUE(machine_schema);
  EXPECT_EQ(*machine_schema, curl("GET", "/machine/schema").body);

  const SettingsArea maker = SettingsArea::maker_profile(client_);
  const auto named = maker.patch(json::parse(R"({"MAKER_NAME":"Ada"})"));
  ASSERT_TRUE(named) << named.error().message;
  // The answer holds this one member, so the machine values patched above have not reached the
  // maker profile. It also relies on the profile being empty beforehand.
  EXPECT_EQ(named->dump(), R"({"MAKER_NAME":"Ada"})");
  const auto maker_schema = maker.schema();
  ASSERT_TRUE(maker_schema);
  EXPECT_TRUE(json::accept(*maker_schema));
}

TEST_F(ServedCatalog, TheStockLibraryDecodes) {
  // The name contains a blank and is part of the path, so it goes out as Birch%206. The body
  // carries the params alone, and the stored record takes its name from the path.
  const std::string put_path = "/stock-library/" + encode_path_segment("Birch 6");
  ClientResult<Answer> stored = client_.request("PUT", put_path, R"({"params":{"T":6,"MATERIAL":"Birch"}})");
  ASSERT_TRUE(stored) << stored.error().text();
  // The record is fetched with a plain request and decoded as a separate step; the path is passed
  // along again for the message of a failed decoding.
  const auto one = decode_answer(put_path, *stored, decode_library_stock);
  ASSERT_TRUE(one) << one.error().message;
  EXPECT_EQ(one->name, "Birch 6");
  EXPECT_EQ(one->params.dump(), R"({"T":6,"MATERIAL":"Birch"})");
  ClientResult<Answer> answer = client_.request("GET", "/stock-library");
  ASSERT_TRUE(answer) << answer.error().message;
  // list_form turns the decoder of one record into a decoder of an array of them, so single
  // records and the list are read by the same rules.
  const auto library = decode_answer("/stock-library", *answer, api_model::list_form(decode_library_stock));
  ASSERT_TRUE(library) << library.error().message;
  const json seen = curl("GET", "/stock-library").value();
  ASSERT_EQ(library->size(), seen.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ((*library)[i].name, seen[i]["name"]);
    EXPECT_EQ((*library)[i].params.dump(), seen[i]["params"].dump());
  }
  // The library may hold other records as well, so the new one is searched for by name and not
  // expected at a fixed position.
  bool found = false;
  for (const LibraryStock& stock : *library) found = found || stock.name == "Birch 6";
  EXPECT_TRUE(found);
}

}  // namespace calls_catalog_test
}  // namespace kolvo::client
