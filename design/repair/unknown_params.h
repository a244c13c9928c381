// Values that name no parameter: what an item's values hold that neither its
// product declares nor one of its decals reads is taken off the item, kept in
// its retained set and reported, so that nothing saved is lost.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/design_document.h"
#include "design/repair/item_repair.h"
#include "product/product.h"

namespace kolvo::design::repair {

// The keys of the product's item form; empty when the form fails.
std::set<std::string> product_param_keys(const product::Product& product);

// Every placeholder name the decals' payloads read (single braces only).
std::set<std::string> decal_read_names(const std::vector<document::Decal>& decals);

// Takes off, in the values' order, each value whose key is neither a product
// key nor among `reads`: retained unless the retained set holds the key, and
// reported as UNKNOWN_PARAM at the item's place with "{product}: {reason};
// {value} kept aside".
void sweep_unknown_params(ItemRepairContext& context, const product::Product& product, document::ParamSet& values,
                          const std::set<std::string>& reads, std::string_view reason);

// A copy of the set without the key, the others in their order.
document::ParamSet without_key(const document::ParamSet& set, std::string_view key);

}  // namespace kolvo::design::repair
