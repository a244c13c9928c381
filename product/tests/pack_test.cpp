/*
 * Checks how table rows of folder, file name and text become a loaded pack: the rows of one folder
 * are gathered, its pack.toml is read as the manifest, and the other texts become products in file
 * name order. The tests on the compiled-in table pin exact counts, titles and orders, so they have
 * to change when a pack gains or loses a product. The others pass small fixture tables to
 * load_pack to reach defaults and errors. Errors come in two kinds, Pack and Product, and their
 * wording differs with the kind.
 */
#include "product/defined_pack.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kolvo::product {
namespace pack_test {

// Copies the ids into strings, so the list does not depend on the pack once it is returned.
std::vector<std::string> product_ids(const DefinedPack& pack) {
  std::vector<std::string> ids;
  for (const DefinedProduct& product : pack.defined_products()) ids.emplace_back(product.id());
  return ids;
}

// The 55 rows are 10 manifests and the 44 products counted in the next test, plus one presets text
// that yields no product.
TEST(PackFiles, TableHoldsTheTenPacksInFirstAppearanceOrder) {
  EXPECT_EQ(PACK_FILES.size(), 55u);
  EXPECT_EQ(pack_folders(), (std::vector<std::string>{"basics", "boxes", "misc", "cabinet", "rack", "halloween",
                                                      "games", "shop", "skadis", "decor"}));
  // The rack pack's last two rows come after the games pack.
  auto games = std::find_if(PACK_FILES.begin(), PACK_FILES.end(), [](const PackFile& f) { return f.folder == "games"; });
  // Starts at the first games row and so passes by the earlier rack rows. A pack's rows need not
  // stand together: a loader that stopped at the first row of another folder would lose these two.
  auto late_rack = std::find_if(games, PACK_FILES.end(), [](const PackFile& f) { return f.folder == "rack"; });
  ASSERT_NE(late_rack, PACK_FILES.end());
  EXPECT_EQ(late_rack->name, "rack_drawer.toml");
  EXPECT_EQ((late_rack + 1)->name, "rack_passthrough.toml");
}

TEST(LoadPack, EveryCompiledInPackLoadsWithItsManifest) {
  struct Expect {
    const char* id;
    const char* title;
    // Key and value of each rename as the manifest has them. Two keys may share a value, as both
    // tags do.
    std::vector<std::pair<std::string_view, std::string_view>> renamed;
    std::size_t products;
  };
  const Expect packs[] = {
      {"basics", "Basics", {}, 4},
      {"boxes", "Boxes", {}, 8},
      {"misc", "Misc", {{"hang_tag", "tag"}, {"bag_tag", "tag"}}, 9},
      {"cabinet", "Cabinetry", {}, 4},
      {"rack", "Server Rack", {}, 9},
      {"halloween", "Halloween", {}, 1},
      {"games", "Games", {}, 2},
      {"shop", "Shop Aids", {{"workmat", "cutting_board"}}, 4},
      {"skadis", "Skadis", {{"skadis_stud_blocks", "skadis_stud_spacers"}}, 2},
      {"decor", "Decor", {}, 1},
  };
  std::size_t total = 0;
  for (const Expect& expect : packs) {
    auto pack = load_pack(expect.id);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    EXPECT_EQ(pack->id(), expect.id);
    EXPECT_EQ(pack->title(), expect.title);
    EXPECT_EQ(pack->renamed(), expect.renamed);
    EXPECT_TRUE(pack->required_packs().empty());
    EXPECT_FALSE(pack->draft());
    EXPECT_EQ(pack->defined_products().size(), expect.products) << expect.id;
    // The same for each pack, and not taken from the manifest, whose fields are title, requires,
    // renamed and draft.
    EXPECT_EQ(pack->version(), "0.9.2");
    EXPECT_TRUE(pack->shelves().empty());
    EXPECT_EQ(pack->type_name(), "lib_quessel::def::packs::DefinedPack");
    total += pack->defined_products().size();
  }
  EXPECT_EQ(total, 44u);
}

// Table order plays no part: the drawer and passthrough rows are the last of the rack in the
// table, yet they come third and fifth in its list.
TEST(LoadPack, ProductsComeInFileNameByteOrder) {
  auto boxes = load_pack("boxes");
  ASSERT_TRUE(boxes.has_value()) << boxes.error().message;
  // The presets file is no product; "divider" sorts before "divider_tray". The
  // lid is derived from the project box, and derived products follow the others.
  EXPECT_EQ(product_ids(*boxes), (std::vector<std::string>{"divider", "divider_tray", "produce_box", "project_box",
                                                           "stackable_bin", "stackable_bin_clip", "tray",
                                                           "project_box_lid"}));
  auto rack = load_pack("rack");
  ASSERT_TRUE(rack.has_value()) << rack.error().message;
  EXPECT_EQ(product_ids(*rack),
            (std::vector<std::string>{"rack_blank", "rack_cable_manager", "rack_drawer", "rack_mini_10",
                                      "rack_passthrough", "rack_patch_panel", "rack_rail", "rack_shelf",
                                      "rack_shelf_cantilever"}));
}

// A small table of fixture packs.
std::vector<PackFile> fixture(std::initializer_list<PackFile> rows) { return std::vector<PackFile>(rows); }

// An empty manifest text is enough, as each field has a default. The row itself must be there,
// though: a folder without pack.toml is refused.
TEST(LoadPack, ManifestDefaultsAndEmptyPacks) {
  auto files = fixture({{"empty", "pack.toml", ""}});
  auto pack = load_pack("empty", files);
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  EXPECT_EQ(pack->title(), "");
  EXPECT_TRUE(pack->required_packs().empty());
  EXPECT_TRUE(pack->renamed().empty());
  EXPECT_FALSE(pack->draft());
  EXPECT_TRUE(pack->products().empty());

  // A presets text is no product, even one that also carries an id.
  auto presets_only = fixture({{"sizes", "pack.toml", "title = \"Sizes\"\n"},
                               {"sizes", "sizes.toml",
                                "id = \"sizes\"\ncategory = \"misc\"\n"
                                "[[preset]]\nid = \"5L\"\nlabel = \"5L\"\nset = { L = 250, W = 200, H = 100 }\n"}});
  auto sizes = load_pack("sizes", presets_only);
  ASSERT_TRUE(sizes.has_value()) << sizes.error().message;
  EXPECT_TRUE(sizes->defined_products().empty());

  // This table has no rows for basics or boxes and no products a or b, yet the load succeeds:
  // requires and renamed are recorded here, not looked up.
  auto full = fixture({{"full", "pack.toml",
                        "title = \"Full\"\nrequires = [\"basics\", \"boxes\"]\ndraft = true\n"
                        "[renamed]\nzeta = \"a\"\nalpha = \"b\"\n"}});
  auto loaded = load_pack("full", full);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
  EXPECT_EQ(loaded->required_packs(), (std::vector<std::string_view>{"basics", "boxes"}));
  // Renames keep file order, not key order.
  EXPECT_EQ(loaded->renamed(),
            (std::vector<std::pair<std::string_view, std::string_view>>{{"zeta", "a"}, {"alpha", "b"}}));
  EXPECT_TRUE(loaded->draft());
}

TEST(LoadPack, PackErrorsNameThePack) {
  struct Case {
    const char* manifest;
    const char* starts_with;
  };
  const Case cases[] = {
      {"title = 3\n", "pack p: invalid type: integer `3`, expected a string"},
      {"draft = \"yes\"\n", "pack p: invalid type: string \"yes\", expected a boolean"},
      {"requires = \"basics\"\n", "pack p: invalid type: string \"basics\", expected a sequence"},
      {"renamed = { a = 1 }\n", "pack p: invalid type: integer `1`, expected a string"},
      {"name = \"x\"\n", "pack p: unknown field `name`, expected one of `title`, `requires`, `renamed`, `draft`"},
      {"title = \"a\"\ntitle = \"b\"\n", "pack p: TOML parse error at line 2"},
      {"title = \n", "pack p: TOML parse error at line 1"},
  };
  for (const Case& c : cases) {
    auto files = fixture({{"p", "pack.toml", c.manifest}});
    auto pack = load_pack("p", files);
    ASSERT_FALSE(pack.has_value()) << c.manifest;
    EXPECT_EQ(pack.error().kind, PackLoadError::Kind::Pack);
    // rfind from position 0 can match at the start alone, so this compares a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(pack.error().message.rfind(c.starts_with, 0), 0u) << pack.error().message;
  }

  // Without a table argument the folder is sought among the compiled-in packs. An unknown folder
  // is reported in the same way as a missing manifest.
  auto missing = load_pack("nowhere");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), (PackLoadError{PackLoadError::Kind::Pack, "pack nowhere: no pack.toml"}));
}

