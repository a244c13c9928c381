// What the Layout tab and the sheet's overlay show of a hand-made layout.
// Validity is the server's; these rules only count and draw it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/svg_matrix.h"
#include "client/calls_layout.h"
#include "ui/core/bounded_cache.h"
#include "ui/core/path_data.h"

namespace kolvo::ui {

// Own frame: origin at the box's minimum corner, y up; sizes before any turn (mm).
struct PieceOutline {
  std::string piece_id;
  double width = 0.0;
  double height = 0.0;
  std::string path;  // SVG path data
  friend bool operator==(const PieceOutline&, const PieceOutline&) = default;
};

// An object {piece_id, width, height, path} (others passed over, a repeat
// refused, a null size 0) or those four as an array; nothing may follow.
Result<PieceOutline> decode_piece_outline(std::string_view body);

// By piece id; each weighs its id and path data.
using PieceOutlineCache = BoundedCache<std::string, PieceOutline>;
PieceOutlineCache new_piece_outline_cache();

// Pieces in palette order.
struct PaletteGroup {
  std::string scope;
  std::string part;
  std::vector<std::string> piece_ids;
  friend bool operator==(const PaletteGroup&, const PaletteGroup&) = default;
};

// In order of first appearance.
std::vector<PaletteGroup> palette_groups(const std::vector<client::LayoutPiece>& palette);

// Preview coordinates lie in a 150 by 150 box, y down.
struct LayoutPanelModel {
  std::vector<std::string> palette_labels;
  std::string status;
  std::vector<PathPolyline> preview;
  bool manual = false;
  bool snap = true;
  friend bool operator==(const LayoutPanelModel&, const LayoutPanelModel&) = default;
};

// "{part}  ×{count}   ({scope})".
std::string palette_label(const PaletteGroup& group);

// "{n} to place · {m} invalid", then, while any is, "({k} off board, {j} overlapping)".
std::string layout_status_text(const client::LayoutView& layout);

// A path that does not read gives none.
std::vector<PathPolyline> outline_polylines(std::string_view path, const SvgMatrix& transform);

// Unturned, fitted into 130 of the 150-unit preview box, centred.
std::vector<PathPolyline> outline_preview(const PieceOutline& outline);

// Own-frame points into the drawing (mm, y down): turned counter-clockwise by
// `rotation_deg` (a quarter turn or none; others unturned) inside its box,
// whose drawn minimum corner lies at (tx, ty).
SvgMatrix placed_outline_transform(std::int32_t rotation_deg, double width, double height, double tx, double ty);

}  // namespace kolvo::ui
