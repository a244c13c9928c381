/*
 * Exercises products described by TOML text, from finding their catalog shelf to refusing shapes
 * that cannot be drawn. Small texts go through parse_toml, read_definition and
 * DefinedProduct::from_definition, and the product is then asked for its flags, presets, pieces
 * and frames. Other tests load packs by folder and compare the products found there with fixed
 * expectations, so a change to a pack's content can need a change here. The last tests use a plate
 * whose settings can make the polygon library fail, and check the sentence the maker gets and the
 * text that goes to the log.
 */
#include "product/defined_product.h"

#include <gtest/gtest.h>

#include "product/assembled_item.h"
#include "product/builders/geometry_refusal.h"
#include "product/defined_pack.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "tests/support/captured_log.h"

namespace kolvo::product {
namespace defined_product_test {

using part::Frame3;
using part::TabSlotMate;
using part::Vec3;

// The text must parse and read without error. Problems are reported with EXPECT because ASSERT can
// return only from a function without a result. Tests of from_definition's refusals start here
// too, since a missing id or category still reads as a definition.
definition::Definition definition_of(std::string_view text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  return std::move(definition).value();
}

// For texts that make a valid product: they need an id and a category with a known shelf.
DefinedProduct product_of(std::string_view text) {
  auto product = DefinedProduct::from_definition(definition_of(text));
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

// A shelf is found by its full path or by the last part of it: "boxes" and "storage/skadis" both
// work. Being publishable belongs to the shelf itself and is not taken from the parent:
// shop/layout is publishable while shop is not.
TEST(Shelves, CategoriesFindTheirShelf) {
  struct Case {
    const char* category;
    const char* shelf;
    const char* label;
    std::optional<std::string> parent;
    bool publishable;
  };
  const Case cases[] = {
      {"boxes", "storage/boxes", "Boxes", "storage", true},
      {"storage", "storage", "Boxes & Storage", std::nullopt, true},
      {"layout", "shop/layout", "Measuring & Layout", "shop", true},
      {"shop", "shop", "Shop Aids", std::nullopt, false},
      {"inserts", "storage/inserts", "Box Inserts", "storage", true},
      {"cabinetry", "cabinetry", "Cabinetry", std::nullopt, false},
      {"storage/skadis", "storage/skadis", "Skadis", "storage", true},
  };
  for (const Case& c : cases) {
    auto entry = find_shelf(c.category);
    ASSERT_TRUE(entry.has_value()) << c.category;
    EXPECT_EQ(*entry, (CatalogEntry{c.shelf, c.label, c.parent, c.publishable})) << c.category;
  }
  // Adding or removing a shelf must be matched here.
  EXPECT_EQ(SHELVES.size(), 16u);
}

// The match is exact: another case, a beginning of a name, or a stray slash at either end finds
// nothing.
TEST(Shelves, UnknownCategoriesAreRefusedExactly) {
  for (const char* category : {"Boxes", "", "store", "/boxes", "boxes/"}) {
    auto entry = find_shelf(category);
    ASSERT_FALSE(entry.has_value()) << category;
    // The category is repeated as it was given, so the empty one leaves the sentence ending in a
    // space.
    EXPECT_EQ(entry.error().message, std::string("no shelf ") + category);
  }
}

TEST(DefinedProduct, FromDefinitionChecksTheIdFirst) {
  auto no_id = DefinedProduct::from_definition(definition_of("category = \"boxes\"\n"));
  ASSERT_FALSE(no_id.has_value());
  EXPECT_EQ(no_id.error().message, "a product has an id");
  // With both missing, the id is the one reported.
  auto neither = DefinedProduct::from_definition(definition_of("title = \"x\"\n"));
  EXPECT_EQ(neither.error().message, "a product has an id");
  auto no_category = DefinedProduct::from_definition(definition_of("id = \"x\"\n"));
  ASSERT_FALSE(no_category.has_value());
  // A missing category is looked up as empty text, which gives the same sentence as an unknown
  // shelf with no name.
  EXPECT_EQ(no_category.error().message, "no shelf ");
}

// The bare product shows what is answered when a key is absent; the full one shows each key read
// back.
TEST(DefinedProduct, SimpleOperationsReadTheDefinition) {
  DefinedProduct bare = product_of("id = \"bare\"\ncategory = \"cabinetry\"\n");
  EXPECT_EQ(bare.id(), "bare");
  // Without a title, the id takes its place.
  EXPECT_EQ(bare.title(), "bare");
  EXPECT_EQ(bare.description(), "");
  EXPECT_FALSE(bare.publishable());
  EXPECT_EQ(bare.front(), std::nullopt);
  EXPECT_FALSE(bare.pictured_from_below());
  EXPECT_TRUE(bare.related().empty());
  EXPECT_TRUE(bare.stock_roles().empty());
  EXPECT_FALSE(bare.fills_offcuts());
  EXPECT_FALSE(bare.fitting_is_trivial());

  DefinedProduct full = product_of(R"(
id = "full"
title = "Full"
description = "All of it."
category = "layout"
related = ["b", "a"]
front = [0, -1, 0]
pictured_from = "below"
fills_offcuts = true
fitting = { trivial = true }

[stock_roles.top]
label = "Top"
parts = ["lid"]

[stock_roles.base]
label = "Base"
parts = ["floor", "wall"]
)");
  EXPECT_EQ(full.title(), "Full");
  EXPECT_EQ(full.description(), "All of it.");
  EXPECT_TRUE(full.publishable());  // shop/layout is publishable, its parent is not
  EXPECT_EQ(full.catalog_entry().id, "shop/layout");
  EXPECT_EQ(full.front(), (Vec3{0, -1, 0}));
  EXPECT_TRUE(full.pictured_from_below());
  // The order of the file is kept, not sorted: "b" stays before "a" here, and the role "top"
  // before "base" below.
  EXPECT_EQ(full.related(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(full.stock_roles(), (std::vector<StockRole>{{"top", "Top", {"lid"}}, {"base", "Base", {"floor", "wall"}}}));
  EXPECT_TRUE(full.fills_offcuts());
  EXPECT_TRUE(full.fitting_is_trivial());
}

// Near misses do not count: a front of two or four numbers is treated as absent, without an error,
// and "Below" is not "below".
TEST(DefinedProduct, FlagsFollowExactValues) {
  EXPECT_EQ(product_of("id = \"a\"\ncategory = \"misc\"\nfront = [0, 1]\n").front(), std::nullopt);
  EXPECT_EQ(product_of("id = \"a\"\ncategory = \"misc\"\nfront = [0, 1, 0, 1]\n").front(), std::nullopt);
  EXPECT_FALSE(product_of("id = \"a\"\ncategory = \"misc\"\npictured_from = \"Below\"\n").pictured_from_below());
  EXPECT_TRUE(product_of("id = \"a\"\ncategory = \"misc\"\npublishable = true\n").publishable());
  // The product's own flag has the last word: this one is held back on games, a shelf where
  // dice_tower is publishable.
  EXPECT_FALSE(product_of("id = \"a\"\ncategory = \"games\"\npublishable = false\n").publishable());
}

TEST(DefinedProduct, CopiesShareNothing) {
  auto copy = std::make_unique<DefinedProduct>(product_of("id = \"a\"\ntitle = \"A\"\ncategory = \"misc\"\n"));
  std::unique_ptr<Product> handed_out = copy->product();
  // Destroys the source before the copy is read. If the copy still pointed into it, the reads
  // below would touch freed memory.
  copy.reset();
  EXPECT_EQ(handed_out->title(), "A");
  EXPECT_EQ(handed_out->catalog_entry().label, "Misc");
}

TEST(DefinedProduct, PresetsAndHistoryAreReadsOfTheDefinition) {
  // SIZE is marked with presets = true, which makes it the setting that picks a preset. The preset
  // sets W, ROUND and NAME although no such params are declared here; its values are taken as
  // written.
  DefinedProduct product = product_of(R"(
id = "p"
category = "misc"
renamed_params = { BLOCK = "SPACER", OLD = "NEW" }

[params.L]
number = { default = 1, min = 0, max = 9 }

[params.SIZE]
presets = true

[[presets]]
id = "small"
label = "Small"
set = { W = 2, ROUND = true, L = 1, NAME = "x" }

[[retired]]
param = "SIZE"
value = "huge"
becomes = "custom"
note = "Huge is gone."
set = { L = 900 }
)");
  auto presets = product.presets();
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].id, "small");
  // Ordered by key; a boolean becomes a text.
  std::vector<std::string> keys;
  for (const auto& [key, value] : presets[0].values.values()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"L", "NAME", "ROUND", "W"}));
  EXPECT_EQ(*presets[0].values.find("ROUND")->text_if(), "true");
  // Whole numbers in the text are read as doubles.
  EXPECT_EQ(*presets[0].values.find("W")->number_if(), 2.0);

