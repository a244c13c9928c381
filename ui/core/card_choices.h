// The small views of the design and catalog the item, part and decal cards
// read. Pure, over copies or data the caller holds under the editor lock;
// linear in items, stocks, products or mounts; none fails.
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

// `key` is sent back, `label` shown.
struct Choice {
  std::string key;
  std::string label;
  friend bool operator==(const Choice&, const Choice&) = default;
};
// (Not widget_records.h's ChoiceList, one combo box's content.)
using CardChoices = std::vector<Choice>;

// Items with `room` other than `item_id`, in cut-list order, labelled
// "{position}. {product}  ×{quantity}", 1-based among all items (the handler
// maps the chosen index back to this list).
CardChoices fits_in_choices(std::span<const client::DesignItemView> items, const client::ItemId& item_id);

// In the design's order.
CardChoices stock_choices(std::span<const client::StockView> stocks);

// Of the first product with this id.
std::vector<client::StockRoleView> product_stock_roles(std::span<const client::ProductSummary> products,
                                                       std::string_view product_id);

// `index` into the item's whole mount list, by which an edit names it.
struct IndexedMount {
  std::size_t index = 0;
  client::Mount mount;
  friend bool operator==(const IndexedMount&, const IndexedMount&) = default;
};

// At or after `next`, which moves past it; none (and `next` at the end)
// when no further mount sits on `part`.
std::optional<IndexedMount> next_part_mount(std::span<const client::Mount> mounts, std::string_view part,
                                            std::size_t& next);

// A number (null when not finite), the choice's key or the text as a
// string, an integer list as an array.
nlohmann::ordered_json form_field_json(const client::FormFieldSpec& field);

// The form has a choice field `key`, there is a preset, every preset sets it
// and no two values read alike (json_value_text).
bool presets_distinct_on(std::span<const client::SizePresetView> presets,
                         std::span<const client::FormFieldSpec> fields, std::string_view key);

// The item card then hides its own preset chooser; false without fields or
// presets.
bool presets_have_selector(std::span<const client::SizePresetView> presets,
                           std::span<const client::FormFieldSpec> fields);

}  // namespace kolvo::ui
