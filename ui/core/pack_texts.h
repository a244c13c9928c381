// The texts of product packs the window shows: a pack's row, the summary of
// a change of the enabled packs, and the notice of the packs an opened
// design needs. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_settings.h"
#include "client/calls_catalog.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui {

// The warning codes of an item kept aside for its pack: a pack this build
// does not load, and a loaded pack the user turned off.
inline constexpr std::string_view kMissingPackCode = "missing_pack";
inline constexpr std::string_view kLockedPackCode = "locked_pack";

// "{title} ({version})".
std::string pack_label(const client::PackView& pack);

// One row per pack, in order: its id, `pack_label`, ticked when enabled.
std::vector<PackChoice> pack_choices(const std::vector<client::PackView>& packs);

// "Turned on {titles}." and "Turned off {titles}." (titles joined by ", ", in
// list order), joined by a space; none when enabling exactly `enabled` turns
// no pack on or off. Ids are compared as exact texts; an id no pack has
// plays no part.
std::optional<std::string> pack_change_summary(const std::vector<client::PackView>& packs,
                                               const std::vector<std::string>& enabled);

// The notice's detail: one line per pack named by a pack warning (in the
// order of its first warning) saying how many items need it and why it is
// unavailable, then a blank line and the kept-aside sentence. None when no
// warning names a pack.
std::optional<std::string> needed_packs_notice(const std::vector<api_model::CamWarning>& warnings,
                                               const std::vector<client::PackView>& packs);

}  // namespace kolvo::ui
