/*
 * Forwards the calls declared for the layers above to the search's own functions, so that those
 * layers need none of its headers. The one-off fit test builds its shape and obstacles afresh on
 * each call, while an open board keeps one BoardWork that commit and place both change and placed
 * reads.
 */
#include "nest/nest_engine.h"

#include <utility>

#include "nest/search/board.h"
#include "nest/search/obstacle.h"
#include "nest/search/obstacle_list.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_cache.h"
#include "nest/search/placement_key.h"
#include "nest/search/placement_tests.h"

namespace kolvo::nest {

std::pair<std::uint64_t, std::uint64_t> part_shape_digest(const NestPart& part) {
  const PlacementKey key = part_digest(part);
  return {key.first, key.second};
}

Result<bool, NestError> fits_among_placed(const NestPart& part, std::int32_t turns, double x, double y,
                                          const std::vector<PlacedShape>& placed, const SearchSettings& settings) {
  KOLVO_TRY(std::optional<PartShape> shape, build_part_shape(part, turns, settings));
  // A failure has already returned above, so an empty shape here is an answer, not an error, and
  // no obstacle is built for it.
  if (!shape) return false;
  std::vector<Obstacle> obstacles;
  obstacles.reserve(placed.size());
  for (const PlacedShape& other : placed) obstacles.push_back(remembered_obstacle(other));
  return fits_at(*shape, x, y, ObstacleList(obstacles));
}

std::shared_ptr<PlacementMemory> make_placement_memory() { return std::make_shared<PlacementMemory>(); }

void set_placement_carrying(PlacementMemory& memory, bool carrying) { memory.set_carrying(carrying); }

bool placement_carrying(const PlacementMemory& memory) { return memory.carrying(); }

OpenBoard::OpenBoard(const std::vector<KeepOut>& keep_outs)
    : work_(std::make_unique<BoardWork>(open_board(keep_outs))) {}
// Defaulted here and not in the header, because destroying the unique_ptr needs BoardWork
// complete.
OpenBoard::~OpenBoard() = default;
OpenBoard::OpenBoard(const OpenBoard& other) : work_(std::make_unique<BoardWork>(*other.work_)) {}
OpenBoard& OpenBoard::operator=(const OpenBoard& other) {
  // The copy is made before the old work is released, so a throw leaves this board as it was; a
  // moved-from board, its pointer null, can be assigned to as well.
  if (this != &other) work_ = std::make_unique<BoardWork>(*other.work_);
  return *this;
}
OpenBoard::OpenBoard(OpenBoard&&) noexcept = default;
OpenBoard& OpenBoard::operator=(OpenBoard&&) noexcept = default;

void OpenBoard::commit(const std::vector<PlacedShape>& shapes) { commit_to_board(*work_, shapes); }

Result<bool, NestError> OpenBoard::place(const NestPart& item, std::uint64_t shape_index,
                                         const SearchSettings& settings) {
  // Built once and shared by all boards and threads, which is why both are const.
  static const PairTable kNoPairs;
  static const BlockMap kNoBlocks;
  return place_on_board(item, shape_index, *work_, settings, kNoPairs, kNoBlocks);
}

const std::vector<PlacedShape>& OpenBoard::placed() const { return work_->placed; }

}  // namespace kolvo::nest
