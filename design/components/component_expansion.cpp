/*
 * Turns a component reference into a flat list of item tables. The two entry points start an
 * expansion; resolve looks a name up and hands it to the bundle or the item step, and a bundle
 * calls resolve again for members that refer to other components. Params and decals are merged on
 * the way down, while bundle quantities multiply. One Expansion is shared by the whole walk: it
 * gathers the items, holds the names on the current path to stop cycles, and counts against two
 * caps.
 */
#include "design/components/component_expansion.h"

#include <algorithm>
#include <limits>

#include "base/numeric.h"
#include "design/components/file_references.h"
#include "design/components/toml_table.h"

namespace kolvo::design {
namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

// Any overflow answers the largest count, even one toward the negative side, so the factors are
// expected to be positive. 2^62 times 4 gives kMaxCount.
std::int64_t saturating_product(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? kMaxCount : product;
}

// The state of one expansion: the path being expanded and what it has made.
struct Expansion {
  const ComponentLibrary& library;
  // Belongs to the caller; holds the names now being expanded, outermost first.
  std::vector<std::string>& chain;
  std::string asked;  // the component the caller asked for, named by the caps
  std::vector<TomlValue> items;
  // Never goes down, unlike chain. It bounds fan-out without a cycle: bundles that each name the
  // next one twice reach 2^20 references after 20 levels, and if the last is empty the item cap
  // would not stop them.
  std::size_t followed = 0;
};

TomlValue::Table table_or_empty(const TomlValue* value) {
  return value != nullptr && value->is_table() ? value->as_table() : TomlValue::Table{};
}

TomlValue::Array array_or_empty(const TomlValue* value) {
  return value != nullptr && value->is_array() ? value->as_array() : TomlValue::Array{};
}

// The element's own params with the overrides set into them, in place or after.
TomlValue::Table laid_over(const TomlValue* own, const TomlValue::Table& overrides) {
  TomlValue::Table params = table_or_empty(own);
  // Own {A = 1, B = 2} under overrides {B = 3, C = 4} gives {A = 1, B = 3, C = 4}.
  for (const definition::TomlEntry& entry : overrides) set_entry(params, entry.key, entry.value);
  return params;
}

TomlValue::Array followed_by(const TomlValue* own, const TomlValue::Array& more) {
  TomlValue::Array decals = array_or_empty(own);
  decals.insert(decals.end(), more.begin(), more.end());
  return decals;
}

Status add_item(Expansion& expansion, TomlValue item) {
  // Checked before the push, so exactly kMaxExpandedItems items still pass.
  if (expansion.items.size() >= kMaxExpandedItems)
    return fail("component " + expansion.asked + " expands to more than " + std::to_string(kMaxExpandedItems) +
                " items");
  expansion.items.push_back(std::move(item));
  return ok();
}

Status resolve(Expansion& expansion, std::string_view name, const ComponentOverrides& overrides,
               std::int64_t multiplier);

Status resolve_bundle(Expansion& expansion, const TomlValue& bundle, const ComponentOverrides& overrides,
                      std::int64_t multiplier) {
  // A quantity given for a bundle multiplies its members: quantity 2 under a multiplier of 3 makes
  // 6, and a member with quantity 4 then comes out as 24.
  const std::int64_t bundle_multiplier = saturating_product(multiplier, overrides.quantity.value_or(1));
  const TomlValue* items = bundle.find("items");
  if (items == nullptr || !items->is_array()) return ok();
  const TomlValue empty = TomlValue::table({});
  for (const TomlValue& given : items->as_array()) {
    // An element that is not a table has neither use nor product, so it ends in the failure below.
    const TomlValue& element = given.is_table() ? given : empty;
    // The quantity stays unset when the element has none, so a referenced component keeps its own.
    // Params from outside win over the element's.
    ComponentOverrides inner{component_quantity(element.find("quantity")),
                             laid_over(element.find("params"), overrides.params),
                             followed_by(element.find("decals"), overrides.decals)};
    if (const TomlValue* use = element.find("use")) {
      KOLVO_TRY_STATUS(resolve(expansion, value_text(use, ""), inner, bundle_multiplier));
      continue;
    }
    const TomlValue* product = element.find("product");
    if (product == nullptr) return fail("bundle member needs a product or a use reference");
    KOLVO_TRY_STATUS(add_item(expansion, build_component_item(*product,
                                                              saturating_product(inner.quantity.value_or(1),
                                                                                 bundle_multiplier),
                                                              std::move(inner.params), std::move(inner.decals),
                                                              element.find("enabled"), element.find("mounts"))));
  }
  return ok();
}

Status resolve_item(Expansion& expansion, const TomlValue& component, const ComponentOverrides& overrides,
                    std::int64_t multiplier) {
  const TomlValue* product = component.find("product");
  if (product == nullptr) return fail("component item is missing a product");
  // An override replaces the component's own quantity rather than multiplying it.
  const std::int64_t count = overrides.quantity ? *overrides.quantity
                                                : component_quantity(component.find("quantity")).value_or(1);
  // With its own quantity 5, a multiplier of 3 and an override of 2, the item counts 6; without
  // the override it counts 15.
  return add_item(expansion, build_component_item(*product, saturating_product(count, multiplier),
                                                  laid_over(component.find("params"), overrides.params),
                                                  followed_by(component.find("decals"), overrides.decals),
                                                  component.find("enabled"), component.find("mounts")));
}

Status resolve(Expansion& expansion, std::string_view name, const ComponentOverrides& overrides,
               std::int64_t multiplier) {
  const TomlValue* component = expansion.library.find(name);
  if (component == nullptr) return fail("unknown component: " + std::string(name));
  // The chain holds the current path alone, so one component may appear twice side by side;
  // meeting it inside itself is what fails.
  if (std::find(expansion.chain.begin(), expansion.chain.end(), name) != expansion.chain.end())
    return fail("component reference cycle through: " + std::string(name));
  if (++expansion.followed > kMaxFollowedReferences)
    return fail("component " + expansion.asked + " follows more than " + std::to_string(kMaxFollowedReferences) +
                " references");
  expansion.chain.emplace_back(name);
  // The presence of "items" decides, whatever its kind; a bundle whose "items" is not a list
  // expands to nothing. The result is held, not returned at once, so that the name leaves the
  // chain on failure too.
  Status result = component->find("items") != nullptr ? resolve_bundle(expansion, *component, overrides, multiplier)
                                                      : resolve_item(expansion, *component, overrides, multiplier);
  expansion.chain.pop_back();
  return result;
}

}  // namespace

