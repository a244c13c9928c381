/*
 * Turns a design answer into the sheet's stock choices and board settings, and decides when the
 * sheet and the layout are fetched. A request takes the in-flight mark under the pane's lock, or
 * leaves the again mark if a fetch is running. When a fetch ends, the settle functions turn a
 * waiting again mark into the next fetch. Where no fetch can start, both marks are cleared, since
 * nothing would settle them later.
 */
#include "ui/app/pane_requests.h"

#include <algorithm>
#include <set>
#include <utility>

#include "ui/app/design_events.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/core/form_values.h"
#include "ui/core/sheet_levels.h"

namespace kolvo::ui {

std::vector<UsedStock> stocks_in_use(const client::DesignView& design) {
  if (design.stocks.empty()) return {};
  const std::string& first = design.stocks.front().id.text();
  std::set<std::string> used;
  for (const client::DesignItemView& item : design.items) {
    if (!item.enabled) continue;
    used.insert(item.stock.empty() ? first : item.stock.text());
    for (const auto& [role, stock] : item.stock_roles) used.insert(stock.text());
  }
  std::vector<UsedStock> kept;
  // Walking the design's stocks rather than the set gives the design's order and drops ids the
  // design has no stock for. With stocks A, B, C and enabled items on C and on no stock, the
  // result is A, C.
  for (const client::StockView& stock : design.stocks) {
    if (!used.contains(stock.id.text())) continue;
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](const UsedStock& k) { return k.id == stock.id.text(); });
    if (!seen) kept.push_back({stock.id.text(), stock.name});
  }
  // Reached when no item is enabled, or when the ids used match no stock of the design.
  if (kept.empty()) kept.push_back({first, design.stocks.front().name});
  return kept;
}

std::optional<std::string> sheet_stock_after_answer(const client::DesignView& design,
                                                    const std::optional<std::string>& selected) {
  if (design.stocks.empty()) return std::nullopt;
  const std::string& first = design.stocks.front().id.text();
  // No selection counts as the first stock, so the next line answers none for both.
  const std::string wanted = selected.value_or(first);
  if (wanted == first) return std::nullopt;
  for (const UsedStock& used : stocks_in_use(design))
    if (used.id == wanted) return wanted;
  return std::nullopt;
}

namespace {

bool is_laser(const std::optional<std::string>& machine) { return machine && *machine == "laser"; }

}  // namespace

void refresh_sheet_for_design(SheetPane& sheet, SheetPaneView& window, const PaneHooks& hooks,
                              const client::DesignView& design) {
  const std::optional<std::string> selected = sheet.access->selected_stock_id();
  const std::vector<UsedStock> used = stocks_in_use(design);
  std::vector<std::string> names;
  std::size_t current = 0;
  if (!design.stocks.empty()) {
    const std::string key = selected.value_or(design.stocks.front().id.text());
    auto found = std::find_if(used.begin(), used.end(), [&](const UsedStock& u) { return u.id == key; });
    if (found != used.end()) {
      for (const UsedStock& u : used) names.push_back(u.name);
      // An index into the used stocks, not the design's: with A and C used out of A, B, C,
      // choosing C gives 1.
      current = static_cast<std::size_t>(found - used.begin());
    }
  }
  window.set_sheet_stocks(names, current);

  // A chosen stock that left the design shows the default stock's board.
  const client::ParamMap* params = &design.stock;
  if (selected) {
    for (const client::StockView& stock : design.stocks)
      if (stock.id.text() == *selected) params = &stock.params;
  }
  const StockSheetSummary summary = stock_sheet_summary(*params);
  // Decided under the lock but acted on after it: `start_sheet_fetch` takes the same non-recursive
  // mutex and would deadlock inside the block.
  bool start = false;
  {
    std::lock_guard guard(sheet.lock);
    sheet.sheet_w = summary.SHEET_W;
    sheet.sheet_l = summary.SHEET_L;
    sheet.cut_by_laser = is_laser(design.cam.cut_machine);
    sheet.engrave_by_laser = is_laser(design.cam.engrave_machine);
    sheet.tabs_enabled = design.cam.tabs.enabled;
    if (sheet.fetch_in_flight) {
      // The running fetch took its settings when it began, so the values just stored need another.
      // A mark, not a count: three answers meanwhile cost one more fetch.
      sheet.fetch_again = true;
    } else {
      sheet.fetch_in_flight = true;
      start = true;
    }
  }
  if (start) start_sheet_fetch(sheet, hooks);
}

