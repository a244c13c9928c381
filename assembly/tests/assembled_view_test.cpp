// The assembled item through the product interface with the assembly model
// installed: decals, linked copies, the view turned to the product's front,
// and the joints' clearance.
#include "assembly/assembled_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::assembly {
namespace assembled_view_test {

using product::DefinedProduct;
using product::PlacedParts;
using product::Settings;

// Called first in each test that builds a product, so any of them can run alone. In a full run it
// happens several times in one process, so both installers have to bear being repeated.
void install() {
  product::install_product_services();
  install_assembly_services();
}

// The cast is unchecked: the product must really be a DefinedProduct and not null, which is why
// callers assert the pointer first. The reference lasts only as long as the caller's unique_ptr.
const DefinedProduct& defined(const std::unique_ptr<product::Product>& product) {
  return static_cast<const DefinedProduct&>(*product);
}

// Keeps the placed order, so comparing two of these lists checks the order of the copies as well
// as their names.
std::vector<std::string> names(const PlacedParts& parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.push_back(part->name);
  return out;
}

TEST(AssembledItem, DecalsAreFilledAndEngravedOnTheirPart) {
  install();
  std::unique_ptr<product::Product> sign = product::catalog::catalog_product("desk_sign");
  ASSERT_NE(sign, nullptr);
  Settings settings = product::catalog::default_settings(defined(sign));
  settings.set("ORDER_NO", std::string("A-17"));
  auto plain = sign->assembly(settings);
  ASSERT_TRUE(plain) << plain.error().message;
  // Two layers are tested: the call succeeded, and it gave an assembly at all. Only then may the
  // list behind them be read.
  ASSERT_TRUE(*plain);
  // An empty decal list must change nothing, so names, frames and fill counts are compared copy by
  // copy with the plain assembly.
  auto none = sign->assembly_with_decals(settings, {});
  ASSERT_TRUE(none) << none.error().message;
  ASSERT_EQ(names(**none), names(**plain));
  for (std::size_t i = 0; i < (*plain)->size(); ++i) {
    EXPECT_EQ((**none)[i]->frame, (**plain)[i]->frame);
    EXPECT_EQ((**none)[i]->part->fill_areas.size(), (**plain)[i]->part->fill_areas.size());
  }
  auto decal = std::make_shared<const product::Decal>(
      product::Decal::create("base", "text", "No {{orderno}}", 30, 20, 40, 8, 0, ""));
  auto marked = sign->assembly_with_decals(settings, {decal});
  ASSERT_TRUE(marked) << marked.error().message;
  ASSERT_EQ(names(**marked), names(**plain));
  std::size_t more = 0;
  for (std::size_t i = 0; i < (*plain)->size(); ++i) {
    const auto& was = *(**plain)[i]->part;
    const auto& now = *(**marked)[i]->part;
    // The three kinds of mark are summed, so the test holds whichever of them the decal's text is
    // turned into.
    const std::size_t before = was.fill_areas.size() + was.engrave_contours.size() + was.score_paths.size();
    const std::size_t after = now.fill_areas.size() + now.engrave_contours.size() + now.score_paths.size();
    // The piece's own name decides here, since the decal targets "base"; the marks on all other
    // pieces must stay as they were.
    if (now.name == "base") {
      EXPECT_GT(after, before);
    } else {
      EXPECT_EQ(after, before) << now.name;
    }
    more += after - before;
  }
  // Without this the loop would also pass if no piece were named "base", as the check for added
  // marks would then never run.
  EXPECT_GT(more, 0u);
  // A readout that fails only leaves the decals' fields unfilled: the item is
  // still assembled, with its decal.
  definition::Definition broken = defined(sign).definition();
  definition::ReadoutDef bad;
  bad.label = "Bad";
  bad.text = "{NOWHERE}";
  broken.readouts.push_back(bad);
  const DefinedProduct broken_sign = DefinedProduct::from_definition(broken).value();
  // Proves the premise: the added readout really fails here, so the success below is not owed to a
  // readout that happened to work.
  ASSERT_FALSE(broken_sign.readouts(settings));
  auto still = broken_sign.assembly_with_decals(settings, {decal});
  ASSERT_TRUE(still) << still.error().message;
  ASSERT_TRUE(*still);
  EXPECT_EQ(names(**still), names(**marked));
  auto stray = std::make_shared<const product::Decal>(product::Decal::create("lid", "text", "x", 0, 0, 5, 5, 0, ""));
  EXPECT_EQ(sign->assembly_with_decals(settings, {stray}).error().message, "decal targets unknown part: lid");
}

// The text must be a valid definition. The checks are EXPECT because gtest's ASSERT macros return
// without a value, which a function returning a product cannot do.
DefinedProduct product_of(const std::string& text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  return DefinedProduct::from_definition(std::move(definition).value()).value();
}

TEST(AssembledItem, NoFoldNoAssembly) {
  install();
  Settings settings;
  settings.set("T", 6.0);
  settings.set("TOOL", 3.175);
  // Holds top-level keys only and ends before any table. TOML gives a key to the last table opened
  // above it, so the `fold` key below has to follow this text directly, ahead of [params.T].
  const std::string head = "id = \"p\"\ncategory = \"misc\"\nstock = [\"T\", \"TOOL\"]\n";
  // Two copies of one piece have no frame, and so no assembly.
  auto two = product_of(head + "[params.T]\nstock = true\n[parts.plate]\ncopies = 2\noutline = { rectangle = [40, 20] }\n")
                 .assembly(settings);
  ASSERT_TRUE(two) << two.error().message;
  // Having no assembly is a success with an empty result, not an error.
  EXPECT_FALSE(*two);
  // No fold holds: none, and the piece that would not build is never asked.
  auto unchosen = product_of(head + "fold = [{ root = \"plate\", when = \"t > 100\" }]\n[params.T]\nstock = true\n"
                                    "[parts.plate]\noutline = { rectangle = [\"NOWHERE\", 20] }\n")
                      .assembly(settings);
  ASSERT_TRUE(unchosen) << unchosen.error().message;
  EXPECT_FALSE(*unchosen);
  // One piece lies as cut.
  auto one = product_of(head + "[params.T]\nstock = true\n[parts.plate]\noutline = { rectangle = [40, 20] }\n")
                 .assembly(settings);
  ASSERT_TRUE(one) << one.error().message;
  ASSERT_TRUE(*one);
  ASSERT_EQ((*one)->size(), 1u);
  // The piece is turned half round about x and raised by its thickness of 6: the local point (0,
  // 20, 6) lands at (0, -20, 0), so depth 6 rests on z = 0.
  EXPECT_EQ((**one)[0]->frame, (part::Frame3{{0, 0, 6}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}}));
}

