// The picture of one cut-list item as made: one unit at the item's own
// parameters and decals, folded together, seen from the fixed isometric eye
// and answered as a PNG whose longer side is the requested size. It never
// waits for a nest: the unit is built from the item's own values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "server/error/api_error.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

inline constexpr std::uint64_t kDefaultRenderSize = 800;
inline constexpr std::uint64_t kMinRenderSize = 16;
inline constexpr std::uint64_t kMaxRenderSize = 4000;

// The `size` query's value: absent gives 800; else the text trimmed of
// Unicode white space must be a whole decimal number (ASCII digits after at
// most one "+", within 64 bits) from 16 to 4000, or 400 "invalid_request"
// "size must be 16..4000".
Result<std::uint64_t, ApiError> render_size(const std::optional<std::string>& text);

// GET /designs/{id}/items/{itemId}/render.
service::Response render_item_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
