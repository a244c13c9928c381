/*
 * Pins the JSON of design items, their decals and mounts, and the entries kept aside, down to the
 * byte. Records are written both straight to a sink and as an ordered JSON value, and the two
 * texts must agree. front_qr, bare_item and full_item supply the samples, full_item being built on
 * the other two, and in_object turns the members a writer emits into a complete document. The
 * expected strings repeat the samples' values, so a change in a helper needs the same change
 * there.
 */
#include "server/designs/answers/design_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kolvo::server {
namespace design_item_test {

using nlohmann::ordered_json;
namespace aj = api_model;

// JSON has no NaN, so the tests expect null wherever this is put into a number field.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The members written into an object of their own: "{" + member + "}".
template <class Write>
Result<std::string> in_object(Write write) {
  // The object is closed before the text is taken from the sink. A failing write returns its error
  // at once, so the caller gets no partial text.
  aj::JsonSink sink;
  aj::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(write(object));
  KOLVO_TRY_STATUS(aj::json_end_object(object));
  return std::move(sink).take();
}

// ordered_json keeps members in the order they were inserted or parsed, so the result can be
// checked for position as well as presence.
std::vector<std::string> member_names(const ordered_json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// Leaves face and fill_finish alone, so neither name shows in its record; a test that wants one
// sets it on its own copy.
document::Decal front_qr() {
  document::Decal decal = document::Decal::create("lid", "qr", "https://example.org/x", 10, 20.5, 30, 30, 1, "QR");
  decal.placement.spot = document::PlacementSpot::TopLeft;
  decal.placement.anchor = document::Anchor::BottomRight;
  decal.placement.placement_margin = 4;
  decal.placement.offset_x = -1.5;
  return decal;
}

// The back decal ends with `face` and `fill_finish`, while the front one has neither. In a default
// record the unset part, kind, payload, block, id and QR texts come out as null, but font,
// placement and anchor as empty strings.
TEST(DecalRecord, Members) {
  document::Decal back = document::Decal::create("side", "filledtext", "Hi \"you\"", 0, 0, 40, 10, 0, "T");
  back.font = "fonts/a.ttf";
  back.face = document::Face::Back;
  back.fill_finish = document::FillFinish::Outline;
  back.placement.anchor = document::Anchor::MiddleLeft;  // blank placement: x, y absolute
  back.x = kNaN;
  document::Decal filled = front_qr();
  filled.fill_finish = document::FillFinish::Fill;
  struct Case {
    DecalRecord record;
    const char* want;
  };
  const Case cases[] = {
      {decal_record(front_qr(), "d1"),
       R"({"part":"lid","kind":"qr","payload":"https://example.org/x","x":10.0,"y":20.5,"width":30.0,"height":30.0,)"
       R"("quarter_turns":1,"block":"QR","font":"","placement":"TOP_LEFT","placement_margin":4.0,)"
       R"("anchor":"BOTTOM_RIGHT","offset_x":-1.5,"offset_y":0.0,"id":"d1","qr_level":"L","qr_encoding":"compact"})"},
      {decal_record(back, "d2"),
       R"({"part":"side","kind":"filledtext","payload":"Hi \"you\"","x":null,"y":0.0,"width":40.0,"height":10.0,)"
       R"("quarter_turns":0,"block":"T","font":"fonts/a.ttf","placement":"","placement_margin":0.0,)"
       R"("anchor":"MIDDLE_LEFT","offset_x":0.0,"offset_y":0.0,"id":"d2","qr_level":"L","qr_encoding":"compact",)"
       R"("face":"back","fill_finish":"outline"})"},
      {DecalRecord{}, R"({"part":null,"kind":null,"payload":null,"x":0.0,"y":0.0,"width":0.0,"height":0.0,)"
                      R"("quarter_turns":0,"block":null,"font":"","placement":"","placement_margin":0.0,"anchor":"",)"
                      R"("offset_x":0.0,"offset_y":0.0,"id":null,"qr_level":null,"qr_encoding":null})"},
  };
  for (const Case& c : cases) {
    Result<std::string> text = in_object([&](aj::ObjectWriter& o) { return write_decals(o, {c.record}); });
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, std::string("{\"decals\":[") + c.want + "]}");
    EXPECT_EQ(*aj::json_value_text(decal_to_value(c.record)), c.want);
  }
  // 18 is the count without face and fill_finish. Setting just the fill on a front decal adds one
  // member, in last place, and no face.
  EXPECT_EQ(ordered_json::parse(cases[0].want).size(), 18u);
  const ordered_json with_fill = decal_to_value(decal_record(filled, "d3"));
  EXPECT_EQ(with_fill.size(), 19u);
  EXPECT_EQ(member_names(with_fill).back(), "fill_finish");
  EXPECT_EQ(with_fill["fill_finish"], "fill");
  EXPECT_EQ(*in_object([](aj::ObjectWriter& o) { return write_decals(o, {}); }), R"({"decals":[]})");
  // Decals pair with their ids in order; extra entries give no record.
  EXPECT_EQ(decal_records({front_qr(), back}, {"a"}).size(), 1u);
  EXPECT_EQ(decal_records({front_qr()}, {"a", "b"}).size(), 1u);
}

