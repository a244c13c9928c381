// Every compiled-in product, built at its defaults, at each preset and at each
// alternative of each choice: it loads, and whatever it builds validates.
// Products that stop at a step the program lacks must say so, and only a
// step that really is not built may be blamed: each blamed step is probed
// here on its own, so a product cannot pass by failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <iostream>
#include <set>

#include "product/builders/cut_list.h"
#include "product/builders/elements/face_marks.h"
#include "product/builders/game_builders.h"
#include "product/builders/part_builder.h"
#include "product/builders/pocket_stand_builder.h"
#include "product/defined_pack.h"
#include "definition/builder_kinds.h"
#include "product/effective_settings.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/part_sections.h"
#include "product/item_pieces.h"
#include "product/product_checks.h"
#include "product/product_forms.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace catalog_test {

using part::CutListEntry;
using part::EdgeSide;
using part::NumberLabel;
using part::PartGeometry;

using namespace catalog;  // NOLINT: the shared catalog helpers

// The "not built yet" sentences of the steps that a product's pieces stand on,
// each probed on its own: a step that is in the program answers something
// else and drops out. A step added to the pieces' road joins this probe.
std::set<std::string> unbuilt_steps(const DefinedProduct& product, const Settings& settings) {
  std::set<std::string> unbuilt;
  auto note = [&](const auto& result) {
    if (!result.has_value() && result.error().code == "not_built") unbuilt.insert(result.error().message);
  };
  const CutPieceSteps& pieces = default_cut_piece_steps();
  const std::array<geometry::Point, 2> edge{geometry::Point{0, 0}, geometry::Point{1, 0}};
  const geometry::Polygon square = geometry::Polygon::rect(0, 0, 1, 1).value();
  const PartGeometry probe("probe", square, 1);
  note(pieces.tab_slot_mates(product, settings));
  note(pieces.subassembly_plan(product, settings));
  note(pieces.assembly_number_labels({}, {}, {}));
  note(pieces.engrave_number_label(probe, NumberLabel{}));
  note(pieces.edge_material_side(square, edge));
  note(pieces.edge_strip(square, edge, EdgeSide::Left, 1));
  note(pieces.joint_tab_marks(probe, edge, 0, 1));

  const definition::Definition& definition = product.definition();
  definition::EvalScope scope(definition, {}, definition::CutParams{});
  // The cut list itself is built; the builders it hands parts to may not be.
  const CutListSteps& cut_list = default_cut_list_steps();
  note(cut_list.build_wall_panel(scope, "probe", 0, settings));
  note(cut_list.needs_panel_per_position(scope, "probe"));
  note(cut_list.tray_extra_parts(scope, definition::SpecTable{}));
  note(cut_list.assembly_grid_bars(scope));
  const PartElementSteps& elements = default_part_element_steps();
  const definition::TomlValue empty;
  note(elements.notched_plate(scope, "probe", {}, {}, 0));
  note(elements.rabbet_bottom(scope, "probe"));
  note(elements.captured_bottom_outline(scope, "probe", nullptr, 1, 1, 1));
  note(elements.add_part_holes(probe, scope, "probe"));
  note(elements.engrave_bottom_branding(probe, {}, settings));
  note(elements.add_text_blocks(probe, scope, "probe", false));
  note(elements.add_part_vents(probe, scope, "probe", settings));
  note(elements.outline_from_steps(scope, empty));
  note(elements.path_point(scope, &empty));
  note(elements.path_step(scope, empty));
  note(elements.add_face_marks(probe, scope, "probe", settings));
  note(elements.pin_feet_lines(square, 1, 1));
  note(elements.place_part_maker_mark(probe, scope, "probe", settings));
  note(elements.add_engraved_pattern(probe, scope, "probe"));
  note(elements.build_plate_part(scope, "probe", {}, settings));
  // The mark elements fail at their first entry that would draw: one probe
  // part per entry kind.
  std::vector<std::string> mark_kinds{"maker_mark", "brand_strip", "engraved_pattern", "box_vents"};
  mark_kinds.insert(mark_kinds.end(), kFaceMarkKinds.begin(), kFaceMarkKinds.end());
  for (const std::string& kind : mark_kinds) {
    definition::Definition marked;
    definition::PartDef part;
    part.marks.push_back(definition::SpecTable{kind, {}, std::nullopt, std::nullopt});
    marked.parts.insert_or_assign("probe", part);
    definition::EvalScope marked_scope(marked, {}, definition::CutParams{});
    note(elements.add_face_marks(probe, marked_scope, "probe", settings));
    note(elements.place_part_maker_mark(probe, marked_scope, "probe", settings));
    note(elements.add_engraved_pattern(probe, marked_scope, "probe"));
    note(elements.add_part_vents(probe, marked_scope, "probe", settings));
  }
  note(engrave_ur_board(UrBoxLayout{}, probe));
  note(pocket_stand_cheek_piece(PocketStandLayout{}, "probe"));
  // A part with no shape of its own, alone in a definition.
  for (const auto& [name, part] : definition.parts) {
    definition::Definition bare;
    bare.parts.insert_or_assign(name, definition::PartDef{});
    definition::EvalScope bare_scope(bare, {}, definition::CutParams{});
    note(build_part(bare_scope, name, settings));
  }
  return unbuilt;
}

