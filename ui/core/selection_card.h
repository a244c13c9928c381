// The card shown beside the items outline for its selection: an order, an
// item, a part or a decal card, or none. A plain record the editor's logic
// assembles and the editor view shows; it owns copies of everything it holds.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/calls_catalog.h"
#include "client/design_item.h"
#include "client/forms/form_schema.h"
#include "ui/core/card_choices.h"
#include "ui/core/decal_form.h"

namespace kolvo::ui {

struct SelectionCard {
  struct Order {
    std::string name;
    // The placing of the order's first item ("auto", 0, 0 without items).
    std::string placing_mode = "auto";
    double width = 0.0;
    double length = 0.0;
    std::size_t item_count = 0;
    std::size_t order_count = 0;  // order rows in the outline
    friend bool operator==(const Order&, const Order&) = default;
  };
  struct Item {
    client::DesignItemView item;
    std::vector<client::FormFieldSpec> fields;      // the product's parameter form
    std::vector<client::SizePresetView> presets;    // empty when a field picks them
    nlohmann::ordered_json stock_values = nlohmann::ordered_json::object();  // key → value
    CardChoices fits_in;                              // only for an insert
    CardChoices stocks;
    std::vector<client::StockRoleView> stock_roles;
    friend bool operator==(const Item&, const Item&) = default;
  };
  struct Part {
    std::string item_id;
    std::string part;
    double width = 0.0;
    double height = 0.0;
    std::vector<IndexedMount> mounts;  // the item's mounts on this part
    friend bool operator==(const Part&, const Part&) = default;
  };
  struct Decal {
    std::string part;
    double width = 0.0;
    double height = 0.0;
    DecalForm form;
    std::vector<std::string> fonts;
    bool two_sided = false;
    friend bool operator==(const Decal&, const Decal&) = default;
  };
  std::variant<std::monostate, Order, Item, Part, Decal> card;
  friend bool operator==(const SelectionCard&, const SelectionCard&) = default;
};

}  // namespace kolvo::ui
