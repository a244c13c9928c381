// Array blocks: a rectangle standing for a grid of identical parts, placed like
// any item, its members then put at their offsets in it. A group is cut into
// blocks as large as a board allows, the rest into a balanced block and a last
// row; the array pass nests them with the single parts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "nest/blocks.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/pairs.h"

namespace kolvo::nest {
struct PassResult;  // nest/pass.h
}

namespace kolvo::nest {

// The array chosen for one group of identical parts.
struct ArrayLayout {
  double cell_width = 0;  // the representative's outline bounds after `turns`
  double cell_height = 0;
  double gap_x = 0;  // between neighbouring cells
  double gap_y = 0;
  std::uint32_t columns = 0;  // cells side by side on the usable board area
  std::uint32_t rows = 0;     // one above the other
  std::int32_t turns = 0;     // 0 or 1, applied to every member
};

// The id of the next block of a range: first id minus the number of blocks in
// the map, or the first id when that leaves the 32-bit range.
std::int32_t next_block_id(std::int32_t first_id, const BlockMap& blocks);

// One block of the members with `columns` columns, recorded in the map; its
// rectangle as a nest item. Fails when the block has no positive size or no
// column.
Result<NestPart, NestError> make_array_block(const std::vector<NestPart>& members, const ArrayLayout& layout,
                                             std::uint32_t columns, BlockMap& blocks);

// The group cut into items: full blocks of columns x rows, then a balanced
// block (or a single part), then a last row (or a single part). Fails on a
// layout without columns or rows, or when a block cannot be made.
Result<std::vector<NestPart>, NestError> split_into_arrays(const std::vector<NestPart>& members,
                                                          const ArrayLayout& layout, BlockMap& blocks);

// How one group's array is to be split: blocks of `chunks` members in order,
// then `singles` members placed one by one.
struct ArrayPlan {
  std::vector<std::uint32_t> chunks;
  std::uint32_t singles = 0;
  friend bool operator==(const ArrayPlan&, const ArrayPlan&) = default;
};
// Plans by the id of the group's first member.
using PlanMap = std::map<std::int32_t, ArrayPlan>;

// Groups of identical parts (same id sign, quarter-turn flag, outline bounds
// and area within 1e-6 relative) in order of first appearance; from each, as
// many last members as other parts have holes that could take one (grown by
// the clearance) split off as groups of their own, right after it.
std::vector<std::vector<NestPart>> group_identical_parts(const std::vector<NestPart>& parts,
                                                         double hole_clearance);

// The array of the representative with the most cells on the usable area
// (unturned, then one quarter turn when allowed; the unturned wins a tie);
// none when no orientation fits one cell each way. Fails when turning fails.
Result<std::optional<ArrayLayout>, NestError> best_array_layout(const NestPart& representative,
                                                                const SearchSettings& settings);

// The array pass: groups of three or more as array blocks (by the plan where
// the plan map names the group), the rest single, nested by the plain pass.
// No value (and no pass run) when no block was made.
Result<std::optional<PassResult>, NestError> run_array_pass(const std::vector<NestPart>& parts,
                                                            const PairTable& pairs, const SearchSettings& settings,
                                                            const std::vector<KeepOut>& keep_outs,
                                                            const PlanMap& plans);
// The groups given (group_identical_parts with the settings' in-hole
// clearance), for a search running many array passes over one list of parts.
Result<std::optional<PassResult>, NestError> run_array_pass(const std::vector<std::vector<NestPart>>& groups,
                                                            const PairTable& pairs, const SearchSettings& settings,
                                                            const std::vector<KeepOut>& keep_outs,
                                                            const PlanMap& plans);

}  // namespace kolvo::nest
