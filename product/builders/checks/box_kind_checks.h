// Kind checks of the tray, divider, divider tray, stackable bin and game box.
// All but the divider's run on one part chosen by role; others pass. The
// thresholds are the builders' own, so a pass here means the builder will not
// fail on the same ground. Millimetres.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "product/builders/checks/kind_checks.h"

namespace kolvo::product {

struct DividerTrayLayout;
struct StackableBinLayout;
struct TrayLayout;

// "[" + the counts joined by ", " + "]".
std::string format_split_counts(const std::vector<std::uint32_t>& counts);

// Builds every tray part, then the dividers; the first step's sentence, or no
// objection.
using TrayTrial = std::function<Status(definition::EvalScope&, const TrayLayout&, const mark_base::Settings&)>;

const TrayTrial& default_tray_trial();

CheckOutcome check_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
CheckOutcome check_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings,
                        const TrayTrial& trial);

// Builds long boards (over one spot across) and cross boards (over one along);
// the first not fitting gives the grid's sentence with the board's reason.
CheckOutcome check_divider(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

CheckOutcome check_divider_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
// Inside size, the combs' room for notches, notch count against dividers,
// then the maker's mark.
CheckOutcome check_divider_tray_combs(const DividerTrayLayout& layout, const mark_base::Settings& settings);

// On `lid` only: the inside, the dice standing and beside the pieces, the
// lid's maker's mark.
CheckOutcome check_ur_box(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

CheckOutcome check_stackable_bin(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
// Whether the bit cuts the jig's cross bar and the bin's floor carries it.
CheckOutcome check_stackable_bin_jig(const StackableBinLayout& layout);

}  // namespace kolvo::product
