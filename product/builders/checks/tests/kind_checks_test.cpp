// The kind check table, the shared checks (vent border web, maker's-mark
// entry, baffle vents) and the simple kinds' checks on small definitions.

#include "product/builders/checks/kind_checks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mark_base/settings.h"
#include "product/builders/checks/tests/outcome_text.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace kind_checks_test {

using definition::ExprValue;
using mark_base::Settings;
using testing::KindFixture;
using testing::problem;
using testing::num;
using testing::text;

// The exact count and the sixteen listed names work together: each name must be present and no
// seventeenth key may exist. Adding a kind means changing both the number and the list.
TEST(KindCheckTable, SixteenKeysMatchedExactly) {
  std::set<std::string_view> keys;
  for (const KindCheckRow& row : kind_check_rows()) {
    // The insertion reports false for a key already seen, so a duplicate row fails here and cannot
    // hide in the set.
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    // Compares addresses, not behaviour: the lookup must return a pointer into the same table that
    // the rows come from. A table rebuilt or copied on each call would fail this.
    EXPECT_EQ(kind_check_table(row.key), &row.check) << row.key;
  }
  EXPECT_EQ(keys.size(), 16u);
  for (std::string_view key : {"tray", "ur_box", "divider", "divider_tray", "stackable_bin", "cabinet", "frustum",
                               "rack_panel", "skadis_panel", "bin_clip", "qr_plate", "dice_tower", "upright_fob",
                               "rack_cantilever", "rack_shelf", "rack_baffle"}) {
    EXPECT_TRUE(keys.contains(key)) << key;
  }
  // Near misses as well as other kinds: a capital letter, a trailing space and the empty key find
  // nothing. An unknown key gives a null pointer, so a caller has to test it before calling
  // through it.
  for (std::string_view none : {"plate", "tile", "rack_mini", "rack_rail", "rack_manager", "pocket_stand",
                                "pumpkin_stem", "opening", "hole", "Tray", "tray ", ""}) {
    EXPECT_EQ(kind_check_table(none), nullptr) << none;
  }
}

TEST(KindCheckTable, EveryRowIsARealCheck) {
  // A part the definition lacks: each row answers with its kind's own
  // sentence (or none, for the clip's stock-only check), never a stub's.
  KindFixture f("", {});
  for (const KindCheckRow& row : kind_check_rows()) {
    CheckOutcome outcome = row.check(*f, "nothing", Settings());
    // Success is tested first because an outcome without an error has no code to read. The
    // streamed message is safe for the same reason: gtest evaluates it when the expectation fails,
    // and then there is an error.
    EXPECT_TRUE(outcome || outcome.error().code != "not_built") << row.key << ": " << outcome.error().message;
  }
}

// The web is the smaller of T and TOOL, so T 6 with TOOL 3.175 gives 3.175 and T 2.5 with TOOL 6
// gives 2.5. The border is compared unrounded and may equal the web: 3.175 passes although the
// message prints the limit as 3.18.
TEST(VentBorderWeb, BorderAgainstTheCutWeb) {
  struct Case {
    Settings settings;
    double border;
    const char* problem;
  } cases[] = {
      {Settings().set("TOOL", 3.175).set("T", 6.0), 3,
       "VENT_BORDER (3.00 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm"},
      // Without T and TOOL the web is the 3.175 mm default cutter.
      {Settings(), 3, "VENT_BORDER (3.00 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm"},
      {Settings(), 3.175, "no objection"},
      // Thin stock makes the web.
      {Settings().set("TOOL", 6.0).set("T", 2.5), 2.4,
       "VENT_BORDER (2.40 mm) is thinner than the 2.50 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 2.50 mm"},
      {Settings().set("TOOL", 6.0).set("T", 2.5), 2.5, "no objection"},
      // The setting wins over the section's own border, both ways.
      {Settings().set("VENT_BORDER", 4.0), 1, "no objection"},
      {Settings().set("VENT_BORDER", 1.0), 10,
       "VENT_BORDER (1.00 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm"},
      // A key that is no number reads as missing.
      {Settings().set("TOOL", std::string("wide")), 3,
       "VENT_BORDER (3.00 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm"},
  };
  // The border printed on failure is the section's own, which is not the one judged in the rows
  // that set VENT_BORDER.
  for (const Case& c : cases) EXPECT_EQ(problem(check_vent_border_web(c.settings, c.border)), c.problem) << c.border;
}