// The casts tie this test to the numeric order of both enums: 3 must give TOP_LEFT as a spot, and
// 1 must give it as an anchor. Reordering an enum, or putting a new name in its middle, fails
// here.
TEST(DecalRecord, PlacementAndAnchorNames) {
  const char* spots[] = {"CENTER", "CENTER_H", "CENTER_V", "TOP_LEFT", "TOP_RIGHT", "BOTTOM_LEFT", "BOTTOM_RIGHT"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(placement_answer_name(static_cast<document::PlacementSpot>(i)), spots[i]);
  EXPECT_EQ(placement_answer_name(std::nullopt), "");
  const char* anchors[] = {"CENTER",      "TOP_LEFT",     "TOP_CENTER",    "TOP_RIGHT",   "MIDDLE_LEFT",
                           "MIDDLE_RIGHT", "BOTTOM_LEFT", "BOTTOM_CENTER", "BOTTOM_RIGHT"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(anchor_answer_name(static_cast<document::Anchor>(i)), anchors[i]);
}

// Sets the id and product alone, so the rest of its record shows the defaults, such as quantity 1
// and enabled true.
DesignItem bare_item() {
  DesignItem item;
  item.id = "i1";
  item.product = "tray";
  return item;
}

// Gives a value to each optional member that the expected texts know, and moves quantity and
// enabled off their defaults.
DesignItem full_item() {
  DesignItem item = bare_item();
  item.quantity = 3;
  item.enabled = false;
  item.order = "A-17";
  item.placing = document::OrderPlacing::distribute();
  item.params = ordered_json::object();
  // 120 is held as an integer and 3.0 as a float, and the record keeps the difference: it writes
  // 120 and 3.0.
  item.params["W"] = 120;
  item.params["T"] = 3.0;
  item.params["LABEL"] = "front";
  item.readouts = {{"Inside", "114 × 80 mm"}};
  item.decals = {decal_record(front_qr(), "d1")};
  document::Mount mount;
  mount.part = "back";
  mount.x = 12;
  mount.diameter = 4.5;
  // Expected as null, while y and length, which are not set here, come out as 0.0.
  mount.angle = kNaN;
  mount.placement.anchor = document::Anchor::TopCenter;
  item.mounts = {mount_record(mount)};
  item.warnings = {"The tray stands taller than its box."};
  item.fits_in = "i0";
  item.full_height = false;
  item.fill_finish = "outline";
  item.room = true;
  item.insert = true;
  item.stock = "stock-2";
  // Given with walls first but expected with bottom first, so the order used here does not carry
  // over to the record.
  item.stock_roles = {{"walls", "stock-3"}, {"bottom", "stock-2"}};
  return item;
}

// Tells two kinds of optional member apart. room and insert appear only when true, so `off` writes
// the same text as the bare item. full_height appears whenever it is set, as true in `fixed` and
// as false in the full item. Readouts, decals and warnings stay as empty arrays in a bare item,
// while mounts is left out altogether.
TEST(DesignItemRecord, MembersAndTheirPresence) {
  DesignItem fixed = bare_item();
  // A fixed placing writes its width, then its length. The distribute placing of the full item has
  // no sizes to give, yet still writes both as 0.0.
  fixed.placing = document::OrderPlacing::fixed(300, 200.5);
  fixed.full_height = true;
  DesignItem off = bare_item();
  off.room = false;  // never written as false
  off.insert = false;
  struct Case {
    DesignItem item;
    const char* want;
  };
  const Case cases[] = {
      {bare_item(),
       R"({"id":"i1","product":"tray","quantity":1,"enabled":true,"order":"","params":{},"readouts":[],)"
       R"("decals":[],"warnings":[]})"},
      {off,
       R"({"id":"i1","product":"tray","quantity":1,"enabled":true,"order":"","params":{},"readouts":[],)"
       R"("decals":[],"warnings":[]})"},
      {fixed,
       R"({"id":"i1","product":"tray","quantity":1,"enabled":true,"order":"",)"
       R"("placing":{"mode":"fixed","width":300.0,"length":200.5},"params":{},"readouts":[],"decals":[],)"
       R"("warnings":[],"full_height":true})"},
      {full_item(),
       R"({"id":"i1","product":"tray","quantity":3,"enabled":false,"order":"A-17",)"
       R"("placing":{"mode":"distribute","width":0.0,"length":0.0},"params":{"W":120,"T":3.0,"LABEL":"front"},)"
       R"("readouts":[{"label":"Inside","value":"114 × 80 mm"}],"decals":[{"part":"lid","kind":"qr",)"
       R"("payload":"https://example.org/x","x":10.0,"y":20.5,"width":30.0,"height":30.0,"quarter_turns":1,)"
       R"("block":"QR","font":"","placement":"TOP_LEFT","placement_margin":4.0,"anchor":"BOTTOM_RIGHT",)"
       R"("offset_x":-1.5,"offset_y":0.0,"id":"d1","qr_level":"L","qr_encoding":"compact"}],)"
       R"("mounts":[{"part":"back","x":12.0,"y":0.0,"diameter":4.5,"length":0.0,"angle":null,"placement":"",)"
       R"("placement_margin":0.0,"anchor":"TOP_CENTER","offset_x":0.0,"offset_y":0.0}],)"
       R"("warnings":["The tray stands taller than its box."],"fits_in":"i0","full_height":false,)"
       R"("fill_finish":"outline","room":true,"insert":true,"stock":"stock-2",)"
       R"("stock_roles":{"bottom":"stock-2","walls":"stock-3"}})"},
  };
  for (const Case& c : cases) {
    Result<std::string> text = in_object([&](aj::ObjectWriter& o) { return write_design_items(o, {c.item}); });
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, std::string("{\"items\":[") + c.want + "]}");
    // The value form writes the same bytes.
    ordered_json design = ordered_json::object();
    // Adds an `items` member to the object it is given, which is why the dumped object can equal
    // the text wrapped by in_object.
    design_items_to_value(design, {c.item});
    EXPECT_EQ(*aj::json_value_text(design), *text);
  }
  EXPECT_EQ(*in_object([](aj::ObjectWriter& o) { return write_design_items(o, {}); }), R"({"items":[]})");
}

TEST(DesignItemRecord, FailureStopsTheRecord) {
  DesignItem item = full_item();
  // The last byte opens a two-byte UTF-8 sequence that never ends, so the first warning can be
  // written and the second cannot.
  item.warnings = {"fine", "broken \xc3"};
  aj::JsonSink sink;
  aj::ObjectWriter design(sink);
  Status written = write_design_items(design, {item, bare_item()});
  ASSERT_FALSE(written);
  // Searching backwards from position 0 can match only at the start, so this checks the message's
  // prefix and leaves the rest free.
  EXPECT_EQ(written.error().message.rfind("a text is not UTF-8", 0), 0u);
  // full_item sets fits_in, which the record places after warnings, so its absence shows that
  // writing stopped at the bad text.
  EXPECT_EQ(sink.text().find("fits_in"), std::string::npos);
  // After a failure the sink refuses to hand out its text, so a half-written record cannot pass
  // for a finished one.
  EXPECT_FALSE(std::move(sink).take());
}

// Quotes and line breaks in a reason must come out escaped, and an empty list still writes its
// member as an empty array.
TEST(KeptAsideRecord, Entries) {
  struct Case {
    std::vector<KeptAsideEntry> entries;
    const char* want;
  };
  const Case cases[] = {
      {{}, R"({"kept_aside":[]})"},
      {{{0, "old_box", 2, "the product \"old_box\" is not available"}, {1, "tray", 1, "two\nlines"}},
       R"({"kept_aside":[{"index":0,"product":"old_box","quantity":2,"reason":"the product \"old_box\" is not )"
       R"(available"},{"index":1,"product":"tray","quantity":1,"reason":"two\nlines"}]})"},
  };
  for (const Case& c : cases) {
    Result<std::string> text = in_object([&](aj::ObjectWriter& o) { return write_kept_aside(o, c.entries); });
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, c.want);
    ordered_json design = ordered_json::object();
    kept_aside_to_value(design, c.entries);
    EXPECT_EQ(*aj::json_value_text(design), c.want);
  }
}

