// The add-item picker's side of the bridge: its tree rows from the catalog
// copied when it opened, a row's fetches, and "add_item".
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

// Shown while a row's fetches run.
inline constexpr std::string_view kMeasuringFit = "Measuring fit\u2026";

// Depth first: a shelf, its sub-shelves (each whole), its products a level down.
std::vector<PickerRow> flatten_picker_tree(std::span<const CategoryNode> tree);
// White space at the ends dropped; no match gives no rows at all.
std::vector<PickerRow> picker_rows_for(const CatalogSnapshot& catalog, std::string_view search);

// From the UI thread state's catalog copy.
std::vector<PickerRow> picker_rows(std::string_view search);
// Shows "Measuring fit…"; with a design open, the preview fetch on the quick
// lane and the fit fetch on the client lane. Nothing without an editor.
void picker_selected(std::string_view key);

// Copies the catalog, hands the editor over, runs the dialog; none if cancelled.
std::optional<std::string> choose_product(AppModel& model);
// "add_item": one item of the chosen product.
void add_item_from_picker(AppModel& model);

}  // namespace kolvo::ui::bridge
