// The kind checks as the catalog's products meet them: at the last value a
// check accepts the product passes and its pieces build, and one step past
// it the check answers with its own sentence, in the parameter's terms,
// rather than leaving a builder to fail later in its own.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/float_text.h"
#include "product/defined_pack.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_checks_test {

using catalog::catalog_product;
using catalog::default_settings;
using catalog::validate_whole;
using Values = std::vector<std::pair<std::string, mark_base::SettingValue>>;

struct Threshold {
  std::string id;
  // Set over the product's defaults before the step.
  Values base;
  std::string key;
  // The last value the check accepts; none where a check before it in the
  // same check refuses first.
  std::optional<mark_base::SettingValue> accepted;
  std::optional<mark_base::SettingValue> past;  // one step past it; none where nothing in range is refused
  // The check's sentence at `past`; a "…" stands for the builder's own
  // reason that a few sentences carry inside theirs.
  std::string sentence;
};

std::string value_text(const mark_base::SettingValue& value) {
  if (const double* number = value.number_if()) return format_display(*number);
  if (const std::string* text = value.text_if()) return *text;
  return "[list]";
}

std::string where_of(const Threshold& t) {
  std::string where = t.id;
  for (const auto& [key, value] : t.base) where += ", " + key + "=" + value_text(value);
  return where + ", " + t.key;
}

void expect_sentence(const std::string& message, const std::string& sentence, const std::string& where) {
  const std::size_t gap = sentence.find("…");
  if (gap == std::string::npos) {
    EXPECT_EQ(message, sentence) << where;
    return;
  }
  const std::string head = sentence.substr(0, gap);
  const std::string tail = sentence.substr(gap + std::string("…").size());
  EXPECT_TRUE(message.starts_with(head) && message.ends_with(tail) && message.size() > head.size() + tail.size())
      << where << ": " << message;
}

void expect_threshold(const Threshold& t) {
  const std::string where = where_of(t);
  std::unique_ptr<Product> product = catalog_product(t.id);
  ASSERT_NE(product, nullptr) << t.id;
  Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
  for (const auto& [key, value] : t.base) settings.set(key, value);

  if (t.accepted) {
    settings.set(t.key, *t.accepted);
    const std::string at = where + "=" + value_text(*t.accepted);
    Status accepted = product->check(settings);
    EXPECT_TRUE(accepted.has_value()) << at << ": " << accepted.error().message;
    auto pieces = product->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << at << ": " << pieces.error().message;
    for (const part::CutListEntry& entry : *pieces) {
      Status valid = validate_whole(entry.geometry);
      EXPECT_TRUE(valid.has_value()) << at << ", " << entry.geometry.name << ": " << valid.error().message;
    }
  }

  if (!t.past) return;
  settings.set(t.key, *t.past);
  const std::string at = where + "=" + value_text(*t.past);
  Status past = product->check(settings);
  ASSERT_FALSE(past.has_value()) << at << " passes its checks";
  EXPECT_NE(past.error().code, "not_built") << at << ": " << past.error().message;
  expect_sentence(past.error().message, t.sentence, at);
}

std::string text(const char* value) { return value; }

