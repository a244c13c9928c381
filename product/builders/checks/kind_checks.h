// Per-kind checks of an item: for each part, its builder kind's check repeats,
// cheaply and in the user's terms, a decision the layout or builder would make
// later with a technical failure
// ("a 120 mm fan needs a 3U panel at this stock; this panel is 2U"). A check gives its first problem (a sentence with
// no trailing period, or an evaluation error unchanged) and changes neither
// scope nor settings beyond their memo of names and record of keys read. A
// whole-product check runs on one part, chosen by role, so it shows once.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct RackBaffle;

using CheckOutcome = Status;

// (scope, part name, effective settings).
using KindCheck = std::function<CheckOutcome(definition::EvalScope&, std::string_view part, const mark_base::Settings&)>;

struct KindCheckRow {
  std::string_view key;
  KindCheck check;
};

std::span<const KindCheckRow> kind_check_rows();

// Exact, case-sensitive key; null for a kind with none (plate, tile, opening,
// hole and the others).
const KindCheck* kind_check_table(std::string_view kind);

// The first `maker_mark` or `brand_strip` mark whose `when` holds (a failing
// `when` counts as false: the builder reports it), else the first such mark;
// none without one or for an unknown part.
Result<std::optional<definition::SpecTable>> part_maker_mark_entry(definition::EvalScope& scope, std::string_view part);

// The bottom branding's maker QR on an a × b bottom laid out as its readout
// does: that layout's problem, if any.
CheckOutcome check_bottom_maker_mark(double inside_length, double inside_width, const mark_base::Settings& settings);

// VENT_BORDER (or, without that setting, the section's `border`) against the
// cut web min(T, TOOL), T defaulting to 5 and TOOL to 3.175, two decimals each:
// "VENT_BORDER ({} mm) is thinner than the {} mm cut web (min(T, TOOL)); use at least {} mm".
CheckOutcome check_vent_border_web(const mark_base::Settings& settings, double border);

// A baffle may not stand behind case fans, and must leave room for at least
// one vent in its lower half.
CheckOutcome check_baffle_vents(const RackBaffle& face, bool fan_face, double vent_size);

// The kinds whose checks are written in this file's source.
CheckOutcome check_bin_clip(definition::EvalScope& scope);
CheckOutcome check_qr_plate(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
CheckOutcome check_dice_tower(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
CheckOutcome check_upright_fob(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
CheckOutcome check_rack_cantilever(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
CheckOutcome check_rack_shelf(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
CheckOutcome check_rack_baffle(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