TEST(LinkedAssembly, CopiesSideBySideAndTheirClips) {
  install();
  std::unique_ptr<product::Product> bin = product::catalog::catalog_product("stackable_bin");
  ASSERT_NE(bin, nullptr);
  Settings settings = product::catalog::default_settings(defined(bin));
  settings.set("CLIPS", std::string("pair"));
  settings.set("LINK", std::string("clip"));
  // One bin with the default settings is the reference that both linked copies are measured
  // against.
  auto one = bin->assembly(product::catalog::default_settings(defined(bin)));
  ASSERT_TRUE(one) << one.error().message;
  auto linked = bin->linked_assembly(settings);
  ASSERT_TRUE(linked) << linked.error().message;
  ASSERT_TRUE(*linked);
  const std::size_t n = (*one)->size();
  // The order matters to the indexes below: the first copy's n parts, the second copy's n parts,
  // then the two clips at 2n and 2n + 1.
  ASSERT_EQ((*linked)->size(), 2 * n + 2);
  const double w = settings.number("W", 0);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ((**linked)[i]->name, "0/" + (**one)[i]->name);
    EXPECT_EQ((**linked)[n + i]->name, "1/" + (**one)[i]->name);
    EXPECT_EQ((**linked)[i]->frame, (**one)[i]->frame);
    // The second copy stands one width W further along x. The first copy's frames must match the
    // single bin exactly.
    EXPECT_NEAR((**linked)[n + i]->frame.origin[0], (**one)[i]->frame.origin[0] + w, 1e-9);
    // The copies share their pieces.
    EXPECT_EQ((**linked)[i]->part, (**linked)[n + i]->part);
  }
  EXPECT_EQ((**linked)[2 * n]->name, "clip_front");
  EXPECT_EQ((**linked)[2 * n + 1]->name, "clip_back");
  EXPECT_EQ((**linked)[2 * n]->part->name, "clip");

  // Three roles place two clips, one places one; a false `when` none.
  for (const auto& [roles, want] : std::vector<std::pair<std::vector<std::string>, std::size_t>>{
           {{"a", "b", "c"}, 2}, {{"a"}, 1}}) {
    // A fresh copy of the definition on each pass, so the roles set for one case do not carry over
    // to the next.
    definition::Definition text = defined(bin).definition();
    text.linked->clips->roles = roles;
    auto parts = DefinedProduct::from_definition(text).value().linked_assembly(settings);
    ASSERT_TRUE(parts) << parts.error().message;
    EXPECT_EQ((*parts)->size(), 2 * n + want);
  }
  Settings unlinked = settings;
  // Turning the link off drops the clips but keeps both copies, hence 2n parts.
  unlinked.set("LINK", std::string("none"));
  auto bare = bin->linked_assembly(unlinked);
  ASSERT_TRUE(bare) << bare.error().message;
  EXPECT_EQ((*bare)->size(), 2 * n);

  definition::Definition single = defined(bin).definition();
  single.linked->copies = 1;
  auto alone = DefinedProduct::from_definition(single).value().linked_assembly(settings);
  ASSERT_TRUE(alone) << alone.error().message;
  // A single copy keeps the plain part names, without the "0/" in front.
  EXPECT_EQ((**alone)[0]->name, (**one)[0]->name);
  single.linked->copies = 0;
  EXPECT_EQ(DefinedProduct::from_definition(single).value().linked_assembly(settings).error().message,
            "a stack needs at least one copy, not 0");
  // Back to two copies, so that the count is no longer an error that could be reported in place of
  // the unknown clip frames.
  single.linked->copies = 2;
  single.linked->clips->frames = "hinge_frames";
  EXPECT_EQ(DefinedProduct::from_definition(single).value().linked_assembly(settings).error().message,
            "no clip frames hinge_frames");
}

