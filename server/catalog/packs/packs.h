// Where the server's configuration lives and which product packs the user
// switched off: the per-user folder, the paths of library.toml and kolvo.toml
// (each overridable by an environment variable) and of packs.toml beside the
// library file; its writer, the catalog's pack filter, and Cut, a pack
// offering fewer products.
//
// The pack choice is read once at start; from then on the shared set is the
// truth (read-locked by the filter, write-locked by the pack route).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/catalog.h"
#include "product/pack.h"

namespace kolvo::server {

inline constexpr std::string_view kPacksLogTarget = "kolvo_server::catalog::packs";

struct ConfigPaths {
  std::string library;  // KOLVO_LIBRARY, else library.toml in the per-user folder
  std::string config;   // KOLVO_CONFIG, else kolvo.toml in the per-user folder
};

struct DisabledPacks {
  mutable std::shared_mutex lock;
  std::set<std::string> ids;
};

struct PackChoice {
  std::string path;  // packs.toml beside the library file
  std::shared_ptr<DisabledPacks> disabled;
};

// A variable that is set and not blank after trimming, its value as set.
std::optional<std::string> env_override(const char* name);

// "kolvo" in the home folder: USERPROFILE, else HOME, else the account's
// home folder; the relative "kolvo" when none is known. Creates nothing.
std::string per_user_folder();

// The library path with its last component replaced by "packs.toml".
std::string packs_path_for(const std::string& library);

// The choice as the files hold it: packs.toml when it is a regular file
// (unreadable or malformed: a warning and an empty choice), else the ids of
// packs.yaml beside it, written to packs.toml (a failed write is a warning and
// the choice is kept), else empty. Never fails.
std::set<std::string> read_pack_choice(const std::string& packs_path);

struct Bootstrap {
  ConfigPaths paths;
  PackChoice choice;
};
Bootstrap resolve_bootstrap();

// packs.toml's one line: `disabled = ["a", "b"]` in byte order and a line feed.
std::string pack_choice_text(const std::set<std::string>& disabled);

// Reads packs.toml as it stands now, under its turn (so another program's
// change since the start is what `change` is given; none when there is no
// file), and writes back the set `change` makes of it whole (temporary file,
// sync, rename, folder sync), making its folder when missing. A file that does
// not read, or a set past the reader's bound, leaves the file as it was. The
// set written, or "could not save the pack choice to {path}: {reason}".
Result<std::set<std::string>> update_pack_choice(
    const std::string& path,
    const std::function<std::set<std::string>(const std::optional<std::set<std::string>>& now)>& change);

// update_pack_choice with the set given whole.
Status save_pack_choice(const std::string& path, const std::set<std::string>& disabled);

// Whether the pack's id is not among the disabled ids (exact bytes).
bool pack_enabled(const PackChoice& choice, const product::Pack& pack);
// The catalog's filter over a copy of the choice.
design::PackFilter pack_filter(PackChoice choice);

// A pack offering only some of the products of the pack it wraps; every
// other answer is the wrapped pack's.
class Cut final : public product::Pack {
 public:
  Cut(std::unique_ptr<product::Pack> inner, std::vector<std::shared_ptr<product::ProductSource>> products);

  product::PackTypeId type_id() const override;
  std::string_view id() const override { return inner_->id(); }
  std::string_view title() const override { return inner_->title(); }
  std::vector<std::shared_ptr<product::ProductSource>> products() const override { return products_; }
  std::vector<product::CatalogEntry> shelves() const override { return inner_->shelves(); }
  std::vector<std::string_view> required_packs() const override { return inner_->required_packs(); }
  std::vector<std::pair<std::string_view, std::string_view>> renamed() const override { return inner_->renamed(); }
  std::string_view version() const override { return inner_->version(); }
  std::string_view type_name() const override { return "kolvo_server::catalog::released::Cut"; }

  const product::Pack& inner() const { return *inner_; }

 private:
  std::vector<std::shared_ptr<product::ProductSource>> products_;
  std::unique_ptr<product::Pack> inner_;
};

}  // namespace kolvo::server