TEST(CatalogChecks, BoxesOneStepPastEachThreshold) {
  const std::vector<Threshold> cases{
      // 190 mm inside: six bays of 31.7 mm, seven of 27.1.
      {"tray", {}, "LAYOUT", text("1,1,1,1,1,1"), text("1,1,1,1,1,1,1"),
       "too many bays: each is only 27 mm along the length"},
      // One bay is never too many: 30 mm inside is too short a tray.
      {"tray", {{"SIZE", text("custom")}, {"LAYOUT", text("1")}}, "L", 41.0, 40.0,
       "the tray is too short: its one bay is only 30 mm along the length"},
      // 70 mm across: a middle bay's cross dividers take ten rows' notches
      // no more, which the build trial finds; 14 rows of 5.0 mm cannot even
      // hold the 5.2 mm floor slots.
      {"tray", {{"SIZE", text("custom")}, {"W", 80.0}}, "LAYOUT", text("1,9,1"), text("1,10,1"),
       "L=200, W=80, H=45, T=5.0 mm, LAYOUT=[1, 10, 1] does not fit: …"},
      {"tray", {{"SIZE", text("custom")}, {"W", 80.0}}, "LAYOUT", std::nullopt, text("1,14,1"),
       "a bay split into 14 is too fine: the 5.2 mm slots overrun the 5.0 mm row pitch"},
      // An end bay's first row divider needs a web and half a slot beyond
      // the corner: 70 / 12 = 5.8 mm holds it, 70 / 13 = 5.4 does not.
      {"tray", {{"SIZE", text("custom")}, {"W", 80.0}}, "LAYOUT", text("12"), text("13"),
       "a row divider 5.4 mm from the wall's corner leaves no room for its mortise beside the corner fingers; split "
       "the end bays less finely"},
      // floor((250 − 10 − 15.2) / 20) + 1 = 12 notches on each comb.
      {"divider_tray", {}, "DIVIDERS", 12.0, 13.0,
       "13 dividers do not fit the 12 notches a 250 mm tray has at a 20 mm pitch: use at most 12 dividers, a smaller "
       "pitch or a longer tray"},
      // The long boards' crossings 90 / 12 = 7.5 mm apart come within the
      // board's end joint.
      {"divider", {{"SIZE", text("custom")}, {"L", 100.0}}, "X", 11.0, 12.0,
       "grid X=12, Y=2 does not fit the 90 × 195 × 39 mm internal size at T=5.0 mm: a board's notch or tab comes "
       "too close to its end or to the next one; use fewer compartments along or across, a larger size or thinner "
       "stock"},
  };
  for (const Threshold& t : cases) expect_threshold(t);
}

TEST(CatalogChecks, ProduceBoxHandlesAgainstItsEndWalls) {
  const std::vector<Threshold> cases{
      // The 100 mm handle needs 100 + 2 × (5 + 3.175) = 116.35 mm of end wall.
      {"produce_box", {{"SIZE", text("custom")}}, "W", 117.0, 116.0,
       "W (116 mm) is too narrow for the 100 mm handle; use at least 117 mm"},
      // A 250 mm end wall's 110 mm handle has a 33 mm hole, which needs 10 mm
      // above it and the wall below the bottom's cavity.
      {"produce_box", {{"SIZE", text("custom")}}, "H", 55.0, 54.0,
       "H (54 mm) is too short for the 33 mm handle; use at least 55 mm"},
  };
  for (const Threshold& t : cases) expect_threshold(t);
}

TEST(CatalogChecks, GamesOneStepPastEachThreshold) {
  const std::vector<Threshold> cases{
      // 18 mm dice stand 14.7 mm tall and need a millimetre above them.
      {"royal_game_of_ur", {}, "DEPTH", 16.0, 15.0,
       "DEPTH 15 mm is too shallow for 18 mm dice standing 14.7 mm tall"},
      {"royal_game_of_ur", {}, "DICE_EDGE", 35.0, 36.0,
       "DEPTH 30 mm is too shallow for 36 mm dice standing 29.4 mm tall"},
      // Beside the pieces' row 40 mm dice need 73.3 mm: 3.35 CELL − 16 of it.
      {"royal_game_of_ur", {{"DICE_EDGE", 40.0}, {"DEPTH", 34.0}}, "CELL", 27.0, 26.0,
       "a 26 mm CELL leaves no room in the box for 40 mm DICE_EDGE dice beside the pieces"},
  };
  for (const Threshold& t : cases) expect_threshold(t);
}

TEST(CatalogChecks, CabinetOneStepPastEachThreshold) {
  const std::vector<Threshold> cases{
      {"cabinet", {{"FILL", text("drawers")}}, "SLIDE_LENGTH", 300.0, 275.0,
       "SLIDE_LENGTH 275.0 mm is not a roller runner length; they are made 250, 300, 350, 400, 450, 500, 550, 600 "
       "mm long"},
      // 400 deep: 385 mm in front of the back, 383 behind a 2 mm set-back.
      {"cabinet", {{"FILL", text("drawers")}, {"SLIDE_LENGTH", 0.0}}, "D", 270.0, 269.0,
       "a 250 mm roller runner needs 253 mm of clear depth; the carcass leaves 252.0 mm behind the runners' set-back"},
      // The back's band keeps the 3.175 mm web and half the 0.2 mm fit.
      {"cabinet", {}, "BACK_INSET", 3.3, 3.2,
       "BACK_INSET (3.20 mm) does not keep the back's mortise band clear of the wall panels by the 3.18 mm cut web "
       "(the stock's thickness or the cutter's width, whichever is less); use between 3.28 and 391.72 mm"},
  };
  for (const Threshold& t : cases) expect_threshold(t);
}