// Product a is valid, but one bad product fails the whole load. Shelf names are matched by case:
// boxes is accepted in other tests, Boxes is not.
TEST(LoadPack, ProductFaultsFailTheLoadEvenForDrafts) {
  // A product without a shelf is a product error, without the pack prefix.
  auto no_shelf = fixture({{"d", "pack.toml", "draft = true\n"},
                           {"d", "a.toml", "id = \"a\"\ncategory = \"misc\"\n"},
                           {"d", "b.toml", "id = \"b\"\ncategory = \"Boxes\"\n"}});
  auto pack = load_pack("d", no_shelf);
  ASSERT_FALSE(pack.has_value());
  EXPECT_EQ(pack.error(), (PackLoadError{PackLoadError::Kind::Product, "no shelf Boxes"}));

  // A text the reader refuses is a pack error naming the file.
  auto bad_text = fixture({{"d", "pack.toml", "draft = true\n"}, {"d", "a.toml", "title = \"no id\"\n"}});
  auto refused = load_pack("d", bad_text);
  ASSERT_FALSE(refused.has_value());
  // A text that cannot be read is reported with pack and file name, while the shelf fault above
  // carries its bare message. A caller that shows these errors must look at the kind to know
  // whether the pack is already named.
  EXPECT_EQ(refused.error().kind, PackLoadError::Kind::Pack);
  EXPECT_EQ(refused.error().message, "pack d: a.toml: a product has an id");
}

