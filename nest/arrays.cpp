/*
 * Groups interchangeable parts, lays each group out as grids and nests every grid as one
 * rectangle. run_array_pass drives the work: best_array_layout picks a grid from a group's first
 * member, split_into_arrays cuts the members in order, and make_array_block records each block and
 * returns its rectangle as an item. The block map and the item list live for one run and are tied
 * by id, so both go to run_nest_pass together. Groups that are too small or fit no grid pass
 * through as loose parts, and the first error ends the run.
 */
#include "nest/arrays.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "base/numeric.h"
#include "nest/pass.h"
#include "part/polygon_parts.h"

namespace kolvo::nest {

std::int32_t next_block_id(std::int32_t first_id, const BlockMap& blocks) {
  // Ids count down as the map grows: with a first id of -10 and three blocks recorded, the next is
  // -13. This stays unique only while blocks are added and none erased. The sum is done in 64 bits
  // so that it can be tested before it is narrowed.
  const long long id = static_cast<long long>(first_id) - static_cast<long long>(blocks.size());
  if (id < std::numeric_limits<std::int32_t>::min()) return first_id;
  return static_cast<std::int32_t>(id);
}

Result<NestPart, NestError> make_array_block(const std::vector<NestPart>& members, const ArrayLayout& layout,
                                             std::uint32_t columns, BlockMap& blocks) {
  // Without a column the member rows are undefined (a division by zero).
  if (columns == 0) return fail(NestError::from_message("an array block needs at least one column"));
  const double w = layout.cell_width, h = layout.cell_height;
  Block block;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Members fill a row before starting the next: with 3 columns, member 4 lands in column 1 of
    // row 1, one cell plus one gap from the origin each way.
    const auto column = static_cast<double>(i % columns);
    const auto row = static_cast<double>(i / columns);
    block.members.push_back({column * (w + layout.gap_x), row * (h + layout.gap_y), members[i], layout.turns});
  }
  const auto c = static_cast<double>(columns);
  // Rounds up so that a partly filled last row still counts: 7 members in 3 columns take (7 + 2) /
  // 3 = 3 rows.
  const auto rows = static_cast<double>((members.size() + columns - 1) / columns);
  // Gaps lie only between cells, hence one fewer than the columns. The outer spacing is left to
  // the pass that places the rectangle.
  block.width = c * w + (c - 1) * layout.gap_x;
  block.height = rows * h + (rows - 1) * layout.gap_y;
  const std::int32_t id = next_block_id(kFirstArrayBlockId, blocks);
  const double width = block.width, height = block.height;
  blocks.insert_or_assign(id, std::move(block));
  auto rect = geometry::Polygon::rect(0, 0, width, height);
  if (!rect) return fail(error_from_display(rect.error()));
  // The first member's flag speaks for the whole block, because grouping puts only parts with
  // equal flags together.
  return nest_part_from_polygon(id, std::move(*rect), !members.empty() && members.front().may_quarter_turn);
}

Result<std::vector<NestPart>, NestError> split_into_arrays(const std::vector<NestPart>& members,
                                                          const ArrayLayout& layout, BlockMap& blocks) {
  const std::size_t columns = layout.columns;
  const std::size_t capacity = columns * layout.rows;
  // An empty layout would make blocks of nothing forever.
  if (capacity == 0) return fail(NestError::from_message("an array layout needs at least one column and one row"));
  std::vector<NestPart> items;
  // Makes one block from a slice of the members and appends its rectangle to the items. The column
  // count passed in never exceeds the layout's own, so narrowing it loses nothing.
  auto block_of = [&](std::size_t from, std::size_t count, std::size_t block_columns) -> Result<void, NestError> {
    const std::vector<NestPart> part(members.begin() + static_cast<std::ptrdiff_t>(from),
                                     members.begin() + static_cast<std::ptrdiff_t>(from + count));
    auto made = make_array_block(part, layout, static_cast<std::uint32_t>(block_columns), blocks);
    if (!made) return fail(made.error());
    items.push_back(std::move(*made));
    return {};
  };
  std::size_t p = 0;
  // A remainder of exactly one full block is left to the code below, which yields the same full
  // grid. So the remainder is zero only when there were no members, and the return for that case
  // also keeps r1 from being a zero divisor.
  while (members.size() - p > capacity) {
    if (auto done = block_of(p, capacity, columns); !done) return fail(done.error());
    p += capacity;
  }
  const std::size_t r = members.size() - p;
  if (r == 0) return items;
  // r1 is the fewest rows that hold the remainder, c1 the fewest columns that still do so in r1
  // rows, and k the members in complete rows of c1. With 11 left and 5 columns: r1 = 3, c1 = 4, k
  // = 8, so a block 4 wide and 2 high, then a row of 3.
  const std::size_t r1 = (r + columns - 1) / columns;
  const std::size_t c1 = (r + r1 - 1) / r1;
  const std::size_t k = r - r % c1;
  if (k >= 2) {
    if (auto done = block_of(p, k, c1); !done) return fail(done.error());
  } else if (k == 1) {
    // Reached only when a single member is left; a rectangle around one part would gain nothing.
    items.push_back(members[p]);
  }
  // Always less than c1, so these members fit in one row with a column each.
  const std::size_t rest = r - k;
  if (rest >= 2) {
    if (auto done = block_of(p + k, rest, rest); !done) return fail(done.error());
  } else if (rest == 1) {
    items.push_back(members[p + k]);
  }
  return items;
}