TEST(CatalogChecks, RackOneStepPastEachThreshold) {
  const std::vector<Threshold> cases{
      {"rack_blank", {{"FACE", text("fans")}, {"FAN_SIZE", text("80")}}, "U", 2.0, 1.0,
       "a 80 mm fan needs a 2U panel at this stock; this panel is 1U"},
      {"rack_blank", {{"FACE", text("fans")}, {"U", 2.0}}, "FAN_SIZE", text("80"), text("92"),
       "a 92 mm fan needs a 3U panel at this stock; this panel is 2U"},
      {"rack_blank", {{"FACE", text("fans")}, {"U", 2.0}}, "FAN_SIZE", std::nullopt, text("120"),
       "a 120 mm fan needs a 3U panel at this stock; this panel is 2U"},
      {"rack_blank", {{"FACE", text("fans")}, {"FAN_SIZE", text("120")}}, "U", 3.0, 2.0,
       "a 120 mm fan needs a 3U panel at this stock; this panel is 2U"},
      {"rack_blank", {{"FACE", text("fans")}, {"U", 2.0}, {"FAN_SIZE", text("80")}}, "FAN_COUNT", 3.0, 4.0,
       "only 3 × 80 mm fans fit this panel, not 4 — use FAN_COUNT=0 to fit as many as will"},
      {"rack_blank", {{"FACE", text("fans")}, {"U", 2.0}, {"FAN_SIZE", text("80")}, {"STANDARD", text("10")}},
       "FAN_COUNT", 1.0, 2.0, "only 1 × 80 mm fans fit this panel, not 2 — use FAN_COUNT=0 to fit as many as will"},
      {"rack_blank", {{"FACE", text("vents")}}, "VENT_BORDER", 3.2, 3.1,
       "VENT_BORDER (3.10 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm"},
      // Borders that leave a 1U face no row of 5 mm vents.
      {"rack_blank", {{"FACE", text("vents")}}, "VENT_BORDER", 18.0, 19.0,
       "no vent fits a 1U panel with VENT_BORDER 19.0 mm and VENT_SIZE 5.0 mm beside the maker's mark — lower "
       "VENT_BORDER or VENT_SIZE, narrow BRAND_W, or add a unit"},
      // At 3.2 mm the vents reach the front's maker's mark, whose lines then
      // run into them: the pieces are refused until the mark keeps clear.
      {"rack_shelf", {{"VENT_TOP", text("yes")}}, "VENT_BORDER", std::nullopt, 3.1,
       "VENT_BORDER (3.10 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm"},
      {"rack_shelf_cantilever", {{"VENT", text("yes")}}, "VENT_BORDER", 3.2, 3.1,
       "VENT_BORDER (3.10 mm) is thinner than the 3.18 mm cut web (the stock's thickness or the cutter's width, whichever is less); use at least 3.18 mm"},
      // Case fans behind a baffle.
      {"rack_blank", {{"BAFFLE", text("yes")}}, "FACE", text("vents"), text("fans"),
       "BAFFLE=yes: a baffle behind case fans blocks them — use a solid or vented face"},
  };
  for (const Threshold& t : cases) expect_threshold(t);
}

TEST(CatalogChecks, PegboardOneStepPastEachThreshold) {
  const std::vector<Threshold> cases{
      // Behind the default 20 mm borders no corner up to 30 mm reaches a slot;
      // behind 5 mm ones a 29 mm corner comes within the web.
      {"skadis_panel", {}, "CORNER_R", 30.0, std::nullopt, ""},
      {"skadis_panel",
       {{"BORDER_LEFT", 5.0}, {"BORDER_RIGHT", 5.0}, {"BORDER_BOTTOM", 5.0}, {"BORDER_TOP", 5.0}},
       "CORNER_R", 28.0, 29.0,
       "CORNER_R (29.0 mm) brings the rounded corner 2.9 mm from a slot, inside the 3.2 mm web the board needs — make "
       "it smaller"},
  };
  for (const Threshold& t : cases) expect_threshold(t);
}