// The rows of a and b alternate, so a pack has to be gathered by folder over the whole table.
// pack_folders names a folder once, at its first row.
TEST(LoadPack, RowsOfOtherPacksAreNotMixedIn) {
  auto files = fixture({{"a", "pack.toml", ""},
                        {"b", "pack.toml", ""},
                        {"a", "one.toml", "id = \"one\"\ncategory = \"misc\"\n"},
                        {"b", "two.toml", "id = \"two\"\ncategory = \"misc\"\n"},
                        {"a", "three.toml", "id = \"three\"\ncategory = \"games\"\n"}});
  auto pack = load_pack("a", files);
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  EXPECT_EQ(product_ids(*pack), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(pack_folders(files), (std::vector<std::string>{"a", "b"}));
}

// Each call must hand out sources of its own. The inner list is destroyed at the end of its block,
// and the first list is read after that, which would go wrong if the two shared anything owned by
// the second.
TEST(LoadPack, EveryProductsCallCopiesAnew) {
  auto pack = load_pack("basics");
  ASSERT_TRUE(pack.has_value());
  auto first = pack->products();
  {
    auto second = pack->products();
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(first[i].get(), second[i].get());
  }
  // The second list is gone; the first is whole, and so are its products.
  std::vector<std::string> ids;
  for (const auto& source : first) ids.emplace_back(source->product()->id());
  EXPECT_EQ(ids, (std::vector<std::string>{"plate", "qr_plate", "safety_sign", "warning_sign"}));

  // The product must not lean on the source it came from: the list that holds the source is
  // cleared before the id is read.
  auto product = first[0]->instantiate();
  first.clear();
  EXPECT_EQ(product->id(), "plate");
  // The source comes from a fresh products() call, so giving up its product takes nothing away
  // from the pack.
  EXPECT_EQ(std::move(*pack->products()[1]).into_product()->id(), "qr_plate");
}

}  // namespace
}  // namespace kolvo::product
