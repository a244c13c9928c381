// The sheet of a stock's nested job: the front as the board sheet writer
// draws it, the back as the boards lie turned over for their back-face
// engraving, or the stock's last parts nested afresh at a trial board width.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"
#include "server/designs/frame/frame.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// The widest trial board a sheet request may nest on (the stock schema's
// SHEET_W maximum), millimetres.
inline constexpr double kMaxSheetBoard = 3000.0;

enum class SheetFace : std::uint8_t { Front, Back };

struct SheetQuery {
  std::optional<std::string> stock;  // trimmed; none: the default stock
  double board = 0.0;                // above 0: nest afresh at this width (front only)
  SheetFace face = SheetFace::Front;
};

// The sheet route's query, every value trimmed and a blank one absent: a
// repeated or malformed key is the framework's plain-text 400; then, in this
// order, 400 "invalid_request" "board must be a number: {text}",
// "board must be at most 3000 mm: {text}" (infinity included; NaN, 0 and
// below keep the stock's own job), "face must be front or back: {text}".
FrameResult<SheetQuery> read_sheet_query(const service::Request& request);

// Every board of the job seen from behind, in the front's grid and with its
// group ids: each piece's outline and through-cuts mirrored about the board's
// centre line, its back-face marks, and the board's datum and pin marks
// unmirrored; no skeleton, pockets or front engraving. Progress "render"
// after every piece. Fails with "no part {i}", the layout check's failure,
// the cancelled failure or the writer's; no partial document.
Result<std::string, nest::NestError> write_back_sheet(const job::JobNest& job, double board_gap,
                                                      job::ProgressSink* progress);

// GET /designs/{id}/sheet.
service::Response sheet_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
