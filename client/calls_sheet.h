// What the sheet view, the CAM pane and the figures read of a design's
// nested job. Stock-scoped calls add "stock={id}" on a bound client. Each is
// one blocking exchange; an answer that does not decode fails the call
// (code "transport", "answer to {path} (HTTP {status}) not decoded: …").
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

// A placement maps the part's frame onto the preview sheet (mm), flipped
// vertically (determinant −1). Missing or null members read 0, so a missing
// map is all zeros, not the identity.
inline constexpr SvgMatrix kZeroAffine{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// Null: texts fail, numbers 0, the affine all zeros (though not invertible).
struct PartPlacement {
  std::string name;   // the one a decal targets
  std::string scope;  // the item and product it comes from
  std::int32_t index = 0;     // unique per physical copy, in draw order
  double local_width = 0.0;   // own frame, before the turn
  double local_height = 0.0;
  SvgMatrix affine = kZeroAffine;
  friend bool operator==(const PartPlacement&, const PartPlacement&) = default;
};

// GET /designs/{id}/placements (stock-scoped), in draw order; must be an array.
ClientResult<std::vector<PartPlacement>> placements(const Client& client, std::string_view design_id);

// GET /designs/{id}/sheet (stock-scoped, front face); invalid UTF-8 as U+FFFD.
ClientResult<std::string> sheet_svg(const Client& client, std::string_view design_id);

// GET /designs/{id}/sizing (stock-scoped). Null or absent members read zero
// (`fits` false); a fraction, an out-of-range integer or a null element of
// "back_boards" or "board_use" fails.
ClientResult<SizingReport> sizing(const Client& client, std::string_view design_id);

// An object or an array of its six members; absent members zero, `fits` false.
Result<SizingReport> decode_sizing_report(api_model::JsonReader& in);

// GET /designs/{id}/warnings (never stock-scoped), in the server's order.
// "code" and "message" fail when null; "pack" null is none.
ClientResult<std::vector<CamWarning>> design_warnings(const Client& client, std::string_view design_id);

// GET /designs/{id}/items/{item}/render?size=800 (never stock-scoped): a PNG
// whose longer side is 800 pixels, its body not examined.
ClientResult<Answer> render_item(const Client& client, std::string_view design_id, const ItemId& item_id);

// Null is the empty list, an array its elements as doubles; a null or other
// element, or any value but null or an array, fails ("a sequence").
Result<std::vector<double>> read_number_list(api_model::JsonReader& in);

}  // namespace kolvo::client
