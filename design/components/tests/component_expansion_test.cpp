/*
 * Checks component expansion from TOML text to finished items: quantities, overlaid keys, order,
 * failure messages and the two caps. A test writes a small library as text, takes it in through
 * library(), and expands one referring item through expand(). Intake therefore runs before
 * expansion, and some results, such as a non-array `items` giving no members, depend on both.
 * Failures are compared by their full message, so a change of wording in the expansion shows up
 * here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "design/components/component_expansion.h"
#include "design/components/file_references.h"
#include "design/components/tests/component_library_text.h"

namespace kolvo::design {
namespace component_expansion_test {

using testing::keys_of;
using testing::parsed_toml;

// A library that does not load is recorded as a test failure, yet an empty one is returned, so the
// test runs on and its later checks may fail as well.
ComponentLibrary library(std::string_view text) {
  Catalog catalog;
  Result<ComponentLibrary> made = testing::library_of(text, catalog);
  EXPECT_TRUE(made) << (made ? std::string() : made.error().message);
  return made ? *made : ComponentLibrary{};
}

// The item is written as a whole TOML document, its top-level keys being the item's keys.
Result<std::vector<TomlValue>> expand(const ComponentLibrary& components, std::string_view item) {
  return expand_use_item(components, parsed_toml(item));
}

// Reads `quantity` without a check, so it is meant for expanded items, which carry an integer
// there.
std::vector<std::int64_t> quantities(const std::vector<TomlValue>& items) {
  std::vector<std::int64_t> counts;
  for (const TomlValue& item : items) counts.push_back(item.find("quantity")->as_integer());
  return counts;
}

// Usable on a success too, where it gives "no failure"; a comparison with an expected message then
// fails readably.
std::string failure(const Result<std::vector<TomlValue>>& result) {
  return result ? std::string("no failure") : result.error().message;
}

// An override replaces the count of a plain item but multiplies the members of a bundle. Hence 3
// over "shelf" gives 3, not 15, while 3 over "pair" gives 3 * 2 = 6.
TEST(ComponentExpansionTest, QuantitiesMultiplyAlongThePath) {
  const ComponentLibrary components = library(R"(
    [shelf]
    product = "shelf"
    quantity = 5
    [pair]
    items = [{ product = "peg", quantity = 2 }]
    [outer]
    items = [{ use = "inner", quantity = 3 }]
    [inner]
    items = [{ product = "bin", quantity = 4 }]
  )");
  struct Case {
    std::string item;
    std::int64_t want;
  };
  // "outer" at 2 passes through "inner" at 3 to a bin of 4: 2 * 3 * 4 = 24. The quantity 2.9 is
  // cut to 2 and gives 4; 0, -3 and nan all count as 1 and give 2. The two huge quantities would
  // overflow when doubled and stay at the largest count.
  const std::vector<Case> cases = {
      {R"(use = "pair"
          quantity = 3)", 6},
      {R"(use = "shelf"
          quantity = 3)", 3},  // an override replaces the item's own count
      {R"(use = "shelf")", 5},
      {R"(use = "outer"
          quantity = 2)", 24},
      {R"(use = "pair"
          quantity = 2.9)", 4},
      {R"(use = "pair"
          quantity = 0)", 2},
      {R"(use = "pair"
          quantity = -3)", 2},
      {R"(use = "pair"
          quantity = nan)", 2},
      {R"(use = "shelf"
          quantity = "7")", 5},  // a text quantity counts as absent
      {R"(use = "pair"
          quantity = 9223372036854775807)", std::numeric_limits<std::int64_t>::max()},
      {R"(use = "pair"
          quantity = 1e300)", std::numeric_limits<std::int64_t>::max()},
  };
  for (const Case& c : cases) {
    Result<std::vector<TomlValue>> items = expand(components, c.item);
    ASSERT_TRUE(items) << c.item << ": " << failure(items);
    // Comparing with a one-element list also checks that each case expands to exactly one item.
    EXPECT_EQ(quantities(*items), std::vector<std::int64_t>{c.want}) << c.item;
  }
}

// The referring item's params reach all three members, the one behind the nested `use` included.
// Where both sides give a key the outer value wins: the wall's H goes from 20 to 60, W stays and X
// is added. The wall's `name` is not carried over.
TEST(ComponentExpansionTest, ResolvedItemsHoldOnlyTheirKeys) {
  const ComponentLibrary components = library(R"(
    [panel]
    items = [
      { product = "wall", name = "dropped", params = { W = 10, H = 20 }, decals = [{ part = "a" }], enabled = false, mounts = [] },
      { product = "lid", params = { W = 1 } },
      { use = "knob" },
    ]
    [knob]
    product = "knob"
    params = { D = 3 }
  )");
  Result<std::vector<TomlValue>> items =
      expand(components, R"(use = "panel"
                            params = { H = 60, X = 1 }
                            decals = [{ part = "b" }]
                            enabled = true)");
  ASSERT_TRUE(items) << failure(items);
  // Stops the test here if the count is off, since the lines below index up to the third item.
  ASSERT_EQ(items->size(), 3u);
  const TomlValue& wall = (*items)[0];
  EXPECT_EQ(keys_of(wall), (std::vector<std::string>{"product", "quantity", "params", "decals", "enabled", "mounts"}));
  EXPECT_EQ(*wall.find("params"), parsed_toml("W = 10\nH = 60\nX = 1"));
  // A TOML document needs a key for its array, so the expected decals are parsed under `d` and
  // taken from the first entry. The member's own decal comes before the one laid over it.
  EXPECT_EQ(*wall.find("decals"), parsed_toml(R"(d = [{ part = "a" }, { part = "b" }])").as_table()[0].value);
  // The member says false and the referring item true; the member's value stands.
  EXPECT_EQ(*wall.find("enabled"), TomlValue::boolean(false));
  // The lid has no enabled or mounts of its own; the referring item's play no part.
  EXPECT_EQ(keys_of((*items)[1]), (std::vector<std::string>{"product", "quantity", "params", "decals"}));
  EXPECT_EQ(*(*items)[2].find("params"), parsed_toml("D = 3\nH = 60\nX = 1"));

  // No decals anywhere: no decals key.
  Result<std::vector<TomlValue>> bare = expand(components, R"(use = "knob")");
  ASSERT_TRUE(bare);
  EXPECT_EQ(keys_of(bare->front()), (std::vector<std::string>{"product", "quantity", "params"}));
}

// "leaf" is reached three times, once through "left" and twice through "right", and none of these
// is a cycle because the name is not on its own path. "middle" falls between them, as the diamond
// lists it.
TEST(ComponentExpansionTest, DepthFirstInDocumentOrderWithRepeatsAllowed) {
  const ComponentLibrary components = library(R"(
    [diamond]
    items = [{ use = "left" }, { product = "middle" }, { use = "right" }]
    [left]
    items = [{ use = "leaf" }]
    [right]
    items = [{ use = "leaf" }, { use = "leaf" }]
    [leaf]
    product = "leaf"
    [7]
    product = "seven"
    [""]
    product = "nameless"
    [empty]
    items = []
    [numbered]
    items = 5
  )");
  Result<std::vector<TomlValue>> items = expand(components, R"(use = "diamond")");
  ASSERT_TRUE(items) << failure(items);
  std::vector<std::string> products;
  for (const TomlValue& item : *items) products.push_back(value_text(item.find("product"), ""));
  EXPECT_EQ(products, (std::vector<std::string>{"leaf", "middle", "leaf", "leaf"}));

  // The integer 7 is turned into the text "7" before the lookup, and TOML keys are texts, so the
  // two meet.
  EXPECT_EQ(value_text(expand(components, "use = 7")->front().find("product"), ""), "seven");
  // Without a `use` the name asked for is the empty text, which this library happens to define.
  EXPECT_EQ(value_text(expand(components, "quantity = 2")->front().find("product"), ""), "nameless");
  EXPECT_TRUE(expand(components, R"(use = "empty")")->empty());
  EXPECT_TRUE(expand(components, R"(use = "numbered")")->empty());
}

// A cycle is named after the component met again, so the A and B pair reports A or B depending on
// where the expansion began. In "via" the first member expands well, but the later failure still
// fails the whole result.
TEST(ComponentExpansionTest, FailuresNameTheirComponent) {
  const ComponentLibrary components = library(R"(
    [self]
    items = [{ use = "self" }]
    [A]
    items = [{ product = "ok" }, { use = "B" }]
    [B]
    items = [{ use = "A" }]
    [loose]
    items = [{ quantity = 2 }]
    [odd]
    items = ["text"]
    [productless]
    quantity = 2
    [via]
    items = [{ product = "first" }, { use = "missing" }]
  )");
  struct Case {
    std::string item, message;
  };
  const std::vector<Case> cases = {
      {R"(use = "self")", "component reference cycle through: self"},
      {R"(use = "A")", "component reference cycle through: A"},
      {R"(use = "B")", "component reference cycle through: B"},
      {R"(use = "loose")", "bundle member needs a product or a use reference"},
      {R"(use = "odd")", "bundle member needs a product or a use reference"},
      {R"(use = "productless")", "component item is missing a product"},
      {R"(use = "via")", "unknown component: missing"},
      {R"(use = "nowhere")", "unknown component: nowhere"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(expand(components, c.item)), c.message) << c.item;
  EXPECT_EQ(failure(expand(ComponentLibrary{}, R"(use = "x")")), "unknown component: x");

  // The chain is handed back as it was given, after a failure too.
  std::vector<std::string> chain = {"outside"};
  // The expansion goes from A to B and back to A before it fails, so names have been added to the
  // chain by then and must have been taken off again.
  EXPECT_FALSE(resolve_component_reference(components, "A", {}, 1, chain));
  EXPECT_EQ(chain, std::vector<std::string>{"outside"});
  // "outside" is on the chain and also absent from the library; the message shows that the lookup
  // comes before the cycle check.
  Result<std::vector<TomlValue>> outside = resolve_component_reference(components, "outside", {}, 1, chain);
  EXPECT_EQ(failure(outside), "unknown component: outside");
}

// Thirty bundles of two references each stand for 2^30 items.
std::string doubling_library(bool with_leaf) {
  std::string text;
  // Each level refers twice to the next, so b29 points at b30, which is written after the loop.
  for (int level = 0; level < 30; ++level) {
    text += "[b" + std::to_string(level) + "]\nitems = [{ use = \"b" + std::to_string(level + 1) + "\" }, { use = \"b" +
            std::to_string(level + 1) + "\" }]\n";
  }
  // The bottom decides which cap is met. A product there yields an item at each arrival, about two
  // references per item, so the item cap comes first at roughly 20000 references. An empty bundle
  // yields none, which leaves only the reference cap to stop the walk.
  text += with_leaf ? "[b30]\nproduct = \"leaf\"\n" : "[b30]\nitems = []\n";
  return text;
}

TEST(ComponentExpansionTest, BlowUpsStopAtTheCaps) {
  EXPECT_EQ(failure(expand(library(doubling_library(true)), R"(use = "b0")")),
            "component b0 expands to more than 10000 items");
  // Empty at the bottom: no items at all, but 2^31 references to follow.
  EXPECT_EQ(failure(expand(library(doubling_library(false)), R"(use = "b0")")),
            "component b0 follows more than 100000 references");
  // Exactly at the cap is fine.
  std::string text = "[big]\nitems = [";
  // 100 references to a bundle of 100 products make exactly 10000 items while following only about
  // a hundred references, so the item cap alone is tried. TOML allows the comma left after the
  // last array element.
  for (int i = 0; i < 100; ++i) text += "{ use = \"hundred\" },";
  text += "]\n[hundred]\nitems = [";
  for (int i = 0; i < 100; ++i) text += "{ product = \"p\" },";
  text += "]\n";
  Result<std::vector<TomlValue>> full = expand(library(text), R"(use = "big")");
  ASSERT_TRUE(full) << failure(full);
  EXPECT_EQ(full->size(), kMaxExpandedItems);
}

}  // namespace
}  // namespace kolvo::design
