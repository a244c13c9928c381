// The sheet, placements, sizing, warnings and item-render calls: their
// decoders on answers our server never writes, their request paths on a
// scripted peer, and on the real server a nested design whose sizing equals
// the summary of its latest design-updated frame, whose placements carry
// invertible flipped transforms lying inside the sheet drawing (which
// xmllint accepts), whose renders libpng decodes, and whose warnings name
// the pack an item lacks; each answer equal to what curl reads.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "client/calls_catalog.h"
#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "client/calls_stock.h"
#include "client/calls_tests/calls_test_support.h"
#include "client/calls_tests/decode_cases.h"
#include "client/subscription/design_events.h"
#include "client/testing/scripted_peer.h"
#include "design/catalog_shelves.h"
#include "service/ws_client.h"

namespace kolvo::client {
namespace calls_sheet_test {

using namespace std::chrono_literals;
using calls_testing::DecodeCase;
using calls_testing::json;
using calls_testing::request_line;
using testing::http_answer;
using testing::ScriptedPeer;

// Writes each transform as an inner array in the order a to f, whichever form the answer used, so
// that rows from array and object spellings can be compared.
json dump_placements(const std::vector<PartPlacement>& list) {
  json out = json::array();
  for (const PartPlacement& p : list) {
    const SvgMatrix& m = p.affine;
    out.push_back({p.name, p.scope, p.index, p.local_width, p.local_height, {m.a, m.b, m.c, m.d, m.e, m.f}});
  }
  return out;
}

// The order of these six values is also the order in which the array form of the answer is read,
// so [3,5,true,0] means 3 parts, 5 pieces, fitting, none unplaced.
json dump_sizing(const SizingReport& r) {
  return json{r.parts, r.pieces, r.fits, r.unplaced, r.back_boards, r.board_use};
}

json dump_warnings(const std::vector<CamWarning>& list) {
  json out = json::array();
  // A warning without a pack dumps as null, which keeps it apart from one whose pack is an empty
  // string. Both arms of the choice have to be JSON values for the expression to compile.
  for (const CamWarning& w : list) out.push_back({w.code, w.message, w.pack ? json(*w.pack) : json()});
  return out;
}

TEST(SheetDecoding, Placements) {
  // The outer list is stricter than the fields inside it: null in its place is an error, while a
  // null number or a null transform reads as zeros. A transform may be an array or an object.
  // [1,2] fills a and b and leaves the other four at 0, a seventh value is refused, and an unknown
  // member such as "g" is skipped with all it contains.
  const DecodeCase cases[] = {
      {"[]", "[]"},
      {"null", "fail: invalid type: null, expected a sequence"},
      {"{}", "fail: invalid type: map, expected a sequence"},
      {"", "fail: "},
      {R"([{"name":"long_wall"}])", R"([["long_wall","",0,0,0,[0,0,0,0,0,0]]])"},
      {R"([{"index":null,"local_width":null,"local_height":2.5,"affine":null}])", R"([["","",0,0,2.5,[0,0,0,0,0,0]]])"},
      {R"([{"index":2147483648}])", "fail: invalid value: integer `2147483648`"},
      {R"([{"index":1.5}])", "fail: invalid type: floating point `1.5`"},
      {R"([{"name":null}])", "fail: invalid type: null"},
      {R"([{"scope":null}])", "fail: invalid type: null"},
      {R"([{"affine":[1,0,0,-1,10,20]}])", R"([["","",0,0,0,[1,0,0,-1,10,20]]])"},
      {R"([{"affine":[1,2]}])", R"([["","",0,0,0,[1,2,0,0,0,0]]])"},
      {R"([{"affine":[1,0,0,-1,10,20,7]}])", "fail: invalid length 7"},
      {R"([{"affine":{"a":1,"d":-1,"g":{"h":[1]},"f":null}}])", R"([["","",0,0,0,[1,0,0,-1,0,0]]])"},
      {R"([{"affine":{"a":1,"a":2}}])", "fail: duplicate field `a`"},
      {R"([{"affine":"identity"}])", "fail: expected struct Affine"},
      {R"([{"name":"a","name":"b"}])", "fail: duplicate field `name`"},
      {R"([["side","item-0 product-tray",3,100,50,{"a":0,"b":-1,"c":-1,"d":0,"e":60,"f":110}]])",
       R"([["side","item-0 product-tray",3,100,50,[0,-1,-1,0,60,110]]])"},
      {R"([7])", "fail: invalid type: integer `7`, expected struct PartPlacement"},
      {"[] x", "fail: trailing characters"},
  };
  for (const DecodeCase& c : cases)
    calls_testing::check_decoding(c, "/designs/d1/placements", [](const Client& cl) { return placements(cl, "d1"); },
                                  dump_placements);

  // [1, 0, 0, -1, 10, 20] carries the part point (5, 5) to the sheet point (15, 15).
  const SvgMatrix m{1, 0, 0, -1, 10, 20};
  EXPECT_EQ(m.a * 5 + m.c * 5 + m.e, 15);
  EXPECT_EQ(m.b * 5 + m.d * 5 + m.f, 15);
}

TEST(SheetDecoding, SizingWarningsAndNumberLists) {
  // Both lists may be null as a whole and then read as empty, but a null inside either is an
  // error. Values are not judged, so -1 parts passes. The array form may stop early and leaves the
  // rest at their defaults, but a seventh value is refused.
  const DecodeCase sizing_cases[] = {
      {"{}", R"([0,0,false,0,[],[]])"},
      {"[]", R"([0,0,false,0,[],[]])"},
      {R"([3,5,true,0])", R"([3,5,true,0,[],[]])"},
      {R"({"parts":null,"fits":null,"back_boards":null,"board_use":null})", R"([0,0,false,0,[],[]])"},
      {R"({"back_boards":[1,null]})", "fail: invalid type: null"},
      {R"({"board_use":[1,0.25]})", R"([0,0,false,0,[],[1.0,0.25]])"},
      {R"({"board_use":[0.5,null]})", "fail: invalid type: null, expected f64"},
      {R"({"parts":2.5})", "fail: invalid type: floating point `2.5`"},
      {R"({"parts":2147483648})", "fail: invalid value: integer `2147483648`"},
      {R"({"parts":-1,"back_boards":[2,3],"extra":{"x":[]}})", R"([-1,0,false,0,[2,3],[]])"},
      {R"({"fits":true,"fits":false})", "fail: duplicate field `fits`"},
      {R"([1,2,true,0,[],[],9])", "fail: invalid length 7"},
      {"null", "fail: invalid type: null, expected struct SizingReport"},
  };
  for (const DecodeCase& c : sizing_cases)
    calls_testing::check_decoding(c, "/designs/d1/sizing", [](const Client& cl) { return sizing(cl, "d1"); },
                                  dump_sizing);

  // Only the pack may be null. A missing message reads as an empty string, a missing pack as none,
  // and a null code is refused. In the array form ["d"] sets the code alone.
  const DecodeCase warning_cases[] = {
      {"[]", "[]"},
      {"null", "fail: invalid type: null, expected a sequence"},
      {R"([{"code":"board_off_bed","message":"The board is larger than the bed."}])",
       R"([["board_off_bed","The board is larger than the bed.",null]])"},
      {R"([{"code":"locked_pack","message":"m","pack":null}])", R"([["locked_pack","m",null]])"},
      {R"([{"code":"locked_pack","pack":"kolvo-storage"}])", R"([["locked_pack","","kolvo-storage"]])"},
      {R"([["a","b","c"],["d"]])", R"([["a","b","c"],["d","",null]])"},
      {R"([{"code":null,"message":"m"}])", "fail: invalid type: null"},
      {R"([{"code":"a","code":"b"}])", "fail: duplicate field `code`"},
      {R"(["just text"])", "fail: expected struct CamWarning"},
  };
  for (const DecodeCase& c : warning_cases)
    calls_testing::check_decoding(c, "/designs/d1/warnings",
                                  [](const Client& cl) { return design_warnings(cl, "d1"); }, dump_warnings);

  // The list reader is tried on its own here, without a client or a request, because it reads one
  // value from inside a larger answer.
  struct ListCase {
    const char* text;
    std::optional<std::vector<double>> expected;  // none: an error
  };
  const ListCase lists[] = {
      {"null", std::vector<double>{}},
      {" [1, 2.5] ", std::vector<double>{1, 2.5}},
      {"[]", std::vector<double>{}},
      {"[1, null]", std::nullopt},
      {"[\"1\"]", std::nullopt},
      {"{}", std::nullopt},
      {"3", std::nullopt},
  };
  for (const ListCase& c : lists) {
    SCOPED_TRACE(c.text);
    api_model::JsonReader in(c.text);
    const Result<std::vector<double>> read = read_number_list(in);
    // This has to be an ASSERT: once both sides agree on success, the expected list is known to be
    // there and can be dereferenced below.
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.expected);
    } else if (std::string(c.text) == "{}" || std::string(c.text) == "3") {
      // The wording is checked only where the value is not a list at all. For a bad element inside
      // a list, failing is enough.
      EXPECT_NE(read.error().message.find("expected a sequence"), std::string::npos) << read.error().message;
    }
  }
}

