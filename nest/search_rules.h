// The nest search's bounds and the one comparison every pass's layout goes
// through: how many plans and trials the search runs, when the passes beside
// the plain one begin, the order walk's cost, and which of two layouts wins.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "nest/arrays.h"
#include "nest/pass.h"

namespace kolvo::nest {

inline constexpr std::uint32_t kMaxPlanPasses = 12;
// Plan passes in a row not beating the best layout that end the plans.
inline constexpr std::uint32_t kPlanPassesWithoutGain = 3;
// In a nest of at most kSmallNestItems items, how long the side passes wait
// for the plain one to tell whether it settles the search: such a nest's plain
// pass mostly ends first, and one worker places it as fast as six.
inline constexpr std::size_t kSmallNestItems = 12;
inline constexpr std::chrono::microseconds kSideStartDelay{5000};
// In a nest of more than kLargeNestItems items a plan's pass takes a large
// share of the whole nest's processor time, so plans run ahead on spare
// workers only where the plan loop will look at their outcomes whatever they
// are: its first batch, guessed from the layout it keeps. Smaller nests (an
// edit's re-nest) also run ahead the batch after it and plans guessed before
// the passes end, which is cheap there and shortens the edit's wait.
inline constexpr std::size_t kLargeNestItems = 500;
// Side passes that found no worker at the start start late, once one frees,
// only where the fewest boards the parts could need would be more than
// kLateSideFill full with their claimed area: the plain pass then seldom ends
// on them, and the side passes' layouts are wanted (the example design's 4
// boards would be 88% full; it takes 5). Below, the plain pass mostly settles
// the search (a design of many small parts beside a box, whose 3 boards would
// be 75% full, takes 3), and side work begun late would only take processors
// from it.
inline constexpr double kLateSideFill = 0.8;
// A board nest of at most kSmallNestItems items with at most kTinyNestCorners
// corners in all runs its whole search on the calling thread.
inline constexpr std::size_t kTinyNestCorners = 64;
// Tests: in place of kSideStartDelay (a long one makes a small nest's side
// passes wait for the plain pass's word alone); none restores it. Returns the
// override it replaced.
std::optional<std::chrono::microseconds> set_side_start_delay_override(
    std::optional<std::chrono::microseconds> delay);
// On a strip: whole passes over changed orders after the other passes (at
// most the item count squared), trials in a row without gain that stop the
// walk, and the progress share of the passes before them.
inline constexpr std::uint32_t kOrderTrials = 96;
inline constexpr std::uint32_t kOrderTrialsWithoutGain = 32;
inline constexpr double kOrderSearchShare = 0.5;
// Off a strip the walk runs only where the fewest boards the parts could need
// would be at most kBoardWalkFill full with their claimed area (grown all
// round, notches not counted) and at most kBoardWalkReach times as full as the
// passes' fullest board, and stops after kBoardWalkTrialsWithoutGain trials in
// a row without gain: a saved board comes in the first few trials or seldom,
// and each costs about a whole pass. ALBANO's parts on a 10360 x 4900 board
// take one board after the walk where the passes' fullest holds 64% and one
// board 84%; SWIM's on a square board of its strip's width would need 77%
// where the passes' fullest holds 39%.
inline constexpr double kBoardWalkFill = 0.88;
inline constexpr double kBoardWalkReach = 1.5;
inline constexpr std::uint32_t kBoardWalkTrialsWithoutGain = 6;
// Off a strip a trial's cost counts corners too, as a search grows with them:
// parts above this mean corner count get as many fewer trials, so curved bands
// take about the time plain ones do.
inline constexpr double kBoardWalkCorners = 16;
// The share of the steps after the passes the strip's end packing takes (the
// walk the rest).
inline constexpr double kStripEndShare = 0.4;
// The walk's cost bound in trial_work units (placements weighted by the items
// placed before each): a strip of a few dozen items gets its trials, one of a
// hundred a handful, so the walk costs about a plain pass.
inline constexpr double kOrderWalkWork = 8000;
// Tests: in place of kOrderWalkWork, so strip tests of other behaviour need not
// pay for the walk under sanitizers; none restores it. Returns the override
// it replaced.
std::optional<double> set_order_walk_work_override(std::optional<double> work);

// The passes whose layouts the search compares before any order walk.
enum class SearchPass : std::uint8_t { plain, blocks, arrays, plan };
// Tests: told of each layout as the search compares it, on the search's thread
// and in order (plain, blocks, arrays, then each plan that ran to its end), so
// a test can fold them and check the winner is what the search returns. Empty
// by default. Returns the watch it replaced; set only while no search runs.
using PassWatch = std::function<void(SearchPass, const PassResult&)>;
PassWatch set_pass_watch(PassWatch watch);


// The summed shoelace areas of the footprints on the last board; 0 without boards.
double last_board_area(const PassResult& result);

// From the board's edge, along x (along_x) or y; 0 without boards.
double last_board_reach(const PassResult& result, bool along_x);

// Whether the candidate beats best: fewer unplaced, then fewer boards, then
// more grouped parts, a last board smaller by more than 0.001 mm² and one
// whose parts reach less far along the board's longer side (along_x: x) by
// more than 0.001 mm (grouped, area, reach while the boards exceed
// min_boards; area, reach, grouped otherwise).
bool candidate_wins(const PassResult& candidate, const PassResult& best, std::uint32_t min_boards,
                    bool along_x = true);
// The one of the two to keep (best when nothing decides).
PassResult better_result(PassResult candidate, PassResult best, std::uint32_t min_boards, bool along_x = true);

// The split plans of a group of n, in trial order, at most `budget` of them.
std::vector<ArrayPlan> array_plans(std::uint32_t n, std::uint32_t budget);

}  // namespace kolvo::nest
