// The fitting texts, fold frame, stacking frame and printed models of defined
// products, from small definition texts and the catalog's own.
#include "product/assembled_item.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <numbers>

#include "formats/step_model.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "product/printed_models.h"
#include "product/product_services.h"
#include "product/spacer_models/spacer_shapes.h"
#include "product/tests/catalog_support.h"

namespace kolvo::product {
namespace assembled_item_test {

using part::FoldFrame;
using part::Frame3;
using part::Vec3;

// Each step uses the value of the one before it, so the text must be a valid definition. EXPECT is
// used because ASSERT returns without a value and so cannot stand in a function that returns a
// product.
DefinedProduct product_of(const std::string& text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  auto product = DefinedProduct::from_definition(std::move(definition).value());
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

// Holds top-level keys and no table header, so a test can append more top-level keys, such as fold
// or stacking, before its first table.
const std::string kHead = "id = \"p\"\ncategory = \"misc\"\n";

// A fitting row goes through hardware_count, so the plain calls come first and the product text
// then repeats the same cases as rows.
TEST(Fitting, HardwareCountsRoundHalfUpAndSaturate) {
  EXPECT_EQ(hardware_count(0.4), 0);
  EXPECT_EQ(hardware_count(2.5), 3);
  EXPECT_EQ(hardware_count(-1), -1);
  // Not-a-number has no nearest count and gives 0, while counts beyond the 32-bit range stop at
  // its ends.
  EXPECT_EQ(hardware_count(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(hardware_count(1e12), 2147483647);
  // The lowest 32-bit value is written as a difference because 2147483648 does not fit an int, so
  // its negation would have a wider type.
  EXPECT_EQ(hardware_count(-1e12), -2147483647 - 1);
  const DefinedProduct product = product_of(kHead + R"(
[params.N]
number = { default = 2.5, min = 0, max = 10 }

[fitting]
hardware = [
  { name = "a", count = 0.4 },
  { name = "{N:.1} screws", count = "N" },
  { name = "b", count = -1 },
  { name = "c", count = 1e12 },
  { name = "d", count = 1, when = "N > 5" },
]
steps = [{ text = "Glue {N:.0}." }, { text = "never", when = "N > 5" }]
)");
  Settings settings;
  settings.set("N", 2.5);
  auto list = product.fitting(settings);
  ASSERT_TRUE(list) << list.error().message;
  // Two of the five rows remain at N = 2.5: "a" rounds from 0.4 to 0, "b" is negative, and the
  // condition of "d", 2.5 > 5, is false. The name shows 2.5 with one decimal while the count
  // rounds to 3.
  EXPECT_EQ(list->hardware, (std::vector<HardwareItem>{{"2.5 screws", 3}, {"c", 2147483647}}));
  // {N:.0} also rounds the half up, to 3; printf's "%.0f" would usually print 2 for 2.5. The
  // second step is dropped by its condition.
  EXPECT_EQ(list->steps, (std::vector<std::string>{"Glue 3."}));

  // The inner quotes make 'x' a text within the expression language. The product still builds, and
  // the wrong type is reported when the fitting list is worked out.
  const DefinedProduct texty = product_of(kHead + "[fitting]\nhardware = [{ name = \"a\", count = \"'x'\" }]\n");
  EXPECT_EQ(texty.fitting(settings).error().message, "expected a number, got x");
  // A product without a fitting table gives an empty list, not an error.
  EXPECT_EQ(product_of(kHead).fitting(settings).value(), FittingList{});
}

// A one-part product whose part is a plain rectangle of the given copies.
std::string plate_text(const std::string& copies, const std::string& fold) {
  // The fold goes in before the first table header, since TOML would otherwise read it as a key of
  // that table. Both arguments are pasted in as they stand, so they must already be TOML.
  return kHead + "stock = [\"T\", \"TOOL\"]\n" + fold + "\n[params.T]\nstock = true\n\n[parts.plate]\ncopies = " +
         copies + "\noutline = { rectangle = [40, 20] }\n";
}

// The answer has two layers: the outer result tells whether the text could be evaluated, the inner
// optional whether there is a frame.
TEST(FoldFrame, WithoutAFoldOnlyASinglePieceHasAFrame) {
  install_product_services();
  Settings settings = catalog::default_settings(product_of(plate_text("1", "")));
  settings.set("T", 6.0);
  settings.set("TOOL", 3.175);
  auto one = product_of(plate_text("1", "")).fold_frame(settings);
  ASSERT_TRUE(one) << one.error().message;
  ASSERT_TRUE(*one);
  // With T = 6 the origin lies at z = 6, and v and w point along −y and −z: the piece is turned
  // half round about x. The axes stay right-handed, as u × v = w.
  EXPECT_EQ(**one, (FoldFrame{"plate", {}, {0, 0, 6}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}}));
  auto two = product_of(plate_text("2", "")).fold_frame(settings);
  ASSERT_TRUE(two) << two.error().message;
  // Two copies are no error; the result succeeds and holds no frame.
  EXPECT_FALSE(*two);
}

// T = 6 makes t = 6 in the conditions and origins. Without a frame of its own a fold gets its
// origin at z = −6; an upright one gets z = 0 and has v along z. A given frame replaces both, and
// its origin may use expressions.
TEST(FoldFrame, FoldsAreChosenInOrderAndPlacedByFrameOrJoint) {
  install_product_services();
  Settings settings;
  settings.set("T", 6.0);
  settings.set("TOOL", 3.175);
  // A want of nullopt is a successful answer without a frame: neither t > 100 nor t > 50 holds at
  // t = 6. In the case after it, the entry for "b" has no condition and so is taken once "a" is
  // passed over.
  struct Case {
    std::string fold;
    std::optional<FoldFrame> want;
  } cases[] = {
      {"fold = { root = \"rack_blank\", upright = true }",
       FoldFrame{"rack_blank", {}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
      {"fold = { root = \"plate\", drawn_in = [\"a\"] }",
       FoldFrame{"plate", {"a"}, {0, 0, -6}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"fold = [{ root = \"a\", when = \"t > 100\" }, { root = \"b\", when = \"t > 50\" }]", std::nullopt},
      {"fold = [{ root = \"a\", when = \"t > 100\" }, { root = \"b\" }]",
       FoldFrame{"b", {}, {0, 0, -6}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"fold = { root = \"plate\", frame = { origin = [1, 2, \"t\"], u = [0, 1, 0], v = [-1, 0, 0], w = [0, 0, 1] } }",
       FoldFrame{"plate", {}, {1, 2, 6}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fold);
    auto frame = product_of(plate_text("1", c.fold)).fold_frame(settings);
    ASSERT_TRUE(frame) << frame.error().message;
    // Compares the optionals themselves, so the case without a frame needs no branch of its own.
    EXPECT_EQ(*frame, c.want);
  }
  // Both v and w are absent here, and the message names v, the first one missing.
  auto missing = product_of(plate_text("1", "fold = { root = \"plate\", frame = { origin = [0, 0, 0], u = [1, 0, 0] } }"))
                     .fold_frame(settings);
  EXPECT_EQ(missing.error().message, "a fold frame has an v");
  // This frame lacks v and w as well, yet the complaint is about the two-number u, so u is judged
  // before the others are looked for.
  auto short_u = product_of(plate_text("1", "fold = { root = \"plate\", frame = { origin = [0, 0, 0], u = [1, 0] } }"))
                     .fold_frame(settings);
  EXPECT_EQ(short_u.error().message, "a fold frame's u is three numbers");
}

// The captured bottom's floor comes first, even for an upright fold.
TEST(FoldFrame, ACapturedBottomSetsTheRootsFloor) {
  install_product_services();
  std::unique_ptr<Product> box = catalog::catalog_product("produce_box");
  ASSERT_NE(box, nullptr);
  // The cast holds because the catalog's products are built from definitions; it gives access to
  // the scope and the definition, which the test reads below.
  const auto& defined = static_cast<const DefinedProduct&>(*box);
  const Settings settings = catalog::default_settings(defined);
  auto frame = box->fold_frame(settings);
  ASSERT_TRUE(frame) << frame.error().message;
  ASSERT_TRUE(*frame);
  auto scope = defined.scope(settings);
  ASSERT_TRUE(scope) << scope.error().message;
  // The floor is read from the product's own scope, so the expected frame follows the catalog text
  // when its sizes change.
  const double floor_z = scope->number("base.floor_z").value();
  EXPECT_EQ(**frame, (FoldFrame{"bottom", {}, {0, 0, floor_z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  // Works on a copy, leaving the catalog's product as it was. std::get throws if the fold is a
  // list, so this needs produce_box to have a single fold.
  definition::Definition upright = defined.definition();
  std::get<definition::FoldSpec::One>(upright.fold->form).fold.upright = true;
  auto again = DefinedProduct::from_definition(upright).value().fold_frame(settings);
  ASSERT_TRUE(again) << again.error().message;
  // An upright fold alone would have v along z and its origin at 0, as in the cases above; an
  // unchanged frame shows that the floor takes precedence.
  EXPECT_EQ(**again, **frame);
}

// Starts with a table, so the stacking key must be placed between kHead and this text. Further
// tables can follow it.
const std::string kCrowned = R"(
[walls]
plan = { rect = { length = 200, width = 100 } }
height = "H"
corner = { finger = { count = 3 } }
sides = [{ part = "long_wall", at = [0, 2] }, { part = "end_wall", at = [1, 3] }]

[params.H]
number = { default = 100, min = 10, max = 400 }
)";

TEST(StackingFrame, AtAnExpressionOrOnTheCrownOfTheWalls) {
  install_product_services();
  Settings settings;
  settings.set("T", 6.0);
  settings.set("TOOL", 3.175);
  settings.set("H", 100.0);
  // The return type is spelled out so that KOLVO_TRY can hand an error back to the caller; the
  // same helper then serves the heights and the refusals. The axes are checked here because the
  // frame stays upright and unturned in each successful case.
  const auto z_of = [&](const std::string& text) -> Result<double> {
    KOLVO_TRY(std::optional<Frame3> frame, product_of(text).stacking_frame(settings));
    EXPECT_TRUE(frame);
    EXPECT_EQ(frame->u, (Vec3{1, 0, 0}));
    EXPECT_EQ(frame->w, (Vec3{0, 0, 1}));
    return frame->origin[2];
  };
  // H = 100, so the expression gives 100.001. The small offset shows that the text's expression is
  // used and not just the wall height.
  EXPECT_NEAR(z_of(kHead + "stacking = { at = \"H + 0.001\" }\n" + kCrowned).value(), 100.001, 1e-12);
  const std::string crowns = R"(
[parts.long_wall]
features = [
  { crown = { edge = "top", width = 80, height = 6 } },
  { crown_indent = { edge = "bottom", width = 80, height = 6, fit = 0.4 } },
]
)";
  // The height is 100.41836 and not 106: the crown's 6 does not add to the wall height in full,
  // because the bottom edge has an indent of the same width and height. The rest is slightly more
  // than the fit of 0.4.
  EXPECT_NEAR(z_of(kHead + "stacking = { on = \"crown\" }\n" + kCrowned + crowns).value(), 100.41836, 1e-5);
  EXPECT_EQ(z_of(kHead + "stacking = { on = \"crown\" }\n" + kCrowned).error().message,
            "nothing to stack on: no wall carries a crown");
  // This text has no walls at all, so a stacking height given by an expression is evaluated
  // without them.
  EXPECT_EQ(z_of(kHead + "stacking = { at = \"'x'\" }\n").error().message, "expected a number, got x");
}

TEST(PrintedModels, TheStandoffIsOneClosedTubeOf192Faces) {
  auto tube = standoff_solid(12, 5, 10);
  ASSERT_TRUE(tube) << tube.error().message;
  // faceted() gives a pointer that may be null, so it is asserted before the next line reads
  // through it.
  ASSERT_NE(tube->faceted(), nullptr);
  EXPECT_EQ(tube->faceted()->faces.size(), 192u);
  // A bore as wide as the tube closes no solid.
  EXPECT_FALSE(standoff_solid(12, 12, 10));
}

// The die is a tetrahedron split into a body and two tips, which are separate solids with a colour
// of their own.
TEST(PrintedModels, TheDieHasItsTwoTipsCutOff) {
  auto die = die_solids(20);
  ASSERT_TRUE(die) << die.error().message;
  ASSERT_NE(die->body.faceted(), nullptr);
  const auto& faces = die->body.faceted()->faces;
  ASSERT_EQ(faces.size(), 6u);
  std::vector<std::size_t> corners;
  for (const auto& face : faces) corners.push_back(face.size());
  std::sort(corners.begin(), corners.end());
  // A tetrahedron has four triangles. Cutting corners C and D turns the two faces that hold one of
  // them into quadrilaterals and the two that hold both into pentagons; the cuts add two
  // triangles. That gives 3, 3, 4, 4, 5, 5, sorted because the order of the faces does not matter.
  EXPECT_EQ(corners, (std::vector<std::size_t>{3, 3, 4, 4, 5, 5}));
  // The tips stand at C and D.
  const double a = 20;
  for (const auto* tip : {&die->tip_c, &die->tip_d}) {
    ASSERT_NE(tip->faceted(), nullptr);
    EXPECT_EQ(tip->faceted()->faces.size(), 4u);
    EXPECT_EQ(tip->colour, (formats::Rgb{236.0 / 255, 228.0 / 255, 210.0 / 255}));
  }
  // C is the far corner of the base triangle: with an edge of 20 its y is 20 · √3 / 2, about
  // 17.32, at z = 0. One matching corner on any face of the tip is enough.
  bool c_found = false;
  for (const auto& face : die->tip_c.faceted()->faces) {
    for (const auto& p : face) c_found |= std::fabs(p.y - a * std::sqrt(3.0) / 2) < 1e-12 && std::fabs(p.z) < 1e-12;
  }
  EXPECT_TRUE(c_found);
  EXPECT_FALSE(die_solids(0));
}

TEST(PrintedModels, EntriesByKindCountAndCondition) {
  install_product_services();
  Settings settings;
  settings.set("T", 6.0);
  settings.set("TOOL", 3.175);
  // Returns the result unopened, so a caller can look at either the models or the error. The texts
  // must pass product_of; the refusals below come from making the models.
  const auto models_of = [&](const std::string& printed) {
    return product_of(kHead + printed).printed_models(settings);
  };
  auto none = models_of("");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Two ways to print nothing without an error: a condition that is false at t = 6, and a count of
  // 0, which is within the allowed range.
  auto skipped = models_of("[[printed]]\nstandoff = { when = \"t > 100\", d = 1, bore = 0.5, length = 1, count = 1 }\n"
                           "[[printed]]\nstandoff = { d = 12, bore = 5, length = 10, count = 0 }\n");
  ASSERT_TRUE(skipped) << skipped.error().message;
  EXPECT_TRUE(skipped->empty());
  // Unlike a hardware count, which would round 2.5 up to 3, a printed count must be whole.
  EXPECT_EQ(models_of("[[printed]]\nstandoff = { d = 12, bore = 5, length = 10, count = 2.5 }\n").error().message,
            "2.5 is not a whole number from 0 to 1000");
  // 1000 is the highest count allowed, so 1001 is the first one refused.
  EXPECT_EQ(models_of("[[printed]]\nstandoff = { d = 12, bore = 5, length = 10, count = 1001 }\n").error().message,
            "1001 is not a whole number from 0 to 1000");
  EXPECT_EQ(models_of("[[printed]]\nscrew = { count = 1 }\n").error().message, "no printed part screw");
  EXPECT_EQ(models_of("[[printed]]\nstep_file = { count = 1 }\n").error().message, "step_file has no file");
  EXPECT_EQ(models_of("[[printed]]\nstep_file = { file = \"skadis_hook\", count = 1 }\n").error().message,
            "no shipped printed part skadis_hook");
  // The models come back in the order of the text.
  auto made = models_of("[[printed]]\ntetra_dice = { edge = 16 }\n"
                        "[[printed]]\nstep_file = { file = \"skadis_end_spacer\", count = 3 }\n"
                        "[[printed]]\nstandoff = { d = 12, bore = 5, length = 10, count = 6 }\n");
  ASSERT_TRUE(made) << made.error().message;
  ASSERT_EQ(made->size(), 3u);
  EXPECT_EQ((*made)[0]->name, "die");
  // The text gives no count for the dice; the four come from the kind itself. The two accents
  // match the two tips that die_solids cuts off.
  EXPECT_EQ((*made)[0]->count, 4u);
  EXPECT_EQ((*made)[0]->bodies.size(), 1u);
  EXPECT_EQ((*made)[0]->accents.size(), 2u);
  // The name is the file name without its "skadis_" prefix. Such a model carries the shipped STEP
  // text unchanged and has no bodies.
  EXPECT_EQ((*made)[1]->name, "end_spacer");
  EXPECT_EQ((*made)[1]->count, 3u);
  EXPECT_TRUE((*made)[1]->bodies.empty());
  EXPECT_EQ((*made)[1]->step_text, std::string(shipped_printed_model("skadis_end_spacer").value()));
  EXPECT_EQ((*made)[2]->name, "standoff");
  EXPECT_EQ((*made)[2]->count, 6u);
}

// The shipped texts are the spacers' solids as our writer writes them.
TEST(PrintedModels, TheShippedSpacersAreTheGeneratorsSolids) {
  // The texts are compared character by character, so a change to the shapes, to spacer_solid or
  // to the STEP writer must reach the shipped texts as well.
  for (const spacers::SpacerShape& shape : spacers::kSpacerShapes) {
    SCOPED_TRACE(shape.file);
    auto solid = spacers::spacer_solid(shape);
    ASSERT_TRUE(solid) << solid.error().text();
    // Filled with push_back because a braced list would copy the solid instead of moving it.
    std::vector<formats::Solid> solids;
    solids.push_back(std::move(solid).value());
    auto text = formats::StepModel::create(std::string(shape.file), std::move(solids)).value().to_step();
    ASSERT_TRUE(text);
    EXPECT_EQ(shipped_printed_model(shape.file), std::optional<std::string_view>(*text));
  }
  EXPECT_FALSE(shipped_printed_model("skadis_hook"));
}

TEST(PrintedModels, TheCatalogsPrintedParts) {
  install_product_services();
  // Lays the given values over the product's defaults. It takes text values, which is why the
  // numeric DICE_EDGE has its own helper below.
  const auto models = [](const char* id, std::vector<std::pair<std::string, std::string>> values) {
    std::unique_ptr<Product> product = catalog::catalog_product(id);
    EXPECT_NE(product, nullptr);
    Settings settings = catalog::default_settings(static_cast<const DefinedProduct&>(*product));
    for (auto& [key, value] : values) settings.set(key, value);
    return product->printed_models(settings).value();
  };
  const auto ur = models("royal_game_of_ur", {});
  ASSERT_EQ(ur.size(), 1u);
  EXPECT_EQ(ur[0]->name, "die");
  // The dice follow the edge the box is sized for, not a fixed one.
  const auto die_span = [&](double edge) {
    std::unique_ptr<Product> product = catalog::catalog_product("royal_game_of_ur");
    Settings settings = catalog::default_settings(static_cast<const DefinedProduct&>(*product));
    settings.set("DICE_EDGE", edge);
    const auto dice = product->printed_models(settings).value();
    EXPECT_EQ(dice.size(), 1u);
    double lo = 1e9, hi = -1e9;
    // The pointer leads into the model held by dice, so dice must stay a named local for as long
    // as shape is read.
    const formats::FacetedShape* shape = dice.at(0)->bodies.at(0).solid.faceted();
    EXPECT_NE(shape, nullptr);
    for (const formats::Face& face : shape->faces)
      for (const formats::Vec3& corner : face) {
        lo = std::min(lo, corner.x);
        hi = std::max(hi, corner.x);
      }
    return hi - lo;
  };
  // The cuts at C and D leave the edge along x whole, so the body's extent in x equals the die's
  // edge.
  EXPECT_NEAR(die_span(12), 12.0, 1e-9);
  EXPECT_NEAR(die_span(30), 30.0, 1e-9);
  EXPECT_TRUE(models("skadis_panel", {}).empty());
  // The panel prints nothing at its defaults; choosing strips for the mounting holes brings in the
  // standoffs.
  const auto strips = models("skadis_panel", {{"MOUNT_HOLES", "strips"}});
  ASSERT_EQ(strips.size(), 1u);
  EXPECT_EQ(strips[0]->name, "standoff");
  EXPECT_GT(strips[0]->count, 0u);
  const auto spacers = models("skadis_stud_spacers", {});
  // At the defaults the seam and end spacers are printed, but not the bridge spacer that
  // kSpacerShapes also lists.
  ASSERT_EQ(spacers.size(), 2u);
  EXPECT_EQ(spacers[0]->name, "seam_spacer");
  EXPECT_EQ(spacers[1]->name, "end_spacer");
  EXPECT_EQ(spacers[1]->count, 2u);
}

}  // namespace
}  // namespace kolvo::product
