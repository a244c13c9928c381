// The add-item picker's side of the bridge: the rows of its tree for a
// search text, built from the copy of the catalog made when it opened; what
// a product row's selection starts (its fit and preview fetches); and the
// "add_item" action that runs the dialog and adds one item of the choice.
//
// Qt thread only; the catalog copy and the editor handle live in the UI
// thread state, so the rows never take the editor's lock.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/product_picker.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui {
struct AppModel;
struct CatalogSnapshot;
}  // namespace kolvo::ui

namespace kolvo::ui::bridge {

// "Measuring fit…", shown while a row's fetches run.
inline constexpr std::string_view kMeasuringFit = "Measuring fit\u2026";

// The tree as rows, depth first: a shelf's row, then its sub-shelves (each
// complete), then its products one level deeper.
std::vector<PickerRow> flatten_picker_tree(std::span<const CategoryNode> tree);
// The rows for a typed text (white space at its ends dropped); no match
// gives no rows at all.
std::vector<PickerRow> picker_rows_for(const CatalogSnapshot& catalog, std::string_view search);

// The rows from the UI thread state's catalog copy.
std::vector<PickerRow> picker_rows(std::string_view search);
// A product row became current: "Measuring fit…", then, with a design open,
// the preview fetch on the quick lane and the fit fetch on the client lane.
// Nothing without an editor.
void picker_selected(std::string_view key);

// Copies the editor's catalog and hands the editor to the picker, runs the
// dialog and answers the product chosen; none when it was cancelled.
std::optional<std::string> choose_product(AppModel& model);
// "add_item": the picker, then one item of the chosen product.
void add_item_from_picker(AppModel& model);

}  // namespace kolvo::ui::bridge