void start_sheet_fetch(SheetPane& sheet, const PaneHooks& hooks) {
  const std::optional<std::string> design_id = sheet.access->current_design_id();
  if (!design_id || !hooks.fetch_sheet) {
    // Nothing will run to settle the marks later, so settle them now: a
    // request arriving afterwards must find no fetch in flight.
    std::lock_guard guard(sheet.lock);
    sheet.fetch_in_flight = false;
    sheet.fetch_again = false;
    return;
  }
  const std::optional<std::string> stock_id = sheet.access->selected_stock_id();
  SheetFetchRequest request{sheet.client.for_stock(api_model::optional_id<client::StockId>(stock_id)), *design_id, false, false,
                            sheet.self, sheet.access->ui_executor(), {}, 0};
  // Remembered here because `fetched_design_id` is overwritten below, before the summary is set.
  bool another_design = false;
  {
    std::lock_guard guard(sheet.lock);
    sheet.sheet_owed = false;
    // The first fetch also lands here, as no design was fetched before.
    if (sheet.fetched_design_id != design_id) {
      another_design = true;
      sheet.content_current = false;
      sheet.view_moved = false;  // another design is fitted afresh
      sheet.fetched_design_id = design_id;
      sheet.fetched_stock_id = stock_id;
    } else if (sheet.fetched_stock_id != stock_id) {
      sheet.view_moved = false;  // another stock's boards are fitted afresh too
      sheet.fetched_stock_id = stock_id;
    }
    request.tabs_enabled = sheet.tabs_enabled;
    request.back_face = sheet.back_face;
    // Runs with the lock held, so it must not take the lock itself.
    request.drawing = sheet_drawing_settings(sheet);
    request.level = detail_level(sheet.zoom);
  }
  service::Task task = hooks.fetch_sheet(std::move(request));
  if (task) {
    // The sizing waits for the design's first nest, which takes seconds for
    // a large design: until it lands the summary says so, rather than
    // keeping the counts of the design shown before.
    if (another_design) sheet.view->set_sheet_summary(progress_stage_text("nest"), true);
    sheet.access->lane(LaneKind::Sheet)(std::move(task));
    return;
  }
  // The hook gave no task, so no fetch will end and settle these marks.
  std::lock_guard guard(sheet.lock);
  sheet.fetch_in_flight = false;
  sheet.fetch_again = false;
}

void request_layout_refresh(LayoutPane& layout, const PaneHooks& hooks) {
  {
    std::lock_guard guard(layout.lock);
    // Set before the in-flight test, so a request folded into a running fetch still leaves the
    // layout stale.
    layout.stale = true;
    if (layout.fetch_in_flight) {
      layout.fetch_again = true;
      return;
    }
    layout.fetch_in_flight = true;
  }
  if (hooks.fetch_layout) {
    hooks.fetch_layout(layout);
    return;
  }
  std::lock_guard guard(layout.lock);
  layout.fetch_in_flight = false;
  layout.fetch_again = false;
}

namespace {

template <class Pane>
bool settle_fetch(Pane& pane) {
  std::lock_guard guard(pane.lock);
  if (pane.fetch_again) {
    pane.fetch_again = false;
    // The mark stays set between two fetches, so a request arriving before the caller starts the
    // next one folds instead of starting a second.
    pane.fetch_in_flight = true;
    return true;
  }
  pane.fetch_in_flight = false;
  return false;
}

}  // namespace

// A true result must be followed by a start: the in-flight mark is still set, and without a fetch
// later requests would just fold and wait.
bool settle_sheet_fetch(SheetPane& sheet) { return settle_fetch(sheet); }
bool settle_layout_fetch(LayoutPane& layout) { return settle_fetch(layout); }

}  // namespace kolvo::ui
