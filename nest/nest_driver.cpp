#include "nest/nest_driver.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/float_text.h"
#include "nest/nest_search.h"
#include "nest/search/nest_caches.h"
#include "nest/search/pairs.h"

namespace kolvo::nest {
namespace {

// Infinite extents would make the column lists of the search endless.
Result<void, NestError> check_board_size(const NestOptions& options) {
  if (!std::isfinite(options.board_width))
    return fail(NestError::input("the board length must be a finite number, got " +
                                 format_display(options.board_width)));
  if (!std::isfinite(options.board_length))
    return fail(NestError::input("the board width must be a finite number, got " +
                                 format_display(options.board_length)));
  return {};
}

// The boxes of the request's parts, in every turn each may take, cut to those
// no other is within in both extents: sorted by width, their heights fall.
std::vector<std::pair<double, double>> smallest_boxes(const std::vector<NestPart>& parts) {
  std::vector<std::pair<double, double>> boxes;
  boxes.reserve(2 * parts.size());
  for (const NestPart& p : parts) {
    if (!p.outline) continue;
    const geometry::Rect& b = p.outline->bounds();
    const double w = b.max_x - b.min_x, h = b.max_y - b.min_y;
    if (!std::isfinite(w) || !std::isfinite(h)) continue;  // refused by the search itself
    boxes.emplace_back(w, h);
    if (p.may_quarter_turn) boxes.emplace_back(h, w);
  }
  std::sort(boxes.begin(), boxes.end());
  std::vector<std::pair<double, double>> front;
  for (const auto& box : boxes)
    if (front.empty() || box.second < front.back().second) front.push_back(box);
  return front;
}

// Whether some box of the front is within w x h (a micrometre's slack kept
// on the side of holding; a hole of no finite size is kept).
bool holds_a_box(const std::vector<std::pair<double, double>>& front, double w, double h) {
  constexpr double kSlack = 1e-3;
  if (!std::isfinite(w) || !std::isfinite(h)) return true;  // kept as it came: nothing is sure of it
  const auto past = std::upper_bound(front.begin(), front.end(), w + kSlack,
                                     [](double width, const std::pair<double, double>& box) { return width < box.first; });
  // The widest box within the width is the lowest of those.
  return past != front.begin() && std::prev(past)->second <= h + kSlack;
}

// The kept holes of each list cut before, so that a later nest of the same
// parts (every re-nest) gets the same list again: the nest's memories of
// shapes and digests know a part's polygons by their addresses. An entry
// holds its list of kept holes, not the list it was cut from; those whose
// list has gone are dropped once there are many.
struct IdleHoleMemo {
  struct Entry {
    std::weak_ptr<const std::vector<geometry::Polygon>> source;
    std::vector<bool> holding;
    std::shared_ptr<const std::vector<geometry::Polygon>> holes;
  };
  std::mutex mutex;
  std::unordered_map<const std::vector<geometry::Polygon>*, Entry> map;
};

constexpr std::size_t kIdleHoleMemoSweep = 1024;

IdleHoleMemo& idle_hole_memo() {
  static auto* memo = new IdleHoleMemo;  // read up to the end of the process
  return *memo;
}

// The shared empty list, for the parts every hole of which is idle.
const std::shared_ptr<const std::vector<geometry::Polygon>>& no_holes() {
  static const auto* none = new std::shared_ptr<const std::vector<geometry::Polygon>>(
      std::make_shared<const std::vector<geometry::Polygon>>());
  return *none;
}

std::shared_ptr<const std::vector<geometry::Polygon>> holding_holes(
    const std::shared_ptr<const std::vector<geometry::Polygon>>& holes,
    const std::vector<std::pair<double, double>>& front) {
  std::vector<bool> holding(holes->size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < holes->size(); ++i) {
    const geometry::Rect& b = (*holes)[i].bounds();
    holding[i] = holds_a_box(front, b.max_x - b.min_x, b.max_y - b.min_y);
    count += holding[i] ? 1 : 0;
  }
  if (count == holes->size()) return holes;
  if (count == 0) return no_holes();
  IdleHoleMemo& memo = idle_hole_memo();
  {
    std::lock_guard lock(memo.mutex);
    const auto at = memo.map.find(holes.get());
    if (at != memo.map.end() && at->second.source.lock() == holes && at->second.holding == holding)
      return at->second.holes;
  }
  std::vector<geometry::Polygon> kept;
  kept.reserve(count);
  for (std::size_t i = 0; i < holes->size(); ++i)
    if (holding[i]) kept.push_back((*holes)[i]);
  auto made = std::make_shared<const std::vector<geometry::Polygon>>(std::move(kept));
  std::lock_guard lock(memo.mutex);
  if (memo.map.size() >= kIdleHoleMemoSweep)
    std::erase_if(memo.map, [](const auto& entry) { return entry.second.source.expired(); });
  memo.map.insert_or_assign(holes.get(), IdleHoleMemo::Entry{holes, std::move(holding), made});
  return made;
}

}  // namespace

std::vector<NestPart> without_idle_holes(const std::vector<NestPart>& parts) {
  const std::vector<std::pair<double, double>> front = smallest_boxes(parts);
  // Copies of one part share their holes: each list is cut once.
  std::unordered_map<const std::vector<geometry::Polygon>*, std::shared_ptr<const std::vector<geometry::Polygon>>> cut;
  std::vector<NestPart> out = parts;
  for (NestPart& p : out) {
    if (!p.holes || p.holes->empty()) continue;
    auto [at, added] = cut.try_emplace(p.holes.get());
    if (added) at->second = holding_holes(p.holes, front);
    p.holes = at->second;
  }
  return out;
}

Result<WorkList, NestError> make_work_list(const std::vector<NestPart>& parts, double spacing) {
  std::unordered_map<ShapeKey, std::size_t, ShapeKeyHash> group_of;
  std::vector<std::vector<NestPart>> groups;
  for (const NestPart& p : parts) {
    const auto [at, added] = group_of.try_emplace(ShapeKey::of(p), groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(p);
  }
  WorkList out;
  for (const std::vector<NestPart>& group : groups) {
    std::size_t taken = 0;
    if (group.size() >= 2) {
      auto layout = cached_pair_layout(group.front().outline, spacing);
      if (!layout) return fail(layout.error());
      if (layout->paired)
        for (; taken + 1 < group.size(); taken += 2) {
          const auto id = static_cast<std::int32_t>(kFirstPairId - static_cast<std::int64_t>(out.pairs.size()));
          auto rect = geometry::Polygon::rect(0, 0, layout->width, layout->height);
          if (!rect) return fail(error_from_display(rect.error()));
          out.pairs.emplace(id, PartPair{layout->first_shift, layout->partner_shift, layout->width, layout->height,
                                         group[taken], group[taken + 1]});
          out.items.push_back(nest_part_from_polygon(id, std::move(*rect), group[taken].may_quarter_turn));
        }
    }
    out.items.insert(out.items.end(), group.begin() + static_cast<std::ptrdiff_t>(taken), group.end());
  }
  return out;
}

SearchSettings search_settings_of(const NestOptions& options) {
  const double edge = std::isnan(options.spacing) ? options.margin : std::fmax(options.margin, options.spacing / 2);
  return {options.board_width, options.board_length, options.spacing, edge, options.in_hole_clearance,
          options.spacing_b};
}

Result<NestResult, NestError> nest_parts_on_boards(const std::vector<NestPart>& parts, const NestOptions& options) {
  if (auto sized = check_board_size(options); !sized) return fail(sized.error());
  const SearchSettings settings = search_settings_of(options);
  const std::vector<NestPart> searched = without_idle_holes(parts);
  auto work = make_work_list(searched, options.spacing);
  if (!work) return fail(work.error());
  auto found = nest_search(searched, work->items, work->pairs, settings, options.keep_outs);
  settle_kept_shapes();
  if (!found) return fail(found.error());
  NestResult result;
  for (const std::vector<PlacedShape>& board : found->boards) {
    NestBoard out;
    out.size = {options.board_width, options.board_length};
    for (const PlacedShape& s : board)
      if (s.part >= 0) out.placements.push_back({s.position.x, s.position.y, s.part, s.turns});
    result.boards.push_back(std::move(out));
  }
  result.unplaced = std::move(found->unplaced);
  return result;
}

}  // namespace kolvo::nest