// The keys must be noted even though none of them is set, since a key that is absent now would
// still change the result once it is given.
TEST(VentBorderWeb, NotesTheKeysRead) {
  Settings settings;
  // The record is shared through a pointer, so what the check notes can be read back here after it
  // returns.
  settings.set_read_keys(std::make_shared<mark_base::ReadKeyRecord>());
  (void)check_vent_border_web(settings, 5);
  for (const char* key : {"T", "TOOL", "VENT_BORDER"}) EXPECT_TRUE(settings.read_keys()->contains(key)) << key;
}

// In the first part the engraved text is no maker's mark, the maker_mark is switched off and the
// brand_strip has no condition. In the second, one condition names an unknown variable and the
// other is false, so neither entry holds.
constexpr std::string_view kMarks = R"(
[parts.first_holds]
marks = [ { engraved_text = { text = "'x'" } }, { maker_mark = { id = "a" }, when = "false" }, { brand_strip = { id = "b" } } ]
[parts.broken_when]
marks = [ { maker_mark = { id = "a" }, when = "NOPE > 1" }, { maker_mark = { id = "b" }, when = "false" } ]
[parts.none]
marks = [ { engraved_text = { text = "'x'" } } ]
)";

TEST(PartMakerMarkEntry, FirstThatHoldsElseTheFirst) {
  KindFixture f(kMarks, {});
  auto entry = part_maker_mark_entry(*f, "first_holds");
  // Two layers are tested in order: the outer one says whether the lookup succeeded, the inner one
  // whether an entry was found. Reading the id needs both.
  ASSERT_TRUE(entry && *entry) << (entry ? "none" : entry.error().message);
  // A brand_strip counts as a maker's mark entry, and one without a `when` holds, so b wins over
  // the earlier a.
  EXPECT_EQ((*entry)->id, "b");
  // A `when` that fails to evaluate does not hold; the builder reports it.
  auto fallback = part_maker_mark_entry(*f, "broken_when");
  ASSERT_TRUE(fallback && *fallback);
  // With no entry that holds, the result is the first candidate, a, and not an empty one.
  EXPECT_EQ((*fallback)->id, "a");
  for (const char* part : {"none", "missing"}) {
    auto empty = part_maker_mark_entry(*f, part);
    ASSERT_TRUE(empty) << part;
    // A part without such a mark and a part that does not exist give the same answer: success with
    // no entry. A caller cannot tell the two apart from this result.
    EXPECT_FALSE(empty->has_value()) << part;
  }
}

TEST(BottomMakerMark, OffOrWithoutQrNoObjection) {
  // A 20 × 10 bottom leaves the QR far under the module floor, so only the
  // switches can make these pass.
  EXPECT_EQ(problem(check_bottom_maker_mark(20, 10, Settings().set("MAKER_MARK", std::string("no")).set("MAKER_QR", std::string("yes")))),
            "no objection");
  // Turning off the QR code is enough by itself; MAKER_MARK is left unset here.
  EXPECT_EQ(problem(check_bottom_maker_mark(20, 10, Settings().set("MAKER_QR", std::string("no")))), "no objection");
  // MAKER_MARK is unset again and the check still objects, so an absent switch does not count as
  // "no".
  CheckOutcome tiny = check_bottom_maker_mark(20, 10, Settings().set("MAKER_QR", std::string("yes")));
  ASSERT_FALSE(tiny);
  // The prefix is matched with its leading tab, which is part of the message. The size that
  // follows is left open.
  EXPECT_TRUE(tiny.error().message.starts_with("\tMAKER_QR=yes: the maker QR would engrave at ")) << tiny.error().message;
  // The same settings pass on a 200 × 150 bottom, so the refusal above comes from the size and not
  // from the switch.
  EXPECT_EQ(problem(check_bottom_maker_mark(200, 150, Settings().set("MAKER_QR", std::string("yes")))), "no objection");
}