// Checks added where the catalog sweep found settings that leave no room:
// each refuses one step past its threshold with its own sentence, in place of
// a piece the soundness guard would have to stop.
TEST(CatalogChecks, SweepFindingsOneStepPastEachThreshold) {
  const std::vector<Threshold> cases{
      {"keychain", {{"RING_HOLE", 12.0}}, "RING_INSET", 7.5, 7.4,
       "A 12 mm ring hole 7.4 mm down from the top leaves it no rim: set the ring inset to at least 7.5 mm or make "
       "the hole smaller."},
      // The layout's own verdicts on the rails and the bracing.
      {"rack_shelf", {{"T", 12.0}}, "U", 2.0, 1.0,
       "The side rails of a 1U shelf in 12 mm stock leave no room for their end tabs: add a unit or use thinner "
       "stock."},
      {"rack_shelf", {}, "DEPTH", 160.0, 155.0,
       "The X braces have no room in a 155 mm deep shelf of 5 mm stock: make it deeper, use fewer centre supports "
       "or use thinner stock."},
      // Thick stock's deep slot rows leave the handle less room.
      {"rack_mini_10", {{"T", 12.0}, {"U", 3.0}, {"REAR_RAILS", text("yes")}, {"HANDLES", text("yes")}}, "DEPTH",
       130.0, std::nullopt, ""},
      // A short, wide pill whose ring hole sits low takes the whole face.
      {"keychain", {{"OUTLINE", text("oval")}, {"L", 40.7}, {"W", 78.7}, {"RING_HOLE", 12.0}}, "RING_INSET",
       std::nullopt, 22.1, "QR: the face has no room left for a QR code beside its hole and text — clear QR, or enlarge the part"},
      // A leaf narrows towards its top, where the cord hole is.
      {"zipper_pull", {{"OUTLINE", text("leaf")}, {"L", 47.8}, {"W", 10.7}}, "CORD_D", std::nullopt, 6.2,
       "The 6.2 mm hole comes within 1.5 mm of the edge of this 10.7 mm wide fob: make the hole smaller or the fob "
       "wider, or choose another shape."},
      {"project_box", {{"T", 12.0}}, "W", 44.0, 43.0,
       "A 43 mm side has no room for the bottom's tab between its corner joints in 12 mm stock: make the box at "
       "least 44 mm wide and long or use thinner stock."},
      {"dice_tower", {{"SIZE", text("custom")}, {"BAFFLES", 5.0}}, "H", 321.0, 320.0,
       "A 320 mm tower is too short for 5 baffles above its ramp and exit: make it at least 321 mm tall, use fewer "
       "baffles, or let the height be fitted."},
      {"safety_sign", {{"WIDTH", 58.0}}, "CORNER", 24.0, 24.1,
       "A 58 mm sign with 24.1 mm corners has no room left for its symbol: make the corners smaller or the sign "
       "wider."},
      // A low tray's combs hang on their end walls by tabs the wall's rim
      // cannot hold; the soundness guard found it before any check did.
      {"divider_tray", {{"SIZE", text("custom")}}, "H", 16.0, 15.9,
       "A 15.9 mm tray in 5 mm stock is too low for the combs' end tabs to sit below its rim: raise H."},
      {"divider_tray", {{"SIZE", text("custom")}, {"T", 12.0}}, "H", 32.2, 32.1,
       "A 32.1 mm tray in 12 mm stock is too low for the combs' end tabs to sit below its rim: raise H."},
      // The bottom's slots stand half their play above its face: walls
      // that leave the plate a cavity but not the slots have them break out
      // of the top edges.
      {"project_box", {{"T", 12.0}, {"LID", text("none")}}, "H", 18.6, 18.5,
       "box is too small for its 12 mm walls: internal size is 96 × 56 × 0 mm; make it larger or use thinner stock"},
      // Shelves 86 mm deep keep a pin's width of board between their two
      // rows of pins; shallower, the rows meet.
      {"cabinet", {{"BACK_INSET", 100.0}}, "D", 191.0, 190.9,
       "A 190.9 mm deep carcass with its back 100 mm in leaves its shelves too shallow for two rows of shelf pins "
       "37 mm in from their front and back: make D at least 191 mm or lower BACK_INSET."},
      {"cabinet", {{"BACK_INSET", 100.0}, {"T", 12.0}}, "D", 198.0, 197.9,
       "A 197.9 mm deep carcass with its back 100 mm in leaves its shelves too shallow for two rows of shelf pins "
       "37 mm in from their front and back: make D at least 198 mm or lower BACK_INSET."},
      // Dividers in neighbouring notches closer than a notch is wide stand
      // into each other: the tray cuts but cannot go together.
      {"divider_tray", {{"T", 12.0}, {"DIVIDERS", 10.0}}, "PITCH", 12.2, 12.1,
       "10 DIVIDERS at a 12.1 mm pitch stand 12.1 mm apart, closer than their 12 mm stock: use fewer dividers or a "
       "pitch of at least 12.2 mm"},
      // Joined at its top and bottom, the panel's slots run to its edges.
      {"skadis_panel", {{"ALIGN", text("yes")}, {"JOINS", text("ends")}}, "MOUNT_HOLES", text("strapping"),
       text("strips"),
       "MOUNT_HOLES=strips: the 2.5 mm border beside the slots has no room for the 4.5 mm screw holes and a 3.2 mm "
       "web either side (10.8 mm) — widen BORDER_TOP and BORDER_BOTTOM, or screw through strapping"},
  };
  for (const Threshold& t : cases) expect_threshold(t);
}

