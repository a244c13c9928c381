// Adding a component of the shared library to the open design: the library
// read, its files resolved and the component expanded into items before the
// design is touched; then each item added in turn and one rebuild at the end.
//
// Locks: the session's lock is held from the first item added to the final
// rebuild and commit, so no other edit lands between them and a failed final
// rebuild undoes only this request.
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

// Adds one item to the design whose lock the caller holds. An unset order
// takes the last item's order and placing (none for an empty cut list); an
// order without a placing takes the first same-order item's (else automatic).
// The item is built from the maker profile's current values (build_new_item),
// its given values checked against their `when` conditions and admitted
// (add_item_and_rebuild_locked). A given value equal to `kept`'s (a saved
// component's own values) stands as saved, without its condition holding.
// When admission fails Invalid and the profile's QR code can be left out, the
// item is tried once more without it, with the note
// "Added without the maker profile's QR code: {first failure}". Answers the
// new item's id.
EditResult<std::string> add_item_to_design_locked(const std::shared_ptr<DesignSession>& session,
                                                  std::shared_ptr<const product::Product> product, NewItemSpec spec,
                                                  const nlohmann::ordered_json* params,
                                                  const mark_base::Settings* kept = nullptr);

// Fails Invalid with the library's, the expansion's or an item's sentence, or
// with the final rebuild's failure; either way the design stays as it was,
// the items added before a failing one taken back. `quantity` and `params`
// apply only to a component of exactly one item.
EditResult<> add_component_edit(std::string_view library, const design::Catalog& catalog,
                                const std::shared_ptr<DesignSession>& session, const std::string& name,
                                std::optional<std::uint32_t> quantity, const nlohmann::ordered_json* params);

}  // namespace kolvo::server
