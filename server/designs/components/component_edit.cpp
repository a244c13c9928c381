/*
 * Puts a saved component into an open design as one all-or-nothing edit. The library is read and
 * expanded into job items first, without the session's lock. Under that lock the state is then
 * copied and each item goes through the single-item path, while a rebuild hold stands until the
 * last one is in. The final rebuild and commit run after the hold has ended. A refused item, an
 * exception or a failed final rebuild puts the copy back, so the copy must be taken before the
 * first item is added.
 */
#include "server/designs/components/component_edit.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/component_library/component_item.h"
#include "design/component_library/component_library.h"
#include "design/components/component_expansion.h"
#include "design/components/component_intake.h"
#include "server/designs/answers/param_json.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/rebuild/rebuild.h"

namespace kolvo::server {

namespace {

using nlohmann::ordered_json;

// The largest signed 32-bit integer. Quantities arrive as unsigned 32-bit values, which reach
// 4294967295, so they are brought within this bound before an item is built.
constexpr std::uint32_t kMaxSignedQuantity = 2147483647;

// The library's folder and the items the named component stands for.
struct ComponentItems {
  std::vector<design::JobItem> items;
};

EditResult<ComponentItems> read_component(std::string_view library, const design::Catalog& catalog,
                                          const std::string& name) {
  if (library.empty()) return fail(EditFailure::invalid("cannot make an empty path absolute"));
  std::error_code failed;
  // The folder for the components' files is cut from this path, so it is made absolute and
  // normalized first: /data/lib/../parts.toml gives /data/parts.toml and the folder /data.
  const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(library), failed).lexically_normal();
  if (failed) return fail(EditFailure::invalid(std::string(library) + ": " + failed.message()));
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string();

  // A library not written yet holds no components, as its listing says: the
  // name is then unknown, not the file missing.
  Result<design::TomlValue> document = design::load_component_library(path.string());
  if (!document) return fail(invalid_from(document.error()));
  design::ComponentLibrary components;
  if (document->is_table()) {
    // Each entry is taken in, not just the named one, since the name is resolved against the whole
    // set; an entry that fails therefore fails the request, whichever name was asked for.
    for (const definition::TomlEntry& entry : document->as_table()) {
      Result<design::TomlValue> taken = design::take_in_component(entry.value, folder, catalog);
      if (!taken) return fail(invalid_from(taken.error()));
      components.insert_or_assign(entry.key, std::move(*taken));
    }
  }
  std::vector<std::string> chain;
  Result<std::vector<design::TomlValue>> tables =
      design::resolve_component_reference(components, name, design::ComponentOverrides{}, 1, chain);
  if (!tables) return fail(invalid_from(tables.error()));
  ComponentItems read;
  read.items.reserve(tables->size());
  for (const design::TomlValue& table : *tables) {
    Result<design::JobItem> item = design::read_component_item(table, folder, catalog);
    if (!item) return fail(invalid_from(item.error()));
    read.items.push_back(std::move(*item));
  }
  return read;
}

// Raises the session's rebuild hold for as long as it lives; the caller holds
// the session's lock throughout.
class HeldRebuilds {
 public:
  explicit HeldRebuilds(DesignState& state) : state_(state) { ++state_.rebuild_hold; }
  ~HeldRebuilds() { release(); }
  HeldRebuilds(const HeldRebuilds&) = delete;
  HeldRebuilds& operator=(const HeldRebuilds&) = delete;
  // The hold is a count, so holds can nest; held_ keeps a second call, such as the destructor's
  // after an early release, from counting down twice.
  void release() {
    if (held_) --state_.rebuild_hold;
    held_ = false;
  }

 private:
  DesignState& state_;
  bool held_ = true;
};

}  // namespace

