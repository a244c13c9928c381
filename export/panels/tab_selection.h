// Which candidate sites become holding tabs: one per side the chosen miss, then
// the best spread over the goal's bounds, then, below three, short edges and
// arcs. Sites fixed earlier (bridges) count as chosen in every rule. The
// greatest score wins, the first in list order on a tie.
#pragma once

#include <vector>

#include "export/panels/tab_sites.h"

namespace kolvo::exporting {

// Per side, the candidates of the best kind that side offers: `Prime`,
// `Longest` and `ScaleEdge` always take part, `Arc` only where no candidate at
// all is `Prime` or `Longest`, `Short` never. Copies, in input order.
std::vector<TabSite> preferred_candidates(const std::vector<TabSite>& candidates);

// In input order.
std::vector<TabSite> sites_off_scale_edges(const std::vector<TabSite>& sites);

// Appends to `chosen` until it holds goal.count sites or no candidate fits;
// ends with `top_up_tab_sites`.
void select_tab_sites(std::vector<TabSite>& chosen, const std::vector<TabSite>& candidates, const TabGoal& goal);

// Below three sites, appends `Short`, then `Arc` sites by the site score until
// three are chosen, the goal's count is reached, or the first two face
// opposite ways.
void top_up_tab_sites(std::vector<TabSite>& chosen, const std::vector<TabSite>& candidates, const TabGoal& goal);

}  // namespace kolvo::exporting
