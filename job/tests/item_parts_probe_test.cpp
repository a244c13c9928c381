// The job's trial of an item's decals and mounts for the design check: on its
// own, and live, in a design file opened through the store and repaired with
// the probe installed.
#include "design/repair/item_parts_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "design/catalog.h"
#include "design/repair/design_repair.h"
#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "job/item_parts_probe.h"
#include "job/tests/fixture_product.h"
#include "part/part_copy_count.h"
#include "tests/support/temp_folder.h"

namespace kolvo::job {
namespace item_parts_probe_test {

using document::Mount;
using testing::FixtureProduct;

// Uses the fixture's default options, so the item has the front, the bottoms and the side. Each
// call makes a product with its own build log.
design::JobItem fixture_item() {
  design::JobItem item;
  item.product = std::make_shared<FixtureProduct>();
  return item;
}

// A mount given by its part, centre and diameter, with the remaining fields zero or empty.
Mount round(std::string part, double x, double y, double d) { return Mount{std::move(part), x, y, d, 0, 0, {}}; }

TEST(ItemPartsProbe, TriesEachDecalAndMountAsTheJobWould) {
  auto probe = make_item_parts_probe();
  const design::JobItem item = fixture_item();
  // The parts are built once here and then tried several times below. Cuts add up on them, so the
  // order of the cut_mount calls matters.
  auto parts = probe->assemble(item, mark_base::Settings());
  ASSERT_TRUE(parts) << parts.error().message;
  // One name for each entry of the cut list, in its order; the bottom has quantity 2 but is named
  // once.
  EXPECT_EQ((*parts)->part_names(), (std::vector<std::string>{"front", "bottom", "side"}));

  const mark_base::Settings settings;
  // {{Width}} names a row that the fixture's readouts supply. The decal lies on the front, clear
  // of the hole around (20, 25).
  EXPECT_TRUE((*parts)->draw_decal(document::Decal::create("front", "qr", "{{Width}}", 70, 25, 20, 20, 0, "code"),
                                   *item.product, settings));
  Status art = (*parts)->draw_decal(document::Decal::create("front", "hologram", "", 70, 25, 5, 5, 0, ""), *item.product,
                                    settings);
  ASSERT_FALSE(art);
  EXPECT_EQ(art.error().message, "unknown decal kind: hologram");

  // A 6 mm mount at x = 98 reaches 101 on a front 100 mm wide. The last two arguments are the
  // numbers the next test stores under T and TOOL.
  Status edge = (*parts)->cut_mount(round("front", 98, 25, 6), 5, 6.35);
  ASSERT_FALSE(edge);
  EXPECT_EQ(edge.error().message,
            "the 6.0 mm mount on front at (98.0, 25.0) comes within 4.0 mm of the edge; move it or make it smaller");
  // A mount that was cut counts against the next; one refused does not.
  EXPECT_TRUE((*parts)->cut_mount(round("front", 60, 25, 6), 5, 6.35));
  // The mount cut at x = 60 ends at 63 and this one begins at 65. The gap of 2 mm is under the 4
  // mm asked for.
  Status near = (*parts)->cut_mount(round("front", 68, 25, 6), 5, 6.35);
  ASSERT_FALSE(near);
  EXPECT_EQ(near.error().message,
            "the 6.0 mm mount on front at (68.0, 25.0) comes within 4.0 mm of another cut; move it or make it smaller");
  // Spans x 92 to 96, exactly 4 mm from the edge at 100, so the limit itself is still accepted.
  EXPECT_TRUE((*parts)->cut_mount(round("front", 94, 40, 4), 5, 6.35));

  // A product whose parts cannot be built gives its own failure, code kept.
  design::JobItem stub;
  stub.product =
      std::make_shared<product::test::StubProduct>("stub", product::CatalogEntry{"misc", "Misc", std::nullopt, false});
  auto none = probe->assemble(stub, mark_base::Settings());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "not_built");
}

// Each of the three ways to ask for a product makes a new one, so no build log is shared between
// the products handed out.
class FixtureSource final : public product::ProductSource {
 public:
  std::unique_ptr<product::Product> into_product() && override { return product(); }
  std::unique_ptr<product::Product> product() const override { return std::make_unique<FixtureProduct>(); }
  std::unique_ptr<product::Product> instantiate() const override { return product(); }
};

// The smallest pack that offers the fixture product: no shelves, no required packs and no renamed
// products.
class FixturePack final : public product::Pack {
 public:
  product::PackTypeId type_id() const override { return {70, 71}; }
  std::string_view id() const override { return "fixtures"; }
  std::string_view title() const override { return "Fixtures"; }
  std::vector<std::shared_ptr<product::ProductSource>> products() const override {
    return {std::make_shared<FixtureSource>()};
  }
  std::vector<product::CatalogEntry> shelves() const override { return {}; }
  std::vector<std::string_view> required_packs() const override { return {}; }
  std::vector<std::pair<std::string_view, std::string_view>> renamed() const override { return {}; }
  std::string_view version() const override { return "1"; }
  std::string_view type_name() const override { return "FixturePack"; }
};

// Installs the probe for the length of a test. The probe is held outside the test, so the
// destructor clears it even when an ASSERT leaves early; otherwise later tests would run with it
// still in place.
struct ProbeInstalled {
  ProbeInstalled() { install_item_parts_probe(); }
  ~ProbeInstalled() { design::repair::set_item_parts_probe(nullptr); }
};

// The folder has to be declared before the path, because members are initialised in that order and
// the path is made from the folder.
struct ScratchFile {
  test_support::TempFolder folder;
  std::filesystem::path path = folder.file("probe.kolvo");
};

// The key must equal the product name the saved items carry, here the default id of the fixture's
// options.
design::Catalog fixture_catalog() {
  design::Catalog catalog;
  catalog.products.emplace(
      "fixture-box",
      design::CatalogProduct{{"misc", "Misc", std::nullopt, false}, std::make_shared<FixtureSource>(), 0, nullptr});
  catalog.packs.push_back(std::make_unique<FixturePack>());
  return catalog;
}

TEST(ItemPartsProbe, AnOpenedDesignKeepsWhatTheJobWouldRefuseAside) {
  ProbeInstalled probe;
  const design::Catalog catalog = fixture_catalog();

  document::Design saved;
  saved.stock.id = "stock-1";
  saved.stock.params.insert_or_assign("T", 5.0);
  saved.stock.params.insert_or_assign("TOOL", 6.35);
  document::CutListItem item;
  item.product = "fixture-box";
  // The first and third mounts fit. The second, 6 mm wide at x = 5, begins at x = 2 and so is 2 mm
  // from the left edge of the front.
  item.mounts = {round("front", 60, 25, 6), round("front", 5, 40, 6), round("side", 30, 15, 4)};
  item.decals = {document::Decal::create("front", "qr", "{{Width}}", 80, 25, 15, 15, 0, "code"),
                 document::Decal::create("side", "hologram", "", 30, 15, 5, 5, 0, "")};
  saved.items = {item};

  ScratchFile file;
  ASSERT_TRUE(design::store::write_design_file(file.path.string(), saved, catalog));
  // Opening gets a report of its own, so that the list compared at the end holds just what the
  // repair adds.
  design::store::RepairReport notes;
  auto opened = design::store::open_design_file(file.path.string(), catalog, notes);
  ASSERT_TRUE(opened) << opened.error().message;
  design::store::RepairReport report;
  auto session = design::repair::repair_loaded_design(std::move(*opened), catalog, report);
  ASSERT_TRUE(session) << session.error().message;
  ASSERT_EQ(session->items.size(), 1u);
  const design::JobItem& checked = session->items[0];
  // The accepted mounts keep their order with the refused one taken out, and the refused one is
  // kept whole in kept_mounts instead of being dropped.
  EXPECT_EQ(checked.mounts, (std::vector<Mount>{item.mounts[0], item.mounts[2]}));
  EXPECT_EQ(checked.kept_mounts, (std::vector<Mount>{item.mounts[1]}));
  ASSERT_EQ(checked.decals.size(), 1u);
  EXPECT_EQ(checked.decals[0].kind, "qr");
  ASSERT_EQ(checked.kept_decals.size(), 1u);
  std::vector<std::string> messages;
  for (const design::store::RepairIssue& issue : report) messages.push_back(issue.message);
  // The exact list also fixes the order, the decal before the mount, and that the accepted ones
  // cause no message.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "the hologram decal cannot be drawn: unknown decal kind: hologram; kept aside",
                          "the mount cannot be cut: the 6.0 mm mount on front at (5.0, 40.0) comes within 4.0 mm of "
                          "the edge; move it or make it smaller; kept aside"}));
}

