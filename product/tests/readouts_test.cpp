/*
 * Checks the rows a product's readouts give for its settings, and the inside size taken from the
 * same definitions. Most products are small ones parsed from TOML by product_of, often around the
 * common box of box_text; catalog_with instead takes a catalog product and swaps in a single
 * readout. The rows are then compared in order, or looked up by label with row_text. Pegboard
 * rows, module ratings and number formats are also tested straight from plain figures. The last
 * test covers presets, whose conditions are evaluated against the settings.
 */
#include "product/readouts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "base/float_text.h"
#include "base/not_built.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace readouts_test {

// Parses, reads and builds in turn, reporting the message of the stage that failed. Success here
// says nothing about expressions: a template such as "{oops" or a condition such as "LID ==" is
// accepted and only matters once it is evaluated.
DefinedProduct product_of(std::string_view text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value()) << text;
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  auto product = DefinedProduct::from_definition(std::move(definition).value());
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

// A box of outside L × W × H on T = 5 stock with a rabbeted bottom, whose
// cavity is H − T; its edge-notched lid only when LID is full.
std::string box_text(std::string_view readouts, std::string_view lid_joint = "when = \"LID == 'full'\"") {
  std::string text = R"(
id = "box"
category = "misc"

[params.L]
number = { default = 110, min = 1, max = 900 }
[params.W]
number = { default = 60, min = 1, max = 900 }
[params.H]
number = { default = 65, min = 1, max = 900 }
[params.LID]
choice = { none = "None", full = "Full" }
default = "full"

[walls]
plan = { rect = { length = "L", width = "W" } }
height = "H"
corner = { finger = { count = 3 } }
sides = [ { part = "side" } ]

[joints.bottom]
captured_bottom = { style = "'rabbet'" }
)";
  // An empty lid_joint leaves the joint out altogether, while the default condition keeps it in
  // the definition and switches it off through LID. The condition must follow tab_width directly,
  // because a TOML key belongs to the last table header above it.
  if (!lid_joint.empty()) {
    text += "\n[joints.lid]\nedge_notch = { tab_width = 20 }\n";
    text += lid_joint;
    text += "\n";
  }
  // Comes last because the readouts open tables of their own; any box key added after them would
  // land in the wrong table.
  text += readouts;
  return text;
}

// T is fixed at 5, the stock thickness on which the expected inside sizes rest.
Settings box_settings(double length, double width, double height, const char* lid = "full") {
  return Settings({{"T", 5.0}, {"L", length}, {"W", width}, {"H", height}, {"LID", lid}});
}

std::vector<std::string> labels_of(const std::vector<ReadoutRow>& rows) {
  std::vector<std::string> labels;
  for (const ReadoutRow& row : rows) labels.push_back(row.label);
  return labels;
}

// The first case traced: inside is 110 − 2·5 = 100 by 60 − 2·5 = 50, and 65 − 5 = 60 high. That is
// 300000 mm³ or 0.3 L, which floors to 0.0 L. The third case lies exactly on a half litre and must
// not drop to 1.0.
TEST(Readouts, BoxSizesWithCapacityFlooredToTheHalfLitre) {
  DefinedProduct box = product_of(box_text("[[readouts]]\nsize = \"box\"\n"));
  struct Case {
    double length, width;
    const char* inside;
    const char* capacity;
  } cases[] = {
      {110, 60, "100 × 50 × 60 mm", "0.0 L"},   // 0.3 L
      {210, 110, "200 × 100 × 60 mm", "1.0 L"},  // 1.2 L
      {260, 110, "250 × 100 × 60 mm", "1.5 L"},  // exactly 1.5 L
  };
  for (const Case& c : cases) {
    auto rows = box.readouts(box_settings(c.length, c.width, 65));
    ASSERT_TRUE(rows.has_value()) << rows.error().message;
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[0], (ReadoutRow{"Outside", format_fixed_decimals(c.length, 0) + " × " +
                                                     format_fixed_decimals(c.width, 0) + " × 65 mm"}));
    EXPECT_EQ((*rows)[1], (ReadoutRow{"Inside", c.inside}));
    EXPECT_EQ((*rows)[2], (ReadoutRow{"Capacity", c.capacity}));
    // One more thickness comes off the cavity's height: 60 − 5 = 55.
    EXPECT_EQ((*rows)[3], (ReadoutRow{"Under the lid", "55 mm"}));
  }
  // No lid notch: three rows, whether the joint is off or absent.
  auto off = box.readouts(box_settings(110, 60, 65, "none"));
  ASSERT_TRUE(off.has_value()) << off.error().message;
  EXPECT_EQ(labels_of(*off), (std::vector<std::string>{"Outside", "Inside", "Capacity"}));
  auto absent = product_of(box_text("[[readouts]]\nsize = \"box\"\n", "")).readouts(box_settings(110, 60, 65));
  ASSERT_TRUE(absent.has_value()) << absent.error().message;
  EXPECT_EQ(absent->size(), 3u);
}