namespace {

double width_of(const geometry::Rect& b) { return b.max_x - b.min_x; }
double height_of(const geometry::Rect& b) { return b.max_y - b.min_y; }

// The tolerance grows with the larger value but never drops below 1e-6: 1000 and 1000.0005 match,
// while 0.1 and 0.10001 do not.
bool close(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(std::max(a, b), 1.0); }

// What identical_parts compares, read once for each part: the polygons'
// caches and shared pointers stay untouched in the comparisons.
struct PartMeasure {
  bool negative = false;
  bool may_quarter_turn = false;
  double width = 0, height = 0, area = 0;
};

// The part must have an outline. The area is taken without its sign, so the winding direction does
// not matter. Shape is not compared beyond box and area, so a mirrored outline matches too; each
// block member keeps its own polygons.
PartMeasure measure(const NestPart& p) {
  const geometry::Rect& b = p.outline->bounds();
  return {p.id < 0, p.may_quarter_turn, width_of(b), height_of(b), std::fabs(p.outline->signed_area())};
}

bool identical_parts(const PartMeasure& r, const PartMeasure& p) {
  if (r.negative != p.negative || r.may_quarter_turn != p.may_quarter_turn) return false;
  return close(r.width, p.width) && close(r.height, p.height) && close(r.area, p.area);
}

// A hole of some part, by its owner's id and its box's sides (widened by
// the test's slack).
struct HoleRoom {
  std::int32_t owner = 0;
  double width = 0, height = 0;
};

// How many holes of parts outside the group could take one of its members.
std::size_t holes_for(const std::vector<NestPart>& group, const PartMeasure& r, const std::vector<HoleRoom>& holes,
                      double clearance) {
  if (holes.empty()) return 0;
  // Clearance is needed on both sides: a 10 x 20 part with clearance 1 needs 12 x 22, which a 25 x
  // 15 hole offers only to a part that may turn.
  const double w = r.width + 2 * clearance;
  const double h = r.height + 2 * clearance;
  std::set<std::int32_t> member_ids;
  for (const NestPart& m : group) member_ids.insert(m.id);
  std::size_t count = 0;
  for (const HoleRoom& hole : holes) {
    if (member_ids.contains(hole.owner)) continue;
    // Only bounding boxes are compared, and a hole counts once however many members it could take,
    // so the result is an estimate.
    if ((w <= hole.width && h <= hole.height) || (r.may_quarter_turn && h <= hole.width && w <= hole.height)) ++count;
  }
  return count;
}

}  // namespace

std::vector<std::vector<NestPart>> group_identical_parts(const std::vector<NestPart>& parts,
                                                         double hole_clearance) {
  std::vector<std::vector<NestPart>> gathered;
  std::vector<PartMeasure> firsts;  // the measures of each gathered group's first part
  for (const NestPart& p : parts) {
    const PartMeasure m = measure(p);
    // Compares with each group's first part, not its latest, so small differences cannot add up
    // along a group. The position found in firsts also indexes gathered; both must grow together.
    const auto group = std::find_if(firsts.begin(), firsts.end(), [&](const PartMeasure& r) { return identical_parts(r, m); });
    if (group != firsts.end()) {
      gathered[static_cast<std::size_t>(group - firsts.begin())].push_back(p);
    } else {
      gathered.push_back({p});
      firsts.push_back(m);
    }
  }
  std::vector<HoleRoom> holes;
  for (const NestPart& q : parts) {
    if (!q.holes) continue;
    for (const geometry::Polygon& hole : *q.holes)
      holes.push_back({q.id, width_of(hole.bounds()) + 1e-6, height_of(hole.bounds()) + 1e-6});
  }
  std::vector<std::vector<NestPart>> out;
  for (std::size_t g = 0; g < gathered.size(); ++g) {
    std::vector<NestPart>& group = gathered[g];
    // Holes are counted afresh for each group and not reserved, so one hole may free a member in
    // several groups. Five parts with two fitting holes give a group of three and two groups of
    // one.
    const std::size_t split = std::min(group.size(), holes_for(group, firsts[g], holes, hole_clearance));
    // The tail is copied out before resize destroys it. Taking from the end keeps the first
    // member, whose id is the key for plans, at the front while any of the group remains.
    std::vector<NestPart> rest(group.end() - static_cast<std::ptrdiff_t>(split), group.end());
    group.resize(group.size() - split);
    if (!group.empty()) out.push_back(std::move(group));
    // A group of one is below the array pass's minimum, so the part stays loose and free to go
    // into a hole.
    for (NestPart& single : rest) out.push_back({std::move(single)});
  }
  return out;
}

