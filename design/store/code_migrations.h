// The three migrations written as code, not SQL: they recompute dice tower
// sizes and vent cell sizes that newer product definitions measure
// differently. Each runs inside the runner's transaction, collects its items
// with one query, then reads and writes their parameter rows in that order,
// and fails with its first database failure.
#pragma once

#include "base/result.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

// History name "io.V10__dice_tower_size": W, D and H of every dice tower from
// its die, thickness, clearance and baffles.
Status v10_dice_tower_size(Connection& connection);

// "io.V16__dice_tower_passages": retires HOOKS (kept aside) and raises H to
// what the baffles and passages need (the old H kept aside).
Status v16_dice_tower_passages(Connection& connection);

// "io.V21__vent_size": replaces a vent's open fraction and hole size by the
// size of its cells, VENT_SIZE.
Status v21_vent_size(Connection& connection);

// Baffle counts come from files: larger counts are taken as this many, so a
// hostile count cannot stall every open of its file.
inline constexpr long long MAX_BAFFLES = 1000;

}  // namespace kolvo::design::store