// Whether a failure blames a step that is not built: one of the probed
// sentences, or derived values whose layout is not installed (the scope puts
// the name asked for in front).
bool blames_unbuilt_step(const Error& error, const std::set<std::string>& unbuilt) {
  if (error.code != "not_built") return false;
  if (unbuilt.contains(error.message)) return true;
  const std::string suffix = " values are not available";
  const std::string& message = error.message;
  if (!message.ends_with(suffix)) return false;
  const std::size_t colon = message.rfind(": ");
  if (colon == std::string::npos) return false;
  const std::string what = message.substr(colon + 2, message.size() - suffix.size() - colon - 2);
  const auto services = definition::derived_services();
  if (const definition::BuilderKind* kind = definition::builder_kind(what)) {
    return kind->values == definition::KindValues::Layout && !services->kinds.contains(what);
  }
  if (what == "rack_keystones") return !services->rack_keystone_row || !services->keystone_openings;
  if (what == "captured_bottom tab") return !services->captured_bottom_tabs;
  if (what == "captured_bottom rib") return !services->rib_positions;
  return false;
}

// A product text with neither parts nor walls has nothing to cut yet: it is
// listed as not yet authored, never counted as building.
bool is_authored(const DefinedProduct& product) {
  const definition::Definition& definition = product.definition();
  return !definition.parts.empty() || definition.walls.has_value();
}

// A product's two forms build; every choice defaults to one of its options,
// every number to a value in its range, and the item's form leaves the
// board and machining keys to the stock.
void expect_forms(const Product& product) {
  const std::string id(product.id());
  auto whole = product.product_settings_schema();
  auto item = product.item_settings_schema();
  ASSERT_TRUE(whole.has_value()) << id << ": " << whole.error().message;
  ASSERT_TRUE(item.has_value()) << id << ": " << item.error().message;
  for (const auto* schema : {whole->get(), item->get()}) {
    for (const document::SettingEntry& entry : schema->entries) {
      if (const document::ChoiceSetting* choice = entry.choice()) {
        EXPECT_NE(std::find(choice->options.begin(), choice->options.end(), choice->default_value),
                  choice->options.end())
            << id << ", " << entry.key();
      }
      if (const document::NumberSetting* number = entry.number()) {
        EXPECT_TRUE(number->default_value >= number->min && number->default_value <= number->max)
            << id << ", " << entry.key();
      }
    }
  }
  for (const document::SettingEntry& entry : (*item)->entries) {
    EXPECT_EQ(std::find(std::begin(kStockOnlyKeys), std::end(kStockOnlyKeys), entry.key()), std::end(kStockOnlyKeys))
        << id << "'s item form offers " << entry.key();
  }
}

