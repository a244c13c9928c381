// The one rule by which a piece fits a board of a job: the nest's own, asked
// of an empty board of the job's sheet. A piece fits when the nest places it
// there alone: its box within the room the board leaves (document::BoardRoom,
// the stock's rule that product::board_fit_warning states), its outline the
// part spacing clear of the board's marks and of the squares round its
// alignment pins, as built or a quarter turn where it may turn (and from the
// board's far corner on a board nested half-turned too). The board-fit
// warnings, the item card's among them, and the findings on pieces a nest left
// out all say what this rule finds. Millimetres.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "design/session_design.h"
#include "document/settings/machining_settings.h"
#include "job/job_nest_records.h"
#include "mark_base/settings.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "part/job_part.h"
#include "part/part_geometry.h"

namespace kolvo::job {

enum class BoardFit : std::uint8_t {
  fits,
  larger,   // its box is larger than the room the board leaves, in every turn it may take
  marks,    // it fits that room, but not clear of the datum corner and its label
  pins,     // ... nor clear of the squares round the alignment pins
  outline,  // its box fits, clear of everything, but not its outline as the nest takes its curves
};

// The nest's search settings for the sheet's boards: those of the job's plain
// nest (its spacing, edge clearance, in-hole clearance and array gap).
nest::SearchSettings sheet_search_settings(const SheetLayout& sheet);

// The rule's answer for the piece on an empty board of the sheet, whose stock
// gives `room` (the same settings the sheet was planned from). Fails as the
// nest's search fails (Cancelled among them).
Result<BoardFit, nest::NestError> board_fit(const part::PartGeometry& piece, const SheetLayout& sheet,
                                            const document::BoardRoom& room);

// The sentence saying why the piece does not fit, naming it, its size and the
// room the board leaves ("... : it will not nest on this stock ..."); none
// when it fits. A piece larger than the room gets product::board_fit_warning's
// own sentence. Fails as board_fit does.
Result<std::optional<std::string>, nest::NestError> board_fit_sentence(const part::PartGeometry& piece,
                                                                       const SheetLayout& sheet,
                                                                       const document::BoardRoom& room);

// "item {n}, {product title}: {sentence}" (as job_warnings words an item's
// warnings) for each part of which the job's nest left pieces off every
// board, once a part in the order of the unplaced list: board_fit_sentence on
// the job's sheet and `settings` (the stock's), else, for a piece of a fixed
// order, that its order's area has no room left for it, else that the nest
// found no place for it. None for a manual layout, whose pieces left to place
// are the user's to place. `items` in cut-list order. Fails as board_fit does.
Result<std::vector<std::string>, nest::NestError> not_cut_warnings(const JobNest& job,
                                                                   std::span<const design::JobItem> items,
                                                                   const mark_base::Settings& settings);

// board_fit_sentence for each piece of one item on a board of its own: the
// board of `settings` (the stock's, with the item's ORDER_NO) with its marks
// (the order number and the pieces' counter) and pins as a job of that item
// alone plans them. A job of more pieces or wider order numbers has a wider
// label: its findings (the nest's) may name more. Each sentence once, in
// piece order. Fails as plan_board or board_fit does.
Result<std::vector<std::string>, nest::NestError> own_board_fit_warnings(
    std::span<const part::SharedCutListEntry> pieces, const mark_base::Settings& settings);

}  // namespace kolvo::job
