// Whether one item of a product can be made with its settings, before nesting
// or export, and the author's warnings for an item that can. Checks run in a
// fixed order (bone fobs, box or lid size and stacking crowns, the grid jig,
// lid notches, the definition's checks, then per part its bottom branding,
// maker's mark, kind checks and checked holes); the first failure is the
// answer. Checks of layouts above this file go through ProductCheckSteps.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "product/builders/checks/kind_checks.h"
#include "definition/spec_table.h"
#include "document/settings/machining_settings.h"
#include "part/cut_list_entry.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

class DefinedProduct;

// mm.
struct FobShape {
  std::string name;
  double length = 0.0;
  double width = 0.0;
};

// What the jig check reads of a resolved assembly grid, mm.
struct GridJigLayout {
  double thickness = 0.0;
  double kerf = 0.0;
  bool laser = false;  // the kerf narrows both slot allowances
  double slot_allowance = 0.0;
  double notch_allowance = 0.0;
  double cutter_radius = 0.0;
  double outer_length = 0.0;
  double outer_width = 0.0;
  double cavity_height = 0.0;
  double crown_half_width = 0.0;
};

// The name under which the user sets wall W's length: the walls plan's text
// for the side's axis (an even position reads `length`, an odd one `width`;
// "L" or "W" for a rect plan of those texts), else W itself.
std::string wall_size_label(definition::EvalScope& scope, std::string_view wall);

// Whether wall W is long enough for its stacking crown and handle, and tall
// enough for the handle; no crown and no handle passes.
Status check_wall_handle_and_crown(definition::EvalScope& scope, std::string_view wall);

// The steps of the checks that tests replace; the rest are called directly.
struct ProductCheckSteps {
  std::function<Result<FobShape>(definition::EvalScope&, std::string_view part)> upright_fob_shape;
  // Fails on its own terms for a width that is not positive.
  std::function<Status(double width, double length)> bone_outline;
  // One wall side's crown and handle against its length.
  std::function<Status(definition::EvalScope&, std::string_view side)> check_wall_handle_and_crown;
  std::function<Result<std::vector<definition::SpecTable>>(definition::EvalScope&)> assembly_grids;
  std::function<Result<GridJigLayout>(definition::EvalScope&, const definition::SpecTable& grid)> resolve_assembly_grid;
  std::function<Status(const GridJigLayout&)> build_assembly_grid_bars;
  // The check of a kind section key; null for a kind that has none.
  std::function<const KindCheck*(std::string_view kind)> kind_check;
};

const ProductCheckSteps& default_product_check_steps();

// Whether the hole stays inside the outline shrunk by min(t, tool) (by t when
// tool is no number): the shrunk outline must not vanish, and at most 1e-6
// mm² of the hole may lie outside it. Fails with the clip engine's message.
Result<bool> inset_contains(const geometry::Polygon& outline, const geometry::Polygon& hole, double t, double tool);

// Fails with the first check's message or evaluation error, unchanged.
Status check_product(const DefinedProduct& product, const mark_base::Settings& settings);
Status check_product(const DefinedProduct& product, const mark_base::Settings& settings, const ProductCheckSteps& steps);

// The board-fit rule as the stock alone gives it: a piece fits when its box
// lies within the room (document::BoardRoom) as built, or a quarter turn where
// it may turn, to the nest's 1e-6 mm. Its words, sizes to a tenth: "a {W} ×
// {L} mm board leaves", "inside its {b} mm clamping border and {c} mm cut" (or
// "..., {c} mm cut and extra borders (left {x} mm, ...)") and the piece,
// "The part \"{name}\" ({w} × {l} mm)".
std::string board_leaves_words(const document::BoardRoom& room);
std::string board_within_words(const document::BoardRoom& room);
std::string board_fit_part_words(const part::PartGeometry& piece);
// The sentence for a piece the rule refuses, naming it, its size and the room;
// none for one it passes.
std::optional<std::string> board_fit_warning(const part::PartGeometry& piece, const document::BoardRoom& room);

// Texts of the warnings whose `when` holds, in definition order; settings as
// given (no identity defaults). "expected true or false, got {}" for a `when`
// that is no truth value. `built`, when given, is this product's successful
// build under these settings (tab marks or not), used instead of building.
Result<std::vector<std::string>> product_warnings(const DefinedProduct& product, const mark_base::Settings& settings,
                                                  const std::vector<part::CutListEntry>* built = nullptr);

}  // namespace kolvo::product