// The item's checks, warnings, readouts and inside size answer, or stop at a
// step that the program lacks. A product whose pieces build passes its own
// checks: every kind has its check.
void expect_item_answers(const Product& product, const Settings& settings, const std::string& where, bool builds) {
  auto answers = [&](const char* what, const auto& result) {
    if (result.has_value()) return;
    EXPECT_EQ(result.error().code, "not_built") << where << ", " << what << ": " << result.error().message;
  };
  Status checked = product.check(settings);
  if (builds) {
    EXPECT_TRUE(checked.has_value()) << where << " fails its checks: " << checked.error().message;
  }
  answers("check", checked);
  answers("warnings", product.warnings(settings));
  answers("readouts", product.readouts(settings));
  answers("inside size", product.inside_size(settings));
}

// Faults of product texts and marks that the pieces' guard and the mates
// refuse, listed until their owners mend them: each must still fail exactly
// so, and a mended one must leave the list.
struct KnownFault {
  const char* where;
  const char* message;
};
// None is listed now; the list stays for the next text found at fault.
constexpr std::array<KnownFault, 0> kKnownFaults{};

bool is_known_fault(const std::string& where, const Error& error, std::set<std::string>& seen) {
  for (const KnownFault& fault : kKnownFaults) {
    if (where == fault.where && error.message == fault.message) {
      seen.insert(fault.where);
      return true;
    }
  }
  return false;
}

