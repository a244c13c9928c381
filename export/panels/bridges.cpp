#include "export/panels/bridges.h"

#include <algorithm>
#include <numeric>

#include "geometry/measures.h"
#include "geometry/point_order.h"
#include "geometry/rect.h"
#include "part/tab_edges.h"

namespace kolvo::exporting {

namespace {

using geometry::Rect;

// Union-find over the pieces and one node for the stock, with path halving.
class DisjointSets {
 public:
  explicit DisjointSets(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }

  std::size_t find(std::size_t x) {
    while (parent_[x] != x) {
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }
  void unite(std::size_t a, std::size_t b) {
    const std::size_t ra = find(a);
    const std::size_t rb = find(b);
    if (ra != rb) parent_[rb] = ra;
  }

 private:
  std::vector<std::size_t> parent_;
};

// Two facing edges have opposed normals (dot <= -0.99, so at most 8.11° apart)
// and the far edge's start within 2 d of the near edge's line. Above the
// bridges' span the far edge then lies within 2 d + sin(8.11°) x its length
// of the near edge, so boxes farther apart than that, with the length taken as
// the box's diagonal, hold no bridge.
constexpr double kDivergence = 0.15;  // above sin(acos(0.99)) = 0.1411

double diagonal(const Rect& box) { return geometry::norm(geometry::Point{box.max_x - box.min_x, box.max_y - box.min_y}); }

bool may_face(const Rect& a, const Rect& b, double reach) {
  const double dx = std::max(a.min_x - b.max_x, b.min_x - a.max_x);
  const double dy = std::max(a.min_y - b.max_y, b.min_y - a.max_y);
  // NaN boxes are never skipped.
  return !(dx > reach) && !(dy > reach);
}

// Of a run of bridges between one pair, the two whose sites on piece a lie
// farthest apart, in run order.
void keep_farthest_pair(std::vector<Bridge>& out, std::span<const Bridge> run) {
  if (run.size() == 1) {
    out.push_back(run[0]);
    return;
  }
  std::size_t best_p = 0, best_q = 1;
  double best = geometry::distance(run[0].site_a.point, run[1].site_a.point);
  for (std::size_t p = 0; p < run.size(); ++p) {
    for (std::size_t q = p + 1; q < run.size(); ++q) {
      const double dist = geometry::distance(run[p].site_a.point, run[q].site_a.point);
      if (dist > best) {
        best = dist;
        best_p = p;
        best_q = q;
      }
    }
  }
  out.push_back(run[best_p]);
  out.push_back(run[best_q]);
}

std::vector<Bridge> thinned(const std::vector<Bridge>& bridges) {
  std::vector<Bridge> out;
  std::size_t start = 0;
  while (start < bridges.size()) {
    std::size_t end = start + 1;
    while (end < bridges.size() && bridges[end].piece_a == bridges[start].piece_a &&
           bridges[end].piece_b == bridges[start].piece_b) {
      ++end;
    }
    keep_farthest_pair(out, std::span<const Bridge>(bridges).subspan(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace

std::vector<Bridge> board_bridges(std::span<const part::PartGeometry> pieces, double d, bool arrays,
                                  bool box_pretest) {
  std::vector<Bridge> bridges;
  std::vector<double> reach(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    reach[i] = 2.0 * d + kDivergence * diagonal(pieces[i].outline.bounds()) + 1e-6;
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      if (box_pretest &&
          !may_face(pieces[i].outline.bounds(), pieces[j].outline.bounds(), std::max(reach[i], reach[j]))) {
        continue;
      }
      std::vector<Bridge> found = part::facing_edge_contacts(pieces[i], i, pieces[j], j, d);
      bridges.insert(bridges.end(), found.begin(), found.end());
    }
  }
  return arrays ? thinned(bridges) : bridges;
}

HeldPieces connect_held_pieces(const std::vector<Bridge>& bridges, std::vector<std::vector<TabSite>>& chosen,
                               const std::vector<TabGoal>& goals, bool arrays) {
  const std::size_t n = chosen.size();
  const std::size_t stock_node = n;
  DisjointSets full(n + 1);
  DisjointSets held(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (chosen[i].empty()) continue;
    full.unite(i, stock_node);
    held.unite(i, stock_node);
  }
  const auto in_range = [n](const Bridge& b) { return b.piece_a < n && b.piece_b < n; };
  for (const Bridge& b : bridges) {
    if (in_range(b)) full.unite(b.piece_a, b.piece_b);
  }
  const std::size_t stock_root = full.find(stock_node);
  for (const Bridge& b : bridges) {
    if (!in_range(b) || full.find(b.piece_a) != stock_root || full.find(b.piece_b) != stock_root) continue;
    if (!arrays && held.find(b.piece_a) == held.find(b.piece_b)) continue;  // a second path only
    record_bridge_sites(b, chosen);
    held.unite(b.piece_a, b.piece_b);
  }
  HeldPieces out;
  out.held.resize(n);
  const std::size_t held_root = held.find(stock_node);
  for (std::size_t i = 0; i < n; ++i) {
    out.held[i] = held.find(i) == held_root;
    if (out.held[i]) out.held_order.push_back(i);
  }
  sort_pieces_by_bounds_area(out.held_order, goals);
  return out;
}

void sort_pieces_by_bounds_area(std::vector<std::size_t>& indices, const std::vector<TabGoal>& goals) {
  const auto area = [&goals](std::size_t i) {
    const TabGoal& g = goals[i];
    return geometry::total_order_key((g.max.x - g.min.x) * (g.max.y - g.min.y));
  };
  std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) { return area(a) < area(b); });
}

}  // namespace kolvo::exporting
