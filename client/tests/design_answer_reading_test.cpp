// The design answer and its records read from JSON text: each case is a text
// and either a dump of the record read or a piece of the failure sentence.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "client/cam_member.h"
#include "client/design_item.h"
#include "client/design_view.h"

namespace kolvo::client {
namespace design_answer_reading_test {

using api_model::JsonReader;
using nlohmann::ordered_json;

// Compact dumps of the records, enough to see every member.
std::string text_of(const ordered_json& value) { return value.dump(); }
// A present text is quoted and an absent one is a bare dash, so an empty string, shown as two
// quotes, can be told from no value.
std::string opt(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "-"; }
// to_chars without a precision gives the shortest text that reads back to the same double,
// whatever the locale: 5.0 becomes "5" and 0.2 stays "0.2". Such a text fits well within 32
// characters.
std::string num(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string dump(const StockView& s) {
  return "stock{" + s.id + "|" + s.name + "|" + s.given_name + "|" + text_of(s.params) + "}";
}
std::string dump(const KeptAsideItem& k) {
  return "kept{" + std::to_string(k.index) + "|" + k.product + "|" + std::to_string(k.quantity) + "|" + k.reason + "}";
}
// Members passed through opt() can be absent and show a dash; font, placement and anchor are plain
// strings, so an empty one shows as nothing between two commas.
std::string dump(const Decal& d) {
  return "decal{" + opt(d.part) + "," + opt(d.kind) + "," + opt(d.payload) + "," + num(d.x) + "," + num(d.y) + "," +
         num(d.width) + "," + num(d.height) + "," + std::to_string(d.quarter_turns) + "," + opt(d.block) + "," +
         d.font + "," + d.placement + "," + num(d.placement_margin) + "," + d.anchor + "," + num(d.offset_x) + "," +
         num(d.offset_y) + "," + opt(d.id) + "," + opt(d.qr_level) + "," + opt(d.qr_encoding) + "," + opt(d.face) +
         "," + opt(d.fill_finish) + "}";
}
std::string dump(const Mount& m) {
  return "mount{" + m.part + "," + num(m.x) + "," + num(m.y) + "," + num(m.diameter) + "," + num(m.length) + "," +
         num(m.angle) + "," + m.placement + "," + num(m.placement_margin) + "," + m.anchor + "," + num(m.offset_x) +
         "," + num(m.offset_y) + "}";
}
// These must be declared before dump_list. A call inside a template finds ordinary functions only
// where the template is written; argument lookup adds the namespaces of the element's type, which
// for std::string is std and not this one.
std::string dump(const std::string& text);
std::string dump(const Readout& r);
std::string dump(const DesignItemView& i);
template <class T>
std::string dump_list(const std::vector<T>& list) {
  std::string out = "[";
  // `out` holds just the bracket before the first element, so its size is above 1 from the second
  // on and the comma goes between elements. An empty list gives "[]".
  for (const T& element : list) out += (out.size() > 1 ? "," : "") + dump(element);
  return out + "]";
}
std::string dump(const std::string& text) { return "\"" + text + "\""; }
std::string dump(const Readout& r) { return r.label + "=" + r.value; }
// full_height has three states here: absent is "-", true is "full" and false is "stacked". The
// roles are joined as "role:stock;" in the order their container yields them.
std::string dump(const DesignItemView& i) {
  std::string roles;
  for (const auto& [role, stock] : i.stock_roles) roles += role + ":" + stock + ";";
  return "item{" + i.id.text() + "|" + i.product + "|" + std::to_string(i.quantity) + "|" + (i.enabled ? "on" : "off") + "|" +
         i.order + "|" + i.placing.mode + "," + num(i.placing.width) + "," + num(i.placing.length) + "|" +
         text_of(i.params) + "|" + dump_list(i.readouts) + "|" + dump_list(i.decals) + "|" + dump_list(i.mounts) + "|" +
         dump_list(i.warnings) + "|" + i.fits_in.text() + "|" + (i.full_height ? (*i.full_height ? "full" : "stacked") : "-") +
         "|" + opt(i.fill_finish) + "|" + (i.room ? "room" : "-") + "|" + (i.insert ? "insert" : "-") + "|" + i.stock +
         "|" + roles + "}";
}
// Each half is a number or a dash, so a laser with neither value set prints "(-,-)". The CAM cases
// search for that text.
std::string dump(const LaserOverride& l) {
  return "(" + (l.power_percent ? std::to_string(*l.power_percent) : "-") + "," +
         (l.speed_mm ? num(*l.speed_mm) : "-") + ")";
}
// The order and the separators matter to the CamMember test, which builds its expected texts by
// replacing pieces of this one. It relies on the engrave and cut lasers standing side by side, the
// veneer laser just before the ramp angle, and the machine last before the closing brace.
std::string dump(const CamSettings& c) {
  return "cam{" + opt(c.engrave_tool) + "," + opt(c.cut_tool) + ",tabs " + (c.tabs.enabled ? "on " : "off ") +
         num(c.tabs.size) + "," + opt(c.material) + "," + (c.score_outlines ? "score" : "-") + "," +
         opt(c.engrave_machine) + "," + opt(c.cut_machine) + "," + c.fill_mode + "," + num(c.fill_depth_mm) + "," +
         dump(c.engrave_laser) + dump(c.cut_laser) + "," + (c.outline_filled ? "outline" : "-") + "," +
         opt(c.fill_tool) + "," + dump(c.fill_laser) + "," + (c.fill_beam_compensation ? "beam" : "-") + "," +
         num(c.engrave_depth_mm) + "," + (c.pocket_auto_tabs ? "auto" : "-") + "," + num(c.pocket_area_threshold_mm2) +
         "," + num(c.cut_depth_per_pass_mm) + "," + opt(c.veneer_tool) + "," + dump(c.veneer_laser) + "," +
         num(c.ramp_angle_deg) + "," + c.entry_mode + "," + (c.pocket_tabbed_slugs ? "slugs" : "-") + "," +
         opt(c.machine) + "}";
}
// CAM settings equal to the defaults shrink to "default cam", which keeps the expected texts short
// while any differing member still brings out the full dump.
std::string dump(const DesignView& d) {
  return "design{" + d.id + "|" + std::to_string(d.revision) + "|" + text_of(d.stock) + "|" + dump_list(d.stocks) +
         "|" + dump_list(d.items) + "|" + (d.cam == api_model::default_cam_settings() ? "default cam" : dump(d.cam)) +
         "|" + dump_list(d.kept_aside) + "|" + opt(d.file) + "|" + (d.saved ? "saved" : "unsaved") + "}";
}
std::string dump(const ComponentSummary& c) { return "component{" + c.name + "}"; }
std::string dump(const DesignFileView& f) { return "file{" + f.file_name + "|" + f.kolvo_base64 + "}"; }
std::string dump(const OrderPlacing& p) { return p.mode + "," + num(p.width) + "," + num(p.length); }
std::string dump(const std::map<std::string, std::string>& map) {
  std::string out;
  for (const auto& [key, value] : map) out += key + ":" + value + ";";
  return out;
}
// check() calls dump(*read) on whatever its reader returns, so readers that return a list need an
// overload under the same name as those that return one record.
std::string dump(const std::vector<Decal>& list) { return dump_list(list); }
std::string dump(const std::vector<Mount>& list) { return dump_list(list); }
std::string dump(const std::vector<Readout>& list) { return dump_list(list); }
std::string dump(const std::vector<std::string>& list) { return dump_list(list); }
std::string dump(const std::vector<StockView>& list) { return dump_list(list); }
std::string dump(const std::vector<KeptAsideItem>& list) { return dump_list(list); }
std::string dump(const std::vector<DesignItemView>& list) { return dump_list(list); }
std::string dump(const ParamMap& map) { return text_of(map); }

// One row of a table. The prefix of `expected` decides which way check() goes, so no expected dump
// may start with "fails: ".
struct Case {
  std::string text;
  std::string expected;  // the dump, or "fails: " and a piece of the failure
};

// Reads every case's text whole with `reader` and compares.
template <class Reader>
void check(const std::vector<Case>& cases, Reader reader) {
  for (const Case& c : cases) {
    auto read = api_model::read_json_text(c.text, reader);
    if (c.expected.starts_with("fails: ")) {
      // Skips the seven characters of "fails: ". The rest may stand anywhere in the message, so a
      // row can name just the telling words and leave out the position.
      const std::string piece = c.expected.substr(7);
      // An assertion here returns from check(), leaving the later rows unread, because error()
      // below needs a failed result. The EXPECT lines record a mismatch and go on to the next row.
      ASSERT_FALSE(read) << c.text << " read as " << dump(*read);
      EXPECT_NE(read.error().message.find(piece), std::string::npos)
          << c.text << ": " << read.error().message << " lacks " << piece;
    } else {
      // A failed read has no value to dump, so this has to stop before the comparison dereferences
      // it.
      ASSERT_TRUE(read) << c.text << ": " << read.error().message;
      EXPECT_EQ(dump(*read), c.expected) << c.text;
    }
  }
}

// In order: empty id, revision 0, empty stock map, no stocks, no items, default CAM settings,
// nothing kept aside, no file, unsaved.
const std::string kDefaultDesign = "design{|0|{}|[]|[]|default cam|[]|-|unsaved}";

TEST(DesignAnswer, MembersNullAndAbsence) {
  // Null stands for the default in revision, stock, stocks, items, cam, kept_aside and file, but
  // id and saved refuse it. A record may also come as an array that fills the members in order:
  // ["d",3] sets id and revision and leaves the rest at their defaults, while a tenth element is
  // one too many for nine members. Revision takes whole numbers that fit 32 signed bits, so
  // 2147483647 is read and 2147483648 is refused. Unknown members are skipped with all they
  // contain, but a known one given twice is an error.
  check(
      {
          {"{}", kDefaultDesign},
          {"[]", kDefaultDesign},
          {"{}\n", kDefaultDesign},
          {R"({"id":"d1","revision":7,"file":"/a/b.kolvo","saved":true})",
           "design{d1|7|{}|[]|[]|default cam|[]|\"/a/b.kolvo\"|saved}"},
          {R"({"revision":null,"stock":null,"stocks":null,"items":null,"cam":null,"kept_aside":null,"file":null})",
           kDefaultDesign},
          {R"({"revision":-5})", "design{|-5|{}|[]|[]|default cam|[]|-|unsaved}"},
          {R"({"revision":2147483647})", "design{|2147483647|{}|[]|[]|default cam|[]|-|unsaved}"},
          {R"({"revision":2147483648})", "fails: expected i32"},
          {R"({"revision":4294967296})", "fails: expected i32"},
          {R"({"revision":1.5})", "fails: expected i32"},
          {R"({"revision":"3"})", "fails: expected i32"},
          {R"({"id":null})", "fails: expected a string"},
          {R"({"saved":null})", "fails: expected a boolean"},
          {R"({"saved":1})", "fails: expected a boolean"},
          {R"({"id":"a","id":"b"})", "fails: duplicate field `id`"},
          {R"({"extra":[1,2],"more":{"x":{"y":[null]}},"id":"x"})", "design{x|0|{}|[]|[]|default cam|[]|-|unsaved}"},
          {R"(["d",3])", "design{d|3|{}|[]|[]|default cam|[]|-|unsaved}"},
          {R"(["d",3,{},[],[],null,[],null,true,"tenth"])", "fails: expected fewer elements"},
          {R"("text")", "fails: expected struct DesignView"},
          {"null", "fails: expected struct DesignView"},
          {"{} x", "fails: trailing characters"},
          {"", "fails: EOF"},
          {"  ", "fails: EOF"},
          {R"({"id":"x")", "fails: EOF"},
          {R"({"stock":[1]})", "fails: expected a map"},
          {R"({"stocks":{}})", "fails: expected a sequence"},
          {R"({"items":"x"})", "fails: expected a sequence"},
          {R"({"kept_aside":3})", "fails: expected a sequence"},
          {R"({"stocks":["text"]})", "fails: expected struct StockView"},
          {R"({"items":[null]})", "fails: expected struct DesignItemView"},
          {R"({"kept_aside":[1]})", "fails: expected struct KeptAsideItem"},
          // The stock map: the order sent, a repeated key at its first place with the later value.
          {R"({"stock":{"SHEET_W":600,"MATERIAL":"birch","KERF":0.2,"SHEET_W":610,"X":[true,null,{"a":1}]}})",
           R"(design{|0|{"SHEET_W":610,"MATERIAL":"birch","KERF":0.2,"X":[true,null,{"a":1}]}|[]|[]|default cam|[]|-|unsaved})"},
      },
      read_design_view);
}

TEST(DesignAnswer, NotDecodedNamesThePathAndStatus) {
  // An empty body fails as text that ended too early, even under HTTP 200. The failure is reported
  // as a transport error.
  ClientResult<DesignView> empty = decode_design_answer("/designs/d", Answer{200, "", {}});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().code, "transport");
  // The error's own status stays 0; the HTTP status from the answer appears only in the message.
  EXPECT_EQ(empty.error().status, 0);
  EXPECT_TRUE(empty.error().message.starts_with("answer to /designs/d (HTTP 200) not decoded: EOF"))
      << empty.error().message;
  // This text is well-formed JSON and fails on a rule about the value, yet it gets the same prefix
  // with the path and status as a syntax failure.
  ClientResult<DesignView> refused = decode_design_answer("/designs/d", Answer{201, R"({"cam":{"ramp_angle_deg":0}})", {}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(
      refused.error().message.starts_with("answer to /designs/d (HTTP 201) not decoded: ramp_angle_deg must be"))
      << refused.error().message;
  // A 201 answer is decoded like a 200 one; here the status serves only to word a failure.
  ClientResult<DesignView> read = decode_design_answer("/designs", Answer{201, R"({"id":"x","saved":false})", {}});
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->id, "x");
}

TEST(StockAndKeptAside, MembersNullAndAbsence) {
  // The list itself may be null, which reads as empty. Within a stock, null is accepted for
  // given_name and params but refused for name. The params come out in the order sent, B before A,
  // not sorted. A member given twice is refused even when an unknown member stands between the
  // two.
  check(
      {
          {"null", "[]"},
          {"[]", "[]"},
          {R"([{"id":"s1"}])", "[stock{s1|||{}}]"},
          {R"([{"id":"s1","name":"Birch 6","given_name":null,"params":null}])", "[stock{s1|Birch 6||{}}]"},
          {R"([{"id":"s1","name":"Mine","given_name":"Mine","params":{"B":1,"A":"x","C":false}}])",
           R"([stock{s1|Mine|Mine|{"B":1,"A":"x","C":false}}])"},
          {R"([{"name":null}])", "fails: expected a string"},
          {R"([{"id":"a","other":{"deep":[1]},"id":"b"}])", "fails: duplicate field `id`"},
          {R"([["s2","Oak"]])", "[stock{s2|Oak||{}}]"},
          {R"([["s2","Oak","",{},5]])", "fails: expected fewer elements"},
          {R"([{"params":"x"}])", "fails: expected a map"},
      },
      read_stock_list);
  // Null counts as 0 for the two numbers, index and quantity, while product and reason must be
  // strings when present. A missing member takes its default, so the row without product and
  // reason shows both as empty.
  check(
      {
          {"null", "[]"},
          {R"([{"index":null,"product":"box","quantity":null,"reason":"gone"}])", "[kept{0|box|0|gone}]"},
          {R"([{"index":2,"quantity":3,"unknown":[{}]}])", "[kept{2||3|}]"},
          {R"([{"quantity":2.5}])", "fails: expected i32"},
          {R"([{"index":2147483648}])", "fails: expected i32"},
          {R"([{"product":null}])", "fails: expected a string"},
          {R"([{"reason":null}])", "fails: expected a string"},
          {R"([{"product":"a","product":"a"}])", "fails: duplicate field `product`"},
          {R"([[1,"tray",2,"no such product"]])", "[kept{1|tray|2|no such product}]"},
      },
      read_kept_aside_list);
  // The single member may be left out or given as a one-element array, but a present null is
  // refused, and so is a bare number in place of the record.
  check(
      {
          {"{}", "component{}"},
          {R"({"name":"lid"})", "component{lid}"},
          {R"(["lid"])", "component{lid}"},
          {R"({"name":null})", "fails: expected a string"},
          {"3", "fails: expected struct ComponentSummary"},
      },
      read_component_summary);
  // The base64 member is carried as plain text: the row with a value expects the same characters
  // back, and an empty one is accepted.
  check(
      {
          {"{}", "file{|}"},
          {R"({"file_name":"a.kolvo","kolvo_base64":""})", "file{a.kolvo|}"},
          {R"({"file_name":"a.kolvo","kolvo_base64":"QUJD"})", "file{a.kolvo|QUJD}"},
          {R"({"kolvo_base64":null})", "fails: expected a string"},
          {R"({"file_name":"a","file_name":"b"})", "fails: duplicate field `file_name`"},
      },
      read_design_file_view);
}

// What an item with only its id and product looks like: quantity 0, switched off, placing "auto"
// with zero sizes, empty lists, and a dash for every optional value and unset flag.
const std::string kBareItem = "item{a|box|0|off||auto,0,0|{}|[]|[]|[]|[]||-|-|-|-||}";

TEST(DesignItem, MembersNullAndAbsence) {
  // Of the members sent as null here, id, product and order refuse it; the others fall back to
  // what kBareItem shows. The record has 18 members, so the nineteenth array element fails.
  // Quantity is checked for type and 32-bit range but not for sign: -1 is kept. A repeated key in
  // params keeps its first place with the later value, giving B 3 then A 2. In stock_roles the
  // later value wins too, but the roles come out sorted, bottom before walls.
  check(
      {
          {R"({"id":"a","product":"box"})", kBareItem},
          {R"(["a","box"])", kBareItem},
          {R"({"id":"a","product":"box","quantity":null,"enabled":null,"placing":null,"params":null,
              "readouts":null,"decals":null,"mounts":null,"warnings":null,"fits_in":null,"full_height":null,
              "fill_finish":null,"room":null,"insert":null,"stock":null,"stock_roles":null})",
           kBareItem},
          {R"({"quantity":-1})", "item{||-1|off||auto,0,0|{}|[]|[]|[]|[]||-|-|-|-||}"},
          {R"({"quantity":2.5})", "fails: expected i32"},
          {R"({"quantity":2147483648})", "fails: expected i32"},
          {R"({"enabled":"yes"})", "fails: expected a boolean"},
          {R"({"id":null})", "fails: expected a string"},
          {R"({"product":null})", "fails: expected a string"},
          {R"({"order":null})", "fails: expected a string"},
          {R"({"id":"a","id":"a"})", "fails: duplicate field `id`"},
          {R"({"full_height":false,"fill_finish":"glitter","room":true,"insert":true})",
           "item{||0|off||auto,0,0|{}|[]|[]|[]|[]||stacked|\"glitter\"|room|insert||}"},
          {R"({"full_height":true,"fits_in":"b1","stock":"s2","order":"42","enabled":true,"quantity":3})",
           "item{||3|on|42|auto,0,0|{}|[]|[]|[]|[]|b1|full|-|-|-|s2|}"},
          {R"({"params":{"B":1,"A":2,"B":3}})", R"(item{||0|off||auto,0,0|{"B":3,"A":2}|[]|[]|[]|[]||-|-|-|-||})"},
          {R"({"stock_roles":{"walls":"s2","bottom":"s3","walls":"s4"}})",
           "item{||0|off||auto,0,0|{}|[]|[]|[]|[]||-|-|-|-||bottom:s3;walls:s4;}"},
          {R"({"stock_roles":{"walls":1}})", "fails: expected a string"},
          {R"({"stock_roles":[]})", "fails: expected a map"},
          {R"({"warnings":["too tall",3]})", "fails: expected a string"},
          {R"({"warnings":["too tall"],"readouts":[{"label":"Inside"},["Outside","300 mm"]]})",
           R"(item{||0|off||auto,0,0|{}|[Inside=,Outside=300 mm]|[]|[]|["too tall"]||-|-|-|-||})"},
          {R"({"readouts":[{"value":null}]})", "fails: expected a string"},
          {R"({"readouts":{}})", "fails: expected a sequence"},
          {R"({"unknown":{"nested":[{"id":1}]},"id":"z"})", "item{z||0|off||auto,0,0|{}|[]|[]|[]|[]||-|-|-|-||}"},
          {R"(["a","b",1,true,"",null,{},[],[],[],[],"",null,null,false,false,"",{},"nineteenth"])",
           "fails: expected fewer elements"},
          {"null", "fails: expected struct DesignItemView"},
          {R"("a")", "fails: expected struct DesignItemView"},
      },
      decode_design_item);
}

TEST(DesignItem, PlacingMountsAndDecals) {
  // A null placing is the default one, "auto" with zero sizes. Inside the record a null width also
  // reads as 0, but a null mode is refused. Giving only some members leaves the others at their
  // defaults.
  check(
      {
          {"null", "auto,0,0"},
          {R"({"mode":"fixed","width":300})", "fixed,300,0"},
          {R"({"width":null})", "auto,0,0"},
          {R"({"mode":"distribute","width":1,"length":2,"other":null})", "distribute,1,2"},
          {R"(["fixed",300,200])", "fixed,300,200"},
          {R"({"mode":null})", "fails: expected a string"},
          {R"({"width":"wide"})", "fails: expected f64"},
          {R"(["fixed",1,2,3])", "fails: expected fewer elements"},
          {R"("fixed")", "fails: expected struct OrderPlacing"},
      },
      decode_order_placing);
  // A mount is stricter than a decal: a null x is refused here, while the decal rows below read it
  // as 0. Absent numbers are 0, and an absent anchor stays empty instead of becoming "center".
  check(
      {
          {"null", "[]"},
          {R"([{"part":"back","diameter":5}])", "[mount{back,0,0,5,0,0,,0,,0,0}]"},
          {R"([{"part":"back","x":1.5,"y":2,"diameter":4,"length":10,"angle":90,"placement":"TOP_LEFT",
               "placement_margin":8,"anchor":"CENTER","offset_x":-1,"offset_y":0.5}])",
           "[mount{back,1.5,2,4,10,90,TOP_LEFT,8,CENTER,-1,0.5}]"},
          {R"([{"part":"back","x":null}])", "fails: expected f64"},
          {R"([{"part":null}])", "fails: expected a string"},
          {R"([{"x":1,"x":2}])", "fails: duplicate field `x`"},
      },
      decode_mount_list);
  // Shared by three rows that must read alike: absent members, an empty anchor with null x and
  // font, and the values "front" and "inherit" written out.
  const std::string bare = "decal{\"lid\",\"text\",\"Hi\",0,0,0,0,0,-,,,0,center,0,0,-,-,-,-,-}";
  // An empty or missing anchor becomes "center". The face "front" and the fill finish "inherit"
  // are read as absent, but the match is exact: "Front" with a capital is kept as sent.
  // quarter_turns must be written as an integer, so 1.0 is refused although its value is whole,
  // and -1 is kept without being turned into 3.
  check(
      {
          {"null", "[]"},
          {R"([{"part":"lid","kind":"text","payload":"Hi"}])", "[" + bare + "]"},
          {R"([{"part":"lid","kind":"text","payload":"Hi","anchor":"","x":null,"font":null}])", "[" + bare + "]"},
          {R"([{"part":"lid","kind":"text","payload":"Hi","face":"front","fill_finish":"inherit"}])", "[" + bare + "]"},
          {R"([{"face":"Front","fill_finish":"outline","anchor":"TOP_LEFT","quarter_turns":-1}])",
           "[decal{-,-,-,0,0,0,0,-1,-,,,0,TOP_LEFT,0,0,-,-,-,\"Front\",\"outline\"}]"},
          {R"([{"quarter_turns":2147483648}])", "fails: expected i32"},
          {R"([{"quarter_turns":1.0}])", "fails: expected i32"},
          {R"([{"x":"1"}])", "fails: expected f64"},
          {R"([{"part":3}])", "fails: expected a string"},
          {R"([{"id":"k","id":"k"}])", "fails: duplicate field `id`"},
          {R"([7])", "fails: expected struct Decal"},
          {R"({})", "fails: expected a sequence"},
      },
      decode_decal_list);
}