TEST(SheetCallBytes, PathsAndQueries) {
  struct Sent {
    std::optional<std::string> stock;
    std::function<void(const Client&)> call;
    std::string line;
  };
  // Placements, sizing and the sheet carry the client's stock in the query. Warnings and renders
  // leave it out even when the client is bound, as their rows with "stock-2" show. The ampersand
  // in "s&1" becomes %26, since a bare one would end the stock's value and start another
  // parameter.
  const Sent sent[] = {
      {std::nullopt, [](const Client& c) { (void)placements(c, "d1"); }, "GET /designs/d1/placements HTTP/1.1"},
      {"stock-2", [](const Client& c) { (void)placements(c, "d1"); },
       "GET /designs/d1/placements?stock=stock-2 HTTP/1.1"},
      {std::nullopt, [](const Client& c) { (void)sizing(c, "a b/c"); }, "GET /designs/a%20b%2Fc/sizing HTTP/1.1"},
      {"stock-2", [](const Client& c) { (void)sizing(c, "d1"); }, "GET /designs/d1/sizing?stock=stock-2 HTTP/1.1"},
      {"s&1", [](const Client& c) { (void)sheet_svg(c, "d1"); }, "GET /designs/d1/sheet?stock=s%261 HTTP/1.1"},
      {std::nullopt, [](const Client& c) { (void)sheet_svg(c, "d1"); }, "GET /designs/d1/sheet HTTP/1.1"},
      {"stock-2", [](const Client& c) { (void)design_warnings(c, "d 1"); }, "GET /designs/d%201/warnings HTTP/1.1"},
      {"stock-2", [](const Client& c) { (void)render_item(c, "d1", ItemId("a/b")); },
       "GET /designs/d1/items/a%2Fb/render?size=800 HTTP/1.1"},
  };
  for (const Sent& s : sent) {
    SCOPED_TRACE(s.line);
    // One canned answer serves every row: "[]" is an empty list for the list calls and a sizing
    // report of defaults in array form, while the sheet and the render hand back the body without
    // parsing it.
    ScriptedPeer peer({{http_answer(200, "application/json", "[]")}});
    s.call(Client::create(peer.url()).for_stock(api_model::optional_id<StockId>(s.stock)));
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(request_line(peer.requests().at(0)), s.line);
    // These are all plain reads, so nothing may follow the headers.
    EXPECT_EQ(calls_testing::request_body(peer.requests().at(0)), "");
  }

  // The render's body is not examined; the sheet's invalid UTF-8 is replaced.
  ScriptedPeer peer({{http_answer(200, "text/plain", "not a picture")}, {http_answer(200, "image/svg+xml", "<svg>\xFF</svg>")},
                     {http_answer(422, "application/json", R"({"code":"no_assembled_view","message":"item 2 has no assembled view"})")}});
  const Client client = Client::create(peer.url());
  // The calls below have to keep the order of the answers scripted above: picture, sheet, refusal.
  const auto picture = render_item(client, "d1", ItemId("1"));
  ASSERT_TRUE(picture) << picture.error().text();
  EXPECT_EQ(picture->status, 200);
  // Success depends on the status alone. Neither the text/plain type nor the bytes make the call
  // fail, so a caller has to decode the picture to learn whether it is one.
  EXPECT_EQ(picture->body, "not a picture");
  const auto sheet = sheet_svg(client, "d1");
  ASSERT_TRUE(sheet) << sheet.error().text();
  // The single bad byte becomes EF BF BD, the UTF-8 form of the replacement character, and the
  // text around it is kept.
  EXPECT_EQ(*sheet, "<svg>\xEF\xBF\xBD</svg>");
  const auto refused = render_item(client, "d1", ItemId("2"));
  ASSERT_FALSE(refused);
  // The code and the message come from the JSON body and the number from the HTTP status.
  EXPECT_EQ(refused.error(), (ClientError{"no_assembled_view", "item 2 has no assembled view", 422}));
}

