// The editing card of the outline's selection as the card area reads it:
// the order, item, part and decal cards' records built from the editor's
// card. Pure conversions; `OutlinePresenter::show_cards` shows them.
#pragma once

#include <string>
#include <vector>

#include "ui/core/card_records.h"
#include "ui/core/selection_card.h"

namespace kolvo::ui::bridge {

// The placing mode's position (1 "fixed", 2 "distribute", else 0), the item
// count capped at the largest 32-bit value, the placing's sentence; placing
// editable with items, Ungroup only for a named order among several.
OrderPanel order_panel(const SelectionCard::Order& order);

// The item's record: its form rows (values the item's parameters, the
// conditions' second scope the stock's values), "⚠ " before each warning,
// the positions of its box, stock and role stocks in the card's lists (a
// box not listed -1, a stock not listed 0, a role's lost stock 0), full
// height -1 for an item that does not stack.
ItemPanel item_panel(const SelectionCard::Item& item);

// The decal card's placement list: "None (centre x, y)", then the seven
// placements in code order (entry k is the code k - 1).
std::vector<std::string> decal_spot_labels();

// The part's record: its mounts in the item's order, each placed one at its
// placement's position in the "Place" list ("At X and Y" first) showing its
// offsets, each unplaced one at 0 showing its centre; a placement text the
// list lacks is at 0 but still shows the offsets.
PartPanel part_panel(const SelectionCard::Part& part);

// The decal's record: the payload field, the SVG chooser and the font
// control as its kind has them, the QR lists only for a QR code ("L" and
// "compact" when the decal has none), an offset enabled only along what its
// placement leaves free.
DecalPanel decal_panel(const SelectionCard::Decal& decal);

}  // namespace kolvo::ui::bridge