// Rows keep the order of the definition. An entry with a label but no text gives no row, and one
// whose condition is false is dropped before its text is evaluated; otherwise the unknown name in
// "{nothing}" would fail the whole call.
TEST(Readouts, KindOrderConditionsAndPlainRows) {
  DefinedProduct box = product_of(box_text(R"(
[[readouts]]
size = "box"
lattice = "panel"
when = "LID == 'full'"

[[readouts]]
label = "Feet"
text = "{L / 10:.1} cm"

[[readouts]]
label = "No text"

[[readouts]]
label = "Hidden"
text = "{nothing}"
when = false
)"));
  // A size readout that also names a lattice reads the box sizes.
  auto rows = box.readouts(box_settings(110, 60, 65));
  ASSERT_TRUE(rows.has_value()) << rows.error().message;
  EXPECT_EQ(labels_of(*rows), (std::vector<std::string>{"Outside", "Inside", "Capacity", "Under the lid", "Feet"}));
  EXPECT_EQ(rows->back().text, "11.0 cm");
  // The first entry's condition covers all of its rows, so all four sizes go together and only the
  // unconditional one is left.
  auto without = box.readouts(box_settings(110, 60, 65, "none"));
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(labels_of(*without), (std::vector<std::string>{"Feet"}));
}

TEST(Readouts, MakerQrOfTheBoxBottomAndQrPlates) {
  // The box's bottom has no mark entry: its rows are the bottom branding's.
  DefinedProduct box = product_of(box_text(R"(
[parts.plate]
qr_plate = { round = false, w = 40, h = 50, payload = "'https://example.com/p'", ec = "'L'", encoding = "'verbatim'", top = "''", bottom = "''", text_h = 3 }

[[readouts]]
maker_qr = "bottom"

[[readouts]]
qr_pitch = "plate"
)"));
  Settings settings = box_settings(200, 150, 65);
  // MAKER_MARK is not set yet, and the maker's row still appears: the mark is on unless it is
  // turned off.
  settings.set("MAKER_QR", std::string("yes"));
  auto rows = box.readouts(settings);
  ASSERT_TRUE(rows.has_value()) << rows.error().message;
  EXPECT_EQ(labels_of(*rows), (std::vector<std::string>{"Maker QR modules", "QR modules"}));
  // Only the rating is compared, not the pitch, which depends on how large each code is laid out.
  for (const ReadoutRow& row : *rows) EXPECT_TRUE(row.text.ends_with(" mm modules (best)")) << row.text;
  // With the mark off the bottom has no row; the plate still has its own.
  settings.set("MAKER_MARK", std::string("no"));
  EXPECT_EQ(labels_of(*box.readouts(settings)), (std::vector<std::string>{"QR modules"}));
}

// One bad readout makes the whole result an error instead of being skipped. A condition must be a
// real boolean: the number 1 does not count as true.
TEST(Readouts, FailuresEndTheReadouts) {
  struct Case {
    const char* readouts;
    const char* message;
  } cases[] = {
      {"[[readouts]]\nlabel = \"a\"\ntext = \"x\"\nwhen = 1\n", "expected true or false, got 1"},
      {"[[readouts]]\nlabel = \"a\"\ntext = \"{L\"\n", "unclosed brace in '{L'"},
      // The face readout lays the fob's faces out: this box has no fob.
      {"[[readouts]]\nface = \"front\"\n", "front is not an upright fob"},
  };
  for (const Case& c : cases) {
    auto rows = product_of(box_text(c.readouts)).readouts(box_settings(110, 60, 65));
    ASSERT_FALSE(rows.has_value()) << c.readouts;
    EXPECT_NE(rows.error().message.find(c.message), std::string::npos) << rows.error().message;
  }
  // A size readout on a product without a captured bottom.
  auto no_bottom = product_of("id = \"x\"\ncategory = \"misc\"\n[walls]\nplan = { rect = { length = 50, width = 40 } }\n"
                              "height = 30\ncorner = { finger = { count = 3 } }\nsides = [ { part = \"side\" } ]\n[[readouts]]\nsize = \"x\"\n");
  auto rows = no_bottom.readouts(Settings({{"T", 5.0}}));
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error().message, "no captured bottom");
}

// The pegboard rows from a panel's facts, so that the figures are tested
// without the pegboard builder; the readout itself reads the real panel.
TEST(Readouts, PegboardRowsFromTheLayout) {
  DefinedProduct panel = product_of("id = \"peg\"\ncategory = \"misc\"\n[[readouts]]\nlattice = \"panel\"\n");
  struct Case {
    PegboardFacts facts;
    std::vector<ReadoutRow> rows;
  } cases[] = {
      {PegboardFacts{200, 150.25, {}, 0, 0, 0, 0, 0, std::nullopt}, {{"Panel", "200 × 150.3 mm"}, {"Slots", "0"}}},
      {PegboardFacts{200, 150, {{20, 30}, {180, 120}, {std::nan(""), 40}}, 3, 6, 0, 0, 0, std::pair{20.0, 25}},
       {{"Panel", "200 × 150 mm"},
        {"Slots", "3"},
        {"Borders", "L 17.5 · R 17.5 · B 22.5 · T 22.5 mm"},
        {"Seam screw half-holes", "3 a side, 5 mm on the seam"},
        {"Maker QR modules", "0.80 mm modules (good)"}}},
      {PegboardFacts{100, 100, {}, 1, 0, 7, 2, 0, std::nullopt},
       {{"Panel", "100 × 100 mm"}, {"Slots", "0"}, {"Strapping screw holes", "7, in 2 lines of 3"}}},
      {PegboardFacts{100, 100, {}, 2, 0, 4, 0, 40.25, std::nullopt},
       {{"Panel", "100 × 100 mm"}, {"Slots", "0"}, {"Strip screw holes", "4, 2 a row, 40.3 mm apart"}}},
  };
  // In the second case the outermost slot centres are 20 and 180 across and 30 and 120 up. Taking
  // off half a slot, 2.5 by 7.5, leaves borders of 17.5 and 22.5. The slot with a NaN centre is
  // counted but does not disturb the borders. The QR pitch is 20 / 25 = 0.80. In the third case 7
  // holes in 2 lines give 3 a line, rounded down.
  for (const Case& c : cases) EXPECT_EQ(pegboard_rows(c.facts), c.rows);
  // This product has no part called panel, so the readout that names it fails.
  EXPECT_EQ(panel.readouts(Settings()).error().message, "panel is not a Skadis panel");
}

// A catalog product with one readout added to its definition.
DefinedProduct catalog_with(const std::string& pack_name, const std::string& id, definition::ReadoutDef readout) {
  // Copies the definition of the catalog product, changes its readouts and builds a new product
  // from it. The cast relies on the pack's products being DefinedProducts. If the id is not found,
  // the test is marked as failed and an empty product is returned, since the function must return
  // a value.
  auto pack = load_pack(pack_name);
  EXPECT_TRUE(pack.has_value()) << pack_name;
  if (pack) {
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      if (product->id() != id) continue;
      definition::Definition definition = static_cast<const DefinedProduct&>(*product).definition();
      // Replaces the catalog's own readouts, so every row a test sees comes from the one it passed
      // in.
      definition.readouts = {std::move(readout)};
      auto defined = DefinedProduct::from_definition(std::move(definition));
      EXPECT_TRUE(defined.has_value()) << defined.error().message;
      if (defined) return std::move(defined).value();
    }
  }
  ADD_FAILURE() << id << " is not in " << pack_name;
  return product_of("id = \"none\"\ncategory = \"misc\"\n");
}

