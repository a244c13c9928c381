/*
 * Grows the catalog by batches of packs and looks products up by id. Registration gathers kept
 * packs, shelves, products and renames in local copies and moves them into the catalog after the
 * last check, so a failing return leaves the catalog as it was. The checks run in an order they
 * depend on: identities, required packs, shelves, then products and renames, which need the
 * complete shelf list. A product refers to its pack by index into `packs`, and the lookup uses
 * that index to ask the filter about the pack.
 */
#include "design/catalog.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/unicode.h"

namespace kolvo::design {
namespace {

// The first shelf with this id: the built-in ones first, then the declared.
std::optional<CatalogEntry> find_declared_shelf(std::string_view id, const std::vector<CatalogEntry>& declared) {
  for (const product::ShelfRow& row : product::SHELVES) {
    if (row.id == id) {
      CatalogEntry entry{std::string(row.id), std::string(row.label), std::nullopt, row.publishable};
      // A built-in row marks "no parent" with an empty text, a declared entry with nullopt.
      // Converting here lets register_packs compare the two kinds of parent directly.
      if (!row.parent.empty()) entry.parent = std::string(row.parent);
      return entry;
    }
  }
  for (const CatalogEntry& entry : declared) {
    if (entry.id == id) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::map<std::string, std::string> parse_pack_index(std::string_view text) {
  std::map<std::string, std::string> index;
  for (std::string_view line : mark_base::split_on_char(text, '\n')) {
    std::string_view trimmed = unicode::trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    std::size_t equals = trimmed.find('=');
    // A "#" counts as a comment mark at the start of a line and nowhere else: "pack.a = b # c"
    // stores "b # c" under "pack.a".
    if (equals == std::string_view::npos) continue;
    std::string key(unicode::trim_white_space(trimmed.substr(0, equals)));
    index.insert_or_assign(std::move(key), std::string(unicode::trim_white_space(trimmed.substr(equals + 1))));
  }
  return index;
}

Result<std::vector<std::string>> Catalog::register_packs(std::vector<std::unique_ptr<Pack>> batch) {
  // Pack identities.
  struct Identity {
    product::PackTypeId type_id;
    std::string type_name;
  };
  // The transparent comparator lets the lookups below search by string view without building a
  // string.
  std::map<std::string, Identity, std::less<>> identities;
  for (const auto& pack : packs) {
    identities.emplace(std::string(pack->id()), Identity{pack->type_id(), std::string(pack->type_name())});
  }
  std::vector<std::unique_ptr<Pack>> kept;
  for (auto& pack : batch) {
    auto found = identities.find(pack->id());
    if (found != identities.end()) {
      if (found->second.type_id != pack->type_id()) {
        return fail("duplicate pack id: " + std::string(pack->id()) + " (held by " + found->second.type_name +
                    ", claimed by " + std::string(pack->type_name()) + ")");
      }
      // Identities of kept packs are recorded too, so this also drops the second of two equal
      // packs within one batch.
      continue;
    }
    identities.emplace(std::string(pack->id()), Identity{pack->type_id(), std::string(pack->type_name())});
    kept.push_back(std::move(pack));
  }

  // Required packs: every identity recorded above is held or kept.
  for (const auto& pack : kept) {
    for (std::string_view required : pack->required_packs()) {
      // All identities are known by now, so a pack may require one that stands later in the batch,
      // and two packs may require each other.
      if (!identities.contains(required)) {
        return fail("pack " + std::string(pack->id()) + " requires pack " + std::string(required) +
                    ", which is not registered");
      }
    }
  }

  // Shelves.
  std::vector<CatalogEntry> working_shelves = shelves;
  for (const auto& pack : kept) {
    for (CatalogEntry& shelf : pack->shelves()) {
      std::optional<CatalogEntry> first = find_declared_shelf(shelf.id, working_shelves);
      if (!first) {
        // The parent must be built in or already in the working list: from a held pack, an earlier
        // kept pack, or an earlier entry of this pack. A child listed before its parent fails, and
        // so does a shelf that names itself as parent.
        if (shelf.parent && !find_declared_shelf(*shelf.parent, working_shelves)) {
          return fail("pack " + std::string(pack->id()) + " puts shelf " + shelf.id + " on an unknown shelf");
        }
        working_shelves.push_back(std::move(shelf));
      } else if (first->label != shelf.label || first->publishable != shelf.publishable ||
                 first->parent != shelf.parent) {
        return fail("pack " + std::string(pack->id()) + " declares shelf " + shelf.id +
                    " unlike its first declaration");
      }
    }
  }

  // Products, and after each pack's products its renames.
  std::vector<std::string> pack_ids;
  // Held packs first, then kept ones: the numbering `packs` will have after the commit, so a
  // CatalogProduct's index can be looked up here for the message.
  for (const auto& pack : packs) pack_ids.emplace_back(pack->id());
  for (const auto& pack : kept) pack_ids.emplace_back(pack->id());
  std::map<std::string, CatalogProduct> working_products = products;
  std::map<std::string, std::string> working_renames = renames;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const Pack& pack = *kept[k];
    std::string pack_id(pack.id());
    for (std::shared_ptr<ProductSource>& factory : pack.products()) {
      std::unique_ptr<Product> made = factory->product();
      CatalogEntry shelf = made->catalog_entry();
      std::string id(made->id());
      if (!find_declared_shelf(shelf.id, working_shelves)) {
        return fail("pack " + pack_id + " puts product " + id + " on shelf " + shelf.id +
                    ", which no registered pack declares");
      }
      // The working map already holds the products added earlier in this loop, so a clash within
      // the batch, or within one pack, is found as well.
      if (auto held = working_products.find(id); held != working_products.end()) {
        std::string holder = held->second.pack < pack_ids.size() ? pack_ids[held->second.pack] : "?";
        return fail("duplicate product id: " + id + " (in pack " + holder + ", claimed by pack " + pack_id + ")");
      }
      // The index is the place the pack gets at the commit: with 3 packs held, the second kept
      // pack (k = 1) gets 3 + 1 = 4. The product made above to read its id and shelf becomes the
      // shared instance.
      working_products.emplace(std::move(id), CatalogProduct{std::move(shelf), std::move(factory), packs.size() + k,
                                                             std::shared_ptr<const Product>(std::move(made))});
    }
    for (const auto& [old_id, new_id] : pack.renamed()) {
      std::string old_text(old_id);
      if (working_products.contains(old_text) || working_renames.contains(old_text)) {
        return fail("pack " + pack_id + " renames " + old_text + ", an id already in use");
      }
      working_renames.emplace(std::move(old_text), std::string(new_id));
    }
  }

  // Commit.
  products = std::move(working_products);
  renames = std::move(working_renames);
  shelves = std::move(working_shelves);
  std::vector<std::string> added;
  for (auto& pack : kept) {
    added.emplace_back(pack->id());
    packs.push_back(std::move(pack));
  }
  return added;
}

std::shared_ptr<const Product> Catalog::find_product(std::string_view id) const {
  auto found = products.find(std::string(id));
  if (found == products.end()) return nullptr;
  const CatalogProduct& entry = found->second;
  // Without a filter object no product is found. Renames are not followed here, so a caller
  // holding a retired id must translate it first.
  if (entry.pack >= packs.size() || !filter || !(*filter)(*packs[entry.pack])) return nullptr;
  if (entry.shared != nullptr) return entry.shared;
  return entry.factory->product();
}

}  // namespace kolvo::design