TEST(ItemPartsProbe, CheckingManyDecalsOnOnePartCopiesNothingTheyDrew) {
  // Texts on both faces of one part, as many as an item may carry: each is
  // drawn onto the part as built, so the strokes of the decals before it are
  // never copied again (copying them made the check of n decals cost n²).
  ProbeInstalled probe;
  const design::Catalog catalog = fixture_catalog();
  document::Design saved;
  saved.stock.id = "stock-1";
  document::CutListItem item;
  item.product = "fixture-box";
  constexpr std::size_t kDecals = 200;
  for (std::size_t i = 0; i < kDecals; ++i) {
    document::Decal text = document::Decal::create("front", "text", "KOLVO BOX " + std::to_string(i), 50, 25, 60, 8, 0, "");
    // Odd numbers go to the back, so each face gets 100 texts.
    if (i % 2 == 1) text.face = document::Face::Back;
    item.decals.push_back(std::move(text));
  }
  saved.items = {item};
  ScratchFile file;
  ASSERT_TRUE(design::store::write_design_file(file.path.string(), saved, catalog));
  design::store::RepairReport notes;
  auto opened = design::store::open_design_file(file.path.string(), catalog, notes);
  ASSERT_TRUE(opened) << opened.error().message;

  design::store::RepairReport report;
  // The counter is a running total, so it is read just before the repair and subtracted after it.
  // Writing and opening the file stay out of the count.
  const std::uint64_t before = part::part_geometry_marks_copied();
  auto session = design::repair::repair_loaded_design(std::move(*opened), catalog, report);
  const std::uint64_t copied = part::part_geometry_marks_copied() - before;
  ASSERT_TRUE(session) << session.error().message;
  ASSERT_EQ(session->items.size(), 1u);
  // The low count means something only if the decals were really accepted, so none may be missing
  // or kept aside.
  EXPECT_EQ(session->items[0].decals.size(), kDecals);
  EXPECT_TRUE(session->items[0].kept_decals.empty());
  // The part's own back engraving, once per decal, and a few copies besides;
  // each decal's text alone has dozens of strokes.
  EXPECT_LE(copied, 4 * kDecals) << copied;
}

}  // namespace
}  // namespace kolvo::job
