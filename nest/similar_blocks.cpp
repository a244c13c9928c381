#include "nest/similar_blocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nest/search/placement_cache.h"
#include "part/polygon_parts.h"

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

// Whether a w x h block fits the usable area of an empty board of the
// settings, unturned or turned a quarter when allowed, with `slack` to spare.
bool fits_empty_board(double w, double h, bool turnable, const SearchSettings& settings, double slack) {
  const double u = settings.area_width - 2 * settings.edge_clearance + slack;
  const double v = settings.area_length - 2 * settings.edge_clearance + slack;
  return (w <= u && h <= v) || (turnable && h <= u && w <= v);
}

// The block of a group that no board can take, recorded without packing it:
// a rectangle of the least size it could have, w x h, which the pass leaves
// unplaced with all its members, as it would the packed block.
Result<std::optional<NestPart>, NestError> unplaceable_block(const std::vector<NestPart>& group, double w, double h,
                                                             bool turnable, BlockMap& blocks) {
  Block block;
  for (const NestPart& member : group) block.members.push_back({0, 0, member, 0});
  block.width = w;
  block.height = h;
  const std::int32_t id = next_block_id(kFirstSimilarBlockId, blocks);
  auto rect = geometry::Polygon::rect(0, 0, w, h);
  if (!rect) return fail(error_from_display(rect.error()));
  blocks.insert_or_assign(id, std::move(block));
  return std::optional<NestPart>{nest_part_from_polygon(id, std::move(*rect), turnable)};
}

// The group packed in its strip as one block, or nothing when a member does not
// fit the strip. A block that cannot fit an empty board is not packed on once
// its members' area or those placed so far show it: the pass would leave it
// unplaced, and packing a long strip is the blocks step's costliest part. (A
// member further on that would not fit the strip, keeping the group single,
// is then not found out.)
Result<std::optional<NestPart>, NestError> pack_group(const std::vector<NestPart>& group,
                                                      const SearchSettings& settings, BlockMap& blocks) {
  const bool turnable = group.front().may_quarter_turn;
  const double s = settings.spacing;
  SearchSettings strip{s, 0, s, std::fmax(s / 2, 0.0), s, s};
  double area = 0;
  for (const NestPart& member : group) {
    const Sides m = sides_of(member);
    strip.area_width += s + m.short_side;
    strip.area_length = std::fmax(strip.area_length, m.long_side);
    area += m.area;
  }
  strip.area_length += s;
  // The block reaches no further along y than the strip's usable length, so
  // its members' area gives the least width it can have.
  const double length_room = strip.area_length - 2 * strip.edge_clearance;
  if (length_room > 0 && !fits_empty_board(area / length_room, 0, turnable, settings, 1e-3))
    return unplaceable_block(group, area / length_room, length_room, turnable, blocks);

  std::vector<PlacedShape> placed;
  double low_x = std::numeric_limits<double>::infinity(), low_y = low_x, high_x = -low_x, high_y = -low_x;
  for (const NestPart& member : group) {
    auto found = place_with_cache(member, placed, strip);
    if (!found) return fail(found.error());
    if (!*found) return std::optional<NestPart>{};
    const geometry::Rect& b = member.outline->bounds();
    const bool across = ((**found).turns & 1) != 0;
    const Point at = (**found).position;
    low_x = std::fmin(low_x, at.x);
    low_y = std::fmin(low_y, at.y);
    high_x = std::fmax(high_x, at.x + (across ? b.max_y - b.min_y : b.max_x - b.min_x));
    high_y = std::fmax(high_y, at.y + (across ? b.max_x - b.min_x : b.max_y - b.min_y));
    // The members so far already too large for a board: so is the block.
    if (!fits_empty_board(high_x - low_x, high_y - low_y, turnable, settings, 1e-3))
      return unplaceable_block(group, high_x - low_x, high_y - low_y, turnable, blocks);
    placed.push_back(std::move(**found));
  }

  const double inf = std::numeric_limits<double>::infinity();
  double min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  std::vector<geometry::Rect> turned_bounds;
  for (std::size_t i = 0; i < group.size(); ++i) {
    auto turned = nest_result(part::turned_quarters(*group[i].outline, static_cast<unsigned>(placed[i].turns) & 3u));
    if (!turned) return fail(turned.error());
    const geometry::Rect& b = turned->bounds();
    const Point at = placed[i].position;
    min_x = std::fmin(min_x, at.x);
    min_y = std::fmin(min_y, at.y);
    max_x = std::fmax(max_x, at.x + (b.max_x - b.min_x));
    max_y = std::fmax(max_y, at.y + (b.max_y - b.min_y));
  }
  Block block;
  for (std::size_t i = 0; i < group.size(); ++i)
    block.members.push_back({placed[i].position.x - min_x, placed[i].position.y - min_y, group[i], placed[i].turns});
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