Result<std::optional<ArrayLayout>, NestError> best_array_layout(const NestPart& representative,
                                                                const SearchSettings& settings) {
  const double ux = settings.area_width - 2 * settings.edge_clearance;
  const double uy = settings.area_length - 2 * settings.edge_clearance;
  std::optional<ArrayLayout> best;
  for (std::int32_t t = 0; t <= (representative.may_quarter_turn ? 1 : 0); ++t) {
    auto turned = nest_result(part::turned_quarters(*representative.outline, static_cast<unsigned>(t)));
    if (!turned) return fail(turned.error());
    const double w = width_of(turned->bounds()), h = height_of(turned->bounds());
    // Turned a quarter, the part's x flag applies along y and its y flag along x.
    const bool b_x = t == 0 ? representative.spacing_b_x : representative.spacing_b_y;
    const bool b_y = t == 0 ? representative.spacing_b_y : representative.spacing_b_x;
    const double gx = b_x ? settings.spacing_b : settings.spacing;
    const double gy = b_y ? settings.spacing_b : settings.spacing;
    // n cells need n * w + (n - 1) * gx, so one gap is added to the room before dividing. With 100
    // usable, cells of 30 and gaps of 5, 105 / 35 gives 3, and 3 * 30 + 2 * 5 is exactly 100.
    const auto columns = saturating_cast<std::int32_t>(std::floor((ux + gx) / (w + gx)));
    const auto rows = saturating_cast<std::int32_t>(std::floor((uy + gy) / (h + gy)));
    if (columns < 1 || rows < 1) continue;
    // Widened to 64 bits before multiplying, as two large 32-bit counts could overflow.
    const auto cells = static_cast<std::int64_t>(columns) * rows;
    if (best && cells <= static_cast<std::int64_t>(best->columns) * best->rows) continue;
    best = ArrayLayout{w, h, gx, gy, static_cast<std::uint32_t>(columns), static_cast<std::uint32_t>(rows), t};
  }
  return best;
}

Result<std::optional<PassResult>, NestError> run_array_pass(const std::vector<NestPart>& parts,
                                                            const PairTable& pairs, const SearchSettings& settings,
                                                            const std::vector<KeepOut>& keep_outs,
                                                            const PlanMap& plans) {
  return run_array_pass(group_identical_parts(parts, settings.in_hole_clearance), pairs, settings, keep_outs, plans);
}

Result<std::optional<PassResult>, NestError> run_array_pass(const std::vector<std::vector<NestPart>>& groups,
                                                            const PairTable& pairs, const SearchSettings& settings,
                                                            const std::vector<KeepOut>& keep_outs,
                                                            const PlanMap& plans) {
  // One map serves all groups, so block ids run on from one group to the next.
  BlockMap blocks;
  std::vector<NestPart> items;
  auto add_arrays = [&](const std::vector<NestPart>& members, const ArrayLayout& layout) -> Result<void, NestError> {
    auto made = split_into_arrays(members, layout, blocks);
    if (!made) return fail(made.error());
    items.insert(items.end(), made->begin(), made->end());
    return {};
  };
  for (const std::vector<NestPart>& group : groups) {
    if (group.size() < 3) {
      items.insert(items.end(), group.begin(), group.end());
      continue;
    }
    auto layout = best_array_layout(group.front(), settings);
    if (!layout) return fail(layout.error());
    const auto plan = plans.find(group.front().id);
    if (!*layout) {
      items.insert(items.end(), group.begin(), group.end());
    } else if (plan == plans.end()) {
      if (auto done = add_arrays(group, **layout); !done) return fail(done.error());
    } else {
      // Chunks in order, then single parts; members a plan leaves out stay
      // single too, so that no part is lost.
      std::size_t p = 0;
      for (std::uint32_t chunk : plan->second.chunks) {
        // Clipped to the members left: chunks of 6 and 6 on a group of 10 take 6 and 4. Once none
        // are left the slice is empty and adds no items. A chunk larger than one full grid is cut
        // into several blocks.
        const std::size_t c = std::min<std::size_t>(chunk, group.size() - p);
        const std::vector<NestPart> members(group.begin() + static_cast<std::ptrdiff_t>(p),
                                            group.begin() + static_cast<std::ptrdiff_t>(p + c));
        if (auto done = add_arrays(members, **layout); !done) return fail(done.error());
        p += c;
      }
      items.insert(items.end(), group.begin() + static_cast<std::ptrdiff_t>(p), group.end());
    }
  }
  // Without a block the items are just the loose parts, so no pass is run. The empty value is not
  // an error, and callers must check for it separately.
  if (blocks.empty()) return std::optional<PassResult>{};
  auto pass = run_nest_pass(items, settings, keep_outs, pairs, blocks);
  if (!pass) return fail(pass.error());
  return std::optional<PassResult>{std::move(*pass)};
}

}  // namespace kolvo::nest