TEST(DesignItem, Writers) {
  // The sizes are stored as doubles, so the JSON library writes 300 as 300.0; the expected text
  // has to match that.
  EXPECT_EQ(order_placing_value(OrderPlacing{"fixed", 300, 200}).dump(),
            R"({"mode":"fixed","width":300.0,"length":200.0})");
  // JSON has no infinity, so the width is written as null; the member itself is still there.
  EXPECT_EQ(order_placing_value(OrderPlacing{"fixed", std::numeric_limits<double>::infinity(), 2}).dump(),
            R"({"mode":"fixed","width":null,"length":2.0})");

  Decal decal;
  decal.part = "lid";
  decal.width = std::nan("");
  decal.quarter_turns = 2147483647;
  ordered_json value = decal_value(decal);
  // A decal has 20 members, and the two that are unset here, face and fill_finish, are left out.
  // The size is checked before the lookups below because value["id"] on a missing key would add it
  // as null and make both checks meaningless.
  EXPECT_EQ(value.size(), 18u);
  // is_null() asks for the stored type. A NaN kept as a number would only turn into null when
  // dumped, so this shows the writer put null in itself.
  EXPECT_TRUE(value["width"].is_null());
  EXPECT_TRUE(value["id"].is_null());
  EXPECT_TRUE(value["qr_level"].is_null());
  EXPECT_TRUE(value["qr_encoding"].is_null());
  EXPECT_EQ(value["quarter_turns"], 2147483647);
  // contains() is used because looking the member up with brackets would create it.
  EXPECT_FALSE(value.contains("face"));
  decal.face = "back";
  ClientResult<ordered_json> with_face = decal_object(decal);
  ASSERT_TRUE(with_face);
  ASSERT_EQ(with_face->size(), 19u);
  // ordered_json keeps members in the order they were added, so the last key shows that face goes
  // in after qr_encoding, the last of the 18 that are written each time.
  EXPECT_EQ(std::prev(with_face->end()).key(), "face");
  EXPECT_EQ(std::prev(with_face->end(), 2).key(), "qr_encoding");
  decal.fill_finish = "fill";
  // With face and fill_finish both set, 18 + 2 members are written.
  EXPECT_EQ(decal_value(decal).size(), 20u);

  // Both values are written as they stand: neither the negative one nor the largest 32-bit one is
  // reduced to the range 0 to 3.
  for (const std::int32_t turns : {-1, 2147483647}) {
    api_model::JsonSink sink;
    api_model::ObjectWriter object(sink);
    ASSERT_TRUE(api_model::json_field_str(object, "part", "lid"));
    ASSERT_TRUE(write_quarter_turns(object, turns));
    // The object has to be ended before the text is compared, since this adds the closing brace.
    ASSERT_TRUE(api_model::json_end_object(object));
    EXPECT_EQ(sink.text(), R"({"part":"lid","quarter_turns":)" + std::to_string(turns) + "}");
  }
  api_model::JsonSink sink;
  api_model::ObjectWriter first(sink);
  // Zero turns are written, not left out, and as the first member they get no comma in front.
  ASSERT_TRUE(write_quarter_turns(first, 0));
  ASSERT_TRUE(api_model::json_end_object(first));
  EXPECT_EQ(sink.text(), R"({"quarter_turns":0})");

  // Each id is percent-encoded on its own, so the space becomes %20 and the slash inside "i/2"
  // becomes %2F. Left bare, that slash would split the item id into two path segments.
  EXPECT_EQ(decal_path("d 1", ItemId("i/2"), "k"), "/designs/d%201/items/i%2F2/decals/k");
  // Without a decal id the path ends at the collection.
  EXPECT_EQ(decal_path("d 1", ItemId("i/2")), "/designs/d%201/items/i%2F2/decals");
}

}  // namespace design_answer_reading_test
}  // namespace kolvo::client

