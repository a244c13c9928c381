/*
 * Builds the choices and yes/no answers the cards need from spans over design and catalog data.
 * The list builders copy texts into CardChoices in the order of their input. next_part_mount alone
 * changes something of the caller's: its cursor. form_field_json turns a field's default into a
 * JSON value, while presets_distinct_on compares preset values by their text.
 */
#include "ui/core/card_choices.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <variant>

namespace kolvo::ui {

CardChoices fits_in_choices(std::span<const client::DesignItemView> items, const client::ItemId& item_id) {
  CardChoices choices;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const client::DesignItemView& item = items[i];
    if (!item.room || item.id == item_id) continue;
    // The number comes from the loop index, not the list's length, so skipped items leave gaps:
    // with the second of three skipped, the labels start with 1 and 3.
    choices.push_back(
        {item.id.text(), std::to_string(i + 1) + ". " + item.product + "  \u00d7" + std::to_string(item.quantity)});
  }
  return choices;
}

CardChoices stock_choices(std::span<const client::StockView> stocks) {
  CardChoices choices;
  choices.reserve(stocks.size());
  for (const client::StockView& stock : stocks) choices.push_back({stock.id, stock.name});
  return choices;
}

std::vector<client::StockRoleView> product_stock_roles(std::span<const client::ProductSummary> products,
                                                       std::string_view product_id) {
  const auto found = std::ranges::find(products, product_id, &client::ProductSummary::id);
  return found == products.end() ? std::vector<client::StockRoleView>{} : found->stock_roles;
}

std::optional<IndexedMount> next_part_mount(std::span<const client::Mount> mounts, std::string_view part,
                                            std::size_t& next) {
  // The loop moves the caller's own cursor. For mounts on parts A, B, A, a walk over A from 0
  // returns index 0, then 2, then none; a walk over another part needs its own cursor.
  for (; next < mounts.size(); ++next) {
    if (mounts[next].part == part) {
      IndexedMount found{next, mounts[next]};
      ++next;
      return found;
    }
  }
  return std::nullopt;
}

nlohmann::ordered_json form_field_json(const client::FormFieldSpec& field) {
  using Json = nlohmann::ordered_json;
  return std::visit(
      [](const auto& kind) -> Json {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, client::NumberKind>) {
          // JSON has no NaN or infinity, so such a default is already null for whoever inspects
          // the value.
          return std::isfinite(kind.default_value) ? Json(kind.default_value) : Json(nullptr);
        } else if constexpr (std::is_same_v<Kind, client::IntListKind>) {
          return Json(kind.values);
        } else {
          return Json(kind.default_value);
        }
      },
      field.kind);
}

bool presets_distinct_on(std::span<const client::SizePresetView> presets,
                         std::span<const client::FormFieldSpec> fields, std::string_view key) {
  const bool choice_field = std::ranges::any_of(fields, [&](const client::FormFieldSpec& field) {
    return field.key == key && std::holds_alternative<client::ChoiceKind>(field.kind);
  });
  // Without this test an empty preset list would pass the loop below and count as distinct.
  if (!choice_field || presets.empty()) return false;
  std::set<std::string, std::less<>> seen;
  for (const client::SizePresetView& preset : presets) {
    if (!preset.params.is_object()) return false;
    const auto value = preset.params.find(key);
    if (value == preset.params.end()) return false;
    // Compared as text, so 10 in one preset and "10" in another clash.
    if (!seen.insert(json_value_text(*value)).second) return false;
  }
  return true;
}

bool presets_have_selector(std::span<const client::SizePresetView> presets,
                           std::span<const client::FormFieldSpec> fields) {
  // The built per-field rule already joins both tests (distinct values, or
  // every preset id among the options).
  return std::ranges::any_of(fields,
                             [&](const client::FormFieldSpec& field) { return client::preset_driven_field(presets, field); });
}

}  // namespace kolvo::ui