// The baffle, shelf and cantilever parts point at the panel by its part name, "face", and take
// their unit count from it. The quiet baffle has no fan_face, and the cheek, front and cant_face
// parts carry the same faulty variables as their checked siblings, so that their passing means the
// role was skipped.
constexpr std::string_view kRack = R"(
[parts.face]
rack_panel = { u = "U" }
[parts.baffle]
rack_baffle = { role = "baffle", face = "face", gap = 20, vent_pattern = "'squares'", vent_web = 2, vent_size = "VS", vent_edge = "'whole'", fan_face = "FANS" }
[parts.quiet]
rack_baffle = { role = "baffle", face = "face", gap = 20, vent_pattern = "'squares'", vent_web = 2, vent_size = 5, vent_edge = "'cut'" }
[parts.cheek]
rack_baffle = { role = "cheek", face = "face", gap = 20, vent_size = "VS", fan_face = "FANS" }
[parts.top]
rack_shelf = { role = "top", face = "face", spacing = 900, supports = 1, over_l = 0, over_r = 0, vent = "VENT", web = 3, size = 12, edge = "'edge'", pattern = "'hexagons'", border = "BORDER" }
[parts.front]
rack_shelf = { role = "front", face = "face", spacing = 900, supports = 1, over_l = 0, over_r = 0, vent = "VENT", border = "BORDER" }
[parts.deck]
rack_cantilever = { role = "deck", face = "face", deck_w = 0, deck_d = 250, back_u = 0, vent = "VENT", border = "BORDER", web = 3, size = 12, edge = "'edge'", pattern = "'hexagons'" }
[parts.cant_face]
rack_cantilever = { role = "face", face = "face", deck_w = 0, deck_d = 250, back_u = 0, vent = "VENT", border = "BORDER" }
)";

// The defaults describe a sound 1U rack once the fans are false, so a case changes just the
// argument it is about. The border here is the section's value, which counts because the tests
// below set no VENT_BORDER.
KindFixture rack(ExprValue fans, double vent_size = 5, bool vent = true, double border = 10) {
  return KindFixture(kRack, {{"U", num(1)},
                             {"TOOL", num(3.175)},
                             {"MAKER_MARK", text("no")},
                             {"FANS", std::move(fans)},
                             {"VS", num(vent_size)},
                             {"VENT", ExprValue::boolean(vent)},
                             {"BORDER", num(border)}});
}

TEST(RackBaffleCheck, FanFaceVentRoomAndRole) {
  const Settings settings = Settings().set("TOOL", 3.175).set("T", 6.0);
  // The fixture is a temporary that lives until the end of the full expression. The check and the
  // conversion to text both finish within it, so nothing refers to the fixture afterwards.
  EXPECT_EQ(problem(check_rack_baffle(*rack(ExprValue::boolean(false)), "baffle", settings)), "no objection");
  // A baffle that says nothing about fans is treated like one whose fan_face is false.
  EXPECT_EQ(problem(check_rack_baffle(*rack(ExprValue::boolean(false)), "quiet", settings)), "no objection");
  EXPECT_EQ(problem(check_rack_baffle(*rack(ExprValue::boolean(true)), "baffle", settings)),
            "BAFFLE=yes: a baffle behind case fans blocks them — use a solid or vented face");
  // A text is not read as true or false; the evaluation error is passed on unchanged.
  EXPECT_EQ(problem(check_rack_baffle(*rack(text("maybe")), "baffle", settings)), "expected true or false, got maybe");
  // One rack unit is 44.45 mm, so the lower half of a 1U baffle is about 22 mm high and cannot
  // take a 30 mm vent.
  EXPECT_EQ(problem(check_rack_baffle(*rack(ExprValue::boolean(false), 30), "baffle", settings)),
            "BAFFLE=yes: no vent fits the lower half of a 1U baffle with BAFFLE_VENT_SIZE 30.0 mm — lower it, or add a unit");
  // Only the baffle is checked: the cheek passes with the same faults.
  EXPECT_EQ(problem(check_rack_baffle(*rack(text("maybe"), 60), "cheek", settings)), "no objection");
  // The part exists, but its section is a rack_panel, so it is refused by kind.
  EXPECT_EQ(problem(check_rack_baffle(*rack(ExprValue::boolean(false)), "face", settings)),
            "face is not part of a baffle");
}

