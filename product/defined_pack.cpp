/*
 * Turns the texts of one pack folder into a DefinedPack, or into an error saying whether the pack
 * or one of its products is at fault. load_pack reads the manifest first, then all other texts of
 * the folder together, then builds the products one by one, and stops at the first failure.
 */
#include "product/defined_pack.h"

#include <algorithm>
#include <utility>

#include "definition/read_definitions.h"

namespace kolvo::product {
namespace {

Unexpected<PackLoadError> pack_error(std::string_view pack, const std::string& message) {
  return Unexpected<PackLoadError>{PackLoadError{PackLoadError::Kind::Pack, "pack " + std::string(pack) + ": " + message}};
}

}  // namespace

DefinedPack::DefinedPack(std::string id, PackManifest manifest, std::vector<DefinedProduct> products)
    : id_(std::move(id)),
      title_(std::move(manifest.title)),
      requires_(std::move(manifest.required_packs)),
      renamed_(std::move(manifest.renamed)),
      draft_(manifest.draft),
      products_(std::move(products)) {}

PackTypeId DefinedPack::type_id() const {
  // Fixed for this implementation; any other Pack type has its own.
  return {0x6b6f6c766f2e6465ULL, 0x66696e65642e7061ULL};
}

// Every call clones the products, so what a caller gets stays valid after the pack is gone.
std::vector<std::shared_ptr<ProductSource>> DefinedPack::products() const {
  std::vector<std::shared_ptr<ProductSource>> sources;
  sources.reserve(products_.size());
  for (const DefinedProduct& product : products_) sources.push_back(std::make_shared<DefinedProduct>(product.clone()));
  return sources;
}

// The views point into requires_, so they must not outlive the pack.
std::vector<std::string_view> DefinedPack::required_packs() const {
  return std::vector<std::string_view>(requires_.begin(), requires_.end());
}

std::vector<std::pair<std::string_view, std::string_view>> DefinedPack::renamed() const {
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  for (const auto& [former, current] : renamed_) pairs.emplace_back(former, current);
  return pairs;
}

Result<DefinedPack, PackLoadError> load_pack(std::string_view name, std::span<const PackFile> files) {
  auto manifest_row = std::find_if(files.begin(), files.end(), [&](const PackFile& file) {
    return file.folder == name && file.name == "pack.toml";
  });
  if (manifest_row == files.end()) return pack_error(name, "no pack.toml");
  auto manifest = read_pack_manifest(manifest_row->text);
  if (!manifest) return pack_error(name, manifest.error().message);

  std::vector<definition::PackText> texts;
  for (const PackFile& file : files) {
    // The manifest is kept out because read_definitions would otherwise take it for a product
    // text. Files of other folders are skipped, so the whole table can be passed in.
    if (file.folder == name && file.name != "pack.toml") {
      texts.push_back(definition::PackText{std::string(file.name), std::string(file.text)});
    }
  }
  auto entries = definition::read_definitions(texts);
  if (!entries) return pack_error(name, entries.error().message);

  std::vector<DefinedProduct> products;
  products.reserve(entries->size());
  for (auto& [product_id, entry] : *entries) {
    // A refused product keeps its message without the pack prefix, and its Kind tells the two
    // cases apart.
    auto product = DefinedProduct::from_entry(std::move(entry));
    if (!product) {
      return Unexpected<PackLoadError>{PackLoadError{PackLoadError::Kind::Product, product.error().message}};
    }
    products.push_back(std::move(product).value());
  }
  return DefinedPack(std::string(name), std::move(manifest).value(), std::move(products));
}

std::vector<std::string> pack_folders(std::span<const PackFile> files) {
  std::vector<std::string> folders;
  for (const PackFile& file : files) {
    // The scan of names already taken keeps the order of first appearance: folders a, b, a give a,
    // b.
    if (std::find(folders.begin(), folders.end(), file.folder) == folders.end()) folders.emplace_back(file.folder);
  }
  return folders;
}

}  // namespace kolvo::product
