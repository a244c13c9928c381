// The texts of product packs the window shows. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_settings.h"
#include "client/calls_catalog.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui {

// Kept aside for a pack this build does not load, or one the user turned off.
inline constexpr std::string_view kMissingPackCode = "missing_pack";
inline constexpr std::string_view kLockedPackCode = "locked_pack";

// "{title} ({version})".
std::string pack_label(const client::PackView& pack);

// In order: id, `pack_label`, ticked when enabled.
std::vector<PackChoice> pack_choices(const std::vector<client::PackView>& packs);

// "Turned on {titles}." and "Turned off {titles}." (titles joined by ", " in
// list order), joined by a space; none when nothing changes. Ids compared
// exactly; unknown ids play no part.
std::optional<std::string> pack_change_summary(const std::vector<client::PackView>& packs,
                                               const std::vector<std::string>& enabled);

// One line per pack a warning names (in order of first warning): how many
// items need it and why it is unavailable; a blank line, the kept-aside
// sentence. None when no warning names a pack.
std::optional<std::string> needed_packs_notice(const std::vector<api_model::CamWarning>& warnings,
                                               const std::vector<client::PackView>& packs);

}  // namespace kolvo::ui