  // Two layers: the outer result tells whether the lookup worked, the inner optional whether there
  // is such a preset. An unknown id is therefore an empty answer and not an error.
  auto found = product.preset("small", {});
  ASSERT_TRUE(found.has_value());
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->label, "Small");
  EXPECT_EQ(product.preset("large", {}).value(), std::nullopt);

  EXPECT_EQ(product.presets_param(), "SIZE");
  EXPECT_EQ(product.renamed_params(),
            (std::vector<std::pair<std::string, std::string>>{{"BLOCK", "SPACER"}, {"OLD", "NEW"}}));
  auto retired = product.retired_params();
  ASSERT_EQ(retired.size(), 1u);
  EXPECT_EQ(retired[0].note, "Huge is gone.");
  // 900 comes through although L is declared with a maximum of 9: reading the history does not
  // hold its values to the range.
  EXPECT_EQ(*retired[0].values.find("L")->number_if(), 900.0);
}

TEST(DefinedProduct, PackProductsKeepResolvedPresetsAndWhatTheyDeriveFrom) {
  auto boxes = load_pack("boxes");
  ASSERT_TRUE(boxes.has_value()) << boxes.error().message;
  // Both pointers reach into the loaded pack, so boxes has to outlive them.
  const DefinedProduct* produce = nullptr;
  const DefinedProduct* lid = nullptr;
  for (const DefinedProduct& product : boxes->defined_products()) {
    if (product.id() == "produce_box") produce = &product;
    if (product.id() == "project_box_lid") lid = &product;
  }
  ASSERT_NE(produce, nullptr);
  ASSERT_NE(lid, nullptr);
  std::vector<std::string> ids;
  // The ids come in the pack's order; sorted as text, 10L would come first.
  for (const PresetRecord& preset : produce->presets()) ids.push_back(preset.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"5L", "6L", "9L", "10L"}));
  EXPECT_EQ(produce->presets_param(), "SIZE");

  // The lid is derived from another product: of its parts it keeps the cover, and it fixes LID.
  ASSERT_TRUE(lid->derived().has_value());
  EXPECT_EQ(lid->derived()->kept_parts, (std::vector<std::string>{"cover"}));
  EXPECT_TRUE(lid->derived()->fixed_values.contains("LID"));
  EXPECT_EQ(lid->catalog_entry().id, "storage/boxes");
  EXPECT_FALSE(lid->publishable());

  // The scope holds what the product fixes, whatever the settings say.
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  // The settings ask for LID "none" while the product fixes "full", and the fixed value must win.
  // SHEET_W is there to show what happens to a setting the scope does not read.
  auto scope = lid->scope(Settings({{"LID", "none"}, {"SHEET_W", 900.0}}, record));
  ASSERT_TRUE(scope.has_value()) << scope.error().message;
  const definition::ExprValue* fixed = scope->values().find("LID");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->to_text(), "full");
  // LID is recorded as read although its value was overruled; SHEET_W, which was given but not
  // used, is not recorded.
  EXPECT_TRUE(record->contains("LID"));
  EXPECT_FALSE(record->contains("SHEET_W"));
  auto base = produce->scope(Settings());
  ASSERT_TRUE(base.has_value()) << base.error().message;
  // With no settings at all, the scope still holds a value for SIZE.
  EXPECT_NE(base->values().find("SIZE"), nullptr);
}

