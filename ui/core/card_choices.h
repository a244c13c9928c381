// The small views of the design and the catalog that the item, part and
// decal cards read: which items an item may be fitted into, the stocks and
// stock roles to choose from, the mounts on one part, a form field's value
// as JSON, and whether a product's size presets are picked through a field.
// Pure functions over copies or over data the caller holds under the editor
// lock; linear in the items, stocks, products or mounts; none fails.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_catalog.h"
#include "client/design_item.h"
#include "client/design_view.h"
#include "client/forms/form_schema.h"

namespace kolvo::ui {

// The text in which the UI compares JSON values (10 and "10" both "10.0").
// Not api_model::json_value_text, which writes a value as JSON.
using client::json_value_text;

// One entry of a card's choice list: the key sent back, the label shown.
struct Choice {
  std::string key;
  std::string label;
  friend bool operator==(const Choice&, const Choice&) = default;
};
// (Not widget_records.h's ChoiceList, one combo box's content.)
using CardChoices = std::vector<Choice>;

// The items with `room` other than `item_id`, in cut-list order, labelled
// "{position}. {product}  ×{quantity}" with the 1-based position among all
// items (the fits-in handler maps the chosen index back to this list).
CardChoices fits_in_choices(std::span<const client::DesignItemView> items, const client::ItemId& item_id);

// Each stock's id and name, in the design's order.
CardChoices stock_choices(std::span<const client::StockView> stocks);

// The stock roles of the first product with this id; empty when none has it.
std::vector<client::StockRoleView> product_stock_roles(std::span<const client::ProductSummary> products,
                                                       std::string_view product_id);

// A mount with its position in the item's whole mount list (the position an
// edit names it by).
struct IndexedMount {
  std::size_t index = 0;
  client::Mount mount;
  friend bool operator==(const IndexedMount&, const IndexedMount&) = default;
};

// The next mount at or after `next` whose part is `part`, with `next` moved
// past it; none (and `next` at the end) when no further mount sits there.
std::optional<IndexedMount> next_part_mount(std::span<const client::Mount> mounts, std::string_view part,
                                            std::size_t& next);

// A field's value as JSON: a number (null when not finite), the choice's
// selected key or the text as a string, an integer list as an array.
nlohmann::ordered_json form_field_json(const client::FormFieldSpec& field);

// The preset selector test for one key: the form has a choice field with
// this key, there is a preset, every preset sets the key and no two presets'
// values read alike (json_value_text). Stops at the first miss or repeat.
bool presets_distinct_on(std::span<const client::SizePresetView> presets,
                         std::span<const client::FormFieldSpec> fields, std::string_view key);

// Whether some field of the form picks the size presets (the item card then
// hides its own preset chooser); false without fields or presets.
bool presets_have_selector(std::span<const client::SizePresetView> presets,
                           std::span<const client::FormFieldSpec> fields);

}  // namespace kolvo::ui