namespace kolvo::client {
namespace design_answer_reading_test {

TEST(CamMember, NullEmptyAndTheTabAndRampRules) {
  // Taken from the defaults at run time, so rows that expect no change follow those settings. The
  // replaced pieces do spell some of them out, such as the angle 45 and the depth 0.3.
  const std::string defaults = dump(api_model::default_cam_settings());
  // tabs on/off and size, then the ramp angle, are what the cases change.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string text = defaults;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The loop adds 25 nulls to the first, making 26, one more than the record's 25 members.
  std::string twenty_six_nulls = "[null";
  for (int n = 1; n < 26; ++n) twenty_six_nulls += ",null";
  twenty_six_nulls += "]";
  // Tabs that are switched on get a size of at least 3, so 1 or no size gives 3 and 4.5 stays,
  // while switched off they keep 1. The ramp angle may be 90 but not 0 or 120. Laser power is not
  // capped: 150 is kept. In the last row the unknown entry mode and the negative depth fall back
  // to the defaults. Its second replace() cuts the closing "-}" at a position taken from
  // `defaults`, which holds because "vcarve" is as long as "pocket".
  check(
      {
          {"null", defaults},
          {"{}", defaults},
          {"[]", defaults},
          {R"({"fill_depth_mm":null,"fill_mode":null,"score_outlines":null,"ramp_angle_deg":null,"tabs":null})",
           defaults},
          {R"({"tabs":{"enabled":true,"size":1}})", with("tabs off 0", "tabs on 3")},
          {R"({"tabs":{"enabled":false,"size":1}})", with("tabs off 0", "tabs off 1")},
          {R"({"tabs":{"enabled":true}})", with("tabs off 0", "tabs on 3")},
          {R"({"tabs":[true,4.5]})", with("tabs off 0", "tabs on 4.5")},
          {R"({"tabs":"on"})", "fails: expected struct RawCamTabs"},
          {R"({"ramp_angle_deg":90})", with(",45,", ",90,")},
          {R"({"ramp_angle_deg":0})",
           "fails: ramp_angle_deg must be above 0 and at most 90 degrees (90 plunges), not 0"},
          {R"({"ramp_angle_deg":120})", "fails: not 120"},
          {R"({"ramp_angle_deg":"45"})", "fails: expected f64"},
          {R"({"engrave_tool":5})", "fails: expected a string"},
          {R"({"score_outlines":"yes"})", "fails: expected a boolean"},
          {R"({"cut_tool":"a","cut_tool":"b"})", "fails: duplicate field `cut_tool`"},
          {R"({"cut_laser":{"power_percent":1,"power_percent":2}})", "fails: duplicate field `power_percent`"},
          {R"({"skipped":[{"a":[1,{"b":null}]}],"cut_tool":"v60"})", with("cam{-,-,", "cam{-,\"v60\",")},
          {R"({"cut_laser":{"power_percent":10}})", with("(-,-)(-,-)", "(-,-)(10,-)")},
          {R"({"cut_laser":{"power_percent":150,"speed_mm":1200}})", with("(-,-)(-,-)", "(-,-)(150,1200)")},
          {R"({"cut_laser":{"power_percent":10.5}})", "fails: expected i32"},
          {R"({"cut_laser":{"power_percent":2147483648}})", "fails: expected i32"},
          {R"({"cut_laser":"fast"})", "fails: expected struct LaserOverride"},
          {R"({"cut_laser":null,"engrave_laser":{},"veneer_laser":[null,5]})", with(",(-,-),45,", ",(-,5),45,")},
          {R"(["e","c"])", with("cam{-,-,", "cam{\"e\",\"c\",")},
          {twenty_six_nulls, "fails: expected fewer elements"},
          {R"("cam")", "fails: expected struct RawCamSettings"},
          {R"({"entry_mode":"Ramp","fill_mode":"vcarve","machine":"m1","fill_depth_mm":-2})",
           with(",pocket,0.3,", ",vcarve,0.3,").replace(defaults.size() - 2, 2, "\"m1\"}")},
      },
      read_cam_member);
}

TEST(CamMember, RawKeepsWhatWasRead) {
  // The raw record is the stage before the defaults and rules are applied: an unknown fill mode,
  // an empty entry mode and a depth of -1 all come through as sent, where read_cam_member replaces
  // such values.
  Result<RawCamSettings> raw = api_model::read_json_text(
      R"({"fill_mode":"zigzag","entry_mode":"","fill_depth_mm":-1,"engrave_machine":"saw","ramp_angle_deg":null})",
      read_raw_cam_settings);
  ASSERT_TRUE(raw) << raw.error().message;
  EXPECT_EQ(raw->fill_mode, "zigzag");
  EXPECT_EQ(raw->entry_mode, "");
  EXPECT_EQ(raw->fill_depth_mm, -1.0);
  EXPECT_EQ(raw->engrave_machine, "saw");
  // Null stays "no value" here and not 45, so a ramp angle that was not given can still be told
  // from one that was.
  EXPECT_FALSE(raw->ramp_angle_deg.has_value());
  Result<RawCamTabs> tabs = api_model::read_json_text("null", read_raw_cam_tabs);
  ASSERT_TRUE(tabs);
  EXPECT_EQ(*tabs, (RawCamTabs{false, 0.0}));
  // A one-element array sets only the first member, the power, and leaves the speed without a
  // value.
  Result<LaserOverride> laser = api_model::read_json_text(R"([7])", read_laser_override);
  ASSERT_TRUE(laser);
  EXPECT_EQ(*laser, (LaserOverride{7, std::nullopt}));
  // A failure the field tables find is placed where the CAM value starts.
  Result<DesignView> refused = api_model::read_json_text("{\n  \"cam\": {\"engrave_tool\": 5}}", read_design_view);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("at line 2 column 10"), std::string::npos) << refused.error().message;
}

TEST(CamSettingsObject, TheServersWrittenForm) {
  CamSettings cam = api_model::default_cam_settings();
  ClientResult<ordered_json> plain = cam_settings_object(cam);
  ASSERT_TRUE(plain) << plain.error().message;
  // 23 of the 25 members: an unset machine and the entry mode "auto" are left out, while other
  // unset members, such as engrave_tool, are written as null.
  ASSERT_EQ(plain->size(), 23u);
  EXPECT_EQ(plain->begin().key(), "engrave_tool");
  EXPECT_TRUE((*plain)["engrave_tool"].is_null());
  EXPECT_EQ(std::prev(plain->end()).key(), "pocket_tabbed_slugs");
  // "empty" is worked out from the other two and is true only when neither has a value.
  EXPECT_EQ((*plain)["engrave_laser"].dump(), R"({"power_percent":null,"speed_mm":null,"empty":true})");
  EXPECT_EQ((*plain)["tabs"].dump(), R"({"enabled":false,"size":0.0})");

  cam.machine = "m2";
  cam.entry_mode = "helix";
  cam.cut_laser.power_percent = 10;
  // A NaN speed is written as null but still counts as a value, so "empty" is false below although
  // both members read null.
  cam.fill_laser.speed_mm = std::nan("");
  cam.fill_depth_mm = std::numeric_limits<double>::infinity();
  ClientResult<ordered_json> set = cam_settings_object(cam);
  ASSERT_TRUE(set);
  // Setting the machine and a known entry mode brings in the two members missing above, and the
  // machine goes last.
  ASSERT_EQ(set->size(), 25u);
  EXPECT_EQ(std::prev(set->end()).key(), "machine");
  EXPECT_EQ((*set)["machine"], "m2");
  EXPECT_EQ((*set)["entry_mode"], "helix");
  EXPECT_EQ((*set)["cut_laser"].dump(), R"({"power_percent":10,"speed_mm":null,"empty":false})");
  EXPECT_EQ((*set)["fill_laser"].dump(), R"({"power_percent":null,"speed_mm":null,"empty":false})");
  EXPECT_TRUE((*set)["fill_depth_mm"].is_null());
  // Only a recognised mode is written. The default "auto", the empty text and "Ramp" with a
  // capital are left out, while "helix" above was kept.
  for (const char* mode : {"auto", "Ramp", ""}) {
    cam.entry_mode = mode;
    ClientResult<ordered_json> left_out = cam_settings_object(cam);
    ASSERT_TRUE(left_out);
    EXPECT_FALSE(left_out->contains("entry_mode")) << mode;
  }
  // Read back through the answer's reader, a normal record comes back whole.
  cam = api_model::normalize_cam_settings(cam);
  // The record must hold nothing the written form changes, or the comparison would fail. The loop
  // left the entry mode empty, the depth was infinite, and a NaN speed is unequal even to itself,
  // so all three are set to ordinary values.
  cam.entry_mode = "ramp";
  cam.fill_depth_mm = 0.5;
  cam.fill_laser.speed_mm = 900;
  Result<std::string> text = api_model::json_value_text(*cam_settings_object(cam));
  ASSERT_TRUE(text);
  Result<CamSettings> back = api_model::read_json_text(*text, read_cam_member);
  ASSERT_TRUE(back) << back.error().message;
  // The written text also holds the "empty" members, which the reader has to pass over for the two
  // records to be equal.
  EXPECT_EQ(*back, cam);
}

}  // namespace design_answer_reading_test
}  // namespace kolvo::client