// Shelf and flag are checked separately because products on one shelf can differ: plate and
// qr_plate are both on misc, and just the second is publishable.
TEST(DefinedProduct, CompiledInProductsHaveTheirShelvesAndFlags) {
  struct Expect {
    const char* id;
    const char* shelf;
    bool publishable;
  };
  const Expect expected[] = {
      {"plate", "misc", false},           {"qr_plate", "misc", true},
      {"lantern", "misc", true},          {"desk_sign", "misc", true},
      {"leaflet_display", "misc", true},  {"tag", "misc", true},
      {"coaster", "misc", false},         {"tray", "storage/inserts", true},
      {"project_box_lid", "storage/boxes", false},
      {"stackable_bin_clip", "storage/boxes", false},
      {"rack_shelf", "rack", false},      {"skadis_stud_spacers", "storage/skadis", false},
      {"skadis_panel", "storage/skadis", true},
      {"cutting_board", "shop/layout", true},
      {"drawer", "cabinetry", false},     {"bookmark", "gifts", true},
      {"dice_tower", "games", true},      {"jack_o_lantern", "halloween", true},
  };
  // Collects the products of all packs by id, whichever folder they come from. Products missing
  // from the table above are not checked, so adding one does not break this test.
  std::map<std::string, std::pair<std::string, bool>> found;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const DefinedProduct& product : pack->defined_products()) {
      found[std::string(product.id())] = {product.catalog_entry().id, product.publishable()};
    }
  }
  for (const Expect& e : expected) {
    // Must come before the lookups below: operator[] would add an empty entry for a missing id and
    // blur the cause of the failure.
    ASSERT_TRUE(found.contains(e.id)) << e.id;
    EXPECT_EQ(found[e.id].first, e.shelf) << e.id;
    EXPECT_EQ(found[e.id].second, e.publishable) << e.id;
  }
}