// A builder's refusal stays in the maker's terms where the figures it would
// give have gone: a short, wide house whose cord hole sits low leaves its
// upright text no column at all, which would read as negative room.
TEST(CatalogChecks, UprightTextRefusesInTheMakersTerms) {
  struct Case {
    Values set;
    std::string sentence;
  };
  const std::vector<Case> cases{
      {{{"OUTLINE", text("house")}, {"L", 27.2}, {"W", 30.6}, {"CORD_D", 7.4}, {"FACE", text("text")}, {"TEXT_H", 4.2}},
       "TEXT (\"PULL\"): the face has no room left for text under its hole — clear TEXT, or enlarge the part"},
      {{{"FACE", text("text")}, {"TEXT_H", 14.0}}, "TEXT (\"PULL\") runs … — shorten it, lower TEXT_H, or grow the pull"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Product> product = catalog_product("zipper_pull");
    ASSERT_NE(product, nullptr);
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
    std::string where = "zipper_pull";
    for (const auto& [key, value] : c.set) {
      settings.set(key, value);
      where += ", " + key + "=" + value_text(value);
    }
    // The checks build the pieces to find it; the build itself refuses alike.
    Status checked = product->check(settings);
    ASSERT_FALSE(checked.has_value()) << where << " passes its checks";
    expect_sentence(checked.error().message, c.sentence, where);
    auto pieces = product->cut_pieces(settings);
    ASSERT_FALSE(pieces.has_value()) << where << " builds";
    expect_sentence(pieces.error().message, c.sentence, where);
  }
}

// An oval fob as long as it is wide is a circle, which must run the way
// every outline runs, on any stock.
TEST(CatalogChecks, RoundOvalFobsBuildSoundPieces) {
  for (const double t : {5.0, 12.0}) {
    std::unique_ptr<Product> product = catalog_product("keychain");
    ASSERT_NE(product, nullptr);
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
    for (const auto& [key, value] : Values{{"OUTLINE", text("oval")}, {"L", 69.9}, {"W", 69.9}, {"T", t}})
      settings.set(key, value);
    Status checked = product->check(settings);
    ASSERT_TRUE(checked.has_value()) << "T=" << t << ": " << checked.error().message;
    auto pieces = product->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << "T=" << t << ": " << pieces.error().message;
    ASSERT_FALSE(pieces->empty());
    for (const part::CutListEntry& entry : *pieces) {
      EXPECT_GT(entry.geometry.outline.signed_area(), 0.0) << "T=" << t;
      Status valid = validate_whole(entry.geometry);
      EXPECT_TRUE(valid.has_value()) << "T=" << t << ", " << entry.geometry.name << ": " << valid.error().message;
    }
  }
}

}  // namespace
}  // namespace kolvo::product