EditResult<std::string> add_item_to_design_locked(const std::shared_ptr<DesignSession>& session,
                                                  std::shared_ptr<const product::Product> product, NewItemSpec asked,
                                                  const ordered_json* params, const mark_base::Settings* kept) {
  DesignState& state = session->state;
  // Replaces a placing the caller gave without an order, so that order and placing come from the
  // same item.
  if (!asked.order && !state.items.empty()) {
    asked.order = state.items.back().body.order;
    asked.placing = state.items.back().body.placing;
  }
  if (asked.order && !asked.placing) {
    asked.placing = document::OrderPlacing::automatic();
    for (const StoredItem& item : state.items) {
      if (item.body.order == *asked.order) {
        asked.placing = item.body.placing;
        break;
      }
    }
  }
  // Stays empty when the session has no maker reader; a reader that fails refuses the item.
  mark_base::Settings maker;
  if (session->readers.maker) {
    Result<mark_base::Settings> read = session->readers.maker();
    if (!read) return fail(invalid_from(read.error()));
    maker = std::move(*read);
  }
  KOLVO_TRY(design::JobItem record, build_new_item(product, asked, params, maker));
  Result<std::shared_ptr<const product::SettingsSchema>> schema = product->item_settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  // The baseline for the condition check: schema defaults, overlaid by the kept values. With a
  // default of 10 and a kept 25, a given 25 counts as unchanged.
  mark_base::Settings unchanged = document::default_settings((*schema)->entries);
  if (kept != nullptr)
    for (const auto& [key, value] : kept->values()) unchanged.set(key, value);
  KOLVO_TRY_STATUS(check_param_conditions((*schema)->entries, record.params, unchanged, params,
                                          state.stocks.default_params));

  EditResult<std::string> added = add_item_and_rebuild_locked(session, std::move(record), asked.decal_ids);
  // Only an Invalid refusal is worth a second try; success and other failures go back as they are.
  if (added || added.error().kind != EditFailure::Kind::Invalid) return added;
  const std::optional<mark_base::Settings> plain = without_maker_qr(maker, params);
  if (!plain) return added;
  // Built anew from the same request with the reduced maker settings, because the first record was
  // moved away. If this try fails too, its own failure is the one returned.
  KOLVO_TRY(design::JobItem again, build_new_item(std::move(product), asked, params, *plain));
  KOLVO_TRY(std::string id, add_item_and_rebuild_locked(session, std::move(again)));
  for (StoredItem& item : state.items) {
    if (item.id == id) item.maker_qr = "Added without the maker profile's QR code: " + added.error().text();
  }
  return id;
}

EditResult<> add_component_edit(std::string_view library, const design::Catalog& catalog,
                                const std::shared_ptr<DesignSession>& session, const std::string& name,
                                std::optional<std::uint32_t> quantity, const ordered_json* params) {
  // Read before the lock is taken, so file access and expansion do not hold up other edits of the
  // session.
  KOLVO_TRY(ComponentItems component, read_component(library, catalog, name));
  const bool single = component.items.size() == 1;

  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;
  if (state.closed) return fail(EditFailure::design_closed());
  DesignSnapshot backup = clone_design_state(state);
  std::optional<EditFailure> item_failure;
  try {
    // Scoped to the try block: the hold ends on success, refusal or exception alike, before a
    // restore or the final rebuild.
    HeldRebuilds hold(state);
    for (design::JobItem& item : component.items) {
      // The request's params are laid over the saved ones key by key: saved width 40 and height 20
      // with a given width 60 make 60 and 20. A null is stored as null and does not remove the
      // key.
      ordered_json given = param_map_to_json(item.params);
      std::uint32_t count = item.quantity;
      if (single) {
        if (params != nullptr && params->is_object())
          for (const auto& [key, value] : params->items()) given[key] = value;
        // A requested quantity over the limit becomes 0, while a saved one is capped below:
        // 3000000000 asked for gives 0, the same number in the library gives 2147483647.
        if (quantity) count = *quantity > kMaxSignedQuantity ? 0 : *quantity;
      }
      // The saved params serve twice: merged into the given values, and as the kept ones, so that
      // values the request leaves alone stand without their conditions being met.
      EditResult<std::string> added =
          add_item_to_design_locked(session, item.product,
                                    {.stock_roles = {},
                                     .order = {},
                                     .placing = {},
                                     .decals = item.decals,
                                     .decal_ids = {},  // a component's copy takes fresh ids
                                     .mounts = {},
                                     .stock = {},
                                     .quantity = std::min(count, kMaxSignedQuantity),
                                     .stacked = {},
                                     .fill_finish = {},
                                     .enabled = {}},
                                    &given, &item.params);
      if (!added) {
        item_failure = added.error();
        break;
      }
    }
  } catch (...) {
    // Nothing of a request that broke stays: the caller answers 500.
    assign_design_state(std::move(backup), state);
    throw;
  }
  if (item_failure) {
    // A component joins whole or not at all: a refusal leaves the design as
    // it was, with no new revision.
    assign_design_state(std::move(backup), state);
    return fail(*item_failure);
  }
  // Runs once for the whole component, still under the lock and with this request's hold already
  // gone.
  EditResult<> rebuilt = rebuild_and_start_nest(session, state, true);
  if (!rebuilt) {
    assign_design_state(std::move(backup), state);
    return fail(rebuilt.error());
  }
  return commit_rebuild(*session, state);
}

}  // namespace kolvo::server
