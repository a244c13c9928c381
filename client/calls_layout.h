// The layout of one stock's boards: packing mode, placed pieces (a board, the
// box corner and a quarter-turn angle, never a matrix) and the palette not
// placed. Every layout route answers the whole layout and is stock-scoped
// (a bound client adds "stock={id}"). Poses, modes and validity are the
// server's: a piece off its board or over another is no failure, but comes
// back with `valid` false and the reason.
//
// Null in an answer: a text fails, a number reads 0, a flag false, a list
// empty; a null list element fails. Integers take only whole numbers in the
// 32-bit range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/client.h"

namespace kolvo::client {

struct LayoutBoard {
  std::int32_t index = 0;  // 0-based, what a placement's `board` names
  double width = 0.0;      // mm
  double length = 0.0;     // mm
  friend bool operator==(const LayoutBoard&, const LayoutBoard&) = default;
};

struct LayoutPlacement {
  PieceKey piece_id;  // stable per copy: "{item place}/{part}#{copy}"
  ItemId item_id;
  std::string part;
  std::string scope;  // "item-{place} product-{product}"
  std::int32_t board = 0;
  double x = 0.0;  // the bounding box's minimum corner, board-local mm
  double y = 0.0;
  std::int32_t rotation_deg = 0;  // counter-clockwise; the server sends 0, 90, 180 or 270
  bool valid = false;
  std::string invalid_reason;  // "", "off_board", "collision", "off_board_and_collision", "in_border", "too_close", or as sent
  friend bool operator==(const LayoutPlacement&, const LayoutPlacement&) = default;
};

// The first four members of a placement.
struct LayoutPiece {
  PieceKey piece_id;
  ItemId item_id;
  std::string part;
  std::string scope;
  friend bool operator==(const LayoutPiece&, const LayoutPiece&) = default;
};

struct LayoutView {
  std::string mode;  // "auto" or "manual", or as sent
  std::vector<LayoutBoard> boards;
  std::vector<LayoutPlacement> placements;  // in "auto" mode every piece
  std::vector<LayoutPiece> unplaced;        // empty in "auto" mode
  double gap = 0.0;                         // mm the nester keeps between parts; the snap distance
  double edge = 0.0;                        // mm a piece keeps from the board's edges; the edges' snap distance
  friend bool operator==(const LayoutView&, const LayoutView&) = default;
};

// For a 2xx answer; `path` names the request in the failure
// "answer to {path} (HTTP {status}) not decoded: …".
ClientResult<LayoutView> decode_layout_view(std::string_view path, const Answer& answer);

// `body` written compactly in its member order; the answer read as the layout.
ClientResult<LayoutView> post_for_layout(const Client& client, std::string_view path,
                                         const nlohmann::ordered_json& body);

// POST /designs/{id}/layout/mode with {"mode": mode}, the mode unchecked.
ClientResult<LayoutView> set_layout_mode(const Client& client, std::string_view design_id, std::string_view mode);

// For POST …/layout/place: {"piece_id", "board", "x", "y", "rotation_deg"} in
// that order; a non-finite x or y as null.
nlohmann::ordered_json layout_place_body(const PieceKey& piece_id, std::int32_t board, double x, double y,
                                         std::int32_t rotation_deg);

}  // namespace kolvo::client
