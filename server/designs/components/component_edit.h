// Adding a component of the shared library to the open design: the library
// read and every entry's files resolved, the named component expanded into
// item tables and read back as items, all before the design is touched; then
// each item added in turn (its order, the maker fill, its `when` conditions,
// its admission, and a second try without the maker's QR code), and one
// rebuild at the end.
//
// Locks: the session's lock is held from the first item added to the final
// rebuild and commit, so no other edit lands between them, and a final
// rebuild that fails and puts the design back undoes only this request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "design/catalog.h"
#include "product/product.h"
#include "server/designs/lookups/new_item.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// One new item added to the design whose lock the caller holds: an unset
// order takes the last item's order and placing (none for an empty cut list),
// an order without a placing takes that of the first item of the same order
// (else automatic); the item is built from the maker profile's current values
// (build_new_item), its given values checked against their `when` conditions,
// and admitted (add_item_and_rebuild_locked). A given value equal to the one
// `kept` holds (a saved component's own values) is the item's as it was
// saved, not a new choice: it stays without its condition holding, as it
// stood in the item it was saved from. When the admission fails Invalid
// and the profile's QR code can be left out, the item is built and admitted
// once more without it, with the note "Added without the maker profile's QR
// code: {first failure}". Answers the new item's id.
EditResult<std::string> add_item_to_design_locked(const std::shared_ptr<DesignSession>& session,
                                                  std::shared_ptr<const product::Product> product, NewItemSpec spec,
                                                  const nlohmann::ordered_json* params,
                                                  const mark_base::Settings* kept = nullptr);

// The whole edit: fails Invalid with the library's, the expansion's or an
// item's sentence, or with the final rebuild's failure (the design then as it
// was before the request). A failing item after others keeps those: they are
// rebuilt and committed, and its failure is the answer. `quantity` and
// `params` apply only to a component of exactly one item.
EditResult<> add_component_edit(std::string_view library, const design::Catalog& catalog,
                                const std::shared_ptr<DesignSession>& session, const std::string& name,
                                std::optional<std::uint32_t> quantity, const nlohmann::ordered_json* params);

}  // namespace kolvo::server