// The next bin of a stack stands on the first: lifted by the assembled
// bin's own height, so that its feet meet the rim and nothing overlaps.
TEST(StackingFrame, TheNextBinStandsOnTheFirst) {
  install();
  std::unique_ptr<product::Product> bin = product::catalog::catalog_product("stackable_bin");
  ASSERT_NE(bin, nullptr);
  const Settings settings = product::catalog::default_settings(defined(bin));
  auto parts = bin->assembly(settings);
  ASSERT_TRUE(parts) << parts.error().message;
  std::vector<part::PlacedPart> list;
  for (const auto& part : **parts) list.push_back(*part);
  const part::Bounds3 bounds = part::placed_parts_bounds(list);
  auto frame = bin->stacking_frame(settings);
  ASSERT_TRUE(frame) << frame.error().message;
  ASSERT_TRUE(*frame);
  // The lift is the height from lowest to highest point, not the highest z: a bin reaching from -3
  // to 57 would need 60.
  EXPECT_NEAR((*frame)->origin[2], bounds.max[2] - bounds.min[2], 1e-9);
}

TEST(AssembledView, TurnedToTheFrontOrOnlyMirrored) {
  install();
  std::unique_ptr<product::Product> tray = product::catalog::catalog_product("tray");
  ASSERT_NE(tray, nullptr);
  const Settings settings = product::catalog::default_settings(defined(tray));
  auto built = tray->assembly(settings);
  ASSERT_TRUE(built) << built.error().message;
  std::vector<part::PlacedPart> parts;
  for (const auto& part : **built) parts.push_back(*part);

  definition::Definition text = defined(tray).definition();
  // With no front given, the view is only mirrored in x and not turned.
  text.front.reset();
  auto mirrored = assembly_model_for_view(DefinedProduct::from_definition(text).value(), settings);
  ASSERT_TRUE(mirrored) << mirrored.error().message;
  ASSERT_TRUE(*mirrored);
  const auto want_mirrored = part::mirror_placed_parts_x(parts);
  ASSERT_EQ((*mirrored)->size(), want_mirrored.size());
  for (std::size_t i = 0; i < want_mirrored.size(); ++i) {
    EXPECT_EQ((**mirrored)[i].name, want_mirrored[i].name);
    EXPECT_EQ((**mirrored)[i].frame, want_mirrored[i].frame);
    // Mirroring makes a right-handed frame left-handed, so the negative sign shows that the parts
    // were really mirrored.
    EXPECT_LT(part::frame_handedness((**mirrored)[i].frame), 0);
  }
  // The x and y of this front are the 0 and -1 handed to turn_parts_to_view below.
  text.front = std::vector<double>{0, -1, 0};
  auto turned = assembly_model_for_view(DefinedProduct::from_definition(text).value(), settings);
  ASSERT_TRUE(turned) << turned.error().message;
  const auto want_turned = part::turn_parts_to_view(parts, 0, -1);
  ASSERT_EQ((*turned)->size(), want_turned.size());
  for (std::size_t i = 0; i < want_turned.size(); ++i) EXPECT_EQ((**turned)[i].frame, want_turned[i].frame);
  // A quarter turn swaps the item's extents in x and y.
  const part::Bounds3 a = part::placed_parts_bounds(**mirrored);
  const part::Bounds3 b = part::placed_parts_bounds(**turned);
  // Extents are compared crosswise, x against y, and not positions, so the check does not depend
  // on where the turned item ends up.
  EXPECT_NEAR(a.max[0] - a.min[0], b.max[1] - b.min[1], 1e-6);
  EXPECT_NEAR(a.max[1] - a.min[1], b.max[0] - b.min[0], 1e-6);
}

