// Loading one compiled-in product pack: its `pack.toml` and its product texts
// become a DefinedPack, immutable once built. The catalog loads each pack once
// at start-up, in the order the pack folders first appear in PACK_FILES.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "product/defined_product.h"
#include "definition/ordered_map.h"
#include "product/pack.h"
#include "product/pack_files.h"
#include "product/pack_manifest.h"

namespace kolvo::product {

// Why a pack did not load: a product error (the message alone) or a pack error
// (the message starts with "pack " and the pack id).
struct PackLoadError {
  enum class Kind { Product, Pack };
  Kind kind = Kind::Pack;
  std::string message;
  friend bool operator==(const PackLoadError&, const PackLoadError&) = default;
};

class DefinedPack final : public Pack {
 public:
  DefinedPack(std::string id, PackManifest manifest, std::vector<DefinedProduct> products);

  // The pack's own products, in pack order (file-name order of their texts).
  const std::vector<DefinedProduct>& defined_products() const { return products_; }
  bool draft() const { return draft_; }

  PackTypeId type_id() const override;
  std::string_view id() const override { return id_; }
  std::string_view title() const override { return title_; }
  std::vector<std::shared_ptr<ProductSource>> products() const override;
  std::vector<CatalogEntry> shelves() const override { return {}; }
  std::vector<std::string_view> required_packs() const override;
  std::vector<std::pair<std::string_view, std::string_view>> renamed() const override;
  std::string_view version() const override { return "0.9.2"; }
  std::string_view type_name() const override { return "lib_quessel::def::packs::DefinedPack"; }

 private:
  std::string id_;
  std::string title_;
  std::vector<std::string> requires_;
  definition::OrderedMap<std::string> renamed_;
  bool draft_ = false;
  std::vector<DefinedProduct> products_;
};

// The pack named `name` from `files` (the compiled-in table unless given).
// Nothing partial is returned.
Result<DefinedPack, PackLoadError> load_pack(std::string_view name, std::span<const PackFile> files = PACK_FILES);

// The pack folders of `files` in the order they first appear.
std::vector<std::string> pack_folders(std::span<const PackFile> files = PACK_FILES);

}  // namespace kolvo::product
