// The kind checks of the box-like kinds: the organiser tray, the divider, the
// divider tray, the stackable bin and the game box. Each but the divider
// concerns the whole product and runs on one part chosen by its role; every
// other part passes. The thresholds are those
// the kinds' layouts and builders need, so a check that passes here means the
// builder will not fail on the same ground. Millimetres.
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

// The tray's build trial: every tray part of the product, then the dividers
// cut with it. The first step's sentence, or no objection when the tray
// builds.
using TrayTrial = std::function<Status(definition::EvalScope&, const TrayLayout&, const mark_base::Settings&)>;

// The trial as the program has it now.
const TrayTrial& default_tray_trial();

CheckOutcome check_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
CheckOutcome check_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings,
                        const TrayTrial& trial);

// Every divider part: the long boards (with more than one spot across) and
// the cross boards (with more than one along) are built; the first that does
// not fit the box's inside gives the grid's sentence with the board's reason.
CheckOutcome check_divider(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

CheckOutcome check_divider_tray(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
// The inside size, the combs' room for notches, the notch count against the
// dividers, then the maker's mark.
CheckOutcome check_divider_tray_combs(const DividerTrayLayout& layout, const mark_base::Settings& settings);

// The game box: its inside, the dice standing and beside the pieces, the
// lid's maker's mark; on the `lid` part only.
CheckOutcome check_ur_box(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

CheckOutcome check_stackable_bin(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
// Whether the bit cuts the jig's cross bar and the bin's floor carries it.
CheckOutcome check_stackable_bin_jig(const StackableBinLayout& layout);

}  // namespace kolvo::product