TEST(RackShelfAndCantileverChecks, VentBorderOnTheirOwnPartOnly) {
  const Settings settings = Settings().set("TOOL", 3.175).set("T", 6.0);
  // One text for both kinds, since both hand their border to the shared vent border check. With T
  // 6 and TOOL 3.175 the web is 3.175.
  const std::string thin =
      "VENT_BORDER (2.00 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm";
  EXPECT_EQ(problem(check_rack_shelf(*rack(ExprValue::boolean(false), 5, true, 2), "top", settings)), thin);
  EXPECT_EQ(problem(check_rack_shelf(*rack(ExprValue::boolean(false), 5, true, 10), "top", settings)), "no objection");
  // With the vents off, the 2 mm border is not looked at.
  EXPECT_EQ(problem(check_rack_shelf(*rack(ExprValue::boolean(false), 5, false, 2), "top", settings)), "no objection");
  // The front carries the same vents and the same thin border as the top, yet passes because of
  // its role.
  EXPECT_EQ(problem(check_rack_shelf(*rack(ExprValue::boolean(false), 5, true, 2), "front", settings)), "no objection");
  EXPECT_EQ(problem(check_rack_shelf(*rack(ExprValue::boolean(false)), "deck", settings)),
            "deck is not part of a rack shelf");

  // The same three steps for the cantilever, whose checked role is the deck: thin border, vents
  // off, other role.
  EXPECT_EQ(problem(check_rack_cantilever(*rack(ExprValue::boolean(false), 5, true, 2), "deck", settings)), thin);
  EXPECT_EQ(problem(check_rack_cantilever(*rack(ExprValue::boolean(false), 5, false, 2), "deck", settings)),
            "no objection");
  EXPECT_EQ(problem(check_rack_cantilever(*rack(ExprValue::boolean(false), 5, true, 2), "cant_face", settings)),
            "no objection");
  EXPECT_EQ(problem(check_rack_cantilever(*rack(ExprValue::boolean(false)), "top", settings)),
            "top is not part of a cantilever shelf");
}

constexpr std::string_view kPlate = R"(
[parts.plate]
qr_plate = { round = false, w = "W", h = 40, payload = "'https://example.com/a'", ec = "'L'", encoding = "'verbatim'", top = "''", bottom = "''", text_h = 3 }
[parts.clip]
bin_clip = {}
)";