TEST(AssembledView, FitClearance) {
  // Each case starts from empty settings, so a key that a case does not list is truly unset.
  const auto clearance = [](std::vector<std::pair<std::string, mark_base::SettingValue>> values) {
    Settings settings;
    for (auto& [key, value] : values) settings.set(key, value);
    return assembly_fit_clearance(settings);
  };
  // With nothing set the clearance is 0.2.
  EXPECT_DOUBLE_EQ(clearance({}), 0.2);
  // A negative value must not come through as a negative gap; the result here is 0.
  EXPECT_DOUBLE_EQ(clearance({{"FIT_LOOSE", -1.0}, {"JOINT_FIT", std::string("none")}}), 0.0);
  EXPECT_DOUBLE_EQ(
      clearance({{"FIT_LOOSE", 0.1}, {"FIT_TIGHT", 0.3}, {"JOINT_FIT", std::string("tight")}}), 0.3);
  // With no JOINT_FIT the loose value is used, 0.1 and not 0.3; "tight" in the case above picks
  // the other.
  EXPECT_DOUBLE_EQ(clearance({{"FIT_LOOSE", 0.1}, {"FIT_TIGHT", 0.3}}), 0.1);
  // NaN gives 0 and not the 0.2 default, so it never reaches the clearance arithmetic.
  EXPECT_DOUBLE_EQ(clearance({{"FIT_LOOSE", std::numeric_limits<double>::quiet_NaN()}}), 0.0);
  // Text where a number belongs counts as unset and falls back to 0.2.
  EXPECT_DOUBLE_EQ(clearance({{"FIT_LOOSE", std::string("wide")}}), 0.2);
  Settings noted;
  // The record has to be attached before the call, since it notes keys as they are read.
  noted.set_read_keys(std::make_shared<mark_base::ReadKeyRecord>());
  (void)assembly_fit_clearance(noted);
  // FIT_LOOSE was never set here, yet asking for it is still noted.
  EXPECT_TRUE(noted.read_keys()->contains("FIT_LOOSE"));
}

}  // namespace
}  // namespace kolvo::assembly
