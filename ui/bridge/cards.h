// The card records built from the editor's card. Pure conversions;
// `OutlinePresenter::show_cards` shows them.
#pragma once

#include <string>
#include <vector>

#include "ui/core/card_records.h"
#include "ui/core/selection_card.h"

namespace kolvo::ui::bridge {

// Placing 1 "fixed", 2 "distribute", else 0; the item count capped at the
// largest 32-bit value; placing editable with items, Ungroup only for a named
// order among several.
OrderPanel order_panel(const SelectionCard::Order& order);

// Form rows from the item's parameters (conditions' second scope the stock's
// values), "⚠ " before each warning, list positions of box, stock and role
// stocks (a box not listed -1, a stock or role's stock not listed 0), full
// height -1 for an item that does not stack.
ItemPanel item_panel(const SelectionCard::Item& item);

// "None (centre x, y)", then the seven placements in code order (k: code k - 1).
std::vector<std::string> decal_spot_labels();

// Mounts in the item's order; a placed one at its position in the "Place"
// list ("At X and Y" first) showing offsets, an unplaced one at 0 showing its
// centre; an unknown placement is at 0 but shows the offsets.
PartPanel part_panel(const SelectionCard::Part& part);

// Payload, SVG chooser and font control as its kind has them; QR lists only
// for a QR code ("L" and "compact" when unset); an offset enabled only along
// what its placement leaves free.
DecalPanel decal_panel(const SelectionCard::Decal& decal);

}  // namespace kolvo::ui::bridge