// The longer side and the shorter one of a PNG as libpng reads it, or none.
std::optional<std::pair<png_uint_32, png_uint_32>> png_size(const std::string& bytes) {
  // libpng's simplified reader requires a zeroed structure with its version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // The format must be chosen before the buffer is sized, because PNG_IMAGE_SIZE is computed from
  // it. At four bytes a pixel, 800 by 600 needs 1,920,000 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  // Decoding the pixels, and not just the header, also catches a picture cut short. A stride of 0
  // means tightly packed rows, and RGBA output needs neither a background nor a colour map.
  const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  // This releases the reader's internal state only; the width and height stay readable for the
  // result below.
  png_image_free(&image);
  if (!read) return std::nullopt;
  // The longer side comes first, so a caller can test it without knowing whether the picture is
  // upright or wide.
  return std::pair{std::max(image.width, image.height), std::min(image.width, image.height)};
}

// The latest design-updated frame of a design's event stream.
class LatestUpdate {
 public:
  // The handler keeps a pointer to this object, so the object has to outlive the stream it is
  // given to.
  service::WsHandlers handlers() {
    service::WsHandlers h;
    h.on_frame = [this](json value) -> std::optional<std::string> {
      std::optional<DesignStreamEvent> event = decode_design_event(std::move(value));
      // A frame that decodes to no known event is passed over, and so is an event of another kind.
      // Neither disturbs the stored one.
      if (!event) return std::nullopt;
      if (const auto* updated = std::get_if<DesignUpdated>(&*event)) {
        // The stream may deliver frames while the test waits in at(), so the stored frame is
        // touched only under the lock.
        std::lock_guard lock(mutex_);
        latest_ = *updated;
        changed_.notify_all();
      }
      return std::nullopt;
    };
    return h;
  }
  // The frame of `revision`, waited for within 30 s.
  std::optional<DesignUpdated> at(std::int32_t revision) {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so a frame that arrived earlier counts. A newer
    // revision also satisfies it, which is why the caller compares the revision itself. When the
    // time runs out the result is empty.
    if (!changed_.wait_for(lock, 30s, [&] { return latest_ && latest_->revision >= revision; })) return std::nullopt;
    return latest_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<DesignUpdated> latest_;
};

class ServedSheet : public calls_testing::ServedCalls {
 protected:
  // A test may name its own products, repeats included, as the sizing test does with two trays.
  void open_nested_design(std::vector<const char*> products = {"stackable_bin", "tray", "desk_sign"}) {
    const auto created = new_design(client_);
    ASSERT_TRUE(created) << created.error().text();
    id_ = created->id;
    for (const char* product : products) {
      const auto added = add_item(client_, id_, product);
      ASSERT_TRUE(added) << product << ": " << added.error().text();
      // Each addition answers with the whole design, so the last one leaves the current revision
      // and the full item list here. The tests wait for that revision and walk those items.
      design_ = *added;
    }
  }
  std::string id_;
  DesignView design_;
};

TEST_F(ServedSheet, SizingPlacementsAndSheetOfANestedDesign) {
  // Declared before the stream and so destroyed after it, which keeps the handler's pointer valid
  // for as long as frames can arrive.
  LatestUpdate updates;
  // Two trays and a sign on one stock.
  open_nested_design({"tray", "desk_sign", "tray"});
  ASSERT_FALSE(HasFailure());
  auto stream = service::WsClient::create(
                    "ws://127.0.0.1:" + std::to_string(server_->port()) + "/designs/" + id_ + "/events", 10s)
                    ->connect(updates.handlers());
  ASSERT_TRUE(stream) << stream.error().message;

  const auto report = sizing(client_, id_);
  ASSERT_TRUE(report) << report.error().text();
  // No edit follows the connection, so the frame awaited is for a revision the design had reached
  // before the stream was opened.
  const std::optional<DesignUpdated> frame = updates.at(design_.revision);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->revision, design_.revision);
  // The comparison makes sense only because the line above has established that both describe the
  // same revision.
  EXPECT_EQ(*report, frame->sheet_summary);
  const json seen_sizing = curl("GET", "/designs/" + id_ + "/sizing").value();
  EXPECT_EQ(dump_sizing(*report), json({seen_sizing["parts"], seen_sizing["pieces"], seen_sizing["fits"],
                                        seen_sizing["unplaced"], seen_sizing["back_boards"], seen_sizing["board_use"]}));
  EXPECT_TRUE(report->fits);
  EXPECT_EQ(report->unplaced, 0);
  EXPECT_GE(report->pieces, 3);