// Takes the first row with the label. The "(no row)" text lets a table of cases expect a row's
// absence like any other value.
std::string row_text(const std::vector<ReadoutRow>& rows, std::string_view label) {
  for (const ReadoutRow& row : rows) {
    if (row.label == label) return row.text;
  }
  return "(no row)";
}

// The catalog's pegboard panel: the figures agree with the layout's own
// members (slots, borders), and each mounting gives its own screw row.
TEST(Readouts, PegboardPanelFromItsLayout) {
  definition::ReadoutDef lattice;
  lattice.lattice = "skadis_panel";
  DefinedProduct panel = catalog_with("skadis", "skadis_panel", lattice);
  Settings settings = catalog::default_settings(panel);
  settings.set("T", 6.0);
  settings.set("MAKER_MARK", std::string("no"));
  auto rows = panel.readouts(settings);
  ASSERT_TRUE(rows.has_value()) << rows.error().message;
  EXPECT_EQ(labels_of(*rows), (std::vector<std::string>{"Panel", "Slots", "Borders"}));
  EXPECT_EQ(row_text(*rows, "Panel"), "560 × 1160 mm");
  // The expected slots and borders are read as members through the expression scope, with the same
  // settings, so the two ways to the layout are held against each other and not against fixed
  // figures.
  auto scope = panel.scope(settings_with_identity_defaults(panel.definition(), settings));
  ASSERT_TRUE(scope.has_value()) << scope.error().message;
  auto slots = scope->number("skadis_panel.slots");
  ASSERT_TRUE(slots.has_value()) << slots.error().message;
  EXPECT_EQ(format_fixed_decimals(*slots, 0), row_text(*rows, "Slots"));
  std::string borders = "L ";
  for (const char* side : {"left", "right", "bottom", "top"}) {
    const std::string member = std::string("skadis_panel.") + side;
    auto value = scope->number(member);
    ASSERT_TRUE(value.has_value()) << member << ": " << value.error().message;
    // Only the first side finds just the two characters "L " in the text, so it adds no separator.
    // Later sides add one with their capital initial, such as " · R ".
    if (borders.size() > 2) borders += std::string(" · ") + static_cast<char>(std::toupper(side[0])) + " ";
    borders += format_fixed_decimals(*value, 1);
  }
  EXPECT_EQ(row_text(*rows, "Borders"), borders + " mm");

  // From here on the settings build up: each new MOUNT_HOLES value replaces the one before, and
  // the other settings stay as they are.
  settings.set("MOUNT_HOLES", std::string("strips"));
  EXPECT_EQ(row_text(*panel.readouts(settings), "Strip screw holes"), "6, 3 a row, 200 mm apart");
  settings.set("MOUNT_HOLES", std::string("strapping"));
  EXPECT_EQ(row_text(*panel.readouts(settings), "Strapping screw holes"), "18, in 3 lines of 6");
  // Five spacers a seam, on panels joined at their sides.
  settings.set("MOUNT_HOLES", std::string("spacers"));
  settings.set("ALIGN", std::string("yes"));
  settings.set("JOINS", std::string("sides"));
  EXPECT_EQ(row_text(*panel.readouts(settings), "Seam screw half-holes"), "5 a side, 5 mm on the seam");
  // Takes the screw holes away again before the maker's QR is tried, as the code has to find room
  // between slots and holes. JOINS stays at "sides".
  settings.set("MOUNT_HOLES", std::string("none"));
  settings.set("ALIGN", std::string("no"));

  // The maker's QR sits in a pocket between the slots.
  settings.set("MAKER_MARK", std::string("yes"));
  settings.set("MAKER_QR", std::string("yes"));
  auto marked = panel.readouts(settings);
  ASSERT_TRUE(marked.has_value()) << marked.error().message;
  EXPECT_EQ(row_text(*marked, "Maker QR modules"), "0.84 mm modules (good)");
  // A panel too small for the mark fails as its build does.
  settings.set("WIDTH", 100.0);
  settings.set("HEIGHT", 100.0);
  auto small = panel.readouts(settings);
  // Puts success and failure into one string, so error() is not called on a result that holds
  // rows.
  EXPECT_EQ(small ? std::string("rows") : small.error().message,
            "MAKER_MARK: the maker's QR fits no free pocket between the slots and screw holes — turn it off or make "
            "the panel larger");
}

