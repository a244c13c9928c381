/*
 * Drives a catalog through batches of stub packs and compares the added pack ids, the stored state
 * and the exact error texts with what is expected. Tests fill in a stub pack's public fields, move
 * the pack into a batch and hand that to `register_packs`. Most of them start from one seeded
 * catalog whose pack "base" sits at index 0, so expected pack indexes and shelf counts build on
 * it. Copies of the state taken before and after a call show whether a batch left traces. The last
 * catalog test registers the real packs instead, and a final test covers the index text parser.
 */
#include "design/catalog.h"

#include <gtest/gtest.h>

#include "product/tests/stub_product.h"
#include "product/defined_pack.h"

namespace kolvo::design {
namespace catalog_test {

using product::PackTypeId;

// All three ways of getting a product build a new `StubProduct` from copies of the stored id and
// shelf. Even the rvalue-qualified `into_product` moves nothing out, so a source can be asked
// repeatedly.
class StubSource final : public ProductSource {
 public:
  StubSource(std::string id, CatalogEntry shelf) : id_(std::move(id)), shelf_(std::move(shelf)) {}
  std::unique_ptr<Product> into_product() && override { return product(); }
  std::unique_ptr<Product> product() const override { return std::make_unique<product::test::StubProduct>(id_, shelf_); }
  std::unique_ptr<Product> instantiate() const override { return product(); }

 private:
  std::string id_;
  CatalogEntry shelf_;
};

constexpr PackTypeId kStubType{1, 2};
constexpr PackTypeId kOtherType{3, 4};

// The overrides hand back these public fields, so a test shapes a pack by assigning to them before
// it is moved into a batch. Ids, names, needs and renames go out as string views into the pack's
// own strings; they stay valid only while the pack lives and those fields are left alone. With the
// default kind, two stubs of equal id count as the same pack.
struct StubPack final : public Pack {
  std::string pack_id;
  PackTypeId kind = kStubType;
  std::string kind_name = "StubPack";
  std::vector<std::pair<std::string, CatalogEntry>> items;  // product id, its shelf
  std::vector<CatalogEntry> declared;
  std::vector<std::string> needs;
  std::vector<std::pair<std::string, std::string>> renames;