  const auto placed = placements(client_, id_);
  ASSERT_TRUE(placed) << placed.error().text();
  // Each piece has a placement because none was left unplaced.
  EXPECT_EQ(static_cast<std::int32_t>(placed->size()), report->pieces);
  const json seen = curl("GET", "/designs/" + id_ + "/placements").value();
  ASSERT_TRUE(seen.is_array()) << seen.dump();
  json seen_rows = json::array();
  for (const json& p : seen) {
    const json& m = p["affine"];
    // The rows are rebuilt from the member names in the raw answer, so a decoder that swapped b
    // and c, for example, would show up as a difference.
    seen_rows.push_back({p["name"], p["scope"], p["index"], p["local_width"], p["local_height"],
                         {m["a"], m["b"], m["c"], m["d"], m["e"], m["f"]}});
  }
  EXPECT_EQ(dump_placements(*placed), seen_rows);

  const auto svg = sheet_svg(client_, id_);
  ASSERT_TRUE(svg) << svg.error().text();
  EXPECT_EQ(*svg, curl("GET", "/designs/" + id_ + "/sheet").body);
  server::testing::write_whole_file(folder_.path() + "/sheet.svg", *svg);
  // xmllint exits with 0 when the file is well-formed XML. Its error output is captured so that a
  // failure prints the reason.
  const auto lint = test_support::run_program({"/usr/bin/xmllint", "--noout", folder_.path() + "/sheet.svg"},
                                              test_support::ErrorOutput::captured);
  EXPECT_EQ(lint.status, 0) << lint.output;
  std::smatch box;
  // The raw string needs its own delimiter because the pattern contains a parenthesis followed by
  // a quote, which would end a plain one.
  ASSERT_TRUE(std::regex_search(*svg, box, std::regex(R"re(viewBox="([^"]+)")re"))) << svg->substr(0, 300);
  std::istringstream numbers(box[1].str());
  double min_x = 0, min_y = 0, width = 0, height = 0;
  // The four numbers must be separated by spaces. At a comma the extraction would stop, the width
  // would stay 0 and the next check would fail.
  numbers >> min_x >> min_y >> width >> height;
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);

  constexpr double kTolerance = 1e-9;
  for (const PartPlacement& p : *placed) {
    SCOPED_TRACE(p.name + " " + std::to_string(p.index));
    const SvgMatrix& m = p.affine;
    const double det = m.a * m.d - m.b * m.c;
    // A determinant of -1 means a mirrored copy at true size. [1,0,0,-1] gives 1*-1 - 0*0 = -1,
    // and the quarter-turned [0,-1,-1,0] gives 0*0 - (-1*-1) = -1. It also rules out a division by
    // zero in the inverse below.
    EXPECT_NEAR(det, -1.0, kTolerance);
    EXPECT_GT(p.local_width, 0);
    EXPECT_GT(p.local_height, 0);
    // Four corners are enough: the transform is affine, so when they lie inside the drawing the
    // whole rectangle does. The first pair is written with its type because the bare braces after
    // it can't supply one.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {p.local_width, 0.0}, {0.0, p.local_height},
                               {p.local_width, p.local_height}}) {
      const double sx = m.a * x + m.c * y + m.e;
      const double sy = m.b * x + m.d * y + m.f;
      EXPECT_GE(sx, min_x - 1e-6);
      EXPECT_LE(sx, min_x + width + 1e-6);
      EXPECT_GE(sy, min_y - 1e-6);
      EXPECT_LE(sy, min_y + height + 1e-6);
      // Back into the part's frame, as a click on the preview is.
      const double u = sx - m.e;
      const double v = sy - m.f;
      // Undoes the shift, then applies the inverse of the 2 by 2 part. With [1,0,0,-1,10,20] the
      // sheet point (15,15) gives u = 5 and v = -5, so x = -1*5 / -1 = 5 and y = 1*-5 / -1 = 5.
      EXPECT_NEAR((m.d * u - m.c * v) / det, x, 1e-6);
      EXPECT_NEAR((m.a * v - m.b * u) / det, y, 1e-6);
    }
  }
}

TEST_F(ServedSheet, RendersOfItemsWithAndWithoutAnAssembledView) {
  open_nested_design();
  ASSERT_FALSE(HasFailure());
  int rendered = 0;
  for (const DesignItemView& item : design_.items) {
    SCOPED_TRACE(item.product);
    const auto picture = render_item(client_, id_, item.id);
    // The size in this path has to match the one render_item asks for, so that both requests are
    // the same.
    const auto seen = curl("GET", item_path(id_, item.id, "/render?size=800"));
    if (!picture) {
      // The server's refusal unchanged: "no_assembled_view" (422) for a
      // product that folds no assembled view, or the sentence of a model
      // the server cannot build.
      expect_same_refusal(picture.error(), seen);
      if (picture.error().code == "no_assembled_view") {
        EXPECT_EQ(picture.error().status, 422);
      }
      continue;
    }
    ++rendered;
    EXPECT_EQ(picture->status, 200);
    ASSERT_GE(picture->body.size(), 8u);
    // The eight bytes that open every PNG file. They are compared before decoding, so a wrong kind
    // of answer is reported plainly.
    EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const auto size = png_size(picture->body);
    ASSERT_TRUE(size);
    // The requested size applies to the longer side, so the shorter one is only required to be
    // above zero.
    EXPECT_EQ(size->first, 800u);
    EXPECT_GT(size->second, 0u);
  }
  // The number of pictures goes into the test report; the test itself sets no number of products
  // that must render.
  RecordProperty("rendered", rendered);

  // An item the design does not have.
  const auto missing = render_item(client_, id_, ItemId("no such item"));
  ASSERT_FALSE(missing);
  expect_same_refusal(missing.error(), curl("GET", item_path(id_, ItemId("no such item"), "/render?size=800")));
}

TEST_F(ServedSheet, WarningsNameThePackAKeptAsideItemNeeds) {
  const auto fresh = new_design(client_);
  ASSERT_TRUE(fresh) << fresh.error().text();
  const auto none = design_warnings(client_, fresh->id);
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_TRUE(none->empty());

  const auto with_tray = add_item(client_, fresh->id, "tray");
  ASSERT_TRUE(with_tray) << with_tray.error().text();
  const std::string file = folder_.path() + "/tray.kolvo";
  // The file is saved while the tray's pack is still enabled. Loading it after the pack is
  // switched off is what yields an item whose pack is lacking.
  ASSERT_TRUE(save_design(client_, fresh->id, file));

  // The pack is looked up in the running server's catalog, so the test keeps working if the tray
  // moves to another pack.
  const auto tray_pack = design::pack_of_product(*parts_->app_state().catalog.catalog, "tray");
  ASSERT_TRUE(tray_pack);
  const auto all = packs(client_);
  ASSERT_TRUE(all) << all.error().text();
  std::vector<std::string> others;
  for (const PackView& pack : *all)
    if (pack.id != tray_pack->first) others.push_back(pack.id);
  // The call takes the full list of packs to enable, so leaving one out switches it off.
  ASSERT_TRUE(set_enabled_packs(client_, others));

  const auto loaded = load_design(client_, file);
  ASSERT_TRUE(loaded) << loaded.error().text();
  // The load must succeed with the pack disabled. The client is bound to a stock on purpose: the
  // curl path below has no stock query, and the two answers still have to agree.
  const auto warnings = design_warnings(client_.for_stock(StockId("stock-1")), loaded->id);
  ASSERT_TRUE(warnings) << warnings.error().text();
  const json seen = curl("GET", "/designs/" + loaded->id + "/warnings").value();
  ASSERT_TRUE(seen.is_array()) << seen.dump();
  json seen_rows = json::array();
  // A warning without a pack leaves the member out, and the default turns that into null, as
  // dump_warnings does.
  for (const json& w : seen) seen_rows.push_back({w["code"], w["message"], w.value("pack", json())});
  EXPECT_EQ(dump_warnings(*warnings), seen_rows);
  // Other warnings may stand beside this one, so the first that names a pack is searched for
  // rather than taken by position.
  const auto locked = std::find_if(warnings->begin(), warnings->end(),
                                   [](const CamWarning& w) { return w.pack.has_value(); });
  ASSERT_NE(locked, warnings->end()) << seen.dump();
  EXPECT_EQ(locked->pack, tray_pack->first);
  EXPECT_FALSE(locked->message.empty());

  const auto unknown = design_warnings(client_, "no such design");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().status, 404);
  expect_same_refusal(unknown.error(), curl("GET", "/designs/no%20such%20design/warnings"));
}

}  // namespace calls_sheet_test
}  // namespace kolvo::client