// Unset and 1 differ: unset leaves the component's own quantity in force, 1 replaces it. Numbers
// below 1 count as 1; a text counts as unset.
std::optional<std::int64_t> component_quantity(const TomlValue* value) {
  if (value == nullptr) return std::nullopt;
  std::int64_t count = 0;
  if (value->is_integer()) {
    count = value->as_integer();
  } else if (value->is_float()) {
    // A plain cast of a float outside the 64-bit range would be undefined.
    count = saturating_cast<std::int64_t>(value->as_float());
  } else {
    return std::nullopt;
  }
  return std::max<std::int64_t>(count, 1);
}

Result<std::vector<TomlValue>> expand_use_item(const ComponentLibrary& library, const TomlValue& item) {
  ComponentOverrides overrides{component_quantity(item.find("quantity")), table_or_empty(item.find("params")),
                               array_or_empty(item.find("decals"))};
  std::vector<std::string> chain;
  return resolve_component_reference(library, value_text(item.find("use"), ""), overrides, 1, chain);
}

// A name already in the caller's chain counts as a cycle, and on return the chain is as it was. A
// failure gives no partial list.
Result<std::vector<TomlValue>> resolve_component_reference(const ComponentLibrary& library, std::string_view name,
                                                           const ComponentOverrides& overrides,
                                                           std::int64_t multiplier, std::vector<std::string>& chain) {
  Expansion expansion{library, chain, std::string(name), {}, 0};
  KOLVO_TRY_STATUS(resolve(expansion, name, overrides, std::max<std::int64_t>(multiplier, 1)));
  return std::move(expansion.items);
}

// enabled and mounts are copied as given, unchecked, and left out when null. Quantity and params
// are written even at 1 and empty.
TomlValue build_component_item(const TomlValue& product, std::int64_t quantity, TomlValue::Table params,
                               TomlValue::Array decals, const TomlValue* enabled, const TomlValue* mounts) {
  TomlValue::Table item;
  item.push_back({"product", product, {}});
  item.push_back({"quantity", TomlValue::integer(std::max<std::int64_t>(quantity, 1)), {}});
  item.push_back({"params", TomlValue::table(std::move(params)), {}});
  if (!decals.empty()) item.push_back({"decals", TomlValue::array(std::move(decals)), {}});
  if (enabled != nullptr) item.push_back({"enabled", *enabled, {}});
  if (mounts != nullptr) item.push_back({"mounts", *mounts, {}});
  return TomlValue::table(std::move(item));
}

}  // namespace kolvo::design
