// The rules of the settings' handlers that need no window: the enabled packs
// after one toggle, and the texts they show. Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/calls_catalog.h"

namespace kolvo::ui::bridge {

inline constexpr std::string_view kPreferenceNotKeptText = "The preference is not kept for the next start: ";

// The ids enabled after (un)ticking `pack`, in list order, an adjacent
// repeat taken once; an id no row has adds nothing.
std::vector<std::string> ticked_pack_set(const std::vector<client::PackView>& packs, std::string_view pack,
                                         bool ticked);

// The rows with exactly the ids of `enabled` marked enabled.
std::vector<client::PackView> packs_with_enabled(std::vector<client::PackView> packs,
                                                 const std::vector<std::string>& enabled);

}  // namespace kolvo::ui::bridge
