#include "nest/nest_driver.h"

#include <cmath>
#include <unordered_map>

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

}  // namespace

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
  auto work = make_work_list(parts, options.spacing);
  if (!work) return fail(work.error());
  auto found = nest_search(parts, work->items, work->pairs, settings, options.keep_outs);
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