// The compact answer shortens a long payload inside an item's value form and
// leaves everything else as the direct form writes it.
TEST(DesignItemRecord, CompactFormShortensLongTextsOnly) {
  DesignItem item = full_item();
  // 446 bytes in all (40 + 400 + 6), well over the 256 that a compact answer leaves whole.
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">" + std::string(400, ' ') + "</svg>";
  item.decals[0].payload = svg;
  item.decals[0].kind = "svg";
  Result<std::string> full = in_object([&](aj::ObjectWriter& o) { return write_design_items(o, {item}); });
  ASSERT_TRUE(full);
  EXPECT_NE(full->find(std::string(400, ' ')), std::string::npos);
  ordered_json design = ordered_json::object();
  design_items_to_value(design, {item});
  aj::shorten_long_strings(design);
  const std::string compact = *aj::json_value_text(design);
  std::string expected = *full;
  // The payload stands in the full text escaped and within quotes, so that form is searched for;
  // the raw text, with its bare quotes, would not be found. As this one string is all that gets
  // swapped, a change made by the shortening anywhere else fails the comparison.
  std::string escaped;
  aj::write_json_string(escaped, svg);
  expected.replace(expected.find(escaped), escaped.size(), "\"" + aj::compact_replacement(svg) + "\"");
  EXPECT_EQ(compact, expected);
}

