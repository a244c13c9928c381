// What the sheet view, the CAM pane and the figures read of a design's nested
// job: where each part instance lies on the preview sheet (placements), the
// front sheet drawing (SVG text), the quick sizing summary of one stock's job,
// the design's advisory warnings, and the picture of one item as made. The
// stock-scoped calls (placements, sheet, sizing) add "stock={id}" on a bound
// client; the warnings and the item picture never do. Each call is one
// blocking exchange; an answer that does not decode fails the whole call
// ("answer to {path} (HTTP {status}) not decoded: …", code "transport").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_settings.h"
#include "api_model/events.h"
#include "api_model/json_reader.h"
#include "base/result.h"
#include "base/svg_matrix.h"
#include "client/client.h"

namespace kolvo::client {

using api_model::CamWarning;
using api_model::SizingReport;

// A placement's map from the part's own frame onto the preview sheet (mm).
// The sheet frame is flipped vertically, so a placement's map has determinant
// −1. Missing or null members read 0, so a missing map is all zeros, not the
// identity.
inline constexpr SvgMatrix kZeroAffine{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// One placed part instance. Null: the texts fail, the numbers read 0, the
// affine all zeros (returned as it is, although it cannot be inverted).
struct PartPlacement {
  std::string name;   // the part's name, the one a decal targets
  std::string scope;  // the item and product it comes from
  std::int32_t index = 0;     // unique per physical copy, in draw order
  double local_width = 0.0;   // own frame, before the turn
  double local_height = 0.0;
  SvgMatrix affine = kZeroAffine;
  friend bool operator==(const PartPlacement&, const PartPlacement&) = default;
};

// GET /designs/{id}/placements (stock-scoped): every rendered part instance
// in draw order; the answer must be an array.
ClientResult<std::vector<PartPlacement>> placements(const Client& client, std::string_view design_id);

// GET /designs/{id}/sheet (stock-scoped, the front face) as text, invalid
// UTF-8 replaced by U+FFFD.
ClientResult<std::string> sheet_svg(const Client& client, std::string_view design_id);

// GET /designs/{id}/sizing (stock-scoped). Null or absent members read their
// zero (`fits` false); a fraction or an out-of-range integer fails, and so
// does a null element of "back_boards" or "board_use".
ClientResult<SizingReport> sizing(const Client& client, std::string_view design_id);

// The same summary at the reader's position: an object, or an array of its
// six members in order. Absent members take their zero with `fits` false.
Result<SizingReport> decode_sizing_report(api_model::JsonReader& in);

// GET /designs/{id}/warnings (never stock-scoped): the list in the server's
// order. A warning's "code" and "message" fail when null; "pack" null is none.
ClientResult<std::vector<CamWarning>> design_warnings(const Client& client, std::string_view design_id);

// GET /designs/{id}/items/{item}/render?size=800: the answer as it came (a
// PNG whose longer side is 800 pixels), its body not examined.
ClientResult<Answer> render_item(const Client& client, std::string_view design_id, const ItemId& item_id);

// A list of numbers at the reader's position: null is the empty list, an
// array its elements as doubles (whole or with a fraction); a null or other
// element fails, and so does any value but null or an array ("a sequence").
Result<std::vector<double>> read_number_list(api_model::JsonReader& in);

}  // namespace kolvo::client
