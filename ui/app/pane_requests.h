// The requests that refresh the sheet and the layout when a design arrives,
// and the sheet's choice of stock. Both fetches are slow next to the rate at
// which answers arrive while the user edits, so each pane keeps one fetch in
// flight and folds every request made meanwhile into one more after it.
//
// Qt thread only. A pane's lock is never held while a window operation is
// called, a hook runs or a task is posted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/design_view.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

struct UsedStock {
  std::string id;
  std::string name;
  friend bool operator==(const UsedStock&, const UsedStock&) = default;
};

// The stocks the design's enabled items cut from (an item's own stock, or
// the default one, then its stock roles), in the design's stock order, each
// once; the default stock alone when no enabled item names one; empty for a
// design without stocks.
std::vector<UsedStock> stocks_in_use(const client::DesignView& design);

// The sheet's stock after an answer: the chosen one (none: the default)
// while an enabled item still uses it and it is not the default stock;
// none otherwise.
std::optional<std::string> sheet_stock_after_answer(const client::DesignView& design,
                                                    const std::optional<std::string>& selected);

// Fills the stock chooser, takes the board size and the machines from the
// design, and asks for a sheet fetch.
void refresh_sheet_for_design(SheetPane& sheet, SheetPaneView& window, const PaneHooks& hooks,
                              const client::DesignView& design);

// Starts the sheet fetch for the current design, the in-flight mark already
// set (it pays a sheet owed to the design shown); for another design than
// the last fetched, the summary says
// "Nesting parts…" until its sizing lands. With no current design there is
// nothing to fetch: both marks are cleared, so the next request starts a fetch.
void start_sheet_fetch(SheetPane& sheet, const PaneHooks& hooks);

// Marks the layout stale and starts its fetch unless one runs.
void request_layout_refresh(LayoutPane& layout, const PaneHooks& hooks);

// A fetch ended (or could not start): with a request waiting, clears it and
// answers true (the caller starts the next fetch, the in-flight mark still
// set); otherwise clears the in-flight mark and answers false.
bool settle_sheet_fetch(SheetPane& sheet);
bool settle_layout_fetch(LayoutPane& layout);

}  // namespace kolvo::ui