// The desk sign's text height: the one asked for, else the one fitted to the
// face; no row without text or without a sign.
TEST(Readouts, SignTextHeightOfTheDeskSign) {
  // A text_h of 0 asks for a fitted height: the four letters of "Name" get 41.8 mm, the 18
  // characters of the longer text 10.8 mm. A positive height is used as given.
  struct Case {
    const char* part;
    double text_h;
    const char* text;
    const char* height;
  } cases[] = {
      {"front", 12, "Name", "12.0 mm"},
      {"front", 0, "Name", "41.8 mm"},
      {"front", 0, "A much longer name", "10.8 mm"},
      {"front", 12, "", "(no row)"},
      {"base", 12, "Name", "(no row)"},
      // The end plates carry no sign.
      {"end", 12, "Name", "(no row)"},
  };
  for (const Case& c : cases) {
    definition::ReadoutDef readout;
    readout.sign_text = c.part;
    DefinedProduct sign = catalog_with("misc", "desk_sign", readout);
    Settings settings = catalog::default_settings(sign);
    settings.set("T", 3.0);
    settings.set("TEXT_H", c.text_h);
    settings.set("TEXT", std::string(c.text));
    auto rows = sign.readouts(settings);
    // An error's message takes the place of the height, so a failed readout shows its reason in
    // the comparison.
    const std::string got = rows ? row_text(*rows, "Text height") : rows.error().message;
    EXPECT_EQ(got, c.height) << c.part << " " << c.text << " at " << c.text_h;
  }
}