TEST(Catalog, EveryProductBuildsOrSaysWhatIsMissing) {
  std::set<std::string> known_seen;
  std::set<std::string> ids;
  std::vector<std::string> not_yet_authored;
  VariationCounts counts;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      EXPECT_TRUE(ids.insert(std::string(product->id())).second) << "product id twice: " << product->id();
      EXPECT_FALSE(product->title().empty()) << product->id();
      EXPECT_FALSE(product->description().empty()) << product->id();
      const auto& defined = static_cast<const DefinedProduct&>(*product);
      const bool authored = is_authored(defined);
      if (!authored) not_yet_authored.emplace_back(product->id());
      expect_forms(*product);
      for (const Variation& variation : variations(defined, counts)) {
        std::string where = std::string(product->id()) + " at " + variation.what;
        // Every operation starts from the scope: it must build for every text.
        auto scope = defined.scope(settings_with_identity_defaults(defined.definition(), variation.settings));
        EXPECT_TRUE(scope.has_value()) << where << ": " << scope.error().message;
        if (!authored) continue;
        auto pieces = product->cut_pieces_with_tab_marks(variation.settings);
        // Tab marks stand on the mates; the pieces without them are what the checks guard.
        expect_item_answers(*product, variation.settings, where, product->cut_pieces(variation.settings).has_value());
        if (!pieces && is_known_fault(where, pieces.error(), known_seen)) continue;
        if (!pieces) {
          // Only a step that the program lacks may stop a product, and
          // the message must name it.
          EXPECT_EQ(pieces.error().code, "not_built") << where << ": " << pieces.error().message;
          EXPECT_TRUE(blames_unbuilt_step(pieces.error(), unbuilt_steps(defined, variation.settings)))
              << where << " blames a step that is built: " << pieces.error().message;
          continue;
        }
        EXPECT_FALSE(pieces->empty()) << where;
        for (const CutListEntry& entry : *pieces) {
          Status valid = validate_whole(entry.geometry);
          EXPECT_TRUE(valid.has_value()) << where << ", " << entry.geometry.name << ": " << valid.error().message;
        }
      }
    }
  }
  EXPECT_EQ(ids.size(), 44u);
  for (const KnownFault& fault : kKnownFaults) {
    EXPECT_TRUE(known_seen.contains(fault.where)) << fault.where << " no longer fails so: take it off the list";
  }
  std::string listed;
  for (const std::string& id : not_yet_authored) listed += (listed.empty() ? "" : ", ") + id;
  std::cout << "products not yet authored (" << not_yet_authored.size() << "): " << listed << "\n";
  RecordProperty("not_yet_authored", listed);
  // The walk reached presets and choices; an empty list here would hide them.
  EXPECT_GT(counts.presets, 0u);
  EXPECT_GT(counts.choices, 0u);
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_test {

// The plate builds for real at its defaults and at every hole choice: one
// rounded rectangle with the chosen holes inside it.
TEST(Catalog, PlateBuildsWithEachHoleChoice) {
  std::unique_ptr<Product> plate = catalog_product("plate");
  ASSERT_NE(plate, nullptr);
  const auto& defined = static_cast<const DefinedProduct&>(*plate);
  struct Case {
    const char* holes;
    std::size_t count;
  } cases[] = {{"none", 0}, {"corners", 4}, {"top", 1}};
  for (const Case& c : cases) {
    Settings settings = default_settings(defined);
    settings.set("HOLES", std::string(c.holes));
    auto pieces = plate->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << c.holes << ": " << pieces.error().message;
    ASSERT_EQ(pieces->size(), 1u) << c.holes;
    const PartGeometry& piece = pieces->front().geometry;
    EXPECT_TRUE(validate_whole(piece).has_value()) << c.holes;
    // 100 × 60 with 3 mm corners.
    EXPECT_NEAR(piece.outline.signed_area(), 6000 - (4 - std::numbers::pi) * 9, 1e-9) << c.holes;
    ASSERT_EQ(piece.holes.size(), c.count) << c.holes;
    for (const geometry::Polygon& hole : piece.holes) {
      EXPECT_NEAR(hole.signed_area(), std::numbers::pi * 4.5 * 4.5 / 4, 1e-9) << c.holes;
    }
  }
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_test {

// The engraved pattern of the bookmark and the pattern sampler, at every
// tiling and look: the pattern lies in its field, and "none" draws nothing.
TEST(Catalog, PatternProductsEngraveEachTilingAndLook) {
  const char* tilings[] = {"hex",      "cairo",        "triangles", "squares", "rhombille",  "asanoha",
                           "kisrhombille", "trihexagonal", "octagons",  "brick",   "basketweave"};
  struct Sample {
    const char* id;
    const char* look_key;
    geometry::Rect field;  // at the defaults
  };
  // The bookmark 40 × 150 with a 20 mm point and a 3.2 mm inset; the sampler
  // 80 × 80 with a 5 mm margin.
  const Sample products[] = {{"bookmark", "PATTERN_LOOK", {3.2, 3.2, 36.8, 126.8}},
                              {"pattern_sampler", "LOOK", {5, 5, 75, 75}}};
  for (const Sample& p : products) {
    std::unique_ptr<Product> product = catalog_product(p.id);
    ASSERT_NE(product, nullptr) << p.id;
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    for (const char* tiling : tilings) {
      for (const char* look : {"outline", "filled", "inverted"}) {
        Settings settings = default_settings(defined);
        settings.set("PATTERN", std::string(tiling));
        settings.set(p.look_key, std::string(look));
        auto pieces = product->cut_pieces(settings);
        ASSERT_TRUE(pieces.has_value()) << p.id << " " << tiling << " " << look << ": " << pieces.error().message;
        ASSERT_EQ(pieces->size(), 1u);
        const PartGeometry& piece = pieces->front().geometry;
        EXPECT_TRUE(validate_whole(piece).has_value()) << p.id << " " << tiling << " " << look;
        const std::vector<geometry::Polygon>& drawn =
            std::string(look) == "outline" ? piece.engrave_contours : piece.fill_areas;
        ASSERT_FALSE(drawn.empty()) << p.id << " " << tiling << " " << look;
        for (const geometry::Polygon& cell : drawn) {
          const geometry::Rect& b = cell.bounds();
          EXPECT_TRUE(b.min_x >= p.field.min_x - 1e-9 && b.max_x <= p.field.max_x + 1e-9 &&
                      b.min_y >= p.field.min_y - 1e-9 && b.max_y <= p.field.max_y + 1e-9)
              << p.id << " " << tiling << " " << look;
        }
        if (std::string(look) != "outline") {
          for (const std::string& group : piece.fill_groups) EXPECT_EQ(group, "pattern");
        }
      }
    }
    Settings plain = default_settings(defined);
    plain.set("PATTERN", std::string("none"));
    auto pieces = product->cut_pieces(plain);
    ASSERT_TRUE(pieces.has_value()) << p.id << ": " << pieces.error().message;
    EXPECT_TRUE(pieces->front().geometry.engrave_contours.empty() && pieces->front().geometry.fill_areas.empty());
  }
}

// Every point of the piece's engraving within the outline's bounds.
void expect_engraving_inside(const PartGeometry& piece, const std::string& where) {
  const geometry::Rect& box = piece.outline.bounds();
  auto inside = [&](geometry::Point p) {
    return p.x >= box.min_x - 1e-6 && p.x <= box.max_x + 1e-6 && p.y >= box.min_y - 1e-6 && p.y <= box.max_y + 1e-6;
  };
  for (std::size_t i = 0; i < piece.score_paths.size(); ++i) {
    for (geometry::Point p : piece.score_paths[i].vertices) {
      EXPECT_TRUE(inside(p)) << where << ", " << piece.score_groups[i] << " at " << p.x << ", " << p.y;
    }
  }
  for (const geometry::Polygon& contour : piece.engrave_contours) {
    for (geometry::Point p : contour.vertices()) EXPECT_TRUE(inside(p)) << where << " at " << p.x << ", " << p.y;
  }
}

std::size_t count_group(const PartGeometry& piece, const std::string& group) {
  return static_cast<std::size_t>(std::count(piece.score_groups.begin(), piece.score_groups.end(), group));
}

// The face-mark products engrave real marks, inside their outlines, at their
// defaults, at every choice and at small and large sizes.
TEST(Catalog, FaceMarkProductsEngrave) {
  struct Case {
    const char* id;
    const char* group;  // the block every variation engraves
    std::vector<std::pair<const char*, mark_base::SettingValue>> extra;
  };
  const Case cases[] = {
      {"cutting_board", "grid", {}},
      {"cutting_board", "grid", {{"WIDTH", 1200}, {"HEIGHT", 1200}, {"GRID", 5}}},
      {"ruler", "ticks", {}},
      {"ruler", "ticks", {{"LENGTH", 50}, {"WIDTH", 15}}},
      {"ruler", "ticks", {{"LENGTH", 1000}, {"WIDTH", 100}, {"UNIT", "in"}}},
      {"protractor", "ticks", {}},
      {"protractor", "ticks", {{"RADIUS", 40}}},
      {"protractor", "ticks", {{"RADIUS", 300}}},
      {"set_square", "ticks", {}},
      {"set_square", "ticks", {{"SIZE", 60}, {"ANGLE", "30"}}},
      {"set_square", "ticks", {{"SIZE", 500}}},
      {"tag", "field", {}},
      {"tag", "field", {{"WIDTH", 20}, {"HEIGHT", 20}, {"TEXT", "A LONG NAME HERE"}}},
      {"tag", "field", {{"WIDTH", 200}, {"HEIGHT", 300}, {"TEXT", "Ann"}, {"LINES", "Name, ,Date"}}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Product> product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    VariationCounts counts;
    for (Variation variation : variations(defined, counts)) {
      for (const auto& [key, value] : c.extra) variation.settings.set(key, value);
      const std::string where = std::string(c.id) + " at " + variation.what;
      auto pieces = product->cut_pieces(variation.settings);
      ASSERT_TRUE(pieces.has_value()) << where << ": " << pieces.error().message;
      ASSERT_EQ(pieces->size(), 1u) << where;
      const PartGeometry& piece = pieces->front().geometry;
      EXPECT_GT(count_group(piece, c.group), 0u) << where;
      expect_engraving_inside(piece, where);
    }
  }

  // The defaults, counted: 43 + 28 grid lines, 291 millimetre ticks, and the
  // tag's three labelled rows without a text line until one is given.
  auto board = catalog_product("cutting_board");
  auto grid = board->cut_pieces(default_settings(static_cast<const DefinedProduct&>(*board)));
  ASSERT_TRUE(grid.has_value());
  EXPECT_EQ(count_group(grid->front().geometry, "grid"), 71u);
  auto ruler = catalog_product("ruler");
  auto rule = ruler->cut_pieces(default_settings(static_cast<const DefinedProduct&>(*ruler)));
  ASSERT_TRUE(rule.has_value());
  const auto& ticks = rule->front().geometry;
  EXPECT_EQ(std::count(ticks.score_tokens.begin(), ticks.score_tokens.end(), 0xFFFFFFFFu), 291);
  ASSERT_EQ(ticks.edge_marks.size(), 1u);
  auto tag = catalog_product("tag");
  Settings tag_settings = default_settings(static_cast<const DefinedProduct&>(*tag));
  auto plain = tag->cut_pieces(tag_settings);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(count_group(plain->front().geometry, "text"), 0u);
  const auto& rows = plain->front().geometry;
  std::size_t rules = 0;
  for (std::size_t i = 0; i < rows.score_paths.size(); ++i) rules += rows.score_tokens[i] == 0xFFFFFFFFu ? 1 : 0;
  EXPECT_EQ(rules, 3u);
  tag_settings.set("TEXT", "Hello");
  auto named = tag->cut_pieces(tag_settings);
  ASSERT_TRUE(named.has_value());
  EXPECT_GT(count_group(named->front().geometry, "text"), 0u);
}

// The small goods at work: a keychain's foot text on the front and its back
// text only on the back record, the zipper pull's QR face holding a real
// maker address at its default width, and the coaster's cut-through pattern
// beside its text panel.
TEST(Catalog, SmallGoodsEngraveTheirFaces) {
  auto fill_count = [](const PartGeometry& piece, const std::string& group) {
    return static_cast<std::size_t>(std::count(piece.fill_groups.begin(), piece.fill_groups.end(), group));
  };
  auto keychain = catalog_product("keychain");
  ASSERT_NE(keychain, nullptr);
  Settings fob = default_settings(static_cast<const DefinedProduct&>(*keychain));
  fob.set("TEXT", "HI");
  fob.set("BACK_TEXT", "YO");
  auto chain = keychain->cut_pieces(fob);
  ASSERT_TRUE(chain.has_value()) << chain.error().message;
  const PartGeometry& key = chain->front().geometry;
  EXPECT_GT(count_group(key, "text"), 0u);
  EXPECT_GT(fill_count(key, "qr"), 0u);
  EXPECT_EQ(key.holes.size(), 1u);
  ASSERT_TRUE(key.back);
  EXPECT_GT(count_group(*key.back, "text"), 0u);
  EXPECT_EQ(fill_count(*key.back, "qr"), 0u);

  auto zipper = catalog_product("zipper_pull");
  ASSERT_NE(zipper, nullptr);
  Settings pull = default_settings(static_cast<const DefinedProduct&>(*zipper));
  pull.set("FACE", "qr");
  pull.set("MAKER_URL", "example.com/shop");
  auto coded = zipper->cut_pieces(pull);
  ASSERT_TRUE(coded.has_value()) << coded.error().message;
  EXPECT_GT(fill_count(coded->front().geometry, "qr"), 0u);

  auto coaster = catalog_product("coaster");
  ASSERT_NE(coaster, nullptr);
  Settings tile = default_settings(static_cast<const DefinedProduct&>(*coaster));
  tile.set("PATTERN", "brick");
  tile.set("PATTERN_MODE", "cut");
  tile.set("TEXT", "CAFE");
  auto cut = coaster->cut_pieces(tile);
  ASSERT_TRUE(cut.has_value()) << cut.error().message;
  const PartGeometry& face = cut->front().geometry;
  EXPECT_GT(count_group(face, "text"), 0u);
  EXPECT_GT(face.holes.size(), 0u);
  EXPECT_EQ(face.pockets.size(), 1u);
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_test {

// The games and the leaflet display at their defaults, every preset and
// every choice: every part builds a valid piece, the Ur box's bottom with its
// board and the display's cheeks included.
TEST(Catalog, GamePiecesAndDisplayBoardsBuild) {
  for (const char* id : {"dice_tower", "royal_game_of_ur", "leaflet_display"}) {
    std::unique_ptr<Product> product = catalog_product(id);
    ASSERT_NE(product, nullptr) << id;
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    VariationCounts counts;
    for (const Variation& variation : variations(defined, counts)) {
      const std::string where = std::string(id) + " at " + variation.what;
      auto scope = defined.scope(variation.settings);
      ASSERT_TRUE(scope) << where << ": " << scope.error().message;
      for (const auto& [part, def] : defined.definition().parts) {
        auto built = build_part(*scope, part, variation.settings);
        ASSERT_TRUE(built) << where << " " << part << ": " << built.error().message;
        auto valid = validate_whole(*built);
        EXPECT_TRUE(valid) << where << " " << part << ": " << (valid ? "" : valid.error().message);
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_test {

// The rack panels, the rack's members, the cabinet and the desk sign build
// real pieces at their defaults, every preset and every choice, under the
// parts' names; a rack blank's baffle and cheeks are cut only with BAFFLE yes.
TEST(Catalog, RackCabinetAndDeskSignProductsBuildTheirPieces) {
  struct Expected {
    const char* id;
    std::vector<std::string> pieces;
  } products[] = {
      {"rack_blank", {"rack_blank"}},
      {"rack_rail", {"ear", "web", "ledge"}},
      {"rack_shelf", {"front", "rear", "top", "side", "support", "strap", "bar", "diagonal", "counter"}},
      {"rack_cable_manager", {"face", "finger"}},
      {"rack_patch_panel", {"rack_patch_panel"}},
      {"rack_passthrough", {"rack_passthrough"}},
      // The carcass panels carry the cabinet geometry's names.
      {"cabinet", {"side", "side", "top_bottom", "back"}},
      {"cabinet_front", {"front"}},
      {"cabinet_shelf", {"shelf"}},
      {"desk_sign", {"base", "front", "back", "end", "far_end"}},
  };
  for (const Expected& e : products) {
    std::unique_ptr<Product> product = catalog_product(e.id);
    ASSERT_NE(product, nullptr) << e.id;
    const auto& defined = static_cast<const DefinedProduct&>(*product);
    VariationCounts counts;
    for (const Variation& variation : variations(defined, counts)) {
      const std::string where = std::string(e.id) + " at " + variation.what;
      auto pieces = product->cut_pieces(variation.settings);
      ASSERT_TRUE(pieces.has_value()) << where << ": " << pieces.error().message;
      std::vector<std::string> names;
      for (const CutListEntry& entry : *pieces) {
        names.push_back(entry.geometry.name);
        Status valid = validate_whole(entry.geometry);
        EXPECT_TRUE(valid.has_value()) << where << ", " << entry.geometry.name << ": " << valid.error().message;
      }
      std::vector<std::string> expected = e.pieces;
      if (variation.what == "BAFFLE=yes") expected.insert(expected.end(), {"baffle", "cheek"});
      EXPECT_EQ(names, expected) << where;
      Status checked = product->check(variation.settings);
      EXPECT_TRUE(checked.has_value()) << where << ": " << checked.error().message;
    }
  }
}

// The warnings read over a build the caller holds (the pieces with their tab
// marks, as the piece store keeps them) are the warnings the product gives on
// its own: on a board the pieces fit and on one too small for the largest
// of them, where the board's warning names it.
TEST(Catalog, WarningsOverTheHeldBuildAreTheProductsOwn) {
  for (const char* id : {"project_box", "stackable_bin", "tray", "plate", "desk_sign"}) {
    SCOPED_TRACE(id);
    std::unique_ptr<Product> product = catalog_product(id);
    ASSERT_NE(product, nullptr);
    for (const double board : {1200.0, 60.0}) {
      Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
      settings.set("SHEET_W", board);
      settings.set("SHEET_L", board / 2);
      auto built = product->cut_pieces_with_tab_marks(settings);
      ASSERT_TRUE(built.has_value()) << built.error().message;
      auto own = product->warnings(settings);
      auto over = product_warnings(static_cast<const DefinedProduct&>(*product), settings, &*built);
      ASSERT_TRUE(own.has_value()) << own.error().message;
      ASSERT_TRUE(over.has_value()) << over.error().message;
      EXPECT_EQ(*over, *own);
      const bool too_small = std::any_of(own->begin(), own->end(), [](const std::string& text) {
        return text.find("will not nest on this stock") != std::string::npos;
      });
      EXPECT_EQ(too_small, board < 100) << board;
      // Parts are named as people read them, never by their keys.
      for (const std::string& text : *own) EXPECT_EQ(text.find('_'), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace kolvo::product
