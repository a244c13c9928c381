// The editing card of the outline's selection as the card area reads it:
// the order card's and the item card's records built from the editor's
// card. Pure conversions; `MainWindowView::show_cards` shows them.
#pragma once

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

}  // namespace kolvo::ui::bridge