// Random items parse as JSON with the members in order and their values back.
TEST(DesignItemRecord, RandomItemsParseBack) {
  // The fixed seed gives the same draws on each run, so a failing round can be repeated.
  std::mt19937_64 rng(29109);
  // Joins 0 to max - 1 pieces: a control character, a quote with a backslash, a two-byte letter
  // or, twice as often as each of these, a plain letter. The two-byte letter goes in whole, which
  // keeps the text valid UTF-8. Since max counts pieces, text(600) can reach 1198 bytes.
  auto text = [&](int max) {
    std::string t;
    for (int n = static_cast<int>(rng() % max); n > 0; --n) {
      const int pick = static_cast<int>(rng() % 5);
      t += pick == 0 ? std::string(1, static_cast<char>(rng() % 0x20))
           : pick == 1 ? std::string("\"\\")
           : pick == 2 ? std::string("\xc3\xa9")
                       : std::string(1, static_cast<char>('a' + rng() % 26));
    }
    return t;
  };
  // One draw in five gives NaN. Dividing by 1024 changes only the exponent, so the division loses
  // no digits and the value read back can be compared exactly.
  auto number = [&] { return rng() % 5 == 0 ? kNaN : static_cast<double>(static_cast<std::int64_t>(rng())) / 1024.0; };
  const std::vector<std::string> always{"id", "product", "quantity", "enabled", "order", "params",
                                        "readouts", "decals", "warnings"};
  for (int round = 0; round < 100; ++round) {
    DesignItem item = rng() % 2 ? full_item() : bare_item();
    item.id = text(20);
    item.order = text(300);
    // Keeps the low 32 bits of the draw, so negative quantities are tried too.
    item.quantity = static_cast<std::int32_t>(rng());
    item.warnings = {text(10), text(10)};
    if (!item.mounts.empty()) item.mounts[0].x = number();
    if (!item.decals.empty()) item.decals[0].payload = text(600);
    ordered_json design = ordered_json::object();
    design_items_to_value(design, {item});
    Result<std::string> direct = in_object([&](aj::ObjectWriter& o) { return write_design_items(o, {item}); });
    ASSERT_TRUE(direct) << direct.error().message;
    EXPECT_EQ(*aj::json_value_text(design), *direct);
    const ordered_json back = ordered_json::parse(*direct)["items"][0];
    const std::vector<std::string> names = member_names(back);
    // Optional members may stand between the constant ones, so they are filtered out first.
    // Comparing the remainder with `always` then checks presence and order together.
    std::vector<std::string> present;
    for (const std::string& name : names)
      if (std::find(always.begin(), always.end(), name) != always.end()) present.push_back(name);
    EXPECT_EQ(present, always);
    EXPECT_EQ(back["id"], item.id);
    EXPECT_EQ(back["order"], item.order);
    EXPECT_EQ(back["quantity"], item.quantity);
    if (!item.mounts.empty()) {
      // NaN never compares equal, even to itself, so it is checked by the null it was written as.
      if (std::isnan(item.mounts[0].x)) EXPECT_TRUE(back["mounts"][0]["x"].is_null());
      else EXPECT_EQ(back["mounts"][0]["x"].get<double>(), item.mounts[0].x);
    }
  }
}

}  // namespace
}  // namespace kolvo::server