TEST(Readouts, ModuleRatingsAndTextHeights) {
  struct Case {
    double pitch;
    const char* text;
  } cases[] = {
      {1.0, "1.00 mm modules (best)"},       {0.999999999, "1.00 mm modules (best)"},
      {0.82, "0.82 mm modules (good)"},      {0.75, "0.75 mm modules (good)"},
      {0.5, "0.50 mm modules (marginal)"},   {0.40, "0.40 mm modules (below the 0.5 mm floor)"},
      {0.4989, "0.50 mm modules (below the 0.5 mm floor)"},
      // Correctly rounded: the double nearest 2.675 lies just below it.
      {2.675, "2.67 mm modules (best)"},
  };
  // The rating goes by the pitch itself and not by the printed figure: 0.4989 prints as 0.50 but
  // is still below the floor. A hair under 1.0, as in 0.999999999, still counts as best.
  for (const Case& c : cases) EXPECT_EQ(qr_module_rating(c.pitch), c.text) << c.pitch;
  EXPECT_EQ(text_height_row(7.26), (ReadoutRow{"Text height", "7.3 mm"}));
  // One decimal is kept unless it is zero: 12.04 rounds to 12.0 and loses its ending. The double
  // nearest 12.05 lies just above it, so it rounds up to 12.1.
  EXPECT_EQ(format_one_decimal_trimmed(12.04), "12");
  EXPECT_EQ(format_one_decimal_trimmed(12.05), "12.1");
}

