#include "nest/similar_blocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nest/search/placement_cache.h"
#include "product/part/polygon_parts.h"

namespace kolvo::nest {
namespace {

struct Sides {
  double long_side = 0;
  double short_side = 0;
  double area = 0;
};

Sides sides_of(const NestPart& part) {
  const geometry::Rect& b = part.outline->bounds();
  const double w = b.max_x - b.min_x, h = b.max_y - b.min_y;
  return {std::fmax(w, h), std::fmin(w, h), std::fabs(part.outline->signed_area())};
}

// |a - b| <= 3 % of the larger; false when either is NaN.
bool within_three_percent(double a, double b) { return std::fabs(a - b) <= 0.03 * std::fmax(a, b); }

// The group packed in its strip as one block, or nothing when a member does not fit.
Result<std::optional<NestPart>, NestError> pack_group(const std::vector<NestPart>& group,
                                                      const SearchSettings& settings, BlockMap& blocks) {
  const double s = settings.spacing;
  SearchSettings strip{s, 0, s, std::fmax(s / 2, 0.0), s, s};
  for (const NestPart& member : group) {
    const Sides m = sides_of(member);
    strip.area_width += s + m.short_side;
    strip.area_height = std::fmax(strip.area_height, m.long_side);
  }
  strip.area_height += s;

  std::vector<PlacedShape> placed;
  for (const NestPart& member : group) {
    auto found = place_with_cache(member, placed, strip);
    if (!found) return fail(found.error());
    if (!*found) return std::optional<NestPart>{};
    placed.push_back(std::move(**found));
  }

  const double inf = std::numeric_limits<double>::infinity();
  double min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  std::vector<geometry::Rect> turned_bounds;
  for (std::size_t i = 0; i < group.size(); ++i) {
    auto turned = nest_result(product::turned_quarters(*group[i].outline, static_cast<unsigned>(placed[i].turns) & 3u));
    if (!turned) return fail(turned.error());
    const geometry::Rect& b = turned->bounds();
    const Point at = placed[i].position;
    min_x = std::fmin(min_x, at.x);
    min_y = std::fmin(min_y, at.y);
    max_x = std::fmax(max_x, at.x + (b.max_x - b.min_x));
    max_y = std::fmax(max_y, at.y + (b.max_y - b.min_y));
  }
  Block block;
  bool turnable = true;
  for (std::size_t i = 0; i < group.size(); ++i) {
    block.members.push_back({placed[i].position.x - min_x, placed[i].position.y - min_y, group[i], placed[i].turns});
    turnable = turnable && group[i].may_quarter_turn;
  }
  block.width = max_x - min_x;
  block.height = max_y - min_y;
  const std::int32_t id = next_block_id(kFirstSimilarBlockId, blocks);
  auto rect = geometry::Polygon::rect(0, 0, block.width, block.height);
  if (!rect) return fail(error_from_display(rect.error()));
  blocks.insert_or_assign(id, std::move(block));
  return std::optional<NestPart>{nest_part_from_polygon(id, std::move(*rect), turnable)};
}

}  // namespace

bool similar_parts(const NestPart& r, const NestPart& p) {
  const Sides a = sides_of(r), b = sides_of(p);
  return within_three_percent(a.long_side, b.long_side) && within_three_percent(a.short_side, b.short_side) &&
         within_three_percent(a.area, b.area);
}

Result<SimilarBlocks, NestError> make_similar_blocks(const std::vector<NestPart>& parts,
                                                     const SearchSettings& settings) {
  std::vector<std::vector<NestPart>> groups;
  for (const NestPart& p : parts) {
    auto group = groups.end();
    if (p.id >= 0)
      group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<NestPart>& g) {
        const NestPart& r = g.front();
        return r.id >= 0 && r.may_quarter_turn == p.may_quarter_turn && similar_parts(r, p);
      });
    if (group != groups.end())
      group->push_back(p);
    else
      groups.push_back({p});
  }
  SimilarBlocks out;
  for (const std::vector<NestPart>& group : groups) {
    if (group.size() < 2) {
      out.items.push_back(group.front());
      continue;
    }
    auto block = pack_group(group, settings, out.blocks);
    if (!block) return fail(block.error());
    if (*block)
      out.items.push_back(std::move(**block));
    else
      out.items.insert(out.items.end(), group.begin(), group.end());
  }
  return out;
}

}  // namespace kolvo::nest