  PackTypeId type_id() const override { return kind; }
  std::string_view id() const override { return pack_id; }
  std::string_view title() const override { return pack_id; }
  // Each call makes new sources that hold copies of the items, so they do not depend on the pack
  // afterwards.
  std::vector<std::shared_ptr<ProductSource>> products() const override {
    std::vector<std::shared_ptr<ProductSource>> sources;
    for (const auto& [id, shelf] : items) sources.push_back(std::make_shared<StubSource>(id, shelf));
    return sources;
  }
  std::vector<CatalogEntry> shelves() const override { return declared; }
  std::vector<std::string_view> required_packs() const override { return {needs.begin(), needs.end()}; }
  std::vector<std::pair<std::string_view, std::string_view>> renamed() const override {
    return {renames.begin(), renames.end()};
  }
  std::string_view version() const override { return "1"; }
  std::string_view type_name() const override { return kind_name; }
};

// With only an id given, the result is a parentless shelf labelled "Label" with the flag off.
// Declarations are compared on label, parent and flag too, so a test that repeats a shelf has to
// pass the same values again.
CatalogEntry shelf(std::string id, std::string label = "Label", std::optional<std::string> parent = std::nullopt,
                   bool publishable = false) {
  return CatalogEntry{std::move(id), std::move(label), std::move(parent), publishable};
}

// Puts the listed products on "misc", a shelf the catalog accepts although no stub pack here
// declares it. Tests can therefore add products without declaring shelves first.
std::unique_ptr<StubPack> pack(std::string id, std::vector<std::string> product_ids = {}) {
  auto made = std::make_unique<StubPack>();
  made->pack_id = std::move(id);
  for (std::string& product_id : product_ids) made->items.emplace_back(std::move(product_id), shelf("misc", "Misc"));
  return made;
}

// Unique pointers cannot be copied out of an initializer list, so the fold moves them in one at a
// time, converting each to a `Pack` pointer. Argument order becomes batch order, which several
// error cases depend on.
template <class... P>
std::vector<std::unique_ptr<Pack>> batch(std::unique_ptr<P>... packs) {
  std::vector<std::unique_ptr<Pack>> all;
  (all.push_back(std::move(packs)), ...);
  return all;
}

// The four fields registration changes, as a comparable copy.
struct Snapshot {
  std::vector<std::string> pack_ids;
  std::vector<CatalogEntry> shelves;
  std::map<std::string, std::string> renames;
  // Product id with the index of its owning pack in `packs`, so a product that changed hands shows
  // up as a difference.
  std::vector<std::pair<std::string, std::size_t>> products;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Ids are copied into strings because `id()` returns a view into a pack. The filter is left out of
// the comparison.
Snapshot snapshot(const Catalog& catalog) {
  Snapshot s;
  for (const auto& p : catalog.packs) s.pack_ids.emplace_back(p->id());
  s.shelves = catalog.shelves;
  s.renames = catalog.renames;
  for (const auto& [id, entry] : catalog.products) s.products.emplace_back(id, entry.pack);
  return s;
}

// A catalog holding pack "base" (products "tray", "bin") and the rename old_tray -> tray.
Catalog seeded() {
  Catalog catalog;
  auto base = pack("base", {"tray", "bin"});
  base->renames = {{"old_tray", "tray"}};
  // The parent has to come first: a shelf placed on one declared after it is refused.
  base->declared = {shelf("tools", "Tools"), shelf("tools/jigs", "Jigs", "tools")};
  // gtest's ASSERT macros return from a void function, and this one returns a catalog, so a
  // failure here is recorded and the caller carries on.
  EXPECT_TRUE(catalog.register_packs(batch(std::move(base))).has_value());
  return catalog;
}

TEST(CatalogTest, EmptyBatchChangesNothing) {
  Catalog catalog = seeded();
  Snapshot before = snapshot(catalog);
  auto added = catalog.register_packs({});
  ASSERT_TRUE(added.has_value());
  EXPECT_TRUE(added->empty());
  EXPECT_EQ(snapshot(catalog), before);
}

TEST(CatalogTest, RegistersProductsShelvesAndRenames) {
  Catalog catalog = seeded();
  auto more = pack("more");
  // The "jig" shelf carries the default label and no parent, unlike the "Jigs" declaration in
  // "base", and is still accepted: a product's shelf is matched by its id. No pack declares
  // "storage/inserts", yet it passes as well.
  more->items = {{"jig", shelf("tools/jigs")}, {"insert", shelf("storage/inserts")}};
  more->needs = {"base"};
  auto added = catalog.register_packs(batch(std::move(more)));
  ASSERT_TRUE(added.has_value()) << added.error().message;
  EXPECT_EQ(*added, (std::vector<std::string>{"more"}));
  Snapshot s = snapshot(catalog);
  EXPECT_EQ(s.pack_ids, (std::vector<std::string>{"base", "more"}));
  // Products come out sorted by id, not in registration order. Index 0 is "base" and 1 is "more".
  EXPECT_EQ(s.products, (std::vector<std::pair<std::string, std::size_t>>{
                            {"bin", 0}, {"insert", 1}, {"jig", 1}, {"tray", 0}}));
  // Two shelves are the ones "base" declared; using "storage/inserts" for a product adds none. The
  // assertion must stop the test on a mismatch because the next line indexes the vector.
  ASSERT_EQ(s.shelves.size(), 2u);
  EXPECT_EQ(s.shelves[1].parent, "tools");
  EXPECT_EQ(s.renames, (std::map<std::string, std::string>{{"old_tray", "tray"}}));
  EXPECT_EQ(catalog.products.at("insert").shelf.id, "storage/inserts");
}

TEST(CatalogTest, SamePackKindAndIdIsDroppedSilently) {
  Catalog catalog = seeded();
  // "base" repeats a pack the catalog holds and the second "x" repeats one earlier in the batch.
  // Both are dropped with their products, the first "x" stays, and the answer lists just that one.
  auto added = catalog.register_packs(batch(pack("base", {"other"}), pack("x"), pack("x", {"y"})));
  ASSERT_TRUE(added.has_value()) << added.error().message;
  EXPECT_EQ(*added, (std::vector<std::string>{"x"}));
  EXPECT_FALSE(catalog.products.contains("other"));
  EXPECT_FALSE(catalog.products.contains("y"));
}

TEST(CatalogTest, FailingBatchesLeaveTheCatalogAsItWas) {
  // Shares its id with the seeded pack but not its type, which turns the silent drop of a repeated
  // pack into an error naming both types.
  auto other_kind = [] {
    auto p = pack("base");
    p->kind = kOtherType;
    p->kind_name = "OtherPack";
    return p;
  };
  auto requiring = [](std::string id, std::string needed) {
    auto p = pack(std::move(id));
    p->needs = {std::move(needed)};
    return p;
  };
  auto declaring = [](std::string id, CatalogEntry declared) {
    auto p = pack(std::move(id));
    p->declared = {std::move(declared)};
    return p;
  };
  auto shelving = [](std::string id, std::string product_id, std::string shelf_id) {
    auto p = pack(std::move(id));
    p->items = {{std::move(product_id), shelf(std::move(shelf_id))}};
    return p;
  };
  auto renaming = [](std::string id, std::vector<std::string> products,
                     std::vector<std::pair<std::string, std::string>> renames) {
    auto p = pack(std::move(id), std::move(products));
    p->renames = std::move(renames);
    return p;
  };
  // `make` builds the batch when its case runs, since a batch of unique pointers can be handed
  // over just once. The lambdas capture the helpers above by reference and so must not outlive
  // this test. Several batches place a valid pack "fine" ahead of the bad one: had it been kept,
  // the snapshots would differ.
  struct Case {
    const char* what;
    std::function<std::vector<std::unique_ptr<Pack>>()> make;
    std::string message;
  } cases[] = {
      {"a pack of another kind", [&] { return batch(pack("fine", {"fine_one"}), other_kind()); },
       "duplicate pack id: base (held by StubPack, claimed by OtherPack)"},
      {"a missing required pack", [&] { return batch(pack("fine", {"fine_one"}), requiring("a", "nowhere")); },
       "pack a requires pack nowhere, which is not registered"},
      {"a shelf on an unknown shelf", [&] { return batch(declaring("a", shelf("x/y", "Y", "x"))); },
       "pack a puts shelf x/y on an unknown shelf"},
      {"a shelf on one declared after it",
       [&] {
         auto p = pack("a");
         p->declared = {shelf("late/child", "C", "late"), shelf("late", "Late")};
         return batch(std::move(p));
       },
       "pack a puts shelf late/child on an unknown shelf"},
      {"a shelf declared unlike before", [&] { return batch(declaring("a", shelf("tools", "Other label"))); },
       "pack a declares shelf tools unlike its first declaration"},
      {"a built-in shelf declared with another parent",
       [&] { return batch(declaring("a", shelf("misc", "Misc", "tools"))); },
       "pack a declares shelf misc unlike its first declaration"},
      {"a shelf declared with another flag",
       [&] { return batch(declaring("a", shelf("tools", "Tools", std::nullopt, true))); },
       "pack a declares shelf tools unlike its first declaration"},
      {"a bare last segment as a shelf", [&] { return batch(pack("fine", {"fine_one"}), shelving("a", "p", "inserts")); },
       "pack a puts product p on shelf inserts, which no registered pack declares"},
      {"a product held by the catalog", [&] { return batch(pack("a", {"bin"})); },
       "duplicate product id: bin (in pack base, claimed by pack a)"},
      {"a product held earlier in the batch", [&] { return batch(pack("a", {"p"}), pack("b", {"p"})); },
       "duplicate product id: p (in pack a, claimed by pack b)"},
      {"a rename of a product registered before", [&] { return batch(renaming("a", {}, {{"bin", "x"}})); },
       "pack a renames bin, an id already in use"},
      {"a rename of an earlier pack's product", [&] { return batch(pack("a", {"p"}), renaming("b", {}, {{"p", "x"}})); },
       "pack b renames p, an id already in use"},
      {"a rename of its own product", [&] { return batch(renaming("a", {"p"}, {{"p", "x"}})); },
       "pack a renames p, an id already in use"},
      {"a rename held before", [&] { return batch(renaming("a", {}, {{"old_tray", "x"}})); },
       "pack a renames old_tray, an id already in use"},
      {"two renames of one id", [&] { return batch(renaming("a", {}, {{"gone", "x"}, {"gone", "y"}})); },
       "pack a renames gone, an id already in use"},
  };
  for (const Case& c : cases) {
    // A new catalog per case keeps one case's outcome from affecting the next.
    Catalog catalog = seeded();
    Snapshot before = snapshot(catalog);
    auto added = catalog.register_packs(c.make());
    ASSERT_FALSE(added.has_value()) << c.what;
    EXPECT_EQ(added.error().message, c.message) << c.what;
    EXPECT_EQ(snapshot(catalog), before) << c.what;
  }
}

TEST(CatalogTest, RequirementsAndRenamesThatPass) {
  Catalog catalog = seeded();
  // Required: held before, or later in the same batch.
  auto first = pack("first");
  // "second" follows in the same batch, so requirements have to be settled against the whole batch
  // rather than the packs before this one.
  first->needs = {"base", "second"};
  // A later pack may ship a product under an id an earlier pack renamed away.
  first->renames = {{"retired", "new_one"}};
  // Order decides here. The rename of "retired" comes first and the product of that id second,
  // which passes; a rename of an id that an earlier pack ships is refused.
  auto added = catalog.register_packs(batch(std::move(first), pack("second", {"retired"})));
  ASSERT_TRUE(added.has_value()) << added.error().message;
  EXPECT_EQ(*added, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(catalog.products.contains("retired"));
  // The id is now both a product and a rename key. No pack ships "new_one", so a rename's target
  // need not exist.
  EXPECT_EQ(catalog.renames.at("retired"), "new_one");
}

TEST(CatalogTest, SameShelfDeclaredTwiceIsKeptOnce) {
  Catalog catalog = seeded();
  auto p = pack("a");
  // "tools" equals the seeded declaration in all its fields and "toys" equals itself, so neither
  // repeat is an error. The two seeded shelves plus one "toys" make three.
  p->declared = {shelf("tools", "Tools"), shelf("toys", "Toys"), shelf("toys", "Toys")};
  ASSERT_TRUE(catalog.register_packs(batch(std::move(p))).has_value());
  ASSERT_EQ(catalog.shelves.size(), 3u);
  EXPECT_EQ(catalog.shelves[2].id, "toys");
}

TEST(CatalogTest, FindProductFollowsTheFilter) {
  Catalog catalog = seeded();
  ASSERT_TRUE(catalog.register_packs(batch(pack("extra", {"lamp"}))).has_value());
  ASSERT_NE(catalog.find_product("lamp"), nullptr);
  EXPECT_EQ(catalog.find_product("lamp")->id(), "lamp");
  EXPECT_EQ(catalog.find_product("old_tray"), nullptr);  // a rename is not a product
  EXPECT_EQ(catalog.find_product("nothing"), nullptr);
  // Set after registration, the filter acts at lookup: "lamp" was found a moment ago and now gives
  // null, while packs for which the predicate returns true remain visible.
  catalog.filter = std::make_shared<const PackFilter>([](const Pack& p) { return p.id() != "extra"; });
  EXPECT_EQ(catalog.find_product("lamp"), nullptr);
  EXPECT_NE(catalog.find_product("tray"), nullptr);
  // Every lookup hands out the one product the catalog made as the pack was
  // registered: items of one product share it (products are immutable).
  EXPECT_EQ(catalog.find_product("tray").get(), catalog.find_product("tray").get());
  EXPECT_NE(catalog.find_product("tray").get(), catalog.find_product("bin").get());
}

TEST(CatalogTest, TheBuiltPacksRegisterInOneBatch) {
  std::vector<std::unique_ptr<Pack>> packs;
  for (const std::string& folder : product::pack_folders()) {
    auto loaded = product::load_pack(folder);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    packs.push_back(std::make_unique<product::DefinedPack>(std::move(*loaded)));
  }
  // This count and the 44 products below are tied to the pack data, so adding or removing a built
  // pack or product means updating them.
  EXPECT_EQ(packs.size(), 10u);
  // Starts empty rather than seeded, so the counts cover the built packs alone.
  Catalog catalog;
  auto added = catalog.register_packs(std::move(packs));
  ASSERT_TRUE(added.has_value()) << added.error().message;
  EXPECT_EQ(added->size(), 10u);
  EXPECT_EQ(catalog.products.size(), 44u);
  for (const auto& [id, entry] : catalog.products) {
    auto product = catalog.find_product(id);
    ASSERT_NE(product, nullptr) << id;
    EXPECT_EQ(product->id(), id);
    EXPECT_EQ(product->catalog_entry(), entry.shelf) << id;
  }
  // Registering the same packs again adds nothing.
  std::vector<std::unique_ptr<Pack>> again;
  for (const std::string& folder : product::pack_folders()) {
    again.push_back(std::make_unique<product::DefinedPack>(std::move(*product::load_pack(folder))));
  }
  auto second = catalog.register_packs(std::move(again));
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->empty());
  EXPECT_EQ(catalog.products.size(), 44u);
}

TEST(PackIndexTest, ParsesKeysAndSkipsOtherLines) {
  // A line is split at its first equals sign, so "key = a = b" gives "key" the value "a = b". A
  // repeated key takes its last value: "product.tray" ends as "basics", not "boxes". An empty key
  // is kept, whereas an indented comment is skipped even though it contains an equals sign.
  auto index = parse_pack_index(
      "# packs\n"
      "pack.boxes = Boxes\n"
      "\n"
      "   \n"
      "no equals sign\n"
      "product.tray=boxes\r\n"
      "  # indented comment = no\n"
      "product.tray = basics\n"
      "key = a = b\n"
      " = empty key\n");
  EXPECT_EQ(index, (std::map<std::string, std::string>{
                       {"", "empty key"}, {"key", "a = b"}, {"pack.boxes", "Boxes"}, {"product.tray", "basics"}}));
  EXPECT_TRUE(parse_pack_index("").empty());
}

}  // namespace
}  // namespace kolvo::design
