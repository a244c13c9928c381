// Refreshing the sheet and the layout when a design arrives, and the sheet's
// stock. Both fetches are slow next to the rate of answers during edits, so
// each pane keeps one in flight and folds requests meanwhile into one more.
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

// What enabled items cut from (own stock or the default, then stock roles),
// in the design's stock order, each once; the default alone when none names
// one; empty for a design without stocks.
std::vector<UsedStock> stocks_in_use(const client::DesignView& design);

// The chosen one while an enabled item still uses it and it is not the
// default; else none (the default).
std::optional<std::string> sheet_stock_after_answer(const client::DesignView& design,
                                                    const std::optional<std::string>& selected);

// Fills the stock chooser, takes board size and machines, asks for a fetch.
void refresh_sheet_for_design(SheetPane& sheet, SheetPaneView& window, const PaneHooks& hooks,
                              const client::DesignView& design);

// Called with the in-flight mark set (it pays a sheet owed to the design
// shown). For another design than the last fetched the summary says
// "Nesting parts…" until its sizing lands. Without a current design both
// marks are cleared, so the next request starts a fetch.
void start_sheet_fetch(SheetPane& sheet, const PaneHooks& hooks);

// Marks the layout stale; fetches unless one runs.
void request_layout_refresh(LayoutPane& layout, const PaneHooks& hooks);

// A fetch ended or could not start. True with a request waiting (cleared;
// the caller starts the next, the in-flight mark kept); else clears the mark.
bool settle_sheet_fetch(SheetPane& sheet);
bool settle_layout_fetch(LayoutPane& layout);

}  // namespace kolvo::ui