TEST(DefinedProduct, APartlessProductAnswersOrFailsClearly) {
  // Has the stacking and linked sections but no parts, so each operation shows whether it needs
  // parts, the assembly model or neither.
  DefinedProduct product = product_of("id = \"a\"\ncategory = \"misc\"\nstacking = { at = 5 }\n[linked]\nbeside = 1\ncopies = 2\n");
  Settings settings;
  // The code and message given when the assembly model is asked for without being installed.
  auto expect_not_built = [](const Error& error) {
    EXPECT_EQ(error.code, "not_built");
    EXPECT_EQ(error.message, "internal error: the assembled model is not installed");
  };
  // A product without parts has nothing a job could cut: that is a failure
  // naming the product, not an empty cut list a job would take silently.
  auto nothing = product.cut_pieces(settings);
  ASSERT_FALSE(nothing);
  EXPECT_NE(nothing.error().message.find("has no parts to cut from sheet stock"), std::string::npos)
      << nothing.error().message;
  // Both ways of cutting must refuse with the same sentence.
  EXPECT_EQ(product.cut_pieces_with_tab_marks(settings).error().message, nothing.error().message);
  // Nothing to join: no mates, and no steps of its own.
  EXPECT_EQ(product.tab_slot_mates(settings).value(), std::vector<TabSlotMate>{});
  EXPECT_TRUE(product.subassembly_plan(settings).value().empty());
  EXPECT_TRUE(product.printed_models(settings).value().empty());
  EXPECT_EQ(product.fitting(settings).value(), FittingList{});
  // Without a fold the frame comes from the single piece, and there is none.
  EXPECT_EQ(product.fold_frame(settings).error().message, nothing.error().message);
  // The 5 in stacking becomes the height of the origin; the axes stay those of the product,
  // unturned.
  EXPECT_EQ(product.stacking_frame(settings).value(), (Frame3{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  // The assembly model lives a layer above; not installed here, its slots say so.
  ASSERT_FALSE(assembly_model_service_installed());
  // These rely on the model not being installed in the test program; installing it there would
  // change the answers. linked_assembly gets this far because the product has a linked section.
  expect_not_built(product.linked_assembly(settings).error());
  expect_not_built(product.assembly(settings).error());
  expect_not_built(product.assembly_with_decals(settings, {}).error());
  // These two return plain values with no room for an error, so without the model they answer "no
  // numbers" and "not upside down".
  EXPECT_TRUE(product.assembly_numbers(settings).empty());
  EXPECT_FALSE(product.is_built_upside_down(settings));

  // Without the sections there is nothing to build, and the answer is none.
  DefinedProduct plain = product_of("id = \"b\"\ncategory = \"misc\"\n");
  // The missing section is noticed before the model is asked for, so this succeeds with an empty
  // answer where the product above fails.
  EXPECT_EQ(plain.linked_assembly(settings).value(), std::nullopt);
  EXPECT_EQ(plain.stacking_frame(settings).value(), std::nullopt);
}

// A product whose part geometry fails inside the polygon library refuses in
// the maker's words: the product, the part and the settings at an end of
// their range are named, and the library's own text is left to the log.
// A plate whose width may go to 0 and whose hole is drawn from its width: a
// rectangle of no width, or a hole circle of no size, fails in the library.
constexpr std::string_view kPlate = R"toml(id = "plate"
title = "Name Plate"
category = "misc"

[params.WIDTH]
label = "Plate width (mm)"
number = { default = 80, min = 0, max = 400 }

[params.HOLE]
label = "Hole size (mm)"
number = { default = 5, min = -20, max = 40 }

[params.LINES]
label = "Message lines"
text_list = ["HELLO"]

[parts.face]
outline = { rectangle = ["WIDTH", 40] }

[parts.hanger]
outline = { rectangle = [30, 30] }
holes = [{ circle = { d = "HOLE - 5", at = [15, 15] } }]
)toml";

// Two failures are driven: WIDTH 0 makes the face a 0 x 40 rectangle, and HOLE 5 makes the
// hanger's circle 5 - 5 = 0 across.
TEST(GeometryRefusal, APartWhoseGeometryFailsInTheLibraryIsRefusedInTheMakersWords) {
  const DefinedProduct plate = product_of(kPlate);
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, mark_base::SettingValue>> values;
    const char* sentence;
  };
  // Settings at an end of their range are named by label, with the unit moved to the value; a text
  // line of nothing but punctuation is named too, and "it" becomes "them" for two causes. HOLE 5
  // lies inside -20 to 40, so no setting can be blamed and the general advice is given.
  const Case cases[] = {
      {"a width at its least",
       {{"WIDTH", 0.0}},
       "The Name Plate's face cannot be drawn with these settings: Plate width is at its least (0 mm); move it in "
       "from the end."},
      {"a width at its least beside a line of punctuation",
       {{"WIDTH", 0.0}, {"LINES", mark_base::SettingValue::List{mark_base::SettingValue(","), mark_base::SettingValue("A")}}},
       "The Name Plate's face cannot be drawn with these settings: Plate width is at its least (0 mm) and Message "
       "lines has a line of only spaces or punctuation; move them in from the end."},
      {"a hole of no size inside the range",
       {{"HOLE", 5.0}},
       "The Name Plate's hanger cannot be drawn with these settings: its shape comes out empty; change its sizes, "
       "corners or texts."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Created afresh for each case and before the pieces are cut, so the text checked at the end
    // belongs to this case.
    test_support::CapturedLog log(log::LevelFilter::warn);
    Settings settings;
    // A starting point that builds: a face 80 wide and a circle of 10 - 5 = 5 mm. HOLE has to be
    // set, as its declared default of 5 would leave a circle of no size.
    settings.set("WIDTH", 80.0);
    settings.set("HOLE", 10.0);
    // Applied last, so a case overrides just the values it is about and one part fails at a time.
    for (const auto& [key, value] : c.values) settings.set(key, value);
    for (const auto& built : {plate.cut_pieces(settings), plate.cut_pieces_with_tab_marks(settings)}) {
      ASSERT_FALSE(built);
      EXPECT_EQ(built.error().message, c.sentence);
      // The maker's sentence must not itself look like library text, or it would be reworded again
      // if it went through the check once more.
      EXPECT_FALSE(is_geometry_library_sentence(built.error().message));
    }
    // The library's text is kept where a developer looks for it.
    EXPECT_NE(log.text().find("invalid argument: "), std::string::npos) << log.text();
  }
  // In range, the plate builds and nothing is said.
  Settings fine;
  fine.set("WIDTH", 80.0);
  fine.set("HOLE", 10.0);
  EXPECT_TRUE(plate.cut_pieces(fine));
}

// A builder's own sentence is the maker's already and passes unchanged; the
// library's openings are told apart wherever they sit in a message.
TEST(GeometryRefusal, OnlyTheLibrarysOwnTextIsReworded) {
  const DefinedProduct plate = product_of(kPlate);
  const definition::Definition& definition = plate.definition();
  const Error own("A 20 mm plate has no room for its text: make it wider.");
  // Compares the whole error, so the code has to survive along with the sentence.
  EXPECT_EQ(maker_geometry_refusal(definition, Settings(), "face", own), own);
  // The library's wording is recognised with or without its "invalid argument: " opening, and
  // behind a part's name as in "face: ...".
  for (const char* raw : {"invalid argument: Polygon requires at least 2 vertices, got 1",
                          "Polygon requires at least 2 vertices, got 1", "face: degenerate input: zero-area ring",
                          "offset result vertex (1, 2) is 0.5 from the input boundary"}) {
    EXPECT_TRUE(is_geometry_library_sentence(raw)) << raw;
    // Only the message is replaced; callers that act on the error's code still see the one they
    // were given.
    const Error said = maker_geometry_refusal(definition, Settings(), "face", Error(raw, "code_kept"));
    // rfind from position 0 tests that the message starts with this text. The advice after it
    // depends on the settings and is left out of the comparison.
    EXPECT_EQ(said.message.rfind("The Name Plate's face cannot be drawn with these settings: ", 0), 0u) << raw;
    EXPECT_EQ(said.code, "code_kept");
  }
}

}  // namespace
}  // namespace kolvo::product
