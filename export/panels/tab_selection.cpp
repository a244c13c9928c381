/*
 * Greedily extends one piece's list of tabs from its candidate sites. The list passes by reference
 * through three steps: covering sides that have no tab, spreading by score, then topping up from
 * kinds the first two steps may leave out. Every pick changes what fits and what scores next, so
 * each step measures the candidates afresh after an append. Sites in the list on entry are kept
 * and restrict the new ones, and a step that finds the goal's count reached adds nothing.
 */
#include "export/panels/tab_selection.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "geometry/measures.h"

namespace kolvo::exporting {

namespace {

using geometry::Point;

// The order settles ties in scarcest_missing_side, where a later side needs strictly fewer usable
// sites to replace an earlier one.
constexpr std::array<Side, 4> kSides = {Side::PlusX, Side::PlusY, Side::MinusX, Side::MinusY};
// For unit normals, the cosine of about 172 degrees: two sites count as opposed when within about
// 8 degrees of exactly opposite.
constexpr double kOpposedDot = -0.99;

std::size_t side_index(Side s) { return static_cast<std::size_t>(s); }

bool takes_part(SiteKind kind, bool any_straight_best) {
  switch (kind) {
    case SiteKind::Prime:
    case SiteKind::Longest:
    case SiteKind::ScaleEdge:
      return true;
    case SiteKind::Arc:
      return !any_straight_best;
    case SiteKind::Short:
      return false;
  }
  return false;
}

// The first candidate with the greatest positive score, or none.
template <typename Score>
std::optional<std::size_t> best_by(const std::vector<TabSite>& pool, Score score) {
  std::optional<std::size_t> best;
  double best_score = 0.0;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    const double s = score(pool[i]);
    // Strictly greater, from a start of zero: a refused site scores zero and cannot win, nor can a
    // NaN score, and the earlier of two equals stays.
    if (s > best_score) {
      best = i;
      best_score = s;
    }
  }
  return best;
}

// The missing side with the fewest usable preferred candidates (the lower side
// value on a tie), or none when no missing side has one.
std::optional<Side> scarcest_missing_side(const std::vector<TabSite>& chosen, const std::vector<TabSite>& preferred,
                                          const TabGoal& goal) {
  std::array<bool, 4> present{};
  for (const TabSite& s : chosen) present[side_index(s.side)] = true;
  std::optional<Side> best;
  std::size_t fewest = 0;
  for (const Side side : kSides) {
    if (present[side_index(side)]) continue;
    // Only sites that still fit beside the chosen ones count, so a side with no room left is
    // passed over and the other missing sides still get their turn.
    const auto usable = static_cast<std::size_t>(std::count_if(preferred.begin(), preferred.end(), [&](const TabSite& c) {
      return c.side == side && fits_beside(c, chosen, goal);
    }));
    // With 5 usable sites on one side and 1 on another, the second side goes first, before a tab
    // elsewhere can crowd out its only site.
    if (usable > 0 && (!best || usable < fewest)) {
      best = side;
      fewest = usable;
    }
  }
  return best;
}

// Phase 1: one site for each side the chosen sites miss, the scarcest first,
// each the one that adds most coverage (ties to the one farthest from the
// bounds' centre).
void cover_missing_sides(std::vector<TabSite>& chosen, const std::vector<TabSite>& preferred, const TabGoal& goal) {
  const Point centre = midpoint(goal.min, goal.max);
  while (chosen.size() < goal.count) {
    // Each pass puts a site on a side that had none, so at most four passes append.
    const std::optional<Side> side = scarcest_missing_side(chosen, preferred, goal);
    if (!side) return;
    const double base = site_coverage(goal, chosen);
    std::optional<std::size_t> winner;
    double best_value = 0.0;
    std::vector<TabSite> trial = chosen;
    for (std::size_t i = 0; i < preferred.size(); ++i) {
      const TabSite& c = preferred[i];
      if (c.side != *side || !fits_beside(c, chosen, goal)) continue;
      trial.push_back(c);
      // The distance term is kept small: 100 mm from the centre adds 0.0001, while a hull filling
      // the bounds is worth about 1.
      const double value = site_coverage(goal, trial) - base + 1e-6 * geometry::distance(c.point, centre);
      trial.pop_back();
      // The first fitting site is taken whatever its value, so a missing side gets its tab even
      // when that adds no coverage.
      if (!winner || value > best_value) {
        winner = i;
        best_value = value;
      }
    }
    if (!winner) return;
    chosen.push_back(preferred[*winner]);
  }
}

// Phase 2: further sites by the site score; scale-edge sites only ever serve
// to cover a missing side.
void spread_sites(std::vector<TabSite>& chosen, const std::vector<TabSite>& preferred, const TabGoal& goal) {
  const std::vector<TabSite> pool = sites_off_scale_edges(preferred);
  while (chosen.size() < goal.count) {
    // A site already chosen scores zero because fits_beside refuses a repeat, so the pool needs no
    // removal and the loop ends.
    const auto winner = best_by(pool, [&](const TabSite& c) { return site_score(c, chosen, goal); });
    if (!winner) return;
    chosen.push_back(pool[*winner]);
  }
}

bool first_two_opposed(const std::vector<TabSite>& chosen) {
  return dot(chosen[0].normal, chosen[1].normal) <= kOpposedDot;
}

void top_up_from(std::vector<TabSite>& chosen, const std::vector<TabSite>& of_kind, const TabGoal& goal) {
  const auto find_best = [&]() -> std::optional<std::size_t> {
    if (chosen.size() >= goal.count) return std::nullopt;
    return best_by(of_kind, [&](const TabSite& c) { return site_score(c, chosen, goal); });
  };
  std::optional<std::size_t> best = find_best();
  if (!best) return;
  // A list of up to two sites may grow to three. From three on the limit equals the present size,
  // so the loop returns at once.
  const std::size_t limit = chosen.size() < 4 ? 3 : chosen.size();
  while (true) {
    const std::size_t n = chosen.size();
    if (n == limit) return;
    if (n == 2) {
      // From one site and a goal of 4, one site is appended; if the two are opposed the list stays
      // at two, otherwise a third follows and the limit ends the loop.
      if (first_two_opposed(chosen) || goal.count <= 2) return;
    } else if (n >= goal.count) {
      return;
    }
    chosen.push_back(of_kind[*best]);
    // The index was scored against the list before the append, so it must be found again; the same
    // site now scores zero.
    best = find_best();
    if (!best) return;
  }
}

}  // namespace

