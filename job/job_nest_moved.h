// The re-nest after an edit that changed some pieces, or the board's size or
// keep-outs: untouched pieces keep their places (on a changed board, those
// still clear of its edges and keep-outs), only the others are placed again. A
// changed piece first tries its old place and turn (a narrower piece mostly
// fits, no board searched); one a new board edge cuts tries its place moved in
// by as much; the rest go largest first onto the first board with room (a new
// one where none has), and one fitting no board is left off as a nest from
// scratch would. This searches a handful of placements, not all after the
// first changed piece.
//
// The layout is taken only at no more boards than the previous one (a nest from
// scratch's, or as good). Where the changed pieces shrank, the board grew or a
// piece no longer fits, a nest from scratch might save a board, so the layout
// is taken only at the fewest boards the parts could need (an area bound).
// Short of either, boards are saved one at a time, cheapest first: the
// emptiest emptied into the others, or the two emptiest's pieces placed on one
// empty board (array pass, else plain pass), all else kept. A save places at
// most two boards' pieces twice, less than one nest pass; where saves fall
// short, or the edit changed more, the caller nests from scratch.
#pragma once

#include <optional>

#include "base/result.h"
#include "job/job_nest_records.h"
#include "job/order_records.h"
#include "job/stored_nest.h"
#include "nest/nest_error.h"

namespace kolvo::job {

// The layout with the changed pieces placed again, or none where it does not
// apply or is not taken (above): `previous` was nested with another key and
// placed at least one piece, the sheet's spacing numbers are the same, the
// parts go to the plain nest (no kept-together or fixed order, no pin row);
// and either the pieces are as many, in the same places of the list and of
// the same orders, and the board's extents and keep-outs are the same and at
// most a quarter of the pieces (at least one, at most kMostMovedPieces)
// changed, or no piece changed and the board's extents are positive; or, on
// the same board, the edit only added pieces or only removed them (a count),
// at most a quarter of them and kMostMovedPieces: the pieces still there keep
// their places, the added ones are placed as changed ones with no old place. Where more pieces than that
// (or than the changed ones) would be placed again one by one, the nest runs
// from scratch. A search's failure (Cancelled included) is the result's.
// With `scratch_beside` (a nest from scratch runs beside it) the kept boards
// are made on this thread alone, leaving the other processors to that nest.
std::optional<Result<OrderNestResult, nest::NestError>> renest_moved_pieces(const NestKey& now,
                                                                            const JobNest& previous,
                                                                            const OrderNestOptions& options,
                                                                            bool scratch_beside = false);

// The stored layout as the nest's answer for `key`, where it was stored for
// this key (its digest), the parts go to the plain nest, every piece stands
// once on a board of the sheet's size or among those left off, and each one
// fits where it stands among the pieces placed before it on its board, by the
// search's own tests; none where any of that fails. A fit test's failure
// (Cancelled included) is the result's.
Result<std::optional<OrderNestResult>, nest::NestError> restore_stored_layout(const NestKey& key,
                                                                              const StoredNest& stored,
                                                                              const OrderNestOptions& options);

// Whether both keys lay their pieces out on the same board (extents and
// keep-outs) spaced alike (every spacing number and the pin row).
bool same_sheet(const NestKey& a, const NestKey& b);

// Whether renest_moved_pieces applies and the changed pieces take less area or
// the board grew: it may then still leave the layout to a nest from scratch,
// which a caller with processors to spare may start beside it.
bool renest_may_need_fewer_boards(const NestKey& now, const JobNest& previous);

// The most changed pieces placed again one by one; an edit that changes more
// goes to a nest from scratch, which places them better together.
inline constexpr std::size_t kMostMovedPieces = 24;

// Tests and benchmarks: false sends every re-nest to a nest from scratch (to
// compare both); true is the default. Returns the setting it replaced.
bool set_moved_pieces_renest_enabled(bool enabled);

}  // namespace kolvo::job