// Unlike readouts(), inside_size() passes over the condition: the size entry here is switched off
// and still gives the cavity.
TEST(InsideSize, ReadsTheFirstSizeReadoutWhateverItsCondition) {
  DefinedProduct box = product_of(box_text("[[readouts]]\nsize = \"box\"\nwhen = false\n"));
  auto size = box.inside_size(box_settings(110, 60, 65));
  ASSERT_TRUE(size.has_value()) << size.error().message;
  // The result has two layers: an error if the size cannot be worked out, and an empty optional if
  // the product has no size readout.
  ASSERT_TRUE(size->has_value());
  EXPECT_EQ(**size, (InsideSize{100, 50, 60, 55}));
  EXPECT_EQ(box.inside_size(box_settings(110, 60, 65, "none"))->value().under_lid, std::nullopt);
  // Without a size readout nothing but the scope is evaluated: no walls needed.
  DefinedProduct plain = product_of("id = \"p\"\ncategory = \"misc\"\n[[readouts]]\nlabel = \"a\"\ntext = \"{oops\"\n");
  EXPECT_EQ(plain.inside_size(Settings()).value(), std::nullopt);
  DefinedProduct bottomless =
      product_of("id = \"x\"\ncategory = \"misc\"\n[walls]\nplan = { rect = { length = 50, width = 40 } }\n"
                 "height = 30\ncorner = { finger = { count = 3 } }\nsides = [ { part = \"side\" } ]\n[[readouts]]\nsize = \"x\"\n");
  EXPECT_EQ(bottomless.inside_size(Settings({{"T", 5.0}})).error().message, "no captured bottom");
}

Settings lid(const char* value) {
  Settings settings;
  settings.set("LID", value);
  return settings;
}

// Among presets with the same id, the one whose condition holds for the settings is found. LID is
// no parameter of this product, so the conditions see it only when the settings carry it.
TEST(Presets, ConditionsChooseAmongPresetsSharingAnId) {
  DefinedProduct product = product_of(R"(
id = "p"
category = "misc"
[params.SIZE]
presets = true
[[presets]]
id = "small"
label = "Small, lidded"
when = "LID == 'full'"
set = { W = 1 }
[[presets]]
id = "small"
label = "Small"
when = "LID == 'none'"
set = { W = 2 }
[[presets]]
id = "broken"
label = "Broken"
when = "LID =="
set = { W = 3 }
[[presets]]
id = "broken"
label = "Numeric"
when = "1"
set = { W = 4 }
)");
  // Checks that the lookup itself did not fail, then gives the label, or "none" when no preset
  // matches.
  auto label_for = [&](const char* id, Settings settings) -> std::string {
    auto found = product.preset(id, settings);
    EXPECT_TRUE(found.has_value());
    return found->has_value() ? (*found)->label : "none";
  };
  EXPECT_EQ(label_for("small", lid("full")), "Small, lidded");
  EXPECT_EQ(label_for("small", lid("none")), "Small");
  // Neither condition holds for "half", and there is no fallback to the first preset with that id.
  EXPECT_EQ(label_for("small", lid("half")), "none");
  // A name the settings lack is an error of the condition: its preset is passed over.
  EXPECT_EQ(label_for("small", Settings()), "none");
  // A syntax error or a number hides the preset instead of failing.
  EXPECT_EQ(label_for("broken", lid("full")), "none");
}

}  // namespace
}  // namespace kolvo::product
