// Which candidate sites of one contour become holding tabs: first one site per
// side the chosen ones miss (as far as the candidates allow), then further
// sites for the best spread over the goal's bounds, then, when fewer than three
// were found, sites from short edges and arcs. The chosen list may already hold
// sites fixed earlier (bridges); they count as chosen in every rule. Choices
// are deterministic: the greatest score wins, the first in list order on a tie.
#pragma once

#include <vector>

#include "export/panels/tab_sites.h"

namespace kolvo::exporting {

// Per side, the candidates of the best kind that side offers: `Prime`,
// `Longest` and `ScaleEdge` always take part, `Arc` only where no candidate at
// all is `Prime` or `Longest`, `Short` never. Copies, in input order.
std::vector<TabSite> preferred_candidates(const std::vector<TabSite>& candidates);

// Copies, in input order, of the sites whose kind is not `ScaleEdge`.
std::vector<TabSite> sites_off_scale_edges(const std::vector<TabSite>& sites);

// Appends to `chosen` until it holds goal.count sites or no candidate is left
// that fits; the candidates are only read. Ends with `top_up_tab_sites`.
void select_tab_sites(std::vector<TabSite>& chosen, const std::vector<TabSite>& candidates, const TabGoal& goal);

// For a list of fewer than three sites: appends `Short` sites, then `Arc`
// sites, one at a time by the site score, until three are chosen, the goal's
// count is reached, or the first two chosen sites face opposite ways. A list of
// three or more is left alone.
void top_up_tab_sites(std::vector<TabSite>& chosen, const std::vector<TabSite>& candidates, const TabGoal& goal);

}  // namespace kolvo::exporting
