// The product packs compiled into the program: one row per file, each the
// pack's folder name, the file name and the file's whole text (UTF-8 TOML).
// The table is generated at build time from product/packs/; its row order is
// the order the catalog meets the packs in (by each folder's first row), and a
// pack's rows need not stand together.
#pragma once

#include <span>
#include <string_view>

namespace kolvo::product {

struct PackFile {
  std::string_view folder;  // the pack id, e.g. "boxes"
  std::string_view name;    // e.g. "pack.toml", "tray.toml"
  std::string_view text;
};

// Constant data with static storage; safe to read from any thread at any time,
// including during static initialisation of other files (it is constant-initialised).
extern const std::span<const PackFile> PACK_FILES;

}  // namespace kolvo::product
