#include "export/panels/strengthen.h"

#include <algorithm>
#include <array>
#include <optional>

#include "export/panels/tab_selection.h"
#include "geometry/measures.h"

namespace kolvo::exporting {

namespace {

constexpr double kOpposedDot = -0.99;

bool opposed(const TabSite& a, const TabSite& b) { return dot(a.normal, b.normal) <= kOpposedDot; }

// One entry of a coverage pass: a plain candidate, or a bridge judged by its
// own site on the piece.
struct Entry {
  TabSite site;
  const Bridge* bridge = nullptr;
};

const TabSite& own_site(const Bridge& b, std::size_t i) { return b.piece_a == i ? b.site_a : b.site_b; }

std::vector<const Bridge*> bridges_of(std::size_t i, const std::vector<Bridge>& bridges) {
  std::vector<const Bridge*> mine;
  for (const Bridge& b : bridges) {
    if (b.piece_a == i || b.piece_b == i) mine.push_back(&b);
  }
  return mine;
}

bool has_enough(const std::vector<TabSite>& chosen, const TabGoal& goal) {
  return chosen.size() >= goal.count || hold_test(chosen, goal);
}

// The bridges by their site score against piece i's tabs, while it is below
// its count; the hold test is not asked.
void bridge_pass(std::size_t i, const TabGoal& goal, std::vector<std::vector<TabSite>>& chosen,
                 const std::vector<const Bridge*>& mine) {
  while (chosen[i].size() < goal.count) {
    const Bridge* winner = nullptr;
    double best = 0.0;
    for (const Bridge* b : mine) {
      const double score = site_score(own_site(*b, i), chosen[i], goal);
      if (score > best) {
        best = score;
        winner = b;
      }
    }
    if (winner == nullptr) return;
    record_bridge_sites(*winner, chosen);
  }
}

// Eligible: not chosen yet and at least half the spacing from every chosen
// site, whatever its side; the edge count is not limited here.
bool eligible(const TabSite& site, const std::vector<TabSite>& chosen, const TabGoal& goal) {
  const double least = 0.5 * goal.spacing - 1e-6;
  return std::none_of(chosen.begin(), chosen.end(), [&](const TabSite& c) {
    return same_site(c, site) || !(geometry::distance(c.point, site.point) >= least);
  });
}

// Picks entries by their coverage score until none scores; false when piece i
// then has enough and the strengthening stops.
bool coverage_pass(std::size_t i, const TabGoal& goal, std::vector<std::vector<TabSite>>& chosen,
                   const std::vector<Entry>& entries) {
  while (true) {
    if (has_enough(chosen[i], goal)) return false;
    const Entry* winner = nullptr;
    double best = 0.0;
    for (const Entry& e : entries) {
      if (!eligible(e.site, chosen[i], goal)) continue;
      const double score = site_gain_score(e.site, chosen[i], goal);
      if (score > best) {
        best = score;
        winner = &e;
      }
    }
    if (winner == nullptr) return true;
    if (winner->bridge != nullptr) {
      record_bridge_sites(*winner->bridge, chosen);
    } else {
      chosen[i].push_back(winner->site);
    }
  }
}

std::vector<Entry> pass_entries(std::size_t i, const std::vector<TabSite>& own, bool arcs,
                                const std::vector<const Bridge*>& mine) {
  std::vector<Entry> entries;
  for (const TabSite& s : own) {
    if (arcs || s.kind != SiteKind::Arc) entries.push_back(Entry{s, nullptr});
  }
  for (const Bridge* b : mine) entries.push_back(Entry{own_site(*b, i), b});
  return entries;
}

}  // namespace

bool hold_test(std::span<const TabSite> sites, const TabGoal& goal) {
  const std::size_t n = sites.size();
  if (n < 2) return false;
  if (n == 2) return opposed(sites[0], sites[1]);
  std::array<bool, 4> sides{};
  for (const TabSite& s : sites) sides[static_cast<std::size_t>(s.side)] = true;
  if (std::count(sides.begin(), sides.end(), true) >= 3) return true;
  if (hull_fill_ratio(goal, sites) >= 0.65) return true;
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      if (opposed(sites[a], sites[b])) return true;
    }
  }
  return false;
}

void strengthen_held_piece(std::size_t i, const std::vector<TabGoal>& goals,
                           const std::vector<std::vector<TabSite>>& candidates,
                           std::vector<std::vector<TabSite>>& chosen, const std::vector<Bridge>& bridges) {
  const TabGoal& goal = goals[i];
  select_tab_sites(chosen[i], candidates[i], goal);
  const std::vector<const Bridge*> mine = bridges_of(i, bridges);
  if (!mine.empty()) bridge_pass(i, goal, chosen, mine);
  const std::vector<TabSite> own = sites_off_scale_edges(candidates[i]);
  for (const bool arcs : {false, true}) {
    if (!coverage_pass(i, goal, chosen, pass_entries(i, own, arcs, mine))) return;
  }
}

}  // namespace kolvo::exporting