std::vector<TabSite> preferred_candidates(const std::vector<TabSite>& candidates) {
  const bool any_straight_best = std::any_of(candidates.begin(), candidates.end(), [](const TabSite& c) {
    return c.kind == SiteKind::Prime || c.kind == SiteKind::Longest;
  });
  std::array<std::optional<SiteKind>, 4> best{};
  for (const TabSite& c : candidates) {
    if (!takes_part(c.kind, any_straight_best)) continue;
    std::optional<SiteKind>& b = best[side_index(c.side)];
    // Kinds rank by their enum value, the smaller the better, so reordering SiteKind changes which
    // sites are preferred.
    if (!b || c.kind < *b) b = c.kind;
  }
  std::vector<TabSite> preferred;
  for (const TabSite& c : candidates) {
    const std::optional<SiteKind>& b = best[side_index(c.side)];
    if (b && c.kind == *b && takes_part(c.kind, any_straight_best)) preferred.push_back(c);
  }
  return preferred;
}

std::vector<TabSite> sites_off_scale_edges(const std::vector<TabSite>& sites) {
  std::vector<TabSite> kept;
  std::copy_if(sites.begin(), sites.end(), std::back_inserter(kept),
               [](const TabSite& s) { return s.kind != SiteKind::ScaleEdge; });
  return kept;
}

void select_tab_sites(std::vector<TabSite>& chosen, const std::vector<TabSite>& candidates, const TabGoal& goal) {
  const std::vector<TabSite> preferred = preferred_candidates(candidates);
  cover_missing_sides(chosen, preferred, goal);
  spread_sites(chosen, preferred, goal);
  // Takes the full candidates, since the preferred ones hold no Short sites and may leave out the
  // Arc sites.
  top_up_tab_sites(chosen, candidates, goal);
}

void top_up_tab_sites(std::vector<TabSite>& chosen, const std::vector<TabSite>& candidates, const TabGoal& goal) {
  // Arcs are scored against a list that already holds the short edges' sites. A return from
  // top_up_from ends only that kind's turn; the limits are tested again for the next.
  for (const SiteKind kind : {SiteKind::Short, SiteKind::Arc}) {
    std::vector<TabSite> of_kind;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(of_kind),
                 [kind](const TabSite& c) { return c.kind == kind; });
    top_up_from(chosen, of_kind, goal);
  }
}

}  // namespace kolvo::exporting
