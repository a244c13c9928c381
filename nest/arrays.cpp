#include "nest/arrays.h"

#include <limits>

namespace kolvo::nest {

std::int32_t next_block_id(std::int32_t first_id, const BlockMap& blocks) {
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
    const auto column = static_cast<double>(i % columns);
    const auto row = static_cast<double>(i / columns);
    block.members.push_back({column * (w + layout.gap_x), row * (h + layout.gap_y), members[i], layout.turns});
  }
  const auto c = static_cast<double>(columns);
  const auto rows = static_cast<double>((members.size() + columns - 1) / columns);
  block.width = c * w + (c - 1) * layout.gap_x;
  block.height = rows * h + (rows - 1) * layout.gap_y;
  const std::int32_t id = next_block_id(kFirstArrayBlockId, blocks);
  const double width = block.width, height = block.height;
  blocks.insert_or_assign(id, std::move(block));
  auto rect = geometry::Polygon::rect(0, 0, width, height);
  if (!rect) return fail(error_from_display(rect.error()));
  return nest_part_from_polygon(id, std::move(*rect), !members.empty() && members.front().may_quarter_turn);
}

Result<std::vector<NestPart>, NestError> split_into_arrays(const std::vector<NestPart>& members,
                                                          const ArrayLayout& layout, BlockMap& blocks) {
  const std::size_t columns = layout.columns;
  const std::size_t capacity = columns * layout.rows;
  // An empty layout would make blocks of nothing forever.
  if (capacity == 0) return fail(NestError::from_message("an array layout needs at least one column and one row"));
  std::vector<NestPart> items;
  auto block_of = [&](std::size_t from, std::size_t count, std::size_t block_columns) -> Result<void, NestError> {
    const std::vector<NestPart> part(members.begin() + static_cast<std::ptrdiff_t>(from),
                                     members.begin() + static_cast<std::ptrdiff_t>(from + count));
    auto made = make_array_block(part, layout, static_cast<std::uint32_t>(block_columns), blocks);
    if (!made) return fail(made.error());
    items.push_back(std::move(*made));
    return {};
  };
  std::size_t p = 0;
  while (members.size() - p > capacity) {
    if (auto done = block_of(p, capacity, columns); !done) return fail(done.error());
    p += capacity;
  }
  const std::size_t r = members.size() - p;
  if (r == 0) return items;
  const std::size_t r1 = (r + columns - 1) / columns;
  const std::size_t c1 = (r + r1 - 1) / r1;
  const std::size_t k = r - r % c1;
  if (k >= 2) {
    if (auto done = block_of(p, k, c1); !done) return fail(done.error());
  } else if (k == 1) {
    items.push_back(members[p]);
  }
  const std::size_t rest = r - k;
  if (rest >= 2) {
    if (auto done = block_of(p + k, rest, rest); !done) return fail(done.error());
  } else if (rest == 1) {
    items.push_back(members[p + k]);
  }
  return items;
}

}  // namespace kolvo::nest