// The plate's own refusal has to come through as it is, so the test asks for an error that is not
// a placeholder's and leaves its wording open.
TEST(QrPlateAndClipChecks, RefusalsPassUnchanged) {
  KindFixture roomy(kPlate, {{"W", num(40)}});
  EXPECT_EQ(problem(check_qr_plate(*roomy, "plate", Settings())), "no objection");
  KindFixture narrow(kPlate, {{"W", num(4)}});
  CheckOutcome refused = check_qr_plate(*narrow, "plate", Settings());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().code, "not_built") << refused.error().message;
  // The clip exists in the definition but has no qr_plate section, which is reported as the wrong
  // kind of part.
  EXPECT_EQ(problem(check_qr_plate(*roomy, "clip", Settings())), "clip is not a QR plate");

  // A bit wider than two walls and the slide gap cannot cut the clip's slot.
  KindFixture fine(kPlate, {}, definition::CutParams{6, 0, 0.1, 1, 0.1, 1.6375, false});
  // This check takes neither a part nor settings: its answer depends on the cut parameters alone
  // here, and the two fixtures share one definition.
  EXPECT_EQ(problem(check_bin_clip(*fine)), "no objection");
  KindFixture thin(kPlate, {}, definition::CutParams{1, 0, 0.1, 1, 0.1, 3.175, false});
  // With 1 mm stock in place of 6 and a larger last cut value, the clip is refused. Any objection
  // will do; the wording is not fixed.
  EXPECT_NE(problem(check_bin_clip(*thin)), "no objection");
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace kind_checks_test {

using mark_base::Settings;
using testing::KindFixture;
using testing::problem;

// Each kind that concerns the whole product, on two parts with the same
// broken section: the named part resolves it and objects, any other role
// passes untouched (its builder reports the fault later).
constexpr std::string_view kBrokenRoles = R"(
[parts.tray_bottom]
tray = { role = "bottom", l = "NOPE" }
[parts.tray_front]
tray = { role = "front", l = "NOPE" }
[parts.dt_bottom]
divider_tray = { role = "bottom", l = "NOPE" }
[parts.dt_front]
divider_tray = { role = "front", l = "NOPE" }
[parts.bin_bottom]
stackable_bin = { role = "bottom", w = "NOPE" }
[parts.bin_back]
stackable_bin = { role = "back", w = "NOPE" }
[parts.ur_lid]
ur_box = { role = "lid", cell = "NOPE" }
[parts.ur_bottom]
ur_box = { role = "bottom", cell = "NOPE" }
[parts.tower_back]
dice_tower = { role = "back", dice = "NOPE" }
[parts.tower_front]
dice_tower = { role = "front", dice = "NOPE" }
[parts.cab_right]
cabinet = { role = "side_right", w = "NOPE" }
[parts.cab_left]
cabinet = { role = "side_left", w = "NOPE" }
[parts.shelf_top]
rack_shelf = { role = "top", face = "missing", vent = "NOPE", border = "NOPE" }
[parts.shelf_front]
rack_shelf = { role = "front", face = "missing", vent = "NOPE", border = "NOPE" }
[parts.cant_deck]
rack_cantilever = { role = "deck", face = "missing", vent = "NOPE", border = "NOPE" }
[parts.cant_face]
rack_cantilever = { role = "face", face = "missing", vent = "NOPE", border = "NOPE" }
[parts.baffle]
rack_baffle = { role = "baffle", face = "missing", fan_face = "NOPE", vent_size = "NOPE" }
[parts.cheek]
rack_baffle = { role = "cheek", face = "missing", fan_face = "NOPE", vent_size = "NOPE" }
)";

// Each row pairs two parts of one kind that differ in their role alone. NOPE is not defined, so a
// check that resolves the section fails. The second part therefore passes only if its role is read
// before the rest of the section.
TEST(KindCheckRoles, OnlyTheNamedPartIsChecked) {
  struct Case {
    const char* kind;
    const char* checked;
    const char* other;
  } cases[] = {
      {"tray", "tray_bottom", "tray_front"},        {"divider_tray", "dt_bottom", "dt_front"},
      {"stackable_bin", "bin_bottom", "bin_back"},  {"ur_box", "ur_lid", "ur_bottom"},
      {"dice_tower", "tower_back", "tower_front"},  {"cabinet", "cab_right", "cab_left"},
      {"rack_shelf", "shelf_top", "shelf_front"},   {"rack_cantilever", "cant_deck", "cant_face"},
      {"rack_baffle", "baffle", "cheek"},
  };
  KindFixture f(kBrokenRoles, {{"TOOL", testing::num(3.175)}});
  const Settings settings;
  for (const Case& c : cases) {
    // Going through the table also covers the wiring: a key joined to another kind's check would
    // object to the second part as well.
    const KindCheck* check = kind_check_table(c.kind);
    ASSERT_NE(check, nullptr) << c.kind;
    CheckOutcome named = (*check)(*f, c.checked, settings);
    // This must stop the test, because the next line reads an error that a successful outcome does
    // not have.
    ASSERT_FALSE(named) << c.kind << ": the " << c.checked << " part passes with a broken section";
    EXPECT_NE(named.error().code, "not_built") << c.kind << ": " << named.error().message;
    EXPECT_EQ(problem((*check)(*f, c.other, settings)), "no objection") << c.kind << " on " << c.other;
  }
}

}  // namespace
}  // namespace kolvo::product
