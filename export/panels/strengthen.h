// A held piece whose tabs span too little of it (one tab, or all on one side)
// gets more: first its bridges to neighbours, then candidates and bridges by
// how much they spread the tabs. The hold test is also the planner's verdict.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "export/panels/tab_sites.h"

namespace kolvo::exporting {

// Two sites facing opposite ways; or three or more on three sides, or whose
// hull fills 0.65 of the goal's bounds, or with an opposed pair.
bool hold_test(std::span<const TabSite> sites, const TabGoal& goal);

// Adds sites to piece i's chosen list (and, through bridges, its neighbours')
// until it holds goal.count sites or passes the hold test.
void strengthen_held_piece(std::size_t i, const std::vector<TabGoal>& goals,
                           const std::vector<std::vector<TabSite>>& candidates,
                           std::vector<std::vector<TabSite>>& chosen, const std::vector<Bridge>& bridges);

}  // namespace kolvo::exporting
