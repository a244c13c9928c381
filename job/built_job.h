// The job of one stock after its "assemble" stage: every enabled item built
// under its order's settings, one numbered piece per copy. Built on one thread,
// then only read (geometry and item records are shared).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/session_design.h"
#include "mark_base/settings.h"
#include "part/cut_list_entry.h"
#include "part/job_part.h"

namespace kolvo::job {

// The most pieces one job may hold, every serial-numbered copy counted. A
// design's quantities (each up to 2^32 - 1 through the API) size the builds and
// the piece list, so the total is checked before either grows past it.
inline constexpr std::uint64_t MAX_JOB_PIECES = 100000;

// A manual pose names its board by a stored 32-bit number and the board count
// follows the largest, so a pose naming a board at or past this places nothing
// (the layout check calls it off its board) rather than make billions of boards.
inline constexpr std::uint32_t MAX_JOB_BOARDS = 10000;

struct BuiltJob {
  std::vector<design::JobItem> items;  // every item given, disabled ones too, in cut-list order
  // One per copy of every part of the enabled items, in item order; within an
  // item in build order. Each `geometries` entry of quantity q gives q
  // consecutive pieces.
  std::vector<part::JobPart> pieces;
  // One per built part, quantity at least 1; each geometry shared with its
  // pieces (and the kept build when the item is unchanged): one copy per job.
  std::vector<part::SharedCutListEntry> geometries;
  mark_base::Settings settings;                        // its read-key record shared
  // Over all the design's stocks: bounds the panels a job export numbers, the
  // boards reserving room for that widest counter; 0 counts this job's alone.
  std::uint64_t design_pieces = 0;
  // The stock as the user knows it (its name, else its material and
  // thickness), for the sentences that refuse the job; empty: "this stock".
  std::string stock_name;
};

// What one item gives a stock's job when the design cuts it from several
// stocks: built with `settings` in place of the job's, taking only the parts
// whose stock role `roles` names (all without a list).
struct ItemStockShare {
  mark_base::Settings settings;
  std::optional<std::vector<std::string>> roles;
};

// One entry per item by position; a missing entry, or none, builds the item
// with the job's settings and takes all its parts.
using ItemStockShares = std::vector<std::optional<ItemStockShare>>;

}  // namespace kolvo::job
